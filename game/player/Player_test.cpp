// Player: the room and shift rules, the story level index, upgrade choices, the walk over the
// story's shifts, unlocks, animations, loading and merging.
#include "player/CuvPlayer.h"
#include "player/Player.h"

#include "testing/ClassBridgeTesting.h"

#include <gtest/gtest.h>

#include <memory>

namespace Cuv {
namespace {

using Ovra::LuaVar;

// Checks the rules by which a profile advances, first on bare C++ objects and then together with
// Lua. The plain tests set public fields and compare the answers with tables of cases. The later
// tests share a fixture that defines a small shifts table, publishes a counting profile to scripts
// as p, and moves, loads, resets or merges profiles. Expected positions in those tests follow from
// that table, so an edit to it shifts them.
struct ProgressCase
{
    int roomId, shiftId, unlockedRoom, unlockedShift;
    int room, shift, storyIdx;
};

TEST(Player, CurrentRoomShiftAndStoryLevelFollowTheProgress)
{
    // The story index rises only while the current room is the unlocked one: unlocked shift 5 or 6
    // gives 2 and shift 7 gives 3, yet room 2 with the same unlocked shift 7 stays at 1. In the
    // unset case 2/9 the room is min(2, 1) = 1 and the shift min(9 - 1, 4) = 4.
    const ProgressCase cases[] = {
        {1, 3, 1, 1, 1, 3, 1},   // chosen room and shift win
        {-1, -1, 1, 1, 1, 0, 1}, // unset: unlocked room capped at 1, unlocked shift - 1
        {-1, -1, 2, 9, 1, 4, 1}, // unset: shift capped at 4; room 1 is not the unlocked room
        {-1, -1, 0, 3, 0, 2, 1}, // an unlocked room below 1 stays below
        {1, 1, 1, 5, 1, 1, 2},   // past the fourth shift of the unlocked room
        {1, 1, 1, 6, 1, 1, 2},   {1, 1, 1, 7, 1, 1, 3}, // past the sixth
        {2, 1, 1, 7, 2, 1, 1},                          // another room than the unlocked one
    };
    for (const ProgressCase& c : cases) {
        Player player;
        player.roomId = c.roomId;
        player.shiftId = c.shiftId;
        player.unlockedRoom = c.unlockedRoom;
        player.unlockedShift = c.unlockedShift;
        // The trace names the failing case, since the three expectations below print only the
        // values they compare.
        SCOPED_TRACE(testing::Message() << c.roomId << "/" << c.shiftId << " unlocked " << c.unlockedRoom
                                        << "/" << c.unlockedShift);
        EXPECT_EQ(player.getCurrentRoom(), c.room);
        EXPECT_EQ(player.getCurrentShift(), c.shift);
        EXPECT_EQ(player.getStoryLevelIdx(), c.storyIdx);
    }
}

TEST(Player, SelectingAnUpgradeOwnsItAndKeepsAHigherStatus)
{
    CuvPlayer player;
    EXPECT_EQ(player.getUpgradeSelection("oven"), "");
    EXPECT_EQ(player.upgrades.count("oven"), 1u) << "a lookup inserts the group";

    // The choice and its flag are replaced on each selection, while a status that is missing or 0
    // becomes 1.
    player.selectUpgrade("oven", "steel", false);
    EXPECT_EQ(player.getUpgradeSelection("oven"), "steel");
    EXPECT_FALSE(player.upgrades["oven"].ae);
    EXPECT_EQ(player.upgrades["oven"].status["steel"], 1);

    // The status is raised by hand to 2 beforehand, so that a selection which simply wrote 1 would
    // be caught.
    player.upgrades["oven"].status["gold"] = 2;
    player.selectUpgrade("oven", "gold", true);
    EXPECT_EQ(player.getUpgradeSelection("oven"), "gold");
    EXPECT_TRUE(player.upgrades["oven"].ae);
    EXPECT_EQ(player.upgrades["oven"].status["gold"], 2);
    EXPECT_EQ(player.upgrades["oven"].status["steel"], 1);
    // Selecting is not a purchase: it takes no money and leaves no end-of-level information
    // behind.
    EXPECT_EQ(player.money, 0);
    EXPECT_EQ(player.lastEndLevelInfo, nullptr);
}

TEST(CuvPlayer, CurrentRoomStatsExistOnlyForRoomOne)
{
    CuvPlayer player;
    struct Case
    {
        int roomId;
        int unlockedRoom;
        bool has;
    };
    // An unset room falls back to the unlocked one capped at 1, so unlocked room 3 still yields
    // room 1's record, while unlocked room 0 stays 0 and has none.
    const Case cases[] = {{1, 1, true}, {2, 2, false}, {-1, 3, true}, {-1, 0, false}, {0, 1, false}};
    for (const auto& c : cases) {
        player.roomId = c.roomId;
        player.unlockedRoom = c.unlockedRoom;
        RoomStatistics* stats = player.getCurrentRoomStats();
        EXPECT_EQ(stats != nullptr, c.has) << c.roomId << " unlocked " << c.unlockedRoom;
        if (stats) {
            // The answer points into the player's own array, where index 0 holds room 1, so a
            // change made through it lands in the profile.
            EXPECT_EQ(stats, &player.roomStats[0]);
        }
    }
}

TEST(CuvPlayer, UnlockAnimationsAreListedOnceInOrder)
{
    CuvPlayer player;
    player.addSeenUnlockAnimation("walls");
    player.addSeenUnlockAnimation("floor");
    // The list is a vector and would accept a repeat, so adding has to look for the name first;
    // the first sighting keeps its place.
    player.addSeenUnlockAnimation("walls");
    EXPECT_EQ(player.hasSeenUnlockAnimations, (std::vector<Ovra::utf8string>{"walls", "floor"}));
    EXPECT_TRUE(player.hasSeenUnlockAnimation("floor"));
    EXPECT_FALSE(player.hasSeenUnlockAnimation("lamps"));
}

TEST(Player, AWonShiftUnlocksTheNextShiftOrRoomTwo)
{
    struct Case
    {
        int shift, unlockedRoom, unlockedShift;
        bool unlocked;
        int wantRoom, wantShift;
    };
    // Winning shift s offers shift s + 1, and that counts only if it is beyond the unlocked one: a
    // win of 2 at 1/1 gives 1/3, but a win of 3 at 1/4 offers 4 again and unlocks nothing. From
    // shift 4 on, the win opens room 2 at shift 1, even if the unlocked shift had been 9.
    const Case cases[] = {
        {1, 1, 1, true, 1, 2},  {2, 1, 1, true, 1, 3},
        {3, 1, 4, false, 1, 4}, {0, 1, 1, true, 1, 2}, // below 1 counts as 1
        {4, 1, 4, true, 2, 1},  {6, 1, 9, true, 2, 1},
        {4, 2, 3, false, 2, 3}, {2, 2, 1, false, 2, 1}, // room 1's shifts no longer move once room 2 is open
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.shift << " unlocked " << c.unlockedRoom << "/" << c.unlockedShift);
        Player player;
        player.unlockedRoom = c.unlockedRoom;
        player.unlockedShift = c.unlockedShift;
        EXPECT_EQ(player.unlockAfterShift(c.shift), c.unlocked);
        EXPECT_EQ(player.unlockedRoom, c.wantRoom);
        EXPECT_EQ(player.unlockedShift, c.wantShift);
    }
}

TEST(Player, MetaDifficultyStepsStayWithinTheirRangeAndRestartTheStreaks)
{
    Player player;
    player.metaDifficulty = 1;
    player.winningStreak = 3;
    player.losingStreak = 2;
    player.raiseMetaDifficulty();
    EXPECT_EQ(player.metaDifficulty, 2);
    EXPECT_EQ(player.winningStreak, 0);
    EXPECT_EQ(player.losingStreak, 0);
    // The value already stands at its upper end, 2, so this second step has nowhere to go.
    player.raiseMetaDifficulty();
    EXPECT_EQ(player.metaDifficulty, 2);
    // Starting from the lower end shows that the streak of 4 is cleared even though the step
    // itself changes nothing.
    player.metaDifficulty = 0;
    player.losingStreak = 4;
    player.lowerMetaDifficulty();
    EXPECT_EQ(player.metaDifficulty, 0);
    EXPECT_EQ(player.losingStreak, 0);
}

TEST(CuvPlayer, TheCurrentShiftsStatisticsOnlyInRoomOnesFourShifts)
{
    struct Case
    {
        int roomId, shiftId, unlockedShift;
        int want; // the shift whose record is given; 0 for none
    };
    // An unset shift becomes the unlocked shift minus one, capped at 4: unlocked 9 gives shift 4,
    // while unlocked 1 gives 0, which has no record. An unset room resolves to room 1 here because
    // a new profile has that room unlocked.
    const Case cases[] = {{1, 3, 1, 3}, {1, 1, 1, 1},  {1, 4, 1, 4},  {1, 5, 1, 0},
                          {2, 1, 1, 0}, {1, -1, 1, 0}, {1, -1, 9, 4}, {-1, 2, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.roomId << "/" << c.shiftId << " unlocked " << c.unlockedShift);
        CuvPlayer player;
        player.roomId = c.roomId;
        player.shiftId = c.shiftId;
        player.unlockedShift = c.unlockedShift;
        // Comparing addresses proves that the profile's own record is returned and not an equal
        // copy.
        EXPECT_EQ(player.getCurrentShiftStats(), c.want ? &player.getShiftStats(1, c.want) : nullptr);
    }
}

// A profile that counts the progress notices; its Lua class is CuvPlayer's.
class CountingPlayer : public CuvPlayer
{
public:
    // The override only counts, so a test can tell that a notice went out even when the progress
    // itself stayed the same.
    void onProgressChanged() override { ++changes; }
    int changes = 0;
};

// Room 1: shift 1 two played levels, shift 2 {story, played, story, played}, shifts 3 and 4
// one level each; room 2 one shift of one level; room 3 has no first level.
class PlayerProgressTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        // The base comes first because the registration below needs its Lua state.
        ClassBridgeFixture::SetUp();
        CuvPlayer::registerLuaClass(m_state.get());
        // In each level table the first entry names the file and story marks a story level, with
        // story = false meaning the same as leaving it out. The number 4 checks names that are not
        // text, and the bare string in room 3 stands where a level table is expected.
        run("shifts = {"
            "  { { {'1a'}, {'1b'} },"
            "    { {'2a', story = true}, {'2b'}, {'2c', story = true}, {'2d', story = false} },"
            "    { {'3a'} }, { {4} } },"
            "  { { {'r2'} } },"
            "  { { 'not a level' } } }");
        player = std::make_unique<CountingPlayer>();
        m_state->getGlobal("p") = player->getLuaObject();
    }
    void TearDown() override
    {
        // The scripts' references go first, then the player with its Lua object, and the base
        // tears down last, after both have let go.
        run("shifts = nil; p = nil");
        player.reset();
        ClassBridgeFixture::TearDown();
    }
    // Gives the place as room/shift/level and file, for example "1/2/4 2d". It prints the raw
    // fields, so an unset shift shows up as -1.
    std::string at() const
    {
        return std::to_string(player->roomId) + "/" + std::to_string(player->shiftId) + "/" +
               std::to_string(player->level) + " " + player->levelFile.bytes();
    }
    // The player loaded from a table written in Lua.
    void load(const char* table) { player->setup(eval(table)); }

    // Owned by the fixture; a test may replace it, but the global p then still refers to the
    // object of the first player.
    std::unique_ptr<CountingPlayer> player;
};

