// Player: the profile's progress rules, upgrade choices, hint memory and the way to the
// current one.
#include "player/Player.h"

#include "app/Application.h"
#include "lua/LuaClass.h"
#include "saves/PlayerManager.h"

#include <algorithm>
#include <string>

namespace Cuv {

Player::Player(const Ovra::utf8string& name) : AbstractPlayer(name)
{
    setLuaClass("Player");
}

Player::~Player() = default;

int Player::getCurrentRoom() const
{
    return roomId != -1 ? roomId : std::min(unlockedRoom, 1);
}

int Player::getCurrentShift() const
{
    return shiftId != -1 ? shiftId : std::min(unlockedShift - 1, 4);
}

int Player::getStoryLevelIdx() const
{
    if (getCurrentRoom() == unlockedRoom && unlockedShift > 4)
        return unlockedShift > 6 ? 3 : 2;
    return 1;
}

void Player::selectUpgrade(const Ovra::utf8string& group, const Ovra::utf8string& item, bool ae)
{
    UpgradeGroup& record = upgrades[group];
    int& status = record.status[item];
    if (status == 0)
        status = 1;
    record.selection = item;
    record.ae = ae;
}

const Ovra::utf8string& Player::getUpgradeSelection(const Ovra::utf8string& group)
{
    return upgrades[group].selection;
}

bool Player::checkAnimationSeen(const Ovra::utf8string& name)
{
    const Ovra::utf8string key = "_" + name + "_" + std::to_string(roomId) + "_" + std::to_string(shiftId) + "_" +
                                 std::to_string(level);
    return !seenAnimations.insert(key).second;
}

bool Player::unlockAfterShift(int shift)
{
    bool unlocked = false;
    if (shift >= 4) {
        if (unlockedRoom < 2) {
            unlockedRoom = 2;
            unlockedShift = 1;
            unlocked = true;
        }
    } else if (unlockedRoom == 1) {
        const int reach = std::min(std::max(shift, 1) + 1, 4);
        if (unlockedShift < reach) {
            unlockedShift = reach;
            unlocked = true;
        }
    }
    savePlayersFile();
    return unlocked;
}

void Player::raiseMetaDifficulty()
{
    metaDifficulty = std::min(metaDifficulty + 1, 2);
    winningStreak = 0;
    losingStreak = 0;
}

void Player::lowerMetaDifficulty()
{
    metaDifficulty = std::max(metaDifficulty - 1, 0);
    winningStreak = 0;
    losingStreak = 0;
}

bool Player::savePlayersFile()
{
    Ovra::Application* app = Ovra::theApplication;
    return app && app->getPlayerManager() && app->getPlayerManager()->save();
}

Player* Player::getCurrent()
{
    Ovra::Application* app = Ovra::theApplication;
    if (!app || !app->getPlayerManager())
        return nullptr;
    return dynamic_cast<Player*>(app->getPlayerManager()->getCurrentPlayer().get());
}

void Player::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("AbstractPlayer", state))
        AbstractPlayer::registerLuaClass(state);
    Ovra::createLuaClass("Player", state, "AbstractPlayer");
}

} // namespace Cuv
