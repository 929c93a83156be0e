// Queue: its lines, the searches over them and the Lua class.
#include "actors/Queue.h"

#include "actors/QueuePosition.h"
#include "actors/QueueSpot.h"
#include "lua/LuaClass.h"

namespace Cuv {

Queue::Queue()
{
    setLuaClass("Queue");
}

Queue::~Queue() = default;

int Queue::findLine(const QueuePosition* position) const
{
    if (!position)
        return -1;
    for (int index = 0; index < m_lines.size(); ++index) {
        for (const std::shared_ptr<QueuePosition>& held : m_lines[index]) {
            if (held.get() == position)
                return index;
        }
    }
    return -1;
}

bool Queue::holdsCharacter(const Character* character) const
{
    if (!character)
        return false;
    for (const Line& line : m_lines) {
        for (const std::shared_ptr<QueuePosition>& position : line) {
            const std::shared_ptr<QueueSpot> spot = position ? position->getSpot() : nullptr;
            if (spot && spot->getCharacter() == character)
                return true;
        }
    }
    return false;
}

void Queue::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("LuaObject", state))
        LuaObject::registerLuaClass(state);
    Ovra::createLuaClass("Queue", state, "LuaObject");
}

} // namespace Cuv
