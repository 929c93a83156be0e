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
#include <vector>

namespace Ovra {

namespace {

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
    const bool read =
        fromFile ? readSavedTable(*m_state, getPlayersFilePath(), "playerManager", table, &found)
                 : readSavedTableBytes(*m_state, content.bytes(), "players.dat", "playerManager", table);
    if (!read)
        return LuaVar(m_state);
    if (!table.isTable()) {
        found.refuse("no players table in it");
        return LuaVar(m_state);
    }
    const utf8string version = LuaVar(table["version"]).toString();
    if (version != m_version) {
        found.refuse("version \"" + version + "\", not \"" + m_version + "\"");
        return LuaVar(m_state);
    }
    return table;
}

std::shared_ptr<AbstractPlayer> PlayerManager::createPlayer(const LuaVar& desc) const
{
    if (!m_factory)
        return nullptr;
    std::shared_ptr<AbstractPlayer> player =
        std::dynamic_pointer_cast<AbstractPlayer>(createSavedObject(*m_factory, desc, "AbstractPlayer"));
    if (player)
        player->keepUnknownFields(desc);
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
    m_unknownFields.keep(table, LuaVar(m_state), fileFields,
                         {"version", "revisions", "currentPlayer", "players"});
    if (!fileFields.getFields().empty())
        dropped.push_back(fileFields.summary().bytes());

    const LuaVar revisions = table["revisions"];
    if (revisions.isTable()) {
        std::vector<std::string> skipped;
        SavedFields revisionFields("players file");
        for (const LuaVarIterator& entry : revisions) {
            const utf8string field = "revisions" + SavedFields::entryName(entry.key());
            if (!entry.value().isNumber()) {
                skipped.push_back(field.bytes() + " = " + describeStoredValue(entry.value()).bytes());
                continue;
            }
            // Revisions are kept by a player's file-safe name: another key names no player,
            // and taken as its text it would be stored under another key than read.
            if (!entry.key().isString()) {
                revisionFields.note(field, entry.value(), "has a key of type " + entry.key().typeName(),
                                    "it is dropped");
                continue;
            }
            int revision = 0;
            revisionFields.readIntValue(field, entry.value(), revision);
            m_revisions[entry.key().toString()] = revision;
        }
        if (!skipped.empty())
            dropped.push_back(std::to_string(skipped.size()) + " revision(s) that are no number" +
                              listedInParentheses(skipped));
        if (!revisionFields.getFields().empty())
            dropped.push_back(revisionFields.summary().bytes());
    } else if (!revisions.isNil()) {
        dropped.push_back("its revisions, which are no table");
    }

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
            std::shared_ptr<AbstractPlayer> player = createPlayer(desc);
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
    } else if (!players.isNil()) {
        dropped.push_back("its players, which are no list");
    }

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

bool PlayerManager::save()
{
    if (!m_state || !m_state->interpreter())
        return false;
    ScopedLock lock(m_observedFile->getMutex());
    for (const std::shared_ptr<AbstractPlayer>& player : m_players)
        m_revisions[makeSafeFileName(player->getName())] = player->getRevision();
    const auto build = [this](bool withUnknown) {
        LuaVar table = LuaVar::newTable(m_state);
        table["version"] = m_version;
        LuaVar revisions = LuaVar::newTable(m_state);
        for (const auto& [name, revision] : m_revisions)
            revisions[name] = revision;
        table["revisions"] = revisions;
        if (m_currentPlayer)
            table["currentPlayer"] = m_currentPlayer->getName();
        LuaVar players = LuaVar::newTable(m_state);
        for (const std::shared_ptr<AbstractPlayer>& player : m_players) {
            LuaVar entry = LuaVar::newTable(m_state);
            player->save(entry);
            if (withUnknown)
                player->getUnknownFields().writeInto(entry);
            players.pushBack(entry);
        }
        table["players"] = players;
        if (withUnknown)
            m_unknownFields.writeInto(table);
        return table;
    };

    // The unknown fields go rather than the profiles' progress when the next start would not
    // read them back with the game's own record; when it would not read the record alone,
    // nothing is written.
    return writeSavedRecord(*m_state, build, m_unknownFieldsDropped, getPlayersFilePath(), "playerManager", 3,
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
    const LuaVar players = table["players"];
    const int count = players.isTable() ? std::min(players.length(), kMaxPlayers) : 0;
    for (int i = 1; i <= count; ++i) {
        const std::shared_ptr<AbstractPlayer> delivered = createPlayer(players.getAt(i));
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
