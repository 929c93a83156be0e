// PlayerManager: reading, writing and merging the players file, the current player and the
// machine's unique id.
#include "saves/PlayerManager.h"

#include "core/DebugLog.h"
#include "core/FileNames.h"
#include "core/MessageData.h"
#include "core/MessageSender.h"
#include "core/ScopedLock.h"
#include "files/FileSystem.h"
#include "files/SavedTables.h"
#include "lua/LuaIndexing.h"
#include "lua/ObjectFactory.h"
#include "platform/Registry.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace Ovra {

namespace {

// The global the players file assigns, and how many levels of it are laid out a line an entry.
constexpr const char* kGlobalName = "playerManager";
constexpr int kLayoutDepth = 3;

// Two numbers in [1000000, 9999999) from the system's random source, never from the game's
// generator: that one is seeded by the manifest, or not at all, and the same seed on every
// machine would give every machine the same id.
std::pair<int, int> drawUniqueIdNumbers()
{
    std::uniform_int_distribution<int> digits(1000000, 9999998);
    try {
        std::random_device source;
        return {digits(source), digits(source)};
    } catch (const std::exception& error) {
        debugLog("PlayerManager", utf8string("no system random source for the unique id: ") + error.what());
    }
    // Still different per machine and start: the wall clock in nanoseconds and the process id.
    const long long now = std::chrono::system_clock::now().time_since_epoch().count();
    std::seed_seq seed{now, now >> 32, static_cast<long long>(getpid())};
    std::mt19937 fallback(seed);
    return {digits(fallback), digits(fallback)};
}

// " (a, b)" for the log, the first few of many.
std::string listedInParentheses(const std::vector<std::string>& names)
{
    std::string text = " (";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i == SavedFields::kMaxLogged) {
            text += ", ...";
            break;
        }
        text += (i == 0 ? "" : ", ") + names[i];
    }
    return text + ")";
}

// How a players entry that made no player reads in the log: its place, and its name and class
// when it has them ("players[2] \"Bob\" of class \"NoSuchClass\"").
std::string describePlayerEntry(const LuaVar& key, const LuaVar& desc, const char* why)
{
    std::string text = "players" + SavedFields::entryName(key).bytes();
    if (!desc.isTable()) {
        text += " = " + describeStoredValue(desc).bytes();
        if (const char* leftOut = whyLeftOut(desc))
            return text + ", which " + leftOut;
    } else {
        const LuaVar name = LuaVar(desc["_name"]);
        if (!name.isNil())
            text += " " + describeStoredValue(name).bytes();
        const LuaVar className = LuaVar(desc["class"]);
        text += className.isNil() ? std::string(" of no class")
                                  : " of class " + describeStoredValue(className).bytes();
    }
    return why != nullptr ? text + ", " + why : text;
}

// Whether a profile's record holds a name longer than a profile's can be: no player typed it,
// and kept it would be written twice more (its revision, the current player) at every save.
bool hasTooLongName(const LuaVar& desc)
{
    return desc.isTable() && SavedFields::isTooLongText(LuaVar(desc["_name"]));
}

std::string tooLongName()
{
    return "its name is longer than " + std::to_string(SavedFields::kMaxTextBytes) + " bytes";
}

} // namespace

PlayerManager::PlayerManager(LuaState* state, const utf8string& version, ObjectFactory* factory,
                             const utf8string& savedDataFolder, MessageSender* sender)
    : iTask(TaskName), m_state(state), m_factory(factory), m_sender(sender), m_version(version)
{
    createDirectoryTree(savedDataFolder);
    m_playersFolder = savedDataFolder.empty() ? utf8string() : savedDataFolder + "/";
    m_observedFile = std::make_shared<ObservedPlayerFile>(getPlayersFilePath());
}

PlayerManager::~PlayerManager() = default;

LuaVar PlayerManager::readPlayersTable(bool fromFile, const utf8string& content)
{
    LuaVar table(m_state);
    SavedFileState delivered;
    SavedFileState& found = fromFile ? m_fileState : delivered;
    const bool read = fromFile
                          ? readSavedTable(*m_state, getPlayersFilePath(), kGlobalName, table, &found)
                          : readSavedTableBytes(*m_state, content.bytes(), "players.dat", kGlobalName, table);
    if (!read)
        return LuaVar(m_state);
    if (!table.isTable()) {
        const char* leftOut = whyLeftOut(table);
        found.refuse(leftOut != nullptr ? "its players table, which " + utf8string(leftOut)
                                        : utf8string("no players table in it"));
        return LuaVar(m_state);
    }
    const utf8string version = LuaVar(table["version"]).toString();
    if (version != m_version) {
        found.refuse("version \"" + version + "\", not \"" + m_version + "\"");
        return LuaVar(m_state);
    }
    return table;
}

