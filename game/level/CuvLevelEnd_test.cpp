// Tests of the end of a shift: the bookkeeping in the player profile (won, expert, streaks and
// meta difficulty, uncounted results, saves, the clean-tables streak), the table queries, the
// stocked ingredient buttons and the analytics record "level" with the played-before answer.
#include "level/CuvLevel.h"

#include "app/EngineFactories.h"
#include "core/DebugLog.h"
#include "core/Random.h"
#include "customers/CustomerGroup.h"
#include "kitchen/IngredientButton.h"
#include "kitchen/Table.h"
#include "level/EndLevelInfo.h"
#include "level/Event.h"
#include "level/events/EventBar.h"
#include "lua/ObjectFactory.h"
#include "net/DataGatherer.h"
#include "objects/Object.h"
#include "saves/PlayerManager.h"
#include "scene/SceneHost.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/PlayerTesting.h"
#include "world/Area.h"
#include "world/Grid.h"
#include "world/Room.h"
#include "world/View.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace Cuv {
namespace {

using Ovra::LuaVar;
using Ovra::SmartPtr;
using Ovra::utf8string;

// Opens the scores, the event's parts and the time to the tests.
class EndLevel : public CuvLevel
{
public:
    using _Factory = Ovra::NodeFactory<EndLevel>;
    void setScores(int score, int target, int expert)
    {
        m_score.value = score;
        m_targetScore = target;
        m_expertScore = expert;
    }
    void setEventBar(const SmartPtr<EventBar>& bar) { m_eventBar = bar; }
    void setEventCompletedTime(float ms) { m_eventCompletedTime = ms; }
    void setElapsedTime(float ms) { m_elapsedTime = ms; }
};

// Counts the saves of the players file: the manager asks each listed profile to save itself.
class CountingPlayer : public Ovra::AbstractPlayer
{
public:
    CountingPlayer() : AbstractPlayer("counter") {}
    void save(LuaVar& table) const override
    {
        ++saves;
        AbstractPlayer::save(table);
    }
    mutable int saves = 0;
};

// Fixture with a player application, a second profile that counts saves, and a level built from
// Lua. SetUp stops short of making the level: each test calls build() itself, after useGatherer()
// if it looks at the record. The helpers that touch level need build() first.
class CuvLevelEndTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        // The base comes first because m_state, which the factory and the scripts below need,
        // belongs to it.
        ClassBridgeFixture::SetUp();
        // The test state has no table saver: each save reports that it wrote nothing.
        Ovra::setDebugLogSink([](const utf8string&) {});
        players = std::make_unique<Testing::ScopedPlayerApp>();
        player = players->player.get();
        counter = std::make_shared<CountingPlayer>();
        Ovra::theApplication->getPlayerManager()->insertPlayer(counter, 0);
        m_factory = std::make_unique<Ovra::ObjectFactory>(m_state.get());
        Ovra::registerEngineFactories(*m_factory, m_state.get());
        // Registering EndLevel under the game's own class name makes a description with class
        // 'CuvLevel' produce the opened subclass, which build() then asks for.
        m_factory->registerFactory("CuvLevel", std::make_shared<EndLevel::_Factory>());
        m_factory->registerFactory("Grid", std::make_shared<Grid::_Factory>());
        m_factory->registerFactory("Room", std::make_shared<Room::_Factory>());
        m_factory->registerFactory("View", std::make_shared<View::_Factory>());
        m_factory->registerSharedFactory("Event", std::make_shared<Event::_Factory>());
        // The lambda reads m_factory at each call, so TearDown has to clear it before the factory
        // goes.
        Ovra::sceneHost().objectFactory = [this] { return m_factory.get(); };
        // The level hooks are emptied and getDifficultyValue hands its value back unchanged, so
        // scripts do not alter what a test sets. The two globals fix the reward: 100 for a win,
        // 100 + 50 = 150 for an expert one.
        run("getClass('CuvLevel').onLevelInitialized = function() end;"
            "getClass('CuvLevel').onProductsInitialized = function() end;"
            "getClass('CuvLevel').getDifficultyValue = function(self, value) return value end;"
            "decorationMoneyTarget = 100; decorationMoneyExpert = 50");
        // Three different numbers, so a mix-up of room, shift and sublevel in the record would
        // show.
        player->roomId = 1;
        player->shiftId = 2;
        player->level = 3;
    }
    void TearDown() override
    {
        // The level goes first, while player, factory and state still exist, and the base comes
        // last, since m_state is its own. The log sink goes back only after the application has
        // gone, so messages from its end stay swallowed too.
        level = nullptr;
        Level::unloadCurrentLevel();
        Ovra::setGlobalRandom(nullptr);
        players->setDataGatherer(nullptr);
        Ovra::sceneHost().objectFactory = nullptr;
        counter = nullptr;
        players.reset();
        m_factory.reset();
        Ovra::setDebugLogSink({});
        ClassBridgeFixture::TearDown();
    }

    // The level the description's body makes, with a room and a grid around it.
    void build(const std::string& body = "")
    {
        // body is pasted in as the last entries of the Lua table, so it has to be Lua source such
        // as foundMouse = true. When it is empty, the trailing comma is still valid Lua.
        const LuaVar desc = eval(("{ class = 'CuvLevel', areaId = 2, view = { class = 'View' },"
                                  " grid = { class = 'Grid', gridWidth = 8, gridHeight = 6,"
                                  "          cellWidth = 10, cellHeight = 10 },"
                                  " areas = { { class = 'Room', name = 'dining', areaId = 2,"
                                  "             areas = { { x = 0, y = 0, width = 80, height = 60 } } } }, " +
                                  body + " }")
                                     .c_str());
        level = m_factory->createAs<EndLevel>(desc);
        ASSERT_NE(level, nullptr);
    }
    // Adds a table to the game layer, where collectOfClass in the level's queries finds it. The
    // returned pointer owns nothing: it is valid as long as the layer keeps the table.
    Table* addTable(int chairs, bool clean = true, bool inPlay = true)
    {
        SmartPtr<Table> table(new Table());
        table->setNumChairs(chairs);
        table->setUsedInGameplay(inPlay);
        if (!clean)
            table->updatePlate(Table::PlatesDirty);
        level->addToGameLayer(table);
        return table.get();
    }
    // A negative value removes the key instead of storing it, which is how the cases say "absent".
    void setLevelValue(const char* key, int value)
    {
        LuaVar table = level->getLuaObject();
        if (value < 0)
            table[key].setNil();
        else
            table[key] = value;
    }
    // The first record "level" of the gatherer's session data.
    LuaVar levelRecord()
    {
        const LuaVar records = Ovra::theApplication->getDataGatherer()->getSessionData("level");
        // Lua arrays start at 1. Without a table of records the result is a nil LuaVar, which a
        // caller can catch with isTable().
        return records.isTable() ? LuaVar(records.getAt(1)) : LuaVar();
    }
    // Installs a fresh gatherer, so that record 1 is that of the level built next, not one left by
    // an earlier case. The returned pointer is for tests that read the session data themselves.
    std::shared_ptr<Ovra::DataGatherer> useGatherer()
    {
        auto gatherer = std::make_shared<Ovra::DataGatherer>(m_state.get(), 0, utf8string());
        players->setDataGatherer(gatherer);
        return gatherer;
    }

    std::unique_ptr<Testing::ScopedPlayerApp> players;
    // Points into players and owns nothing; use it only while players is set.
    CuvPlayer* player = nullptr;
    std::shared_ptr<CountingPlayer> counter;
    std::unique_ptr<Ovra::ObjectFactory> m_factory;
    SmartPtr<EndLevel> level;
};

