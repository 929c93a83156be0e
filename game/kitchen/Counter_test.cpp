// Tests of the counter: its bags found at level initialisation, its room from the queue, the
// preview copy of a dragged customer and the "canPlace" callback, the placed customer's
// overhead, and the bags shown and faded out.
#include "kitchen/Counter.h"

#include "actors/Customer.h"
#include "actors/Queue.h"
#include "actors/QueuePosition.h"
#include "actors/QueueSpot.h"
#include "testing/SpriteExtChildrenTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// Builds a counter from a Lua description, as a level would, and drives its bags and its drag
// preview through C++ calls and scripts on the global "k". Bags are level sprites that
// onLevelInitialized must find, so tests add the sprites and set the "bagN" keys before calling
// it. Guests are real customers with an overhead, which lets a test see when it is removed. Fades
// need time, so the bag test moves the clock with runMs and checks the scene between the steps.
class CounterTest : public Testing::SpriteExtChildrenFixture
{
protected:
    void SetUp() override
    {
        SpriteExtChildrenFixture::SetUp();
        Customer::registerLuaClass(m_state.get());
        Counter::registerLuaClass(m_state.get());
        Queue::registerLuaClass(m_state.get());
        QueueSpot::registerLuaClass(m_state.get());
        QueuePosition::registerLuaClass(m_state.get());
        // The description below names the classes 'Counter' and 'Queue', so both factories must be
        // known before createAs runs.
        m_factory->registerFactory("Counter", std::make_shared<Counter::_Factory>());
        m_factory->registerSharedFactory("Queue", std::make_shared<Queue::_Factory>());
        // Replaced on the class, so it holds for guests and their preview copies alike; TearDown
        // takes it off again.
        run("getClass('CuvCharacter').playIdleAnimation = function() end");
        addLevelImage("room", "bag", 1, 20, 30);
        addLevelImage("chars", "cust_idle", 1);
        addLevelImage("icons", "thought", 1);
        // The queue has two lines, of three and two positions, which is where the room for five
        // comes from.
        counter = m_factory->createAs<Counter>(
            eval("{ class = 'Counter', name = 'counter', x = 300, y = 400, queueDesc = { class = 'Queue',"
                 "  positions = { { { 300, 450 }, { 300, 490 }, { 300, 530 } }, { { 340, 450 }, { 340, 490 } "
                 "} } } }"));
        ASSERT_TRUE(counter);
        gameLayer->adoptChild(counter.get());
        m_state->getGlobal("k") = counter->getLuaObject();
    }
    void TearDown() override
    {
        // Clearing the globals first lets go of the script's hold on the counter before the C++
        // references and the base fixture go.
        run("k = nil; placed = nil; left = nil; getClass('CuvCharacter').playIdleAnimation = nil");
        guests.clear();
        counter = nullptr;
        SpriteExtChildrenFixture::TearDown();
    }

    // A level sprite showing the bag image at (x, y).
    void addBagSprite(const char* name, float x, float y)
    {
        SmartPtr<SpriteExt> bag(new SpriteExt());
        bag->setName(name);
        // The section comes last here, while addLevelImage took it first.
        bag->setImage(resources->getImage("bag:room"));
        bag->setLocation(x, y);
        // Starts hidden, so a visible bag later proves that onLevelInitialized switched it on.
        bag->setVisible(false);
        gameLayer->adoptChild(bag.get());
    }
    Customer* addGuest(const char* name)
    {
        SmartPtr<Customer> guest(new Customer());
        guest->setName(name);
        guest->setDefaultSection("chars");
        guest->setLocation(100.0f, 100.0f);
        gameLayer->adoptChild(guest.get());
        // Gives the guest something over the head, so the tests can see it gone from the copy and,
        // after a drop, from the guest.
        guest->createOverhead("thought:icons", nullptr, Ovra::utf8string(), 0);
        guests.push_back(guest);
        return guest.get();
    }
    // Sparkles are plain sprites under the bag.
    static int sparklesOn(const Ovra::GameNode* bag)
    {
        int count = 0;
        // Obsolete children may still hang under the bag until the scene removes them, so they are
        // left out of the count.
        for (Ovra::GameNode* child = bag->getFirstChild(); child; child = child->getSibling())
            count += !child->isObsolete();
        return count;
    }

