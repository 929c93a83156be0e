// HighScoreManager: reading and writing the scores file.
#include "saves/HighScoreManager.h"

#include "core/Random.h"
#include "files/FileSystem.h"
#include "files/SavedTables.h"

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
    if (!file.isTable())
        m_fileState.refuse("no score tables in it");
    else if (version != m_version)
        m_fileState.refuse("version \"" + version + "\", not \"" + m_version + "\"");
    if (file.isTable() && version == m_version) {
        const LuaVar uid = file["uid"];
        if (uid.isNumber())
            file.readInt("uid", m_uid);
        const LuaVar tables = file["tables"];
        if (tables.isTable()) {
            for (const LuaVarIterator& entry : tables) {
                std::shared_ptr<HighScoreTable> table = HighScoreTable::fromLua(entry.value(), m_factory);
                if (!m_keepLastScores)
                    table->setLastScore(-1);
                m_tables[entry.key().toString()] = table;
            }
        }
    }
    save();
}

bool HighScoreManager::save()
{
    if (!m_state || !m_state->interpreter())
        return false;
    LuaVar file = LuaVar::newTable(m_state);
    file["version"] = m_version;
    file["uid"] = m_uid;
    LuaVar tables = LuaVar::newTable(m_state);
    for (const auto& [name, table] : m_tables) {
        LuaVar record = LuaVar::newTable(m_state);
        table->toLua(record);
        tables[name] = record;
    }
    file["tables"] = tables;
    return writeSavedTable(*m_state, file, getScoresFilePath(), "highscoreTables", 2, m_storeScrambled,
                           &m_fileState);
}

} // namespace Ovra
