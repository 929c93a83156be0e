// ExitAllCharactersTask: the request and the Lua class.
#include "actors/ExitAllCharactersTask.h"

#include "lua/LuaClass.h"
#include "world/Level.h"
#include "world/iShift.h"

namespace Cuv {

// Passes a scripted request on to the current level's shift as a flag. The start and skip paths
// both go through request() and differ only in their answer.
ExitAllCharactersTask::ExitAllCharactersTask()
{
    setLuaClass("ExitAllCharactersTask");
}

ExitAllCharactersTask::~ExitAllCharactersTask() = default;

void ExitAllCharactersTask::request()
{
    if (iShift* shift = currentLevel ? currentLevel->getShift() : nullptr)
        shift->setExitAllCharactersRequested(true);
}

bool ExitAllCharactersTask::taskStart()
{
    request();
    return false;
}

bool ExitAllCharactersTask::skip()
{
    request();
    return true;
}

void ExitAllCharactersTask::registerLuaClass(Ovra::LuaState* state)
{
    // The class created below names "Task" as its parent, so that one has to exist first.
    if (!Ovra::hasLuaClass("Task", state))
        Task::registerLuaClass(state);
    Ovra::createLuaClass("ExitAllCharactersTask", state, "Task");
}

} // namespace Cuv
