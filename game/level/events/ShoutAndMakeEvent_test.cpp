// Tests of the shout-and-make event: its orders and their product names, "addOrder", and the
// order balloon "updateOrderOverhead" shows over an object or takes away.
#include "level/events/ShoutAndMakeEvent.h"

#include "customers/Order.h"
#include "customers/OrderBalloon.h"
#include "customers/Step.h"
#include "objects/Object.h"
#include "testing/SpriteExtChildrenTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// Gives each test one event, known to Lua as e, and one object in the game layer, known as o, so
// that the balloon calls can be made from script as a level would make them.
class ShoutAndMakeEventTest : public Testing::SpriteExtChildrenFixture
{
protected:
    void SetUp() override
    {
        SpriteExtChildrenFixture::SetUp();
        Object::registerLuaClass(m_state.get());
        ShoutAndMakeEvent::registerLuaClass(m_state.get());
        // The order sound has to exist for samplesPlayed to count it.
        addSound("SOUND_CUSTOMER_ORDERS");
        event = std::make_shared<ShoutAndMakeEvent>();
        m_state->getGlobal("e") = event->getLuaObject();
        object = SmartPtr<Object>(new Object());
        object->setup(eval("{}"));
        object->setXYZ(300.0f, 400.0f, 0.0f);
        gameLayer->adoptChild(object.get());
        m_state->getGlobal("o") = object->getLuaObject();
    }
    void TearDown() override
    {
        // The globals are emptied while the Lua state is still there and before the native event
        // and object are released.
        run("e = nil; o = nil; order = nil");
        object->setObsolete(true);
        object = SmartPtr<Object>();
        event.reset();
        SpriteExtChildrenFixture::TearDown();
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (const Ovra::utf8string& name : event->getProductNames())
            out.push_back(name.bytes());
        return out;
    }
    // A new order of the event whose current step wants the products.
    Order* orderWanting(std::initializer_list<const char*> products)
    {
        // The pointer is borrowed from the event and is valid until the event is reset.
        Order* order = event->addOrder();
        for (const char* product : products)
            order->getCurrentStep()->addProduct(product);
        return order;
    }
    // Null both when nothing is overhead and when the overhead is some other sprite, so a non-null
    // answer also proves the kind.
    OrderBalloon* balloon() const { return dynamic_cast<OrderBalloon*>(object->getOverhead().get()); }

    std::shared_ptr<ShoutAndMakeEvent> event;
    SmartPtr<Object> object;
};

TEST_F(ShoutAndMakeEventTest, ProductNamesAreTheOrdersCurrentStepsWhateverTheScriptSays)
{
    // The override lives in the event's Lua table. The native getProductNames does not call it, so
    // the native list is still empty while the script gets its cake.
    run("function e:getProductNames() return { 'cake' } end");
    EXPECT_TRUE(names().empty());
    EXPECT_TRUE(eval("e:getProductNames()[1] == 'cake'").toBool()) << "the script's own list stays its own";

    orderWanting({"pie", "cake"});
    orderWanting({"cake"});
    // An order whose current step lies outside its steps adds nothing.
    orderWanting({"tart"})->setCurrentStepIndex(1);
    // Names come back with a leading '#', the cake wanted twice appears twice, and the tart is
    // missing because index 1 is past that order's single step.
    EXPECT_EQ(names(), (std::vector<std::string>{"#pie", "#cake", "#cake"}));
}

TEST_F(ShoutAndMakeEventTest, AddOrderGivesAnOrderWithOneEmptyStepKeptByTheEvent)
{
    run("order = e:addOrder() second = e:addOrder()");
    EXPECT_TRUE(eval("getmetatable(order) == getClass('Order') and order ~= second").toBool());
    EXPECT_TRUE(eval("order.currentStep ~= nil and order.currentStep.numProducts == 0").toBool());
    ASSERT_EQ(event->getOrders().size(), 2);
    EXPECT_EQ(event->getOrders()[0]->getSteps().size(), 1);
    EXPECT_TRUE(eval("getmetatable(e) == getClass('ShoutAndMakeEvent') and e:onClick() == false").toBool());
    // Kept by the event alone: the order's table dies with it.
    run("second = nil");
    // The script still holds order here, yet its table is marked deleted: a reference from Lua
    // does not keep the native order alive.
    event.reset();
    EXPECT_TRUE(eval("order.__deleted == true").toBool());
}

