// Player: the game's player profile on the engine's AbstractPlayer: the rooms and shifts
// reached and being played, the story and difficulty settings, the streaks, the upgrade
// choices and the hints the player must never see again.
#pragma once

#include "lua/LuaVar.h"
#include "saves/AbstractPlayer.h"

#include <set>
#include <unordered_map>

namespace Cuv {

// One upgrade group of the profile: the chosen item, the flag stored with the choice, and
// per item whether it is owned (0 not owned; 1 and 2 both mean owned).
struct UpgradeGroup
{
    Ovra::utf8string selection;
    bool ae = false;
    std::unordered_map<Ovra::utf8string, int> status;
};

class Player : public Ovra::AbstractPlayer
{
public:
    explicit Player(const Ovra::utf8string& name = Ovra::utf8string());
    ~Player() override;

    int unlockedRoom = 1;
    int unlockedShift = 1;
    // The room and shift being played; -1 means "not set".
    int roomId = 1;
    int shiftId = 1;
    // The level within the shift, from 1.
    int level = 1;
    Ovra::utf8string levelFile;
    bool skipStory = false;
    std::set<Ovra::utf8string> seenAnimations;
    // Ordered, so the saved list comes out in one order every time.
    std::set<Ovra::utf8string> neverShowHints;
    bool showHints = true;
    int difficulty = 1;
    int metaDifficulty = 2;
    int losingStreak = 0;
    int winningStreak = 0;
    // Looking a group (or an item of its status) up inserts it: readers rely on that.
    std::unordered_map<Ovra::utf8string, UpgradeGroup> upgrades;

    // Room 1 of four shifts: what the unlock rules and the statistics cover.
    static constexpr int RoomCount = 1;
    static constexpr int ShiftCount = 4;
    // The most upgrade groups, and items of one group's status, taken from a saved profile:
    // far more than the shop sells, few enough that a small file whose groups share one long
    // status costs little to take in. Past them the rest is dropped, logged, and the file kept
    // aside.
    static constexpr int MaxUpgradeGroups = 100;
    static constexpr int MaxUpgradeItems = 100;

    bool mayShowHint(const Ovra::utf8string& hintId) const { return neverShowHints.count(hintId) == 0; }
    void setNeverShowHint(const Ovra::utf8string& hintId) { neverShowHints.insert(hintId); }
    void removeNeverShowHint(const Ovra::utf8string& hintId) { neverShowHints.erase(hintId); }

    float difficultyFrac() const { return difficulty * 0.5f; }
    float metaDifficultyFrac() const { return metaDifficulty * 0.5f; }
    // Past shift 1 of room 1.
    bool hasUnlockedSomething() const;
    // 4 for a room before the unlocked one, the unlocked shift in it, 0 beyond it.
    int getUnlockedShiftInRoom(int room) const;
    // The unlocked shift when the room (a number v, else the chosen room, else the smaller of
    // the unlocked room and 1) is the unlocked room; otherwise 4.
    int getMaxShift(const Ovra::LuaVar& room) const;

    // ----- The walk over the global "shifts": shifts[room][shift][level] = {file, story = b} -----
    // A "shifts" that is not a table, and a level entry that is not a table, count as missing.
    // shifts[room]; nil when missing.
    static Ovra::LuaVar getRoomShifts(int room);
    // Whether the shift has a level after this one; with story skipping, a played one.
    bool hasNextLevel(int level, int room, int shift) const;
    // Whether the room has a shift after this one with a first level.
    bool hasNextShift(int room, int shift) const;
    bool hasNextRoom(int room) const;
    // Moves to the level, clamped to the shift's length and, with story skipping, to the
    // first played level at or after it (else the last played before it); the file name
    // comes from the table. A missing room changes nothing; a missing shift changes only the
    // room (kept as it always was); shift -1 sets only the room and the unset shift.
    void setLevel(int room, int shift, int level);
    // The next level, else the first of the next shift, else of the next room.
    void incLevel();

    // The chosen room, else the smaller of the unlocked room and 1.
    int getCurrentRoom() const;
    // The chosen shift, else the smaller of the unlocked shift - 1 and 4.
    int getCurrentShift() const;
    // 1, or in the unlocked room past its fourth shift 2 (3 past the sixth): which story
    // triggers of a level apply.
    int getStoryLevelIdx() const;
    // Whether this player saw the animation in the room, shift and level being played; a first
    // showing is recorded, so the next ask answers true.
    bool checkAnimationSeen(const Ovra::utf8string& name);
    // The item of the group becomes owned (when it was not) and selected, with the flag.
    void selectUpgrade(const Ovra::utf8string& group, const Ovra::utf8string& item, bool ae);
    // The group's selection, inserting the group when missing.
    const Ovra::utf8string& getUpgradeSelection(const Ovra::utf8string& group);
    // An item name selects it with the flag true; a table {item, flag} with its flag when that
    // is a boolean (true otherwise); anything else changes nothing.
    void setUpgradeSelection(const Ovra::utf8string& group, const Ovra::LuaVar& value);

    // After a won shift with a target score: from shift 4 on room 2 opens (when not yet open),
    // before that room 1's shifts up to shift + 1 (at most 4). The players file is saved in any
    // case; true when something new was unlocked.
    bool unlockAfterShift(int shift);
    // One step up (at most 2) or down (at least 0); both streaks start again.
    void raiseMetaDifficulty();
    void lowerMetaDifficulty();

    // A new profile's start: hints on and none hidden, room 1 shift 1 unlocked, the middle
    // difficulty, the highest meta difficulty, no streaks. The rest stays.
    virtual void resetProgress();
    // Told after an unlock attempt; nothing here.
    virtual void onProgressChanged() {}

    // The progress keys after the base's; "class" is "Player" until a derived class writes
    // its own.
    void save(Ovra::LuaVar& table) const override;
    // The base's load, then the progress keys of the types they are saved as; a loaded
    // profile resumes in room 1 at the first level of its shift (1 to 4), whatever room it
    // saved. Values no play can reach (an unlocked room past the one after the last, an
    // unlocked shift outside 1 to 4, difficulties outside 0 to 2, negative streaks, a room or
    // shift being played the game does not have) are brought into range, and values of
    // another type left at their default; a hint id, animation name or upgrade group or item
    // longer than Ovra::SavedFields::kMaxTextBytes is dropped (a selection that long left
    // empty); each with a log line (see Ovra::SavedFields).
    void setup(const Ovra::LuaVar& table) override;
    // Another copy of this profile: the further unlock, both sets of animations and hidden
    // hints, and the other's upgrade choices where it made one.
    void merge(const Ovra::AbstractPlayer& other) override;

    // Writes the players file through the application's player manager; false without one
    // or when the file could not be written.
    static bool savePlayersFile();

    // The player manager's current player when it is a game profile; null otherwise (no
    // application, no manager, no current player, or a profile of another class).
    static Player* getCurrent();

    // "Player" on "AbstractPlayer" (registering that first when it is missing), with
    // "roomCount" and "shiftCount" in the class table (Player_lua.cpp).
    static void registerLuaClass(Ovra::LuaState* state);
};

} // namespace Cuv
