// WalkToTask: its path and moving flag.
#include "actors/WalkToTask.h"

#include "lua/LuaClass.h"

namespace Cuv {

WalkToTask::WalkToTask()
{
    setLuaClass("WalkToTask");
}

WalkToTask::~WalkToTask() = default;

void WalkToTask::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Task", state))
        Task::registerLuaClass(state);
    Ovra::createLuaClass("WalkToTask", state, "Task");
}

} // namespace Cuv
