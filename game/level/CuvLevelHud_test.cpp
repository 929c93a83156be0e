// Tests of the game level's HUD: the bar fill and the score label, the target and expert
// crossings, the clock, the score floaters with their count-up and coin, and the money text
// template.
#include "actors/Customer.h"
#include "app/EngineFactories.h"
#include "core/Random.h"
#include "customers/CustomerGroup.h"
#include "level/CuvLevel.h"
#include "level/events/EventBar.h"
#include "lua/ObjectFactory.h"
#include "media/particles/Library.h"
#include "media/particles/ParticleFile.h"
#include "media/particles/RecordingDevice.h"
#include "media/particles/iFileIO.h"
#include "modifiers/AnimTree.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierRoot.h"
#include "scene/SceneHost.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "sprites/ThresholdSprite.h"
#include "testing/HintDialogTesting.h"
#include "testing/PlayerTesting.h"
#include "testing/SoundTesting.h"
#include "widgets/Label.h"
#include "world/Area.h"
#include "world/Grid.h"
#include "world/Room.h"
#include "world/View.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::LuaVar;
using Ovra::SmartPtr;
using Ovra::utf8string;

// Opens the score and time fields a test sets directly.
class HudLevel : public CuvLevel
{
public:
    using _Factory = Ovra::NodeFactory<HudLevel>;
    // Just sets the fields; a test has to call refresh() or initIndicators() afterwards to see
    // their effect.
    void setScores(int target, int expert, int maximum)
    {
        m_targetScore = target;
        m_expertScore = expert;
        m_maximumScore = maximum;
    }
    // Value and shown value are set apart so that a test can stand in the middle of a count-up.
    // The pending parts are cleared, or amounts booked earlier would still be waiting beside the
    // new values.
    void setScore(int value, int displayed)
    {
        m_score.value = value;
        m_score.displayed = displayed;
        m_score.pending.clear();
    }
    void setTime(float elapsed, int duration)
    {
        m_elapsedTime = elapsed;
        m_levelDuration = duration;
    }
    // These three make the protected refreshes callable, so a test can run one of them alone
    // instead of a whole level update.
    void refresh() { updateScoreDisplay(); }
    void refreshClock() { updateClock(); }
    void initIndicators() { initScoreIndicators(); }
};

// The fields a level needs besides its HUD, written without outer braces because build() pastes
// them into the level's table. The room covers the whole grid, 4 cells of 10 units each way, and
// its areaId is the one the level names.
const char* const kBody = R"(
    grid = { class = 'Grid', gridWidth = 4, gridHeight = 4, cellWidth = 10, cellHeight = 10 },
    areas = { { class = 'Room', name = 'dining', areaId = 2, areas = { { x = 0, y = 0, width = 40, height = 40 } } } },
    view = { class = 'View' },
    areaId = 2,
)";

// The bar spans x 100 to 300; the target stands at a quarter of it, the expert at three
// quarters.
const char* const kHud = R"({ class = 'Sprite', children = {
    { class = 'Sprite', name = 'SCORE_BAR', x = 100, y = 10, width = 200, height = 20 },
    { class = 'Sprite', name = 'TARGET_INDICATOR', x = 150, y = 10 },
    { class = 'Sprite', name = 'EXPERT_INDICATOR', x = 250, y = 10 },
    { class = 'Label', name = 'SCORE_TEXT', x = 10, y = 40, width = 100, height = 20 },
    { class = 'Label', name = 'SCORE_VALUE', x = 0, y = 40, width = 60, height = 20 },
    { class = 'Label', name = 'TARGET_SCORE' },
    { class = 'Label', name = 'EXPERT_SCORE' },
    { class = 'Sprite', name = 'CLOCK_FRAME' },
    { class = 'Sprite', name = 'CLOCK_POINTER' },
    { class = 'ThresholdSprite', name = 'CLOCK_RING' },
} })";