TEST_F(PlayerProgressTest, AFreshProfileAnswersScriptsFromRoomOneShiftOne)
{
    struct Case
    {
        const char* expression;
        double value;
    };
    // A room before the unlocked one counts as fully open with 4 shifts, the unlocked room gives
    // its unlocked shift, and a later room gives 0. For getMaxShift a fraction is cut off, so 1.9
    // acts as 1, and the text '2' is not taken as a number, which gives the same answer as no
    // argument.
    const Case cases[] = {
        {"p:getUnlockedShiftInRoom(0)", 4},
        {"p:getUnlockedShiftInRoom(1)", 1},
        {"p:getUnlockedShiftInRoom(2)", 0},
        {"p:getMaxShift()", 1},
        {"p:getMaxShift(2)", 4},
        {"p:getMaxShift(1.9)", 1},
        {"p:getMaxShift('2')", 1},
        {"p.difficultyFrac", 0.5},
        {"p.metaDifficultyFrac", 1.0},
        {"p.unlockedRoom", 1},
        {"p.unlockedShift", 1},
        {"p.room", 1},
        {"p.shift", 1},
        {"p.level", 1},
        {"getClass('Player').roomCount", 1},
        {"getClass('Player').shiftCount", 4},
        {"p.shiftCount", 4},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(eval(c.expression).toNumber(), c.value) << c.expression;
    // The first half only checks that the member exists, because a function is a true value in
    // Lua; the call in the second half gives the real answer.
    EXPECT_TRUE(eval("p.hasUnlockedSomething and p:hasUnlockedSomething() == false").toBool());
    EXPECT_TRUE(eval("p.skipAllStory == false").toBool());

    player->unlockedShift = 2;
    EXPECT_TRUE(eval("p:hasUnlockedSomething()").toBool());
    // With room 2 unlocked, getMaxShift gives all four shifts although the unlocked shift is only
    // 2. The room property still shows the raw -1.
    player->roomId = -1;
    player->unlockedRoom = 2;
    EXPECT_TRUE(eval("p:hasUnlockedSomething() and p.room == -1 and p:getMaxShift() == 4").toBool());

    // Read-only: a script's write changes nothing.
    run("p.level = 7");
    EXPECT_EQ(player->level, 1);
}

TEST_F(PlayerProgressTest, HintsHiddenForeverAreRememberedPerId)
{
    // Hiding 'door' and taking it back shows that a removal affects that one id and leaves 'tray'
    // hidden.
    run("p:setNeverShowHint('tray'); p:setNeverShowHint('door'); p:removeNeverShowHint('door')");
    EXPECT_TRUE(eval("p:mayShowHint('tray') == false and p:mayShowHint('door')").toBool());
    player->showHints = false;
    EXPECT_TRUE(eval("p:mayShowHint('door')").toBool()) << "the general switch is not looked at";
}

TEST_F(PlayerProgressTest, MetaDifficultyStopsAtItsEndsAndAlwaysClearsTheStreaks)
{
    struct Case
    {
        int from;
        bool raise;
        int want;
    };
    const Case cases[] = {{2, true, 2}, {0, true, 1}, {0, false, 0}, {2, false, 1}};
    for (const Case& c : cases) {
        player->metaDifficulty = c.from;
        // Both streaks are filled again for each case, so the steps that stop at an end also have
        // something to clear.
        player->winningStreak = 3;
        player->losingStreak = 5;
        c.raise ? player->raiseMetaDifficulty() : player->lowerMetaDifficulty();
        EXPECT_EQ(player->metaDifficulty, c.want) << c.from << (c.raise ? " up" : " down");
        EXPECT_EQ(player->winningStreak, 0);
        EXPECT_EQ(player->losingStreak, 0);
    }
}

TEST_F(PlayerProgressTest, WonShiftsUnlockStepByStepAndAlwaysNotify)
{
    struct Step
    {
        int shift;
        bool unlocked;
        int room, unlockedShift;
    };
    // The steps build on one another: a win of 1 leads to 1/2, a win of 3 jumps to 1/4, and a win
    // of 4 opens 2/1. Winning 4 again finds room 2 open already and changes nothing.
    const Step steps[] = {{1, true, 1, 2}, {3, true, 1, 4}, {4, true, 2, 1}, {4, false, 2, 1}};
    int notices = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(player->unlockAfterShift(s.shift), s.unlocked) << s.shift;
        EXPECT_EQ(player->unlockedRoom, s.room);
        EXPECT_EQ(player->unlockedShift, s.unlockedShift);
        // The count grows by exactly one per call, including the last call, which returns false.
        EXPECT_EQ(player->changes, ++notices);
    }
    // A win of 2 offers shift 3, which this profile already has, so nothing is unlocked, but the
    // notice still goes out.
    CountingPlayer other;
    other.unlockedShift = 3;
    EXPECT_FALSE(other.unlockAfterShift(2));
    EXPECT_EQ(other.unlockedShift, 3);
    EXPECT_EQ(other.changes, 1);
}

