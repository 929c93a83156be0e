// TaskSystem: queueing, the per-actor step, the start, finish and cancel protocols and the
// searches over both task lists.
#include "objects/TaskSystem.h"

#include "lua/LuaCall.h"
#include "lua/LuaClass.h"
#include "lua/LuaTableRef.h"
#include "objects/Actor.h"
#include "objects/Object.h"
#include "objects/Task.h"
#include "objects/TasksAnimation.h"
#include "objects/WorkTask.h"
#include "player/Player.h"
#include "world/Grid.h"
#include "world/Level.h"
#include "world/Target.h"

#include <algorithm>

namespace Cuv {

namespace {

using TaskList = Ovra::OvVector<std::shared_ptr<Task>>;

// How many starts one actor may see refused in one frame.
constexpr int kAssignTries = 999;

Task* firstOf(const TaskList& tasks, const TaskSystem::Condition& condition)
{
    for (const std::shared_ptr<Task>& task : tasks)
        if (condition(task.get()))
            return task.get();
    return nullptr;
}

int countIn(const TaskList& tasks, const TaskSystem::Condition& condition)
{
    int count = 0;
    for (const std::shared_ptr<Task>& task : tasks)
        if (condition(task.get()))
            ++count;
    return count;
}

// Takes the task's first occurrence out of the list; false when it is not there.
bool eraseFirst(TaskList& tasks, const Task* task)
{
    std::shared_ptr<Task>* at =
        std::find_if(tasks.begin(), tasks.end(),
                     [task](const std::shared_ptr<Task>& entry) { return entry.get() == task; });
    if (at == tasks.end())
        return false;
    tasks.erase(at, at + 1);
    return true;
}

// An actor's callback, as a method of its table with the task; failures read as nil.
Ovra::LuaVar callActor(Actor* actor, const char* name, Task* task)
{
    return Ovra::LuaTableRef(actor->getLuaObject(), name).callMethod(task);
}

// Animations run outside any animation tree, so their frame key is one no link carries: every
// member runs, including those linked in this frame.
constexpr int kAnimationFrameKey = -2;
// A skip advances by the largest step the clocks take without losing precision.
constexpr int kSkipStep = 16777215;
constexpr int kSkipPasses = 999;
constexpr int kSkipStepsPerAnimation = 1000;

// What the walk grid asks of this layer: the current level's running walks, in running order.
void visitRunningWalks(const std::function<void(const GridWalk& walk)>& visit)
{
    if (TaskSystem* tasks = Level::getCurrentTaskSystem())
        for (const std::shared_ptr<Task>& task : tasks->getRunningTasks())
            if (const auto* walk = dynamic_cast<const GridWalk*>(task.get()))
                visit(*walk);
}

} // namespace

TaskSystem::TaskSystem() : LevelTaskSystem("TASKSYSTEM"), m_walks(defaultWalkFactory())
{
    setLuaClass("TaskSystem");
    // The grid sits below the actors; a level's task system is made before it walks anyone.
    Grid::setWalksUnderWay(&visitRunningWalks);
}

TaskSystem::~TaskSystem() = default;

TaskSystem::WalkFactory& TaskSystem::defaultWalkFactory()
{
    static WalkFactory walks;
    return walks;
}

void TaskSystem::addTask(const std::shared_ptr<Task>& task)
{
    if (!task)
        return;
    if (Actor* actor = task->getActor())
        actor->onTaskAdded(task.get());
    m_pendingTasks.pushBack(task);
}

void TaskSystem::addTaskAtFront(const std::shared_ptr<Task>& task)
{
    if (!task)
        return;
    if (Actor* actor = task->getActor())
        actor->onTaskAdded(task.get());
    const std::shared_ptr<Task>* one = &task;
    m_pendingTasks.insert(m_pendingTasks.begin(), one, one + 1);
}

std::shared_ptr<Task> TaskSystem::findTaskFor(Actor* actor)
{
    if (!actor || m_pendingTasks.empty())
        return nullptr;
    // "acceptsTask" may add or cancel tasks: ask over the list as it stood.
    const TaskList pending = m_pendingTasks;
    for (const std::shared_ptr<Task>& task : pending) {
        const Actor* owner = task->getActor();
        if (owner && owner != actor)
            continue;
        if (callActor(actor, "acceptsTask", task.get()).toBool())
            return task;
    }
    return nullptr;
}

bool TaskSystem::needsWalk(const Target& target, const Actor* actor)
{
    if (!target.isValid())
        return false;
    // Exact on purpose: the walk ends on the target's very position.
    const Ovra::PointF at = actor->getFloorPosition();
    const Ovra::PointF to = target.getWorldPos();
    return at.x != to.x || at.y != to.y;
}

void TaskSystem::updateActor(Actor* actor, int dt)
{
    if (!actor)
        return;
    if (const std::shared_ptr<Task> task = actor->getCurrentTask()) {
        if (task->step(actor, dt))
            finishTask(task.get(), actor);
        // The actor is free for a new task in the next frame only.
        return;
    }
    // Nothing has run yet in this step: this is the value as it stood at its start.
    const bool inAnimation = hasAnimationFor(actor);
    for (int tries = 0;
         tries < kAssignTries && !inAnimation && actor->isAcceptingTasks() && actor->getTasks().empty();
         ++tries) {
        const std::shared_ptr<Task> candidate = findTaskFor(actor);
        if (!candidate)
            break;
        const Target target = candidate->getWorkTarget();
        std::shared_ptr<Task> walk;
        if (needsWalk(target, actor) && m_walks.make)
            walk = m_walks.make(target, actor);
        // A started walk leaves the candidate pending, in its place, for when the walk is over.
        // A start or a refusal takes the candidate out of the pending list itself.
        if (!walk || !startTask(actor, walk))
            startTask(actor, candidate);
    }
}

bool TaskSystem::startTask(Actor* actor, const std::shared_ptr<Task>& task)
{
    if (!task)
        return false;
    // Callbacks may drop every other hold on the task.
    const std::shared_ptr<Task> keep = task;
    task->setActor(actor);
    if (actor) {
        actor->appendTask(task);
        callActor(actor, "onTaskAssigned", task.get());
    }
    bool started = false;
    if (callOwn("onTaskStart", task.get()).toBool()) {
        cancelTask(task.get(), actor);
    } else if (!task->taskStart()) {
        cancelTask(task.get(), actor);
    } else {
        if (actor)
            callActor(actor, "onTaskStart", task.get());
        m_runningTasks.pushBack(task);
        eraseFirst(m_pendingTasks, task.get());
        started = true;
    }
    // While skipping, a task that may not be skipped ends the skipping; it is asked once.
    if (m_skipping) {
        m_skipping = task->isSkippable();
        if (!m_skipping)
            task->skip();
    }
    return started;
}

void TaskSystem::finishTask(Task* task, Actor* actor)
{
    if (!task)
        return;
    const std::shared_ptr<Task> keep = task->sharedTask();
    if (actor)
        callActor(actor, "onTaskFinishing", task);
    callOwn("onTaskFinish", task);
    task->taskFinish();
    if (actor) {
        callActor(actor, "onTaskFinished", task);
        actor->removeTask(task);
    }
    task->setDone(true);
    task->setStatus(Ovra::Modifier::Finished);
    eraseFirst(m_runningTasks, task);
}

void TaskSystem::cancelTask(Task* task, Actor* actor)
{
    if (!task)
        return;
    const std::shared_ptr<Task> keep = task->sharedTask();
    task->taskCancel();
    if (actor)
        callActor(actor, "onTaskCancel", task);
    callOwn("onTaskCancel", task);
    if (actor)
        actor->removeTask(task);
    task->setDone(true);
    task->setStatus(Ovra::Modifier::Finished);
    eraseFirst(m_pendingTasks, task);
    eraseFirst(m_runningTasks, task);
}

void TaskSystem::cancelAllTasksFor(Actor* actor, bool onlyWalks)
{
    if (!actor)
        return;
    const auto matches = [&](Task* task) { return !onlyWalks || isWalk(task); };
    // Callbacks may change both lists: walk them as they stood.
    const TaskList pending = m_pendingTasks;
    for (const std::shared_ptr<Task>& task : pending)
        if (task->getActor() == actor && matches(task.get()))
            cancelTask(task.get(), actor);
    const Ovra::OvVector<std::weak_ptr<Task>> started = actor->getTasks();
    for (const std::weak_ptr<Task>& entry : started)
        if (const std::shared_ptr<Task> task = entry.lock(); task && matches(task.get()))
            cancelTask(task.get(), actor);
}

void TaskSystem::dropRunningTask(Task* task)
{
    eraseFirst(m_runningTasks, task);
}

bool TaskSystem::hasAnimationFor(Actor* actor) const
{
    for (const std::shared_ptr<TasksAnimation>& animation : m_animations) {
        if (animation->exclusive)
            return true;
        for (const Actor* listed : animation->actors)
            if (listed == actor)
                return true;
    }
    return false;
}

void TaskSystem::removeActorFromAnimations(Actor* actor)
{
    for (const std::shared_ptr<TasksAnimation>& animation : m_animations) {
        Ovra::OvVector<Actor*>& actors = animation->actors;
        if (Actor** at = std::find(actors.begin(), actors.end(), actor); at != actors.end())
            actors.erase(at, at + 1);
    }
}

void TaskSystem::tick(int dt)
{
    if (currentLevel && currentLevel->isSuspended())
        return;
    // Animations added during the walk wait for the next frame; the list may change under
    // the walk, so each step looks its animation up again.
    const int count = m_animations.size();
    for (int i = 0, seen = 0; seen < count && i < m_animations.size(); ++seen) {
        const std::shared_ptr<TasksAnimation> animation = m_animations[i];
        animation->advance(dt, kAnimationFrameKey);
        if (animation->hasEnded()) {
            animation->finish();
            if (i < m_animations.size() && m_animations[i] == animation)
                m_animations.erase(m_animations.begin() + i);
        } else {
            ++i;
        }
    }
}

std::shared_ptr<TasksAnimation> TaskSystem::createAnimation(const Ovra::utf8string& name,
                                                            const Ovra::LuaVar& root,
                                                            const Ovra::LuaVar& params)
{
    const Ovra::LuaVar made =
        Ovra::LuaTableRef(getLuaObject(), "createAnimation").callMethod(name, root, params);
    // Only a native animation counts: a description or a function would make something new.
    auto* animation = dynamic_cast<TasksAnimation*>(made.toCppObject());
    return animation ? animation->sharedFromThisAs<TasksAnimation>() : nullptr;
}

bool TaskSystem::canSkipAnimation() const
{
    return std::any_of(m_animations.begin(), m_animations.end(),
                       [](const std::shared_ptr<TasksAnimation>& animation) {
                           const Timer& timer = animation->getSkipTimer();
                           return timer.expired() && animation->animSkippable &&
                                  !TasksAnimation::hasUnskippableTask(animation.get());
                       });
}

std::shared_ptr<TasksAnimation> TaskSystem::newAnimation(const Ovra::LuaVar& desc, const Ovra::LuaVar& actors)
{
    Ovra::LuaState* state = getLuaObject().getState();
    if (state && !Ovra::hasLuaClass("TasksAnimation", state))
        TasksAnimation::registerLuaClass(state);
    auto animation = std::make_shared<TasksAnimation>();
    animation->setup(desc);
    if (Player* player = Player::getCurrent(); player && !player->checkAnimationSeen(animation->getName())) {
        // A first showing is watched to the end: its skip delay never runs out.
        Timer& timer = animation->getSkipTimer();
        timer.reset();
        timer.setActive(false);
    }
    m_animations.pushBack(animation);
    if (actors.isTable()) {
        for (const auto& entry : actors) {
            auto* actor = dynamic_cast<Actor*>(entry.value().toCppObject());
            Ovra::OvVector<Actor*>& listed = animation->actors;
            if (actor && std::find(listed.begin(), listed.end(), actor) == listed.end())
                listed.pushBack(actor);
        }
    }
    return animation;
}

TasksAnimation* TaskSystem::getScriptedAnimation(const Ovra::utf8string& name) const
{
    for (const std::shared_ptr<TasksAnimation>& animation : m_animations)
        if (animation->getName() == name)
            return animation.get();
    return nullptr;
}

void TaskSystem::removeAnimation(const Ovra::utf8string& name)
{
    if (TasksAnimation* animation = getScriptedAnimation(name))
        animation->setDone(true);
}

bool TaskSystem::handleTrigger(const Ovra::utf8string& name, const Ovra::LuaVar& params)
{
    if (name != "animation" || !params.isTable())
        return false;
    const Ovra::LuaVar animationName = Ovra::LuaTableRef(params, "name").toLuaVar();
    if (!animationName.isString())
        return false;
    createAnimation(animationName.toString(), Ovra::LuaTableRef(params, "root").toLuaVar(),
                    Ovra::LuaTableRef(params, "params").toLuaVar());
    return true;
}

void TaskSystem::notifyAnimationsFinished()
{
    // A callback may change the list: walk a copy.
    const Ovra::OvVector<std::shared_ptr<TasksAnimation>> animations = m_animations;
    for (const std::shared_ptr<TasksAnimation>& animation : animations)
        animation->notifyFinished();
}

void TaskSystem::advanceAnimation(TasksAnimation& animation, int dt)
{
    animation.advance(dt, kAnimationFrameKey);
}

void TaskSystem::addAnimation(const std::shared_ptr<TasksAnimation>& animation)
{
    if (animation)
        m_animations.pushBack(animation);
}

Ovra::SmartPtr<SpriteExt> TaskSystem::getTasksMouseOverObject() const
{
    for (const std::shared_ptr<Task>& task : m_runningTasks)
        if (task)
            if (const Ovra::SmartPtr<Object> named = task->getMouseOverObject())
                return Ovra::SmartPtr<SpriteExt>(named.get());
    return nullptr;
}

bool TaskSystem::clickRunningTasks(float x, float y)
{
    bool handled = false;
    const Ovra::OvVector<std::shared_ptr<Task>> tasks = m_runningTasks;
    for (const std::shared_ptr<Task>& task : tasks)
        if (task && task->click(x, y))
            handled = true;
    return handled;
}

void TaskSystem::skipAnimations(bool onlyAutoSkippable)
{
    const bool wasSkipping = m_skipping;
    m_skipping = true;
    for (int pass = 0; pass < kSkipPasses && !m_animations.empty(); ++pass) {
        const std::shared_ptr<TasksAnimation> animation = m_animations.front();
        // A refusing front animation stays at the front: every further pass would stop on it.
        if (onlyAutoSkippable && !animation->allowAutoSkip)
            break;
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
    return work && object && work->getWorkObject() == object;
}

bool TaskSystem::isWorkTaskOfActor(Task* task, const Actor* actor)
{
    const auto* work = dynamic_cast<WorkTask*>(task);
    return work && actor && work->getActor() == actor;
}

bool TaskSystem::isWalk(Task* task) const
{
    return task && m_walks.isWalk && m_walks.isWalk(task);
}

Ovra::LuaVar TaskSystem::callOwn(const char* name, Task* task)
{
    // Made even when the script stored no such function: the failed call is reported.
    return Ovra::LuaTableRef(getLuaObject(), name).callMethod(task);
}

} // namespace Cuv
