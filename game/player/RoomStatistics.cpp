// RoomStatistics: loading, saving and merging one room's record, and its Lua class.
#include "player/RoomStatistics.h"

#include "lua/LuaClass.h"

#include <algorithm>

namespace Cuv {

RoomStatistics::RoomStatistics()
{
    setLuaClass("RoomStatistics");
}

RoomStatistics::RoomStatistics(const RoomStatistics& other) : RoomStatistics()
{
    *this = other;
}

RoomStatistics::~RoomStatistics() = default;

void RoomStatistics::setup(const Ovra::LuaVar& table)
{
    const Ovra::LuaVar shifts = table["sh"].toLuaVar();
    if (shifts.isTable()) {
        const int count = std::min(shifts.length(), static_cast<int>(shiftStats.size()));
        for (int i = 1; i <= count; ++i) {
            const Ovra::LuaVar entry = shifts.getAt(i);
            if (entry.isTable())
                shiftStats[i - 1].setup(entry);
        }
    }
    const Ovra::LuaVar seen = table["seenIntroductionObjects"].toLuaVar();
    if (seen.isTable())
        for (auto it = seen.begin(); it != seen.end(); ++it)
            seenIntroductionObjects.insert(it.value().toString());
}

void RoomStatistics::save(Ovra::LuaVar& table) const
{
    Ovra::LuaVar shifts = Ovra::LuaVar::newTable(table.getState());
    for (const ShiftStatistics& shift : shiftStats) {
        Ovra::LuaVar entry = Ovra::LuaVar::newTable(table.getState());
        shift.save(entry);
        shifts.pushBack(entry);
    }
    table["sh"] = shifts;
    Ovra::LuaVar seen = Ovra::LuaVar::newTable(table.getState());
    for (const Ovra::utf8string& name : seenIntroductionObjects)
        seen.pushBack(name);
    table["seenIntroductionObjects"] = seen;
}

void RoomStatistics::merge(const RoomStatistics& other)
{
    for (size_t i = 0; i < shiftStats.size(); ++i)
        shiftStats[i].merge(other.shiftStats[i]);
    seenIntroductionObjects.insert(other.seenIntroductionObjects.begin(),
                                   other.seenIntroductionObjects.end());
}

void RoomStatistics::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("LuaObject", state))
        LuaObject::registerLuaClass(state);
    Ovra::createLuaClass("RoomStatistics", state, "LuaObject");
}

} // namespace Cuv
