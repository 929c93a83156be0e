// QueueTask: the work a character does at the front of its queue. Its work target is the
// character's own queue spot, so the task system walks it there (and keeps it waiting in
// line) first; the object its queue position stands for becomes the work object at start.
#pragma once

#include "objects/WorkTask.h"

namespace Cuv {

class QueueTask : public WorkTask
{
public:
    using _Factory = Ovra::SharedFactoryOf<QueueTask>;

    QueueTask();
    ~QueueTask() override;

    // Works at the object of the position the character holds now, then as a work task.
    bool taskStart() override;
    // The actor's queue spot; a spot target without a spot when it holds none.
    Target getWorkTarget() const override;

    // "QueueTask" on "WorkTask" (registering "WorkTask" first when it is missing).
    static void registerLuaClass(Ovra::LuaState* state);
};

} // namespace Cuv
