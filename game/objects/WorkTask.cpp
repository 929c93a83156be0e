// WorkTask: its description keys, and the work protocol it runs with its object: start,
// per-frame update, finish, cancel, clicks and the object that takes the mouse.
#include "objects/WorkTask.h"

#include "lua/LuaCall.h"
#include "lua/LuaClass.h"
#include "lua/LuaTableRef.h"
#include "objects/Actor.h"
#include "objects/Object.h"
#include "world/Grid.h"
#include "world/GridNodeLock.h"
#include "world/Level.h"
#include "world/Target.h"

namespace Cuv {

namespace {

// Runs the work by asking Lua callbacks on up to three tables: the current level, the work object
// and the actor. The object is held weakly, so the start, update, finish, cancel and click steps
// each take a fresh strong reference, which keeps it alive while its scripts run, and do without
// it once it is gone. Setup comes before the start, and updates repeat until one returns true.
bool isFalse(const Ovra::LuaVar& value)
{
    // The type is tested first because nil converts to false too: a callback that returns nothing
    // must not count as a refusal.
    return value.isBoolean() && !value.toBool();
}

} // namespace

WorkTask::WorkTask()
{
    setLuaClass("WorkTask");
}

WorkTask::~WorkTask() = default;

void WorkTask::setup(const Ovra::LuaVar& desc)
{
    Modifier::setup(desc);
    const Ovra::LuaVar target = Ovra::LuaTableRef(desc, "target").toLuaVar();
    if (target.toBool()) {
        const Target made = Target::fromLua(target);
        // A point such as { 1, 2 } also makes a valid target but leaves the work object unset.
        if (made.getKind() == Target::object)
            setWorkObject(made.getObject());
    }
    const Ovra::LuaVar lock = Ovra::LuaTableRef(desc, "positionLock").toLuaVar();
    if (lock.toBool()) {
        // On a grid of 20 by 20 cells, { 30, 10 } falls on node (1, 0); a place without a node
        // claims nothing.
        if (const GridNode* node = Target::fromLua(lock).getGridNode())
            m_positionLock = std::make_shared<GridNodeLock>(GridNodeLock::Position, node->x, node->y);
    }
}

Object* WorkTask::getWorkObject() const
{
    return m_workObject.get();
}

void WorkTask::setWorkObject(Object* object)
{
    m_workObject.reset(object);
}

Ovra::LuaVar WorkTask::callOnLevel(const char* name)
{
    // This nil is no boolean false, so in taskStart() a missing level lets the work start without
    // asking the object.
    if (!currentLevel)
        return Ovra::LuaVar();
    return Ovra::LuaTableRef(currentLevel->getLuaObject(), name).callMethod(this);
}

void WorkTask::callOnActor(const char* name)
{
    const Actor* actor = getActor();
    if (!actor)
        return;
    const Ovra::LuaVar hook = Ovra::LuaTableRef(actor->getLuaObject(), name).toLuaVar();
    if (hook.toBool())
        hook.call(actor->getLuaObject(), this);
}

bool WorkTask::taskStart()
{
    const Ovra::SmartPtr<Object> object = m_workObject.lock();
    if (!object)
        return false;
    // Only the level's plain false hands the decision to the object; nothing at all starts.
    Ovra::LuaVar answer = callOnLevel("onWorkStart");
    if (isFalse(answer)) {
        // The object's answer replaces the level's, and the actor's hook runs before that answer
        // is judged; what the hook returns is ignored.
        answer = Ovra::LuaTableRef(object->getLuaObject(), "onWorkStart").callMethod(this);
        callOnActor("onActorWorkStart");
    }
    return !isFalse(answer);
}

bool WorkTask::taskUpdate(int dt)
{
    const Ovra::SmartPtr<Object> object = m_workObject.lock();
    // Returning true ends the work, and taskFinish() then calls nobody, since it finds no object
    // either.
    if (!object)
        return true;
    // Both results are computed before they are combined, as || would skip the object's update
    // once the timer expired. With a duration of 100 and two frames of 60, the second frame
    // expires and the object has still been asked twice.
    const bool expired = updateTimer(dt);
    // Asked every frame: the object may still be busy with the frame the time ran out in.
    const bool done = object->dispatchWorkUpdate(this, dt);
    return expired || done;
}

void WorkTask::taskFinish()
{
    const Ovra::SmartPtr<Object> object = m_workObject.lock();
    if (!object)
        return;
    // Unlike at the start, the level's answer decides nothing here: level, object and actor are
    // called in this order.
    callOnLevel("onWorkFinish");
    Ovra::LuaTableRef(object->getLuaObject(), "onWorkFinish").callMethod(this);
    callOnActor("onActorWorkFinish");
}

void WorkTask::taskCancel()
{
    if (const Ovra::SmartPtr<Object> object = m_workObject.lock())
        Ovra::LuaTableRef(object->getLuaObject(), "onWorkCancel").callMethod(this);
}

bool WorkTask::click(float x, float y)
{
    const Ovra::SmartPtr<Object> object = m_workObject.lock();
    if (!object)
        return false;
    return Ovra::LuaTableRef(object->getLuaObject(), "onWorkClick")
        .callMethod(this, static_cast<double>(x), static_cast<double>(y))
        .toBool();
}

Target WorkTask::getWorkTarget() const
{
    const Object* object = getWorkObject();
    return object ? object->getWorkTarget() : Target::nowhere();
}

Ovra::SmartPtr<Object> WorkTask::getMouseOverObject() const
{
    Ovra::SmartPtr<Object> object = m_workObject.lock();
    // The flag is read on each call, so a script can switch the blocking on and off during the
    // work.
    if (object && object->getLuaMember("blockInputDuringWork").toLuaVar().toBool())
        return object;
    return Ovra::SmartPtr<Object>();
}

void WorkTask::registerLuaClass(Ovra::LuaState* state)
{
    // "Task" must exist before it is named as the base class below.
    if (!Ovra::hasLuaClass("Task", state))
        Task::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("WorkTask", state, "Task");
    if (cls.isNil())
        return;
    Ovra::bindSelfGetter(cls, "workObject", &WorkTask::getWorkObject);
}

} // namespace Cuv