std::shared_ptr<AbstractPlayer> PlayerManager::createPlayer(const LuaVar& desc,
                                                            UnknownFields::Budget& budget) const
{
    if (!m_factory || hasTooLongName(desc))
        return nullptr;
    std::shared_ptr<AbstractPlayer> player =
        std::dynamic_pointer_cast<AbstractPlayer>(createSavedObject(*m_factory, desc, "AbstractPlayer"));
    if (player)
        player->keepUnknownFields(desc, budget);
    return player;
}

void PlayerManager::load()
{
    // The id belongs to the machine, not to the file: it is read whatever the file holds, so a
    // missing or old file cannot make a new id replace the stored one.
    if (m_uniqueId.empty())
        m_uniqueId = readRegistryString(RegistryRoot::CurrentUser, UniqueIdRegistryPath);

    if (!m_state || !m_state->interpreter())
        return;
    const LuaVar table = readPlayersTable(true, utf8string());
    if (table.isNil())
        return;

    // What of the file is not taken, for the log; the file is then kept as a copy at the first
    // save, which writes only what was taken.
    std::vector<std::string> dropped;
    SavedFields fileFields("players file");
    // The file's own fields first, then each profile's in the list's order.
    UnknownFields::Budget kept;
    m_unknownFields.keep(table, LuaVar(m_state), fileFields, kept,
                         {"version", "revisions", "currentPlayer", "players"});
    if (!fileFields.getFields().empty())
        dropped.push_back(fileFields.summary().bytes());

    const LuaVar players = table["players"];
    if (players.isTable()) {
        const int length = players.length();
        const int count = std::min(length, kMaxPlayers);
        // Entries past the list's length are named too: none of them is read.
        std::vector<std::string> unmade;
        int entries = 0;
        bool tooMany = length > count;
        for (const LuaVarIterator& entry : players) {
            if (entries == kMaxPlayers) {
                tooMany = true;
                break;
            }
            ++entries;
            const double index = entry.key().isNumber() ? entry.key().toNumber() : 0.0;
            if (!(index >= 1 && index <= length && index == static_cast<int>(index)))
                unmade.push_back(describePlayerEntry(entry.key(), entry.value(), "past the list"));
        }
        for (int i = 1; i <= count; ++i) {
            const LuaVar desc = players.getAt(i);
            if (hasTooLongName(desc)) {
                unmade.push_back(
                    describePlayerEntry(LuaVar::fromInt(m_state, i), desc, tooLongName().c_str()));
                continue;
            }
            std::shared_ptr<AbstractPlayer> player = createPlayer(desc, kept);
            if (!player) {
                unmade.push_back(describePlayerEntry(LuaVar::fromInt(m_state, i), desc, nullptr));
                continue;
            }
            m_players.pushBack(player);
            // The profile goes on with defaults in place of what it could not use; the file
            // keeps what was stored.
            const SavedFields& fields = player->getLoadedFields();
            if (!fields.getFields().empty())
                dropped.push_back("profile \"" + player->getName().bytes() +
                                  "\": " + fields.summary().bytes());
        }
        if (tooMany)
            dropped.push_back("more than " + std::to_string(kMaxPlayers) +
                              " players, of which only the first " + std::to_string(kMaxPlayers) +
                              " are read");
        if (!unmade.empty())
            dropped.push_back(std::to_string(unmade.size()) + " of its " +
                              std::string(tooMany ? "first " : "") + std::to_string(entries) +
                              " player(s), which could not be made" + listedInParentheses(unmade));
    } else if (const char* leftOut = whyLeftOut(players)) {
        dropped.push_back("its players, which " + std::string(leftOut));
    } else if (!players.isNil()) {
        dropped.push_back("its players, which are no list");
    }

    // After the players: their own revisions are taken first, whatever the bound.
    takeRevisions(table["revisions"], dropped);

    // The player the file names as current, when it names one of its players.
    const LuaVar currentName = table["currentPlayer"];
    const bool namesPlayer =
        currentName.isString() && std::any_of(m_players.begin(), m_players.end(), [&](const auto& player) {
            return player->getName().bytes() == currentName.toString().bytes();
        });
    if (!currentName.isNil() && !namesPlayer) {
        const std::string instead = m_players.empty()
                                        ? std::string("nobody is current")
                                        : "\"" + m_players.back()->getName().bytes() + "\" is current";
        dropped.push_back("currentPlayer = " + describeStoredValue(currentName).bytes() +
                          ", which names none of its players (" + instead + ")");
    }

    if (!dropped.empty()) {
        std::string reason = "not taken whole: ";
        for (std::size_t i = 0; i < dropped.size(); ++i)
            reason += (i == 0 ? "" : "; ") + dropped[i];
        debugLog("PlayerManager", getPlayersFilePath() + " " + utf8string(reason) +
                                      "; the file is moved aside before the next save");
        m_fileState.refuse(utf8string(reason));
    }

    // One player is told it is current: the last, or the one the file names.
    if (!m_players.empty()) {
        setCurrentPlayer(m_players.back());
        if (currentName.isString())
            selectPlayer(currentName.toString());
    }
    setPlayerGlobal();
}

