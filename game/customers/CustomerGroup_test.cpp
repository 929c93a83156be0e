// Tests of the customer group: creation from a description with a fake level script (the
// customers, the order and its triggers, the seat kinds, the start mood, the first mood-drop
// time), its properties, the frame's pruning, the table it borrows, the animation it plays on
// its customers, and what its destruction does to the customers.
#include "customers/CustomerGroup.h"

#include "actors/Customer.h"
#include "core/DebugLog.h"
#include "customers/Order.h"
#include "customers/Step.h"
#include "kitchen/Chair.h"
#include "kitchen/Table.h"
#include "testing/SpriteExtChildrenTesting.h"

#include <gtest/gtest.h>

#include <string>

namespace Cuv {
namespace {

using Ovra::LuaVar;
using Ovra::SmartPtr;
using Ovra::utf8string;

// Each test gets a fresh level whose script functions write to the Lua global "log", so a test can
// compare the calls a group made, and their order, as one string.
class CustomerGroupTest : public Testing::SpriteExtChildrenFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first: the Lua state, the factory and the level used below come
        // from it.
        SpriteExtChildrenFixture::SetUp();
        Level::registerLuaClass(m_state.get());
        m_factory->registerFactory("Customer", std::make_shared<Customer::_Factory>());
        m_factory->registerFactory("CustomerGroup", std::make_shared<CustomerGroup::_Factory>());
        m_factory->registerFactory("Table", std::make_shared<Table::_Factory>());
        m_factory->registerFactory("Object", std::make_shared<Object::_Factory>());
        // Orders are held by shared_ptr and made through createShared, hence the shared
        // registration, unlike the sprites above.
        m_factory->registerSharedFactory("Order", std::make_shared<Order::_Factory>());
        Chair::registerLuaClass(m_state.get());
        // An empty idle animation keeps customers from needing images for it; TearDown takes it
        // off the class again.
        run("getClass('CuvCharacter').playIdleAnimation = function() end");
        installScript();
    }
    void TearDown() override
    {
        // The Lua globals and the kept groups are let go while the Lua state and the level still
        // exist; the base TearDown must come last.
        run("log = nil; g = nil; getClass('CuvCharacter').playIdleAnimation = nil");
        groups.clear();
        SpriteExtChildrenFixture::TearDown();
    }
    // The level's "createOrder" hands back two steps and records its arguments; its
    // "fireTrigger" records each trigger.
    void installScript()
    {
        // Returns a plain description without a class, so the tests also cover turning one into an
        // Order. A missing main customer is logged as nil instead of raising an error.
        level->getLuaObject()["createOrder"] =
            eval("function(self, steps, size, main)"
                 "  log[#log + 1] = 'createOrder ' .. tostring(steps) .. ' ' .. tostring(size) .. ' '"
                 "    .. tostring(main and main.name)"
                 "  return { steps = { { '#pie' }, { '#tea' } } } end");
        // Logs true only if the group passed is the very object in "g", which is why make sets
        // that global before the setup.
        level->getLuaObject()["fireTrigger"] =
            eval("function(self, name, order, group) log[#log + 1] = name .. ' ' .. tostring(group == g) end");
        run("log = {}");
    }
    // An empty log gives an empty string, which tests use to show that the level was asked for
    // nothing.
    std::string logged() { return eval("table.concat(log, ', ')").toString().bytes(); }

    // The group made by the factory from the description, known to Lua as "g" while it is set
    // up, in the level.
    SmartPtr<CustomerGroup> make(const std::string& desc)
    {
        run("g = nil");
        const LuaVar description = eval(("{ class = 'CustomerGroup', " + desc + " }").c_str());
        // Constructed directly and set up by hand, which leaves room to publish "g" and adopt the
        // group first. The triggers fire inside setup, so doing either later would change what
        // they see.
        SmartPtr<CustomerGroup> group(new CustomerGroup());
        m_state->getGlobal("g") = group->getLuaObject();
        level->adoptChild(group.get());
        group->setup(description);
        groups.push_back(group);
        return group;
    }

    // Keeps the groups alive after a test drops its own pointer; a test about destruction has to
    // clear this list itself.
    std::vector<SmartPtr<CustomerGroup>> groups;
};

// Has no trailing comma, so a test appends further fields as ", key = value".
constexpr const char* TwoCustomers =
    "customers = { { class = 'Customer', name = 'ann' }, { class = 'Customer', name = 'bob' } }";

