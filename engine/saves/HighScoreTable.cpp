// HighScoreTable: a table record of the scores file, read and written.
#include "saves/HighScoreTable.h"

#include "files/SavedTables.h"

namespace Ovra {

std::shared_ptr<HighScoreTable> HighScoreTable::fromLua(const LuaVar& desc, ObjectFactory* factory)
{
    auto table = std::make_shared<HighScoreTable>();
    desc.readInt("lastScore", table->m_lastScore);
    desc.readInt("uid", table->m_uid);
    desc.readInt("maxEntries", table->m_maxEntries);
    const LuaVar entries = desc["entries"];
    if (!factory || !entries.isTable())
        return table;
    for (const LuaVarIterator& item : entries) {
        auto entry = std::dynamic_pointer_cast<HighScoreEntry>(
            createSavedObject(*factory, item.value(), "HighScoreEntry"));
        if (entry)
            table->m_entries.pushBack(entry);
    }
    return table;
}

void HighScoreTable::toLua(LuaVar& table) const
{
    table["maxEntries"] = m_maxEntries;
    table["lastScore"] = m_lastScore;
    table["uid"] = m_uid;
    if (m_entries.empty())
        return;
    LuaVar entries = LuaVar::newTable(table.getState());
    for (const std::shared_ptr<HighScoreEntry>& entry : m_entries) {
        LuaVar record = LuaVar::newTable(table.getState());
        entry->save(record);
        entries.pushBack(record);
    }
    table["entries"] = entries;
}

} // namespace Ovra
