// Tests of the customer group's mood and payment on a game level that records its score
// floaters and angry-customer penalties: the mood clock and its intervals, the mood sounds,
// the angry leave, the rewards, the pay icon, the bonuses of a completed order step and the
// money and tips at checkout.
#include "customers/CustomerGroup.h"

#include "actors/Customer.h"
#include "customers/Order.h"
#include "customers/OrderBalloon.h"
#include "customers/Step.h"
#include "kitchen/Table.h"
#include "kitchen/Tray.h"
#include "lua/LuaSharedHandle.h"
#include "testing/GameLevelFake.h"
#include "testing/SpriteExtChildrenTesting.h"
#include "testing/TestFonts.h"
#include "widgets/LabelLetters.h"
#include "world/Layer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;
using Ovra::utf8string;

// One recorded call of showScoreFloater. The records keep the call order, so a test can tell the
// product money from the tip by index.
struct Floater
{
    int amount;
    float x, y;
    bool immediate;
    int delay;
};

// A game level whose values a test sets and which records score floaters and penalties.
class MoodLevel : public Testing::GameLevelFake
{
public:
    // A key the test did not set falls back to the caller's default, so each test names just the
    // values its numbers depend on. The sprite is ignored: the same key gives the same value for
    // every customer and group.
    float calcValue(const utf8string& key, float defaultValue, SpriteExt* /*sprite*/) override
    {
        const auto it = values.find(key.bytes());
        return it == values.end() ? defaultValue : it->second;
    }
    // Records the call and creates nothing on the floater layer, so the text floaters found there
    // come from other calls.
    void showScoreFloater(int amount, float x, float y, bool immediate, int delay) override
    {
        floaters.push_back({amount, x, y, immediate, delay});
    }
    // Counts the level's penalty call apart from the "angryLeave" count the fake keeps, so the
    // first test can check both.
    void onAngryCustomerLeaves(CustomerGroup* /*group*/) override { ++penalties; }

    std::map<std::string, float> values;
    std::vector<Floater> floaters;
    int penalties = 0;
};

// A group that counts its leaves instead of walking out.
class LeavingGroup : public CustomerGroup
{
public:
    // The base method is not called, so the state stays as it was and the customers keep their
    // places. A test can go on looking at the group after it would have walked out.
    void leave() override { ++leaves; }
    int leaves = 0;
};

class MoodTest : public Testing::SpriteExtChildrenFixture
{
protected:
    // The Lua classes are registered before the objects that are made from them, and the game
    // level stands in the tree as currentLevel before a test makes a group, because the group's
    // state hooks and values go through currentLevel.
    void SetUp() override
    {
        SpriteExtChildrenFixture::SetUp();
        Level::registerLuaClass(m_state.get());
        Customer::registerLuaClass(m_state.get());
        CustomerGroup::registerLuaClass(m_state.get());
        Order::registerLuaClass(m_state.get());
        Table::registerLuaClass(m_state.get());
        // Customers made here have no idle animation script of their own, so an empty one stands
        // in until TearDown takes it away again.
        run("getClass('CuvCharacter').playIdleAnimation = function() end");
        // The fixture's plain level is retired; the recording level made next takes its place as
        // currentLevel.
        level->setObsolete(true);
        game = SmartPtr<MoodLevel>(new MoodLevel());
        gameLayer = SmartPtr<SpriteExt>(new SpriteExt());
        game->setGameLayer(gameLayer);
        game->adoptChild(gameLayer.get());
        floaterLayer = SmartPtr<Layer>(new Layer());
        game->setFloaterLayer(floaterLayer);
        game->adoptChild(floaterLayer.get());
        m_runner->root().adoptChild(game.get());
        currentLevel = game;
        tray = SmartPtr<Tray>(new Tray());
        // The tray holds the customer chain count that the step bonus test sets and reads back.
        game->setTray(tray);

        Ovra::Testing::FixedFontSpec spec;
        spec.height = 24.0f;
        spec.layers = {
            {0.0f, Ovra::Color::White,
             std::make_shared<Ovra::Image>(1, renderer->createTextureData("fill", 1, 16, 16, false))}};
        m_state->getGlobal("testFont") =
            Ovra::makeSharedHandle(m_state.get(), Ovra::Testing::makeFixedAdvanceFont(spec));
        // Text floaters are built from this blueprint as LabelLetters, which is the type
        // textFloaters() looks for on the layer. The font must be in its global before this line
        // runs.
        run("blueprints = { sprite_label_floater = { class = 'LabelLetters', font = testFont } }");
        for (const char* name :
             {"SOUND_CUSTOMER_ANNOYED", "SOUND_CUSTOMER_ANGRY", "SOUND_CUSTOMER_HAPPY",
              "SOUND_SERVE_FOOD_TO_COUNTER_CUSTOMER", "SOUND_SERVE_FOOD_TO_TABLE_CUSTOMER"})
            addSoundIn("sound", name);
        addSoundIn("sfx", "SOUND_COINSTOBAR");
    }
    void TearDown() override
    {
        // The Lua globals go first, since testFont holds a handle to the font. The groups,
        // customers and level follow, and the base fixture comes last because it owns the state
        // and the tree they live in.
        run("blueprints = nil; testFont = nil; getClass('CuvCharacter').playIdleAnimation = nil");
        groups.clear();
        customers.clear();
        tray = nullptr;
        floaterLayer = nullptr;
        currentLevel = nullptr;
        game = nullptr;
        SpriteExtChildrenFixture::TearDown();
    }

