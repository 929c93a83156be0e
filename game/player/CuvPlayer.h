// CuvPlayer: the class of every profile the game makes: the player's money and the record of
// the last finished shift on top of the progress of Player.
#pragma once

#include "lua/ObjectFactory.h"
#include "player/GameStatistics.h"
#include "player/Player.h"
#include "player/RoomStatistics.h"
#include "player/ShiftStatistics.h"

#include <array>
#include <memory>
#include <vector>

namespace Cuv {

struct EndLevelInfo;

class CuvPlayer : public Player
{
public:
    using _Factory = Ovra::SharedFactoryOf<CuvPlayer>;

    explicit CuvPlayer(const Ovra::utf8string& name = Ovra::utf8string());
    ~CuvPlayer() override;

    int money = 0;
    // Left by the level at the end of a shift; the next game carries its score over.
    std::shared_ptr<EndLevelInfo> lastEndLevelInfo;
    GameStatistics gameStats;
    // Room 1 only: the game has one room of statistics.
    std::array<RoomStatistics, 1> roomStats;
    // Names of unlock animations already shown, among them the upgrade groups whose bought
    // decoration the level announced; each plays once per profile.
    std::vector<Ovra::utf8string> hasSeenUnlockAnimations;

    // The four shifts of room 1, the only room with statistics.
    std::array<ShiftStatistics, 4> shiftStats;
    // Cleared by the level when shift 4 of room 1 is won; the calendar reads and sets it.
    // Not saved.
    bool calendarShownSinceShift4 = false;
    // The played-before question was asked; it is asked once per profile.
    bool hasSeenPlayedBeforeQuestion = false;

    int getMoney() const { return money; }
    // The statistics of the current room (as Player::getCurrentRoom takes it); null for any
    // room but 1.
    RoomStatistics* getCurrentRoomStats();
    bool hasSeenUnlockAnimation(const Ovra::utf8string& name) const;
    // Appended when not there yet.
    void addSeenUnlockAnimation(const Ovra::utf8string& name);
    // Room r, shift s, with no range check: callers pass room 1 and shifts 1 to 4.
    ShiftStatistics& getShiftStats(int room, int shift);
    // The current room's and shift's record; null outside room 1 and shifts 1 to 4.
    ShiftStatistics* getCurrentShiftStats();

    // "CuvPlayer" on "Player" (registering that first when it is missing).
    static void registerLuaClass(Ovra::LuaState* state);
};

} // namespace Cuv
