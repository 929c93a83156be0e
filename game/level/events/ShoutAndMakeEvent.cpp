// ShoutAndMakeEvent: its orders, their product names, the balloon over an object and the Lua
// class.
#include "level/events/ShoutAndMakeEvent.h"

#include "customers/Order.h"
#include "customers/Step.h"
#include "lua/LuaClass.h"
#include "lua/LuaConvert.h"
#include "objects/Object.h"

#include <cmath>
#include <limits>

namespace Cuv {

namespace {

// A number truncated toward zero and held to the int range; anything else (NaN too) gives
// the fallback.
int intOr(const Ovra::LuaVar& value, int fallback)
{
    if (!value.isNumber())
        return fallback;
    // Truncation keeps the sign and drops the fraction: 4.9 gives 4 and -1.5 gives -1.
    const double number = std::trunc(value.toNumber());
    if (std::isnan(number))
        return fallback;
    // The bounds are checked before the cast, because converting a double outside the int range is
    // undefined. 1e300 thus gives 2147483647, and infinities end at the bounds too.
    if (number <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (number >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(number);
}

// The native object of the value's table when it is of class T.
template <typename T> T* nativeOf(const Ovra::LuaVar& value)
{
    return value.isTable() ? Ovra::LuaConvertDetail::castObject<T>(value.toCppObject()) : nullptr;
}

} // namespace

ShoutAndMakeEvent::ShoutAndMakeEvent()
{
    setLuaClass("ShoutAndMakeEvent");
}

ShoutAndMakeEvent::~ShoutAndMakeEvent() = default;

Ovra::OvVector<Ovra::utf8string> ShoutAndMakeEvent::getProductNames()
{
    Ovra::OvVector<Ovra::utf8string> names;
    for (const std::shared_ptr<Order>& order : m_orders) {
        // An order whose step index lies outside its steps has no current step and is passed over.
        if (const Step* step = order->getCurrentStep()) {
            for (const Ovra::utf8string& name : step->getProductNames())
                names.pushBack(name);
        }
    }
    return names;
}

Order* ShoutAndMakeEvent::addOrder()
{
    auto order = std::make_shared<Order>();
    m_orders.pushBack(order);
    // With a first step in place, a script can add products to the current step straight away.
    order->addEmptyStep();
    // The raw pointer stays valid for as long as the event lives, since m_orders shares ownership
    // and nothing here removes an order.
    return order.get();
}

void ShoutAndMakeEvent::updateOrderOverhead(const Ovra::LuaVar& options)
{
    if (!options.isTable())
        return;
    Object* object = nativeOf<Object>(Ovra::LuaTableRef(options, "obj").toLuaVar());
    // Null is allowed and passed on: it asks the object to take its balloon away. Only a missing
    // object ends the call without effect.
    const Order* order = nativeOf<Order>(Ovra::LuaTableRef(options, "order").toLuaVar());
    const int maxSlots = intOr(Ovra::LuaTableRef(options, "orderMaxSlotCount").toLuaVar(), 10);
    const int columns = intOr(Ovra::LuaTableRef(options, "orderMaxHorizontalSlotCount").toLuaVar(), 2);
    if (object)
        object->showOrderOverhead(order, maxSlots, columns);
}

void ShoutAndMakeEvent::registerLuaClass(Ovra::LuaState* state)
{
    // The base must exist before the class is created on it, and Order because addOrder hands one
    // to the script. The checks keep classes that are already registered as they are.
    if (!Ovra::hasLuaClass("Event", state))
        Event::registerLuaClass(state);
    if (!Ovra::hasLuaClass("Order", state))
        Order::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("ShoutAndMakeEvent", state, "Event");
    if (cls.isNil())
        return;
    Ovra::bindSelfMethod(cls, "addOrder", &ShoutAndMakeEvent::addOrder);
    Ovra::bindSelfMethod(cls, "updateOrderOverhead", &ShoutAndMakeEvent::updateOrderOverhead);
}

} // namespace Cuv