TEST_F(PlayerProgressTest, SetLevelClampsToTheShiftAndSkipsStoryLevelsWhenAsked)
{
    struct Case
    {
        bool skip;
        int requested;
        int level;
        const char* file;
    };
    // The request is first limited to the shift's four levels, and only then are story levels
    // passed over going forward. With skipping on, 3 is a story level and moves to 4, and 1 moves
    // to 2; without skipping, 9 still becomes 4 but 3 stays.
    const Case cases[] = {
        {true, 2, 2, "2b"},  {true, 3, 4, "2d"},  {true, 9, 4, "2d"},  {true, 1, 2, "2b"},
        {false, 9, 4, "2d"}, {false, 3, 3, "2c"}, {false, 1, 1, "2a"},
    };
    for (const Case& c : cases) {
        CuvPlayer fresh;
        // The flag has to be set before setLevel, which looks at it while choosing the level.
        fresh.skipStory = c.skip;
        fresh.setLevel(1, 2, c.requested);
        EXPECT_EQ(fresh.level, c.level) << c.skip << " " << c.requested;
        EXPECT_EQ(fresh.levelFile, c.file) << c.skip << " " << c.requested;
        EXPECT_EQ(fresh.shiftId, 2);
    }
    // A number as the file name comes back as its text.
    player->setLevel(1, 4, 1);
    EXPECT_EQ(at(), "1/4/1 4");
}

