// Player: the room and shift rules, the story level index and upgrade choices.
#include "player/CuvPlayer.h"
#include "player/Player.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

struct ProgressCase
{
    int roomId, shiftId, unlockedRoom, unlockedShift;
    int room, shift, storyIdx;
};

TEST(Player, CurrentRoomShiftAndStoryLevelFollowTheProgress)
{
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

    player.selectUpgrade("oven", "steel", false);
    EXPECT_EQ(player.getUpgradeSelection("oven"), "steel");
    EXPECT_FALSE(player.upgrades["oven"].ae);
    EXPECT_EQ(player.upgrades["oven"].status["steel"], 1);

    player.upgrades["oven"].status["gold"] = 2;
    player.selectUpgrade("oven", "gold", true);
    EXPECT_EQ(player.getUpgradeSelection("oven"), "gold");
    EXPECT_TRUE(player.upgrades["oven"].ae);
    EXPECT_EQ(player.upgrades["oven"].status["gold"], 2);
    EXPECT_EQ(player.upgrades["oven"].status["steel"], 1);
    EXPECT_EQ(player.money, 0);
    EXPECT_EQ(player.lastEndLevelInfo, nullptr);
}

TEST(Player, AWonShiftUnlocksTheNextShiftOrRoomTwo)
{
    struct Case
    {
        int shift, unlockedRoom, unlockedShift;
        bool unlocked;
        int wantRoom, wantShift;
    };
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
    player.raiseMetaDifficulty();
    EXPECT_EQ(player.metaDifficulty, 2);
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
    const Case cases[] = {{1, 3, 1, 3}, {1, 1, 1, 1},  {1, 4, 1, 4},  {1, 5, 1, 0},
                          {2, 1, 1, 0}, {1, -1, 1, 0}, {1, -1, 9, 4}, {-1, 2, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.roomId << "/" << c.shiftId << " unlocked " << c.unlockedShift);
        CuvPlayer player;
        player.roomId = c.roomId;
        player.shiftId = c.shiftId;
        player.unlockedShift = c.unlockedShift;
        EXPECT_EQ(player.getCurrentShiftStats(), c.want ? &player.getShiftStats(1, c.want) : nullptr);
    }
}

} // namespace
} // namespace Cuv
