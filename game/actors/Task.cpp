// Task: its actor, held weakly through the actor's node.
#include "actors/Task.h"

#include "actors/Actor.h"
#include "lua/LuaClass.h"
#include "scene/GameNode.h"

namespace Cuv {

Task::Task()
{
    setLuaClass("Task");
}

Task::~Task() = default;

Actor* Task::getActor() const
{
    return m_actorNode.isLive() ? m_actor : nullptr;
}

void Task::setActor(Actor* actor)
{
    m_actor = actor;
    // For a null actor, or one that is not a GameNode, the cast gives null; the reference is then
    // not live and getActor() answers null, whatever pointer m_actor holds.
    m_actorNode.reset(dynamic_cast<Ovra::GameNode*>(actor));
}

void Task::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Modifier", state))
        Modifier::registerLuaClass(state);
    Ovra::createLuaClass("Task", state, "Modifier");
}

} // namespace Cuv