void PlayerManager::takeRevisions(const LuaVar& revisions, std::vector<std::string>& dropped)
{
    if (!revisions.isTable()) {
        if (const char* leftOut = whyLeftOut(revisions))
            dropped.push_back("its revisions, which " + std::string(leftOut));
        else if (!revisions.isNil())
            dropped.push_back("its revisions, which are no table");
        return;
    }
    std::vector<std::string> skipped;
    SavedFields revisionFields("players file");
    int tooLong = 0;
    const auto take = [&](const LuaVar& key, const LuaVar& value) {
        // No file-safe name of a name the game takes is that long.
        if (key.isString() && static_cast<std::size_t>(key.length()) > kMaxRevisionKeyBytes) {
            ++tooLong;
            return;
        }
        const utf8string field = "revisions" + SavedFields::entryName(key);
        if (!value.isNumber()) {
            const char* leftOut = whyLeftOut(value);
            skipped.push_back(field.bytes() + " = " + describeStoredValue(value).bytes() +
                              (leftOut != nullptr ? ", which " + std::string(leftOut) : ""));
            return;
        }
        // Revisions are kept by a player's file-safe name: another key names no player, and
        // taken as its text it would be stored under another key than read.
        if (!key.isString()) {
            revisionFields.note(field, value, "has a key of type " + key.typeName(), "it is dropped");
            return;
        }
        int revision = 0;
        revisionFields.readIntValue(field, value, revision);
        m_revisions[key.toString()] = revision;
    };
    // The file's own players' revisions wherever they stand: a copy merged later must not undo
    // what they record.
    std::unordered_set<std::string> own;
    for (const std::shared_ptr<AbstractPlayer>& player : m_players) {
        const utf8string safe = makeSafeFileName(player->getName());
        if (!own.insert(safe.bytes()).second)
            continue;
        const LuaVar value = revisions[safe];
        if (!value.isNil())
            take(LuaVar(safe.c_str(), m_state), value);
    }
    // Then the others (players removed, kept out of merged copies by them) up to the bound;
    // an entry past it is not even looked at.
    const std::size_t ownTaken = m_revisions.size();
    std::size_t others = 0;
    bool tooMany = false;
    for (const LuaVarIterator& entry : revisions) {
        const LuaVar& key = entry.key();
        if (key.isString() && static_cast<std::size_t>(key.length()) <= kMaxRevisionKeyBytes &&
            own.count(key.toString().bytes()) != 0)
            continue;
        if (ownTaken + others >= static_cast<std::size_t>(kMaxRevisions)) {
            tooMany = true;
            break;
        }
        ++others;
        take(key, entry.value());
    }
    if (tooMany)
        dropped.push_back("more than " + std::to_string(kMaxRevisions) + " revisions, of which only " +
                          std::to_string(kMaxRevisions) + " are read (its own players' first)");
    if (tooLong > 0)
        dropped.push_back(std::to_string(tooLong) + " revision(s) under a name longer than " +
                          std::to_string(kMaxRevisionKeyBytes) + " bytes");
    if (!skipped.empty())
        dropped.push_back(std::to_string(skipped.size()) + " revision(s) that are no number" +
                          listedInParentheses(skipped));
    if (!revisionFields.getFields().empty())
        dropped.push_back(revisionFields.summary().bytes());
}

LuaVar PlayerManager::revisionsTable() const
{
    LuaVar revisions = LuaVar::newTable(m_state);
    for (const auto& [name, revision] : m_revisions)
        revisions[name] = revision;
    return revisions;
}

