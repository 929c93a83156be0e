// HighScoreEntry: reading, writing and the script face of one high-score line.
#include "saves/HighScoreEntry.h"

#include "lua/LuaClass.h"

namespace Ovra {

HighScoreEntry::HighScoreEntry()
{
    setLuaClass("HighScoreEntry");
}

// Delegates to the default constructor so that an entry made in code also gets its Lua class name.
HighScoreEntry::HighScoreEntry(const utf8string& name, int score) : HighScoreEntry()
{
    m_name = name;
    m_score = score;
}

HighScoreEntry::~HighScoreEntry() = default;

void HighScoreEntry::setup(const LuaVar& desc)
{
    LuaObject::setup(desc);
    // Drops the notes of an earlier setup, so getLoadedFields speaks only of this record.
    m_loadedFields.clear();
    m_loadedFields.setWhose("high-score entry");
    m_loadedFields.readText(desc, "name", m_name);
    // Set only now, since the name has just been read: a bad score is then logged as high-score
    // entry "Bob".
    m_loadedFields.setWhose("high-score entry \"" + m_name + "\"");
    m_loadedFields.readInt(desc, "score", m_score);
}

void HighScoreEntry::save(LuaVar& table) const
{
    table["class"] = "HighScoreEntry";
    table["name"] = m_name;
    table["score"] = m_score;
}

void HighScoreEntry::keepUnknownFields(const LuaVar& desc, UnknownFields::Budget& budget)
{
    // save is virtual, so this scratch record also holds a derived class's own fields, which are
    // then not kept as unknown.
    LuaVar written = LuaVar::newTable(desc.getState());
    save(written);
    m_unknownFields.keep(desc, written, m_loadedFields, budget);
}

void HighScoreEntry::registerLuaClass(LuaState* state)
{
    // LuaObject is named as the parent below, so it is registered first unless this state already
    // has it.
    if (!hasLuaClass("LuaObject", state))
        LuaObject::registerLuaClass(state);
    LuaVar cls = createLuaClass("HighScoreEntry", state, "LuaObject");
    bindGetter(cls, "name", "getName", &HighScoreEntry::getName);
    bindSetter(cls, "name", "setName", &HighScoreEntry::setName);
    bindGetter(cls, "score", "getScore", &HighScoreEntry::getScore);
    bindSetter(cls, "score", "setScore", &HighScoreEntry::setScore);
}

} // namespace Ovra
