// Counter: construction and the Lua class.
#include "kitchen/Counter.h"

#include "lua/LuaClass.h"

namespace Cuv {

Counter::Counter()
{
    setLuaClass("Counter");
}

Counter::~Counter() = default;

void Counter::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Desk", state))
        Desk::registerLuaClass(state);
    Ovra::createLuaClass("Counter", state, "Desk");
}

} // namespace Cuv