// Sets up a window, named sounds, a player, a factory for the level's classes and a current scene.
// That is enough for the HUD code to add its animations to a real scene, which the tests then step
// by hand.
class CuvLevelHudTest : public Ovra::Testing::SoundFixture
{
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        ASSERT_TRUE(m_window->initialize("hud", 1024, 768, 1024, 768, 1024, 768));
        for (const char* name : {"SOUND_EXPERT_REACHED", "SOUND_TARGET_REACHED", "SOUND_TARGET_LOST",
                                 "SOUND_FLOATER_POSITIVE_1", "SOUND_FLOATER_NEGATIVE_1", "SOUND_COINSTOBAR",
                                 "SOUND_CUSTOMER_LEAVES_ANGRY"})
            addNamedSound(name);
        startManager();
        players = std::make_unique<Testing::ScopedPlayerApp>();
        m_factory = std::make_unique<Ovra::ObjectFactory>(m_state.get());
        Ovra::registerEngineFactories(*m_factory, m_state.get());
        // The script class name is bound to the test's subclass, so the levels built from Lua have
        // the setters above.
        registerNode<HudLevel>("CuvLevel");
        registerNode<Grid>("Grid");
        registerNode<Area>("Area");
        registerNode<Room>("Room");
        registerNode<View>("View");
        registerNode<ThresholdSprite>("ThresholdSprite");
        Ovra::sceneHost().objectFactory = [this] { return m_factory.get(); };
        // The level's script callbacks become empty functions and difficulty returns its input
        // unchanged, so the numbers a test sets are the numbers it reads back. The dialog entry
        // lets a test create the closing notice by name.
        run("getClass('CuvLevel').onLevelInitialized = function() end;"
            "getClass('CuvLevel').onProductsInitialized = function() end;"
            "getClass('CuvLevel').getDifficultyValue = function(self, value) return value end;"
            "dialogs = { shift_close = { class = 'Dialog' } }");
        auto manager = std::make_shared<Ovra::SceneManager>(
            SmartPtr<Ovra::GameNode>(), std::shared_ptr<Ovra::AnimTree>(), m_state.get(), m_factory.get());
        scene = SmartPtr<Ovra::Scene>(new Ovra::Scene(manager.get()));
        manager->addScene(scene, "game");
        // The scene has to be current before a level is used: updateScoreFeedback asks the manager
        // for it, and the animation groups are read back from its modifier root.
        manager->gotoScene("game");
        manager->run(0);
        // Comes after the others because this factory takes the scene manager, which did not exist
        // earlier.
        m_factory->registerFactory("Dialog", std::make_shared<Ovra::Dialog::_Factory>(manager.get()));
        players->setSceneManager(manager);
    }
    // Undone from the inside out: the level goes first, while the scene, the player app and the
    // factory are still there, and the base fixture, whose Lua state the factory was given, goes
    // last. The host's factory function is cleared because it captures this fixture.
    void TearDown() override
    {
        Level::unloadCurrentLevel();
        players->setSceneManager(nullptr);
        Ovra::sceneHost().objectFactory = nullptr;
        scene = nullptr;
        players.reset();
        m_factory.reset();
        SoundFixture::TearDown();
    }

    template <typename T> void registerNode(const char* name)
    {
        m_factory->registerFactory(name, std::make_shared<typename T::_Factory>());
    }

    // Creates the level and then its HUD as two steps. The HUD is any Lua expression, so a test
    // can pass a table of its own or the name of a global such as gameHud.
    SmartPtr<HudLevel> build(const char* hud = kHud)
    {
        const LuaVar desc = eval((std::string("{ class = 'CuvLevel', ") + kBody + " }").c_str());
        SmartPtr<HudLevel> level = m_factory->createAs<HudLevel>(desc);
        level->createHud(eval(hud));
        return level;
    }

    // Looks a part up the way the HUD code does. It gives a plain pointer that is null for a
    // missing name or another class, and that must not be used after the level is unloaded.
    template <typename T> T* part(HudLevel& level, const char* name)
    {
        return dynamic_cast<T*>(level.findChild(name, true));
    }

    // The scene's animations, stepped with a fixed frame time.
    void step(int ms, int dt = 10)
    {
        // Runs whole frames, so a time that is no multiple of dt is rounded up: 25 ms at 10 ms a
        // frame steps 30. Each frame gets a new key, and finished modifiers are taken out after
        // it.
        for (int t = 0; t < ms; t += dt) {
            scene->getModifierRoot()->updateChildren(dt, ++frameKey);
            Ovra::AnimTree::purge(scene->getModifierRoot().get());
        }
    }
    // The names of the live groups on the scene, in order.
    std::vector<std::string> groupNames() const
    {
        // Unnamed groups are left out on purpose: the count-up, the mark's particles and the
        // clock's blink use them, and the tests compare just the banners and the coin flight.
        std::vector<std::string> names;
        for (const Ovra::ModifierPtr& m : scene->getModifierRoot()->getChildren())
            if (!m->isDone() && !m->getName().empty())
                names.push_back(m->getName().bytes());
        return names;
    }

    // A sprite without a clip gives -1, which no fill in these tests can have, so "not clipped"
    // and "clipped to nothing" stay apart.
    static float clipWidth(Ovra::Sprite* sprite)
    {
        const std::shared_ptr<Ovra::ClipShape>& clip = sprite->getClipShape();
        return clip && clip->shape() ? clip->shape()->width : -1.0f;
    }

    // The sounds started since the last call, in order.
    std::vector<std::string> newSounds()
    {
        std::vector<std::string> all = played();
        // Drops what earlier calls have returned. With 2 sounds heard and 3 played in all, one is
        // left, and the count below goes from 2 to 3. The min keeps the end of the erased range
        // inside the list.
        all.erase(all.begin(), all.begin() + static_cast<long>(std::min(m_heard, all.size())));
        m_heard += all.size();
        return all;
    }

    std::unique_ptr<Testing::ScopedPlayerApp> players;
    std::unique_ptr<Ovra::ObjectFactory> m_factory;
    SmartPtr<Ovra::Scene> scene;
    // Goes on counting over the whole test, also across several levels, so no two frames share a
    // key.
    int frameKey = 0;
    size_t m_heard = 0;
};

