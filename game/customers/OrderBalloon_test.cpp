// Tests of the order balloon as far as it stands: rows by seat kind, the slots filled from a
// step up to the slot limit, the truncation on refresh, and the balloon an order makes.
#include "customers/OrderBalloon.h"

#include "customers/Order.h"
#include "customers/Step.h"
#include "scene/Sprite.h"
#include "testing/ClassBridgeTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

class OrderBalloonTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Order::registerLuaClass(m_state.get());
    }

    static std::shared_ptr<Step> wanting(int count)
    {
        auto step = std::make_shared<Step>();
        for (int i = 0; i < count; ++i)
            step->addProduct("dish" + std::to_string(i));
        return step;
    }
};

TEST_F(OrderBalloonTest, SeatKindChoosesTheRowLength)
{
    struct Case
    {
        int seatKind;
        int columns;
    };
    for (const Case& c : {Case{0, 6}, Case{1, 2}, Case{2, -1}, Case{-1, -1}}) {
        const SmartPtr<OrderBalloon> balloon(new OrderBalloon(c.seatKind, 6));
        EXPECT_EQ(balloon->getColumns(), c.columns) << c.seatKind;
        EXPECT_EQ(balloon->getAnchor().type, Ovra::Anchor::Bottom) << c.seatKind;
        EXPECT_EQ(balloon->getSlotsNode()->getParent(), balloon.get()) << c.seatKind;
        EXPECT_EQ(balloon->getCount(), -1) << c.seatKind;
    }
}

TEST_F(OrderBalloonTest, SlotsStopAtTheLimitAndTheLastGivesWayWhenMoreAreWanted)
{
    struct Case
    {
        int wanted;
        int maxSlots;
        int slots;
        int visible;
    };
    const Case cases[] = {
        {4, 6, 4, 4},
        {6, 6, 6, 6},
        {8, 6, 6, 5},
        // The limit is tested after each slot, so one is made; the refresh hides it.
        {1, 0, 1, 0},
        {0, 6, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.wanted) + " of " + std::to_string(c.maxSlots);
        const SmartPtr<OrderBalloon> balloon(new OrderBalloon(1, c.maxSlots));
        balloon->fillFromStep(*wanting(c.wanted));
        balloon->refresh(c.wanted);
        ASSERT_EQ(balloon->getSlots().size(), c.slots) << what;
        int visible = 0;
        for (const SmartPtr<Ovra::Sprite>& slot : balloon->getSlots()) {
            EXPECT_EQ(slot->getParent(), balloon->getSlotsNode()) << what;
            visible += slot->isVisible();
        }
        EXPECT_EQ(visible, c.visible) << what;
        EXPECT_EQ(balloon->isTruncated(), c.wanted > c.maxSlots) << what;
    }
}

TEST_F(OrderBalloonTest, OrderMakesItsBalloonFromTheCurrentStep)
{
    Order order;
    const SmartPtr<OrderBalloon> none = order.createBalloon(1, 4);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->getSlots().empty());
    EXPECT_EQ(none->getCount(), -1) << "no current step, no refresh";

    order.addEmptyStep();
    order.getCurrentStep()->addProduct("soup");
    order.getCurrentStep()->addProduct("#tea");
    const SmartPtr<OrderBalloon> balloon = order.createBalloon(0, 4);
    EXPECT_EQ(balloon->getColumns(), 6);
    EXPECT_EQ(balloon->getMaxSlotCount(), 4);
    EXPECT_EQ(balloon->getSlots().size(), 2);
    EXPECT_EQ(balloon->getCount(), 2);
    // Names are kept in the tray's form, with one leading "#".
    const auto& names = order.getCurrentStep()->getProductNames();
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names[0], Ovra::utf8string("#soup"));
    EXPECT_EQ(names[1], Ovra::utf8string("#tea"));
}

} // namespace
} // namespace Cuv
