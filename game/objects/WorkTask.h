// WorkTask: the task of an actor working at a level object (its work object). The object
// answers the work callbacks; the task only holds it weakly, so a removed object simply ends
// the work. A task may also claim a grid cell for as long as the task object lives.
#pragma once

#include "core/WeakRef.h"
#include "objects/Task.h"

#include <memory>

namespace Cuv {

class GridNodeLock;
class Object;

class WorkTask : public Task
{
public:
    using _Factory = Ovra::SharedFactoryOf<WorkTask>;

    WorkTask();
    ~WorkTask() override;

    // The modifier's keys, then "target" (an object target gives the work object) and
    // "positionLock" (a position claim on the cell under it).
    void setup(const Ovra::LuaVar& desc) override;

    // The level's "onWorkStart", and only on its boolean false the object's and the actor's;
    // false without a work object or when the object's answer is false.
    bool taskStart() override;
    // The timer and the object's work update, every frame, also after the timer ran out.
    bool taskUpdate(int dt) override;
    void taskFinish() override;
    void taskCancel() override;
    bool click(float x, float y) override;
    // The work object's own work target; nowhere without one.
    Target getWorkTarget() const override;
    // The work object while its "blockInputDuringWork" holds.
    Ovra::SmartPtr<Object> getMouseOverObject() const override;

    // The work object while it lives, else null.
    Object* getWorkObject() const;
    void setWorkObject(Object* object);
    const std::shared_ptr<GridNodeLock>& getPositionLock() const { return m_positionLock; }

    // "WorkTask" on "Task" (registering "Task" first when it is missing).
    static void registerLuaClass(Ovra::LuaState* state);

private:
    // A method call on the current level's table; nil without a level.
    Ovra::LuaVar callOnLevel(const char* name);
    // The actor's callback, only when its table holds a truthy one.
    void callOnActor(const char* name);

    Ovra::WeakRef<Object> m_workObject;
    std::shared_ptr<GridNodeLock> m_positionLock;
};

} // namespace Cuv
