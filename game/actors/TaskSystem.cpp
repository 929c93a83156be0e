// TaskSystem: queueing and the searches over both task lists.
#include "actors/TaskSystem.h"

#include "actors/Actor.h"
#include "actors/Task.h"
#include "actors/WorkTask.h"
#include "lua/LuaClass.h"

namespace Cuv {

namespace {

Task* firstOf(const Ovra::OvVector<std::shared_ptr<Task>>& tasks, const TaskSystem::Condition& condition)
{
    for (const std::shared_ptr<Task>& task : tasks)
        if (condition(task.get()))
            return task.get();
    return nullptr;
}

int countIn(const Ovra::OvVector<std::shared_ptr<Task>>& tasks, const TaskSystem::Condition& condition)
{
    int count = 0;
    for (const std::shared_ptr<Task>& task : tasks)
        if (condition(task.get()))
            ++count;
    return count;
}

} // namespace

TaskSystem::TaskSystem() : GameNode("TASKSYSTEM")
{
    setLuaClass("TaskSystem");
}

TaskSystem::~TaskSystem() = default;

void TaskSystem::addTask(const std::shared_ptr<Task>& task)
{
    if (!task)
        return;
    if (Actor* actor = task->getActor())
        actor->onTaskAdded(task.get());
    m_pendingTasks.pushBack(task);
}

void TaskSystem::updateActor(Actor* /*actor*/, int /*dt*/)
{}

Task* TaskSystem::findPendingTaskFor(const Condition& condition) const
{
    return firstOf(m_pendingTasks, condition);
}

Task* TaskSystem::findRunningTaskFor(const Condition& condition) const
{
    return firstOf(m_runningTasks, condition);
}

int TaskSystem::countTasks(const Condition& condition) const
{
    return countIn(m_runningTasks, condition) + countIn(m_pendingTasks, condition);
}

bool TaskSystem::isWorkTaskOnObject(Task* task, const Object* object)
{
    const auto* work = dynamic_cast<WorkTask*>(task);
    return work && object && work->getWorkObject() == object;
}

bool TaskSystem::isWorkTaskOfActor(Task* task, const Actor* actor)
{
    const auto* work = dynamic_cast<WorkTask*>(task);
    return work && actor && work->getActor() == actor;
}

void TaskSystem::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("GameNode", state))
        GameNode::registerLuaClass(state);
    Ovra::createLuaClass("TaskSystem", state, "GameNode");
}

} // namespace Cuv