    SmartPtr<Counter> counter;
    std::vector<SmartPtr<Customer>> guests;
};

TEST_F(CounterTest, BagsUpToTheFirstMissingOneAndRoomForEveryQueuePosition)
{
    addBagSprite("bagA", 310.0f, 380.0f);
    addBagSprite("bagB", 350.0f, 380.0f);
    addBagSprite("bagD", 390.0f, 380.0f);
    // "nothing" names no sprite, so the search ends at bag3 and never reaches bag4, although bagD
    // exists.
    run("k.bag1 = 'bagA'; k.bag2 = 'bagB'; k.bag3 = 'nothing'; k.bag4 = 'bagD'");
    counter->onLevelInitialized();
    EXPECT_EQ(counter->getMaxOccupants(), 5);
    ASSERT_EQ(counter->getBags().size(), 2);
    EXPECT_EQ(counter->getBags()[0]->getName(), "bagA");
    EXPECT_EQ(counter->getBags()[1]->getName(), "bagB");
    const SpriteExt* bag = counter->getBags()[1].get();
    // The counter stands at (300, 400) and the sprite at (350, 380), so the offset is 350 - 300 =
    // 50 and 380 - 400 = -20.
    EXPECT_FLOAT_EQ(bag->getX(), 50.0f);
    EXPECT_FLOAT_EQ(bag->getY(), -20.0f);
    EXPECT_TRUE(bag->isVisible());
    // Visible but fully transparent: from here on the alpha alone decides whether the bag is seen.
    EXPECT_FLOAT_EQ(bag->getAlpha(), 0.0f);
    EXPECT_FALSE(counter->isCharacterPosRelative());
    EXPECT_TRUE(eval("k.isCharacterPosRelative == false").toBool());
}

TEST_F(CounterTest, ARefusingCanPlaceShowsNoCopyAndTakesNoDrop)
{
    Customer* guest = addGuest("ann");
    // One callback answers false and the other raises an error; both must count as a refusal. The
    // output is captured around the calls to keep the error text out of the test log.
    for (const char* refusal : {"function(self, c) return false end", "function(self, c) error('no') end"}) {
        run((std::string("k.canPlace = ") + refusal).c_str());
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        counter->onMouseEnter(guest);
        EXPECT_EQ(counter->getDropCopy(), nullptr) << refusal;
        EXPECT_FALSE(counter->acceptsDrop(guest)) << refusal;
        EXPECT_FALSE(counter->onObjectDrop(guest)) << refusal;
        ::testing::internal::GetCapturedStdout();
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(counter->getNumOccupants(), 0) << refusal;
    }
}

TEST_F(CounterTest, ADraggedCustomerIsPreviewedByACopyAndPlacedOnDrop)
{
    // Gives the counter its five places. No "canPlace" is set on "k" here, so the class's own
    // answer applies.
    counter->onLevelInitialized();
    // Both callbacks record names in call order, which shows the preview and the real customer
    // apart.
    run("placed = {}; left = {}; k.onPlaceCharacter = function(self, c) placed[#placed + 1] = c.name end;"
        "k.onLeaveCharacter = function(self, c) left[#left + 1] = c.name end");
    Customer* guest = addGuest("ann");
    ASSERT_NE(guest->getOverhead(), nullptr);

    counter->onMouseEnter(guest);
    Customer* copy = counter->getDropCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getName(), "ann_dropCopy");
    EXPECT_EQ(copy->getOverhead(), nullptr);
    EXPECT_FLOAT_EQ(copy->getAlpha(), 1.0f);
    EXPECT_EQ(eval("table.concat(placed, ',')").toString(), "ann_dropCopy");

    // Keeps the copy alive after the counter lets go of it, so its obsolete flag can still be
    // read.
    const SmartPtr<Customer> held(copy);
    counter->onMouseLeave(guest);
    EXPECT_EQ(counter->getDropCopy(), nullptr);
    EXPECT_TRUE(held->isObsolete());
    EXPECT_EQ(eval("table.concat(left, ',')").toString(), "ann_dropCopy");

    // A second preview, this time to be ended by the drop instead of by the pointer leaving.
    counter->onMouseEnter(guest);
    const SmartPtr<Customer> second(counter->getDropCopy());
    EXPECT_TRUE(counter->onObjectDrop(guest));
    EXPECT_TRUE(second->isObsolete());
    EXPECT_EQ(counter->getDropCopy(), nullptr);
    EXPECT_EQ(counter->getOccupant(0), guest);
    // Placed, the customer's own overhead popped out.
    EXPECT_EQ(guest->getOverhead(), nullptr);
    // Two previews and then the placed guest herself: the drop goes through the same callback.
    EXPECT_EQ(eval("table.concat(placed, ',')").toString(), "ann_dropCopy,ann_dropCopy,ann");
}