    // The file's content is "RIFF" followed by the sound's name, so the bytes handed to the audio
    // kit later tell which sound was played.
    void addSoundIn(const char* section, const std::string& name)
    {
        folder.write(name + ".wav", "RIFF" + name);
        auto resource = std::make_shared<Ovra::ResourceSound>();
        resource->setName(name);
        resource->setFile(name + ".wav");
        resources->obtainSection(section)->add(resource);
    }
    // The names of the sounds played since the last call, in order.
    std::string played()
    {
        std::string out;
        // Taking the calls empties the kit's list, which is why a second played() right after the
        // first returns an empty string.
        for (const std::string& call : kit->takeCalls()) {
            if (call.rfind("playSample ", 0) != 0)
                continue;
            // "playSample " is 11 characters long, so the sample number starts there; stoll stops
            // at the first character after the digits.
            const long long sample = std::stoll(call.substr(11));
            const std::string bytes = kit->sampleData(static_cast<Ovra::RecordingAudioKit::Sample>(sample));
            // Cuts the four bytes of "RIFF": "RIFFSOUND_CUSTOMER_HAPPY" gives
            // "SOUND_CUSTOMER_HAPPY". Several sounds are joined by one space.
            out += (out.empty() ? "" : " ") + bytes.substr(4);
        }
        return out;
    }
    // A group of the kind with one customer at (x, y), in the state, at the mood.
    LeavingGroup* make(int kind, const char* state, int mood, float x = 100.0f, float y = 200.0f)
    {
        // The customer and the mood are set before the state, because entering a state already
        // uses them: "Paying" builds its icon from the mood and hangs it over the main customer.
        SmartPtr<LeavingGroup> group(new LeavingGroup());
        game->adoptChild(group.get());
        SmartPtr<Customer> customer(new Customer());
        customer->setName("ann");
        customer->setLocation(x, y);
        gameLayer->adoptChild(customer.get());
        group->setGroupKind(kind);
        group->addCustomer(customer.get());
        group->setMood(mood);
        group->setState(state);
        // The clock stands until a test sets an interval.
        group->getMoodTimer().setInfinite();
        // The fixture's lists own the group and the customer, so the raw pointer returned stays
        // good until TearDown clears them. The newest customer is customers.back().
        groups.push_back(group);
        customers.push_back(customer);
        // Throws away the sounds made while setting up, so the test's first played() holds what
        // the test itself caused.
        played();
        return group.get();
    }
    // An order whose one step asked for the products and got them delivered as given.
    static std::shared_ptr<Order> order(std::vector<const char*> wanted, std::vector<const char*> delivered)
    {
        // The names are added as wanted first and then removed as delivered, since a delivery is
        // taken off what the step still asks for.
        auto made = std::make_shared<Order>();
        made->addEmptyStep();
        for (const char* name : wanted)
            made->getCurrentStep()->addProduct(name);
        for (const char* name : delivered)
            made->getCurrentStep()->removeProduct(name, true);
        return made;
    }
    // The letter floaters on the floater layer: text and whether each is shown yet.
    std::vector<std::pair<std::string, bool>> textFloaters() const
    {
        std::vector<std::pair<std::string, bool>> out;
        // Walks the direct children in layer order, so the first pair is the first floater on the
        // layer. Other kinds of children are passed over.
        for (Ovra::GameNode* child = floaterLayer->getFirstChild(); child; child = child->getSibling())
            if (auto* label = dynamic_cast<Ovra::LabelLetters*>(child))
                out.emplace_back(label->getText().bytes(), label->isVisible());
        return out;
    }

