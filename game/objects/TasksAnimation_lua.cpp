// The Lua class "TasksAnimation": its three set-only flags and its actors.
#include "objects/TasksAnimation.h"

#include "lua/LuaClass.h"
#include "objects/Actor.h"

namespace Cuv {

// Gives scripts the animation's flags for writing and its actors as a table built anew on each
// call, so a script that changes the table leaves the C++ list alone.
Ovra::LuaVar TasksAnimation::luaGetActors() const
{
    Ovra::LuaVar list = Ovra::LuaVar::newTable(getLuaObject().getState());
    for (const Actor* actor : actors)
        list.pushBack(actor->getLuaObject());
    return list;
}

void TasksAnimation::registerLuaClass(Ovra::LuaState* state)
{
    // The parent class has to be there first, since the new class is created on it by name.
    if (!Ovra::hasLuaClass("ModifierGroup", state))
        ModifierGroup::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("TasksAnimation", state, "ModifierGroup");
    // Without a class table there is nothing to bind to, so registration ends here.
    if (cls.isNil())
        return;
    using T = TasksAnimation;
    // Scripts give the flags in the description; they are not read back.
    Ovra::bindSelfSetter(cls, "exclusive",
                         Ovra::withSelf<T, void, bool>([](T& self, bool value) { self.exclusive = value; }));
    Ovra::bindSelfSetter(cls, "animSkippable", Ovra::withSelf<T, void, bool>([](T& self, bool value) {
                             self.animSkippable = value;
                         }));
    Ovra::bindSelfSetter(cls, "allowAutoSkip", Ovra::withSelf<T, void, bool>([](T& self, bool value) {
                             self.allowAutoSkip = value;
                         }));
    // A method and not a property: scripts call it with a colon, as in scene:getActors().
    Ovra::bindSelfMethod(cls, "getActors", &T::luaGetActors);
    bindToString(cls);
}

} // namespace Cuv
