// Actor: construction, the task list, the per-frame step and the Lua methods of actors.
#include "objects/Actor.h"

#include "lua/LuaClass.h"
#include "lua/LuaState.h"
#include "lua/LuaTableRef.h"
#include "objects/Task.h"
#include "objects/TaskSystem.h"
#include "world/Level.h"
#include "world/Target.h"

namespace Cuv {

// Ties an actor to the task system that is current when it is built. The actor holds that system
// and its tasks only weakly: addTask claims a task and passes it on, updateTasks lets the system
// advance the actor, and once the system is gone both skip it. The task callbacks here are
// defaults, and onTaskUpdate lets a Lua entry take over.
Actor::Actor() : m_taskSystem(Level::getCurrentTaskSystem()), m_lockable(std::make_shared<Ovra::Lockable>())
{}

// Takes nothing from the source: the copy gets its own lock and the task system current now, and
// shares no tasks.
Actor::Actor(const Actor&) : Actor()
{}

Actor::~Actor()
{
    const Ovra::SmartPtr<TaskSystem> taskSystem = m_taskSystem.lock();
    if (!taskSystem)
        return;
    taskSystem->removeActorFromAnimations(this);
    for (const std::weak_ptr<Task>& entry : m_tasks)
        if (const std::shared_ptr<Task> task = entry.lock())
            taskSystem->dropRunningTask(task.get());
}

TaskSystem* Actor::getTaskSystem() const
{
    return m_taskSystem.get();
}

int Actor::updateTasks(int dt)
{
    // A locked actor's tasks stand still, yet dt is returned unchanged either way.
    const Ovra::SmartPtr<TaskSystem> taskSystem = m_taskSystem.lock();
    if (taskSystem && m_lockable->getLockCount() < 1)
        taskSystem->updateActor(this, dt);
    return dt;
}

void Actor::onTaskAdded(Task* /*task*/)
{}

bool Actor::acceptsTask(Task* task) const
{
    return m_acceptingTasks && task && task->getActor() == this;
}

void Actor::onTaskAssigned(Task* /*task*/)
{}

bool Actor::onTaskStart(Task* /*task*/)
{
    return false;
}

bool Actor::default_onTaskUpdate(Task* /*task*/, int /*dt*/)
{
    return false;
}

void Actor::onTaskFinishing(Task* /*task*/)
{}

void Actor::onTaskFinished(Task* /*task*/)
{}

void Actor::onTaskCancel(Task* /*task*/)
{}

bool Actor::onTaskUpdate(Task* task, int dt)
{
    const Ovra::LuaVar& table = getLuaObject();
    lua_State* L = table.isTable() ? table.luaStateOf() : nullptr;
    if (!L)
        return default_onTaskUpdate(task, dt);
    // Probed, since the class has only the default under another name. Every frame of every
    // actor comes here: the entry is looked up once and called from the stack.
    const int base = lua_gettop(L);
    // The handler goes under the function, which is followed by self, task and dt, the 3 arguments
    // announced to finishCall. Going back to base drops the handler and the probed entry.
    table.getState()->pushMessageHandler();
    Ovra::LuaTableRef(table, "onTaskUpdate").pushOnto(L);
    if (!lua_toboolean(L, -1)) {
        lua_settop(L, base);
        return default_onTaskUpdate(task, dt);
    }
    table.pushOnto(L);
    Ovra::LuaArgument::pushAny(table.getState(), task);
    Ovra::LuaArgument::pushAny(table.getState(), dt);
    return table.finishCall(L, 3, base).toBool();
}

Task* Actor::addTask(const std::shared_ptr<Task>& task)
{
    if (!task)
        return nullptr;
    // The actor is set before the hand-over because acceptsTask refuses tasks of another actor.
    // Nothing is stored here, so without a task system the returned pointer lasts only as long as
    // the caller's own.
    task->setActor(this);
    if (const Ovra::SmartPtr<TaskSystem> taskSystem = m_taskSystem.lock())
        taskSystem->addTask(task);
    return task.get();
}

void Actor::cancelTasks()
{
    const Ovra::SmartPtr<TaskSystem> taskSystem = m_taskSystem.lock();
    if (!taskSystem)
        return;
    // Callbacks may change the list: walk it as it stood.
    const Ovra::OvVector<std::weak_ptr<Task>> started = m_tasks;
    // An entry whose task died in an earlier callback simply fails to lock.
    for (const std::weak_ptr<Task>& entry : started)
        if (const std::shared_ptr<Task> task = entry.lock())
            taskSystem->cancelTask(task.get(), this);
}

std::shared_ptr<Task> Actor::getCurrentTask() const
{
    // Takes the first live entry in list order; expired ones are passed over but stay.
    for (const std::weak_ptr<Task>& entry : m_tasks)
        if (std::shared_ptr<Task> task = entry.lock())
            return task;
    return nullptr;
}

void Actor::appendTask(const std::weak_ptr<Task>& task)
{
    m_tasks.pushBack(task);
}

// Rebuilds the list without the task and drops expired entries on the way, so a null task just
// sweeps those out.
void Actor::removeTask(Task* task)
{
    Ovra::OvVector<std::weak_ptr<Task>> kept;
    for (const std::weak_ptr<Task>& entry : m_tasks) {
        const std::shared_ptr<Task> live = entry.lock();
        if (live && live.get() != task)
            kept.pushBack(entry);
    }
    m_tasks.swap(kept);
}

// onTaskUpdate itself is not bound: its probe would then find the native method, which would keep
// calling itself through Lua. Scripts reach the default as default_onTaskUpdate.
void Actor::bindLuaMembers(Ovra::LuaVar& cls)
{
    using A = Actor;
    Ovra::requireSelf(Ovra::bindMethod(cls, "acceptsTask", &A::acceptsTask));
    Ovra::requireSelf(Ovra::bindMethod(cls, "onTaskAssigned", &A::onTaskAssigned));
    Ovra::requireSelf(Ovra::bindMethod(cls, "onTaskStart", &A::onTaskStart));
    Ovra::requireSelf(Ovra::bindMethod(cls, "default_onTaskUpdate", &A::default_onTaskUpdate));
    Ovra::requireSelf(Ovra::bindMethod(cls, "onTaskFinishing", &A::onTaskFinishing));
    Ovra::requireSelf(Ovra::bindMethod(cls, "onTaskFinished", &A::onTaskFinished));
    Ovra::requireSelf(Ovra::bindMethod(cls, "onTaskCancel", &A::onTaskCancel));
    Ovra::requireSelf(Ovra::bindMethod(cls, "cancelTasks", &A::cancelTasks));
}

} // namespace Cuv
