// CuvPlayer: construction and the Lua class.
#include "player/CuvPlayer.h"

#include "lua/LuaClass.h"

#include <algorithm>

namespace Cuv {

CuvPlayer::CuvPlayer(const Ovra::utf8string& name) : Player(name)
{
    setLuaClass("CuvPlayer");
}

CuvPlayer::~CuvPlayer() = default;

RoomStatistics* CuvPlayer::getCurrentRoomStats()
{
    return getCurrentRoom() == 1 ? &roomStats[0] : nullptr;
}

bool CuvPlayer::hasSeenUnlockAnimation(const Ovra::utf8string& name) const
{
    return std::find(hasSeenUnlockAnimations.begin(), hasSeenUnlockAnimations.end(), name) !=
           hasSeenUnlockAnimations.end();
}

void CuvPlayer::addSeenUnlockAnimation(const Ovra::utf8string& name)
{
    if (!hasSeenUnlockAnimation(name))
        hasSeenUnlockAnimations.push_back(name);
}

ShiftStatistics& CuvPlayer::getShiftStats(int /*room*/, int shift)
{
    return shiftStats[shift - 1];
}

ShiftStatistics* CuvPlayer::getCurrentShiftStats()
{
    const int room = getCurrentRoom();
    const int shift = getCurrentShift();
    if (room != 1 || shift < 1 || shift > 4)
        return nullptr;
    return &getShiftStats(room, shift);
}

void CuvPlayer::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Player", state))
        Player::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("CuvPlayer", state, "Player");
    if (cls.isNil())
        return;
    Ovra::bindGetter(cls, "money", nullptr, &CuvPlayer::getMoney);
    Ovra::bindReadOnly(cls, "money");
}

} // namespace Cuv
