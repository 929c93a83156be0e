// TaskSystem: the level's queue of tasks waiting for an actor and its list of started tasks.
// Every task start, finish and cancel passes through it, so the actor's callbacks and its own
// come in one fixed order; each actor's per-frame step hands it work, walking it to the work
// first when the work is elsewhere.
#pragma once

#include "core/OvVector.h"
#include "lua/ObjectFactory.h"
#include "world/LevelTaskSystem.h"

#include <functional>
#include <memory>

namespace Cuv {

class Actor;
class Object;
class Target;
class Task;
class TasksAnimation;

class TaskSystem : public LevelTaskSystem
{
public:
    using Condition = std::function<bool(Task*)>;
    // The automatic walk: make builds the walk that takes an actor to a task's work target
    // (null for none), isWalk tells a walk from other tasks.
    struct WalkFactory
    {
        std::function<std::shared_ptr<Task>(const Target& target, Actor* actor)> make;
        std::function<bool(Task*)> isWalk;
    };
    using _Factory = Ovra::NodeFactory<TaskSystem>;

    // Named "TASKSYSTEM", with empty lists, not skipping, and the game's walk.
    TaskSystem();
    ~TaskSystem() override;

    // Queues a task at the end (at the front) of the pending list; its actor, when it has one,
    // hears of it first. A null task is ignored.
    void addTask(const std::shared_ptr<Task>& task);
    void addTaskAtFront(const std::shared_ptr<Task>& task);
    // The first pending task the actor's "acceptsTask" approves among those that are its own
    // or nobody's; null when none is.
    std::shared_ptr<Task> findTaskFor(Actor* actor);
    // The per-frame step of one actor, run from its own update: advances its current task, or
    // else starts its next one (after a walk to the work when it stands elsewhere). While a
    // scripted animation holds the actor, or any exclusive one runs, it gets no new task.
    void updateActor(Actor* actor, int dt);
    // Starts the task for the actor (null clears the task's actor). Vetoed by the script's
    // "onTaskStart" or refused by the task, it is cancelled and the answer is false.
    bool startTask(Actor* actor, const std::shared_ptr<Task>& task);
    // Ends a task that is done, and takes it out of the running list and the actor's.
    void finishTask(Task* task, Actor* actor);
    // Abandons a task; it leaves the actor's list and its first place in both task lists, so
    // it is neither started again nor counted, clicked or asked about the mouse.
    void cancelTask(Task* task, Actor* actor);
    // Cancels the actor's own pending tasks (unassigned ones stay), then its started ones;
    // with onlyWalks only its walks.
    void cancelAllTasksFor(Actor* actor, bool onlyWalks);
    // Takes a task out of the running list without a word: its actor went.
    void dropRunningTask(Task* task);

    // Whether a scripted animation ties the actor up: any exclusive one runs, or one lists it.
    bool hasAnimationFor(Actor* actor) const;
    // Takes the actor out of every scripted animation's actor list.
    void removeActorFromAnimations(Actor* actor);

    // The first pending (or started) task the condition holds for; null when none does.
    Task* findPendingTaskFor(const Condition& condition) const;
    Task* findRunningTaskFor(const Condition& condition) const;
    // How many started tasks, then pending ones, the condition holds for.
    int countTasks(const Condition& condition) const;
    // Whether the task is a work task at the object, or a work task of the actor.
    static bool isWorkTaskOnObject(Task* task, const Object* object);
    static bool isWorkTaskOfActor(Task* task, const Actor* actor);
    // Whether the task is a walk (what cancelAllTasksFor with onlyWalks cancels).
    bool isWalk(Task* task) const;