// ----- The bookkeeping ------------------------------------------------------------------

TEST_F(CuvLevelEndTest, TheRecordDescribesTheShiftBeforeTheReward)
{
    build("foundMouse = true");
    player->money = 40;
    // 1200 lies between the target and the expert score, hence completed but not expert. The
    // record keeps the 40 from before the reward, while the profile ends at 40 + 100 = 140.
    level->setScores(1200, 1000, 2000);
    level->saveEndLevelInfo(true);
    const EndLevelInfo* info = player->lastEndLevelInfo.get();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->room, 1);
    EXPECT_EQ(info->shift, 2);
    EXPECT_EQ(info->subLevel, 3);
    EXPECT_EQ(info->score, 1200);
    EXPECT_EQ(info->targetScore, 1000);
    EXPECT_EQ(info->expertScore, 2000);
    EXPECT_EQ(info->money, 40);
    EXPECT_TRUE(info->unlockedNew) << "shift 2 won opens shift 3";
    EXPECT_TRUE(info->foundMouse);
    EXPECT_TRUE(info->isCompleted());
    EXPECT_FALSE(info->isExpert());
    EXPECT_EQ(player->money, 140);
    EXPECT_EQ(player->unlockedShift, 3);
}

TEST_F(CuvLevelEndTest, StreaksStatisticsMoneyAndSaves)
{
    // One shift end each: the score and its limits, the profile before, the level's two
    // thresholds, then the profile after. An untouched highestScore reads -1, the value of fresh
    // statistics.
    struct Case
    {
        const char* name;
        int score, target, expert;
        bool countResult;
        int winning, losing, meta;
        // -1 leaves the level value out, so it reads 0.
        int levelsWon, levelsLost;
        int wantWinning, wantLosing, wantMeta, wantCompleted, wantFinished, wantHighest, wantMoney, wantSaves;
    };
    // Saves: the unlock's, the reward's and the record's on a counted win with a target.
    const Case cases[] = {
        {"score equal to the target", 1000, 1000, 2000, true, 0, 1, 1, 5, 5, 1, 0, 1, 1, 1, 1000, 100, 3},
        {"expert", 2000, 1000, 2000, true, 0, 0, 1, 5, 5, 1, 0, 1, 2, 1, 2000, 150, 3},
        {"third win raises", 1500, 1000, 2000, true, 2, 0, 1, 2, 5, 0, 0, 2, 1, 1, 1500, 100, 3},
        {"third win at the top", 1500, 1000, 2000, true, 2, 0, 2, 2, 5, 0, 0, 2, 1, 1, 1500, 100, 3},
        {"first win without the value", 1500, 1000, 2000, true, 0, 0, 0, -1, 5, 0, 0, 1, 1, 1, 1500, 100, 3},
        {"no target: no unlock", 10, 0, 2000, true, 0, 0, 1, 5, 5, 1, 0, 1, 1, 1, 10, 100, 2},
        {"loss after two wins", 500, 1000, 2000, true, 2, 0, 1, 5, 5, 0, 1, 1, 0, 0, -1, 0, 1},
        {"second loss lowers", 500, 1000, 2000, true, 0, 1, 1, 5, 1, 0, 0, 0, 0, 0, -1, 0, 1},
        {"first loss without the value", 500, 1000, 2000, true, 0, 0, 0, 5, -1, 0, 0, 0, 0, 0, -1, 0, 1},
        {"uncounted win", 2000, 1000, 2000, false, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, -1, 0, 1},
        {"uncounted loss", 0, 1000, 2000, false, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, -1, 0, 1},
    };
    build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One level and one profile serve all cases, so the state behind the checks is put back
        // first. Without resetting the unlocks, the first win would leave shift 3 open for the
        // rest.
        player->winningStreak = c.winning;
        player->losingStreak = c.losing;
        player->metaDifficulty = c.meta;
        player->money = 0;
        player->unlockedRoom = 1;
        player->unlockedShift = 1;
        player->getShiftStats(1, 2) = ShiftStatistics();
        counter->saves = 0;
        setLevelValue("levelsWonForHigherDifficulty", c.levelsWon);
        setLevelValue("levelsLostForLowerDifficulty", c.levelsLost);
        level->setScores(c.score, c.target, c.expert);
        level->saveEndLevelInfo(c.countResult);
        const ShiftStatistics& stats = player->getShiftStats(1, 2);
        EXPECT_EQ(player->winningStreak, c.wantWinning);
        EXPECT_EQ(player->losingStreak, c.wantLosing);
        EXPECT_EQ(player->metaDifficulty, c.wantMeta);
        EXPECT_EQ(stats.completedLevel, c.wantCompleted);
        EXPECT_EQ(stats.numTimesShiftFinished, c.wantFinished);
        EXPECT_EQ(stats.highestScore, c.wantHighest);
        EXPECT_EQ(player->money, c.wantMoney);
        EXPECT_EQ(counter->saves, c.wantSaves);
        ASSERT_NE(player->lastEndLevelInfo, nullptr);
        EXPECT_EQ(player->lastEndLevelInfo->score, c.score);
    }
}

