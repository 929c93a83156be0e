// CuvPlayer: construction and the Lua class.
#include "player/CuvPlayer.h"

#include "lua/LuaClass.h"

namespace Cuv {

CuvPlayer::CuvPlayer(const Ovra::utf8string& name) : Player(name)
{
    setLuaClass("CuvPlayer");
}

CuvPlayer::~CuvPlayer() = default;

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
