// QueuePosition: construction and the Lua class.
#include "actors/QueuePosition.h"

#include "lua/LuaClass.h"

namespace Cuv {

QueuePosition::QueuePosition()
{
    setLuaClass("QueuePosition");
}

QueuePosition::QueuePosition(const Ovra::PointF& at, Queue* queue)
    : m_target(Target::atPoint(at)), m_queue(queue)
{
    setLuaClass("QueuePosition");
}

QueuePosition::QueuePosition(Object* object, Queue* queue)
    : m_target(Target::ofObject(object)), m_queue(queue)
{
    setLuaClass("QueuePosition");
}

QueuePosition::~QueuePosition() = default;

void QueuePosition::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("LuaObject", state))
        LuaObject::registerLuaClass(state);
    Ovra::createLuaClass("QueuePosition", state, "LuaObject");
}

} // namespace Cuv
