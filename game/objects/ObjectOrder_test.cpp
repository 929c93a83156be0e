// Tests of how an object comes by its order through the hooks of ObjectOrder, with a stand-in
// order: what the maker is asked and when, what scripts get as "order", the balloon the
// object shows for it, the order class registered before "Object", and an object with no
// maker. The customers' own order is tested with the customers.
#include "objects/ObjectOrder.h"

#include "lua/LuaClass.h"
#include "objects/Object.h"
#include "testing/SpriteExtChildrenTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// What the stand-in hooks were asked, in turn; reset by each test.
std::vector<std::string> g_standInCalls;

// An order that notes what it is asked and shows a plain sprite while wantsBalloon is set.
class StandInOrder : public ObjectOrder
{
public:
    StandInOrder() { setLuaClass("LuaObject"); }
    ~StandInOrder() override { g_standInCalls.push_back("gone " + std::to_string(id)); }

    SmartPtr<SpriteExt> createOverheadBalloon(int maxSlots, int columns) const override
    {
        g_standInCalls.push_back("balloon " + std::to_string(maxSlots) + "x" + std::to_string(columns));
        return wantsBalloon ? SmartPtr<SpriteExt>(new SpriteExt()) : SmartPtr<SpriteExt>();
    }

    int id = 0;
    bool wantsBalloon = false;
};

std::shared_ptr<ObjectOrder> makeStandInOrder(const Ovra::LuaVar& desc)
{
    static int made = 0;
    auto order = std::make_shared<StandInOrder>();
    order->id = ++made;
    order->wantsBalloon = desc.isTable();
    g_standInCalls.push_back("make " + desc.typeName().bytes() + " -> " + std::to_string(order->id));
    return order;
}

void registerStandInOrderClass(Ovra::LuaState* state)
{
    g_standInCalls.push_back(Ovra::hasLuaClass("Object", state) ? "register after Object" : "register");
    Ovra::createLuaClass("Order", state, "LuaObject");
}

class ObjectOrderHooksTest : public Testing::SpriteExtChildrenFixture
{
protected:
    void SetUp() override
    {
        SpriteExtChildrenFixture::SetUp();
        saved = std::exchange(objectOrders(), ObjectOrders{&makeStandInOrder, &registerStandInOrderClass});
        g_standInCalls.clear();
        addLevelImage("icons", "happy", 1, 10, 12);
    }
    void TearDown() override
    {
        run("o = nil; made = nil");
        for (const SmartPtr<Object>& object : objects)
            object->setObsolete(true);
        objects.clear();
        SpriteExtChildrenFixture::TearDown();
        objectOrders() = saved;
    }

    // A set-up object in the game layer, known to Lua as "o".
    Object* addObject()
    {
        SmartPtr<Object> object(new Object());
        object->setup(eval("{}"));
        gameLayer->adoptChild(object.get());
        m_state->getGlobal("o") = object->getLuaObject();
        objects.push_back(object);
        return object.get();
    }
    // The calls noted since the last look.
    static std::vector<std::string> calls() { return std::exchange(g_standInCalls, {}); }

    ObjectOrders saved;
    std::vector<SmartPtr<Object>> objects;
};

using Calls = std::vector<std::string>;

TEST_F(ObjectOrderHooksTest, RegisteringObjectRegistersTheOrderClassFirstAndOnlyOnce)
{
    Object::registerLuaClass(m_state.get());
    EXPECT_EQ(calls(), Calls{"register"});
    EXPECT_TRUE(Ovra::hasLuaClass("Order", m_state.get()));
    EXPECT_TRUE(Ovra::hasLuaClass("Object", m_state.get()));
    // "Object" is there already: nothing is registered again.
    Object::registerLuaClass(m_state.get());
    EXPECT_EQ(calls(), Calls{});
}

TEST_F(ObjectOrderHooksTest, TheSetUpAndCreateOrderAskTheMakerAndScriptsGetItsOrder)
{
    Object::registerLuaClass(m_state.get());
    calls();
    Object* object = addObject();
    // The set-up asks once, with no description.
    EXPECT_EQ(calls(), Calls{"make nil -> 1"});
    ASSERT_NE(object->getOrder(), nullptr);
    EXPECT_TRUE(eval("o.order ~= nil").toBool());
    EXPECT_EQ(eval("o.order"), object->getOrder()->getLuaObject());

    // A new order is made before the old one goes, and is the one scripts see from then on.
    run("made = o:createOrder({ step = 2 })");
    EXPECT_EQ(calls(), (Calls{"make table -> 2", "gone 1"}));
    EXPECT_EQ(eval("made"), object->getOrder()->getLuaObject());
    EXPECT_TRUE(eval("made == o.order").toBool());
    run("made = o:createOrder(false)");
    EXPECT_EQ(calls(), (Calls{"make boolean -> 3", "gone 2"}));
}

TEST_F(ObjectOrderHooksTest, TheOverheadIsTheBalloonTheOrderMakesWithTheObjectsSlotCounts)
{
    Object::registerLuaClass(m_state.get());
    Object* object = addObject();
    run("o.orderMaxSlotCount = 4 o.orderMaxHorizontalSlotCount = 3");
    // The set-up's order wants nothing: no balloon, and a shown overhead goes.
    object->createOverhead("happy:icons", nullptr, "", SpriteExt::PopNever);
    ASSERT_TRUE(object->getOverhead());
    calls();
    run("o:updateOrderOverhead()");
    EXPECT_EQ(calls(), Calls{"balloon 4x3"});
    EXPECT_FALSE(object->getOverhead());

    // An order with a balloon puts it over the object.
    run("o:createOrder({})");
    calls();
    run("o:updateOrderOverhead()");
    EXPECT_EQ(calls(), Calls{"balloon 4x3"});
    ASSERT_TRUE(object->getOverhead());
    EXPECT_EQ(object->getOverhead()->getParent(), object);

    // With no order at all the overhead goes, and no order is asked.
    object->showOrderOverhead(nullptr, 4, 3);
    EXPECT_EQ(calls(), Calls{});
    EXPECT_FALSE(object->getOverhead());
}

TEST_F(ObjectOrderHooksTest, WithoutHooksAnObjectOwnsNoOrderAndNoOrderClassIsRegistered)
{
    objectOrders() = ObjectOrders{};
    Object::registerLuaClass(m_state.get());
    EXPECT_FALSE(Ovra::hasLuaClass("Order", m_state.get()));
    EXPECT_TRUE(Ovra::hasLuaClass("Object", m_state.get()));
    Object* object = addObject();
    EXPECT_EQ(object->getOrder(), nullptr);
    EXPECT_TRUE(eval("o.order == nil and o:createOrder({}) == nil").toBool());
    // Without an order there is nothing to update: the overhead stays.
    object->createOverhead("happy:icons", nullptr, "", SpriteExt::PopNever);
    run("o:updateOrderOverhead()");
    EXPECT_TRUE(object->getOverhead());
    EXPECT_EQ(calls(), Calls{});
}

} // namespace
} // namespace Cuv