TEST_F(CuvLevelEndTest, StatisticsOnlyRiseAndOnlyForRoomOne)
{
    build();
    // An expert win first, then a weaker one: best score and completed level stay at 2000 and 2,
    // while the finish count goes to 2.
    level->setScores(2000, 1000, 2000);
    level->saveEndLevelInfo(true);
    level->setScores(1200, 1000, 2000);
    level->saveEndLevelInfo(true);
    const ShiftStatistics& stats = player->getShiftStats(1, 2);
    EXPECT_EQ(stats.highestScore, 2000);
    EXPECT_EQ(stats.completedLevel, 2);
    EXPECT_EQ(stats.numTimesShiftFinished, 2);

    // Room 2 keeps no statistics; the rest of the bookkeeping still runs.
    setLevelValue("levelsWonForHigherDifficulty", 5);
    player->roomId = 2;
    player->winningStreak = 0;
    player->money = 0;
    level->saveEndLevelInfo(true);
    EXPECT_EQ(stats.numTimesShiftFinished, 2);
    // Needs the threshold of 5 set above: without it the value reads 0, and the win would raise
    // the meta difficulty and put the streak back to 0.
    EXPECT_EQ(player->winningStreak, 1);
    EXPECT_EQ(player->money, 100);
}

TEST_F(CuvLevelEndTest, WinningRoomOnesFourthShiftClearsTheCalendarFlagAndOpensRoomTwo)
{
    build();
    player->shiftId = 4;
    player->unlockedShift = 4;
    player->calendarShownSinceShift4 = true;
    level->setScores(900, 1000, 2000);
    level->saveEndLevelInfo(true);
    EXPECT_TRUE(player->calendarShownSinceShift4) << "a loss keeps it";
    level->setScores(1000, 1000, 2000);
    level->saveEndLevelInfo(true);
    EXPECT_FALSE(player->calendarShownSinceShift4);
    // After room 1's fourth shift the unlock moves to the next room and starts its shifts at 1
    // instead of opening a fifth.
    EXPECT_EQ(player->unlockedRoom, 2);
    EXPECT_EQ(player->unlockedShift, 1);
    EXPECT_TRUE(player->lastEndLevelInfo->unlockedNew);
}

