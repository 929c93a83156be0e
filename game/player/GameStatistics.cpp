// GameStatistics: loading, saving and merging the game-wide counters, the run-only notes and
// the Lua class.
#include "player/GameStatistics.h"

#include "lua/LuaClass.h"

#include <algorithm>
#include <utility>

namespace Cuv {

// The name given here matches the one registerLuaClass creates, which ties the object to the
// methods bound there.
GameStatistics::GameStatistics()
{
    setLuaClass("GameStatistics");
}

// Delegating to the default constructor sets the Lua class for the copy too; the defaulted
// assignment then brings over the counters, run-only notes included.
GameStatistics::GameStatistics(const GameStatistics& other) : GameStatistics()
{
    *this = other;
}

GameStatistics::~GameStatistics() = default;

void GameStatistics::resetShiftCounters()
{
    nrProductsBurned = 0;
    customerNames.clear();
    groupsServed = 0;
    paymentsTaken = 0;
    trayItemsRemoved = 0;
    // This also drops the stored group pointers. They are compared by address, so one left over
    // could match a later group placed at the same address.
    deliveredOrders = {};
}

GameStatistics::DeliveredOrder&
GameStatistics::recordDeliveredOrder(const Ovra::GameNode* group,
                                     const std::vector<Ovra::utf8string>& products)
{
    // A reference to slot 1 itself, not to a record: after the swap below it names whatever has
    // moved into that slot.
    DeliveredOrder& later = deliveredOrders[1];
    // A null group matches a slot still empty, so on a fresh object it gets that slot back and its
    // products are not stored.
    if (later.group == group)
        return later;
    if (deliveredOrders[0].group == group)
        std::swap(deliveredOrders[0], deliveredOrders[1]);
    // The record in slot 0 is overwritten here. With slots [a, b] and group a, the swap gives [b,
    // a], then a's old record replaces b and the new one follows it.
    deliveredOrders[0] = std::move(later);
    later = DeliveredOrder{group, products, false};
    return later;
}

void GameStatistics::setup(const Ovra::LuaVar& table)
{
    // The notes collected here end with this call; a caller that wants them uses read with its own
    // fields.
    Ovra::SavedFields fields("game statistics");
    read(table, fields);
}

void GameStatistics::read(const Ovra::LuaVar& table, Ovra::SavedFields& fields)
{
    // Each key must be spelled as in save. A value of the wrong type leaves the member as it was,
    // so loading does not zero the object first.
    fields.readFloat(table, "pixelsTraveled", pixelsTraveled);
    fields.readInt(table, "timesRegisterUsed", timesRegisterUsed);
    fields.readInt(table, "targetScoreChain", targetScoreChain);
    fields.readInt(table, "cheeseProductsServed", cheeseProductsServed);
    fields.readInt(table, "numTimesQuickBonus", numTimesQuickBonus);
    fields.readInt(table, "levelsCleanBeforeEnd", levelsCleanBeforeEnd);
}

void GameStatistics::save(Ovra::LuaVar& table) const
{
    table["pixelsTraveled"] = pixelsTraveled;
    table["timesRegisterUsed"] = timesRegisterUsed;
    table["targetScoreChain"] = targetScoreChain;
    table["cheeseProductsServed"] = cheeseProductsServed;
    table["numTimesQuickBonus"] = numTimesQuickBonus;
    table["levelsCleanBeforeEnd"] = levelsCleanBeforeEnd;
}

void GameStatistics::merge(const GameStatistics& other)
{
    // Each field is decided separately, so the result can mix both sides: 5 and 1 merged with 2
    // and 3 give 5 and 3. Merging the same data twice changes nothing more.
    pixelsTraveled = std::max(pixelsTraveled, other.pixelsTraveled);
    timesRegisterUsed = std::max(timesRegisterUsed, other.timesRegisterUsed);
    targetScoreChain = std::max(targetScoreChain, other.targetScoreChain);
    cheeseProductsServed = std::max(cheeseProductsServed, other.cheeseProductsServed);
    numTimesQuickBonus = std::max(numTimesQuickBonus, other.numTimesQuickBonus);
    levelsCleanBeforeEnd = std::max(levelsCleanBeforeEnd, other.levelsCleanBeforeEnd);
}

void GameStatistics::registerLuaClass(Ovra::LuaState* state)
{
    // The base class has to exist before it is named as the parent below; the check keeps it from
    // being registered again.
    if (!Ovra::hasLuaClass("LuaObject", state))
        LuaObject::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("GameStatistics", state, "LuaObject");
    if (cls.isNil())
        return;
    // Of the four counts scripts can change, only timesRegisterUsed is saved.
    Ovra::bindSelfMethod(cls, "incTimesRegisterUsed", &GameStatistics::incTimesRegisterUsed);
    Ovra::bindSelfMethod(cls, "incComboCheckoutChain", &GameStatistics::incComboCheckoutChain);
    Ovra::bindSelfMethod(cls, "resetComboCheckoutChain", &GameStatistics::resetComboCheckoutChain);
    Ovra::bindSelfMethod(cls, "incNrProductsBurned", &GameStatistics::incNrProductsBurned);
}

} // namespace Cuv