TEST_F(CuvLevelHudTest, TheBarFillsBySegmentChosenByTheValueAndPlacedByTheShownValue)
{
    struct Case
    {
        const char* desc;
        int target, expert, maximum, value, displayed;
        float width; // -1: no clip rectangle
    };
    // The marks at 1/4 and 3/4 of a 200 wide bar give the widths. A score of 250 is halfway
    // through the last segment: 0.75 + 0.5 * 0.25 = 0.875, or 175. With target and expert both 5,
    // a score of 5 is already in the last segment, at its start: 0.75, or 150.
    const Case cases[] = {
        {"first segment", 100, 200, 300, 50, 50, 25.0f},
        {"middle segment", 100, 200, 300, 150, 150, 100.0f},
        {"last segment", 100, 200, 300, 250, 250, 175.0f},
        // The value is past the target while the shown value still counts up.
        {"shown below target", 100, 200, 300, 120, 90, 40.0f},
        {"above the maximum", 100, 200, 300, 400, 400, 250.0f},
        {"no maximum", 100, 200, 0, 50, 50, -1.0f},
        // An expert score below 10 makes the maximum equal to it: the empty last segment
        // gives its end, the full bar.
        {"expert score 5", 3, 5, 5, 5, 5, 200.0f},
        {"equal target and expert", 5, 5, 6, 5, 5, 150.0f},
    };
    for (const Case& c : cases) {
        const SmartPtr<HudLevel> level = build();
        // Turns the score feedback off, so no banner or sound mixes into a test of the fill alone.
        level->setIsGamePlayLevel(false);
        level->setScores(c.target, c.expert, c.maximum);
        level->setScore(c.value, c.displayed);
        level->refresh();
        Ovra::Sprite* bar = part<Ovra::Sprite>(*level, "SCORE_BAR");
        EXPECT_NEAR(clipWidth(bar), c.width, 1e-3) << c.desc;
        if (c.width >= 0) {
            EXPECT_FLOAT_EQ(bar->getClipShape()->shape()->x, 100.0f) << c.desc;
            // An empty segment would make the division 0 / 0 and the width not a number; this says
            // so directly when it fails.
            EXPECT_TRUE(std::isfinite(clipWidth(bar))) << c.desc;
        }
        Level::unloadCurrentLevel();
    }
}

TEST_F(CuvLevelHudTest, TheScoreLabelReadsZeroAtOnceAndStandsAfterTheCaption)
{
    const SmartPtr<HudLevel> level = build();
    Ovra::Label* value = part<Ovra::Label>(*level, "SCORE_VALUE");
    EXPECT_EQ(value->getText(), "0");
    // A gap after the caption's end: the two never overlap.
    EXPECT_FLOAT_EQ(value->getX(), 10.0f + 100.0f + 6.0f);
    // The two numbers differ on purpose: the label has to read the shown one, not the booked one.
    level->setScore(12345, 1234567);
    level->refresh();
    // Without texts installed the grouping symbol is ",".
    EXPECT_EQ(value->getText(), "1,234,567");
}

TEST_F(CuvLevelHudTest, AHudWithoutABarStillRefreshesTheLabel)
{
    // This HUD has no bar, no marks and no caption, so the refresh has to skip the fill and the
    // feedback and still reach the label.
    const SmartPtr<HudLevel> level =
        build("{ class = 'Sprite', children = { { class = 'Label', name = 'SCORE_VALUE' } } }");
    level->setScores(100, 200, 300);
    level->setScore(42, 42);
    level->refresh();
    EXPECT_EQ(part<Ovra::Label>(*level, "SCORE_VALUE")->getText(), "42");
    EXPECT_EQ(level->getScoreBar(), nullptr);
}

