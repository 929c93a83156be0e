// Tests of the customer in its group: the mood icon by the group's mood and state (pulse,
// thunder and rain, nothing in between, treat hearts), the icon under the table copy of a
// seated customer, the story fade, a paused level, the animation parts, the selection replay,
// the copy, and what the group hears of.
#include "customers/CustomerGroup.h"

#include "actors/Customer.h"
#include "kitchen/Chair.h"
#include "kitchen/Table.h"
#include "media/ParticleEffect.h"
#include "testing/SpriteExtChildrenTesting.h"
#include "world/Target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;
using Ovra::utf8string;

// A group that counts what its customers tell it.
class ListeningGroup : public CustomerGroup
{
public:
    // None of the three overrides calls the CustomerGroup version, so a test sees that a customer
    // reported something without the real group's reaction changing the scene.
    void receiveDelivery() override { ++deliveries; }
    void onArrivedAtCounter() override { ++arrivals; }
    // Both lists grow by one in the same call, so equal indices in seated and chairs belong to the
    // same report.
    void onCustomerAtTable(Customer* customer, Chair* chair) override
    {
        seated.push_back(customer);
        chairs.push_back(chair);
    }
    int deliveries = 0;
    int arrivals = 0;
    std::vector<Customer*> seated;
    std::vector<Chair*> chairs;
};

// Holds one customer and one listening group that start out unconnected. A test joins them through
// showMood or addCustomer, so it can look at the customer without a group first. Chair and table
// stay null until furnish is called.
class CustomerTest : public Testing::SpriteExtChildrenFixture
{
protected:
    // The base set-up has to run first because the Lua state and the level are used right after
    // it. The classes are registered and the floater layer is in place before the first customer
    // is made.
    void SetUp() override
    {
        SpriteExtChildrenFixture::SetUp();
        Level::registerLuaClass(m_state.get());
        Customer::registerLuaClass(m_state.get());
        CustomerGroup::registerLuaClass(m_state.get());
        Chair::registerLuaClass(m_state.get());
        Table::registerLuaClass(m_state.get());
        // An empty Lua function stands in for playIdleAnimation on the class, so script calls that
        // reach it change no animation under test. TearDown sets the field back to nil, which
        // keeps the stub out of whatever runs later on the same state.
        run("getClass('CuvCharacter').playIdleAnimation = function() end");
        // The name and the section given here form the key used in the checks: "big_heart" in
        // "icons" is looked up as "big_heart:icons". The number after the name is the frame count,
        // one for the heart and three for the thunder.
        addLevelImage("icons", "big_heart", 1, 16, 16);
        addLevelImage("icons", "thunder", 3, 16, 16);
        addParticles("particles", "customer_rain",
                     "{ name = 'rain', life = 1, rate = 10, texture = { shape = 'soft_dot', size = 4 } }");
        addParticles("particles", "heart",
                     "{ name = 'treat_blast', life = 1, rate = 10, texture = { shape = 'soft_dot', size = 4 } }");
        floaters = SmartPtr<Layer>(new Layer());
        level->adoptChild(floaters.get());
        level->setFloaterLayer(floaters);
        group = SmartPtr<ListeningGroup>(new ListeningGroup());
        // The standing and the seated offset differ in both coordinates, so a check of the icon's
        // place also tells which of the two was used.
        customer = makeCustomer("{ moodPos = { 5, -90 }, moodPosSit = { 12, -60 } }");
    }
    void TearDown() override
    {
        // The Lua global and the fixture's pointers let go of their objects before the base takes
        // down what those objects were built on.
        run("c = nil; getClass('CuvCharacter').playIdleAnimation = nil");
        customer = nullptr;
        group = nullptr;
        chair = nullptr;
        table = nullptr;
        floaters = nullptr;
        SpriteExtChildrenFixture::TearDown();
    }

