// The station's Lua class "Station": its properties, the announcement defaults scripts may
// replace, and the operations on characters. A value that carries no character arrives as
// null, and the operations then do nothing.
#include "objects/Station.h"

#include "actors/Character.h"
#include "lua/LuaClass.h"
#include "lua/LuaHost.h"
#include "lua/LuaValueTypes.h"

namespace Cuv {

using Ovra::LuaVar;
using Ovra::PointF;

namespace {

// F is deduced, so the three helpers take both plain member pointers such as &S::isWorkDone and
// the callables made by withSelf. Each passes its binding through requireSelf; register new
// entries through them so that none misses that step.
template <typename F> void getter(LuaVar& cls, const char* property, F function)
{
    Ovra::requireSelf(Ovra::bindGetter(cls, property, nullptr, function));
}
template <typename F> void setter(LuaVar& cls, const char* property, F function)
{
    Ovra::requireSelf(Ovra::bindSetter(cls, property, nullptr, function));
}
template <typename F> void method(LuaVar& cls, const char* name, F function)
{
    Ovra::requireSelf(Ovra::bindMethod(cls, name, function));
}

// A fresh table each time: changing it leaves the station as it is.
LuaVar pointTable(const PointF& point)
{
    // The getter runs long after registration, when no state is passed in, so the table is made in
    // the host's current state.
    LuaVar table(Ovra::luaHost().luaState);
    Ovra::pointToLua(point, table);
    return table;
}

PointF pointOf(const LuaVar& value)
{
    // The setters store whatever this point holds after the conversion; a script is not told here
    // when its value was no point.
    PointF point;
    Ovra::pointFromLua(value, point);
    return point;
}

} // namespace

void Station::registerLuaClass(Ovra::LuaState* state)
{
    // The parent must exist before createLuaClass names it. Character is no parent, but the
    // methods below take and return characters. The checks keep a class that is already registered
    // from being registered again.
    if (!Ovra::hasLuaClass("Object", state))
        Object::registerLuaClass(state);
    if (!Ovra::hasLuaClass("Character", state))
        Character::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("Station", state, "Object");
    // Without a class table nothing is bound, and the caller gets no sign of it.
    if (cls.isNil())
        return;

    using S = Station;
    getter(cls, "isCharacterPosRelative", &S::isCharacterPosRelative);
    // The lambda turns the C++ point into a table, so a script moves the position by assigning a
    // whole point, not by writing to characterPos.x.
    getter(cls, "characterPos", Ovra::withSelf<S, LuaVar>([](S& s) { return pointTable(s.getCharacterPos()); }));
    setter(cls, "characterPos",
           Ovra::withSelf<S, void, LuaVar>([](S& s, const LuaVar& value) { s.setCharacterPos(pointOf(value)); }));
    getter(cls, "exitPos", Ovra::withSelf<S, LuaVar>([](S& s) { return pointTable(s.getExitPos()); }));
    setter(cls, "exitPos",
           Ovra::withSelf<S, void, LuaVar>([](S& s, const LuaVar& value) { s.setExitPos(pointOf(value)); }));
    getter(cls, "workDone", &S::isWorkDone);
    // Bound for reading; a script changes the limit through setMaxOccupants below.
    getter(cls, "maxOccupants", &S::getMaxOccupants);
    getter(cls, "numOccupants", &S::getNumOccupants);
    getter(cls, "numIncoming", &S::getNumIncoming);
    getter(cls, "totalOccupants", &S::getTotalOccupants);

    method(cls, "setMaxOccupants", &S::setMaxOccupants);
    method(cls, "canPlace", &S::canPlace);
    method(cls, "acceptsMe", &S::acceptsMe);
    method(cls, "onComeIn", &S::onComeIn);
    method(cls, "onPlace", &S::onPlace);
    method(cls, "onLeave", &S::onLeave);
    method(cls, "onComeInCharacter", &S::onComeInCharacter);
    method(cls, "onPlaceCharacter", &S::onPlaceCharacter);
    method(cls, "onLeaveCharacter", &S::onLeaveCharacter);
    method(cls, "removeOccupant", &S::removeOccupant);
    method(cls, "getOccupant", &S::getOccupant);
    method(cls, "isFullyOccupiedFor", &S::isFullyOccupiedFor);
    method(cls, "blinkFaultySelection", &S::blinkFaultySelection);
    method(cls, "stopFaultySelectionBlink", &S::stopFaultySelectionBlink);
    method(cls, "comeIn", &S::comeIn);
    method(cls, "place", &S::place);
    // The answer stays with native callers.
    method(cls, "leave", Ovra::withSelf<S, void, Character*>([](S& s, Character* character) { s.leave(character); }));
    // A plain class field, which instances find through their metatable, so a script can ask any
    // object for isStation without calling a method.
    cls["isStation"] = true;
}

} // namespace Cuv
