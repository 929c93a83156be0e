// MessageBalloon: a balloon an object keeps in its Lua field "messageDialogs". The object
// places each at its top centre whenever its children are placed; what a balloon says and how
// it draws is the business of the layer that makes it (the customers' speech balloon), so the
// object knows balloons only through this.
#pragma once

#include "core/Point.h"

namespace Cuv {

class MessageBalloon
{
public:
    virtual ~MessageBalloon() = default;
    // Places the balloon with its tip at the offset from the object's point on the screen.
    virtual void setPosition(const Ovra::PointF& offset, const Ovra::PointF& screenPoint) = 0;
};

} // namespace Cuv