// setLevel works through room, shift, level and file in turn and keeps what it had stored when a
// later step finds nothing. The calls share one player, so each expected position also depends on
// the calls before it.
TEST_F(PlayerProgressTest, SetLevelOnMissingPlacesChangesOnlyWhatTheStepsBeforeChanged)
{
    player->setLevel(1, 3, 1);
    ASSERT_EQ(at(), "1/3/1 3a");
    player->setLevel(1, 3, 0);
    EXPECT_EQ(at(), "1/3/1 3a") << "a level below 1";
    player->setLevel(9, 1, 1);
    EXPECT_EQ(at(), "1/3/1 3a") << "a missing room";
    player->setLevel(1, -1, 1);
    EXPECT_EQ(at(), "1/-1/1 3a") << "an unset shift keeps the level and its file";
    // Room 2 exists and is stored before shift 7 is looked up, so the -1 left by the previous call
    // remains as the shift.
    player->setLevel(2, 7, 1);
    EXPECT_EQ(at(), "2/-1/1 3a") << "a missing shift: the room has already changed";
    player->setLevel(3, 1, 1);
    EXPECT_EQ(at(), "3/1/1 3a") << "a level entry that is not a table names no file";
    // This replaces the global the fixture built, so no shift can be found for the rest of this
    // test; SetUp defines it anew for the next one.
    run("shifts = 5");
    player->setLevel(1, 1, 1);
    EXPECT_EQ(at(), "3/1/1 3a") << "shifts that are not a table";
    EXPECT_FALSE(player->hasNextShift(1, 1));
}

