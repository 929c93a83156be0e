// Tests of the object's order and balloons, beside the customers whose order it is: the order
// every object owns, its balloon shown as the object's overhead (popped in once, replaced
// without a pop, taken away for an empty step) and the message balloons kept at the object's
// top centre.
#include "objects/Object.h"

#include "customers/BalloonDialog.h"
#include "customers/Order.h"
#include "customers/OrderBalloon.h"
#include "customers/OrdersForObjects.h"
#include "customers/Step.h"
#include "objects/ObjectOrder.h"
#include "scene/Sprite.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/SpriteExtChildrenTesting.h"
#include "world/Level.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Cuv {
namespace {

using Ovra::PointF;
using Ovra::SmartPtr;

// The order the object owns, as the customers make it for objects.
Order* customersOrderOf(const Object& object)
{
    return dynamic_cast<Order*>(object.getOrder().get());
}

class ObjectOrderTest : public Testing::SpriteExtChildrenFixture
{
protected:
    void SetUp() override
    {
        SpriteExtChildrenFixture::SetUp();
        Object::registerLuaClass(m_state.get());
        BalloonDialog::registerLuaClass(m_state.get());
        addSound("SOUND_CUSTOMER_ORDERS");
        addLevelImage("icons", "happy", 1, 10, 12);
    }
    void TearDown() override
    {
        run("o = nil; b = nil");
        for (const SmartPtr<Object>& object : objects)
            object->setObsolete(true);
        objects.clear();
        SpriteExtChildrenFixture::TearDown();
    }

    // A set-up object in the game layer at ground (x, y), known to Lua as "o".
    Object* addObject(float x = 300.0f, float y = 400.0f)
    {
        SmartPtr<Object> object(new Object());
        object->setup(eval("{}"));
        object->setXYZ(x, y, 0.0f);
        gameLayer->adoptChild(object.get());
        m_state->getGlobal("o") = object->getLuaObject();
        objects.push_back(object);
        return object.get();
    }
    // The current step wants count products.
    static void want(Object& object, int count)
    {
        Step* step = customersOrderOf(object)->getCurrentStep();
        for (int i = 0; i < count; ++i)
            step->addProduct("burger" + std::to_string(i));
    }
    static OrderBalloon* balloonOf(const Object& object)
    {
        return dynamic_cast<OrderBalloon*>(object.getOverhead().get());
    }

    std::vector<SmartPtr<Object>> objects;
};

TEST_F(ObjectOrderTest, EmptyOrMissingStepTakesTheOverheadAwayWithoutSound)
{
    struct Case
    {
        const char* what;
        int stepIndex; // the current step index; only 0 is inside the one step
    };
    for (const Case& c : {Case{"empty step", 0}, Case{"no current step", 3}}) {
        Object* object = addObject();
        ASSERT_EQ(customersOrderOf(*object)->getSteps().size(), 1) << c.what;
        customersOrderOf(*object)->setCurrentStepIndex(c.stepIndex);
        object->createOverhead("happy:icons", nullptr, "", SpriteExt::PopNever);
        const SmartPtr<SpriteExt> shown = object->getOverhead();
        ASSERT_TRUE(shown) << c.what;
        run("o:updateOrderOverhead()");
        EXPECT_FALSE(object->getOverhead()) << c.what;
        EXPECT_EQ(samplesPlayed(), 0) << c.what;
        // It pops out, then leaves the tree.
        EXPECT_FALSE(shown->isObsolete()) << c.what;
        runMs(1000);
        EXPECT_FALSE(shown->getParent()) << c.what;
    }
}

TEST_F(ObjectOrderTest, BalloonShowsAtMostTheSlotCountInRowsOfTheHorizontalCount)
{
    struct Case
    {
        int wanted;
        int maxSlots;
        int columns;
        int slots;
        bool truncated; // the last slot gives way to the mark
    };
    const Case cases[] = {
        {3, 4, 2, 3, false},
        {4, 4, 3, 4, false},
        {5, 4, 2, 4, true},
        {1, 10, 2, 1, false},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.wanted) + " of " + std::to_string(c.maxSlots);
        Object* object = addObject();
        run(("o.orderMaxSlotCount = " + std::to_string(c.maxSlots) +
             " o.orderMaxHorizontalSlotCount = " + std::to_string(c.columns))
                .c_str());
        want(*object, c.wanted);
        run("o:updateOrderOverhead()");
        OrderBalloon* balloon = balloonOf(*object);
        ASSERT_NE(balloon, nullptr) << what;
        EXPECT_EQ(balloon->getMaxSlotCount(), c.maxSlots) << what;
        EXPECT_EQ(balloon->getColumns(), c.columns) << what;
        EXPECT_EQ(balloon->getCount(), c.wanted) << what;
        EXPECT_EQ(balloon->isTruncated(), c.truncated) << what;
        ASSERT_EQ(balloon->getSlots().size(), c.slots) << what;
        EXPECT_EQ(balloon->getSlots()[c.slots - 1]->isVisible(), !c.truncated) << what;
        EXPECT_EQ(balloon->getAnchor().type, Ovra::Anchor::Bottom) << what;
        EXPECT_EQ(balloon->getParent(), object) << what;
        EXPECT_EQ(samplesPlayed(), 1) << what << ": the order sound";
    }
}

