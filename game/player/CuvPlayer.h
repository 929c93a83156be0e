// CuvPlayer: the class of every profile the game makes: the player's money, the statistics,
// the record of the last finished shift and the one-time questions and animations already
// seen, on top of the progress of Player.
#pragma once

#include "lua/ObjectFactory.h"
#include "player/GameStatistics.h"
#include "player/Player.h"
#include "player/RoomStatistics.h"
#include "player/ShiftStatistics.h"

#include <array>
#include <climits>
#include <memory>
#include <vector>

namespace Cuv {

struct EndLevelInfo;

class CuvPlayer : public Player
{
public:
    // Made with an empty name: the player manager's reader sets the saved one.
    using _Factory = Ovra::SharedFactoryOf<CuvPlayer>;

    explicit CuvPlayer(const Ovra::utf8string& name = Ovra::utf8string());
    ~CuvPlayer() override;

    int money = 0;
    // Room 1 only: the game has one room of statistics.
    std::array<RoomStatistics, 1> roomStats;
    GameStatistics gameStats;
    // Left by the level at the end of a shift; the next game carries its score over.
    std::shared_ptr<EndLevelInfo> lastEndLevelInfo;
    // Two stored flags nothing else reads.
    std::vector<bool> ue = {false, false};
    // A stored day number; -1 when not set.
    int startDaysOfYear = -1;
    // The next failure tip the day-end screen shows.
    int dayFailTipId = 1;
    bool seenBonusSparkles = false;
    bool likeKetria = false;
    bool hasSeenShopUnlockAnimation = false;
    // Cleared by the level when shift 4 of room 1 is won; the calendar reads and sets it.
    // Not saved.
    bool calendarShownSinceShift4 = false;
    // The played-before question was asked; it is asked once per profile.
    bool hasSeenPlayedBeforeQuestion = false;
    bool hasSeenExitQuestions = false;
    bool hasSeenEpisode1Questions = false;
    bool hasSeenEpisode2Questions = false;
    bool isEpisode2Unlocked = false;
    // Names of unlock animations already shown, among them the upgrade groups whose bought
    // decoration the level announced; each plays once per profile.
    std::vector<Ovra::utf8string> hasSeenUnlockAnimations;

    int getMoney() const { return money; }
    // The takings of a won shift, credited by the level's script; nothing below 1 is taken,
    // and the sum stops at the largest amount the record holds.
    void earnMoney(int amount)
    {
        if (amount > 0)
            money = money > INT_MAX - amount ? INT_MAX : money + amount;
    }
    // The statistics of the current room (as Player::getCurrentRoom takes it); null for any
    // room but 1.
    RoomStatistics* getCurrentRoomStats();
    bool hasSeenUnlockAnimation(const Ovra::utf8string& name) const;
    // Appended when not there yet.
    void addSeenUnlockAnimation(const Ovra::utf8string& name);
    // Room 1, shifts 1 to 4; anything else is a caller's fault, reported, and answered with
    // the nearest record.
    ShiftStatistics& getShiftStats(int room, int shift);
    // The same for scripts: null outside room 1 and shifts 1 to 4, nothing reported.
    ShiftStatistics* findShiftStats(int room, int shift);
    // The current room's and shift's record; null outside room 1 and shifts 1 to 4.
    ShiftStatistics* getCurrentShiftStats();
    // Marks the current shift's record; nothing without one.
    void foundMouse();

    // Player's keys, then "class" = "CuvPlayer", the money and stored flags, the unlock
    // animations, the game statistics in the entry itself, "stats" (one room) and "ue".
    void save(Ovra::LuaVar& table) const override;
    // Player's load, then this record's keys of the types they are saved as (money below 0
    // becomes 0); one room of "stats" and two entries of "ue" at most. What is not used as
    // stored is logged and noted in getLoadedFields.
    void setup(const Ovra::LuaVar& table) override;
    // Player's merge, then the larger money, the statistics and the flags of "ue" set in
    // either copy.
    void merge(const Ovra::AbstractPlayer& other) override;

    // "CuvPlayer" on "Player" (registering that first when it is missing).
    static void registerLuaClass(Ovra::LuaState* state);
};

} // namespace Cuv
