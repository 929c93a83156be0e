// LuaTask: the task operations as calls of the functions in the task's table.
#include "actors/LuaTask.h"

#include "lua/LuaCall.h"
#include "lua/LuaClass.h"
#include "lua/LuaTableRef.h"
#include "objects/Object.h"
#include "world/Target.h"

namespace Cuv {

namespace {

// Start and skip: only an explicit false says no.
bool notFalse(const Ovra::LuaVar& result)
{
    // A step without a return statement yields nil, which is not a boolean, so it still counts as
    // yes.
    return !(result.isBoolean() && !result.toBool());
}

} // namespace

LuaTask::LuaTask()
{
    setLuaClass("LuaTask");
}

LuaTask::~LuaTask() = default;

void LuaTask::setup(const Ovra::LuaVar& desc)
{
    Task::setup(desc);
    Ovra::LuaVar& table = getLuaObject();
    // skip, getWorkTarget and getMouseOverObject are looked up below as well but are not in this
    // list, so a text given for one of them is not evaluated here.
    for (const char* key : {"start", "update", "finish", "cancel", "click"})
        Ovra::copyLuaCallback(key, table, desc);
}

Ovra::LuaVar LuaTask::step(const char* name) const
{
    Ovra::LuaVar function = Ovra::LuaTableRef(getLuaObject(), name).toLuaVar();
    // A stored false reads as missing, so callers need to test only for nil.
    return function.toBool() ? function : Ovra::LuaVar();
}

bool LuaTask::taskStart()
{
    // The table is asked again on each call, so a function stored after setup() takes effect too.
    if (step("start").isNil())
        return true;
    return notFalse(Ovra::LuaTableRef(getLuaObject(), "start").callMethod());
}

bool LuaTask::taskUpdate(int dt)
{
    // The class "Task" answers "update" with the timer rule when the table has none.
    if (step("update").isNil())
        return updateTimer(dt);
    // Here a missing return value means not done yet: nil converts to false, the opposite of the
    // rule for start and skip.
    return Ovra::LuaTableRef(getLuaObject(), "update").callMethod(dt).toBool();
}

void LuaTask::taskFinish()
{
    if (!step("finish").isNil())
        Ovra::LuaTableRef(getLuaObject(), "finish").callMethod();
}

void LuaTask::taskCancel()
{
    Task::taskCancel();
    if (!step("cancel").isNil())
        Ovra::LuaTableRef(getLuaObject(), "cancel").callMethod();
}

bool LuaTask::click(float x, float y)
{
    if (step("click").isNil())
        return false;
    return Ovra::LuaTableRef(getLuaObject(), "click").callMethod(double(x), double(y)).toBool();
}

bool LuaTask::skip()
{
    if (step("skip").isNil())
        return true;
    return notFalse(Ovra::LuaTableRef(getLuaObject(), "skip").callMethod());
}

Target LuaTask::getWorkTarget() const
{
    if (step("getWorkTarget").isNil())
        return Target::nowhere();
    return Target::fromLua(Ovra::LuaTableRef(getLuaObject(), "getWorkTarget").callMethod());
}

Ovra::SmartPtr<Object> LuaTask::getMouseOverObject() const
{
    if (step("getMouseOverObject").isNil())
        return Ovra::SmartPtr<Object>();
    const Ovra::LuaVar result = Ovra::LuaTableRef(getLuaObject(), "getMouseOverObject").callMethod();
    // A table with no object behind it, or one whose object is of another class, ends as an empty
    // pointer, because dynamic_cast gives null in both cases.
    return Ovra::SmartPtr<Object>(dynamic_cast<Object*>(result.toCppObject()));
}

void LuaTask::registerLuaClass(Ovra::LuaState* state)
{
    // "Task" has to exist before the next call names it as parent, and the check keeps it from
    // being registered twice.
    if (!Ovra::hasLuaClass("Task", state))
        Task::registerLuaClass(state);
    Ovra::createLuaClass("LuaTask", state, "Task");
}

} // namespace Cuv