TEST_F(ObjectOrderTest, FirstBalloonPopsInAndTheNextReplacesItWithoutAPop)
{
    Object* object = addObject();
    run("o.orderMaxSlotCount = 4");
    want(*object, 3);
    run("o:updateOrderOverhead()");
    const SmartPtr<SpriteExt> first = object->getOverhead();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getScaleX(), 0.0f) << "popping in";
    EXPECT_EQ(samplesPlayed(), 1);
    runMs(500);
    EXPECT_FLOAT_EQ(first->getScaleX(), 1.0f);

    run("o:updateOrderOverhead()");
    const SmartPtr<SpriteExt> second = object->getOverhead();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_FLOAT_EQ(second->getScaleX(), 1.0f) << "no pop";
    EXPECT_TRUE(first->isObsolete());
    EXPECT_EQ(samplesPlayed(), 1) << "the sound again";
}

TEST_F(ObjectOrderTest, CreateOrderReadsATruthyDescriptionElseAddsAnEmptyStep)
{
    struct Case
    {
        const char* call;
        int steps;
    };
    const Case cases[] = {
        {"o:createOrder(nil)", 1},
        {"o:createOrder(false)", 1},
        {"o:createOrder()", 1},
        {"o:createOrder({})", 0},
    };
    for (const Case& c : cases) {
        Object* object = addObject();
        run((std::string("made = ") + c.call).c_str());
        EXPECT_TRUE(eval("made == o.order and getmetatable(made) == getClass('Order')").toBool()) << c.call;
        EXPECT_EQ(customersOrderOf(*object)->getSteps().size(), c.steps) << c.call;
        // Without a step there is nothing to show.
        run("o:updateOrderOverhead()");
        EXPECT_FALSE(object->getOverhead()) << c.call;
    }
    run("made = nil");
}

TEST_F(ObjectOrderTest, MessageBalloonsStandAtTheTopCentreAndFollowTheObject)
{
    // 80 x 100 standing on its bottom centre: the anchor is (40, 100), so the point is (0, -94).
    Object* object = addObject(200.0f, 300.0f);
    object->setImage(addLevelImage("chars", "speaker", 1, 80, 100));
    object->setAnchorAlignment(Ovra::Anchor::Bottom);
    const PointF screen = object->getScreenLocation();

    struct Case
    {
        const char* what;
        PointF parentAt; // where the balloon's parent stands; none at (-1, -1)
        const char* luaOffset;
        PointF target; // relative to the object's screen location
    };
    const Case cases[] = {
        {"no parent", {-1.0f, -1.0f}, nullptr, {0.0f, -94.0f}},
        {"parent at (50, 20)", {50.0f, 20.0f}, nullptr, {-50.0f, -114.0f}},
        {"own offset", {-1.0f, -1.0f}, "{ x = 3, y = -7 }", {3.0f, -101.0f}},
    };
    for (const Case& c : cases) {
        SmartPtr<BalloonDialog> balloon(new BalloonDialog());
        SmartPtr<Ovra::GameNode> parent(new Ovra::GameNode());
        if (c.parentAt.x >= 0.0f) {
            parent->setLocation(c.parentAt.x, c.parentAt.y);
            m_runner->root().adoptChild(parent.get());
            parent->adoptChild(balloon.get());
        }
        m_state->getGlobal("b") = balloon->getLuaObject();
        if (c.luaOffset)
            run((std::string("b.offset = ") + c.luaOffset).c_str());
        run("o.messageDialogs = { 'text', b, 7 } o:calcMessagePosition()");
        const PointF expected{screen.x + c.target.x, screen.y + c.target.y};
        EXPECT_EQ(balloon->getTargetPoint(), expected) << c.what;
        // Without a painted frame the tip is at the balloon's origin, which stands on the point.
        EXPECT_EQ((PointF{balloon->getX(), balloon->getY()}), expected) << c.what;
        parent->setObsolete(true);
        balloon->setObsolete(true);
    }

    // Re-placing the object's children re-places the balloons.
    SmartPtr<BalloonDialog> balloon(new BalloonDialog());
    m_state->getGlobal("b") = balloon->getLuaObject();
    run("o.messageDialogs = { talk = b }");
    object->setXYZ(250.0f, 300.0f, 0.0f);
    EXPECT_EQ(balloon->getTargetPoint(), (PointF{screen.x + 50.0f, screen.y - 94.0f}));
    // A field that is no table places nothing.
    run("o.messageDialogs = 'b'");
    object->setXYZ(260.0f, 300.0f, 0.0f);
    EXPECT_EQ(balloon->getTargetPoint(), (PointF{screen.x + 50.0f, screen.y - 94.0f}));
    balloon->setObsolete(true);
}

