// Tests of the trigger system in a level with a current player: fire times from delays and
// level values, firing through the node tree frame by frame with "yield", pauses and story
// mode, the lists chosen by the player's story index and helper, no player at all, and the
// level's clock and duration that depend on it.
#include "level/events/TriggerSystem.h"

#include "app/Application.h"
#include "core/DebugLog.h"
#include "files/FileSystem.h"
#include "lua/LuaHost.h"
#include "lua/LuaTableRef.h"
#include "lua/ObjectFactory.h"
#include "player/CuvPlayer.h"
#include "saves/PlayerManager.h"
#include "testing/ScopedHeadlessPlatform.h"
#include "testing/ScopedUserFolders.h"
#include "world/Layer.h"
#include "world/Level.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Cuv {
namespace {

using Ovra::LuaVar;
using Ovra::utf8string;

// Opens two set-up steps of the application to the fixture, which calls them one by one instead of
// running the whole application.
class TriggerApp : public Ovra::Application
{
public:
    TriggerApp() : Application("script/Application.lua") {}
    using Application::createPlayerManager;
    using Application::initLua;
};

// A level whose clock also runs in story mode, as the game level's may.
class ClockInStoryLevel : public Level
{
public:
    // Lets level time pass during a story, which separates the two conditions: the clock runs on,
    // but the level does not count as running.
    bool needsToAddLevelTime() const override { return true; }
};

// The level script's side: fireTrigger dispatches on the name (orders use it too) and records
// the triggers with the level time they fired at; an entry's "answer" is what it returns.
const char* const kLevelScript = R"(
fired = {}
function level:getDifficultyValue(v)
    if type(v) == 'table' then return v[difficulty or 1] end
    return v
end
function level:fireTrigger(name, params, extra)
    if name == 'orderCreated' or name == 'orderDelivered' then return end
    fired[#fired + 1] = name
    return params.answer
end
)";

// Builds a headless application with a current player and a small node tree: root, level, system
// layer, trigger system. Time moves only through frame, so every firing can be tied to an exact
// clock value.
class TriggerSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The working directory belongs to the whole process, so it is kept here and put back at
        // the end of TearDown.
        m_oldDir = Ovra::getCurrentDir();
        ASSERT_TRUE(Ovra::setCurrentDir(OVRA_SOURCE_DIR "/data"));
        m_app = std::make_unique<TriggerApp>();
        m_app->addArchive("data", OVRA_SOURCE_DIR "/data", false);
        // Set before the Lua and player set-up, which may look for the application through this
        // global.
        Ovra::theApplication = m_app.get();
        m_app->initLua();
        m_app->createPlayerManager(LuaVar::newTable(state()));
        // Needed for createTriggerSystem, which gets the class only as the name 'TriggerSystem' in
        // the description.
        m_app->getObjectFactory()->registerFactory("TriggerSystem",
                                                   std::make_shared<TriggerSystem::_Factory>());
        Level::registerLuaClass(state());
        player = std::make_shared<CuvPlayer>("Ann");
        // Must come before any trigger system is made: setup reads the player's story index, shift
        // and helper once, and later changes do not alter a list already built.
        m_app->getPlayerManager()->setCurrentPlayer(player);
        makeLevel(Ovra::SmartPtr<Level>(new Level()));
    }
    void TearDown() override
    {
        // Everything that refers to the level, in Lua and in the globals, is let go before the
        // application and its Lua state are destroyed.
        state()->getGlobal("level").setNil();
        m_root = nullptr;
        level = nullptr;
        currentLevel = nullptr;
        player.reset();
        Ovra::theApplication = nullptr;
        m_app.reset();
        // Comes after the application has gone, so anything it does while closing still runs in
        // the directory it was started in.
        Ovra::setCurrentDir(m_oldDir);
    }

    Ovra::LuaState* state() const { return m_app->getLuaState().get(); }
    LuaVar eval(const std::string& expression) const
    {
        LuaVar out(state());
        state()->runString("return " + expression, out);
        return out;
    }
    void run(const std::string& code) const
    {
        LuaVar out(state());
        // The assertion ends only this helper; the calling test goes on with the failure recorded.
        ASSERT_TRUE(state()->runString(code, out)) << code;
    }

    // The level, current, under a root node, with a system layer for the trigger system.
    void makeLevel(const Ovra::SmartPtr<Level>& made)
    {
        level = made;
        // Trigger systems find their level through this global, both for the spawn values in
        // makeTrigger and for the clock in tick.
        currentLevel = level;
        m_root = Ovra::SmartPtr<Ovra::GameNode>(new Ovra::GameNode());
        Ovra::GameNode::linkAsLastChild(level.get(), m_root.get());
        Ovra::SmartPtr<Layer> system(new Layer());
        Ovra::GameNode::linkAsLastChild(system.get(), level.get());
        level->setSystemLayer(system);
        // The script adds its functions to the table behind the global level, so the global must
        // be set before the script runs. Running it also empties fired, so a second level starts a
        // new record.
        state()->getGlobal("level") = level->getLuaObject();
        run(kLevelScript);
    }

    // A trigger system made by the level from the description's code.
    TriggerSystem* makeTriggers(const std::string& description)
    {
        // The system layer holds the new node, so the plain pointer is good while the level's tree
        // keeps it.
        return level->createTriggerSystem(eval("{ class = 'TriggerSystem', " + description + " }")).get();
    }

    // One frame of the node tree; answers the triggers fired in it.
    std::vector<std::string> frame(int elapsedMs)
    {
        // The Lua list keeps growing over the whole test. The count taken before the update marks
        // where this frame's entries begin, and Lua counts from 1, hence before + 1.
        const int before = eval("#fired").toNumber();
        Ovra::GameNode::updateNodeTree(m_root.get(), elapsedMs);
        std::vector<std::string> names;
        for (int i = before + 1; i <= eval("#fired").toNumber(); ++i)
            names.push_back(eval("fired[" + std::to_string(i) + "]").toString().bytes());
        return names;
    }

    static std::vector<int> fireTimes(const TriggerSystem* triggers)
    {
        std::vector<int> times;
        for (const auto& trigger : triggers->getTriggers())
            times.push_back(trigger->fireTime);
        return times;
    }
    static std::vector<std::string> names(const TriggerSystem* triggers)
    {
        std::vector<std::string> out;
        for (const auto& trigger : triggers->getTriggers())
            out.push_back(trigger->name.bytes());
        return out;
    }

    // Declared ahead of the application, so it is destroyed after it.
    Ovra::ScopedHeadlessPlatform m_platform;
    // The application saves its players file there when it goes.
    Ovra::testing::ScopedUserFolders m_userFolders;
    utf8string m_oldDir;
    std::unique_ptr<TriggerApp> m_app;
    std::shared_ptr<CuvPlayer> player;
    Ovra::SmartPtr<Level> level;
    Ovra::SmartPtr<Ovra::GameNode> m_root;
};