TEST_F(CuvLevelEndTest, TheCleanTablesStreakCountsWonShiftsEndedClean)
{
    build();
    level->setScores(1000, 1000, 2000);
    // allEmpty is true for a level with no tables at all, so this win starts the streak.
    level->saveEndLevelInfo(true);
    EXPECT_EQ(player->gameStats.levelsCleanBeforeEnd, 1) << "no table is clean";
    addTable(2);
    Table* dirty = addTable(4, false);
    level->saveEndLevelInfo(true);
    EXPECT_EQ(player->gameStats.levelsCleanBeforeEnd, 0);
    dirty->updatePlate(Table::PlatesEmpty);
    level->saveEndLevelInfo(true);
    level->saveEndLevelInfo(true);
    EXPECT_EQ(player->gameStats.levelsCleanBeforeEnd, 2);
    level->setScores(10, 1000, 2000);
    level->saveEndLevelInfo(true);
    EXPECT_EQ(player->gameStats.levelsCleanBeforeEnd, 2) << "a loss leaves the streak";
}

TEST_F(CuvLevelEndTest, TheHerosWalkCountsOnlyWithAPlayer)
{
    build();
    level->addHeroWalkDistance(12.5f);
    EXPECT_FLOAT_EQ(level->getHeroWalkDistance(), 12.5f);
    EXPECT_FLOAT_EQ(player->gameStats.pixelsTraveled, 12.5f);
    // From here on Player::getCurrent() yields no player; the fixture's own pointer can still be
    // read, which lets the test see that the old profile was not changed. The 10 must be missing
    // from both totals.
    players->dropPlayer();
    level->addHeroWalkDistance(10.0f);
    EXPECT_FLOAT_EQ(level->getHeroWalkDistance(), 12.5f);
    EXPECT_FLOAT_EQ(player->gameStats.pixelsTraveled, 12.5f);
}

TEST_F(CuvLevelEndTest, WithoutAPlayerNothingIsRecorded)
{
    build();
    players->dropPlayer();
    level->setScores(1000, 1000, 2000);
    level->saveEndLevelInfo(true);
    EXPECT_EQ(player->lastEndLevelInfo, nullptr);
    EXPECT_EQ(counter->saves, 0);
}