    // Section, base animation and parent are in place before setup reads the description. The new
    // customer also becomes the Lua global "c", so a second call points "c" away from the
    // fixture's customer, and script checks on the first one must come before it.
    SmartPtr<Customer> makeCustomer(const char* desc)
    {
        SmartPtr<Customer> made(new Customer());
        made->setDefaultSection("chars");
        made->setBaseAnimation("cust1");
        gameLayer->adoptChild(made.get());
        made->setup(eval(desc));
        m_state->getGlobal("c") = made->getLuaObject();
        return made;
    }
    // The group's mood, shown at once.
    void showMood(int mood, const utf8string& state = "Lookout")
    {
        // Mood and state are both set before the customer is bound, since addCustomer already
        // shows the icon and has to see the final pair. With a customer bound earlier,
        // showMoodEffect does the showing instead.
        group->setMood(mood);
        if (group->getState() != state)
            group->setState(state);
        // Binding shows the mood.
        if (!customer->getGroup())
            group->addCustomer(customer.get());
        else
            customer->showMoodEffect();
    }
    Ovra::Sprite* icon() const { return customer->getMoodIcon(); }
    // Counts direct children whose real type is ParticleEffect; the comparison adds 1 for a match
    // and 0 otherwise. Effects deeper in the tree are not counted.
    int particleEffectsBelow(Ovra::GameNode* node) const
    {
        int count = 0;
        for (Ovra::GameNode* child = node->getFirstChild(); child; child = child->getSibling())
            count += dynamic_cast<Ovra::ParticleEffect*>(child) != nullptr;
        return count;
    }
    // The complement of particleEffectsBelow for the icon: an angry customer with a treat has
    // three children there, one rain effect and two hearts, and this returns 2.
    int spritesBelowIcon() const
    {
        int count = 0;
        for (Ovra::GameNode* child = icon()->getFirstChild(); child; child = child->getSibling())
            count += dynamic_cast<Ovra::ParticleEffect*>(child) == nullptr;
        return count;
    }
    // Kept out of SetUp because few tests need it; call it before seating the customer or using
    // the chair as a target. The table is made first so that the chair can be given it.
    void furnish()
    {
        table = SmartPtr<Table>(new Table());
        table->setLocation(300.0f, 200.0f);
        gameLayer->adoptChild(table.get());
        chair = SmartPtr<Chair>(new Chair());
        chair->setLocation(100.0f, 200.0f);
        chair->setCharacterPos({140.0f, 260.0f});
        chair->setTable(table.get());
        gameLayer->adoptChild(chair.get());
        // Facing left, the right image is drawn mirrored.
        addLevelImage("chars", "cust1_sit_right", 2, 20, 30);
    }

    SmartPtr<Layer> floaters;
    SmartPtr<ListeningGroup> group;
    SmartPtr<Customer> customer;
    SmartPtr<Chair> chair;
    SmartPtr<Table> table;
};

TEST_F(CustomerTest, ANewCustomerIsIdleWithItsIconCentredUnclippedAndHidden)
{
    EXPECT_TRUE(eval("getClass('Customer').__parent == getClass('CuvCharacter')").toBool());
    EXPECT_EQ(customer->getState(), "idle");
    EXPECT_EQ(customer->getDefaultAnimation().getName(), "idle");
    EXPECT_TRUE(eval("c.group == nil and c.hasSpecialTreat == false").toBool());
    ASSERT_NE(icon(), nullptr);
    EXPECT_EQ(icon()->getParent(), customer.get());
    EXPECT_EQ(icon()->getTag(), -1);
    EXPECT_TRUE(icon()->hasFlag(Ovra::GraphicsSettings::IgnoreClip));
    EXPECT_EQ(icon()->getLocation(), (Ovra::PointF{5.0f, -90.0f}));
    // No group: hidden.
    EXPECT_FALSE(icon()->isVisible());
    EXPECT_EQ(customer->getWalkDistanceKey(), "");

    // Without "moodPos" the icon stays at (0, 0).
    const SmartPtr<Customer> plain = makeCustomer("{}");
    EXPECT_EQ(plain->getMoodPos(), (Ovra::PointF{}));
    EXPECT_EQ(plain->getMoodIcon()->getLocation(), (Ovra::PointF{}));
    // The mood changes after the customer has joined, so the icon is refreshed by hand through
    // showMoodEffect.
    group->addCustomer(plain.get());
    group->setMood(4);
    plain->showMoodEffect();
    EXPECT_TRUE(plain->getMoodIcon()->isVisible());
    EXPECT_EQ(plain->getMoodIcon()->getLocation(), (Ovra::PointF{}));
}

