// HighScoreManager: reading and writing the scores file.
#include "saves/HighScoreManager.h"

#include "core/DebugLog.h"
#include "core/Random.h"
#include "files/FileSystem.h"
#include "files/SavedFields.h"
#include "files/SavedTables.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Ovra {

HighScoreManager::HighScoreManager(LuaState* state, const utf8string& onlineName, const utf8string& version,
                                   ObjectFactory* factory, const utf8string& savedDataFolder)
    : m_state(state), m_factory(factory), m_version(version), m_onlineName(onlineName),
      m_uid(getGlobalRandom()->getInt(0, 2147483647)), m_savedDataFolder(savedDataFolder)
{}

HighScoreManager::~HighScoreManager() = default;

utf8string HighScoreManager::getScoresFilePath() const
{
    const utf8string folder =
        m_savedDataFolder.empty() ? utf8string("players") : m_savedDataFolder + "/players";
    createDirectoryTree(folder);
    return folder + "/scores.lua";
}

void HighScoreManager::load()
{
    if (!m_state || !m_state->interpreter())
        return;
    LuaVar file(m_state);
    if (!readSavedTable(*m_state, getScoresFilePath(), "highscoreTables", file, &m_fileState))
        return;
    const utf8string version = file.isTable() ? LuaVar(file["version"]).toString() : utf8string();
    if (const char* leftOut = whyLeftOut(file))
        m_fileState.refuse("its score tables, which " + utf8string(leftOut));
    else if (!file.isTable())
        m_fileState.refuse("no score tables in it");
    else if (version != m_version)
        m_fileState.refuse("version \"" + version + "\", not \"" + m_version + "\"");
    if (file.isTable() && version == m_version) {
        SavedFields fields("high scores");
        // The file's own fields first, then each table's and its entries', as they are read.
        UnknownFields::Budget kept;
        m_unknownFields.keep(file, LuaVar(m_state), fields, kept, {"version", "uid", "tables"});
        fields.readInt(file, "uid", m_uid);
        const LuaVar tables = fields.readTable(file, "tables", "no tables are used");
        if (tables.isTable()) {
            // Taken by name, as the save writes them: the order in which they take from the
            // budget of their unknown fields. Only names can be tables, so a run of other keys
            // (a list of many small values, say) takes no place from the named ones, whichever
            // the file lists first; of those, no more are looked at than could be tables.
            std::vector<std::pair<LuaVar, LuaVar>> entries;
            std::size_t namedKeys = 0;
            std::size_t otherKeys = 0;
            bool tooMany = false;
            for (const LuaVarIterator& entry : tables) {
                std::size_t& taken = entry.key().isString() ? namedKeys : otherKeys;
                if (taken == static_cast<std::size_t>(kMaxTables)) {
                    tooMany = true;
                    continue;
                }
                ++taken;
                entries.emplace_back(entry.key(), entry.value());
            }
            if (tooMany)
                fields.noteTooLong("tables", tables, kMaxTables);
            std::stable_sort(entries.begin(), entries.end(),
                             [](const auto& a, const auto& b) { return savedKeyBefore(a.first, b.first); });
            for (const auto& [key, value] : entries) {
                const SavedFields::Scope scope(fields, "tables" + SavedFields::entryName(key));
                // Tables are known by name: taken as its text ("1"), another key would be
                // stored under another key than read.
                if (!key.isString()) {
                    fields.note("", value, "has a key of type " + key.typeName(), "it is dropped");
                    continue;
                }
                if (SavedFields::isTooLongText(key)) {
                    fields.noteTooLongKey("", value);
                    continue;
                }
                if (!value.isTable())
                    fields.note("", value, "is no table", "an empty table is used");
                const SavedFields::Scope inner(fields, ".");
                std::shared_ptr<HighScoreTable> table = HighScoreTable::fromLua(value, m_factory, &fields, &kept);
                if (!m_keepLastScores)
                    table->setLastScore(-1);
                m_tables[key.toString()] = table;
            }
        }
        // The game goes on with what it could use; the file keeps what was stored.
        if (!fields.getFields().empty()) {
            const utf8string reason = "not taken whole: " + fields.summary();
            debugLog("HighScoreManager",
                     getScoresFilePath() + " " + reason + "; the file is moved aside before the next save");
            m_fileState.refuse(reason);
        }
    }
    save();
}

bool HighScoreManager::save()
{
    if (!m_state || !m_state->interpreter())
        return false;
    // The unknown fields stand at every level (the file, a table, an entry): the record without
    // them is built apart, sharing no table with the one that holds them.
    // The file's own first, as they were read: the order in which they are given up when the
    // next start would not read them back all.
    const auto build = [this](UnknownFields::Selection* unknown) {
        LuaVar file = LuaVar::newTable(m_state);
        if (unknown != nullptr)
            m_unknownFields.writeInto(file, unknown);
        file["version"] = m_version;
        file["uid"] = m_uid;
        LuaVar tables = LuaVar::newTable(m_state);
        std::vector<const Tables::value_type*> byName;
        for (const auto& named : m_tables)
            byName.push_back(&named);
        std::sort(byName.begin(), byName.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
        for (const auto* named : byName) {
            LuaVar record = LuaVar::newTable(m_state);
            named->second->toLua(record, unknown);
            tables[named->first] = record;
        }
        file["tables"] = tables;
        return file;
    };
    // An unknown field goes rather than the scores or the other fields when the next start
    // would not read it back with them.
    return writeSavedRecord(*m_state, build, m_unknownWritten, getScoresFilePath(), "highscoreTables", 2,
                            m_storeScrambled, m_fileState, "HighScoreManager");
}

} // namespace Ovra
