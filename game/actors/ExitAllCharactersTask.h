// ExitAllCharactersTask: a scripted step that asks the game level for one more pass of its
// staff-leaving step at the shift's end, so characters the script brought in late walk out
// too. It does its one action and ends cancelled at once.
#pragma once

#include "objects/Task.h"

namespace Cuv {

class ExitAllCharactersTask : public Task
{
public:
    using _Factory = Ovra::SharedFactoryOf<ExitAllCharactersTask>;

    ExitAllCharactersTask();
    ~ExitAllCharactersTask() override;

    // Sets the current game level's request (nothing on any other level) and refuses to
    // run, so the task system cancels it at once.
    bool taskStart() override;
    // A skipped scene still asks: the same request, and done.
    bool skip() override;

    // "ExitAllCharactersTask" on "Task" (registering "Task" first when it is missing).
    static void registerLuaClass(Ovra::LuaState* state);

private:
    static void request();
};

} // namespace Cuv