TEST_F(CustomerTest, TheBestMoodPulsesTheHeartCycleAfterCycle)
{
    showMood(4);
    ASSERT_TRUE(icon()->isVisible());
    EXPECT_EQ(icon()->getImage(), resources->getImage("big_heart:icons"));
    EXPECT_EQ(icon()->getLocation(), (Ovra::PointF{5.0f, -90.0f}));
    EXPECT_FLOAT_EQ(icon()->getScaleX(), 1.0f);
    // Each step ends on its value; halfway, the easing shows.
    struct Mark
    {
        int ms;
        float scale;
    };
    // Each ms value is the time since the previous mark. The first mark, 80 ms into a 160 ms step
    // from 1 to 0.65, expects three quarters of the way, 0.7375; halfway through the 500 ms step
    // from 0.75 to 0.3 it is 0.525. A cycle lasts 160 + 200 + 160 + 500 + 300 = 1320 ms, so the
    // mark at 1480 ms is 0.65 again, this time reached from 0.3.
    const Mark marks[] = {{80, 1.0f - 0.35f * 0.75f}, {80, 0.65f}, {200, 0.5f}, {160, 0.75f},
                          {250, 0.3f + 0.45f * 0.5f}, {250, 0.3f}, {300, 0.3f}, {160, 0.65f}, {200, 0.5f},
                          {160, 0.75f}, {500, 0.3f}, {300, 0.3f}, {160, 0.65f}};
    int at = 0;
    for (const Mark& mark : marks) {
        runMs(mark.ms);
        at += mark.ms;
        EXPECT_NEAR(icon()->getScaleX(), mark.scale, 1e-4) << "at " << at << " ms";
        EXPECT_FLOAT_EQ(icon()->getScaleY(), icon()->getScaleX());
    }

    // Another mood removes the pulse: the scale stays where it was set.
    showMood(2);
    EXPECT_FALSE(icon()->isVisible());
    EXPECT_FLOAT_EQ(icon()->getScaleX(), 1.0f);
    // Longer than the 1320 ms cycle, so a pulse still running would have moved the scale through
    // its steps by then.
    runMs(2000);
    EXPECT_FLOAT_EQ(icon()->getScaleX(), 1.0f);
}

