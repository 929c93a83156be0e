// Order: its steps, the current one and the Lua class.
#include "customers/Order.h"

#include "customers/Step.h"
#include "lua/LuaClass.h"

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

void Order::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Step", state))
        Step::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("Order", state, "LuaObject");
    if (cls.isNil())
        return;
    Ovra::requireSelf(Ovra::bindGetter(cls, "currentStep", nullptr, &Order::getCurrentStep));
}

} // namespace Cuv
