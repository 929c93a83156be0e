// QueueTask: the queue spot as work target, and the work object taken from the position.
#include "actors/QueueTask.h"

#include "actors/Character.h"
#include "actors/QueuePosition.h"
#include "actors/QueueSpot.h"
#include "lua/LuaClass.h"
#include "world/Target.h"

namespace Cuv {

QueueTask::QueueTask()
{
    setLuaClass("QueueTask");
}

QueueTask::~QueueTask() = default;

bool QueueTask::taskStart()
{
    // The queue may have moved the character since the task was made: its position now counts.
    if (const auto* character = dynamic_cast<const Character*>(getActor())) {
        if (const std::shared_ptr<QueuePosition> position = character->getQueuePosition()) {
            const Target& target = position->getTarget();
            if (target.getKind() == Target::object && target.getObject())
                setWorkObject(target.getObject());
        }
    }
    return WorkTask::taskStart();
}

Target QueueTask::getWorkTarget() const
{
    const auto* character = dynamic_cast<const Character*>(getActor());
    return Target::ofQueueSpot(character ? character->getQueueSpot().get() : nullptr);
}

void QueueTask::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("WorkTask", state))
        WorkTask::registerLuaClass(state);
    Ovra::createLuaClass("QueueTask", state, "WorkTask");
}

} // namespace Cuv