    SmartPtr<MoodLevel> game;
    SmartPtr<Layer> floaterLayer;
    SmartPtr<Tray> tray;
    std::vector<SmartPtr<LeavingGroup>> groups;
    std::vector<SmartPtr<Customer>> customers;
};

TEST_F(MoodTest, TheClockDropsTheMoodAndAtZeroSendsTheGroupAwayAngry)
{
    game->values["moodDropTime"] = 1000.0f;
    struct Case
    {
        int mood;
        int expectMood, expectLeaves, expectAngry;
        const char* expectSounds;
    };
    // Read the rows as one visit: mood 2 drops to 1 and sounds annoyed, 1 drops to 0 and sounds
    // angry, and a drop at 0 leaves the mood at 0 and sends the group away without a mood sound.
    const Case cases[] = {
        {2, 1, 0, 0, "SOUND_CUSTOMER_ANNOYED"},
        {1, 0, 0, 0, "SOUND_CUSTOMER_ANGRY"},
        {0, 0, 1, 1, ""},
    };
    for (const Case& c : cases) {
        LeavingGroup* group = make(CustomerGroup::KindCounter, "Ordering", c.mood);
        // The level's count runs on through all rows, so each row compares the difference.
        const int angryBefore = game->count("angryLeave");
        group->getMoodTimer().setDuration(1000);
        // At 999 of 1000 ms nothing may change yet; the one millisecond that follows reaches the
        // interval exactly and must be enough for the drop.
        group->updateMoodClock(999);
        EXPECT_EQ(group->getMood(), c.mood) << c.mood;
        group->updateMoodClock(1);
        EXPECT_EQ(group->getMood(), c.expectMood) << c.mood;
        EXPECT_EQ(group->leaves, c.expectLeaves) << c.mood;
        EXPECT_EQ(game->count("angryLeave") - angryBefore, c.expectAngry) << c.mood;
        EXPECT_TRUE(group->hasMoodDropped()) << c.mood;
        EXPECT_EQ(played(), c.expectSounds) << c.mood;
    }
    // Just the row that starts at mood 0 leaves angry, so three rows add one penalty.
    EXPECT_EQ(game->penalties, 1);
}

