// The Lua class "TaskSystem": queueing tasks made from any value, the questions about an
// actor's tasks, cancelling, and the skipping flag.
#include "objects/TaskSystem.h"

#include "lua/LuaClass.h"
#include "objects/Actor.h"
#include "objects/Task.h"
#include "objects/TasksAnimation.h"

namespace Cuv {

namespace {

// The actor a script value stands for (its table or its native object); null for any other.
Actor* actorOf(const Ovra::LuaVar& value)
{
    return dynamic_cast<Actor*>(value.toCppObject());
}

} // namespace

Ovra::LuaVar TaskSystem::luaAddTask(const Ovra::LuaVar& value, bool atFront)
{
    // A modifier of another kind fails the cast and is treated like a value that makes nothing:
    // the script gets nil and the pending list stays as it was.
    const std::shared_ptr<Task> task = std::dynamic_pointer_cast<Task>(Ovra::Modifier::fromLua(value));
    if (!task)
        return Ovra::LuaVar();
    if (atFront)
        addTaskAtFront(task);
    else
        addTask(task);
    // The answer is the task's own Lua object, so a script that passed in a mere description can
    // later hand the result to cancelTask.
    return task->getLuaObject();
}

bool TaskSystem::luaHasTaskFor(const Ovra::LuaVar& value)
{
    Actor* actor = actorOf(value);
    // Asking has side effects: findTaskFor runs the actor's "acceptsTask" on one pending task
    // after another until one is approved. Nothing is started.
    return actor && findTaskFor(actor);
}

void TaskSystem::registerLuaClass(Ovra::LuaState* state)
{
    // The base class must exist before a class can be derived from it.
    if (!Ovra::hasLuaClass("GameNode", state))
        GameNode::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("TaskSystem", state, "GameNode");
    if (cls.isNil())
        return;
    using T = TaskSystem;
    using Ovra::LuaVar;
    Ovra::bindSelfMethod(cls, "addTask", Ovra::withSelf<T, LuaVar, LuaVar>([](T& self, const LuaVar& value) {
                             return self.luaAddTask(value, false);
                         }));
    Ovra::bindSelfMethod(cls, "addTaskAtFront",
                         Ovra::withSelf<T, LuaVar, LuaVar>(
                             [](T& self, const LuaVar& value) { return self.luaAddTask(value, true); }));
    Ovra::bindSelfMethod(cls, "hasTaskFor", &T::luaHasTaskFor);
    Ovra::bindSelfMethod(cls, "hasAnyTaskFor",
                         Ovra::withSelf<T, bool, LuaVar>([](T& self, const LuaVar& value) {
                             // The pending tasks are asked first, so "acceptsTask" runs even while
                             // an animation holds the actor. A value that is no actor has no task,
                             // but still gets true while an exclusive animation runs, since
                             // hasAnimationFor checks that before comparing actors.
                             return self.luaHasTaskFor(value) || self.hasAnimationFor(actorOf(value));
                         }));
    Ovra::bindSelfMethod(cls, "hasAnimationFor",
                         Ovra::withSelf<T, bool, LuaVar>([](T& self, const LuaVar& value) {
                             return self.hasAnimationFor(actorOf(value));
                         }));
    Ovra::bindSelfMethod(cls, "cancelAllTasksFor",
                         Ovra::withSelf<T, void, LuaVar>([](T& self, const LuaVar& value) {
                             // With false, walks and other tasks go alike. A value that is no
                             // actor arrives as null, which cancelAllTasksFor ignores.
                             self.cancelAllTasksFor(actorOf(value), false);
                         }));
    Ovra::bindSelfMethod(cls, "cancelTask", Ovra::withSelf<T, void, LuaVar>([](T& self, const LuaVar& value) {
                             // The task's own actor is passed on so that it hears "onTaskCancel"
                             // and loses the task from its list. For an unassigned task this is
                             // null and the task system's own callback alone is called.
                             if (auto* task = dynamic_cast<Task*>(value.toCppObject()))
                                 self.cancelTask(task, task->getActor());
                         }));
    Ovra::bindSelfMethod(cls, "newAnimation",
                         Ovra::withSelf<T, LuaVar, LuaVar, LuaVar>([](T& self, const LuaVar& desc, const LuaVar& actors) {
                             // newAnimation returns an animation on every path, so the result
                             // needs no null check here.
                             return self.newAnimation(desc, actors)->getLuaObject();
                         }));
    Ovra::bindSelfMethod(cls, "getScriptedAnimation",
                         Ovra::withSelf<T, LuaVar, Ovra::utf8string>([](T& self, const Ovra::utf8string& name) {
                             const TasksAnimation* animation = self.getScriptedAnimation(name);
                             return animation ? animation->getLuaObject() : LuaVar();
                         }));
    Ovra::bindSelfMethod(cls, "removeAnimation", &T::removeAnimation);
    Ovra::bindSelfMethod(cls, "handleTrigger", &T::handleTrigger);
    // Scripts get the flag for reading; skipAnimations raises and restores it, and startTask
    // clears it for a task that may not be skipped.
    Ovra::bindSelfGetter(cls, "skipping", &T::isSkipping);
    Ovra::bindReadOnly(cls, "skipping");
}

} // namespace Cuv
