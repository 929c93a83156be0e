// ObjectTarget: objects as targets of the level core, which aims at an object's work target
// through SpriteExt::getWorkTargetInto.
#include "objects/Object.h"
#include "world/Target.h"

namespace Cuv {

void Object::getWorkTargetInto(Target& out) const
{
    out = getWorkTarget();
}

} // namespace Cuv
