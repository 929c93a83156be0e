// ShiftStatistics: loading, saving and merging one shift's record, and its Lua class.
#include "player/ShiftStatistics.h"

#include "lua/LuaClass.h"

#include <algorithm>
#include <climits>

namespace Cuv {

// Holds the four values remembered of one shift and moves them between the fields, a Lua table and
// a second copy. save writes the same four keys that read looks up, so a saved record comes back
// unchanged as long as its numbers are in range. merge works field by field, and Lua gets just two
// of the values.
ShiftStatistics::ShiftStatistics()
{
    setLuaClass("ShiftStatistics");
}

// Delegating first means setLuaClass has run for the new object before the values are assigned.
ShiftStatistics::ShiftStatistics(const ShiftStatistics& other) : ShiftStatistics()
{
    *this = other;
}

ShiftStatistics::~ShiftStatistics() = default;

void ShiftStatistics::setup(const Ovra::LuaVar& table)
{
    Ovra::SavedFields fields("shift statistics");
    read(table, fields);
}

void ShiftStatistics::read(const Ovra::LuaVar& table, Ovra::SavedFields& fields)
{
    fields.readBool(table, "foundMouse", foundMouse);
    fields.readInt(table, "highestScore", highestScore, -1, INT_MAX);
    fields.readInt(table, "numTimesShiftFinished", numTimesShiftFinished, 0, INT_MAX);
    fields.readLooseInt(table, "completedLevel", completedLevel, 0, 2);
}

void ShiftStatistics::save(Ovra::LuaVar& table) const
{
    table["foundMouse"] = foundMouse;
    table["highestScore"] = highestScore;
    table["numTimesShiftFinished"] = numTimesShiftFinished;
    table["completedLevel"] = completedLevel;
}

void ShiftStatistics::merge(const ShiftStatistics& other)
{
    foundMouse = foundMouse || other.foundMouse;
    highestScore = std::max(highestScore, other.highestScore);
    // Wins are not added up, as both copies may count the same ones: 3 and 5 give 5, not 8.
    numTimesShiftFinished = std::max(numTimesShiftFinished, other.numTimesShiftFinished);
    completedLevel = std::max(completedLevel, other.completedLevel);
}

void ShiftStatistics::registerLuaClass(Ovra::LuaState* state)
{
    // The parent class has to exist before the next step names it; the test avoids registering it
    // twice.
    if (!Ovra::hasLuaClass("LuaObject", state))
        LuaObject::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("ShiftStatistics", state, "LuaObject");
    if (cls.isNil())
        return;
    Ovra::bindSelfGetter(cls, "foundMouse", Ovra::withSelf<ShiftStatistics, bool>([](ShiftStatistics& s) {
                             return s.foundMouse;
                         }));
    Ovra::bindSelfGetter(cls, "highestScore", Ovra::withSelf<ShiftStatistics, int>([](ShiftStatistics& s) {
                             return s.highestScore;
                         }));
    Ovra::bindReadOnly(cls, "foundMouse");
    Ovra::bindReadOnly(cls, "highestScore");
}

} // namespace Cuv
