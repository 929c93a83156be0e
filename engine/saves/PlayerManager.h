// PlayerManager: the list of player profiles and the current one, kept in players.dat in the
// saved-data folder; copies of that file delivered from outside are merged by revision. It
// also owns the machine's unique analytics id.
#pragma once

#include "core/OvVector.h"
#include "core/utf8string.h"
#include "files/SavedTables.h"
#include "files/UnknownFields.h"
#include "loop/iTask.h"
#include "saves/AbstractPlayer.h"
#include "saves/ObservedPlayerFile.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Ovra {

class LuaState;
class MessageSender;
class ObjectFactory;

class PlayerManager : public iTask
{
public:
    // The task name the manager runs under.
    static constexpr const char* TaskName = "PlayerManager";
    // Sent after a delivered copy changed the players; the bool datum tells whether the
    // current player was merged.
    static constexpr int32_t PlayersMergedMessage = 2305;
    // Where the machine's unique id is stored (user layer).
    static constexpr const char* UniqueIdRegistryPath = "Software\\Vantu\\Games\\UniqueId";
    // The most profiles taken from a players file (or a delivered copy): far more than one
    // machine's players, few enough that a small file naming one profile thousands of times
    // costs little to take in. Past it the rest is dropped, logged, and the file kept aside.
    static constexpr int kMaxPlayers = 100;
    // The most revisions taken from a players file: those of its own players always, and of
    // other names (removed players, whose revisions keep merged copies from bringing them
    // back) as many as make this many in all. Past it the rest is dropped, logged, and the file
    // kept aside; a save writes no more either.
    static constexpr int kMaxRevisions = 1000;
    // The longest name a revision is taken under: the file-safe form of a name of
    // SavedFields::kMaxTextBytes, in which a byte takes at most three.
    static constexpr std::size_t kMaxRevisionKeyBytes = 3 * SavedFields::kMaxTextBytes;

    // A file of another version is ignored. Profiles are made by the factory from their saved
    // tables; the file lives in savedDataFolder (created when missing); the merge message goes
    // to sender when there is one. None of the pointers is owned.
    PlayerManager(LuaState* state, const utf8string& version, ObjectFactory* factory,
                  const utf8string& savedDataFolder, MessageSender* sender = nullptr);
    ~PlayerManager();
    PlayerManager(const PlayerManager&) = delete;
    PlayerManager& operator=(const PlayerManager&) = delete;

    // Reads the players file. A missing, refused or foreign-version file leaves no players. A
    // file read only in part (entries that make no player, players that are no list, fields a
    // profile could not use as stored, a current player that names none of its players) is
    // logged, each entry named, and moved aside before the next save, which writes only what
    // was taken; a list longer than kMaxPlayers is read that far, revisions as far as
    // kMaxRevisions, and a profile whose name is longer than SavedFields::kMaxTextBytes is
    // not made (nor is such a profile of a delivered copy). Fields the game does not
    // know, of the file or of a profile, are written back as read (see UnknownFields).
    void load();
    // Writes the players file, replacing it whole. A file load refused (damaged, another
    // version) is moved aside first; one it could not read is kept, and then nothing is saved
    // and the answer is false. An unknown field that the next start would not read back with
    // the profiles and the fields before it (the file's own first, then each profile's) is
    // dropped, never one it would (see writeSavedRecord: logged with why, the file that held
    // it moved aside); what it would refuse
    // (the text is read back through the reader first) is never written: the file there stays.
    // A profile whose own record the file cannot hold (too large alone, or with the others:
    // the largest go first, the current one last) is left out and the others are written; the
    // first save that leaves it out logs it and keeps the file there aside.
    bool save();
    // Merges a delivered copy of the players file (stored or scrambled bytes).
    void mergeFileContent(const utf8string& content);
    // The per-frame work: merges the delivered copies waiting in the observed file's queue.
    void run(int milliseconds) override;

    // The first player whose file-safe name equals the name's; an empty name stands for the
    // current player's name.
    std::shared_ptr<AbstractPlayer> findPlayer(const utf8string& name) const;
    // The same comparison, without the empty-name rule.
    bool hasPlayer(const utf8string& name) const;
    // Makes the first player of exactly that name current, when there is one; saves always.
    void selectPlayer(const utf8string& name);
    // Tells the old and the new current player and sets the Lua global "player"; no save.
    void setCurrentPlayer(const std::shared_ptr<AbstractPlayer>& player);
    // Removes the player (found as findPlayer does), raising the revision recorded for its
    // name so older copies do not bring it back, and saves. An unknown name changes nothing.
    void removePlayer(const utf8string& name);
    // The revision recorded for the name's file-safe form; 1 when none is.
    int getRevision(const utf8string& name) const;
    // The stored unique id; made from the system's random source, stored and kept when the
    // machine has none yet.
    utf8string getUniqueId();

    // Puts a new profile into the list before position index (0 is the front; past the end
    // appends). The game saves afterwards.
    void insertPlayer(const std::shared_ptr<AbstractPlayer>& player, int index);
    const OvVector<std::shared_ptr<AbstractPlayer>>& getPlayers() const { return m_players; }
    const std::shared_ptr<AbstractPlayer>& getCurrentPlayer() const { return m_currentPlayer; }
    const utf8string& getVersion() const { return m_version; }
    const std::shared_ptr<ObservedPlayerFile>& getObservedFile() const { return m_observedFile; }
    // The saved-data folder followed by '/', and the file in it.
    const utf8string& getPlayersFolder() const { return m_playersFolder; }
    utf8string getPlayersFilePath() const { return m_playersFolder + "players.dat"; }

private:
    // The file's table when it is a table of this version; nil otherwise.
    LuaVar readPlayersTable(bool fromFile, const utf8string& content);
    // The profile of a record read, its unknown fields taken from the budget of the file.
    std::shared_ptr<AbstractPlayer> createPlayer(const LuaVar& desc, UnknownFields::Budget& budget) const;
    // The first player whose file-safe name equals the name's; -1 when none.
    int indexOfSafeName(const utf8string& name) const;
    // The same, with an empty name standing for the current player's.
    int indexOfName(const utf8string& name) const;
    void setPlayerGlobal();
    // Takes the file's revisions (its players' own first, then others up to kMaxRevisions);
    // what is not taken is said in dropped.
    void takeRevisions(const LuaVar& revisions, std::vector<std::string>& dropped);
    LuaVar revisionsTable() const;
    // Drops the revisions a start would not take (logged).
    void boundRevisions();
    // Each profile's own record for the save, nil for one left out (see save).
    std::vector<LuaVar> profilesToWrite();

    LuaState* m_state;
    ObjectFactory* m_factory;
    MessageSender* m_sender;
    OvVector<std::shared_ptr<AbstractPlayer>> m_players;
    std::unordered_map<utf8string, int> m_revisions;
    utf8string m_version;
    std::shared_ptr<AbstractPlayer> m_currentPlayer;
    utf8string m_uniqueId;
    bool m_storeScrambled = true;
    utf8string m_playersFolder;
    // What load found on disk, until the first save over it.
    SavedFileState m_fileState;
    // The file's own fields the game does not know, written back with it.
    UnknownFields m_unknownFields;
    // Which of those and the profiles' saves write back: those given up once the next start
    // would not read them back are no longer written.
    UnknownFields::Selection m_unknownWritten;
    std::shared_ptr<ObservedPlayerFile> m_observedFile;
    // The names of the profiles the last save left out, each said once.
    std::unordered_set<std::string> m_leftOut;
};

} // namespace Ovra
