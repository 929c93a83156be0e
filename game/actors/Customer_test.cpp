// Tests of the customer against any guest group: what it tells the group (a queue spot taken,
// a walk's end, finished work) and nothing once the group is gone, and the group's mood and
// leaving as its icon and its animation parts show them. The customer in the customers' own
// group, with its chair and table, is in customers/CustomerInGroup_test.cpp.
#include "actors/Customer.h"

#include "actors/GuestGroup.h"
#include "testing/SpriteExtChildrenTesting.h"
#include "world/Target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// A group that notes what its customers tell it and shows the mood the test sets.
class NotingGroup : public GuestGroup
{
public:
    // The answers the tests steer are plain public fields, so a test changes the group's mood or
    // leaving and the customer reads the new value on its next question.
    int getMood() const override { return mood; }
    int getGroupKind() const override { return 0; }
    bool isLeaving() const override { return leaving; }
    Customer* getMain() const override { return nullptr; }
    // A null customer is noted as "queue?", so the expected "queue" also proves that the customer
    // passed itself.
    void onCustomerInQueue(Customer* customer) override { heard.push_back(customer ? "queue" : "queue?"); }
    void onCustomerWalkFinished(Customer*, const Target& target) override
    {
        // The wording depends on whether the target carries an object, so a list of strings is
        // enough to tell the two kinds of walk apart.
        heard.push_back(target.getObject() ? "walk at object" : "walk");
    }
    void receiveDelivery() override { heard.push_back("delivery"); }
    void setBeingEntertained(bool) override {}
    void onEntertained() override {}
    const Ovra::OvVector<Ovra::utf8string>* getWantedProducts() const override { return nullptr; }

    int mood = 3;
    bool leaving = false;
    std::vector<std::string> heard;
};

class CustomerGuestTest : public Testing::SpriteExtChildrenFixture
{
protected:
    void SetUp() override
    {
        SpriteExtChildrenFixture::SetUp();
        Level::registerLuaClass(m_state.get());
        Customer::registerLuaClass(m_state.get());
        // The stub goes in after the classes are registered, as it needs the class table. Without
        // a playIdleAnimation, an idle pause running out would report a script error.
        run("getClass('CuvCharacter').playIdleAnimation = function() end");
        addLevelImage("icons", "big_heart", 1, 16, 16);
        addLevelImage("icons", "thunder", 3, 16, 16);
        group = SmartPtr<NotingGroup>(new NotingGroup());
        customer = SmartPtr<Customer>(new Customer());
        customer->setDefaultSection("chars");
        customer->setBaseAnimation("cust1");
        gameLayer->adoptChild(customer.get());
        customer->setup(eval("{ moodPos = { 5, -90 } }"));
        m_state->getGlobal("c") = customer->getLuaObject();
    }
    void TearDown() override
    {
        // The Lua names and the stub go first, while the state can still run scripts. The base
        // fixture is taken down last.
        run("c = nil; moodStrings = nil; getClass('CuvCharacter').playIdleAnimation = nil");
        customer = nullptr;
        group = nullptr;
        SpriteExtChildrenFixture::TearDown();
    }

    SmartPtr<NotingGroup> group;
    SmartPtr<Customer> customer;
};

TEST_F(CustomerGuestTest, TheGroupHearsOfTheQueueTheWalksAndTheWorkUntilItIsGone)
{
    // The customer does not keep the group alive: the fixture's pointer does, which the second
    // half of the test relies on.
    customer->setGroup(group.get());
    EXPECT_EQ(customer->getGroup(), group.get());
    EXPECT_TRUE(eval("c.group ~= nil").toBool());
    customer->occupyQueueSpot();
    customer->onWalkFinished(Target());
    SmartPtr<Object> stool(new Object());
    customer->onWalkFinished(Target::ofObject(stool.get()));
    // Finished work reaches the group as receiveDelivery, hence "delivery" at the end of the list.
    customer->onWorkFinish(nullptr);
    EXPECT_EQ(group->heard, (std::vector<std::string>{"queue", "walk", "walk at object", "delivery"}));

    // This releases the group. The calls below have no one left to tell, and the test passes if
    // they return without touching it.
    group = nullptr;
    EXPECT_EQ(customer->getGroup(), nullptr);
    EXPECT_TRUE(eval("c.group == nil").toBool());
    customer->occupyQueueSpot();
    customer->onWalkFinished(Target());
    customer->onWorkFinish(nullptr);
}

TEST_F(CustomerGuestTest, TheIconAndTheMoodPartFollowTheGroup)
{
    // Lua lists start at 1 while moods start at 0, so mood 4 picks the fifth word, "happy", and
    // mood 0 the first, "angry".
    run("moodStrings = { 'angry', 'annoyed', 'plain', 'fine', 'happy' }");
    struct Case
    {
        int mood;
        bool leaving;
        bool shown;
        const char* part;
    };
    // The icon shows for moods 4 and 0 but not for 3. Leaving hides it even at mood 0, while the
    // animation part stays "angry".
    const Case cases[] = {
        {4, false, true, "happy"},
        {3, false, false, "fine"},
        {0, false, true, "angry"},
        {0, true, false, "angry"},
    };
    customer->setGroup(group.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mood);
        group->mood = c.mood;
        group->leaving = c.leaving;
        customer->showMoodEffect();
        // The leaving flag is added to the message because two rows share mood 0 and the trace
        // alone would not tell them apart.
        EXPECT_EQ(customer->getMoodIcon()->isVisible(), c.shown) << c.leaving;
        AnimationPartList parts;
        customer->collectAnimationFrames("walk", parts);
        // An empty list must stop the test here, since size() - 1 below would index outside it.
        // The mood part is expected last.
        ASSERT_FALSE(parts.parts.empty());
        EXPECT_EQ(parts.parts[parts.parts.size() - 1].name, c.part);
        EXPECT_EQ(parts.parts[parts.parts.size() - 1].worth, Customer::MoodWorth);
    }
}

} // namespace
} // namespace Cuv