TEST_F(MoodTest, MoodSoundsFollowTheNewMoodWhateverTheDelta)
{
    struct Case
    {
        int mood, delta;
        int expectMood;
        const char* expectSounds;
    };
    // A delta of 0 still plays the sound of the mood it ends on, and a rise from 0 to 1 sounds
    // annoyed just as a drop would. The last two rows check the ends of the range: 3 + 2 stops at
    // 4 and 2 - 5 stops at 0.
    const Case cases[] = {
        {1, 0, 1, "SOUND_CUSTOMER_ANNOYED"}, {0, 1, 1, "SOUND_CUSTOMER_ANNOYED"},
        {0, 0, 0, "SOUND_CUSTOMER_ANGRY"},   {3, 2, 4, ""},
        {2, -5, 0, "SOUND_CUSTOMER_ANGRY"},
    };
    for (const Case& c : cases) {
        LeavingGroup* group = make(CustomerGroup::KindTable, "Ordering", c.mood);
        group->changeMood(c.delta);
        EXPECT_EQ(group->getMood(), c.expectMood) << c.mood << " " << c.delta;
        EXPECT_EQ(played(), c.expectSounds) << c.mood << " " << c.delta;
        // Reaching mood 0 through changeMood does not send the group away; that takes a further
        // drop of the clock.
        EXPECT_EQ(group->leaves, 0);
    }
}

TEST_F(MoodTest, TheNextIntervalDependsOnStateAndSeat)
{
    game->values["moodDropTime"] = 1000.0f;
    game->values["queueMoodDurationMultiplier"] = 3.0f;
    game->values["tableMoodDurationMultiplier"] = 2.0f;
    game->values["counterMoodDurationMultiplier"] = 1.5f;
    SmartPtr<Table> table(new Table());
    gameLayer->adoptChild(table.get());
    struct Case
    {
        int kind;
        const char* state;
        bool withTable;
        int expectDuration;
    };
    // The new interval is 1000 times one multiplier: 3000 in the queue, 2000 at a table, 1500 at
    // the counter. The queue state decides before the seat does. A table group without a table and
    // a disco group get no new interval and keep the 10 set below.
    const Case cases[] = {
        {CustomerGroup::KindTable, "InQueueAtCounter", false, 3000},
        {CustomerGroup::KindTable, "Ordering", true, 2000},
        {CustomerGroup::KindCounter, "Ordering", false, 1500},
        {CustomerGroup::KindTable, "Ordering", false, 10},
        {CustomerGroup::KindDisco, "Ordering", false, 10},
    };
    for (const Case& c : cases) {
        LeavingGroup* group = make(c.kind, c.state, 3);
        if (c.withTable)
            group->setTable(table.get());
        // A start value that none of the products gives, so an interval left alone shows up as 10.
        group->getMoodTimer().setDuration(10);
        group->updateMoodClock(10);
        EXPECT_EQ(group->getMood(), 2) << c.state;
        EXPECT_EQ(group->getMoodTimer().getDuration(), c.expectDuration) << c.state << " " << c.kind;
        // The groups live on in the fixture after their row, so the table is taken off before the
        // next one is made.
        group->setTable(nullptr);
    }
}

TEST_F(MoodTest, OvershootCarriesAndOneDropHappensPerFrame)
{
    game->values["moodDropTime"] = 10000.0f;
    LeavingGroup* group = make(CustomerGroup::KindCounter, "Paying", 4);
    group->getMoodTimer().setDuration(10000);
    // 25000 ms against an interval of 10000 would be enough for two drops, but a call makes one
    // and keeps the remaining 15000.
    group->updateMoodClock(25000);
    EXPECT_EQ(group->getMood(), 3);
    EXPECT_EQ(group->getMoodTimer().getTime(), 15000);
    // No time passes here, yet the carried 15000 still covers an interval: a second drop follows
    // and leaves 5000. That is less than 10000, so the third call changes nothing.
    group->updateMoodClock(0);
    EXPECT_EQ(group->getMood(), 2);
    EXPECT_EQ(group->getMoodTimer().getTime(), 5000);
    group->updateMoodClock(0);
    EXPECT_EQ(group->getMood(), 2);
}

