// Player: the game's player profile on the engine's AbstractPlayer. So far it holds the hints
// the player must never see again; progress, statistics and saving grow here.
#pragma once

#include "saves/AbstractPlayer.h"

#include <set>

namespace Cuv {

class Player : public Ovra::AbstractPlayer
{
public:
    explicit Player(const Ovra::utf8string& name = Ovra::utf8string());
    ~Player() override;

    // Ordered, so the saved list comes out in one order every time.
    std::set<Ovra::utf8string> neverShowHints;

    bool mayShowHint(const Ovra::utf8string& hintId) const { return neverShowHints.count(hintId) == 0; }
    void setNeverShowHint(const Ovra::utf8string& hintId) { neverShowHints.insert(hintId); }
    void removeNeverShowHint(const Ovra::utf8string& hintId) { neverShowHints.erase(hintId); }

    // The player manager's current player when it is a game profile; null otherwise (no
    // application, no manager, no current player, or a profile of another class).
    static Player* getCurrent();
};

} // namespace Cuv
