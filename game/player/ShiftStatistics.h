// ShiftStatistics: what the profile remembers of one shift: the mouse, the best won score, how
// often it was won and the best result; saved in the room's "sh" list.
#pragma once

#include "core/Interface.h"
#include "files/SavedFields.h"
#include "lua/LuaObject.h"
#include "lua/ObjectFactory.h"

namespace Cuv {

class ShiftStatistics : public Ovra::BaseObject, public Ovra::LuaObject
{
public:
    using _Factory = Ovra::SharedFactoryOf<ShiftStatistics>;

    ShiftStatistics();
    // A copy has a Lua table of its own.
    ShiftStatistics(const ShiftStatistics& other);
    ShiftStatistics& operator=(const ShiftStatistics& other) = default;
    ~ShiftStatistics() override;

    bool foundMouse = false;
    // -1 until the shift is first won.
    int highestScore = -1;
    int numTimesShiftFinished = 0;
    // 0 never won, 1 target reached, 2 expert reached; only rises.
    int completedLevel = 0;

    // Reads only its own keys (no base setup): "foundMouse" when a boolean, the two counts when
    // numbers, "completedLevel" when present and not false (a non-number reads 0).
    void setup(const Ovra::LuaVar& table) override;
    // The same, noting in fields what is not used as stored (a score below -1, a negative
    // count, a result outside 0 to 2 are brought into range).
    void read(const Ovra::LuaVar& table, Ovra::SavedFields& fields);
    // "foundMouse", "highestScore", "numTimesShiftFinished", "completedLevel".
    void save(Ovra::LuaVar& table) const;
    // Two copies of one profile: the mouse found in either, the larger of each number.
    void merge(const ShiftStatistics& other);

    // "ShiftStatistics" on "LuaObject" with the read-only "foundMouse" and "highestScore".
    static void registerLuaClass(Ovra::LuaState* state);
};

} // namespace Cuv
