// Tests of orders, steps and products through Lua, with a level of the test's own and its
// tray: names as stored, counted and removed; the delivery of the tray's products with the
// level's hooks; the description forms; and where delivered products go.
#include "customers/Order.h"

#include "actors/Customer.h"
#include "customers/CustomerGroup.h"
#include "customers/Step.h"
#include "kitchen/Table.h"
#include "kitchen/Tray.h"
#include "scene/Sprite.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/GameLevelFake.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::LuaVar;
using Ovra::SmartPtr;

// Drives orders and steps both natively and through Lua, against a fake level and a real tray. The
// fixture registers the classes, publishes the level and the order as Lua globals, and logs the
// triggers the level receives. Tests then replace the order with one wanting given names, fill the
// tray, and compare what is wanted and what is on the tray after a delivery. The C++ pointers and
// the Lua globals must name the same objects, so replacing the order also replaces its global.
class OrderTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Level::registerLuaClass(m_state.get());
        Tray::registerLuaClass(m_state.get());
        Table::registerLuaClass(m_state.get());
        Customer::registerLuaClass(m_state.get());
        CustomerGroup::registerLuaClass(m_state.get());
        Order::registerLuaClass(m_state.get());
        level = SmartPtr<Testing::GameLevelFake>(new Testing::GameLevelFake());
        // Steps find the level through this global pointer, so a test can take the level away by
        // clearing it alone while the Lua global stays.
        currentLevel = level;
        tray = SmartPtr<Tray>(new Tray());
        level->setTray(tray);
        m_state->getGlobal("level") = level->getLuaObject();
        // The level notes every trigger and delivery it is told of.
        run("log = {}"
            "function level:fireTrigger(name, delivered, ordered)"
            "  log[#log + 1] = table.concat({ 'trigger', name, delivered, ordered }, ' ') end");
        order = std::make_shared<Order>();
        m_state->getGlobal("order") = order->getLuaObject();
    }
    void TearDown() override
    {
        // The globals are cleared while the Lua state still runs, before the native references
        // below are dropped and the base fixture tears down.
        run("log = nil; order = nil; level = nil; group = nil");
        order = nullptr;
        currentLevel = nullptr;
        tray = nullptr;
        level = nullptr;
        ClassBridgeFixture::TearDown();
    }

    // An order of one step wanting the names.
    void want(const std::vector<const char*>& names)
    {
        // A new order rather than an emptied one, so delivered and ordered names from an earlier
        // case cannot leak into this one.
        order = std::make_shared<Order>();
        order->addEmptyStep();
        for (const char* name : names)
            order->getCurrentStep()->addProduct(name);
        // The global still names the previous order until it is set again.
        m_state->getGlobal("order") = order->getLuaObject();
    }
    void putOnTray(const std::vector<const char*>& names)
    {
        for (const char* name : names) {
            SmartPtr<Ovra::Sprite> product(new Ovra::Sprite());
            product->setName(name);
            tray->addProductContainer(product);
        }
    }
    std::vector<std::string> trayNames() const
    {
        std::vector<std::string> names;
        for (const SmartPtr<Ovra::Sprite>& product : tray->getProducts())
            names.push_back(product->getName().bytes());
        return names;
    }
    std::vector<std::string> strings(const char* expression)
    {
        std::vector<std::string> out;
        const LuaVar list = eval(expression);
        // Lua lists start at 1, so the loop includes the length itself.
        for (int i = 1; i <= list.length(); ++i)
            out.push_back(LuaVar(list[i]).toString().bytes());
        return out;
    }
    std::vector<std::string> wanted() { return strings("order.currentStep.productNames"); }

    // A game level whose tray the test sets.
    SmartPtr<Testing::GameLevelFake> level;
    SmartPtr<Tray> tray;
    std::shared_ptr<Order> order;
};

using Names = std::vector<std::string>;

