// WaitTask: waits for its duration, or, with the boolean "waitForCustomersGone" in its table,
// until no customer is left in the level's game layer, however long that takes.
#pragma once

#include "objects/Task.h"

namespace Cuv {

class WaitTask : public Task
{
public:
    using _Factory = Ovra::SharedFactoryOf<WaitTask>;

    WaitTask();
    ~WaitTask() override;

    // The timer runs in both modes; waiting for the customers, only they decide: done when
    // none lies below the game layer (obsolete subtrees skipped), at once without a layer.
    bool updateTimer(int dt) override;

    // "WaitTask" on "Task" (registering "Task" first when it is missing).
    static void registerLuaClass(Ovra::LuaState* state);
};

} // namespace Cuv
