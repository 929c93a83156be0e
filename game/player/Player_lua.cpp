// Player: the Lua class "Player": the progress as read-only properties, the hint memory, the
// unlock answers, the next level and the upgrade choices.
#include "player/Player.h"

#include "lua/LuaClass.h"

namespace Cuv {

using Ovra::LuaVar;
using Ovra::utf8string;

namespace {

// Makes a player's progress visible to Lua by building a class table on top of AbstractPlayer and
// binding C++ functions to it. Field reads go through small lambdas that this wrapper turns into
// functions taking the script's self as a Player, while most methods are bound as member functions
// directly. Registration has to come before scripts use the class.
template <typename R, typename... A, typename F> std::function<R(Player*, A...)> onPlayer(F body)
{
    return Ovra::withSelf<Player, R, A...>(body);
}

} // namespace

void Player::registerLuaClass(Ovra::LuaState* state)
{
    // The parent class has to exist before a class can be derived from it, and the check avoids
    // registering it twice on one state.
    if (!Ovra::hasLuaClass("AbstractPlayer", state))
        AbstractPlayer::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("Player", state, "AbstractPlayer");
    if (cls.isNil())
        return;
    // A property takes two bindings: the getter supplies the value, and the read-only mark makes a
    // write such as p.level = 7 leave the field alone.
    const auto getter = [&cls](const char* name, auto body) {
        Ovra::bindSelfGetter(cls, name, body);
        Ovra::bindReadOnly(cls, name);
    };
    getter("unlockedRoom", onPlayer<int>([](Player& p) { return p.unlockedRoom; }));
    getter("unlockedShift", onPlayer<int>([](Player& p) { return p.unlockedShift; }));
    // This hands out the stored field, so an unset room reads as -1 instead of the fallback
    // getCurrentRoom gives.
    getter("room", onPlayer<int>([](Player& p) { return p.roomId; }));
    getter("shift", onPlayer<int>([](Player& p) { return p.shiftId; }));
    getter("level", onPlayer<int>([](Player& p) { return p.level; }));
    getter("difficultyFrac", &Player::difficultyFrac);
    getter("metaDifficultyFrac", &Player::metaDifficultyFrac);
    getter("skipAllStory", onPlayer<bool>([](Player& p) { return p.skipStory; }));

    Ovra::bindSelfMethod(cls, "mayShowHint", &Player::mayShowHint);
    Ovra::bindSelfMethod(cls, "setNeverShowHint", &Player::setNeverShowHint);
    Ovra::bindSelfMethod(cls, "removeNeverShowHint", &Player::removeNeverShowHint);
    Ovra::bindSelfMethod(cls, "hasUnlockedSomething", &Player::hasUnlockedSomething);
    Ovra::bindSelfMethod(cls, "getUnlockedShiftInRoom", &Player::getUnlockedShiftInRoom);
    Ovra::bindSelfMethod(cls, "getMaxShift", &Player::getMaxShift);
    Ovra::bindSelfMethod(cls, "incLevel", &Player::incLevel);
    Ovra::bindSelfMethod(cls, "getUpgradeSelection",
                         onPlayer<utf8string, utf8string>([](Player& p, const utf8string& group) {
                             return p.getUpgradeSelection(group);
                         }));
    Ovra::bindSelfMethod(cls, "setUpgradeSelection", &Player::setUpgradeSelection);
    // These are plain values on the class table, readable from the class and from an instance
    // alike.
    cls["roomCount"] = RoomCount;
    cls["shiftCount"] = ShiftCount;
}

} // namespace Cuv
