// Area: construction and the Lua class.
#include "level/world/Area.h"

#include "lua/LuaClass.h"

namespace Cuv {

Area::Area()
{
    setLuaClass("Area");
}

Area::~Area() = default;

void Area::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Sprite", state))
        Sprite::registerLuaClass(state);
    Ovra::createLuaClass("Area", state, "Sprite");
}

} // namespace Cuv