TEST_F(PlayerProgressTest, IncLevelWalksLevelsShiftsAndRoomsToTheEnd)
{
    player->setLevel(1, 1, 1);
    // The walk exhausts the levels of a shift, then the shifts of a room, then the rooms. The last
    // entry repeats because room 3 offers no usable level, so incLevel stays at the end of the
    // story.
    const char* const walk[] = {"1/1/2 1b", "1/2/1 2a", "1/2/2 2b", "1/2/3 2c", "1/2/4 2d",
                                "1/3/1 3a", "1/4/1 4",  "2/1/1 r2", "2/1/1 r2"};
    for (const char* want : walk) {
        run("p:incLevel()");
        EXPECT_EQ(at(), want);
    }
    // Skipping the story: over the story levels, and from a story level to the next played one.
    player->skipStory = true;
    // This is the last level of shift 1, so the next step enters shift 2, whose first level is a
    // story level and is passed over.
    player->setLevel(1, 1, 2);
    run("p:incLevel()");
    EXPECT_EQ(at(), "1/2/2 2b");
    run("p:incLevel()");
    EXPECT_EQ(at(), "1/2/4 2d");
    // The arguments run level, room, shift, unlike setLevel's room, shift, level. Level 4 is the
    // last of room 1's shift 2, while level 0 asks whether the shift has a first level at all.
    EXPECT_FALSE(player->hasNextLevel(4, 1, 2));
    EXPECT_TRUE(player->hasNextLevel(0, 1, 2));
    EXPECT_FALSE(player->hasNextLevel(1, 9, 1));
    EXPECT_FALSE(player->hasNextRoom(2)) << "room 3's shift has no level table";
    EXPECT_TRUE(player->hasNextRoom(1));
}