void PlayerManager::boundRevisions()
{
    // None under a name a start would drop (a profile of such a name is not saved either).
    std::size_t tooLong = 0;
    for (auto it = m_revisions.begin(); it != m_revisions.end();) {
        if (it->first.bytes().size() > kMaxRevisionKeyBytes) {
            it = m_revisions.erase(it);
            ++tooLong;
        } else {
            ++it;
        }
    }
    // No more than a start takes: the players' own are kept, others go.
    std::size_t excess =
        m_revisions.size() > static_cast<std::size_t>(kMaxRevisions) ? m_revisions.size() - kMaxRevisions : 0;
    const std::size_t tooMany = excess;
    if (excess > 0) {
        std::unordered_set<std::string> own;
        for (const std::shared_ptr<AbstractPlayer>& player : m_players)
            own.insert(makeSafeFileName(player->getName()).bytes());
        for (auto it = m_revisions.begin(); it != m_revisions.end() && excess > 0;) {
            if (own.count(it->first.bytes()) != 0) {
                ++it;
                continue;
            }
            it = m_revisions.erase(it);
            --excess;
        }
    }
    if (tooLong > 0 || tooMany > excess)
        debugLog("PlayerManager",
                 getPlayersFilePath() + ": " + utf8string(std::to_string(tooLong + tooMany - excess)) +
                     " revision(s) are not saved: more than " + utf8string(std::to_string(kMaxRevisions)) +
                     " (the players' own are kept), or under a name longer than " +
                     utf8string(std::to_string(kMaxRevisionKeyBytes)) + " bytes");
}

std::vector<LuaVar> PlayerManager::profilesToWrite()
{
    const int count = m_players.size();
    std::vector<LuaVar> own(count, LuaVar(m_state));
    std::vector<std::size_t> bytes(count, 0);
    std::vector<std::string> why(count);
    // The file with an empty list of players; a list that holds any adds its closing line, and
    // each profile its record and its line (see data/engine/serialize.lua). Measured apart, each
    // record once: the cost follows the file's size however many profiles it holds.
    LuaVar skeleton = LuaVar::newTable(m_state);
    skeleton["version"] = m_version;
    skeleton["revisions"] = revisionsTable();
    if (m_currentPlayer)
        skeleton["currentPlayer"] = m_currentPlayer->getName();
    skeleton["players"] = LuaVar::newTable(m_state);
    constexpr std::size_t kListClosing = 5;
    constexpr std::size_t kEntryLine = 10;
    const std::size_t base = std::char_traits<char>::length(kGlobalName) + 4 +
                             measureSavedText(skeleton, kLayoutDepth).bytes + kListClosing;
    const std::string tooLarge =
        "larger than a saved table can be read back (" + std::to_string(kMaxSavedTableBytes) + " bytes)";
    std::size_t total = base;
    for (int i = 0; i < count; ++i) {
        const AbstractPlayer& player = *m_players[i];
        if (player.getName().bytes().size() > SavedFields::kMaxTextBytes) {
            why[i] = tooLongName();
            continue;
        }
        LuaVar entry = LuaVar::newTable(m_state);
        player.save(entry);
        // Where it stands in the file: below the file's table and its list of players.
        const SavedTextSize size = measureSavedText(entry, kLayoutDepth, kMaxSavedTableBytes, 2);
        if (!size.writable)
            why[i] = "its record " + size.why.bytes();
        else if (size.levels + 2 > maxSavedTableLevels())
            why[i] = "its record would nest tables deeper than a saved table can be read back";
        else if (base + size.bytes + kEntryLine > kMaxSavedTableBytes)
            why[i] = "its record alone would make the file " + tooLarge;
        if (!why[i].empty())
            continue;
        own[i] = entry;
        bytes[i] = size.bytes + kEntryLine;
        total += bytes[i];
    }
    // Together too large: the largest go first, the current player last.
    if (total > kMaxSavedTableBytes) {
        std::vector<int> order;
        for (int i = 0; i < count; ++i)
            if (!own[i].isNil())
                order.push_back(i);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const bool aCurrent = m_players[a] == m_currentPlayer;
            const bool bCurrent = m_players[b] == m_currentPlayer;
            return aCurrent != bCurrent ? bCurrent : bytes[a] > bytes[b];
        });
        for (const int i : order) {
            if (total <= kMaxSavedTableBytes)
                break;
            total -= bytes[i];
            own[i] = LuaVar(m_state);
            why[i] = "with the other profiles the file would be " + tooLarge;
        }
    }
    // Said once for each profile; the file holding its last record is kept aside then.
    std::unordered_set<std::string> leftOut;
    for (int i = 0; i < count; ++i) {
        if (why[i].empty())
            continue;
        const std::string& name = m_players[i]->getName().bytes();
        bool cut = false;
        const std::string shown = "profile \"" + cutForLog(name, 40, &cut) + (cut ? "...\"" : "\"");
        leftOut.insert(name);
        if (m_leftOut.count(name) != 0)
            continue;
        const bool keepAside = m_fileState.kind == SavedFileState::Taken;
        debugLog("PlayerManager", getPlayersFilePath() + ": " + utf8string(shown) +
                                      " is left out of the save: " + utf8string(why[i]) +
                                      "; the other profiles are saved" +
                                      (keepAside ? ", and the file there is kept aside" : ""));
        if (keepAside)
            m_fileState.refuse(utf8string(shown + " could not be saved"));
    }
    m_leftOut = std::move(leftOut);
    return own;
}

