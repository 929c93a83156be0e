// TaskSystem: queueing and the searches over both task lists.
#include "actors/TaskSystem.h"

#include "actors/Actor.h"
#include "actors/Task.h"
#include "actors/TasksAnimation.h"
#include "actors/WorkTask.h"
#include "level/Level.h"
#include "lua/LuaClass.h"

namespace Cuv {

namespace {

// Asks in list order and stops at the first match. The result is a raw pointer that gives the
// caller no ownership, and the condition must not add or remove tasks while the list is being
// walked.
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

// Animations run outside any animation tree, so their frame key is one no link carries: every
// member runs, including those linked in this frame.
constexpr int kAnimationFrameKey = -2;
// A skip advances by the largest step the clocks take without losing precision.
constexpr int kSkipStep = 16777215;
// Bounds the outer loop of a skip, so animations that keep adding new ones cannot hold it forever.
constexpr int kSkipPasses = 999;
constexpr int kSkipStepsPerAnimation = 1000;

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
    // While onTaskAdded runs, this call has not queued the task yet, so the actor cannot count on
    // finding it among the pending ones.
    if (Actor* actor = task->getActor())
        actor->onTaskAdded(task.get());
    m_pendingTasks.pushBack(task);
}

void TaskSystem::updateActor(Actor* /*actor*/, int /*dt*/)
{}

void TaskSystem::tick(int dt)
{
    if (currentLevel && currentLevel->isSuspended())
        return;
    // Animations added during the walk wait for the next frame; the list may change under
    // the walk, so each step looks its animation up again.
    const int count = m_animations.size();
    // seen counts visits and i is the position. With A, B, C where B ends: A moves i to 1, B is
    // erased and i stays 1, C is now at 1, and seen reaches 3. An animation appended meanwhile is
    // left out because count was taken before the walk.
    for (int i = 0, seen = 0; seen < count && i < m_animations.size(); ++seen) {
        // The copied shared_ptr keeps the animation alive through advance() and finish(), even if
        // the list lets go of it meanwhile.
        const std::shared_ptr<TasksAnimation> animation = m_animations[i];
        animation->advance(dt, kAnimationFrameKey);
        if (animation->hasEnded()) {
            animation->finish();
            // finish() may have changed the list, so the slot is compared again; erasing by
            // position alone could drop a different animation.
            if (i < m_animations.size() && m_animations[i] == animation)
                m_animations.erase(m_animations.begin() + i);
        } else {
            ++i;
        }
    }
}

void TaskSystem::addAnimation(const std::shared_ptr<TasksAnimation>& animation)
{
    if (animation)
        m_animations.pushBack(animation);
}

void TaskSystem::skipAnimations(bool onlyAutoSkippable)
{
    // The earlier value is put back on both ways out, so a skip started inside another one does
    // not clear the outer one's flag.
    const bool wasSkipping = m_skipping;
    m_skipping = true;
    for (int pass = 0; pass < kSkipPasses && !m_animations.empty(); ++pass) {
        const std::shared_ptr<TasksAnimation> animation = m_animations.front();
        if (onlyAutoSkippable && !animation->allowAutoSkip)
            continue;
        // An animation that had already ended takes no step and goes straight to finish() and
        // removal.
        bool ended = animation->hasEnded();
        for (int step = 0; step < kSkipStepsPerAnimation && !ended; ++step) {
            animation->advance(kSkipStep, kAnimationFrameKey);
            ended = animation->hasEnded();
        }
        if (!ended) {
            m_skipping = wasSkipping;
            return;
        }
        animation->finish();
        if (!m_animations.empty() && m_animations.front() == animation)
            m_animations.erase(m_animations.begin());
    }
    m_skipping = wasSkipping;
}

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
    // The cast gives null for a null task or another kind of task, which answers false. Without
    // the check on object, a null object would match a work task that has no work object.
    return work && object && work->getWorkObject() == object;
}

bool TaskSystem::isWorkTaskOfActor(Task* task, const Actor* actor)
{
    const auto* work = dynamic_cast<WorkTask*>(task);
    // getActor() answers null once the actor's node is gone, so without the check on actor a null
    // argument would match such orphaned tasks.
    return work && actor && work->getActor() == actor;
}

void TaskSystem::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("GameNode", state))
        GameNode::registerLuaClass(state);
    Ovra::createLuaClass("TaskSystem", state, "GameNode");
}

} // namespace Cuv