TEST_F(CustomerTest, EachMoodShowsItsIconOrNone)
{
    struct Case
    {
        const char* name;
        int mood;
        const char* state;
        bool treat;
        const char* image; // null: hidden
        int effects;       // particle effects below the icon
        int hearts;        // treat hearts below the icon
        int blasts;        // treat blasts on the floater layer
    };
    // A treat adds its two hearts and one blast where an icon is shown, at moods 0 and 4; at moods
    // 2 and 3 it adds nothing. Leaving hides the thunder and its rain even though the mood is
    // still 0.
    const Case cases[] = {
        {"angry", 0, "Ordering", false, "thunder:icons", 1, 0, 0},
        {"angry while leaving", 0, "Leaving", false, nullptr, 0, 0, 0},
        {"annoyed", 1, "Ordering", false, nullptr, 0, 0, 0},
        {"plain", 2, "Ordering", true, nullptr, 0, 0, 0},
        {"fine with a treat", 3, "Ordering", true, nullptr, 0, 0, 0},
        {"happy with a treat", 4, "Ordering", true, "big_heart:icons", 0, 2, 1},
        {"angry with a treat", 0, "Ordering", true, "thunder:icons", 1, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a new level, floater layer, group and customer. Blasts are counted on
        // the floater layer, so one left from an earlier case would spoil the next count.
        freshLevel();
        floaters = SmartPtr<Layer>(new Layer());
        level->adoptChild(floaters.get());
        level->setFloaterLayer(floaters);
        group = SmartPtr<ListeningGroup>(new ListeningGroup());
        customer = makeCustomer("{ moodPos = { 5, -90 } }");
        // The treat has to be set before showMood, because the hearts and the blast are expected
        // from that showing.
        if (c.treat)
            customer->setHasSpecialTreat();
        showMood(c.mood, c.state);
        runMs(20);
        EXPECT_EQ(icon()->isVisible(), c.image != nullptr);
        // Being invisible is not enough: a hidden icon must have no image either, hence the
        // comparison with null.
        EXPECT_EQ(icon()->getImage(), c.image ? resources->getImage(c.image) : nullptr);
        EXPECT_EQ(particleEffectsBelow(icon()), c.effects);
        EXPECT_EQ(spritesBelowIcon(), c.hearts);
        EXPECT_EQ(particleEffectsBelow(floaters.get()), c.blasts);
    }
}

TEST_F(CustomerTest, ThunderLoopsItsFramesAndSwaysAroundTheOffset)
{
    showMood(0);
    // Shifts the samples 10 ms off the round hundreds, so they do not fall exactly on a frame
    // change at a multiple of 200 ms.
    runMs(10);
    std::vector<int> frames;
    float lowest = 1e9f;
    float highest = -1e9f;
    for (int t = 0; t < 2000; t += 100) {
        runMs(100);
        // Records a frame only when it differs from the last one. Twenty samples over 2000 ms see
        // about ten changes, while an animation that stopped after one round would leave just
        // three entries.
        if (frames.empty() || frames.back() != icon()->getCurrentFrame())
            frames.push_back(icon()->getCurrentFrame());
        lowest = std::min(lowest, icon()->getX());
        highest = std::max(highest, icon()->getX());
        EXPECT_FLOAT_EQ(icon()->getY(), -90.0f);
    }
    // 200 ms a frame over three frames, without end.
    EXPECT_GE(frames.size(), 9u);
    // The sway is 2 to either side of moodPos.x = 5, which gives 3 and 7. The tolerance is wide
    // because samples 100 ms apart can miss the exact turning points.
    EXPECT_NEAR(lowest, 3.0f, 0.1f);
    EXPECT_NEAR(highest, 7.0f, 0.1f);
    // The rain began once, at (0, 8) below the icon.
    ASSERT_EQ(particleEffectsBelow(icon()), 1);
}

TEST_F(CustomerTest, ASeatedFlippedCustomerShowsTheIconUnderItsTableCopy)
{
    furnish();
    showMood(4);
    // Direction and permission to flip are set before sitDown, which picks the seated look. Only a
    // right-facing sitting image exists, so facing left mirrors it and the icon's x offset changes
    // sign, from 12 to -12.
    chair->setDirection(Character::Left);
    customer->setAllowAutoHorizontalFlip(true);
    customer->sitDown(chair.get());
    CuvCharacter* copy = customer->getTableCopy();
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(customer->isFlippedHorizontal());
    EXPECT_EQ(icon()->getParent(), copy);
    // At (-moodPosSit.x, moodPosSit.y) from the customer, kept on the screen under the copy.
    const Ovra::PointF expected{customer->getScreenLocation().x - 12.0f, customer->getScreenLocation().y - 60.0f};
    EXPECT_NEAR(icon()->getScreenLocation().x, expected.x, 1e-3);
    EXPECT_NEAR(icon()->getScreenLocation().y, expected.y, 1e-3);
    // The copy shares the icon and the group.
    EXPECT_EQ(static_cast<Customer*>(copy)->getMoodIcon(), icon());
    EXPECT_EQ(static_cast<Customer*>(copy)->getGroup(), group.get());

    // Leaving the seat undoes the arrangement: the table copy is gone, and the icon returns to the
    // customer at moodPos instead of moodPosSit. The pointer in copy must not be used from here
    // on.
    customer->moveToGameLayer();
    EXPECT_EQ(customer->getTableCopy(), nullptr);
    EXPECT_EQ(icon()->getParent(), customer.get());
    EXPECT_EQ(icon()->getLocation(), (Ovra::PointF{5.0f, -90.0f}));
    EXPECT_TRUE(icon()->isVisible());
}

TEST_F(CustomerTest, TheIconFollowsTheStoryFadeAndAPausedLevelLeavesIt)
{
    showMood(4);
    level->storyAlpha = 0.25f;
    // The icon takes over storyAlpha during the customer's tick, so setting the level's value
    // alone would not show yet.
    customer->tick(10);
    EXPECT_FLOAT_EQ(icon()->getAlpha(), 0.25f);
    level->storyAlpha = 1.0f;
    customer->tick(10);
    EXPECT_FLOAT_EQ(icon()->getAlpha(), 1.0f);

    // While the level is paused showMoodEffect leaves the icon alone, so the heart stays although
    // mood 2 has none. The same call after decPaused hides it.
    level->incPaused();
    group->setMood(2);
    customer->showMoodEffect();
    EXPECT_TRUE(icon()->isVisible());
    EXPECT_EQ(icon()->getImage(), resources->getImage("big_heart:icons"));
    level->decPaused();
    customer->showMoodEffect();
    EXPECT_FALSE(icon()->isVisible());
}

TEST_F(CustomerTest, TheMoodAndTheSelectionAreAnimationParts)
{
    // Moods count from 0 but Lua lists from 1, so mood 0 takes the first text, 'angry', and mood 4
    // the fifth, 'happy'.
    run("moodStrings = { 'angry', 'annoyed', 'plain', 'fine', 'happy' }");
    struct Case
    {
        const char* name;
        bool grouped;
        int mood;
        bool selected;
        std::vector<std::string> extra; // the parts after the character's, with their worths
    };
    // The mood part is worth 2 and the selection part 32, in that order. Without a group there is
    // no mood part at all, and the mood given in those two rows is not used.
    const Case cases[] = {
        {"no group", false, 3, false, {}},
        {"no group, selected", false, 3, true, {"selected/32"}},
        {"angry", true, 0, false, {"angry/2"}},
        {"happy and selected", true, 4, true, {"happy/2", "selected/32"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SmartPtr<Customer> who = makeCustomer("{}");
        if (c.grouped) {
            group->addCustomer(who.get());
            group->setMood(c.mood);
        }
        who->setSelectedState(c.selected);
        AnimationPartList mine;
        who->collectAnimationFrames("walk", mine);
        AnimationPartList plain;
        // The qualified call skips Customer's override and yields the character's own parts. They
        // are the baseline: the customer's list must be longer by exactly the extra parts, which
        // start at index plain.parts.size().
        who->CuvCharacter::collectAnimationFrames("walk", plain);
        ASSERT_EQ(mine.parts.size(), plain.parts.size() + static_cast<int>(c.extra.size()));
        for (size_t i = 0; i < c.extra.size(); ++i) {
            const AnimationPart& part = mine.parts[plain.parts.size() + static_cast<int>(i)];
            EXPECT_EQ(std::string(part.name.c_str()) + "/" + std::to_string(part.worth), c.extra[i]);
        }
    }
    // A mood without a text gives an empty part.
    run("moodStrings = nil");
    AnimationPartList parts;
    // This customer is not selected, so its mood part is the last in the list. The part stays in
    // place with an empty name rather than being left out.
    group->addCustomer(customer.get());
    customer->collectAnimationFrames("walk", parts);
    EXPECT_EQ(parts.parts[parts.parts.size() - 1].name, "");
    run("moodStrings = nil");
}

TEST_F(CustomerTest, SelectingReplaysTheCurrentAnimationOnce)
{
    addLevelImage("chars", "cust1_walk_down", 4, 10, 10);
    addLevelImage("chars", "cust1_walk_down_selected", 4, 10, 10);
    // Cycles and finish mode are unusual on purpose, 3 and Rewind, so the checks below can tell
    // what a replay carries over.
    customer->playNamedAnimation("walk", 3, Animation::Rewind, 100, false);
    customer->setFrame(2);
    const auto before = customer->getImage();
    customer->setSelectedState(true);
    EXPECT_TRUE(customer->isSelected());
    EXPECT_EQ(customer->getCurrentAnimation().getName(), "walk");
    EXPECT_EQ(customer->getCurrentAnimation().getCycles(), 3);
    // The replay keeps the name and the cycle count but not the finish mode: Rewind has become
    // Stay.
    EXPECT_EQ(customer->getCurrentAnimation().getWhenFinished(), Animation::Stay);
    EXPECT_EQ(customer->getImage(), resources->getImage("cust1_walk_down_selected:chars"));
    EXPECT_NE(customer->getImage(), before);
    // The same value again changes nothing: the frame runs on.
    customer->setFrame(2);
    // A replay would start the frames over, so finding frame 2 still there shows that setting the
    // same value took the early way out.
    customer->setSelectedState(true);
    EXPECT_EQ(customer->getCurrentFrame(), 2);
    customer->setSelectedState(false);
    EXPECT_EQ(customer->getImage(), before);
}

TEST_F(CustomerTest, ALookFoundOnceChangesWhenTheLevelLearnsANewName)
{
    run("moodStrings = { 'angry', 'annoyed', 'plain', 'fine', 'happy' }");
    addLevelImage("chars", "cust1_walk_down", 2, 10, 10);
    // Mood 2 asks for the 'plain' look, which has no image yet, so the lookup falls back to the
    // bare "cust1_walk_down".
    group->setMood(2);
    group->addCustomer(customer.get());
    customer->playNamedAnimation("walk", 1, Animation::Stay, 100, false);
    EXPECT_EQ(customer->getImageName(), "cust1_walk_down");
    customer->replayAnimation();
    EXPECT_EQ(customer->getImageName(), "cust1_walk_down");
    // The remembered answer is dropped with the new name.
    addLevelImage("chars", "cust1_walk_down_plain", 2, 10, 10);
    customer->replayAnimation();
    EXPECT_EQ(customer->getImageName(), "cust1_walk_down_plain");
    // No image ends in "happy", so the lookup falls back to the bare name again. The new mood
    // reaches the image through the replay.
    group->setMood(4);
    customer->replayAnimation();
    EXPECT_EQ(customer->getImageName(), "cust1_walk_down");
    run("moodStrings = nil");
}

TEST_F(CustomerTest, TheGroupHearsOfArrivalsAndWork)
{
    furnish();
    group->addCustomer(customer.get());
    struct Case
    {
        const char* state;
        int arrivals;
        size_t seated;
    };
    // The counts are running totals, as all rows share one group. The target is the same chair
    // each time, so the group's state alone decides: WalkingToTable reports a seated customer,
    // InQueueAtCounter an arrival, and Thinking neither.
    const Case cases[] = {
        {"WalkingToTable", 0, 1},
        {"InQueueAtCounter", 1, 1},
        {"Thinking", 1, 1},
    };
    for (const Case& c : cases) {
        group->setState(c.state);
        customer->onWalkFinished(Target::ofObject(chair.get()));
        EXPECT_EQ(group->arrivals, c.arrivals) << c.state;
        EXPECT_EQ(group->seated.size(), c.seated) << c.state;
    }
    EXPECT_EQ(group->chairs[0], chair.get());
    EXPECT_EQ(group->seated[0], customer.get());

    customer->onWorkFinish(nullptr);
    EXPECT_EQ(group->deliveries, 1);
    EXPECT_TRUE(eval("c.group ~= nil").toBool());

    // Gone groups hear nothing.
    group = nullptr;
    EXPECT_EQ(customer->getGroup(), nullptr);
    customer->onWorkFinish(nullptr);
    customer->onWalkFinished(Target());
    EXPECT_TRUE(eval("c.group == nil").toBool());
}

} // namespace
} // namespace Cuv