using Names = std::vector<std::string>;

TEST_F(TriggerSystemTest, FireTimesFollowTheDelaysStretchedBySpawnDelay)
{
    struct Case
    {
        const char* values;
        const char* triggers;
        std::vector<int> expected;
    };
    // Each time is the larger of the spawn delay and the floor, added to the time before it. Plain
    // delays 3000, 0, 5000 give 3000, 3000, 8000. With spawnDelay 200 and a delay of 3000 the
    // floor is 1000, which wins. An adder of -5000 turns 2000 into -3000, so the set floor of 700
    // counts: 700, then 1400.
    const Case cases[] = {
        {"", "{delay = 3000}, {delay = 0}, {delay = 5000}", {3000, 3000, 8000}},
        {"level.valueMultipliers = {spawnDelay = 2}",
         "{delay = 3000}, {delay = 0}, {delay = 5000}",
         {6000, 6000, 16000}},
        // The floor is the entry's own delay, capped at 1000.
        {"level.values = {spawnDelay = 200}", "{delay = 500}, {delay = 500}", {500, 1000}},
        {"level.values = {spawnDelay = 200}", "{delay = 3000}", {1000}},
        {"level.values = {spawnDelayMinimum = 700} level.valueAdders = {spawnDelay = -5000}",
         "{delay = 2000}, {delay = 2000}",
         {700, 1400}},
        // A delay that is no number counts 0; fractions are cut.
        {"", "{delay = '300'}, {}, {delay = 250.9}", {0, 0, 250}},
    };
    for (const Case& c : cases) {
        // All rows share one level, so the values of the row before are cleared first.
        run("level.values = nil level.valueMultipliers = nil level.valueAdders = nil");
        run(c.values);
        const TriggerSystem* triggers = makeTriggers(std::string("triggers = {") + c.triggers + "}");
        ASSERT_NE(triggers, nullptr);
        EXPECT_EQ(fireTimes(triggers), c.expected) << c.values << " " << c.triggers;
    }
    run("entry = {trigger = 'a', delay = 1}");
    // A name that is a number does not count as a string and leaves the trigger nameless, but the
    // trigger is still made.
    const TriggerSystem* triggers = makeTriggers("triggers = {entry, {trigger = 7}}");
    EXPECT_EQ(names(triggers), (Names{"a", ""}));
    EXPECT_TRUE(triggers->getTriggers()[0]->params == eval("entry")) << "the entry itself, not a copy";
    EXPECT_EQ(triggers->getName(), utf8string("TRIGGERSYSTEM"));
    EXPECT_EQ(triggers->getParent(), level->getSystemLayer());
    EXPECT_TRUE(
        eval("getmetatable(entry) == nil and getClass('TriggerSystem').__parent == getClass('SpriteExt')")
            .toBool());
    run("entry = nil");
}