TEST_F(MoodTest, TheClockStandsStillWhereTheGroupDoesNotWaitOnThePlayer)
{
    LeavingGroup* group = make(CustomerGroup::KindCounter, "Ordering", 3);
    EXPECT_TRUE(group->isMoodDropping());
    // Each state is entered through the real setState, so its entry code runs too and must cope
    // with a group that has no table.
    for (const char* state : {"Entered", "Lookout", "WalkingToTable", "WaitingAtDirtyTable", "Thinking",
                              "Eating", "Leaving", "WalkingToCounter"}) {
        group->setState(state);
        EXPECT_FALSE(group->isMoodDropping()) << state;
    }
    // Back in a state where the mood does drop, so that the entertainment and the story are each
    // shown to stop the clock by themselves.
    group->setState("InQueueAtCounter");
    group->setBeingEntertained(true);
    EXPECT_FALSE(group->isMoodDropping());
    group->setBeingEntertained(false);
    game->startStory(false, false);
    EXPECT_FALSE(group->isMoodDropping());
    game->endStory(false);
    EXPECT_TRUE(group->isMoodDropping());
    // With an interval of 0 any running clock would drop at once. Mood 3 and time 0 after 100 ms
    // show that the clock is not even fed while the group is entertained.
    group->getMoodTimer().setDuration(0);
    group->setBeingEntertained(true);
    group->updateMoodClock(100);
    EXPECT_EQ(group->getMood(), 3);
    EXPECT_EQ(group->getMoodTimer().getTime(), 0);
}

TEST_F(MoodTest, ASpecialTreatGivesMoodFourAndStopsTheDrops)
{
    LeavingGroup* group = make(CustomerGroup::KindCounter, "Ordering", 1);
    // The mood goes from 1 straight to 4; the treat sets it and does not add a step.
    EXPECT_TRUE(group->acceptSpecialTreat("cake"));
    EXPECT_EQ(group->getMood(), 4);
    EXPECT_TRUE(customers.back()->hasSpecialTreat());
    // An interval of 0 and five updates would bring mood 4 down to 0 and send the group away if
    // the drops still ran.
    group->getMoodTimer().setDuration(0);
    for (int i = 0; i < 5; ++i)
        group->updateMoodClock(1000);
    EXPECT_EQ(group->getMood(), 4);
}

TEST_F(MoodTest, EntertainmentRaisesTheMoodOncePerShowUpToFour)
{
    SmartPtr<Table> table(new Table());
    gameLayer->adoptChild(table.get());
    LeavingGroup* group = make(CustomerGroup::KindTable, "Ordering", 3);
    group->setTable(table.get());
    // Some time already on the clock, so the 0 checked after the shows proves that being
    // entertained starts the interval afresh.
    group->getMoodTimer().setTime(700);
    // The first show lifts 3 to 4 with the happy sound. The second finds the mood at its top and
    // stays silent. The flag is set anew each time because onEntertained clears it.
    for (int show = 0; show < 2; ++show) {
        group->setBeingEntertained(true);
        group->onEntertained();
        EXPECT_FALSE(group->isBeingEntertained());
        EXPECT_EQ(group->getMood(), 4);
        EXPECT_EQ(played(), show == 0 ? "SOUND_CUSTOMER_HAPPY" : "") << show;
    }
    EXPECT_EQ(group->getMoodTimer().getTime(), 0);
    // Without an entertainment running nothing happens.
    group->changeMood(-2);
    // Clears whatever the mood change may have played before the call under test.
    played();
    group->onEntertained();
    EXPECT_EQ(group->getMood(), 2);
    group->setTable(nullptr);
}

