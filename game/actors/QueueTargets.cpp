// QueueTargets: queue spots and positions as targets of the level core, which knows them only
// as stand-ins (TargetStandIn).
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

} // namespace Cuv
