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

TEST(CuvPlayer, CurrentRoomStatsExistOnlyForRoomOne)
{
    CuvPlayer player;
    struct Case
    {
        int roomId;
        int unlockedRoom;
        bool has;
    };
    const Case cases[] = {{1, 1, true}, {2, 2, false}, {-1, 3, true}, {-1, 0, false}, {0, 1, false}};
    for (const auto& c : cases) {
        player.roomId = c.roomId;
        player.unlockedRoom = c.unlockedRoom;
        RoomStatistics* stats = player.getCurrentRoomStats();
        EXPECT_EQ(stats != nullptr, c.has) << c.roomId << " unlocked " << c.unlockedRoom;
        if (stats) {
            EXPECT_EQ(stats, &player.roomStats[0]);
        }
    }
}

TEST(CuvPlayer, UnlockAnimationsAreListedOnceInOrder)
{
    CuvPlayer player;
    player.addSeenUnlockAnimation("walls");
    player.addSeenUnlockAnimation("floor");
    player.addSeenUnlockAnimation("walls");
    EXPECT_EQ(player.hasSeenUnlockAnimations, (std::vector<Ovra::utf8string>{"walls", "floor"}));
    EXPECT_TRUE(player.hasSeenUnlockAnimation("floor"));
    EXPECT_FALSE(player.hasSeenUnlockAnimation("lamps"));
}

} // namespace
} // namespace Cuv