TEST_F(PlayerProgressTest, AnAnimationIsNewOncePerLevel)
{
    player->setLevel(1, 2, 2);
    // The check also records: the first call answers false and stores a key made of the name and
    // the current room, shift and level, and the second call finds that key.
    EXPECT_FALSE(player->checkAnimationSeen("wave"));
    EXPECT_TRUE(player->checkAnimationSeen("wave"));
    EXPECT_FALSE(player->checkAnimationSeen("bow"));
    EXPECT_EQ(player->seenAnimations.count("_wave_1_2_2"), 1u);
    // At level 4 the key ends in _1_2_4, so the same animation counts as new again.
    player->setLevel(1, 2, 4);
    EXPECT_FALSE(player->checkAnimationSeen("wave"));
    EXPECT_TRUE(player->checkAnimationSeen("wave"));
}

TEST_F(PlayerProgressTest, ScriptsSelectUpgradesByNameOrWithTheirFlag)
{
    // A bare name carries no flag, and the flag is then stored as true.
    run("p:setUpgradeSelection('oven', 'steel')");
    EXPECT_TRUE(eval("p:getUpgradeSelection('oven') == 'steel'").toBool());
    EXPECT_EQ(player->upgrades["oven"].status["steel"], 1);
    EXPECT_TRUE(player->upgrades["oven"].ae);

    player->upgrades["oven"].status["gold"] = 2;
    run("p:setUpgradeSelection('oven', {'gold', false})");
    EXPECT_EQ(player->upgrades["oven"].selection, "gold");
    EXPECT_EQ(player->upgrades["oven"].status["gold"], 2);
    EXPECT_FALSE(player->upgrades["oven"].ae);

    run("p:setUpgradeSelection('oven', {'steel', 1})");
    EXPECT_EQ(player->upgrades["oven"].selection, "steel");
    EXPECT_TRUE(player->upgrades["oven"].ae) << "a flag that is no boolean counts as true";

    // A number, an empty table and a table whose first entry is a number give no usable name, so
    // the earlier choice has to survive all three.
    run("p:setUpgradeSelection('oven', 3); p:setUpgradeSelection('oven', {}); p:setUpgradeSelection('oven', "
        "{4})");
    EXPECT_EQ(player->upgrades["oven"].selection, "steel");
    EXPECT_TRUE(eval("p:getUpgradeSelection('lamp') == ''").toBool());
    EXPECT_EQ(player->upgrades.count("lamp"), 1u);
}

TEST_F(PlayerProgressTest, ALoadedProfileResumesInRoomOneAtItsShiftsFirstLevel)
{
    struct Case
    {
        const char* table;
        const char* at;
    };
    // The stored room is ignored in favour of room 1, and the shift is brought into 1 to 4, so 7
    // becomes 4 and -1 becomes 1. The text '3' is no number and leaves shift 1. The skip flag
    // already applies when the level is chosen, which is why shift 2 opens at 2b.
    const Case cases[] = {
        {"{_roomId = 2, _shiftId = 3}", "1/3/1 3a"},
        {"{_shiftId = 7}", "1/4/1 4"},
        {"{_shiftId = -1}", "1/1/1 1a"},
        {"{_shiftId = '3'}", "1/1/1 1a"},
        {"{_shiftId = 2, _skip = true}", "1/2/2 2b"},
    };
    for (const Case& c : cases) {
        // Each case gets a new profile, so no place or flag is carried over from the case before.
        player = std::make_unique<CountingPlayer>();
        load(c.table);
        EXPECT_EQ(at(), c.at) << c.table;
    }
}

