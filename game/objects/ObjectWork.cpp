// Object: the work protocol: the defaults of the work callbacks, the per-frame work update,
// and the work tasks that concern the object.
#include "objects/Object.h"

#include "lua/LuaCall.h"
#include "lua/LuaTableRef.h"
#include "objects/Task.h"
#include "objects/TaskSystem.h"
#include "objects/WorkTask.h"
#include "world/Level.h"

namespace Cuv {

bool Object::onWorkStart(WorkTask* /*task*/)
{
    return true;
}

bool Object::default_onWorkUpdate(WorkTask* /*task*/, int /*dt*/)
{
    return false;
}

void Object::onWorkFinish(WorkTask* /*task*/)
{}

void Object::onWorkCancel(WorkTask* /*task*/)
{}

bool Object::onWorkClick(WorkTask* /*task*/, float /*x*/, float /*y*/)
{
    return false;
}

Object* Object::cpp_getWorkCharacter()
{
    return Level::getCurrentHero<Object>();
}

bool Object::dispatchWorkUpdate(WorkTask* task, int dt)
{
    // "onWorkUpdate" has no class binding: a script's function, or the native default.
    const Ovra::LuaVar update = getLuaMember("onWorkUpdate").toLuaVar();
    if (update.toBool())
        return update.call(getLuaObject(), task, dt).toBool();
    return default_onWorkUpdate(task, dt);
}

bool Object::hasWorkTask() const
{
    for (const std::weak_ptr<Task>& entry : getTasks())
        if (dynamic_cast<WorkTask*>(entry.lock().get()))
            return true;
    return false;
}

int Object::pendingWorkTaskCount() const
{
    const TaskSystem* taskSystem = Level::getCurrentTaskSystem();
    if (!taskSystem)
        return 0;
    return taskSystem->countTasks([this](Task* task) { return TaskSystem::isWorkTaskOnObject(task, this); });
}

int Object::pendingWorkTaskWithCount() const
{
    const TaskSystem* taskSystem = Level::getCurrentTaskSystem();
    if (!taskSystem)
        return 0;
    const Actor* actor = this;
    return taskSystem->countTasks([actor](Task* task) { return TaskSystem::isWorkTaskOfActor(task, actor); });
}

} // namespace Cuv