bool PlayerManager::save()
{
    if (!m_state || !m_state->interpreter())
        return false;
    ScopedLock lock(m_observedFile->getMutex());
    for (const std::shared_ptr<AbstractPlayer>& player : m_players)
        m_revisions[makeSafeFileName(player->getName())] = player->getRevision();
    boundRevisions();
    // Each profile's own record, made once (a profile saves itself once a save); one left out
    // is nil. A profile the file cannot hold costs only itself.
    const std::vector<LuaVar> own = profilesToWrite();
    // Once unknown fields are written into one of those records, it is made anew for the next
    // build, which may write others.
    std::vector<bool> unknownWritten(own.size(), false);
    // The file's own unknown fields first, then each profile's, as they were read: the order in
    // which they are given up when the next start would not read them back all.
    const auto build = [this, &own, &unknownWritten](UnknownFields::Selection* unknown) {
        LuaVar table = LuaVar::newTable(m_state);
        if (unknown != nullptr)
            m_unknownFields.writeInto(table, unknown);
        table["version"] = m_version;
        table["revisions"] = revisionsTable();
        LuaVar players = LuaVar::newTable(m_state);
        for (int i = 0; i < m_players.size(); ++i) {
            if (own[i].isNil())
                continue;
            const std::shared_ptr<AbstractPlayer>& player = m_players[i];
            if (player == m_currentPlayer)
                table["currentPlayer"] = player->getName();
            LuaVar entry = own[i];
            if (unknownWritten[i]) {
                entry = LuaVar::newTable(m_state);
                player->save(entry);
            }
            if (unknown != nullptr && !player->getUnknownFields().empty()) {
                player->getUnknownFields().writeInto(entry, unknown);
                unknownWritten[i] = true;
            }
            players.pushBack(entry);
        }
        table["players"] = players;
        return table;
    };

    // An unknown field goes rather than the profiles' progress or the other fields when the
    // next start would not read it back with them; when it would not read the record alone,
    // nothing is written.
    return writeSavedRecord(*m_state, build, m_unknownWritten, getPlayersFilePath(), kGlobalName, kLayoutDepth,
                            m_storeScrambled, m_fileState, "PlayerManager");
}

void PlayerManager::mergeFileContent(const utf8string& content)
{
    if (!m_state || !m_state->interpreter())
        return;
    const LuaVar table = readPlayersTable(false, content);
    if (table.isNil())
        return;

    bool changed = false;
    bool currentMerged = false;
    UnknownFields::Budget kept;
    const LuaVar players = table["players"];
    const int count = players.isTable() ? std::min(players.length(), kMaxPlayers) : 0;
    for (int i = 1; i <= count; ++i) {
        const std::shared_ptr<AbstractPlayer> delivered = createPlayer(players.getAt(i), kept);
        if (!delivered)
            continue;
        // A player removed here stays removed.
        if (delivered->getRevision() < getRevision(delivered->getName()))
            continue;
        // By name only: a nameless entry is nobody's copy, not the current player's.
        const int index = indexOfSafeName(delivered->getName());
        const std::shared_ptr<AbstractPlayer> existing = index < 0 ? nullptr : m_players[index];
        if (!existing) {
            if (m_players.empty())
                setCurrentPlayer(delivered);
            m_players.pushBack(delivered);
        } else if (existing == m_currentPlayer) {
            // The live current object stays in place.
            if (delivered->getRevision() >= existing->getRevision()) {
                existing->merge(*delivered);
                currentMerged = true;
            }
        } else if (delivered->getRevision() > existing->getRevision()) {
            m_players[index] = delivered;
        } else if (delivered->getRevision() == existing->getRevision()) {
            existing->merge(*delivered);
        }
        // Even a copy that is skipped as older differs from ours: the file is written again.
        changed = true;
    }

    if (!changed)
        return;
    save();
    if (m_sender)
        m_sender->send(
            Message(PlayersMergedMessage, std::make_shared<TemplateMessageData<bool>>(currentMerged)));
}