// Covers the index range natively and from Lua, where a missing step must read as nil.
TEST_F(OrderTest, CurrentStepExistsOnlyInsideTheSteps)
{
    EXPECT_EQ(order->getCurrentStep(), nullptr);
    EXPECT_TRUE(eval("order.currentStep == nil").toBool());
    order->addEmptyStep();
    order->addEmptyStep();
    struct Case
    {
        int index;
        int step; // -1: none
    };
    // With two steps the valid indexes are 0 and 1; 2 is the first past the end, and -1 checks the
    // lower bound.
    const Case cases[] = {{0, 0}, {1, 1}, {2, -1}, {-1, -1}, {5, -1}};
    for (const Case& c : cases) {
        order->setCurrentStepIndex(c.index);
        Step* expected = c.step < 0 ? nullptr : order->getSteps()[c.step].get();
        EXPECT_EQ(order->getCurrentStep(), expected) << c.index;
        EXPECT_EQ(eval("order.currentStep == nil").toBool(), expected == nullptr) << c.index;
    }
    // The loop left the index at 5, where there is no step to look at.
    order->setCurrentStepIndex(1);
    EXPECT_TRUE(
        eval("getmetatable(order.currentStep) == getClass('Step') and order.currentStep.numProducts == 0")
            .toBool());
}

// Adding, counting and removing treat a name differently: adding puts the mark in front, counting
// looks for a part, and removal without delivery needs an equal name and stays silent.
TEST_F(OrderTest, NamesAreStoredWithTheirMarkCountedByPartAndRemovedExactly)
{
    want({});
    // 'cake' and '#cake' end up as the same stored name, which gives the duplicate that the
    // removal below needs.
    run("s = order.currentStep; s:addProduct('cake'); s:addProduct('#cake'); s:addProduct('')"
        "s:addProduct('#cake#icing')");
    EXPECT_EQ(wanted(), (Names{"#cake", "#cake", "", "#cake#icing"}));
    struct Count
    {
        const char* name;
        int count;
    };
    // Byte parts of the name without brackets; the empty name is never counted.
    const Count counts[] = {{"#cake", 3}, {"#cake[big]", 3}, {"#icing", 1},
                            {"", 3},      {"cake#", 1},      {"#pie", 0}};
    // "#cake" is found in both plain cakes and in "#cake#icing", so 3. "cake#" spans the join of
    // "#cake#icing" and is found there alone, so 1. The empty name is part of any string, so it
    // counts the three wanted names that are not empty.
    for (const Count& c : counts) {
        m_state->getGlobal("name") = c.name;
        EXPECT_EQ(eval("s:getProductCount(name)").toNumber(), c.count) << c.name;
        EXPECT_EQ(eval("order:getProductCount(name)").toNumber(), c.count) << c.name;
    }

    // Of two equal names only the first is taken, so one "#cake" stays.
    EXPECT_TRUE(eval("s:removeProduct('#cake', false)").toBool());
    EXPECT_EQ(wanted(), (Names{"#cake", "", "#cake#icing"}));
    EXPECT_FALSE(eval("s:removeProduct('cake', false)").toBool()) << "the mark is part of the name";
    EXPECT_FALSE(eval("s:removeProduct('#icing', false)").toBool()) << "removal is not by part";
    EXPECT_EQ(wanted(), (Names{"#cake", "", "#cake#icing"}));
    EXPECT_TRUE(strings("log").empty()) << "only deliveries fire the trigger";
    EXPECT_TRUE(strings("s.deliveredProductNames").empty());
    // These globals belong to this test; the fixture's teardown does not clear them.
    run("s = nil; name = nil");
}

