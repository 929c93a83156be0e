// WorkTask: its work object.
#include "actors/WorkTask.h"

#include "lua/LuaClass.h"
#include "objects/Object.h"

namespace Cuv {

// Ties a task to the object its actor works at through a weak reference, and registers the Lua
// base class "Task" first when it is missing.
WorkTask::WorkTask()
{
    setLuaClass("WorkTask");
}

WorkTask::~WorkTask() = default;

Object* WorkTask::getWorkObject() const
{
    return m_workObject.get();
}

void WorkTask::setWorkObject(Object* object)
{
    m_workObject.reset(object);
}

void WorkTask::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Task", state))
        Task::registerLuaClass(state);
    Ovra::createLuaClass("WorkTask", state, "Task");
}

} // namespace Cuv
