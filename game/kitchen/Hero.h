// Hero: the player's character. It walks and works where the player clicks, and carries a
// plate in its pictures while the level's tray holds products.
#pragma once

#include "actors/CuvCharacter.h"
#include "lua/ObjectFactory.h"

namespace Cuv {

class Tray;

class Hero : public CuvCharacter
{
public:
    using _Factory = Ovra::NodeFactory<Hero>;

    // The appearance key the plate adds, and its worth: above facing and emotion, below the
    // gender.
    static constexpr const char* PlateKey = "plate";
    static constexpr uint32_t PlateWorth = 16;

    // Empty-handed, with the Lua class "Hero".
    Hero();
    // The game character's copy carrying what the original carries; its Lua class stays the
    // one the game character's copy gives.
    Hero(const Hero& other);
    ~Hero() override;

    // A new hero made by the copy constructor.
    Ovra::SmartPtr<CuvCharacter> clone() override;
    // The game character's update; then the plate follows the tray, and a change plays the
    // current animation again so its picture is chosen anew.
    void tick(int elapsedMs) override;
    // The walking character's parts, and the plate while carried, unless a scripted animation
    // holds the hero or the shift has finished.
    void collectAnimationFrames(const Ovra::utf8string& name, AnimationPartList& parts) override;

    bool carriesPlate() const { return m_carriesPlate; }

    // "Hero" on "CuvCharacter", with nothing of its own.
    static void registerLuaClass(Ovra::LuaState* state);

private:
    // The current level's tray: its member, else the Lua global "tray"; null without a level.
    static Tray* levelTray();

    bool m_carriesPlate = false;
};

} // namespace Cuv