// Follows one delivery through the step's three lists and the trigger, then repeats it with no
// level.
TEST_F(OrderTest, DeliveringANameWithBracketsTakesTheWantedNameAndTellsTheLevel)
{
    want({"#pie", "#cake"});
    // No wanted name equals "#cake[big]", so the match falls back to "#cake", the name without its
    // brackets.
    EXPECT_TRUE(eval("order.currentStep:removeProduct('#cake[big]', true)").toBool());
    EXPECT_EQ(wanted(), (Names{"#pie"}));
    // The trigger carries the name as given first and the wanted name it matched second, so a
    // script can tell the two apart.
    EXPECT_EQ(strings("log"), (Names{"trigger orderDelivered #cake[big] #cake"}));
    EXPECT_EQ(strings("order.currentStep.deliveredProductNames"), (Names{"#cake[big]"}));
    EXPECT_EQ(strings("order.allDeliveredProductNames"), (Names{"#cake[big]"}));
    EXPECT_EQ(order->deliveredProductCount(), 1);
    // Both names still count as ordered although one has left the wanted list.
    EXPECT_EQ(order->getCurrentStep()->getOrderedNames().size(), 2);

    // Without a level the step still takes the delivery; no trigger can fire.
    currentLevel = nullptr;
    EXPECT_TRUE(order->getCurrentStep()->removeProduct("#pie", true));
    // The single entry is the one from the cake.
    EXPECT_EQ(strings("log").size(), 1u);
    EXPECT_EQ(order->deliveredProductCount(), 2);
}

// Checks which products a delivery takes, what it leaves behind, and when it answers true.
TEST_F(OrderTest, DeliveryServesTheCurrentStepFromTheTray)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> wanted;
        // One delivery per entry: the products put on the tray before it, and its answer.
        std::vector<std::pair<std::vector<const char*>, bool>> rounds;
        Names left;
        Names onTray;
    };
    // True means that this one delivery served the whole step. With three names wanted, bringing
    // two and then the last answers false both times, although nothing is left wanted; bringing
    // all three together answers true, even with "#x" beside them. A step wanting nothing answers
    // true and takes nothing.
    const Case cases[] = {
        {"one wanted, two alike", {"#tea"}, {{{"#tea", "#tea"}, true}}, {}, {"#tea"}},
        {"three served two and one", {"#a", "#b", "#c"}, {{{"#a", "#b"}, false}, {{"#c"}, false}}, {}, {}},
        {"three at once", {"#a", "#b", "#c"}, {{{"#c", "#x", "#a", "#b"}, true}}, {}, {"#x"}},
        {"nothing wanted", {}, {{{"#a"}, true}}, {}, {"#a"}},
        {"nothing matching", {"#a"}, {{{"#b"}, false}}, {"#a"}, {"#b"}},
    };
    for (const Case& c : cases) {
        // A new tray keeps products left over from one case from serving the next.
        tray = SmartPtr<Tray>(new Tray());
        level->setTray(tray);
        want(c.wanted);
        // The rounds of a case share one order and one tray, so a later round starts from what the
        // earlier one left.
        for (const auto& [products, answer] : c.rounds) {
            putOnTray(products);
            EXPECT_EQ(eval("order:deliver(nil)").toBool(), answer) << c.what;
        }
        EXPECT_EQ(wanted(), c.left) << c.what;
        EXPECT_EQ(trayNames(), c.onTray) << c.what;
    }
}

// Removes first the current step and then the level, and expects the products to stay on the tray
// both times.
TEST_F(OrderTest, DeliveryWithoutACurrentStepOrLevelMatchesNothing)
{
    order->addEmptyStep();
    order->getCurrentStep()->addProduct("#a");
    // The only step has index 0, so 3 leaves the order without a current step even though "#a" is
    // both wanted and on the tray.
    order->setCurrentStepIndex(3);
    putOnTray({"#a"});
    // Storing the number of names tells a call with an empty list, 0, from no call at all, nil.
    run("function level:onDeliver(o, names, group) seen = #names end");
    EXPECT_FALSE(eval("order.hasDeliverableProducts").toBool());
    EXPECT_FALSE(eval("order:deliver(nil)").toBool());
    EXPECT_EQ(eval("seen").toNumber(), 0) << "the level still hears of it";
    EXPECT_EQ(trayNames(), (Names{"#a"}));

    order->setCurrentStepIndex(0);
    // With the step back the product is deliverable, so the false answers that follow come from
    // the missing level.
    EXPECT_TRUE(eval("order.hasDeliverableProducts").toBool());
    currentLevel = nullptr;
    // Drops the 0 left by the first delivery, which would otherwise hide whether the hook ran
    // again.
    run("seen = nil");
    EXPECT_FALSE(eval("order.hasDeliverableProducts").toBool());
    EXPECT_FALSE(eval("order:deliver(nil)").toBool());
    EXPECT_TRUE(eval("seen == nil").toBool()) << "no level, no hook";
    EXPECT_EQ(trayNames(), (Names{"#a"}));
    run("seen = nil");
}

