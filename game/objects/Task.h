// Task: one unit of work an actor performs (walking somewhere, working at an object...). A
// task is a modifier, so scripted animations can run it too; either way the task system
// starts, finishes and cancels it, so the callbacks always come in one order.
#pragma once

#include "core/SmartPtr.h"
#include "core/WeakRef.h"
#include "lua/ObjectFactory.h"
#include "modifiers/Modifier.h"
#include "sprites/Timer.h"

namespace Cuv {

class Actor;
class Object;
class Target;
class TaskSystem;

class Task : public Ovra::Modifier
{
public:
    // Made by class name it has duration 0 and no actor.
    using _Factory = Ovra::SharedFactoryOf<Task>;

    // Each belongs to the task system of the level current now, with an active timer of the
    // duration (0 unless given; a negative one never ends the task).
    Task();
    explicit Task(Actor* actor);
    explicit Task(int duration);
    ~Task() override;

    // The actor while its node lives, else null: a task outlives the actor it was given to.
    Actor* getActor() const;
    // An actor that is no node counts as none.
    void setActor(Actor* actor);
    // Null once that task system is gone.
    TaskSystem* getTaskSystem() const;

    // What the task system calls. Start answers false when the task cannot run now (it is
    // then cancelled); update answers true when the task is done.
    virtual bool taskStart();
    virtual bool taskUpdate(int dt);
    virtual void taskFinish();
    virtual void taskCancel();
    // True consumes a click made while the task runs.
    virtual bool click(float x, float y);
    // Asked while the game skips a story scene: true ends the task at once.
    virtual bool skip();
    // Where the task is done; nowhere by default, so it needs no walk.
    virtual Target getWorkTarget() const;
    // An object that counts as under the mouse while the task runs.
    virtual Ovra::SmartPtr<Object> getMouseOverObject() const;
    // Runs the timer by dt; true once the duration (0 or more) is reached. A duration of 0 is
    // reached at once, even with the timer stopped. Tasks that wait for something else say
    // so here.
    virtual bool updateTimer(int dt);
    // One frame of the task for its actor (none for a task without one): the actor's update,
    // the task's own and, while the task system skips, the skip. Every one that applies is
    // asked, whatever the earlier ones answered; true when any says done.
    bool step(Actor* actor, int dt);

    // Inside a scripted animation the modifier steps go through the task system too.
    void start() override;
    int update(int dt) override;
    void finish() override;

    Timer& getTimer() { return m_timer; }
    int getDuration() const { return m_timer.getDuration(); }
    void setDuration(int duration) { m_timer.setDuration(duration); }
    bool isSkippable() const { return m_skippable; }
    void setSkippable(bool skippable) { m_skippable = skippable; }
    bool isSkipped() const { return m_skipped; }
    void setSkipped(bool skipped) { m_skipped = skipped; }
    // Shared with whoever owns the task; empty when nothing does.
    std::shared_ptr<Task> sharedTask() { return sharedFromThisAs<Task>(); }

    // "Task" on "Modifier" (registering "Modifier" first when it is missing).
    static void registerLuaClass(Ovra::LuaState* state);

private:
    // The script's "actor": a name finds the node in the current level, "" keeps the actor.
    void luaSetActor(const Ovra::LuaVar& value);
    Ovra::LuaVar luaGetActor() const;

    Actor* m_actor = nullptr;
    // Tells whether m_actor still exists.
    Ovra::WeakRef<Ovra::GameNode> m_actorNode;
    // Weak: a task a script keeps may outlive its level.
    Ovra::WeakRef<TaskSystem> m_taskSystem;
    Timer m_timer;
    bool m_skippable = true;
    // For scripts only.
    bool m_skipped = false;
};

} // namespace Cuv
