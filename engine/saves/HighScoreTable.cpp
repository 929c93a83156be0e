// HighScoreTable: a table record of the scores file, read and written.
#include "saves/HighScoreTable.h"

#include "files/SavedFields.h"
#include "files/SavedTables.h"

#include <string>

namespace Ovra {

std::shared_ptr<HighScoreTable> HighScoreTable::fromLua(const LuaVar& desc, ObjectFactory* factory,
                                                        SavedFields* fields, UnknownFields::Budget* budget)
{
    SavedFields unreported;
    SavedFields& read = fields != nullptr ? *fields : unreported;
    UnknownFields::Budget own;
    UnknownFields::Budget& kept = budget != nullptr ? *budget : own;
    auto table = std::make_shared<HighScoreTable>();
    read.readInt(desc, "lastScore", table->m_lastScore);
    read.readInt(desc, "uid", table->m_uid);
    read.readInt(desc, "maxEntries", table->m_maxEntries);
    const LuaVar entries = read.readTable(desc, "entries", "no entries are used");
    LuaVar written = LuaVar::newTable(desc.getState());
    table->toLua(written);
    // The entries are a list: its named keys are its own fields, kept where they are.
    written["entries"] = LuaVar::newTable(desc.getState());
    // Kept after the entries are read: a list they cut short is noted once, as they took it.
    if (factory && entries.isTable())
        readEntries(*table, entries, *factory, read, kept);
    table->m_unknownFields.keep(desc, written, read, kept, {"entries"});
    return table;
}

void HighScoreTable::readEntries(HighScoreTable& table, const LuaVar& entries, ObjectFactory& factory,
                                 SavedFields& read, UnknownFields::Budget& budget)
{
    int walked = 0;
    // An entry past a gap is read all the same; written back, it closes the gap.
    const int run = SavedFields::listRun(entries, kMaxEntries);
    for (const LuaVarIterator& item : entries) {
        if (++walked > kMaxEntries) {
            read.noteTooLong("entries", entries, kMaxEntries);
            break;
        }
        if (!SavedFields::isListIndex(item.key()))
            continue;
        const utf8string name = "entries" + SavedFields::entryName(item.key());
        if (item.key().toNumber() > run)
            read.note(name, item.value(), SavedFields::pastGap(run),
                      "it is read all the same, and written back in the gap's place");
        // A name no player could have typed: the entry is not the game's.
        if (item.value().isTable() && SavedFields::isTooLongText(LuaVar(item.value()["name"]))) {
            read.note(name, item.value(),
                      "has a name longer than " + utf8string(std::to_string(SavedFields::kMaxTextBytes)) +
                          " bytes",
                      "it is dropped");
            continue;
        }
        auto entry = std::dynamic_pointer_cast<HighScoreEntry>(
            createSavedObject(factory, item.value(), "HighScoreEntry"));
        if (!entry) {
            utf8string className;
            const bool named = item.value().isTable() && item.value().readString("class", className);
            read.note(name, item.value(),
                      named ? "is of class \"" + className + "\", no high-score entry"
                            : utf8string("is no high-score entry"),
                      "it is dropped");
            continue;
        }
        entry->keepUnknownFields(item.value(), budget);
        read.countInner(entry->getLoadedFields(), name + ".");
        table.m_entries.pushBack(entry);
    }
}

void HighScoreTable::toLua(LuaVar& table, UnknownFields::Selection* unknown) const
{
    table["maxEntries"] = m_maxEntries;
    table["lastScore"] = m_lastScore;
    table["uid"] = m_uid;
    LuaVar entries = LuaVar::newTable(table.getState());
    for (const std::shared_ptr<HighScoreEntry>& entry : m_entries) {
        LuaVar record = LuaVar::newTable(table.getState());
        entry->save(record);
        if (unknown != nullptr)
            entry->getUnknownFields().writeInto(record, unknown);
        entries.pushBack(record);
    }
    table["entries"] = entries;
    if (unknown != nullptr)
        m_unknownFields.writeInto(table, unknown);
    // A table without entries writes none, unless the list holds fields of its own.
    if (entries.countEntries() == 0)
        table["entries"] = LuaVar(table.getState());
}

} // namespace Ovra
