// Player: the game's player profile on the engine's AbstractPlayer: the rooms and shifts
// reached and being played, the story and difficulty settings, the streaks, the upgrade
// choices and the hints the player must never see again.
#pragma once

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

    bool mayShowHint(const Ovra::utf8string& hintId) const { return neverShowHints.count(hintId) == 0; }
    void setNeverShowHint(const Ovra::utf8string& hintId) { neverShowHints.insert(hintId); }
    void removeNeverShowHint(const Ovra::utf8string& hintId) { neverShowHints.erase(hintId); }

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

    // After a won shift with a target score: from shift 4 on room 2 opens (when not yet open),
    // before that room 1's shifts up to shift + 1 (at most 4). The players file is saved in any
    // case; true when something new was unlocked.
    bool unlockAfterShift(int shift);
    // One step up (at most 2) or down (at least 0); both streaks start again.
    void raiseMetaDifficulty();
    void lowerMetaDifficulty();

    // Writes the players file through the application's player manager; false without one
    // or when the file could not be written.
    static bool savePlayersFile();

    // The player manager's current player when it is a game profile; null otherwise (no
    // application, no manager, no current player, or a profile of another class).
    static Player* getCurrent();

    // "Player" on "AbstractPlayer" (registering that first when it is missing).
    static void registerLuaClass(Ovra::LuaState* state);
};

} // namespace Cuv