TEST_F(CuvLevelHudTest, IndicatorsShowOnlyWithAllThreeScores)
{
    const SmartPtr<HudLevel> level = build();
    // One zero among the three is enough to hide both marks and both labels.
    level->setScores(1000, 2000, 0);
    level->initIndicators();
    EXPECT_FALSE(part<Ovra::Sprite>(*level, "TARGET_INDICATOR")->isVisible());
    EXPECT_FALSE(part<Ovra::Label>(*level, "EXPERT_SCORE")->isVisible());
    level->setScores(1000, 2000, 3000);
    level->initIndicators();
    EXPECT_TRUE(part<Ovra::Sprite>(*level, "EXPERT_INDICATOR")->isVisible());
    EXPECT_EQ(part<Ovra::Label>(*level, "TARGET_SCORE")->getText(), "1,000");
    EXPECT_EQ(part<Ovra::Label>(*level, "EXPERT_SCORE")->getText(), "2,000");
}

TEST_F(CuvLevelHudTest, EachFrameAnnouncesAtMostTheFirstCrossing)
{
    struct Case
    {
        const char* desc;
        int from, to;
        const char* banner;
        int targetFrame, expertFrame;
        const char* sound;
    };
    // The order of the checks shows in the double cases: from 0 to 250 just the expert banner
    // comes, from 250 to 50 just the target's loss, yet both marks change frame each time.
    const Case cases[] = {
        {"double jump", 0, 250, "expert reached", 1, 1, "SOUND_EXPERT_REACHED"},
        {"target only", 0, 150, "target reached", 1, 0, "SOUND_TARGET_REACHED"},
        {"double drop", 250, 50, "target lost", 0, 0, "SOUND_TARGET_LOST"},
        // Losing the expert mark sounds as losing the target does.
        {"expert lost", 250, 150, "expert lost", 1, 0, "SOUND_TARGET_LOST"},
    };
    for (const Case& c : cases) {
        const SmartPtr<HudLevel> level = build();
        level->setScores(100, 200, 300);
        level->setScore(c.from, c.from);
        level->refresh();
        // The starting score may itself have announced a mark. Its banner is played out and its
        // sounds are taken from the list, so what follows belongs to the second score alone.
        step(5000);
        newSounds();
        level->setScore(c.to, c.to);
        level->refresh();
        EXPECT_EQ(groupNames(), std::vector<std::string>{c.banner}) << c.desc;
        EXPECT_EQ(newSounds(), std::vector<std::string>{c.sound}) << c.desc;
        // The banner stands in front of every layer, unrolled from nothing.
        auto* banner = dynamic_cast<Ovra::Sprite*>(level->getTopLayer()->getSibling());
        ASSERT_NE(banner, nullptr) << c.desc;
        EXPECT_EQ(banner->getAlpha(), 0.0f) << c.desc;
        // Half of the 400 ms opening, so the width stands at about half while the height is full
        // from the start.
        step(200);
        EXPECT_NEAR(banner->getScaleX(), 0.5f, 0.05f) << c.desc;
        EXPECT_EQ(banner->getScaleY(), 1.0f) << c.desc;
        EXPECT_EQ(level->getTargetIndicator()->getCurrentFrame(), c.targetFrame) << c.desc;
        EXPECT_EQ(level->getExpertIndicator()->getCurrentFrame(), c.expertFrame) << c.desc;
        // The banner unrolls, holds and is gone again.
        step(5000);
        EXPECT_TRUE(groupNames().empty()) << c.desc;
        Level::unloadCurrentLevel();
    }
}

// The banner says "Target reached!" (or "Expert!") in its art: no floating text of the same
// words rises from the mark beside it, which showed them twice at once, the floater drifting
// over the room below the HUD.
TEST_F(CuvLevelHudTest, AReachedMarkIsSaidOnceByItsBanner)
{
    run("blueprints = { label_floater = { class = 'Label' } }");
    // The unnamed texts under the level: floaters.
    const auto floating = [](const Ovra::GameNode* root) {
        // Walks the tree with a list of open nodes instead of recursion. The HUD's own labels have
        // names, so a label without one can be told apart as a floater.
        int count = 0;
        std::vector<const Ovra::GameNode*> open = {root};
        while (!open.empty()) {
            const Ovra::GameNode* node = open.back();
            open.pop_back();
            count += dynamic_cast<const Ovra::Label*>(node) && node->getName().empty() ? 1 : 0;
            for (const Ovra::GameNode* child = node->getFirstChild(); child; child = child->getSibling())
                open.push_back(child);
        }
        return count;
    };
    // One score past the target alone and one past both marks, so each of the two "reached"
    // banners is covered.
    for (const int to : {150, 250}) {
        const SmartPtr<HudLevel> level = build();
        level->setScores(100, 200, 300);
        level->refresh();
        // Counted after the first refresh and compared as a difference, so unnamed labels the
        // level may already hold do not matter.
        const int before = floating(level.get());
        level->setScore(to, to);
        level->refresh();
        // After 500 ms the fade-in is over and the banner is held, so a floater started with it
        // would be standing beside it now.
        step(500);
        EXPECT_EQ(floating(level.get()), before) << to << ": a floating text beside the banner";
        EXPECT_FALSE(groupNames().empty()) << to << ": the banner";
        step(5000);
        Level::unloadCurrentLevel();
    }
    run("blueprints = nil");
}