TEST_F(CuvLevelEndTest, TheBundledContentSetsTheDifficultyStepsAndTheDecorationMoney)
{
    // Runs the game's real scripts in the test state. They replace the 100 and 50 from SetUp,
    // which is why the expected rewards here are 50 and 75, an expert bonus of 25. The adjacent
    // literals join into one path at compile time.
    run("dofile('" OVRA_SOURCE_DIR "/data/script/Application.lua')");
    run("dofile('" OVRA_SOURCE_DIR "/data/script/levels/room1.lua')");
    // Zero would be the same as a missing value: a first win or loss would already move the meta
    // difficulty.
    EXPECT_GE(eval("levelDesc.levelsWonForHigherDifficulty").toNumber(), 1);
    EXPECT_GE(eval("levelDesc.levelsLostForLowerDifficulty").toNumber(), 1);
    build();
    EXPECT_EQ(level->decorationMoney(false), 50);
    EXPECT_EQ(level->decorationMoney(true), 75);
}

// ----- Tables and ingredient buttons ------------------------------------------------------

TEST_F(CuvLevelEndTest, TheGroupSizeFollowsTheLargestTableInPlay)
{
    struct Case
    {
        int levelValue; // -1: absent
        int want;
    };
    // The tables in play seat 2 and 4, so 4 is the cap; the one for 6 is out of play and must not
    // count. A level value of 3 stays, 9 is cut to 4, and an absent one or 0 becomes 4.
    const Case cases[] = {{3, 3}, {-1, 4}, {0, 4}, {9, 4}};
    build();
    addTable(2);
    addTable(4);
    addTable(6, true, false);
    for (const Case& c : cases) {
        setLevelValue("maxTableGroupSize", c.levelValue);
        m_state->getGlobal("lv") = level->getLuaObject();
        run("lv:UpdateTableGroupSize()");
        EXPECT_EQ(eval("lv.maxTableGroupSize").toNumber(), c.want) << c.levelValue;
    }
}

TEST_F(CuvLevelEndTest, AFreeTableIsTheSmallestThatSeatsTheGroupInAShuffledOrder)
{
    build();
    Table* four = addTable(4);
    Table* firstTwo = addTable(2);
    Table* secondTwo = addTable(2);
    Ovra::setGlobalRandom(std::make_shared<Ovra::Random>(1234, 0));
    std::map<Table*, int> picks;
    for (int i = 0; i < 400; ++i)
        ++picks[level->findFreeTable(2, false)];
    EXPECT_EQ(picks[four], 0);
    EXPECT_EQ(picks[firstTwo] + picks[secondTwo], 400);
    // Each of the two equal tables should get about half of the 400 picks; 150 leaves room for
    // chance, yet fails if the shuffle is gone and one table takes them all.
    EXPECT_GT(picks[firstTwo], 150);
    EXPECT_GT(picks[secondTwo], 150);
    EXPECT_EQ(level->findFreeTable(3, false), four);
    EXPECT_EQ(level->findFreeTable(5, false), nullptr);

    // A dirty table only with allowUnclean; a held table and one out of play never.
    firstTwo->updatePlate(Table::PlatesDirty);
    // The group must be held here: a table whose group has gone counts as free again, and
    // secondTwo would come back into the choice.
    const SmartPtr<CustomerGroup> group(new CustomerGroup());
    secondTwo->setGroup(group.get());
    // With one small table dirty and the other held, the table for 4 is left; allowUnclean brings
    // the dirty one back, and being smaller it wins.
    EXPECT_EQ(level->findFreeTable(2, false), four);
    EXPECT_EQ(level->findFreeTable(2, true), firstTwo);
    four->setUsedInGameplay(false);
    EXPECT_EQ(level->findFreeTable(2, false), nullptr);
}

TEST_F(CuvLevelEndTest, AGoneGroupFreesItsTable)
{
    build();
    // A single table needs no shuffle, so this test sets no random generator.
    Table* table = addTable(2);
    SmartPtr<CustomerGroup> group(new CustomerGroup());
    table->setGroup(group.get());
    EXPECT_EQ(level->findFreeTable(1, false), nullptr);
    // Drops the last reference. The table holds the group without owning it, so its occupation
    // ends with no call to the table.
    group = nullptr;
    EXPECT_EQ(level->findFreeTable(1, false), table);
    EXPECT_EQ(table->getGroup(), nullptr);
}

