// QueueTargets: queue spots and positions as targets of the level core, which knows them only
// as stand-ins (TargetStandIn). The members of Target that name QueueSpot live here.
#include "actors/QueuePosition.h"
#include "actors/QueueSpot.h"
#include "world/Target.h"

namespace Cuv {

Target QueueSpot::standInTarget() const
{
    return getTarget();
}

bool QueueSpot::isFollowed() const
{
    return true;
}

Target QueuePosition::standInTarget() const
{
    return m_target;
}

bool QueuePosition::isFollowed() const
{
    return false;
}

Target Target::ofQueueSpot(QueueSpot* spot)
{
    return of(queueSpot, static_cast<TargetStandIn*>(spot));
}

QueueSpot* Target::getQueueSpot() const
{
    return m_kind == queueSpot ? dynamic_cast<QueueSpot*>(static_cast<TargetStandIn*>(m_object)) : nullptr;
}

} // namespace Cuv
