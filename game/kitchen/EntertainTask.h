// EntertainTask: work at a table from its entertain position; the table's own work callbacks
// do the entertaining.
#pragma once

#include "objects/WorkTask.h"

namespace Cuv {

class EntertainTask : public WorkTask
{
public:
    using _Factory = Ovra::SharedFactoryOf<EntertainTask>;

    EntertainTask();
    ~EntertainTask() override;

    // The work object's entertain position when it is a table; nowhere otherwise, so the
    // work starts where the actor stands.
    Target getWorkTarget() const override;

    // "EntertainTask" on "WorkTask" (registering "WorkTask" first when it is missing).
    static void registerLuaClass(Ovra::LuaState* state);
};

} // namespace Cuv
