// Event: construction and the Lua class.
#include "level/Event.h"

#include "lua/LuaClass.h"

namespace Cuv {

Event::Event()
{
    setLuaClass("Event");
}

Event::~Event() = default;

void Event::update(int /*dt*/)
{}

void Event::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("LuaObject", state))
        LuaObject::registerLuaClass(state);
    Ovra::createLuaClass("Event", state, "LuaObject");
}

} // namespace Cuv
