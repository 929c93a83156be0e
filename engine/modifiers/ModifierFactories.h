// The shared factories of the modifier classes scripts and descriptions create by name.
#pragma once

#include "lua/ObjectFactory.h"
#include "modifiers/Modifier.h"
#include "modifiers/ModifierRoot.h"

namespace Ovra {

// "Modifier": a plain modifier. Registering it registers "ModifierRoot" too, the class of
// the roots the scenes and the animation tree derive from.
class ModifierFactory : public SharedFactoryOf<Modifier>
{
public:
    void registerLuaClass(LuaState* state) override
    {
        Modifier::registerLuaClass(state);
        ModifierRoot::registerLuaClass(state);
    }
};

} // namespace Ovra
