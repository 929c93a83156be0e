// ShiftStatistics: loading, saving and merging one shift's record, and its Lua class.
#include "player/ShiftStatistics.h"

#include "lua/LuaClass.h"

#include <algorithm>

namespace Cuv {

ShiftStatistics::ShiftStatistics()
{
    setLuaClass("ShiftStatistics");
}

ShiftStatistics::ShiftStatistics(const ShiftStatistics& other) : ShiftStatistics()
{
    *this = other;
}

ShiftStatistics::~ShiftStatistics() = default;

void ShiftStatistics::setup(const Ovra::LuaVar& table)
{
    table.readBool("foundMouse", foundMouse);
    table.readInt("highestScore", highestScore);
    table.readInt("numTimesShiftFinished", numTimesShiftFinished);
    const Ovra::LuaTableRef completed(table, "completedLevel");
    if (!completed.isNil() && !(completed == false))
        completedLevel = completed.toInt();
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
    numTimesShiftFinished = std::max(numTimesShiftFinished, other.numTimesShiftFinished);
    completedLevel = std::max(completedLevel, other.completedLevel);
}

void ShiftStatistics::registerLuaClass(Ovra::LuaState* state)
{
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
