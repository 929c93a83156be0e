// TasksAnimation: readiness, the per-frame advance with its locks and script callbacks, the
// finish and the search for tasks that may not be skipped.
#include "objects/TasksAnimation.h"

#include "lua/LuaTableRef.h"
#include "modifiers/AnimTree.h"
#include "objects/Actor.h"
#include "objects/Task.h"
#include "objects/TaskSystem.h"
#include "world/Level.h"

namespace Cuv {

TasksAnimation::TasksAnimation(const Ovra::utf8string& name) : ModifierGroup(name)
{
    setLuaClass("TasksAnimation");
}

TasksAnimation::~TasksAnimation() = default;

int TasksAnimation::advance(int dt, int frameKey)
{
    if (hasEnded() || isPaused())
        return dt;
    return updateChildren(dt, frameKey);
}

bool TasksAnimation::canStart() const
{
    if (exclusive) {
        const TaskSystem* tasks = Level::getCurrentTaskSystem();
        return !tasks || tasks->getRunningTasks().empty();
    }
    for (const Actor* actor : actors)
        if (!actor->getTasks().empty())
            return false;
    return true;
}

int TasksAnimation::updateChildren(int dt, int frameKey)
{
    // Callbacks may drop the last outside hold on the animation.
    const Ovra::ModifierPtr keep = self();
    if (!m_started) {
        if (!canStart())
            return dt;
        for (Actor* actor : actors)
            m_actorLocks.pushBack(std::make_unique<Ovra::LockHolder>(actor->getLockable()));
        start();
        setStatus(Started);
        m_started = true;
        tellScripts("onAnimationStarted");
    }
    if (m_skipTimer.running())
        m_skipTimer.update(dt);
    const int left = ModifierGroup::updateChildren(dt, frameKey);
    // No tree purges the animation: ended members leave its lists here.
    Ovra::AnimTree::purgeVisit(this);
    if (!hasContents() && getChildren().empty()) {
        finish();
        if (!m_finishedNotified)
            tellScripts("onAnimationFinished");
    }
    return left;
}

void TasksAnimation::finish()
{
    if (isFinished())
        return;
    ModifierGroup::finish();
    setStatus(Finished);
    m_actorLocks.clear();
}

void TasksAnimation::notifyFinished()
{
    m_finishedNotified = true;
    tellScripts("onAnimationFinished");
}

bool TasksAnimation::hasUnskippableTask(const Ovra::Modifier* m)
{
    const auto search = [](const Ovra::ModifierList& list) {
        for (const Ovra::ModifierPtr& child : list) {
            const auto* task = dynamic_cast<const Task*>(child.get());
            if ((task && !task->isSkippable()) || hasUnskippableTask(child.get()))
                return true;
        }
        return false;
    };
    if (search(m->getChildren()))
        return true;
    const auto* group = dynamic_cast<const ModifierGroup*>(m);
    return group && group->hasContents() && search(group->getContents());
}

void TasksAnimation::tellScripts(const char* callback)
{
    TaskSystem* tasks = Level::getCurrentTaskSystem();
    // A level whose scripts do not listen is no fault.
    if (tasks && Ovra::LuaTableRef(tasks->getLuaObject(), callback).toLuaVar().toBool())
        Ovra::LuaTableRef(tasks->getLuaObject(), callback).callMethod(getLuaObject());
}

} // namespace Cuv
