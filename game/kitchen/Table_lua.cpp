// The table's Lua class "Table": its points, flags and plate state, the chair lookup and the
// level's initialisation call.
#include "kitchen/Table.h"

#include "actors/Character.h"
#include "actors/Customer.h"
#include "actors/GuestGroup.h"
#include "kitchen/Chair.h"
#include "lua/LuaClass.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaValueTypes.h"

#include <cmath>

namespace Cuv {

using Ovra::LuaVar;
using Ovra::PointF;

namespace {

template <typename R, typename... A, typename F> std::function<R(Table*, A...)> onTable(F body)
{
    return Ovra::withSelf<Table, R, A...>(body);
}

// A point written by a script: x from "x" or [1], y from "y" or [2], 0 for what is missing.
PointF pointOf(const LuaVar& value)
{
    PointF point;
    Ovra::pointFromLua(value, point);
    return point;
}

// nil: the chair numbered 1; a number n: the chair numbered n; an object's handle carrying a
// customer: the chair it occupies first; anything else: none.
Chair* chairFor(const Table& table, const LuaVar& which)
{
    if (which.isNil())
        return table.getChairByIndex(0);
    if (which.isNumber())
        return table.getChairByIndex(Ovra::LuaIndexing::truncateToInt(std::trunc(which.toNumber()) - 1.0));
    // Scripts name the guest by its bare "__cpp" pointer here, which cannot tell a customer
    // from one that died at the same address; the pointer only finds a chair, so any live
    // object it names is taken.
    void* pointer = nullptr;
    Ovra::LuaState* state = which.getState();
    if (which.isLightUserdata() && which.toCppObject(pointer) && state && state->isLiveObject(pointer))
        if (auto* customer = dynamic_cast<Customer*>(static_cast<Ovra::Interface*>(pointer)))
            return table.getChairOfOccupant(customer);
    return nullptr;
}

} // namespace

void Table::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Object", state))
        Object::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("Table", state, "Object");
    if (cls.isNil())
        return;
    using Ovra::bindSelfGetter;
    using Ovra::bindSelfMethod;
    using Ovra::bindSelfSetter;
    using T = Table;
    bindSelfGetter(cls, "entertainPosition",
                   onTable<LuaVar>([](T& t) { return Ovra::pointToLuaTable(t.getEntertainPosition()); }));
    bindSelfSetter(cls, "entertainPosition", onTable<void, LuaVar>([](T& t, const LuaVar& value) {
                       t.setEntertainPosition(pointOf(value));
                   }));
    bindSelfGetter(cls, "sparklePosition",
                   onTable<LuaVar>([](T& t) { return Ovra::pointToLuaTable(t.getSparklePosition()); }));
    bindSelfSetter(cls, "sparklePosition", onTable<void, LuaVar>([](T& t, const LuaVar& value) {
                       t.setSparklePosition(pointOf(value));
                   }));
    bindSelfGetter(cls, "usedInGameplay", &T::getUsedInGameplay);
    bindSelfSetter(cls, "usedInGameplay", &T::setUsedInGameplay);
    bindSelfGetter(cls, "plateState",
                   onTable<Ovra::utf8string>([](T& t) { return plateStateName(t.getPlateState()); }));
    // Also an unchanged state is set again, so the plates are redrawn.
    bindSelfSetter(cls, "plateState", onTable<void, Ovra::utf8string>([](T& t, Ovra::utf8string name) {
                       const int plate = plateStateOf(name);
                       if (plate >= 0)
                           t.updatePlate(plate);
                   }));
    bindSelfGetter(cls, "isOccupied", &T::isOccupied);
    bindSelfGetter(cls, "numChairs", &T::getNumChairs);
    bindSelfGetter(cls, "group", &T::getGroup);
    for (const char* property : {"isOccupied", "numChairs", "group"})
        Ovra::bindReadOnly(cls, property);
    bindSelfSetter(cls, "cleanDirection", onTable<void, LuaVar>([](T& t, const LuaVar& value) {
                       const int direction = Character::directionFromLua(value);
                       if (direction >= 0)
                           t.setCleanDirection(direction);
                   }));
    bindSelfSetter(cls, "cleanAnimation", &T::setCleanAnimation);
    bindSelfSetter(cls, "dontCleanTableNow", &T::setDontCleanTableNow);
    bindSelfMethod(cls, "onLevelInitialized", &T::onLevelInitialized);
    bindSelfMethod(cls, "allowWork", onTable<bool, LuaVar>([](T& t, const LuaVar& character) {
                       return t.allowWork(dynamic_cast<Object*>(character.toCppObject()));
                   }));
    bindSelfMethod(cls, "getChair",
                   onTable<Chair*, LuaVar>([](T& t, const LuaVar& which) { return chairFor(t, which); }));
}

} // namespace Cuv
