// ObjectOrder: the order every object owns, as the object sees it: a script object it hands
// out as "order" and the balloon it shows over itself for it. The customers' Order is the one
// kind; it sits above the objects (it delivers the tray's products to groups at tables), so
// the objects make orders and register their Lua class only through ObjectOrders, which the
// customers fill in when the game starts (connectObjectsToOrders, customers/OrdersForObjects.h).
#pragma once

#include "core/Interface.h"
#include "core/SmartPtr.h"
#include "lua/LuaObject.h"

#include <memory>

namespace Ovra {
class LuaState;
class LuaVar;
} // namespace Ovra

namespace Cuv {

class SpriteExt;

class ObjectOrder : public Ovra::BaseObject, public Ovra::LuaObject
{
public:
    // The balloon an object shows over it for this order, at most maxSlots of the products
    // wanted now in rows of columns slots; null when nothing is wanted now.
    virtual Ovra::SmartPtr<SpriteExt> createOverheadBalloon(int maxSlots, int columns) const = 0;
};

// The hooks the customers fill in (connectObjectsToOrders) before the game registers its
// classes; test programs fill them in the same way, and a test may set its own. Empty, an
// object owns no order and "Object" registers no order class.
struct ObjectOrders
{
    // A new order that reads a truthy description, else one with a single empty step.
    std::shared_ptr<ObjectOrder> (*make)(const Ovra::LuaVar& desc) = nullptr;
    // Registers the order's Lua class, "Order"; the object's registration calls it when that
    // class is missing, before it makes "Object".
    void (*registerLuaClass)(Ovra::LuaState* state) = nullptr;
};

// The one process-wide set of hooks.
ObjectOrders& objectOrders();

} // namespace Cuv