TEST_F(PlayerProgressTest, LoadingTakesOnlyValuesOfTheSavedTypes)
{
    // The two difficulties are converted to numbers, so '1' gives 1 and 'abc' gives 0. The other
    // fields want their own type: the text '2' for the unlocked room and the 1 for the skip flag
    // are ignored, while the number 3.7 is cut to 3. In the hint list, 5 becomes the text "5" and
    // true becomes an empty text.
    load("{_difficulty = 'abc', _metaDifficulty = '1', _skip = 1, _showHints = false, _unlockedRoom = '2',"
         " _unlockedShift = 3.7, _losingStreak = 2, _winningStreak = true,"
         " neverShowHints = {'a', x = 'b', 5, true}, seenAnimations = {'_w_1_1_1'},"
         " upgrades = {oven = {s = 'steel', ae = 1, status = {steel = 2.9, gold = 'x'}}, lamp = 5}}");
    EXPECT_EQ(player->difficulty, 0);
    EXPECT_EQ(player->metaDifficulty, 1);
    EXPECT_FALSE(player->skipStory);
    EXPECT_FALSE(player->showHints);
    EXPECT_EQ(player->unlockedRoom, 1);
    EXPECT_EQ(player->unlockedShift, 3);
    EXPECT_EQ(player->losingStreak, 2);
    EXPECT_EQ(player->winningStreak, 0);
    // The named entry is the list's own field, no hint.
    EXPECT_EQ(player->neverShowHints, (std::set<Ovra::utf8string>{"", "5", "a"}));
    // The loaded key matches because loading ends at room 1, shift 1, level 1, the place written
    // into '_w_1_1_1'.
    EXPECT_TRUE(player->checkAnimationSeen("w"));
    EXPECT_EQ(player->upgrades["oven"].selection, "steel");
    // Loading accepts only a real boolean here, whereas setUpgradeSelection counts a 1 as true.
    EXPECT_FALSE(player->upgrades["oven"].ae);
    EXPECT_EQ(player->upgrades["oven"].status["steel"], 2);
    EXPECT_EQ(player->upgrades["oven"].status["gold"], 0);
    EXPECT_EQ(player->upgrades.count("lamp"), 1u) << "a group that is no table is still made";

    // A false difficulty is no value.
    load("{_difficulty = false}");
    EXPECT_EQ(player->difficulty, 0);
}

// The fields that the reset restores are first moved away from their starting values, so one that
// it missed would show.
TEST_F(PlayerProgressTest, ResettingProgressKeepsPlaceStoryAnimationsAndUpgrades)
{
    player->setLevel(1, 3, 1);
    player->skipStory = true;
    player->showHints = false;
    player->setNeverShowHint("tray");
    player->unlockedRoom = 2;
    player->unlockedShift = 3;
    player->difficulty = 2;
    player->metaDifficulty = 0;
    player->winningStreak = 4;
    player->losingStreak = 1;
    player->checkAnimationSeen("wave");
    player->selectUpgrade("oven", "steel", true);
    player->resetProgress();
    EXPECT_TRUE(player->showHints);
    EXPECT_TRUE(player->neverShowHints.empty());
    EXPECT_EQ(player->unlockedRoom, 1);
    EXPECT_EQ(player->unlockedShift, 1);
    EXPECT_EQ(player->difficulty, 1);
    EXPECT_EQ(player->metaDifficulty, 2);
    EXPECT_EQ(player->winningStreak + player->losingStreak, 0);
    EXPECT_EQ(at(), "1/3/1 3a");
    EXPECT_TRUE(player->skipStory);
    EXPECT_EQ(player->seenAnimations.size(), 1u);
    EXPECT_EQ(player->getUpgradeSelection("oven"), "steel");
}

