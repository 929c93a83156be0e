// EntertainTask: where the entertainer stands, and the Lua class.
#include "kitchen/EntertainTask.h"

#include "kitchen/Table.h"
#include "lua/LuaClass.h"
#include "world/Target.h"

namespace Cuv {

// Sends a task's actor to its table's entertain position, read afresh at each call, and registers
// the script class on top of its parent class.
EntertainTask::EntertainTask()
{
    setLuaClass("EntertainTask");
}

EntertainTask::~EntertainTask() = default;

Target EntertainTask::getWorkTarget() const
{
    // A missing work object fails the cast too, and gives nowhere.
    const auto* table = dynamic_cast<const Table*>(getWorkObject());
    return table ? Target::atPoint(table->getEntertainPosition()) : Target::nowhere();
}

void EntertainTask::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("WorkTask", state))
        WorkTask::registerLuaClass(state);
    Ovra::createLuaClass("EntertainTask", state, "WorkTask");
}

} // namespace Cuv