TEST_F(CuvLevelEndTest, IngredientButtonsStockedToTheirMaximum)
{
    build();
    m_state->getGlobal("lv") = level->getLuaObject();
    // Read as a property, without call brackets, as the Lua side exposes it.
    EXPECT_TRUE(eval("lv.areIngredientButtonsStockedMaximum").toBool()) << "no buttons";
    SmartPtr<IngredientButton> unbounded(new IngredientButton());
    level->addToGameLayer(unbounded);
    EXPECT_TRUE(level->areIngredientButtonsStockedMaximum()) << "an unbounded stock never counts";
    SmartPtr<IngredientButton> bounded(new IngredientButton());
    level->addToGameLayer(bounded);
    bounded->setMaxStock(3);
    bounded->setStockAmount(2);
    EXPECT_FALSE(level->areIngredientButtonsStockedMaximum());
    bounded->setStockAmount(3);
    EXPECT_TRUE(eval("lv.areIngredientButtonsStockedMaximum").toBool());
}

// ----- The analytics record "level" -----------------------------------------------------

TEST_F(CuvLevelEndTest, TheOutcomeOnlyForTheEndReason)
{
    struct Case
    {
        const char* reason;
        int score, target, expert;
        const char* outcome; // null: no outcome fields
        const char* type;
        int money;
    };
    // The reward is 100 at the target and 150 for expert. Scores of 100 and 99 mark both sides of
    // the target. With the expert score set below the target, 80 is "lost" with type "expert" and
    // pays 0, as the two are judged apart. "ending" shows that the whole reason has to match.
    const Case cases[] = {
        {"end", 120, 100, 150, "won", "target", 100},   {"end", 100, 100, 150, "won", "target", 100},
        {"end", 150, 100, 150, "won", "expert", 150},   {"end", 99, 100, 150, "lost", "lost", 0},
        {"end", 80, 100, 50, "lost", "expert", 0},      {"quit", 120, 100, 150, nullptr, nullptr, 0},
        {"ending", 120, 100, 150, nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reason) + " " + std::to_string(c.score));
        useGatherer();
        build();
        level->setScores(c.score, c.target, c.expert);
        level->sendEndLevelAnalytics(c.reason);
        const LuaVar record = levelRecord();
        ASSERT_TRUE(record.isTable());
        EXPECT_EQ(LuaVar(record["EndReason"]).toString(), utf8string(c.reason));
        EXPECT_EQ(LuaVar(record["Score"]).toNumber(), c.score);
        if (!c.outcome) {
            for (const char* key : {"Outcome", "OutcomeType", "MoneyEarned"})
                EXPECT_TRUE(LuaVar(record[key]).isNil()) << key;
            continue;
        }
        EXPECT_EQ(LuaVar(record["Outcome"]).toString(), utf8string(c.outcome));
        EXPECT_EQ(LuaVar(record["OutcomeType"]).toString(), utf8string(c.type));
        EXPECT_TRUE(LuaVar(record["MoneyEarned"]).isNumber());
        EXPECT_EQ(LuaVar(record["MoneyEarned"]).toNumber(), c.money);
        level = nullptr;
    }
}

TEST_F(CuvLevelEndTest, AnEndedLevelAddsNothingWhenItIsDestroyed)
{
    const auto gatherer = useGatherer();
    build();
    level->setScores(10, 100, 150);
    level->sendEndLevelAnalytics("end");
    // The score is changed after sending; if the end of the level wrote to the session data again,
    // 500 would turn up instead of 10, or a second record.
    level->setScores(500, 100, 150);
    level = nullptr;
    Level::unloadCurrentLevel();
    const LuaVar records = gatherer->getSessionData("level");
    EXPECT_EQ(records.countEntries(), 1);
    const LuaVar record = levelRecord();
    EXPECT_EQ(LuaVar(record["EndReason"]).toString(), utf8string("end"));
    EXPECT_EQ(LuaVar(record["Score"]).toNumber(), 10);
}

