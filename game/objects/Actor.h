// Actor: the task-taking side of every level object. It keeps the tasks started for it, may
// refuse new ones, holds a lock that suspends its work, and answers the task system's
// callbacks; what an actor is in the world (its Lua table, where it is worked at, where it
// stands) its object says.
#pragma once

#include "core/Interface.h"
#include "core/OvVector.h"
#include "core/Point.h"
#include "core/WeakRef.h"
#include "lua/LuaVar.h"
#include "render/LockHolder.h"
#include "render/Lockable.h"

#include <memory>

namespace Cuv {

class Target;
class Task;
class TaskSystem;

class Actor : public Ovra::Interface
{
public:
    // No tasks, accepting them, unlocked, and tied to the current level's task system (none
    // without a level: such an actor is never given work).
    Actor();
    // A copy is a new actor of the current level: nothing of the source's tasks or lock.
    Actor(const Actor&);
    Actor& operator=(const Actor&) = delete;
    // Leaves every scripted animation, and takes its started tasks out of the task system's
    // running list (nobody would advance them again) without callbacks. Pending tasks stay,
    // for any actor that takes unassigned ones.
    ~Actor() override;

    // Once per frame from the object's tick: the task system steps this actor while it lives
    // and nobody holds the actor's lock. Answers dt.
    virtual int updateTasks(int dt);
    // Just before a task of this actor joins the task system's pending list.
    virtual void onTaskAdded(Task* task);
    // Whether the actor takes the task: only while accepting, and only its own tasks.
    virtual bool acceptsTask(Task* task) const;
    // The defaults of the task callbacks; scripts replace them per object by name.
    virtual void onTaskAssigned(Task* task);
    virtual bool onTaskStart(Task* task);
    virtual bool default_onTaskUpdate(Task* task, int dt);
    virtual void onTaskFinishing(Task* task);
    virtual void onTaskFinished(Task* task);
    virtual void onTaskCancel(Task* task);
    // The table callbacks are looked up on, and the value that stands for the actor in Lua.
    virtual const Ovra::LuaVar& getLuaObject() const = 0;
    virtual Ovra::LuaVar getLuaValue() const = 0;
    // Where the actor is worked at.
    virtual Target getWorkTarget() const = 0;
    // Where the actor stands on the floor.
    virtual Ovra::PointF getFloorPosition() const = 0;

    // The current task's frame: the Lua "onTaskUpdate" of the actor's table when it has one,
    // else default_onTaskUpdate. True when the actor declares the task done.
    bool onTaskUpdate(Task* task, int dt);
    // Gives the task to this actor and queues it in the task system; answers the task (null
    // for none).
    Task* addTask(const std::shared_ptr<Task>& task);
    // Cancels the started tasks as they stood at the call, oldest first; each still alive
    // when its turn comes goes through the task system. Nothing without a task system.
    void cancelTasks();
    // The task system while it lives, without keeping it alive; null otherwise.
    TaskSystem* getTaskSystem() const;
    // Started tasks, oldest first; entries do not keep their tasks alive. The first live one is
    // the current task.
    const Ovra::OvVector<std::weak_ptr<Task>>& getTasks() const { return m_tasks; }
    void appendTask(const std::weak_ptr<Task>& task);
    std::shared_ptr<Task> getCurrentTask() const;
    // Drops every entry of that task and every entry whose task is gone.
    void removeTask(Task* task);
    bool isAcceptingTasks() const { return m_acceptingTasks; }
    void setAcceptingTasks(bool accepting) { m_acceptingTasks = accepting; }
    // While a holder lives the actor's tasks stand still.
    Ovra::LockHolder lock() const { return Ovra::LockHolder(m_lockable); }
    const std::shared_ptr<Ovra::Lockable>& getLockable() const { return m_lockable; }

    // The Lua methods of actors, entered into an object class's table.
    static void bindLuaMembers(Ovra::LuaVar& cls);

private:
    Ovra::OvVector<std::weak_ptr<Task>> m_tasks;
    Ovra::WeakRef<TaskSystem> m_taskSystem;
    bool m_acceptingTasks = true;
    std::shared_ptr<Ovra::Lockable> m_lockable;
};

} // namespace Cuv