TEST_F(CuvLevelHudTest, AnOpenClosingNoticeHoldsTheCrossingUntilItCloses)
{
    const SmartPtr<HudLevel> level = build();
    level->setScores(100, 200, 300);
    level->refresh();
    // Creating the dialog is enough here, since the feedback looks for it by name with findDialog.
    Ovra::Dialog* notice = scene->createDialog("shift_close");
    ASSERT_NE(notice, nullptr);
    level->setScore(150, 150);
    level->refresh();
    EXPECT_TRUE(groupNames().empty());
    // The mark has to keep its old frame. If it changed while the notice is up, the later refresh
    // would find nothing to announce.
    EXPECT_EQ(level->getTargetIndicator()->getCurrentFrame(), 0);
    scene->closeDialogNamed("shift_close");
    level->refresh();
    EXPECT_EQ(groupNames(), std::vector<std::string>{"target reached"});
}

TEST_F(CuvLevelHudTest, TheClockEmptiesTurnsAndWarnsOverTheLastShare)
{
    struct Case
    {
        float elapsed;
        int duration;
        float progress, turns;
        int red;
        int blinkHalf; // 0: no blink
    };
    // The warning starts at 850 of 1000 and lasts 150. At 900 the hold is 1500 - 1400 * 50 / 150 =
    // 1033. At 1000 the clock stays red but the blink has stopped, and a duration of zero behaves
    // like a shift that is over.
    const Case cases[] = {
        {0, 1000, 1.0f, 0.0f, 0, 0},      {500, 1000, 0.5f, 0.5f, 0, 0},
        {850, 1000, 0.15f, 0.85f, 1, 0}, // red at exactly 85 %, no blink yet
        {900, 1000, 0.1f, 0.9f, 1, 1033}, {1000, 1000, 0.0f, 1.0f, 1, 0},
        {0, 0, 0.0f, 1.0f, 1, 0},
    };
    for (const Case& c : cases) {
        const SmartPtr<HudLevel> level = build();
        level->setTime(c.elapsed, c.duration);
        level->refreshClock();
        const std::string desc = std::to_string(c.elapsed) + "/" + std::to_string(c.duration);
        EXPECT_NEAR(level->getClockRing()->getProgress(), c.progress, 1e-5) << desc;
        EXPECT_NEAR(part<Ovra::Sprite>(*level, "CLOCK_POINTER")->getRotation(),
                    c.turns * 2.0f * std::numbers::pi_v<float>, 1e-4)
            << desc;
        EXPECT_EQ(level->getClockRing()->getTag(), c.red) << desc;
        if (c.blinkHalf == 0) {
            EXPECT_EQ(level->getClockBlink(), nullptr) << desc;
        } else {
            ASSERT_NE(level->getClockBlink(), nullptr) << desc;
            // One end of each range is read. The clock passes the same number for both ends and
            // both ranges, so the blink has no random part.
            EXPECT_EQ(level->getClockBlink()->getRestHold().min, c.blinkHalf) << desc;
            EXPECT_EQ(level->getClockBlink()->getBlinkHold().max, c.blinkHalf) << desc;
        }
        Level::unloadCurrentLevel();
    }
}

TEST_F(CuvLevelHudTest, TheBlinkSpeedsUpInPlaceAndStopsAtTheEnd)
{
    const SmartPtr<HudLevel> level = build();
    level->setTime(900, 1000);
    level->refreshClock();
    Ovra::ModifierVariableBlink* blink = level->getClockBlink();
    level->setTime(950, 1000);
    level->refreshClock();
    // The same object, not just an equal one: the blink is retimed while it runs, not replaced.
    EXPECT_EQ(level->getClockBlink(), blink);
    // At 950 two thirds of the warning have gone: 1500 - 1400 * 100 / 150 = 566.7, cut to 566.
    EXPECT_EQ(blink->getRestHold().min, 566);
    level->setTime(1000, 1000);
    level->refreshClock();
    EXPECT_EQ(level->getClockBlink(), nullptr);
}

