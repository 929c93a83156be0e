// Order: its steps, the current one and the Lua class.
#include "customers/Order.h"

#include "customers/OrderBalloon.h"
#include "customers/Step.h"
#include "lua/LuaClass.h"
#include "objects/PlaySound.h"

namespace Cuv {

Order::Order()
{
    setLuaClass("Order");
}

Order::~Order() = default;

void Order::addEmptyStep()
{
    m_steps.pushBack(std::make_shared<Step>());
}

Step* Order::getCurrentStep() const
{
    if (m_currentStep < 0 || m_currentStep >= m_steps.size())
        return nullptr;
    return m_steps[m_currentStep].get();
}

Ovra::SmartPtr<OrderBalloon> Order::createBalloon(int seatKind, int maxSlots) const
{
    playSound("SOUND_CUSTOMER_ORDERS", 1.0f, 0.0f, 1.0f);
    Ovra::SmartPtr<OrderBalloon> balloon(new OrderBalloon(seatKind, maxSlots));
    if (const Step* step = getCurrentStep()) {
        balloon->fillFromStep(*step);
        balloon->refresh(step->getProductNames().size());
    }
    return balloon;
}

void Order::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Step", state))
        Step::registerLuaClass(state);
    if (!Ovra::hasLuaClass("OrderBalloon", state))
        OrderBalloon::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("Order", state, "LuaObject");
    if (cls.isNil())
        return;
    Ovra::requireSelf(Ovra::bindGetter(cls, "currentStep", nullptr, &Order::getCurrentStep));
}

} // namespace Cuv
