// TriggerSystem: construction, the last fire time and the Lua class.
#include "level/events/TriggerSystem.h"

#include "lua/LuaClass.h"

namespace Cuv {

TriggerSystem::TriggerSystem()
{
    setName("TRIGGERSYSTEM");
    setLuaClass("TriggerSystem");
}

TriggerSystem::~TriggerSystem() = default;

int TriggerSystem::getLastFireTime() const
{
    return -1;
}

void TriggerSystem::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("SpriteExt", state))
        SpriteExt::registerLuaClass(state);
    Ovra::createLuaClass("TriggerSystem", state, "SpriteExt");
}

} // namespace Cuv
