// LuaTask: a task whose steps are functions of its own Lua table, given in its description or
// stored later by a script; the task system and scripted animations run it like any task.
#pragma once

#include "objects/Task.h"

namespace Cuv {

class LuaTask : public Task
{
public:
    using _Factory = Ovra::SharedFactoryOf<LuaTask>;

    // Duration 0 and no actor.
    LuaTask();
    ~LuaTask() override;

    // The modifier's setup, then "start", "update", "finish", "cancel" and "click" copied from
    // the description when callable (a text is evaluated first).
    void setup(const Ovra::LuaVar& desc) override;

    // Each calls the function of that name with the table as self. Start and skip say no only
    // with false; update without a function of its own runs the timer rule of "Task".
    bool taskStart() override;
    bool taskUpdate(int dt) override;
    void taskFinish() override;
    // The base cancel, then the script's "cancel" when it gave one.
    void taskCancel() override;
    bool click(float x, float y) override;
    bool skip() override;
    Target getWorkTarget() const override;
    Ovra::SmartPtr<Object> getMouseOverObject() const override;

    // "LuaTask" on "Task" (registering "Task" first when it is missing).
    static void registerLuaClass(Ovra::LuaState* state);

private:
    // The function under the name, nil when the table holds nothing truthy there.
    Ovra::LuaVar step(const char* name) const;
};

} // namespace Cuv