TEST_F(MoodTest, ThePayIconShowsTheMoodAndFollowsItWhilePaying)
{
    addLevelImage("icons", "pay_icon", 4);
    // Moods 0 and 1 share frame 0; from there on the frame is the mood less one, so mood 4 shows
    // frame 3, the last of the four.
    const int expected[] = {0, 0, 1, 2, 3};
    for (int mood = 0; mood <= 4; ++mood) {
        const SmartPtr<OrderBalloon> icon = CustomerGroup::makePayIcon(CustomerGroup::KindCounter, mood);
        ASSERT_EQ(icon->getSlots().size(), 1);
        EXPECT_EQ(icon->getSlots()[0]->getCurrentFrame(), expected[mood]) << mood;
        EXPECT_EQ(icon->getMarginX(), 48);
        EXPECT_EQ(icon->getMarginY(), 32);
    }
    LeavingGroup* group = make(CustomerGroup::KindCounter, "Paying", 3);
    // The icon hung at entry shows frame 2 for mood 3. Going to mood 4 while paying has to bring
    // the overhead to frame 3 without a new state.
    group->changeMood(1);
    auto* icon = dynamic_cast<OrderBalloon*>(customers.back()->getOverhead().get());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getSlots()[0]->getCurrentFrame(), 3);
}

TEST_F(MoodTest, ACompletedStepPaysTheFullOrderAndChainBonuses)
{
    game->values["moneyFullOrderAtOncePerProduct"] = 5.0f;
    game->values["moneyCustomerChain2"] = 20.0f;
    game->values["moneyCustomerChain3"] = 30.0f;
    game->values["moneyFloaterDelay"] = 300.0f;
    struct Case
    {
        int chainBefore;
        bool atOnce;
        int products;
        std::vector<int> expectAmounts;
        std::vector<bool> expectShown;
    };
    // The full-order bonus is 5 for each product after the first. The chain value is picked by the
    // count after this order: a chain of 1 before makes it the second in a row and pays
    // moneyCustomerChain2.
    const Case cases[] = {
        {0, true, 3, {10}, {true}},           // 2 × 5, no chain yet
        {0, false, 3, {}, {}},                // two deliveries: no full-order bonus
        {1, false, 1, {20}, {true}},          // the second order in a row
        {2, true, 1, {30}, {true}},           // one product: no full-order bonus
        {1, true, 2, {5, 20}, {true, false}}, // the chain's text after the full order's
    };
    for (const Case& c : cases) {
        game->floaters.clear();
        // The last row's texts are retired and a short frame lets them leave the layer; otherwise
        // textFloaters() would count them again.
        for (Ovra::GameNode* child = floaterLayer->getFirstChild(); child; child = child->getSibling())
            child->setObsolete(true);
        runMs(10);
        const int chainsBefore = game->count("customerChain");
        const int fullBefore = game->count("fullOrderAtOnce");
        tray->setCustomerChainCount(c.chainBefore);
        LeavingGroup* group = make(CustomerGroup::KindCounter, "Ordering", 3);
        // The same list is wanted and delivered, so the step is complete before onOrderDelivered
        // is called.
        std::vector<const char*> names(c.products, "pie");
        group->assignOrder(order(names, names));
        group->onOrderDelivered(c.atOnce);

        std::vector<int> amounts;
        // The amounts are reported without delay even though moneyFloaterDelay is 300. With two
        // bonuses it is the second text that waits, which the visibility check below shows.
        for (const Floater& f : game->floaters) {
            amounts.push_back(f.amount);
            EXPECT_EQ(f.delay, 0);
            EXPECT_FALSE(f.immediate);
        }
        EXPECT_EQ(amounts, c.expectAmounts) << c.chainBefore << c.atOnce << c.products;
        std::vector<bool> shown;
        for (const auto& floater : textFloaters())
            shown.push_back(floater.second);
        EXPECT_EQ(shown, c.expectShown) << c.chainBefore << c.atOnce << c.products;
        // The chain grows by one in every row, also when no bonus was paid.
        EXPECT_EQ(tray->getCustomerChainCount(), c.chainBefore + 1);
        EXPECT_EQ(game->count("customerChain") - chainsBefore, c.chainBefore > 0 ? 1 : 0);
        EXPECT_EQ(game->count("fullOrderAtOnce") - fullBefore, c.atOnce && c.products > 1 ? 1 : 0);
        // Served before any drop: a counter group pays, a mood better and the clock afresh.
        EXPECT_EQ(group->getState(), "Paying");
        EXPECT_EQ(group->getMood(), 4);
    }
}

