// WaitTask: the two ways of waiting, and the Lua class.
#include "actors/WaitTask.h"

#include "actors/Customer.h"
#include "lua/LuaClass.h"
#include "lua/LuaTableRef.h"
#include "sprites/SpriteExt.h"
#include "world/Level.h"

namespace Cuv {

WaitTask::WaitTask()
{
    setLuaClass("WaitTask");
}

WaitTask::~WaitTask() = default;

bool WaitTask::updateTimer(int dt)
{
    Timer& timer = getTimer();
    timer.update(dt);
    // Only the boolean counts: the text "true" waits by the timer.
    const Ovra::LuaVar forCustomers = Ovra::LuaTableRef(getLuaObject(), "waitForCustomersGone").toLuaVar();
    if (!(forCustomers.isBoolean() && forCustomers.toBool()))
        return timer.expired();
    Ovra::GameNode* layer = currentLevel ? currentLevel->getGameLayer().get() : nullptr;
    if (!layer)
        return true;
    return !Level::walkBelow(layer, [](Ovra::GameNode* node) { return dynamic_cast<Customer*>(node) != nullptr; });
}

void WaitTask::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Task", state))
        Task::registerLuaClass(state);
    Ovra::createLuaClass("WaitTask", state, "Task");
}

} // namespace Cuv
