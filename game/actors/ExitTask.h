// ExitTask: a character walks to an exit of the current room and leaves the level there. The
// exit is the description's "exit" or, when that names none of the room's exits, one drawn
// at random the first time it is asked for and kept.
#pragma once

#include "objects/WorkTask.h"

namespace Cuv {

class ExitTask : public WorkTask
{
public:
    using _Factory = Ovra::SharedFactoryOf<ExitTask>;

    // No exit chosen yet.
    ExitTask();
    ~ExitTask() override;

    // The work task's keys, then "exit" (a number, truncated; anything else chooses none).
    void setup(const Ovra::LuaVar& desc) override;
    // The chosen exit of the current room; nowhere without a room or without exits, so the
    // character leaves where it stands.
    Target getWorkTarget() const override;
    // A work object's start callbacks, if there is one (their answer does not count); then
    // the actor is made obsolete and the start refused, so the task ends cancelled at once.
    bool taskStart() override;

    int getExitIndex() const { return m_exitIndex; }

    // "ExitTask" on "WorkTask" (registering "WorkTask" first when it is missing).
    static void registerLuaClass(Ovra::LuaState* state);

private:
    // Drawn by the const work target on first use, then kept.
    mutable int m_exitIndex = -1;
};

} // namespace Cuv