    // The level's per-frame step: advances the scripted animations only (tasks advance per
    // actor) and drops those that ended. Nothing moves while the current level is suspended.
    void tick(int dt) override;
    // Appends a scripted animation; the list owns it until it ends. A null one is ignored.
    void addAnimation(const std::shared_ptr<TasksAnimation>& animation);
    // Fast-forwards the animations oldest first, dropping each that ends. With
    // onlyAutoSkippable, an animation that refuses an automatic skip stops the pass. An
    // animation that does not end within 1000 huge steps stops the fast-forward and stays.
    void skipAnimations(bool onlyAutoSkippable) override;
    // The script's "createAnimation" with the name, root and params: the animation it answers,
    // not added to the list; null when it makes none or makes something else.
    std::shared_ptr<TasksAnimation> createAnimation(const Ovra::utf8string& name,
                                                    const Ovra::LuaVar& root = Ovra::LuaVar(),
                                                    const Ovra::LuaVar& params = Ovra::LuaVar());
    // Whether the player may skip now: some animation has had its skip delay, holds no task
    // that may not be skipped and is marked animSkippable.
    bool canSkipAnimation() const;
    // Makes an animation from a description and lists it with the actors among the table's
    // values (each once). A first showing to the current player never becomes skippable.
    std::shared_ptr<TasksAnimation> newAnimation(const Ovra::LuaVar& desc, const Ovra::LuaVar& actors);
    // The oldest animation of that name; null when none has it.
    TasksAnimation* getScriptedAnimation(const Ovra::utf8string& name) const;
    // Marks the oldest animation of that name done; the next tick drops it.
    void removeAnimation(const Ovra::utf8string& name);
    // An "animation" trigger whose params hold a string name makes that animation through
    // the script; false for any other trigger.
    bool handleTrigger(const Ovra::utf8string& name, const Ovra::LuaVar& params);
    // Tells the scripts every listed animation ended; the animations stay as they are.
    void notifyAnimationsFinished();
    // One frame of an animation by the task system's own advance.
    static void advanceAnimation(TasksAnimation& animation, int dt);
    // Whether a fast-forward is in progress: tasks advanced by it are asked to skip.
    bool isSkipping() const { return m_skipping; }
    const Ovra::OvVector<std::shared_ptr<TasksAnimation>>& getAnimations() const { return m_animations; }

    const Ovra::OvVector<std::shared_ptr<Task>>& getPendingTasks() const { return m_pendingTasks; }
    const Ovra::OvVector<std::shared_ptr<Task>>& getRunningTasks() const { return m_runningTasks; }
    // The pointer as the running tasks see it: the first object one names, and the click
    // every one of them hears (on a copy of the list, since a click may end tasks).
    Ovra::SmartPtr<SpriteExt> getTasksMouseOverObject() const override;
    bool clickRunningTasks(float x, float y) override;
    void setSkipping(bool skipping) { m_skipping = skipping; }
    // Tests put in a walk of their own.
    void setWalkFactory(WalkFactory factory) { m_walks = std::move(factory); }
    // The walk every task system starts with, as it stands when the system is made: the
    // game's walk, a WalkToTask. Its walkers queue and turn as characters do, so the actors
    // fill it in when the game starts (connectTaskSystemsToWalks, actors/TaskSystemWalk.h), as
    // every test program of the game does. Empty, a task system walks no actor to its work.
    static WalkFactory& defaultWalkFactory();

    // "TaskSystem" on "GameNode" (registering "GameNode" first when it is missing).
    static void registerLuaClass(Ovra::LuaState* state);

protected:
    Ovra::OvVector<std::shared_ptr<Task>> m_pendingTasks;
    Ovra::OvVector<std::shared_ptr<Task>> m_runningTasks;
    // Oldest first.
    Ovra::OvVector<std::shared_ptr<TasksAnimation>> m_animations;
    bool m_skipping = false;

private:
    // The task system's own script callback, as a method of its table with the task.
    Ovra::LuaVar callOwn(const char* name, Task* task);
    // Whether the actor must walk before working at the target: a place or a set thing it
    // does not stand on exactly.
    static bool needsWalk(const Target& target, const Actor* actor);
    // The Lua faces: a value made into a task, queued and answered (nil when it makes none).
    Ovra::LuaVar luaAddTask(const Ovra::LuaVar& value, bool atFront);
    bool luaHasTaskFor(const Ovra::LuaVar& actor);

    WalkFactory m_walks;
};

} // namespace Cuv
