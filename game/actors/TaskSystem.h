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
class TasksAnimation;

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

    // The level's per-frame step: advances the scripted animations only (tasks advance per
    // actor) and drops those that ended. Nothing moves while the current level is suspended.
    void tick(int dt);
    // Appends a scripted animation; the list owns it until it ends. A null one is ignored.
    void addAnimation(const std::shared_ptr<TasksAnimation>& animation);
    // Fast-forwards the animations oldest first, dropping each that ends. With
    // onlyAutoSkippable, an animation that refuses an automatic skip stops the pass. An
    // animation that does not end within 1000 huge steps stops the fast-forward and stays.
    void skipAnimations(bool onlyAutoSkippable);
    // Whether a fast-forward is in progress: tasks advanced by it are asked to skip.
    bool isSkipping() const { return m_skipping; }
    const Ovra::OvVector<std::shared_ptr<TasksAnimation>>& getAnimations() const { return m_animations; }

    const Ovra::OvVector<std::shared_ptr<Task>>& getPendingTasks() const { return m_pendingTasks; }
    const Ovra::OvVector<std::shared_ptr<Task>>& getRunningTasks() const { return m_runningTasks; }

    // "TaskSystem" on "GameNode" (registering "GameNode" first when it is missing).
    static void registerLuaClass(Ovra::LuaState* state);

protected:
    Ovra::OvVector<std::shared_ptr<Task>> m_pendingTasks;
    Ovra::OvVector<std::shared_ptr<Task>> m_runningTasks;
    // Oldest first.
    Ovra::OvVector<std::shared_ptr<TasksAnimation>> m_animations;
    bool m_skipping = false;
};

} // namespace Cuv