TEST_F(CuvLevelEndTest, TheCountersStreaksAndPlayerFieldsWithTheirTypes)
{
    useGatherer();
    build();
    player->losingStreak = 2;
    player->winningStreak = 0;
    player->skipStory = true;
    player->metaDifficulty = 1;
    level->incAngryLeaveCount();
    level->incTableWaitLeaveCount();
    level->incEntertainCount();
    level->incEntertainCount();
    level->incCheckoutCount(4);
    level->incCheckoutCount(3);
    level->incCheckoutCount(3);
    level->incCheckoutCount(1);
    level->incCheckoutCount(0);
    // 7 is no mood and must move none of the five counters. No neutral checkout is made, so that
    // key has to appear as 0 rather than be missing.
    level->incCheckoutCount(7);
    level->incFullOrderAtOnceCount();
    level->incCustomerChainCount();
    level->incMoodNeverDroppedCount();
    level->incCompoundQuitCount();
    m_state->getGlobal("lv") = level->getLuaObject();
    // 40 - 15 leaves a mouse score of 25. The event score of 9 is added without a current event,
    // and must therefore not reach the record.
    run("lv:BM_incCombo2Person(); lv:BM_incCombo3Person(); lv:BM_incCombo3Person();"
        "lv:BM_mouseScore(40); lv:BM_mouseScore(-15); lv:BM_eventScore(9)");
    level->addHeroWalkDistance(33.5f);
    // 1234.5, like 33.5 and 0.5, has an exact binary form, so passing through float leaves no
    // rounding for the double comparison to trip over.
    level->setElapsedTime(1234.5f);
    level->sendEndLevelAnalytics("quit");
    const LuaVar record = levelRecord();
    const std::pair<const char*, double> numbers[] = {
        {"NumCustomersLeavesAngry", 1},
        {"NumCustomersLeavesTableFull", 1},
        {"EntertainerUsed", 2},
        {"EntertainmentUse", 2},
        {"Combo2Person", 1},
        {"Combo3Person", 2},
        {"CheckoutEcstatic", 1},
        {"CheckoutHappy", 2},
        {"CheckoutNeutral", 0},
        {"CheckoutAnnoyed", 1},
        {"CheckoutAngry", 1},
        {"FullOrderAtOnce", 1},
        {"CustomerChains", 1},
        {"MoodNeverDropped", 1},
        {"CompoundQuit", 1},
        {"MouseScore", 25},
        {"LosingStreak", 2},
        {"WinningStreak", 0},
        {"ElapsedLevelTime", 1234.5},
        {"HeroWalkDistance", 33.5},
        {"MetaDifficulty", 0.5},
        {"LevelDuration", level->getLevelDuration()},
    };
    for (const auto& [key, value] : numbers) {
        EXPECT_TRUE(LuaVar(record[key]).isNumber()) << key;
        EXPECT_DOUBLE_EQ(LuaVar(record[key]).toNumber(), value) << key;
    }
    EXPECT_EQ(LuaVar(record["AlwaysSkipStory"]).toString(), utf8string("true"));
    // The test sets no difficulty: the expected name is that of the fixture player's starting
    // value, 1.
    EXPECT_EQ(LuaVar(record["Difficulty"]).toString(), utf8string("Medium"));
    // No event: none of its fields. Room 1 shift 2 has statistics, but no record is held.
    for (const char* key : {"Event_Score", "Event_Progress", "EventWon", "EventWonTime", "RoomId"})
        EXPECT_TRUE(LuaVar(record[key]).isNil()) << key;
    EXPECT_EQ(LuaVar(record["NrOfTimesShiftFinished"]).toNumber(), 0);
}

