// QueueSpot: construction, the target it leads to and the Lua class.
#include "actors/QueueSpot.h"

#include "actors/Character.h"
#include "actors/QueuePosition.h"
#include "lua/LuaClass.h"

namespace Cuv {

QueueSpot::QueueSpot()
{
    setLuaClass("QueueSpot");
}

QueueSpot::QueueSpot(const std::shared_ptr<QueuePosition>& position, Character* character)
    : m_position(position), m_character(character)
{
    setLuaClass("QueueSpot");
}

QueueSpot::~QueueSpot() = default;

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