TEST_F(ShoutAndMakeEventTest, TheBalloonShowsTheCurrentStepWithTheGivenSlotCounts)
{
    struct Case
    {
        const char* extra; // more keys of the table
        int maxSlots;
        int columns;
    };
    // A string or a boolean counts as no number and gives the defaults 10 and 2, even when the
    // string reads '4'. Fractions are cut toward zero, and 1e300 is held at the largest int.
    const Case cases[] = {
        {"orderMaxHorizontalSlotCount = 2", 10, 2},
        {"orderMaxSlotCount = '4', orderMaxHorizontalSlotCount = true", 10, 2},
        {"orderMaxSlotCount = 4.9, orderMaxHorizontalSlotCount = -1.5", 4, -1},
        {"orderMaxSlotCount = 1e300", 2147483647, 2},
    };
    run("order = nil");
    Order* order = orderWanting({"cake", "pie", "tart"});
    m_state->getGlobal("order") = order->getLuaObject();
    for (const Case& c : cases) {
        run(("e:updateOrderOverhead{ obj = o, order = order, " + std::string(c.extra) + " }").c_str());
        // Fetched anew in each pass, as every call puts a fresh balloon over the object.
        OrderBalloon* shown = balloon();
        ASSERT_NE(shown, nullptr) << c.extra;
        EXPECT_EQ(shown->getMaxSlotCount(), c.maxSlots) << c.extra;
        EXPECT_EQ(shown->getColumns(), c.columns) << c.extra;
        EXPECT_EQ(shown->getCount(), 3) << c.extra;
        EXPECT_EQ(shown->getParent(), object.get()) << c.extra;
        // samplesPlayed counts from the last time it was asked, so each pass expects 1 and not a
        // growing total.
        EXPECT_EQ(samplesPlayed(), 1) << c.extra << ": the order sound, once";
    }
}

TEST_F(ShoutAndMakeEventTest, NothingToShowPopsTheOverheadOut)
{
    struct Case
    {
        const char* call;
    };
    const Case cases[] = {
        {"e:updateOrderOverhead{ obj = o, order = order }"},
        {"e:updateOrderOverhead{ obj = o }"},
        // An order that is no Order counts as none.
        {"e:updateOrderOverhead{ obj = o, order = o }"},
    };
    Order* order = event->addOrder();
    m_state->getGlobal("order") = order->getLuaObject();
    // The order grows by one step a pass. The first fills step 0 and moves on to the empty step 1;
    // the second fills step 1 and moves to step 2. So each pass starts with a balloon to show and
    // ends with nothing to want.
    for (const Case& c : cases) {
        order->getCurrentStep()->addProduct("cake");
        run("e:updateOrderOverhead{ obj = o, order = order }");
        // A strong reference, so the balloon can still be asked for its parent after the object
        // has let go of it.
        const SmartPtr<SpriteExt> shown = object->getOverhead();
        ASSERT_TRUE(shown) << c.call;
        samplesPlayed();
        // Popped in fully: one still at scale 0 would simply go.
        runMs(1000);
        // The same order, now with an empty current step.
        order->addEmptyStep();
        // The new step was added at the end, so one further is exactly the empty one.
        order->setCurrentStepIndex(order->getCurrentStepIndex() + 1);
        run(c.call);
        EXPECT_FALSE(object->getOverhead()) << c.call;
        // The sound belongs to showing an order; taking the balloon away is silent.
        EXPECT_EQ(samplesPlayed(), 0) << c.call;
        // Popped out first, gone afterwards.
        EXPECT_FALSE(shown->isObsolete()) << c.call;
        // Time for the popping out to finish; only then has the balloon left its parent.
        runMs(1000);
        EXPECT_FALSE(shown->getParent()) << c.call;
    }
}

// The object is missing, of another class, a table with no native object behind it, or the
// argument is no table at all. In each case the balloon already there must stay the very same one,
// with no sound.
TEST_F(ShoutAndMakeEventTest, WithoutAnObjectNothingChanges)
{
    Order* order = orderWanting({"cake"});
    m_state->getGlobal("order") = order->getLuaObject();
    run("e:updateOrderOverhead{ obj = o, order = order }");
    // Throws away the count from the first balloon, so that the zeros below speak for the calls in
    // the loop alone.
    samplesPlayed();
    const SmartPtr<SpriteExt> shown = object->getOverhead();
    ASSERT_TRUE(shown);
    for (const char* call :
         {"e:updateOrderOverhead{ order = order }", "e:updateOrderOverhead{ obj = e, order = order }",
          "e:updateOrderOverhead{ obj = {}, order = order }", "e:updateOrderOverhead(5)"}) {
        run(call);
        EXPECT_EQ(object->getOverhead(), shown) << call;
        EXPECT_EQ(samplesPlayed(), 0) << call;
    }
}

} // namespace
} // namespace Cuv