// The delays add up to a and b at 1000, c at 2500, d and e at 3500 and f at 4000.
TEST_F(TriggerSystemTest, DueTriggersFireInOrderAndYieldHoldsTheRestForAFrame)
{
    makeTriggers("triggers = {{trigger = 'a', delay = 1000}, {trigger = 'b'}, {trigger = 'c', delay = 1500},"
                 " {trigger = 'd', delay = 1000, answer = 'yield'}, {trigger = 'e'}, {trigger = 'f',"
                 " delay = 500, answer = 'yield'}}");
    EXPECT_EQ(frame(0), Names{});
    EXPECT_EQ(frame(600), Names{});
    // The clock stands at 1200: a and b share the time 1000 and fire in one frame, in list order.
    EXPECT_EQ(frame(600), (Names{"a", "b"}));
    EXPECT_EQ(frame(2400), (Names{"c", "d"})) << "d answers yield: e waits though due";
    // One millisecond is enough, as e has been due since 3500 and the clock is now 3601; f at 4000
    // is not due yet.
    EXPECT_EQ(frame(1), (Names{"e"}));
    EXPECT_EQ(frame(1000), (Names{"f"}));
    EXPECT_EQ(frame(1000), Names{}) << "the last yield holds nothing back";
    // The sum of all frames: holding triggers back does not hold the clock.
    EXPECT_EQ(level->getElapsedTime(), 5601.0f);
}

TEST_F(TriggerSystemTest, AFirstTriggerWithoutDelayWaitsForTheClockToStart)
{
    makeTriggers("triggers = {{trigger = 'now'}}");
    // The fire time is 0 and the clock is 0, yet nothing fires, because tick demands a clock above
    // 0.
    EXPECT_EQ(frame(0), Names{});
    EXPECT_EQ(frame(1), (Names{"now"}));
}

