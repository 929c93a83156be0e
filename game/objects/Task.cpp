// Task: its actor, held weakly through the actor's node, the timer rule, and the modifier
// steps an animation makes, routed through the task system.
#include "objects/Task.h"

#include "objects/Actor.h"
#include "objects/Object.h"
#include "objects/TaskSystem.h"
#include "scene/GameNode.h"
#include "world/Level.h"
#include "world/Target.h"

namespace Cuv {

Task::Task() : m_taskSystem(Level::getCurrentTaskSystem())
{
    setLuaClass("Task");
}

Task::Task(Actor* actor) : Task()
{
    setActor(actor);
}

Task::Task(int duration) : Task()
{
    m_timer.setDuration(duration);
}

Task::~Task() = default;

Actor* Task::getActor() const
{
    return m_actorNode.isLive() ? m_actor : nullptr;
}

void Task::setActor(Actor* actor)
{
    m_actor = actor;
    m_actorNode.reset(dynamic_cast<Ovra::GameNode*>(actor));
}

TaskSystem* Task::getTaskSystem() const
{
    return m_taskSystem.get();
}

bool Task::taskStart()
{
    return true;
}

bool Task::taskUpdate(int dt)
{
    return updateTimer(dt);
}

void Task::taskFinish()
{}

void Task::taskCancel()
{}

bool Task::click(float /*x*/, float /*y*/)
{
    return false;
}

bool Task::skip()
{
    return true;
}

Target Task::getWorkTarget() const
{
    return Target::nowhere();
}

Ovra::SmartPtr<Object> Task::getMouseOverObject() const
{
    return Ovra::SmartPtr<Object>();
}

bool Task::updateTimer(int dt)
{
    // The timer moves only while active and finite; expiry is read from the values alone.
    m_timer.update(dt);
    return m_timer.expired();
}

bool Task::step(Actor* actor, int dt)
{
    bool done = actor && actor->onTaskUpdate(this, dt);
    done = taskUpdate(dt) || done;
    const TaskSystem* taskSystem = getTaskSystem();
    if (taskSystem && taskSystem->isSkipping())
        done = skip() || done;
    return done;
}

void Task::start()
{
    const Ovra::SmartPtr<TaskSystem> taskSystem = m_taskSystem.lock();
    // A task made without a level has nobody to start it: it ends at once.
    if (!taskSystem || !taskSystem->startTask(getActor(), sharedTask()))
        setStatus(Finished);
}

int Task::update(int dt)
{
    if (isFinished()) {
        finish();
        return dt;
    }
    // The task system may drop its hold on the task during the step.
    const std::shared_ptr<Task> keep = sharedTask();
    if (step(getActor(), dt)) {
        finish();
        return dt;
    }
    return -1;
}

void Task::finish()
{
    if (isFinished())
        return;
    setStatus(Finished);
    if (const Ovra::SmartPtr<TaskSystem> taskSystem = m_taskSystem.lock())
        taskSystem->finishTask(this, getActor());
}

} // namespace Cuv
