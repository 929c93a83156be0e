// Tests of the order as far as it stands: its steps and the current one, natively and from Lua.
#include "customers/Order.h"

#include "customers/Step.h"
#include "testing/ClassBridgeTesting.h"

#include <gtest/gtest.h>

#include <memory>

namespace Cuv {
namespace {

class OrderTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Order::registerLuaClass(m_state.get());
    }
};

TEST_F(OrderTest, CurrentStepExistsOnlyInsideTheSteps)
{
    auto order = std::make_shared<Order>();
    m_state->getGlobal("order") = order->getLuaObject();
    EXPECT_EQ(order->getCurrentStep(), nullptr);
    EXPECT_TRUE(eval("order.currentStep == nil").toBool());
    order->addEmptyStep();
    order->addEmptyStep();
    struct Case
    {
        int index;
        int step; // -1: none
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2, -1}, {-1, -1}, {5, -1}};
    for (const Case& c : cases) {
        order->setCurrentStepIndex(c.index);
        Step* expected = c.step < 0 ? nullptr : order->getSteps()[c.step].get();
        EXPECT_EQ(order->getCurrentStep(), expected) << c.index;
        EXPECT_EQ(eval("order.currentStep == nil").toBool(), expected == nullptr) << c.index;
    }
    order->setCurrentStepIndex(1);
    EXPECT_TRUE(
        eval("getmetatable(order.currentStep) == getClass('Step') and order.currentStep.numProducts == 0")
            .toBool());
}

} // namespace
} // namespace Cuv