// Both kinds of waiting delay triggers without losing them: a at 100 and b at 200 are long due
// when the level goes on, and they fire together in the first frame.
TEST_F(TriggerSystemTest, NothingFiresWhilePausedOrInStoryModeThenAllInOrder)
{
    makeTriggers("triggers = {{trigger = 'a', delay = 100}, {trigger = 'b', delay = 100}}");
    level->incPaused();
    EXPECT_EQ(frame(1000), Names{});
    EXPECT_EQ(level->getElapsedTime(), 0.0f) << "the paused level's clock stands";
    level->decPaused();
    EXPECT_EQ(frame(1000), (Names{"a", "b"}));

    // A level whose clock goes on in story mode: the triggers still wait for the story's end.
    makeLevel(Ovra::SmartPtr<Level>(new ClockInStoryLevel()));
    makeTriggers("triggers = {{trigger = 'a', delay = 100}, {trigger = 'b', delay = 100}}");
    level->startStory(false, false);
    EXPECT_EQ(frame(1000), Names{});
    // The time has passed both fire times while the story runs, so it is the story and not the
    // clock that holds them back.
    EXPECT_EQ(level->getElapsedTime(), 1000.0f);
    level->endStory(false);
    // The second level's own record starts empty, so a and b here come from its triggers and not
    // from the first level's.
    EXPECT_EQ(frame(1), (Names{"a", "b"}));
}

TEST_F(TriggerSystemTest, StoryIndexAndHelperChooseTheEntries)
{
    const std::string lists = "triggers = {{trigger = 'always'}, {trigger = 'two', storyLevelIdx = 2},"
                              " {trigger = 'one', storyLevelIdx = 1.5}},"
                              " triggers_restocker = {{trigger = 'restocker'}}";
    struct Case
    {
        int unlockedShift;
        int shiftId;
        const char* helper;
        Names expected;
    };
    // An entry without a story index is taken in every row of the plain list, and 1.5 is cut to 1.
    // At unlocked shift 7 the index matches neither 1 nor 2. The restocker list needs both shift 3
    // or later and that very helper: shift 2 is too early, and the waiter does not count.
    const Case cases[] = {
        {1, 1, "", {"always", "one"}},
        // In the newest room past its fourth shift the story index is 2.
        {5, 1, "", {"always", "two"}},
        {7, 1, "", {"always"}},
        {1, 3, "restocker", {"restocker"}},
        {1, 2, "restocker", {"always", "one"}},
        {1, 3, "waiter", {"always", "one"}},
        {1, 4, "restocker", {"restocker"}},
    };
    for (const Case& c : cases) {
        // A new player for each row, so an upgrade chosen in one row does not reach the next.
        player = std::make_shared<CuvPlayer>("Ann");
        m_app->getPlayerManager()->setCurrentPlayer(player);
        player->unlockedRoom = 1;
        player->roomId = 1;
        player->unlockedShift = c.unlockedShift;
        player->shiftId = c.shiftId;
        // An empty helper stands for a player who has chosen nothing.
        if (*c.helper)
            player->selectUpgrade("room1_helper_type", c.helper, false);
        EXPECT_EQ(names(makeTriggers(lists)), c.expected)
            << c.unlockedShift << " " << c.shiftId << " " << c.helper;
    }
    // Without a restocker list the plain one stays.
    EXPECT_EQ(names(makeTriggers("triggers = {{trigger = 'plain'}}")), (Names{"plain"}));
    // Another room asks its own key.
    player->roomId = 2;
    // The player left by the last row is at shift 4 with the restocker chosen for room 1. In room
    // 2 the key becomes room2_helper_type, which was never set, so the plain list is used.
    player->unlockedRoom = 2;
    EXPECT_EQ(names(makeTriggers(lists)), (Names{"always", "one"}));
}

