// QueuePosition: construction, whether its character arrived, and the Lua class.
#include "actors/QueuePosition.h"

#include "actors/Character.h"
#include "actors/QueueSpot.h"
#include "lua/LuaClass.h"

namespace Cuv {

// Gives a queue's place its target, none yet, a point or a level object, and names its Lua class
// on construction. Arrival is not stored here: it is worked out on each call from the character of
// the spot that stands on the position.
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

bool QueuePosition::isArrived() const
{
    const std::shared_ptr<QueueSpot> spot = m_spot.lock();
    // A free position, or a spot whose character is gone, ends as null here and counts as not
    // arrived.
    const Character* character = spot ? spot->getCharacter() : nullptr;
    return character && character->isQueueSpotOccupied();
}

void QueuePosition::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("LuaObject", state))
        LuaObject::registerLuaClass(state);
    Ovra::createLuaClass("QueuePosition", state, "LuaObject");
}

} // namespace Cuv
