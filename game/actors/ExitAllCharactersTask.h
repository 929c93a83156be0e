// ExitAllCharactersTask: a scripted step that asks the game level for one more pass of its
// staff-leaving step, so characters the script brought in late walk out too.
#pragma once

#include "actors/Task.h"

namespace Cuv {

class ExitAllCharactersTask : public Task
{
public:
    using _Factory = Ovra::SharedFactoryOf<ExitAllCharactersTask>;

    ExitAllCharactersTask();
    ~ExitAllCharactersTask() override;

    // Sets the current game level's request and ends at once; nothing on any other level.
    bool taskStart() override;
    bool taskUpdate(int dt) override;

    // "ExitAllCharactersTask" on "Task" (registering "Task" first when it is missing).
    static void registerLuaClass(Ovra::LuaState* state);
};

} // namespace Cuv
