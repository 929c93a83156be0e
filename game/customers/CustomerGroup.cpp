// CustomerGroup: construction, its customers and the Lua class.
#include "customers/CustomerGroup.h"

#include "actors/Customer.h"
#include "customers/OrderBalloon.h"
#include "lua/LuaClass.h"
#include "lua/LuaValueTypes.h"

namespace Cuv {

CustomerGroup::CustomerGroup()
{
    setLuaClass("CustomerGroup");
}

CustomerGroup::~CustomerGroup()
{
    for (const Ovra::WeakRef<Customer>& entry : m_customers)
        if (const Ovra::SmartPtr<Customer> customer = entry.lock())
            customer->setObsolete(true);
}

void CustomerGroup::addCustomer(Customer* customer)
{
    if (!customer)
        return;
    m_customers.pushBack(Ovra::WeakRef<Customer>(customer));
    customer->setGroup(this);
}

Customer* CustomerGroup::getMain() const
{
    return m_customers.size() > 0 ? m_customers[0].lock().get() : nullptr;
}

void CustomerGroup::onEntertained() {}

void CustomerGroup::receiveDelivery() {}

Ovra::SmartPtr<OrderBalloon> CustomerGroup::makePayIcon(int /*groupKind*/, int /*mood*/)
{
    return nullptr;
}

void CustomerGroup::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("GameNode", state))
        Ovra::GameNode::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("CustomerGroup", state, "GameNode");
    if (cls.isNil())
        return;
    using G = CustomerGroup;
    Ovra::bindSelfGetter(cls, "state",
                         Ovra::withSelf<G, Ovra::utf8string>([](G& g) { return g.getState(); }));
    Ovra::bindSelfSetter(
        cls, "state",
        Ovra::withSelf<G, void, Ovra::utf8string>([](G& g, Ovra::utf8string state) { g.setState(state); }));
    Ovra::bindSelfGetter(cls, "size", &G::getSize);
    Ovra::bindSelfGetter(cls, "main", &G::getMain);
    Ovra::bindSelfGetter(cls, "mood", &G::getMood);
    Ovra::bindSelfGetter(cls, "groupKind", &G::getGroupKind);
}

} // namespace Cuv
