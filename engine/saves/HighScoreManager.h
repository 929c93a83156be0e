// HighScoreManager: the named high-score tables, kept in players/scores.lua below the
// saved-data folder. Read once at start and written back as read: nothing here adds, ranks
// or trims scores.
#pragma once

#include "core/utf8string.h"
#include "files/SavedTables.h"
#include "files/UnknownFields.h"
#include "saves/HighScoreTable.h"

#include <memory>
#include <unordered_map>

namespace Ovra {

class LuaState;
class ObjectFactory;

class HighScoreManager
{
public:
    static constexpr const char* TaskName = "HighScoreManager";
    using Tables = std::unordered_map<utf8string, std::shared_ptr<HighScoreTable>>;
    // The most tables taken from a scores file: far more than a game's boards, few enough that
    // a small file whose tables all share one long list costs little to take in. Past it the
    // rest is dropped, logged, and the file kept aside.
    static constexpr int kMaxTables = 100;

    // A file of another version is not taken. The uid starts random; entries are made by the
    // factory; the file lives below savedDataFolder. Neither pointer is owned.
    HighScoreManager(LuaState* state, const utf8string& onlineName, const utf8string& version,
                     ObjectFactory* factory, const utf8string& savedDataFolder);
    ~HighScoreManager();
    HighScoreManager(const HighScoreManager&) = delete;
    HighScoreManager& operator=(const HighScoreManager&) = delete;

    // Reads the scores file and writes it back at once, so a file of another version, or one
    // with fields the game could not use as stored (logged), is replaced after being moved
    // aside (a table named longer than SavedFields::kMaxTextBytes is such a field: it is
    // dropped). Fields the game does not know, at any level, are written back as read. A missing
    // or refused file leaves no tables and writes nothing.
    void load();
    // Writes "version", "uid" and every table, replacing the file whole. A file load refused is
    // moved aside first; one it could not read is kept, and then the answer is false. An
    // unknown field that the next start would not read back with the tables and the fields
    // before it (the file's own first, then each table's as it is written) is dropped, never one
    // it would, wherever it stands (see writeSavedRecord: logged with why, the file that held
    // it moved aside); what the next start would
    // refuse (the text is read back through the reader first) is never written: the file there
    // stays.
    bool save();

    // The saved-data folder + "/players/scores.lua"; the players folder is created.
    utf8string getScoresFilePath() const;

    Tables& getTables() { return m_tables; }
    const Tables& getTables() const { return m_tables; }
    const utf8string& getVersion() const { return m_version; }
    const utf8string& getOnlineName() const { return m_onlineName; }
    int getUid() const { return m_uid; }

private:
    LuaState* m_state;
    ObjectFactory* m_factory;
    utf8string m_version;
    utf8string m_onlineName;
    Tables m_tables;
    // Last scores last one run.
    bool m_keepLastScores = false;
    bool m_storeScrambled = true;
    int m_uid;
    utf8string m_savedDataFolder;
    // What load found on disk, until the first save over it.
    SavedFileState m_fileState;
    // The file's own fields the game does not know, written back with it.
    UnknownFields m_unknownFields;
    // Which unknown fields of the file, at any level, saves write back: those given up once
    // the next start would not read them back are no longer written.
    UnknownFields::Selection m_unknownWritten;
};

} // namespace Ovra
