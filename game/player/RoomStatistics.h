// RoomStatistics: what a profile keeps about one room: its four shifts and the objects whose
// introduction the level has already played there.
#pragma once

#include "core/utf8string.h"
#include "player/ShiftStatistics.h"

#include <array>
#include <set>

namespace Cuv {

class RoomStatistics : public Ovra::BaseObject, public Ovra::LuaObject
{
public:
    using _Factory = Ovra::SharedFactoryOf<RoomStatistics>;

    RoomStatistics();
    // A copy has a Lua table of its own.
    RoomStatistics(const RoomStatistics& other);
    RoomStatistics& operator=(const RoomStatistics& other) = default;
    ~RoomStatistics() override;

    // Shifts 1 to 4, always all four.
    std::array<ShiftStatistics, 4> shiftStats;
    // Names of what has been introduced in the room ("e<room>-<name>" for an entertainer,
    // "TRAY<room>-<size>" for a tray, else the node name). Ordered, so it saves in one order.
    std::set<Ovra::utf8string> seenIntroductionObjects;

    bool hasSeenIntroduction(const Ovra::utf8string& key) const
    {
        return seenIntroductionObjects.count(key) != 0;
    }

    // Reads only its own keys (no base setup): at most four entries of "sh", then every value
    // of "seenIntroductionObjects" as a name.
    void setup(const Ovra::LuaVar& table) override;
    // The same, noting in fields what is not used as stored.
    void read(const Ovra::LuaVar& table, Ovra::SavedFields& fields);
    // "sh" = four shift tables, then "seenIntroductionObjects" in set order.
    void save(Ovra::LuaVar& table) const;
    // Each shift merged with its twin; the introductions of both.
    void merge(const RoomStatistics& other);

    // "RoomStatistics" on "LuaObject", with no members of its own.
    static void registerLuaClass(Ovra::LuaState* state);
};

} // namespace Cuv