TEST_F(MoodTest, TipsFollowTheMoodAndTheSeat)
{
    game->values["tipExstatic"] = 30.0f;
    game->values["tipHappy"] = 20.0f;
    game->values["tipNormal"] = 10.0f;
    game->values["tableTipMultiplier"] = 1.5f;
    game->values["counterTipMultiplier"] = 2.0f;
    game->values["moneyPerProduct"] = 7.0f;
    struct Case
    {
        int kind, mood;
        int expectTipScore, expectTip;
    };
    // The tip score is the plain value of the mood, and the seat multiplies what is paid: 30 × 2 =
    // 60 at the counter, 20 × 1.5 = 30 at a table, 10 unchanged for the disco group. Moods 1 and 0
    // tip nothing.
    const Case cases[] = {
        {CustomerGroup::KindCounter, 4, 30, 60}, {CustomerGroup::KindTable, 3, 20, 30},
        {CustomerGroup::KindDisco, 2, 10, 10},   {CustomerGroup::KindCounter, 1, 0, 0},
        {CustomerGroup::KindTable, 0, 0, 0},
    };
    for (const Case& c : cases) {
        game->floaters.clear();
        LeavingGroup* group = make(c.kind, "Paying", c.mood, 50.0f, 60.0f);
        group->assignOrder(order({"pie", "tea"}, {"#pie", "#tea"}));
        EXPECT_EQ(group->calculateTipScore("tip"), c.expectTipScore) << c.mood;
        group->handleCustomerPay(250);
        // The tip floater is shown even when the tip is 0, so each row has two.
        ASSERT_EQ(game->floaters.size(), 2u) << c.mood;
        // Two delivered products at 7 each.
        EXPECT_EQ(game->floaters[0].amount, 14);
        EXPECT_EQ(game->floaters[1].amount, c.expectTip) << c.mood;
        // The delay given to handleCustomerPay reaches the tip floater.
        EXPECT_EQ(game->floaters[1].delay, 250);
        EXPECT_FALSE(game->floaters[1].immediate);
        EXPECT_EQ(group->leaves, 1);
    }
    // Checkouts are recorded under the mood; one row pays at mood 4 and one at mood 0.
    EXPECT_EQ(game->checkoutsIn(4), 1);
    EXPECT_EQ(game->checkoutsIn(0), 1);
}

TEST_F(MoodTest, ACheckoutWithoutOrderOrMainCustomerStillCompletes)
{
    game->values["moneyPerProduct"] = 7.0f;
    game->values["tipHappy"] = 20.0f;
    LeavingGroup* noOrder = make(CustomerGroup::KindCounter, "Paying", 3);
    noOrder->handleGroupMoneyAndTips(0);
    // Without an order there is no product money and no floater for it, but the tip of 20 is still
    // paid. No multiplier is set, so it comes out unchanged.
    ASSERT_EQ(game->floaters.size(), 1u);
    EXPECT_EQ(game->floaters[0].amount, 20);

    game->floaters.clear();
    LeavingGroup* nobody = make(CustomerGroup::KindCounter, "Paying", 3);
    nobody->assignOrder(order({"pie"}, {"#pie"}));
    customers.back()->setObsolete(true);
    // The group refers to its customers weakly, so the fixture's own pointer has to go too before
    // the frame below can really remove the customer.
    customers.back() = nullptr;
    runMs(10);
    nobody->handleGroupMoneyAndTips(0);
    ASSERT_EQ(game->floaters.size(), 2u);
    EXPECT_EQ(game->floaters[0].amount, 7);
    // The product money needs no customer, but the tip falls to 0 although mood 3 would give 20,
    // and with no main customer to place it by it is shown at 0, 0.
    EXPECT_EQ(game->floaters[1].amount, 0);
    EXPECT_EQ(game->floaters[1].x, 0.0f);
    EXPECT_EQ(game->floaters[1].y, 0.0f);
}

} // namespace
} // namespace Cuv