TEST_F(CustomerGroupTest, WithoutCustomersTheGroupIsObsoleteWithoutOrder)
{
    // Three ways to end up with no customer: an empty list, no list, and an entry whose class has
    // no factory.
    for (const char* desc : {"customers = {}", "place = 'table'", "customers = { { class = 'Nothing' } }"}) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const SmartPtr<CustomerGroup> group = make(desc);
        ::testing::internal::GetCapturedStdout();
        ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(group->isObsolete()) << desc;
        EXPECT_EQ(group->getOrder(), nullptr) << desc;
        // Neither createOrder nor a trigger ran.
        EXPECT_EQ(logged(), "") << desc;
    }
}

TEST_F(CustomerGroupTest, CustomersAreBuiltThroughTheLevelAndBound)
{
    // The two numbers reach the script as createOrder's arguments, logged below as "createOrder 2
    // 3 ann".
    const SmartPtr<CustomerGroup> group = make(std::string(TwoCustomers) + ", orderSteps = 2, orderSize = 3");
    EXPECT_FALSE(group->isObsolete());
    EXPECT_EQ(group->getState(), "Entered");
    ASSERT_EQ(group->getSize(), 2);
    Customer* main = group->getMain();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->getName(), "ann");
    // The customers are children of the game layer, not of the group, which only refers to them.
    EXPECT_EQ(main->getParent(), gameLayer.get());
    EXPECT_EQ(main->getGroup(), group.get());
    EXPECT_TRUE(eval("g.customers[1] == g.main and g.customers[2].name == 'bob' and #g.customers == 2").toBool());
    EXPECT_TRUE(eval("g.customers[2].group == g").toBool());

    // A counter group: both triggers with the group, the order from the script's description.
    EXPECT_EQ(logged(), "createOrder 2 3 ann, orderCreated true, counterOrderCreated true");
    ASSERT_NE(group->getOrder(), nullptr);
    EXPECT_EQ(group->getOrder()->getSteps().size(), 2);
    // With no place given the kind is 0, and the overhead object is then the main customer.
    EXPECT_TRUE(eval("g.order ~= nil and g.groupKind == 0 and g.overheadObject == g.main").toBool());

    // Once in place, it looks out.
    run("g:onInitialized()");
    EXPECT_EQ(group->getState(), "Lookout");
}

