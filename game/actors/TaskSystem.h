// TaskSystem: the level's queue of tasks waiting for an actor and its list of started tasks.
// Every task passes through it, so it can answer which tasks concern an object or an actor.
#pragma once

#include "core/OvVector.h"
#include "scene/GameNode.h"

#include <functional>
#include <memory>

namespace Cuv {

class Actor;
class Object;
class Task;

class TaskSystem : public Ovra::GameNode
{
public:
    using Condition = std::function<bool(Task*)>;

    // Named "TASKSYSTEM", with empty lists.
    TaskSystem();
    ~TaskSystem() override;

    // Queues a task at the end of the pending list; its actor, when it has one, hears of it
    // first. A null task is ignored.
    void addTask(const std::shared_ptr<Task>& task);
    // The per-frame step of one actor, run from its own update. Starting and advancing tasks
    // are still to come: for now it leaves the actor as it is.
    void updateActor(Actor* actor, int dt);

    // The first pending (or started) task the condition holds for; null when none does.
    Task* findPendingTaskFor(const Condition& condition) const;
    Task* findRunningTaskFor(const Condition& condition) const;
    // How many started tasks, then pending ones, the condition holds for.
    int countTasks(const Condition& condition) const;
    // Whether the task is a work task at the object, or a work task of the actor.
    static bool isWorkTaskOnObject(Task* task, const Object* object);
    static bool isWorkTaskOfActor(Task* task, const Actor* actor);

    const Ovra::OvVector<std::shared_ptr<Task>>& getPendingTasks() const { return m_pendingTasks; }
    const Ovra::OvVector<std::shared_ptr<Task>>& getRunningTasks() const { return m_runningTasks; }

    // "TaskSystem" on "GameNode" (registering "GameNode" first when it is missing).
    static void registerLuaClass(Ovra::LuaState* state);

protected:
    Ovra::OvVector<std::shared_ptr<Task>> m_pendingTasks;
    Ovra::OvVector<std::shared_ptr<Task>> m_runningTasks;
};

} // namespace Cuv