TEST_F(PlayerProgressTest, MergingTakesTheFurtherUnlockOnlyWithinOneRoom)
{
    struct Case
    {
        int room, shift, otherRoom, otherShift;
        int wantRoom, wantShift;
    };
    // Room and shift have to be taken as a pair. Taking the larger of each on its own would turn
    // 2/1 and 1/4 into 2/4 and open shifts in room 2 that neither profile had reached.
    const Case cases[] = {
        {2, 1, 1, 4, 2, 1}, // this room is further: its shift stays
        {1, 4, 2, 1, 2, 1}, // the other's room is further: both of the other's
        {1, 2, 1, 3, 1, 3}, // one room: the larger shift
        {1, 3, 1, 2, 1, 3},
    };
    for (const Case& c : cases) {
        CuvPlayer ours, theirs;
        ours.unlockedRoom = c.room;
        ours.unlockedShift = c.shift;
        theirs.unlockedRoom = c.otherRoom;
        theirs.unlockedShift = c.otherShift;
        ours.merge(theirs);
        EXPECT_EQ(ours.unlockedRoom, c.wantRoom)
            << c.room << "/" << c.shift << " + " << c.otherRoom << "/" << c.otherShift;
        EXPECT_EQ(ours.unlockedShift, c.wantShift)
            << c.room << "/" << c.shift << " + " << c.otherRoom << "/" << c.otherShift;
    }
}

TEST_F(PlayerProgressTest, MergingJoinsTheSetsAndTakesTheOthersChoicesWhereItMadeOne)
{
    CuvPlayer ours, theirs;
    ours.setNeverShowHint("a");
    theirs.setNeverShowHint("b");
    ours.seenAnimations = {"_x_1_1_1"};
    theirs.seenAnimations = {"_y_1_1_1"};
    ours.selectUpgrade("oven", "steel", true);
    // Writing the status directly leaves the selection empty, and merging then passes over the
    // whole group, so gold does not arrive in ours either.
    theirs.upgrades["oven"].status["gold"] = 1; // owned there, nothing selected
    theirs.selectUpgrade("lamp", "red", false);
    // The three colours cover the status rule: red comes with the selection, blue goes from 0 to 1
    // and not to the other's 2, and green with 0 is not carried over.
    theirs.upgrades["lamp"].status["blue"] = 2;
    theirs.upgrades["lamp"].status["green"] = 0;
    ours.upgrades["lamp"].status["blue"] = 0;
    ours.difficulty = 0;
    theirs.difficulty = 2;
    theirs.skipStory = true;
    ours.merge(theirs);
    EXPECT_EQ(ours.neverShowHints, (std::set<Ovra::utf8string>{"a", "b"}));
    EXPECT_EQ(ours.seenAnimations.size(), 2u);
    EXPECT_EQ(ours.upgrades["oven"].selection, "steel") << "an empty selection merged leaves ours";
    EXPECT_TRUE(ours.upgrades["oven"].ae);
    EXPECT_EQ(ours.upgrades["oven"].status.count("gold"), 0u);
    EXPECT_EQ(ours.upgrades["lamp"].selection, "red");
    EXPECT_FALSE(ours.upgrades["lamp"].ae);
    EXPECT_EQ(ours.upgrades["lamp"].status["red"], 1);
    EXPECT_EQ(ours.upgrades["lamp"].status["blue"], 1) << "owned there becomes owned here";
    EXPECT_EQ(ours.upgrades["lamp"].status.count("green"), 0u);
    // Settings are not merged: our difficulty and story flag stand whatever the other profile
    // holds.
    EXPECT_EQ(ours.difficulty, 0);
    EXPECT_FALSE(ours.skipStory);

    // A profile of another class brings only the base's part.
    Ovra::AbstractPlayer stranger("x");
    // A plain AbstractPlayer has no rooms or upgrades to read, so only base data such as the
    // revision 5 can come across.
    stranger.setRevision(5);
    ours.merge(stranger);
    EXPECT_EQ(ours.getRevision(), 5);
    EXPECT_EQ(ours.unlockedRoom, 1);
}

} // namespace
} // namespace Cuv
