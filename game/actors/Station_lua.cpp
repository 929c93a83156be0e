// The station's Lua class "Station": its properties, the announcement defaults scripts may
// replace, and the operations on characters. A value that carries no character arrives as
// null, and the operations then do nothing.
#include "actors/Station.h"

#include "actors/Character.h"
#include "lua/LuaClass.h"
#include "lua/LuaHost.h"
#include "lua/LuaValueTypes.h"

namespace Cuv {

using Ovra::LuaVar;
using Ovra::PointF;

namespace {

// Members bound directly report a call without their object as self the same way.
using Ovra::bindSelfGetter;
using Ovra::bindSelfMethod;
using Ovra::bindSelfSetter;

// A fresh table each time: changing it leaves the station as it is.

PointF pointOf(const LuaVar& value)
{
    PointF point;
    Ovra::pointFromLua(value, point);
    return point;
}

} // namespace

void Station::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Object", state))
        Object::registerLuaClass(state);
    if (!Ovra::hasLuaClass("Character", state))
        Character::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("Station", state, "Object");
    if (cls.isNil())
        return;

    using S = Station;
    bindSelfGetter(cls, "isCharacterPosRelative", &S::isCharacterPosRelative);
    bindSelfGetter(cls, "characterPos", Ovra::withSelf<S, LuaVar>([](S& s) {
                       return Ovra::pointToLuaTable(s.getCharacterPos());
                   }));
    bindSelfSetter(cls, "characterPos", Ovra::withSelf<S, void, LuaVar>([](S& s, const LuaVar& value) {
                       s.setCharacterPos(pointOf(value));
                   }));
    bindSelfGetter(cls, "exitPos",
                   Ovra::withSelf<S, LuaVar>([](S& s) { return Ovra::pointToLuaTable(s.getExitPos()); }));
    bindSelfSetter(cls, "exitPos", Ovra::withSelf<S, void, LuaVar>([](S& s, const LuaVar& value) {
                       s.setExitPos(pointOf(value));
                   }));
    bindSelfGetter(cls, "workDone", &S::isWorkDone);
    bindSelfGetter(cls, "maxOccupants", &S::getMaxOccupants);
    bindSelfGetter(cls, "numOccupants", &S::getNumOccupants);
    bindSelfGetter(cls, "numIncoming", &S::getNumIncoming);
    bindSelfGetter(cls, "totalOccupants", &S::getTotalOccupants);

    bindSelfMethod(cls, "setMaxOccupants", &S::setMaxOccupants);
    bindSelfMethod(cls, "canPlace", &S::canPlace);
    bindSelfMethod(cls, "acceptsMe", &S::acceptsMe);
    bindSelfMethod(cls, "onComeIn", &S::onComeIn);
    bindSelfMethod(cls, "onPlace", &S::onPlace);
    bindSelfMethod(cls, "onLeave", &S::onLeave);
    bindSelfMethod(cls, "onComeInCharacter", &S::onComeInCharacter);
    bindSelfMethod(cls, "onPlaceCharacter", &S::onPlaceCharacter);
    bindSelfMethod(cls, "onLeaveCharacter", &S::onLeaveCharacter);
    bindSelfMethod(cls, "removeOccupant", &S::removeOccupant);
    bindSelfMethod(cls, "getOccupant", &S::getOccupant);
    bindSelfMethod(cls, "isFullyOccupiedFor", &S::isFullyOccupiedFor);
    bindSelfMethod(cls, "blinkFaultySelection", &S::blinkFaultySelection);
    bindSelfMethod(cls, "stopFaultySelectionBlink", &S::stopFaultySelectionBlink);
    bindSelfMethod(cls, "comeIn", &S::comeIn);
    bindSelfMethod(cls, "place", &S::place);
    // The answer stays with native callers.
    bindSelfMethod(cls, "leave", Ovra::withSelf<S, void, Character*>([](S& s, Character* character) {
                       s.leave(character);
                   }));
    cls["isStation"] = true;
}

} // namespace Cuv
