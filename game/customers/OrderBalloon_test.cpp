// Tests of the order balloon: rows by seat kind, the slots filled from a step up to the slot
// limit, the grid centred in the painted frame, the truncation mark in the grid's last cell,
// the frame asked of the painter, and the balloon an order makes.
#include "customers/OrderBalloon.h"

#include "customers/Order.h"
#include "customers/Step.h"
#include "scene/Sprite.h"
#include "testing/BalloonTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::PointF;
using Ovra::SmartPtr;

class OrderBalloonTest : public Testing::BalloonArtFixture
{
protected:
    void SetUp() override
    {
        BalloonArtFixture::SetUp();
        addSolid("order_truncate", 10, 10, 0xFF0000FFu);
    }

    static std::shared_ptr<Step> wanting(int count)
    {
        auto step = std::make_shared<Step>();
        for (int i = 0; i < count; ++i)
            step->addProduct("dish" + std::to_string(i));
        return step;
    }
    static SmartPtr<OrderBalloon> filled(int seatKind, int maxSlots, int wanted, int columns = 0)
    {
        SmartPtr<OrderBalloon> balloon(new OrderBalloon(seatKind, maxSlots));
        if (columns != 0)
            balloon->setColumns(columns);
        balloon->fillFromStep(*wanting(wanted));
        balloon->refresh(wanted);
        return balloon;
    }
    // Where a sprite stands in the balloon: below the slots node, which stands at the top
    // middle of the balloon's picture.
    static PointF inBalloon(const OrderBalloon& balloon, const Ovra::Sprite& sprite)
    {
        const Ovra::GameNode& slots = *balloon.getSlotsNode();
        return {balloon.getAnchor().x + slots.getX() + sprite.getX(),
                balloon.getAnchor().y + slots.getY() + sprite.getY()};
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
    // Scripts get the balloon of a group at a table, with their own slot limit.
    const SmartPtr<OrderBalloon> made(new OrderBalloon());
    EXPECT_EQ(made->getColumns(), 2);
    EXPECT_EQ(made->getMaxSlotCount(), 6);
    made->setup(eval("{ maxSlotCount = 3.7 }"));
    EXPECT_EQ(made->getMaxSlotCount(), 3);
    made->setup(eval("{ maxSlotCount = 'many' }"));
    EXPECT_EQ(made->getMaxSlotCount(), 3);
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
        const SmartPtr<OrderBalloon> balloon = filled(1, c.maxSlots, c.wanted);
        ASSERT_EQ(balloon->getSlots().size(), c.slots) << what;
        int visible = 0;
        for (const SmartPtr<Ovra::Sprite>& slot : balloon->getSlots()) {
            EXPECT_EQ(slot->getParent(), balloon->getSlotsNode()) << what;
            visible += slot->isVisible();
        }
        EXPECT_EQ(visible, c.visible) << what;
        EXPECT_EQ(balloon->isTruncated(), c.wanted > c.maxSlots) << what;
        const Ovra::Sprite* mark = balloon->getTruncationSprite();
        EXPECT_EQ(mark && mark->isVisible(), c.wanted > c.maxSlots) << what;
    }
}