// The order every object gets from its set-up, seen from native code and from scripts.
class ObjectOwnOrderTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Object::registerLuaClass(m_state.get());
        Level::registerLuaClass(m_state.get());
    }
    void TearDown() override
    {
        kept.clear();
        currentLevel = nullptr;
        ClassBridgeFixture::TearDown();
    }

    // An object kept for the test, set up from a description given as Lua and handed to
    // scripts as "o".
    Object* made(const char* desc)
    {
        SmartPtr<Object> object(new Object());
        kept.push_back(object);
        m_state->getGlobal("o") = object->getLuaObject();
        object->setup(eval(desc));
        return object.get();
    }

    std::vector<SmartPtr<Object>> kept;
};

TEST_F(ObjectOwnOrderTest, EverySetupLeavesAnOrderWithOneEmptyStep)
{
    const char* const descs[] = {"{ order = 'lunch' }", "nil", "{ x = 1, workPos = { 2, 3 } }", "{}"};
    for (const char* desc : descs) {
        Object* object = made(desc);
        ASSERT_NE(object->getOrder(), nullptr) << desc;
        ASSERT_NE(customersOrderOf(*object), nullptr) << desc << ": the customers' kind";
        ASSERT_EQ(customersOrderOf(*object)->getSteps().size(), 1) << desc;
        Step* step = customersOrderOf(*object)->getCurrentStep();
        ASSERT_NE(step, nullptr) << desc;
        EXPECT_TRUE(step->getProductNames().empty()) << desc;
        EXPECT_TRUE(step->getDeliveredProductNames().empty()) << desc;
    }
    EXPECT_TRUE(
        eval("getmetatable(o.order) == getClass('Order') and o.order.currentStep.numProducts == 0").toBool());

    // A new order replaces the old one; without a description it gets its empty step.
    run("first = o.order second = o:createOrder(false) third = o:createOrder()");
    EXPECT_TRUE(eval("first ~= second and second ~= third and o.order == third").toBool());
    EXPECT_TRUE(eval("third.currentStep ~= nil and first.__deleted and second.__deleted").toBool());
}

TEST_F(ObjectOwnOrderTest, TheCustomersFillInTheObjectsHooksWithTheirOrder)
{
    const ObjectOrders saved = std::exchange(objectOrders(), ObjectOrders{});
    connectObjectsToOrders();
    const ObjectOrders filled = objectOrders();
    objectOrders() = saved;
    EXPECT_EQ(filled.registerLuaClass, &Order::registerLuaClass);
    ASSERT_NE(filled.make, nullptr);

    struct Case
    {
        const char* desc;
        size_t steps;
        size_t products; // of the first step
    };
    const Case cases[] = {{"nil", 1, 0}, {"false", 1, 0}, {"{ 'tea', 'cake' }", 1, 2}, {"{}", 0, 0}};
    for (const Case& c : cases) {
        const std::shared_ptr<ObjectOrder> made = filled.make(eval(c.desc));
        auto* order = dynamic_cast<Order*>(made.get());
        ASSERT_NE(order, nullptr) << c.desc;
        ASSERT_EQ(order->getSteps().size(), c.steps) << c.desc;
        if (c.steps > 0) {
            EXPECT_EQ(order->getSteps()[0]->getProductNames().size(), c.products) << c.desc;
        }
    }
}

} // namespace
} // namespace Cuv