// The hook's answer decides only what happens to the products on the tray; the step gives up the
// delivered name in all five cases.
TEST_F(OrderTest, OnlyTheBooleanTrueFromOnDeliverKeepsTheProductsOnTheTray)
{
    struct Case
    {
        const char* answer;
        bool handled;
    };
    // 1 and 'true' both pass as true in a Lua condition, so they show that the answer's type
    // matters. A hook that raises an error must end like one that answers nil.
    const Case cases[] = {
        {"1", false}, {"'true'", false}, {"nil", false}, {"error('broken')", false}, {"true", true}};
    for (const Case& c : cases) {
        tray = SmartPtr<Tray>(new Tray());
        level->setTray(tray);
        // Only "#a" is both wanted and on the tray, so "#b" stays wanted and "#c" is never part of
        // the delivery.
        want({"#a", "#b"});
        putOnTray({"#a", "#c"});
        // The hook stores its arguments before the answer is evaluated, so they can be checked
        // even in the case where the answer raises an error.
        run((std::string("function level:onDeliver(o, names, group)"
                         "  got = { o == order, table.concat(names, ','), group } return ") +
             c.answer + " end")
                .c_str());
        // False whatever the hook answers, because "#b" was not served.
        EXPECT_FALSE(eval("order:deliver('the group')").toBool()) << c.answer;
        EXPECT_TRUE(eval("got[1]").toBool()) << c.answer;
        EXPECT_EQ(eval("got[2]").toString(), "#a") << c.answer;
        EXPECT_EQ(eval("got[3]").toString(), "the group") << c.answer;
        EXPECT_EQ(wanted(), (Names{"#b"})) << c.answer;
        // When the hook answers true, "#a" stays on the tray although the step no longer wants it.
        EXPECT_EQ(trayNames(), c.handled ? (Names{"#a", "#c"}) : (Names{"#c"})) << c.answer;
    }
    run("got = nil");
}

