// RoomStatistics: loading, saving and merging one room's record, and its Lua class.
#include "player/RoomStatistics.h"

#include "lua/LuaClass.h"

#include <algorithm>
#include <string>

namespace Cuv {

// Moves one room's record between Lua tables and C++ and joins two such records. Loading fills the
// existing object and notes in a SavedFields what could not be used; setup brings its own, while
// read works with the caller's. The shift values themselves are left to ShiftStatistics in
// loading, saving and merging.
RoomStatistics::RoomStatistics()
{
    setLuaClass("RoomStatistics");
}

// Running the default constructor first gives the copy its Lua class before the values are
// assigned.
RoomStatistics::RoomStatistics(const RoomStatistics& other) : RoomStatistics()
{
    *this = other;
}

RoomStatistics::~RoomStatistics() = default;

void RoomStatistics::setup(const Ovra::LuaVar& table)
{
    Ovra::SavedFields fields("room statistics");
    read(table, fields);
}

void RoomStatistics::read(const Ovra::LuaVar& table, Ovra::SavedFields& fields)
{
    const Ovra::LuaVar shifts = fields.readTable(table, "sh", "no shift records are used");
    if (shifts.isTable()) {
        const int length = shifts.length();
        // The smaller count keeps the index inside the array: six stored shifts fill four records,
        // and two leave the last two as they were.
        const int count = std::min(length, static_cast<int>(shiftStats.size()));
        for (int i = 1; i <= count; ++i) {
            // The scopes build the path for notes, "sh[2]" and then a dot for the shift's own
            // fields, and end with each pass of the loop.
            const Ovra::SavedFields::Scope scope(fields, "sh[" + Ovra::utf8string(std::to_string(i)) + "]");
            const Ovra::LuaVar entry = shifts.getAt(i);
            if (!entry.isTable()) {
                fields.note("", entry, "is no table", "an empty shift record is used");
                continue;
            }
            const Ovra::SavedFields::Scope inner(fields, ".");
            shiftStats[i - 1].read(entry, fields);
        }
        if (length > count)
            fields.note("sh", shifts, "holds " + Ovra::utf8string(std::to_string(length)) + " shift records",
                        "the first " + Ovra::utf8string(std::to_string(count)) + " are used");
        fields.notePastList("sh", shifts, length, "it is dropped");
    }
    fields.readTexts(table, "seenIntroductionObjects",
                     [this](const Ovra::utf8string& name) { seenIntroductionObjects.insert(name); });
}

void RoomStatistics::save(Ovra::LuaVar& table) const
{
    Ovra::LuaVar shifts = Ovra::LuaVar::newTable(table.getState());
    // All four records are written, even untouched ones, so a shift's position in the list remains
    // its number.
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
    // A set drops names that both sides know.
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