TEST_F(CustomerGroupTest, SeatKindsChooseTheTriggersAndTheFirstMoodDropTime)
{
    struct Case
    {
        const char* place;
        float tableMultiplier; // 0: no value
        float queueMultiplier;
        int kind;
        const char* triggers;
        int duration;
    };
    // moodDropTime is cut from 1003.9 to 1003 before it is multiplied. At a table 1003 x 2.5 =
    // 2507.5 rounds to the even 2508, while at a counter the same product is cut to 2507. Without
    // a value the table doubles the time (2006) and the counter leaves it at 1003. Kind 2 uses
    // neither multiplier.
    const Case cases[] = {
        {"table", 2.5f, 2.5f, 1, "orderCreated true, tableOrderCreated true", 2508},
        {"counter", 2.5f, 2.5f, 0, "orderCreated true, counterOrderCreated true", 2507},
        {"disco", 2.5f, 2.5f, 2, "orderCreated true", 1003},
        {"table", 0.0f, 0.0f, 1, "orderCreated true, tableOrderCreated true", 2006},
        {"counter", 0.0f, 0.0f, 0, "orderCreated true, counterOrderCreated true", 1003},
        // Ties go to the even neighbour.
        {"table", 2.5f, 0.0f, 1, "orderCreated true, tableOrderCreated true", 2508},
        {"nowhere", 0.0f, 0.0f, 0, "orderCreated true, counterOrderCreated true", 1003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        // Values from the previous row would otherwise linger, and a row with 0 relies on the
        // multiplier being absent.
        level->values.clear();
        level->values["moodDropTime"] = 1003.9f;
        if (c.tableMultiplier > 0)
            level->values["tableStartMoodDropTimeMultiplier"] = c.tableMultiplier;
        if (c.queueMultiplier > 0)
            level->values["queueMoodDurationMultiplier"] = c.queueMultiplier;
        run("log = {}");
        const SmartPtr<CustomerGroup> group = make(std::string(TwoCustomers) + ", place = '" + c.place + "'");
        EXPECT_EQ(group->getGroupKind(), c.kind);
        // Skips the createOrder entry, which holds no comma itself, and the ", " after it, leaving
        // just the triggers.
        EXPECT_EQ(logged().substr(logged().find(',') + 2), c.triggers);
        EXPECT_EQ(group->getMoodTimer().getDuration(), c.duration);
        EXPECT_EQ(group->getMoodTimer().getTime(), 0);
        EXPECT_EQ(eval("g.moodTimer.duration").toNumber(), c.duration);
    }
    // A table of 1.5 gives 1505.5 as a float: to the even 1506.
    level->values["tableStartMoodDropTimeMultiplier"] = 1.5f;
    // 1003 x 1.5 = 1504.5, a tie that goes to the even 1504.
    level->values["moodDropTime"] = 1003.0f;
    EXPECT_EQ(make(std::string(TwoCustomers) + ", place = 'table'")->getMoodTimer().getDuration(), 1504);
}

TEST_F(CustomerGroupTest, StartMoodIsClampedAndMoodWritesOnlyTakeValidMoods)
{
    struct Case
    {
        const char* startMood;
        int mood;
    };
    // Numbers are truncated and clamped: 7 gives 4, 1.9 gives 1, -3 gives 0. The text '4' is no
    // number and leaves the default of 3.
    for (const Case& c : {Case{"7", 4}, Case{"1.9", 1}, Case{"-3", 0}, Case{"'4'", 3}}) {
        const SmartPtr<CustomerGroup> group = make(std::string(TwoCustomers) + ", startMood = " + c.startMood);
        EXPECT_EQ(group->getMood(), c.mood) << c.startMood;
    }
    const SmartPtr<CustomerGroup> group = make(TwoCustomers);
    // Unlike the start mood, a later write out of range is dropped, not clamped, so the mood stays
    // at 3.
    for (const char* ignored : {"-1", "5", "'2'", "nil"}) {
        run((std::string("g.mood = ") + ignored).c_str());
        EXPECT_EQ(group->getMood(), 3) << ignored;
    }
    run("g.mood = 4");
    EXPECT_EQ(group->getMood(), 4);
    EXPECT_EQ(eval("g.mood").toNumber(), 4);
}

TEST_F(CustomerGroupTest, AFailingCreateOrderGivesAnOrderWithoutSteps)
{
    // A script that raises an error, one that returns nothing, and no function at all: each still
    // leaves the group with an order, just an empty one.
    for (const char* script : {"function() error('no order') end", "function() return nil end", "nil"}) {
        level->getLuaObject()["createOrder"] = eval(script);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const SmartPtr<CustomerGroup> group = make(TwoCustomers);
        ::testing::internal::GetCapturedStdout();
        ::testing::internal::GetCapturedStderr();
        ASSERT_NE(group->getOrder(), nullptr) << script;
        EXPECT_EQ(group->getOrder()->getSteps().size(), 0) << script;
    }
    // A description's own order is taken as it is: nothing asked of the level.
    run("log = {}");
    // createOrder is still nil from the last round, so the single step can only come from the
    // description. The empty log shows that no trigger fires for such an order either.
    const SmartPtr<CustomerGroup> group = make(std::string(TwoCustomers) + ", order = { steps = { { '#pie' } } }");
    EXPECT_EQ(logged(), "");
    ASSERT_NE(group->getOrder(), nullptr);
    EXPECT_EQ(group->getOrder()->getSteps().size(), 1);
}

TEST_F(CustomerGroupTest, TheOrderPropertyTakesObjectsAndDescriptions)
{
    const SmartPtr<CustomerGroup> group = make(TwoCustomers);
    const std::shared_ptr<Order> before = group->getOrder();
    run("g.order = 5");
    EXPECT_EQ(group->getOrder(), before);
    // No class is given, so the setter fills in "Order"; three steps replace the two from the
    // level's script.
    run("o = Order and nil; g.order = { steps = { { '#a' }, { '#b' }, { '#c' } } }");
    ASSERT_NE(group->getOrder(), nullptr);
    EXPECT_EQ(group->getOrder()->getSteps().size(), 3);
    // Holds the order while the group briefly has another one. Writing its Lua object back must
    // give the same C++ object, not a copy.
    const std::shared_ptr<Order> kept = group->getOrder();
    run("local o = g.order; g.order = { steps = {} }; g.order = o");
    EXPECT_EQ(group->getOrder(), kept);
    // The __cpp field sends this table down the object path, where it leads to no order, so the
    // group's order is cleared.
    run("g.order = { __cpp = '<deleted>' }");
    EXPECT_EQ(group->getOrder(), nullptr);
}

TEST_F(CustomerGroupTest, TheTableIsSetByObjectOrNameOfATable)
{
    const SmartPtr<CustomerGroup> group = make(std::string(TwoCustomers) + ", place = 'table'");
    SmartPtr<Table> table(new Table());
    table->setName("T1");
    gameLayer->adoptChild(table.get());
    SmartPtr<Object> plain(new Object());
    plain->setName("shelf");
    gameLayer->adoptChild(plain.get());
    m_state->getGlobal("t") = table->getLuaObject();

    // The name is looked up through the level, which finds the table in the game layer. Assigning
    // links both sides, so the table knows its group too.
    run("g.table = 'T1'");
    EXPECT_EQ(group->getTable(), table.get());
    EXPECT_EQ(table->getGroup(), group.get());
    EXPECT_TRUE(eval("g.overheadObject == t").toBool());
    // 'shelf' names an object that is no table, 'nothing' names none, and g.main is an object of
    // the wrong class. None of them may disturb the table already set.
    for (const char* ignored : {"nil", "3", "'shelf'", "'nothing'", "g.main"}) {
        run((std::string("g.table = ") + ignored).c_str());
        EXPECT_EQ(group->getTable(), table.get()) << ignored;
    }

    // Releasing a table the group ate at leaves it dirty and free.
    table->updatePlate(Table::PlatesFull);
    group->releaseTable();
    EXPECT_EQ(group->getTable(), nullptr);
    EXPECT_EQ(table->getGroup(), nullptr);
    EXPECT_EQ(table->getPlateState(), Table::PlatesDirty);
    // A group of the table kind has no overhead object without its table; it doesn't fall back to
    // the main customer.
    EXPECT_TRUE(eval("g.table == nil and g.overheadObject == nil").toBool());

    // Another table replaces the first, which is let go.
    SmartPtr<Table> second(new Table());
    gameLayer->adoptChild(second.get());
    // The second assignment is made without a release in between, so assignTable itself has to
    // free the first table.
    group->assignTable(table.get());
    group->assignTable(second.get());
    EXPECT_EQ(table->getGroup(), nullptr);
    EXPECT_EQ(second->getGroup(), group.get());
    run("t = nil");
}

TEST_F(CustomerGroupTest, GoneCustomersLeaveTheListAndTheGroupGoesWithTheLast)
{
    const SmartPtr<CustomerGroup> group = make(TwoCustomers);
    // Held only for the call and let go before the frame runs, so the test doesn't keep the
    // customer alive.
    SmartPtr<Customer> first(group->getMain());
    first->setObsolete(true);
    first = nullptr;
    // Purged in this frame, dropped by the group in the next.
    runMs(20);
    // The remaining customer moves up and becomes the main one.
    ASSERT_EQ(group->getSize(), 1);
    ASSERT_NE(group->getMain(), nullptr);
    EXPECT_EQ(group->getMain()->getName(), "bob");
    EXPECT_FALSE(group->isObsolete());

    group->getMain()->setObsolete(true);
    runMs(30);
    EXPECT_EQ(group->getSize(), 0);
    // Obsolete, so purged.
    EXPECT_EQ(group->getParent(), nullptr);
}

TEST_F(CustomerGroupTest, TheStateTimerRunsUnlessDisabledOrInStory)
{
    const SmartPtr<CustomerGroup> group = make(TwoCustomers);
    group->getStateTimer().setDuration(100);
    group->tick(30);
    EXPECT_EQ(group->getStateTimer().getTime(), 30);
    // A story counter other than 0 holds the timer still without resetting it; the time stays at
    // 30 and goes on from there.
    level->setStoryCounter(1);
    group->tick(30);
    EXPECT_EQ(group->getStateTimer().getTime(), 30);
    level->setStoryCounter(0);
    run("g.stateTimerEnabled = false");
    group->tick(30);
    EXPECT_EQ(group->getStateTimer().getTime(), 30);
    run("g.stateTimerEnabled = true");
    // The first tick takes the time from 30 to 130, past the duration of 100 and not cut back to
    // it. The second adds nothing, since the timer has run out.
    group->tick(100);
    group->tick(100);
    // Expired: it stops there.
    EXPECT_EQ(group->getStateTimer().getTime(), 130);
}

TEST_F(CustomerGroupTest, StateChangesRunTheScriptHooksOnce)
{
    const SmartPtr<CustomerGroup> group = make(TwoCustomers);
    run("log = {}; g.onStateLeave = function(self, s) log[#log + 1] = 'leave ' .. s end;"
        "g.onStateEnter = function(self, s) log[#log + 1] = 'enter ' .. s end");
    // Stopped on purpose, so that the check at the end shows a state change starting it again.
    group->getStateTimer().setActive(false);
    // Repeating the current state runs no hook, so three writes log two changes. The last one
    // shows that a state name without special handling is accepted.
    run("g.state = 'Lookout'; g.state = 'Lookout'; g.state = 'Anything'");
    EXPECT_EQ(logged(), "leave Entered, enter Lookout, leave Lookout, enter Anything");
    EXPECT_TRUE(group->getStateTimer().isActive());
    EXPECT_EQ(eval("g.state").toString(), "Anything");
}

TEST_F(CustomerGroupTest, PlayAnimationPlaysOnEveryCustomerAtItsOwnFrameTime)
{
    const SmartPtr<CustomerGroup> group = make(TwoCustomers);
    Customer* ann = group->getMain();
    SmartPtr<Customer> bob(dynamic_cast<Customer*>(eval("g.customers[2]").toCppObject()));
    ASSERT_NE(bob, nullptr);
    for (Customer* who : {ann, bob.get()}) {
        // Section, base name, animation and direction together select the image: "cust1" playing
        // "eat" needs "cust1_eat_down" in "chars".
        who->setDefaultSection("chars");
        who->setBaseAnimation("cust1");
    }
    addLevelImage("chars", "cust1_eat_down", 4);
    addLevelImage("chars", "cust1_drink_down", 4);
    level->values.clear();
    // The frame time is given by name, so the 90 must come from this level value and not from the
    // description.
    level->values["eatFrameTime"] = 90.0f;
    run("g:playAnimation({ animation = 'eat', cycles = 2, frameTime = 'eatFrameTime' })");
    EXPECT_EQ(ann->getCurrentAnimation().getName(), "eat");
    EXPECT_EQ(ann->getCurrentAnimation().getFrameTime(), 90);
    EXPECT_EQ(ann->getCurrentAnimation().getCycles(), 2);
    EXPECT_EQ(bob->getCurrentAnimation().getName(), "eat");
    // A bare name serves as the whole description and carries no frame time.
    run("g:playAnimation('drink')");
    EXPECT_EQ(bob->getCurrentAnimation().getName(), "drink");
}

TEST_F(CustomerGroupTest, DestructionMakesTheCustomersObsolete)
{
    SmartPtr<CustomerGroup> group = make(TwoCustomers);
    // Keeps the customer alive past the group, so its state can still be checked afterwards.
    SmartPtr<Customer> ann(group->getMain());
    // The group dies only once every holder lets go: this list, the Lua global, the local pointer,
    // and the level, which drops it as obsolete.
    groups.clear();
    group->setObsolete(true);
    run("g = nil");
    group = nullptr;
    runMs(10);
    EXPECT_TRUE(ann->isObsolete());
    // The link back is cleared too, so a customer that outlives its group holds no dangling
    // pointer.
    EXPECT_EQ(ann->getGroup(), nullptr);
}

TEST_F(CustomerGroupTest, AnEntryOfAnotherClassStaysInTheLevelUnbound)
{
    std::string log;
    // The sink writes to the local string by reference, so it must be taken off before that string
    // goes out of scope.
    Ovra::setDebugLogSink([&log](const utf8string& entry) { log += entry.bytes(); });
    const SmartPtr<CustomerGroup> group =
        make("customers = { { class = 'Object', name = 'odd' }, { class = 'Customer', name = 'ann' } }");
    Ovra::setDebugLogSink(nullptr);
    EXPECT_NE(log.find("made no Customer"), std::string::npos);
    // The rejected entry leaves no gap: the second entry becomes the first customer and the main
    // one.
    ASSERT_EQ(group->getSize(), 1);
    EXPECT_EQ(group->getMain()->getName(), "ann");
    // The odd object was already built into the level, and the group neither removes it nor marks
    // it obsolete; it merely gets no "group" field.
    Object* odd = level->getObject("odd");
    ASSERT_NE(odd, nullptr);
    EXPECT_FALSE(odd->isObsolete());
    EXPECT_TRUE(eval("#g.customers == 1").toBool());
    EXPECT_TRUE(LuaVar(Ovra::LuaTableRef(odd->getLuaObject(), "group").toLuaVar()).isNil());
}

} // namespace
} // namespace Cuv