void PlayerManager::run(int /*milliseconds*/)
{
    ScopedLock lock(m_observedFile->getMutex());
    OvVector<utf8string>& queue = m_observedFile->getQueue();
    if (queue.empty())
        return;
    for (int i = 0; i < queue.size(); ++i) {
        const utf8string content = queue[i];
        mergeFileContent(content);
    }
    queue.resize(0);
}

int PlayerManager::indexOfSafeName(const utf8string& name) const
{
    const utf8string safe = makeSafeFileName(name);
    for (int i = 0; i < m_players.size(); ++i)
        if (makeSafeFileName(m_players[i]->getName()) == safe)
            return i;
    return -1;
}

int PlayerManager::indexOfName(const utf8string& name) const
{
    return indexOfSafeName(name.empty() && m_currentPlayer ? m_currentPlayer->getName() : name);
}

std::shared_ptr<AbstractPlayer> PlayerManager::findPlayer(const utf8string& name) const
{
    const int index = indexOfName(name);
    return index < 0 ? nullptr : m_players[index];
}

bool PlayerManager::hasPlayer(const utf8string& name) const
{
    return indexOfSafeName(name) >= 0;
}

void PlayerManager::selectPlayer(const utf8string& name)
{
    for (const std::shared_ptr<AbstractPlayer>& player : m_players) {
        if (player->getName().bytes() == name.bytes()) {
            setCurrentPlayer(player);
            break;
        }
    }
    save();
}

void PlayerManager::setCurrentPlayer(const std::shared_ptr<AbstractPlayer>& player)
{
    if (m_currentPlayer)
        m_currentPlayer->setCurrent(false);
    m_currentPlayer = player;
    if (player)
        player->setCurrent(true);
    setPlayerGlobal();
}

void PlayerManager::setPlayerGlobal()
{
    if (!m_state || !m_state->interpreter())
        return;
    m_state->getGlobal("player") = m_currentPlayer ? m_currentPlayer->getLuaObject() : LuaVar(m_state);
}

void PlayerManager::removePlayer(const utf8string& name)
{
    const int index = indexOfName(name);
    if (index < 0)
        return;
    const std::shared_ptr<AbstractPlayer> player = m_players[index];
    if (player == m_currentPlayer)
        setCurrentPlayer(nullptr);
    // Above both the recorded revision and the player's own, which may have grown since the
    // last save, so no copy of the file brings the player back.
    const utf8string safe = makeSafeFileName(player->getName());
    const auto recorded = m_revisions.find(safe);
    const int known = std::max(recorded == m_revisions.end() ? 0 : recorded->second, player->getRevision());
    m_revisions[safe] = known == std::numeric_limits<int>::max() ? known : known + 1;
    m_players.eraseAt(index);
    save();
}

int PlayerManager::getRevision(const utf8string& name) const
{
    const auto recorded = m_revisions.find(makeSafeFileName(name));
    return recorded == m_revisions.end() ? 1 : recorded->second;
}

utf8string PlayerManager::getUniqueId()
{
    if (!m_uniqueId.empty())
        return m_uniqueId;
    m_uniqueId = readRegistryString(RegistryRoot::CurrentUser, UniqueIdRegistryPath);
    if (!m_uniqueId.empty())
        return m_uniqueId;
    const auto [first, second] = drawUniqueIdNumbers();
    m_uniqueId = utf8string(std::to_string(second) + ":" + std::to_string(first));
    writeRegistryString(m_uniqueId, RegistryRoot::CurrentUser, UniqueIdRegistryPath);
    return m_uniqueId;
}

void PlayerManager::insertPlayer(const std::shared_ptr<AbstractPlayer>& player, int index)
{
    if (!player)
        return;
    const int at = index < 0 ? 0 : index > m_players.size() ? m_players.size() : index;
    m_players.insert(m_players.begin() + at, player);
}

} // namespace Ovra
