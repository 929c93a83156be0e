// Desk: construction, its queue and the Lua class.
#include "kitchen/Desk.h"

#include "actors/Queue.h"
#include "lua/LuaClass.h"

namespace Cuv {

Desk::Desk()
{
    setLuaClass("Desk");
}

Desk::~Desk() = default;

Queue* Desk::getQueue()
{
    return m_queue.get();
}

void Desk::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Station", state))
        Station::registerLuaClass(state);
    Ovra::createLuaClass("Desk", state, "Station");
}

} // namespace Cuv