// Checks the accepted shapes of a description, which of them wins when several are present, and
// which step becomes current.
TEST_F(OrderTest, DescriptionsGiveStepsOfTheirStringsAndDropEmptyOnes)
{
    struct Case
    {
        const char* description;
        std::vector<Names> steps;
        bool hasCurrent;
    };
    // In the mixed list 'a' sits at key 1 and 'c' at 2.5, so both count, while the number, the
    // string at key x and the nested table are passed over. A "step" of 5 lies beyond the two
    // steps, so the order keeps its steps but has no current one.
    const Case cases[] = {
        {"{ steps = { { 'cake', 'pie' }, { '#coffee' } } }", {{"#cake", "#pie"}, {"#coffee"}}, true},
        {"{ items = { 'cake' } }", {{"#cake"}}, true},
        {"{ 'cake' }", {{"#cake"}}, true},
        {"{ steps = { {}, { 'pie' } } }", {{"#pie"}}, true},
        // Strings at number keys only; "steps" wins over "items", "items" over the list.
        {"{ 'a', 5, x = 'b', [2.5] = 'c', { 'd' } }", {{"#a", "#c"}}, true},
        {"{ steps = { { 'a' } }, items = { 'b' }, 'c' }", {{"#a"}}, true},
        {"{ items = { 'b' }, 'c' }", {{"#b"}}, true},
        {"{ step = 5, steps = { { 'a' }, { 'b' } } }", {{"#a"}, {"#b"}}, false},
        {"{ step = 1.9, steps = { { 'a' }, { 'b' } } }", {{"#a"}, {"#b"}}, true},
        {"{ steps = 'none' }", {}, false},
    };
    for (const Case& c : cases) {
        Order made;
        made.setup(eval(c.description));
        std::vector<Names> steps;
        for (const std::shared_ptr<Step>& step : made.getSteps()) {
            Names names;
            for (const Ovra::utf8string& name : step->getProductNames())
                names.push_back(name.bytes());
            steps.push_back(names);
        }
        EXPECT_EQ(steps, c.steps) << c.description;
        EXPECT_EQ(made.getCurrentStep() != nullptr, c.hasCurrent) << c.description;
    }
    // The table only tells whether there is a current step; this tells which. 1.9 is cut to 1, and
    // indexes start at 0, so the second step, "#b", is current.
    Order second;
    second.setup(eval("{ step = 1.9, steps = { { 'a' }, { 'b' } } }"));
    // Stops the test here on null, since the next line goes through the pointer.
    ASSERT_NE(second.getCurrentStep(), nullptr);
    EXPECT_EQ(second.getCurrentStep()->getProductNames()[0], Ovra::utf8string("#b"));
}

// The group's kind picks the target: its table for the table kind, its main customer for the
// counter and disco kinds.
TEST_F(OrderTest, DeliveredProductsGoToTheTableOrTheMainCustomer)
{
    SmartPtr<CustomerGroup> group(new CustomerGroup());
    SmartPtr<Customer> main(new Customer());
    SmartPtr<Table> table(new Table());
    // The first and only customer added is the group's main one.
    group->addCustomer(main.get());
    group->setTable(table.get());
    m_state->getGlobal("group") = group->getLuaObject();
    struct Case
    {
        int kind;
        Ovra::GameNode* target;
    };
    for (const Case& c :
         {Case{CustomerGroup::KindTable, table.get()}, Case{CustomerGroup::KindCounter, main.get()},
          Case{CustomerGroup::KindDisco, main.get()}}) {
        group->setGroupKind(c.kind);
        EXPECT_EQ(Order::getDeliveryTarget(group->getLuaObject()), c.target) << c.kind;
        EXPECT_EQ(eval("group.groupKind").toNumber(), c.kind);
    }
    // A plain table, a string and a native object of another class must all give null instead of
    // failing.
    EXPECT_EQ(Order::getDeliveryTarget(eval("{}")), nullptr);
    EXPECT_EQ(Order::getDeliveryTarget(eval("'group'")), nullptr);
    EXPECT_EQ(Order::getDeliveryTarget(table->getLuaObject()), nullptr) << "not a group";

    // The group's products leave the tray.
    want({"#a"});
    putOnTray({"#a"});
    // The group still has the disco kind from the loop, so its target here is the main customer.
    EXPECT_TRUE(eval("order:deliver(group)").toBool());
    EXPECT_TRUE(tray->getProducts().empty());
    run("group = nil");
    // Locals are destroyed in reverse order, the table before the group, so the group lets go of
    // the table first.
    group->setTable(nullptr);
}

// A level without the hook is left alone; one that defines it gets the order and the group.
TEST_F(OrderTest, CompletionIsToldToTheLevelWhenItListens)
{
    // Nothing has defined onOrderCompleted yet, so this call must pass quietly.
    order->notifyOrderCompleted(eval("'g'"));
    run("function level:onOrderCompleted(o, group) done = { o == order, group } end");
    order->notifyOrderCompleted(eval("'g'"));
    // The comparison with the global shows that the hook receives the order's own Lua object.
    EXPECT_TRUE(eval("done[1] and done[2] == 'g'").toBool());
    run("done = nil");
}

} // namespace
} // namespace Cuv
