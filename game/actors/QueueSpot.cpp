// QueueSpot: construction, leaving the queue, the target it leads to and the Lua class.
#include "actors/QueueSpot.h"

#include "actors/Character.h"
#include "actors/Queue.h"
#include "actors/QueuePosition.h"
#include "lua/LuaClass.h"

namespace Cuv {

QueueSpot::QueueSpot()
{
    setLuaClass("QueueSpot");
}

QueueSpot::QueueSpot(const std::shared_ptr<QueuePosition>& position, Character* character)
    : m_position(position)
{
    m_character.reset(character);
    setLuaClass("QueueSpot");
}

QueueSpot::~QueueSpot()
{
    const std::shared_ptr<QueuePosition> position = m_position.lock();
    if (!position)
        return;
    // A position already handed to another live spot keeps it.
    if (!position->getSpot())
        position->setSpot(nullptr);
    if (Queue* queue = position->getQueue())
        queue->sortPositions();
}

Character* QueueSpot::getCharacter() const
{
    return m_character.lock().get();
}

Target QueueSpot::getTarget() const
{
    const std::shared_ptr<QueuePosition> position = m_position.lock();
    return position ? position->getTarget() : Target::nowhere();
}

void QueueSpot::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("LuaObject", state))
        LuaObject::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("QueueSpot", state, "LuaObject");
    if (cls.isNil())
        return;
    Ovra::bindSelfGetter(cls, "inQueueCharacter", &QueueSpot::getCharacter);
}

} // namespace Cuv