TEST_F(OrderBalloonTest, IconsStandOnAGridCentredInTheFrame)
{
    struct Case
    {
        const char* what;
        int seatKind, maxSlots, wanted, columns;
        // Icon centres, x then y in the balloon's picture; the mark's when it shows.
        std::vector<PointF> icons;
        bool mark;
        PointF markAt;
    };
    // The frame: 8-pixel tiles round the grid plus 32 each side; the tip hangs 8 below it.
    const Case cases[] = {
        // 178 × 64 asked, 184 wide painted: the row of four centred on 92, 38 apart.
        {"one row of four", 0, 6, 4, 0, {{35, 32}, {73, 32}, {111, 32}, {149, 32}}, false, {}},
        // 102 × 140 asked, 104 × 144 painted: three rows 2, 2, 1 centred in the frame.
        {"2, 2, 1 at a table", 1, 6, 5, 0, {{33, 34}, {71, 34}, {33, 72}, {71, 72}, {33, 110}}, false, {}},
        {"eight in six slots",
         1,
         6,
         8,
         2,
         {{33, 34}, {71, 34}, {33, 72}, {71, 72}, {33, 110}},
         true,
         {71, 110}},
        // Five slots: the fifth cell (third row, left) gives way, the mark takes the last cell.
        {"seven in five slots", 1, 5, 7, 2, {{33, 34}, {71, 34}, {33, 72}, {71, 72}}, true, {71, 110}},
        {"exactly six",
         0,
         6,
         6,
         0,
         {{33, 32}, {71, 32}, {109, 32}, {147, 32}, {185, 32}, {223, 32}},
         false,
         {}},
        {"no slots", 1, 0, 3, 0, {}, true, {32, 32}},
    };
    for (const Case& c : cases) {
        const SmartPtr<OrderBalloon> balloon = filled(c.seatKind, c.maxSlots, c.wanted, c.columns);
        std::vector<PointF> shown;
        for (const SmartPtr<Ovra::Sprite>& slot : balloon->getSlots())
            if (slot->isVisible())
                shown.push_back(inBalloon(*balloon, *slot));
        EXPECT_EQ(shown, c.icons) << c.what;
        const Ovra::Sprite* mark = balloon->getTruncationSprite();
        ASSERT_EQ(mark && mark->isVisible(), c.mark) << c.what;
        if (c.mark) {
            EXPECT_EQ(inBalloon(*balloon, *mark), c.markAt) << c.what;
            EXPECT_EQ(mark->getImage(), images["order_truncate"]) << c.what;
        }
    }
}

TEST_F(OrderBalloonTest, FrameRequestsComeFromTheGridUnlessGivenOutright)
{
    struct Case
    {
        int icons, columns;
        int frameWidth, frameHeight;
        int paintedHeight;
    };
    const Case cases[] = {
        {1, 2, 64, 64, 64},
        {2, 2, 102, 64, 64},
        {4, 2, 102, 102, 104},
        {0, 2, 64, 64, 64},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.icons) + " icons";
        const SmartPtr<OrderBalloon> balloon(new OrderBalloon(1, 6));
        for (int i = 0; i < c.icons; ++i)
            balloon->addSlot(nullptr);
        balloon->refresh(c.icons);
        EXPECT_EQ(balloon->getFrameWidth(), c.frameWidth) << what;
        EXPECT_EQ(balloon->getFrameHeight(), c.frameHeight) << what;
        EXPECT_EQ(balloon->getPaintedFrameHeight(), c.paintedHeight) << what;
        EXPECT_EQ(balloon->getTipType(), TipPoint) << what;
        ASSERT_TRUE(balloon->getImage()) << what;
    }

    // The tray's strip: an explicit frame whatever the icons.
    const SmartPtr<OrderBalloon> strip(new OrderBalloon(1, 6));
    strip->rebuildFrame(TipPoint, 60, 110);
    for (int i = 0; i < 3; ++i)
        strip->addSlot(nullptr);
    EXPECT_EQ(strip->getFrameWidth(), 110);
    EXPECT_EQ(strip->getFrameHeight(), 60);
    // 110 rounds up to 112, 60 to 64; the tip hangs 8 below.
    EXPECT_FLOAT_EQ(strip->getWidth(), 112.0f);
    EXPECT_FLOAT_EQ(strip->getHeight(), 72.0f);
    EXPECT_EQ(strip->getPaintedFrameHeight(), 64);
}

TEST_F(OrderBalloonTest, WithoutArtTheBalloonKeepsItsPictureAndStillLaysOut)
{
    images.clear();
    const SmartPtr<OrderBalloon> balloon = filled(0, 6, 2);
    EXPECT_EQ(balloon->getImage(), nullptr);
    EXPECT_EQ(balloon->getPaintedFrameHeight(), 0);
    ASSERT_EQ(balloon->getSlots().size(), 2);
    EXPECT_EQ(balloon->getSlots()[0]->getX(), -19.0f);
    EXPECT_EQ(balloon->getSlots()[1]->getX(), 19.0f);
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
    EXPECT_TRUE(balloon->getImage()) << "framed";
}

} // namespace
} // namespace Cuv