TEST_F(CuvLevelHudTest, AGainCountsUpOneUnitEveryTwentyMillisecondsWithOneCoin)
{
    const SmartPtr<HudLevel> level = build();
    level->setIsGamePlayLevel(false);
    level->showScoreFloater(5, 400, 300, false, 0);
    // The whole gain is booked before a single frame has run; just the shown value takes its time.
    EXPECT_EQ(level->getScore().value, 5);
    std::vector<int> shown;
    for (int i = 0; i < 5; ++i) {
        // The first step has no delay and fires on a frame of 0 ms. Each later frame moves on by
        // exactly one step of 20 ms, so each one adds one point.
        scene->getModifierRoot()->updateChildren(i == 0 ? 0 : 20, ++frameKey);
        shown.push_back(level->getScore().displayed);
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(groupNames(), std::vector<std::string>{"Coins fly"});
    // Longer than the coin's flight of 1000 ms, so its group must be done by then.
    step(1100);
    EXPECT_TRUE(groupNames().empty());
    // A gain sounds only as its coin sets off.
    EXPECT_EQ(newSounds(), std::vector<std::string>{"SOUND_COINSTOBAR"});
}

TEST_F(CuvLevelHudTest, AHugeGainCountsUpInAtMostFiveHundredSteps)
{
    // A script can hand any number in; an infinity arrives as the largest int.
    for (const int amount : {501, 100000, std::numeric_limits<int>::max()}) {
        const SmartPtr<HudLevel> level = build();
        level->setIsGamePlayLevel(false);
        level->showScoreFloater(amount, 400, 300, false, 0);
        EXPECT_EQ(level->getScore().value, amount);
        scene->getModifierRoot()->updateChildren(0, ++frameKey);
        const int first = level->getScore().displayed;
        // Between 1 and the whole amount: the first step is larger than one point but does not
        // show everything at once.
        EXPECT_GT(first, 1) << amount;
        EXPECT_LT(first, amount) << amount;
        // The last of 500 steps fires at 499 * 20 = 9980 ms, so these 10000 ms must bring out the
        // full amount, with nothing lost to rounding.
        for (int i = 0; i < 500; ++i)
            scene->getModifierRoot()->updateChildren(20, ++frameKey);
        EXPECT_EQ(level->getScore().displayed, amount);
        Level::unloadCurrentLevel();
    }
    // A loss of the lowest int is booked at once, down to the score's floor, without negating
    // the amount into an overflow.
    const SmartPtr<HudLevel> level = build();
    level->setIsGamePlayLevel(false);
    level->setScore(10, 10);
    level->showScoreFloater(std::numeric_limits<int>::min(), 0, 0, false, 0);
    EXPECT_LE(level->getScore().value, 0);
    EXPECT_EQ(level->getScore().displayed, level->getScore().value);
}

TEST_F(CuvLevelHudTest, ASeededRunPinsTheCoinsArcHeights)
{
    // With a fixed seed the arc heights repeat from run to run. They come from the shared
    // generator, so another draw from it inside the loop would shift them.
    Ovra::setGlobalRandom(std::make_shared<Ovra::Random>(1234, 0));
    const SmartPtr<HudLevel> level = build();
    level->setIsGamePlayLevel(false);
    Ovra::Sprite* bar = level->getScoreBar();
    std::vector<float> middles;
    for (int i = 0; i < 3; ++i) {
        level->showScoreFloater(1, 400, 300, false, 0);
        // The trail, then the coin, stand right in front of the bar.
        Ovra::GameNode* coin = bar->getSibling()->getSibling();
        step(500);
        // Half way the straight line stands at y 160; the arc lifts it by half the height.
        middles.push_back(coin->getY() - 160.0f);
        // Together with the 500 ms before, this is past the flight's end. The old coin is gone,
        // and the next round finds its own trail and coin right after the bar.
        step(600);
    }
    // Hands the generator back, so the tests that follow do not go on with this seed.
    Ovra::setGlobalRandom(nullptr);
    for (float m : middles) {
        EXPECT_LE(m, -300.0f);
        EXPECT_GE(m, -400.0f);
    }
    // The middle lies at half the drawn height, so -320 comes from a draw of -640. A change in how
    // often or in what range the coin draws shows up here even when the bounds above still hold.
    EXPECT_EQ(middles, (std::vector<float>{-320, -367, -315}));
}

TEST_F(CuvLevelHudTest, ImmediateGainsLossesAndNothingMoveNoCoin)
{
    struct Case
    {
        int amount;
        bool immediate;
        int value, displayed;
        const char* sound;
    };
    // Zero counts as not a gain: it takes the negative sound and leaves the score. An immediate
    // gain shows its full amount and takes the positive sound.
    const Case cases[] = {{0, false, 10, 10, "SOUND_FLOATER_NEGATIVE_1"},
                          {7, true, 17, 17, "SOUND_FLOATER_POSITIVE_1"},
                          {-3, false, 7, 7, "SOUND_FLOATER_NEGATIVE_1"}};
    for (const Case& c : cases) {
        const SmartPtr<HudLevel> level = build();
        level->setIsGamePlayLevel(false);
        level->setScore(10, 10);
        level->showScoreFloater(c.amount, 0, 0, c.immediate, 0);
        // Time enough for a wrongly queued count-up step or coin to show itself.
        step(100);
        EXPECT_EQ(level->getScore().value, c.value) << c.amount;
        EXPECT_EQ(level->getScore().displayed, c.displayed) << c.amount;
        EXPECT_TRUE(groupNames().empty()) << c.amount;
        EXPECT_EQ(newSounds(), std::vector<std::string>{c.sound}) << c.amount;
        Level::unloadCurrentLevel();
    }
}

TEST_F(CuvLevelHudTest, AnAngryLeaveBooksOnlyAPenalty)
{
    struct Case
    {
        const char* values;
        int score;
        std::vector<std::string> sounds;
    };
    const std::vector<std::string> angry{"SOUND_CUSTOMER_LEAVES_ANGRY"};
    // Just the negative value changes the score, 10 - 4 = 6. A positive one is ignored instead of
    // being paid out, and a missing entry behaves like zero.
    const Case cases[] = {
        {"{ moneyAngryCustomerLeaves = -4 }", 6, {"SOUND_FLOATER_NEGATIVE_1", "SOUND_CUSTOMER_LEAVES_ANGRY"}},
        {"{ moneyAngryCustomerLeaves = 0 }", 10, angry},
        {"{ moneyAngryCustomerLeaves = 3 }", 10, angry},
        {"{}", 10, angry}};
    for (const Case& c : cases) {
        const SmartPtr<HudLevel> level = build();
        level->setIsGamePlayLevel(false);
        level->setScore(10, 10);
        // calcValueI finds the penalty in the level's own values table, so each case puts in a
        // table of its own.
        level->getLuaObject()["values"] = eval(c.values);
        SmartPtr<Customer> customer(new Customer());
        // The customer is placed in the game layer because the floater starts from its position in
        // the world. The group has no table, so that position is the one used.
        level->getGameLayer()->addChild(customer);
        SmartPtr<CustomerGroup> group(new CustomerGroup());
        group->addCustomer(customer.get());
        level->onAngryCustomerLeaves(group.get());
        EXPECT_EQ(level->getScore().value, c.score) << c.values;
        // A loss shows at once.
        EXPECT_EQ(level->getScore().displayed, c.score) << c.values;
        EXPECT_EQ(newSounds(), c.sounds) << c.values;
        Level::unloadCurrentLevel();
    }
}

TEST_F(CuvLevelHudTest, AnEventHintOpensOnlyForAText)
{
    Testing::registerHintDialogDouble(*m_factory, Ovra::SceneManager::active());
    players->useTextsOf(m_state.get());
    // EVENT12 is the id made from room 1 and shift 2 below. The dialog is declared modal so that
    // the check at the end proves the handler switches this off.
    run("texts = { EVENT = 'Event', EVENT12 = 'Room one, shift two', PARTY = 'Party time' };"
        "dialogs.hint = { class = 'HintDialogDouble', modal = true, children = {"
        "  { class = 'Label', name = 'TIP_HEADER' }, { class = 'Label', name = 'TIP_TEXT' } } }");
    players->player->roomId = 1;
    players->player->shiftId = 2;
    const SmartPtr<HudLevel> level = build();
    struct Case
    {
        const char* params;
        const char* text; // null: nothing opens
    };
    // An empty name and no name at all both fall back to the player's room and shift. A name that
    // is given but has no text opens nothing and does not fall back.
    const Case cases[] = {
        {"{ name = 'MISSING' }", nullptr},
        {"{ name = 'PARTY' }", "Party time"},
        {"{ name = '' }", "Room one, shift two"},
        {"{}", "Room one, shift two"},
    };
    for (const Case& c : cases) {
        // Without this the window of an earlier case would still be found, and a case in which
        // nothing opens could not be told from it.
        scene->removeAllDialogs();
        EXPECT_FALSE(level->handleTrigger("eventHint", eval(c.params))) << c.params;
        const SmartPtr<Testing::HintDialogDouble> hint =
            scene->findDialog("hint").dynamicCast<Testing::HintDialogDouble>();
        if (!c.text) {
            EXPECT_EQ(hint, nullptr) << c.params;
            continue;
        }
        ASSERT_NE(hint, nullptr) << c.params;
        EXPECT_EQ(hint->getTextLabel()->getText(), c.text);
        EXPECT_EQ(hint->getHeaderLabel()->getText(), "Event");
        EXPECT_FALSE(hint->modal);
    }
    scene->removeAllDialogs();
    run("texts = nil; dialogs.hint = nil");
}

TEST_F(CuvLevelHudTest, TheBundledHudBindsEveryPartAndTheEventBar)
{
    registerNode<EventBar>("EventBar");
    // Loads the game's own script instead of the small HUD above, so a part renamed or given
    // another class there fails here, not silently in the game, where an unbound part is just
    // skipped.
    run("dofile('" OVRA_SOURCE_DIR "/data/script/blueprints.lua')");
    const SmartPtr<HudLevel> level = build("gameHud");
    EXPECT_NE(level->getScoreBar(), nullptr);
    EXPECT_NE(level->getTargetIndicator(), nullptr);
    EXPECT_NE(level->getExpertIndicator(), nullptr);
    EXPECT_NE(level->getClockRing(), nullptr);
    for (const char* name : {"SCORE_TEXT", "SCORE_VALUE", "TARGET_SCORE", "EXPERT_SCORE"})
        EXPECT_NE(part<Ovra::Label>(*level, name), nullptr) << name;
    for (const char* name : {"CLOCK_FRAME", "CLOCK_POINTER"})
        EXPECT_NE(part<Ovra::Sprite>(*level, name), nullptr) << name;
    ASSERT_NE(level->getEventBar(), nullptr);
    // Checks that the global and the level's field are the same object, not merely that both are
    // set.
    EXPECT_TRUE(eval("eventBar ~= nil and eventBar == level.eventBar").toBool());
    // Built again without a HUD, the event bar is looked for anew: none now.
    level->createHud(LuaVar());
    EXPECT_EQ(level->getEventBar(), nullptr);
    EXPECT_TRUE(eval("eventBar == nil").toBool());
    run("blueprints = nil; gameHud = nil");
}

TEST_F(CuvLevelHudTest, TheBundledContentHasEveryEffectAndFloaterTheHudAsksFor)
{
    run("dofile('" OVRA_SOURCE_DIR "/data/resources/resources.lua');"
        "dofile('" OVRA_SOURCE_DIR "/data/script/blueprints.lua')");
    // The particle file a library id names, or "" when no resource has that id.
    const auto fileOf = [this](const char* id) {
        // The search runs in Lua and leaves its result in a global. It is cleared first, or an id
        // without a resource would return the path of the previous one.
        run((std::string("found = nil; for path, r in pairs(resourceList) do "
                         "if r.class == 'Pyro' and r.id == '") +
             id + "' then found = path end end")
                .c_str());
        const LuaVar found = eval("found");
        return found.isString() ? found.toString().bytes() : std::string();
    };
    struct Case
    {
        const char* library;
        const char* emitter;
    };
    // The pairs of library and emitter that the banners, the marks and the coin's trail ask for by
    // name. A name changed in the HUD code has to be changed here too, since the two lists are not
    // linked.
    const Case cases[] = {
        {"DAISIES", "expert_reached"}, {"DAISIES", "target_reached"}, {"dot", "got_expert"},
        {"dot", "got_target"},         {"dot", "expert_score"},
    };
    // The library needs a device to load a file, but nothing is drawn in this test, so a recording
    // one will do.
    Ovra::Particles::RecordingDevice device;
    Ovra::Particles::Library library;
    library.init(&device);
    for (const Case& c : cases) {
        const std::string path = fileOf(c.library);
        ASSERT_FALSE(path.empty()) << c.library;
        std::ifstream in(std::string(OVRA_SOURCE_DIR "/data/") + path, std::ios::binary);
        // Read whole and in binary mode, because the particle file must reach the loader byte for
        // byte. A file that cannot be opened gives empty bytes, which the load check below then
        // has to report.
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        Ovra::Particles::MemoryFileIO io(bytes);
        utf8string error;
        const auto file = library.loadFile(io, utf8string(path), error);
        ASSERT_TRUE(file) << path << ": " << error.bytes();
        EXPECT_TRUE(file->hasEmitter(c.emitter)) << c.library << " " << c.emitter;
    }
    // The reached extras' floater.
    EXPECT_EQ(eval("blueprints.label_floater.class").toString(), "Label");
    // The globals live in the fixture's Lua state; they are cleared so that the loaded tables are
    // not left behind in it.
    run("resourceList = nil; found = nil; blueprints = nil; gameHud = nil");
}

TEST(FormatAmountTemplate, OnlyTheFirstIntegerDirectiveTakesTheAmount)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // The width counts the sign, so -5 in four places has two spaces before it. A second directive
    // stays as text because one amount is given, and directives for other types are copied instead
    // of being formatted.
    const Case cases[] = {
        {"Lost %d!", "Lost -5!"}, {"%i coins", "-5 coins"},     {"[%4d]", "[  -5]"},
        {"100%% %d", "100% -5"},  {"%s left %d", "%s left -5"}, {"%d and %d", "-5 and %d"},
        {"%n%x", "%n%x"},         {"trailing %", "trailing %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatAmountTemplate(c.text, -5), c.expected) << c.text;
}

} // namespace
} // namespace Cuv
