// The Lua class "Task": its actor (by table or by node name), its timer, its skip flags and
// its work target.
#include "objects/Task.h"

#include "lua/LuaClass.h"
#include "objects/Actor.h"
#include "world/Level.h"
#include "world/Target.h"

namespace Cuv {

// Ties tasks to Lua: registration creates the class on top of its base and binds script names to
// member functions. The two accessors turn the C++ actor pointer into a script value and back.
// Reading the actor of a task that has none gives nil.
Ovra::LuaVar Task::luaGetActor() const
{
    const Actor* actor = getActor();
    return actor ? actor->getLuaObject() : Ovra::LuaVar();
}

void Task::luaSetActor(const Ovra::LuaVar& value)
{
    if (value.isString()) {
        const Ovra::utf8string name = value.toString();
        // An empty name leaves the actor as it was, unlike a name that finds nothing, which clears
        // it.
        if (name.empty())
            return;
        Ovra::GameNode* node = currentLevel ? currentLevel->findChild(name, true) : nullptr;
        // The cast gives null for a node of another type as well as for no node.
        setActor(dynamic_cast<Actor*>(node));
        return;
    }
    // nil and anything that is no actor clear it.
    setActor(dynamic_cast<Actor*>(value.toCppObject()));
}

void Task::registerLuaClass(Ovra::LuaState* state)
{
    // The parent class must exist before a class is created on it.
    if (!Ovra::hasLuaClass("Modifier", state))
        Modifier::registerLuaClass(state);
    if (!Ovra::hasLuaClass("Timer", state))
        Timer::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("Task", state, "Modifier");
    if (cls.isNil())
        return;
    using T = Task;
    Ovra::bindSelfGetter(cls, "actor", &T::luaGetActor);
    Ovra::bindSelfSetter(cls, "actor", &T::luaSetActor);
    Ovra::bindSelfGetter(cls, "duration", &T::getDuration);
    Ovra::bindSelfSetter(cls, "duration", &T::setDuration);
    Ovra::bindSelfGetter(cls, "skippable", &T::isSkippable);
    Ovra::bindSelfSetter(cls, "skippable", &T::setSkippable);
    Ovra::bindSelfGetter(cls, "skipped", &T::isSkipped);
    Ovra::bindSelfSetter(cls, "skipped", &T::setSkipped);
    // Bound without a setter, so scripts get the work target for reading only.
    Ovra::bindSelfGetter(cls, "workTarget", &T::getWorkTarget);
    Ovra::bindSelfGetter(cls, "timer", std::function<Ovra::LuaVar(T*)>([](T* task) {
                             return task ? task->getTimer().getLuaObject() : Ovra::LuaVar();
                         }));
    Ovra::bindSelfMethod(cls, "update", &T::updateTimer);
    bindToString(cls);
}

} // namespace Cuv