TEST_F(TriggerSystemTest, WithoutAPlayerThePlainListAtStoryLevelOne)
{
    m_app->getPlayerManager()->setCurrentPlayer(nullptr);
    std::vector<std::string> logged;
    // The sink writes into a local vector, so it is taken off again before that vector goes out of
    // scope.
    Ovra::setDebugLogSink([&](const utf8string& entry) { logged.push_back(entry.bytes()); });
    const TriggerSystem* triggers = makeTriggers(
        "triggers = {{trigger = 'always'}, {trigger = 'two', storyLevelIdx = 2},"
        " {trigger = 'one', storyLevelIdx = 1}}, triggers_restocker = {{trigger = 'restocker'}}");
    Ovra::setDebugLogSink(nullptr);
    // Story level 1 is assumed, which drops the entry for 2, and the restocker list is not even
    // looked at.
    EXPECT_EQ(names(triggers), (Names{"always", "one"}));
    EXPECT_EQ(logged.size(), 1u);
    // No player, no clock: nothing ever fires.
    EXPECT_EQ(frame(1000), Names{});
    EXPECT_EQ(level->getElapsedTime(), 0.0f);
}

TEST_F(TriggerSystemTest, AMissingFireTriggerIsReportedForEachTriggerThatStillCountsAsFired)
{
    // Both are due at 10, since b adds no delay, so a single frame of 100 ms tries them both.
    TriggerSystem* triggers = makeTriggers("triggers = {{trigger = 'a', delay = 10}, {trigger = 'b'}}");
    run("level.fireTrigger = nil");
    ::testing::internal::CaptureStdout();
    frame(100);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    // A failed call gives no "yield", so the loop goes on, and the index has moved past both
    // triggers: neither is tried again in a later frame.
    EXPECT_EQ(triggers->getNextTrigger(), 2);
    size_t reports = 0;
    // Counts the error text in the captured output, searching on from just behind each find, to
    // show one report for each trigger and not one for the frame.
    for (size_t at = printed.find("attempt to call"); at != std::string::npos;
         at = printed.find("attempt to call", at + 1))
        ++reports;
    EXPECT_EQ(reports, 2u) << printed;
}

TEST_F(TriggerSystemTest, TheClockRunsAtTheLevelsSpeed)
{
    // No trigger system is needed here: the level's clock runs without one.
    run("level.values = {levelTimeSpeedMultiplier = 1.5}");
    frame(1000);
    EXPECT_EQ(level->getElapsedTime(), 1500.0f);
    level->setTimerActive(false);
    frame(1000);
    // Switching the timer off stops the clock but keeps its value, so it goes on from 1500 later.
    EXPECT_EQ(level->getElapsedTime(), 1500.0f);
    level->setTimerActive(true);
    // A table of values is resolved by the script's getDifficultyValue. Difficulty 2 picks the
    // second entry, 2, so 10 ms add 20 to the 1500.
    run("level.values = {levelTimeSpeedMultiplier = {0.5, 2}} difficulty = 2");
    frame(10);
    EXPECT_EQ(level->getElapsedTime(), 1520.0f);
}

TEST_F(TriggerSystemTest, LevelDurationIsTheCloseDelayAfterTheLastTrigger)
{
    level->computeLevelDuration();
    EXPECT_EQ(level->getLevelDuration(), 1) << "no trigger system";
    makeTriggers("triggers = {}");
    level->computeLevelDuration();
    EXPECT_EQ(level->getLevelDuration(), 1) << "no triggers";
    run("level.values = {closeDelay = 2000}");
    makeTriggers("triggers = {{delay = 3000}, {delay = 5000}}");
    level->computeLevelDuration();
    // The second trigger fires at 3000 + 5000 = 8000, and the close delay of 2000 comes on top.
    EXPECT_EQ(level->getLevelDuration(), 10000);
    makeTriggers("triggers = {}");
    level->computeLevelDuration();
    // With an empty list getLastFireTime answers -1, and that value goes into the sum: -1 + 2000 =
    // 1999.
    EXPECT_EQ(level->getLevelDuration(), 1999);
}

} // namespace
} // namespace Cuv
