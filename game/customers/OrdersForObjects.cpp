// OrdersForObjects: the hooks the customers fill in for the objects' orders.
#include "customers/OrdersForObjects.h"

#include "customers/Order.h"
#include "lua/LuaVar.h"
#include "objects/ObjectOrder.h"

#include <memory>

namespace Cuv {

namespace {

std::shared_ptr<ObjectOrder> makeObjectsOrder(const Ovra::LuaVar& desc)
{
    auto order = std::make_shared<Order>();
    if (desc.toBool())
        order->setup(desc);
    else
        order->addEmptyStep();
    return order;
}

} // namespace

void connectObjectsToOrders()
{
    ObjectOrders& orders = objectOrders();
    orders.make = &makeObjectsOrder;
    orders.registerLuaClass = &Order::registerLuaClass;
}

} // namespace Cuv
