// StationaryCharacter: construction and the Lua class.
#include "actors/StationaryCharacter.h"

#include "lua/LuaClass.h"
#include "lua/LuaValueTypes.h"

namespace Cuv {

StationaryCharacter::StationaryCharacter()
{
    setLuaClass("StationaryCharacter");
}

StationaryCharacter::~StationaryCharacter() = default;

void StationaryCharacter::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("CuvCharacter", state))
        CuvCharacter::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("StationaryCharacter", state, "CuvCharacter");
    if (cls.isNil())
        return;
    Ovra::bindSelfGetter(cls, "stationaryActive", &StationaryCharacter::isStationaryActive);
    Ovra::bindSelfSetter(cls, "stationaryActive", &StationaryCharacter::setStationaryActive);
}

} // namespace Cuv