TEST_F(CuvLevelEndTest, StatisticsFieldsNeedStatisticsAndTheRecord)
{
    struct Case
    {
        int room;
        bool withInfo;
        bool wantCount, wantRoom;
    };
    // Room and shift fields need both the statistics and a held record. Room 2 has no statistics,
    // so its case leaves them out although a record is held.
    const Case cases[] = {{1, true, true, true}, {1, false, true, false}, {2, true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        useGatherer();
        build();
        player->roomId = c.room;
        player->getShiftStats(1, 2).numTimesShiftFinished = 3;
        player->lastEndLevelInfo.reset();
        // 7 and 8 differ from the player's own room and shift, which shows that the fields come
        // from the stored record.
        if (c.withInfo)
            player->lastEndLevelInfo =
                std::make_shared<EndLevelInfo>(EndLevelInfo{.room = 7, .shift = 8, .foundMouse = true});
        level->sendEndLevelAnalytics("end");
        const LuaVar record = levelRecord();
        EXPECT_EQ(LuaVar(record["NrOfTimesShiftFinished"]).isNil(), !c.wantCount);
        EXPECT_EQ(LuaVar(record["RoomId"]).isNil(), !c.wantRoom);
        if (c.wantRoom) {
            EXPECT_EQ(LuaVar(record["NrOfTimesShiftFinished"]).toNumber(), 3);
            EXPECT_EQ(LuaVar(record["RoomId"]).toNumber(), 7);
            EXPECT_EQ(LuaVar(record["ShiftId"]).toNumber(), 8);
            EXPECT_TRUE(LuaVar(record["HasMouse"]).isBoolean());
            EXPECT_TRUE(LuaVar(record["HasMouse"]).toBool());
        }
        level = nullptr;
    }
}

TEST_F(CuvLevelEndTest, TheEventsResultAndProgress)
{
    struct Case
    {
        const char* won; // Lua source of the event's "won"
        bool withBar;
        const char* wantWon;
        bool wantTime;
    };
    // nil stands for an event that has not been decided: it is reported as the text "nil", without
    // a completion time although one is set. Leaving out the bar drops the progress only; the
    // event score stays.
    const Case cases[] = {
        {"false", true, "lost", false}, {"true", true, "won", true}, {"nil", false, "nil", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.won);
        useGatherer();
        build();
        const auto event = std::make_shared<Event>();
        level->setCurrentEvent(event);
        m_state->getGlobal("ev") = event->getLuaObject();
        run(("ev.won = " + std::string(c.won)).c_str());
        if (c.withBar) {
            SmartPtr<EventBar> bar(new EventBar());
            bar->setTargetValue(4);
            bar->setValue(1);
            level->setEventBar(bar);
        }
        // Set in each case, so a missing EventWonTime comes from the event's result and not from
        // an unset time.
        level->setEventCompletedTime(45000);
        level->addEventScore(30);
        level->sendEndLevelAnalytics("end");
        const LuaVar record = levelRecord();
        EXPECT_EQ(LuaVar(record["Event_Score"]).toNumber(), 30);
        EXPECT_EQ(LuaVar(record["EventWon"]).toString(), utf8string(c.wantWon));
        EXPECT_EQ(LuaVar(record["EventWonTime"]).isNil(), !c.wantTime);
        if (c.wantTime) {
            EXPECT_EQ(LuaVar(record["EventWonTime"]).toNumber(), 45000);
        }
        EXPECT_EQ(LuaVar(record["Event_Progress"]).isNil(), !c.withBar);
        if (c.withBar) {
            EXPECT_FLOAT_EQ(static_cast<float>(LuaVar(record["Event_Progress"]).toNumber()), 0.25f);
        }
        level->setCurrentEvent(nullptr);
        level = nullptr;
    }
}

TEST_F(CuvLevelEndTest, DifficultyNames)
{
    // The three names have a number each; 5 and -1 lie beyond either end and give an empty name.
    const std::pair<int, const char*> cases[] = {{0, "Easy"}, {1, "Medium"}, {2, "Hard"}, {5, ""}, {-1, ""}};
    for (const auto& [difficulty, name] : cases) {
        useGatherer();
        build();
        player->difficulty = difficulty;
        level->sendEndLevelAnalytics("quit");
        EXPECT_EQ(LuaVar(levelRecord()["Difficulty"]).toString(), utf8string(name)) << difficulty;
        level = nullptr;
    }
}

TEST_F(CuvLevelEndTest, ThePlayedBeforeAnswerIsKeptFromTheFirstCall)
{
    const auto gatherer = useGatherer();
    build();
    m_state->getGlobal("lv") = level->getLuaObject();
    // The first answer arrives through Lua, the second through C++. The second is false, so
    // overwriting the first would show.
    run("lv:onSeenPlayedBeforeQuestion(true)");
    level->onSeenPlayedBeforeQuestion(false);
    const LuaVar answer = gatherer->getSessionData("retention_data")["played_before"];
    EXPECT_TRUE(answer.isBoolean());
    EXPECT_TRUE(answer.toBool());
    EXPECT_TRUE(player->hasSeenPlayedBeforeQuestion);
}

} // namespace
} // namespace Cuv
