// Order: the Lua class "Order" and its members.
#include "customers/Order.h"

#include "customers/OrderBalloon.h"
#include "customers/Product.h"
#include "customers/Step.h"
#include "lua/LuaClass.h"

namespace Cuv {

using Ovra::LuaVar;

namespace {

// Lets Lua scripts read and drive a native order. Registration first makes sure the classes an
// order depends on exist, then creates "Order" on "LuaObject" and binds its getters and methods.
// The adapter wraps a free function taking an Order in a std::function whose first argument is the
// Order pointer, so a computed property binds through the same call as a member function.
template <typename R, typename... A, typename F> std::function<R(Order*, A...)> onOrder(F body)
{
    return Ovra::withSelf<Order, R, A...>(body);
}

LuaVar allDeliveredNames(const Order& order)
{
    // The table is made in the order's own Lua state, because a Lua value cannot be shared between
    // unrelated states.
    LuaVar list = LuaVar::newTable(order.getLuaObject().getState());
    for (const std::shared_ptr<Step>& step : order.getSteps())
        for (const Ovra::utf8string& name : step->getDeliveredProductNames())
            list.pushBack(name);
    return list;
}

} // namespace

void Order::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Step", state))
        Step::registerLuaClass(state);
    if (!Ovra::hasLuaClass("Product", state))
        Product::registerLuaClass(state);
    if (!Ovra::hasLuaClass("OrderBalloon", state))
        OrderBalloon::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("Order", state, "LuaObject");
    // Without a class table there is nothing to bind to.
    if (cls.isNil())
        return;
    Ovra::bindSelfGetter(cls, "currentStep", &Order::getCurrentStep);
    Ovra::bindSelfGetter(cls, "allDeliveredProductNames", onOrder<LuaVar>(&allDeliveredNames));
    Ovra::bindSelfGetter(cls, "hasDeliverableProducts", &Order::hasDeliverableProducts);
    for (const char* property : {"currentStep", "allDeliveredProductNames", "hasDeliverableProducts"})
        Ovra::bindReadOnly(cls, property);
    Ovra::bindSelfMethod(cls, "getProductCount", &Order::getProductCount);
    Ovra::bindSelfMethod(cls, "deliver", &Order::deliver);
}

} // namespace Cuv
