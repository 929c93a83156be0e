// WorkTask: the task of an actor working at a level object (its work object). The object
// answers the work callbacks; the task only holds it weakly, so a removed object simply ends
// the work.
#pragma once

#include "actors/Task.h"
#include "core/WeakRef.h"

namespace Cuv {

class Object;

class WorkTask : public Task
{
public:
    WorkTask();
    ~WorkTask() override;

    // The work object while it lives, else null.
    Object* getWorkObject() const;
    void setWorkObject(Object* object);

    // "WorkTask" on "Task" (registering "Task" first when it is missing).
    static void registerLuaClass(Ovra::LuaState* state);

private:
    Ovra::WeakRef<Object> m_workObject;
};

} // namespace Cuv