TEST_F(CounterTest, ALockDoesNotMatterButRoomDoes)
{
    counter->onLevelInitialized();
    // Cuts the five places down to one, so a single guest fills the counter.
    counter->setMaxOccupants(1);
    Customer* ann = addGuest("ann");
    Customer* bob = addGuest("bob");
    // The lock lasts as long as this holder, here to the end of the test.
    const Ovra::LockHolder held = counter->lock();
    ASSERT_TRUE(counter->getLockable()->isLocked());
    EXPECT_TRUE(counter->canPlace(ann));
    counter->place(ann);
    // Ann already has the place, so the full counter is not full for her.
    EXPECT_TRUE(counter->canPlace(ann));
    EXPECT_FALSE(counter->canPlace(bob));
    // The drop asks through the script's "canPlace" and gets the same refusal.
    EXPECT_FALSE(counter->acceptsDrop(bob));
}

TEST_F(CounterTest, BagsShowAndFadeOutWithSparklesAlsoWhenHiddenAgain)
{
    addBagSprite("bagA", 310.0f, 380.0f);
    addBagSprite("bagB", 350.0f, 380.0f);
    run("k.bag1 = 'bagA'; k.bag2 = 'bagB'");
    counter->onLevelInitialized();
    SpriteExt* first = counter->getBags()[0].get();
    SpriteExt* second = counter->getBags()[1].get();

    // Index 5 is beyond the two bags, and bag 0 was never shown, so neither call may put anything
    // under the bag node.
    counter->showBag(5);
    counter->hideBag(0);
    EXPECT_EQ(counter->getBagNode()->getFirstChild(), nullptr);
    counter->showBag(0);
    counter->showBag(1);
    EXPECT_EQ(first->getParent(), counter->getBagNode());
    EXPECT_EQ(first->getTag(), 1);
    EXPECT_FLOAT_EQ(first->getAlpha(), 1.0f);

    counter->hideBag(0);
    EXPECT_EQ(first->getTag(), 0);
    EXPECT_EQ(sparklesOn(first), 20);
    // A bag that is not shown is not hidden again.
    counter->hideBag(0);
    EXPECT_EQ(sparklesOn(first), 20);
    // Less than half of the 850 ms fade, so the bag must still be in the scene.
    runMs(400);
    EXPECT_EQ(first->getParent(), counter->getBagNode());

    // Reaches the second bag, which is shown, and also the first, which is still fading with tag
    // 0.
    run("k:setBagsInactive()");
    EXPECT_EQ(second->getTag(), 0);
    EXPECT_EQ(sparklesOn(second), 20);
    // A lower bound, because sparkles of the first fade may remain beside the new twenty.
    EXPECT_GE(sparklesOn(first), 20);
    // Longer than the 850 ms of the fades just started, so both bags have left the bag node.
    runMs(900);
    EXPECT_EQ(counter->getBagNode()->getFirstChild(), nullptr);

    // Hidden bags stay the counter's and show again.
    counter->showBag(1);
    // The counter's list held the bag while it was out of the scene, and showBag cleared its
    // obsolete mark and restored its alpha.
    EXPECT_EQ(second->getParent(), counter->getBagNode());
    EXPECT_FLOAT_EQ(second->getAlpha(), 1.0f);
}

} // namespace
} // namespace Cuv
