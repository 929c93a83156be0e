// ShoutAndMakeEvent: the event whose script makes orders of its own and shows an order's
// current step in a balloon over an object of its choosing; what those orders want is what
// the event asks for.
#pragma once

#include "core/OvVector.h"
#include "level/Event.h"

#include <memory>

namespace Cuv {

class Order;

class ShoutAndMakeEvent : public Event
{
public:
    using _Factory = Ovra::SharedFactoryOf<ShoutAndMakeEvent>;

    ShoutAndMakeEvent();
    ~ShoutAndMakeEvent() override;

    // The current step's products of every order, in creation order, repeats kept; the
    // script's own list is not asked.
    Ovra::OvVector<Ovra::utf8string> getProductNames() override;

    // A new order with one empty step, kept as long as the event.
    Order* addOrder();
    // From the table's "obj", "order", "orderMaxSlotCount" (10) and "orderMaxHorizontalSlotCount"
    // (2): the order's current step in a fresh balloon over the object, or the object's
    // overhead popped out when the step wants nothing (or there is no order or step). Nothing
    // without an object.
    void updateOrderOverhead(const Ovra::LuaVar& options);

    const Ovra::OvVector<std::shared_ptr<Order>>& getOrders() const { return m_orders; }

    // "ShoutAndMakeEvent" on "Event" with "addOrder" and "updateOrderOverhead".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    Ovra::OvVector<std::shared_ptr<Order>> m_orders;
};

} // namespace Cuv
