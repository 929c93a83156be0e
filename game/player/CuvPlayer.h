// CuvPlayer: the class of every profile the game makes: the player's money and the record of
// the last finished shift on top of the progress of Player.
#pragma once

#include "lua/ObjectFactory.h"
#include "player/GameStatistics.h"
#include "player/Player.h"

#include <memory>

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

    int getMoney() const { return money; }

    // "CuvPlayer" on "Player" (registering that first when it is missing).
    static void registerLuaClass(Ovra::LuaState* state);
};

} // namespace Cuv
