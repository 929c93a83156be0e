// ObjectTarget: objects as targets of the level core. The members of Target that name Object
// live here, with Object, since the level core below cannot see that an object is a sprite.
#include "objects/Object.h"
#include "world/Target.h"

namespace Cuv {

void Object::getWorkTargetInto(Target& out) const
{
    out = getWorkTarget();
}

Target Target::ofObject(Object* object)
{
    return of(Target::object, static_cast<SpriteExt*>(object));
}

Object* Target::getObject() const
{
    // Only objects answer isWorkedAt in the game; a sprite of another class that did is none.
    return m_kind == object ? dynamic_cast<Object*>(static_cast<SpriteExt*>(m_object)) : nullptr;
}

} // namespace Cuv
