// Hero: the plate that follows the level's tray.
#include "kitchen/Hero.h"

#include "kitchen/Tray.h"
#include "lua/LuaClass.h"
#include "lua/LuaConvert.h"
#include "lua/LuaState.h"
#include "lua/LuaTableRef.h"
#include "world/Level.h"
#include "world/iRestaurant.h"
#include "world/iShift.h"

namespace Cuv {

// Keeps one flag, whether the tray held products at the last update that found a tray. The update
// compares the tray with it and replays the animation only on a change; the parts collected for a
// picture then read the flag and add the plate.
Hero::Hero()
{
    setLuaClass("Hero");
}

Hero::Hero(const Hero& other) : CuvCharacter(other), m_carriesPlate(other.m_carriesPlate)
{}

Hero::~Hero() = default;

Ovra::SmartPtr<CuvCharacter> Hero::clone()
{
    return Ovra::SmartPtr<CuvCharacter>(new Hero(*this));
}

Tray* Hero::levelTray()
{
    const iRestaurant* restaurant = currentLevel ? currentLevel->getRestaurant() : nullptr;
    if (!restaurant)
        return nullptr;
    if (Tray* tray = restaurant->getTray())
        return tray;
    // A level without a tray member may still have one made by the script; a global that is not a
    // table gives null.
    Ovra::LuaState* state = currentLevel->getLuaObject().getState();
    const Ovra::LuaVar global = state ? state->getGlobal("tray").toLuaVar() : Ovra::LuaVar();
    return global.isTable() ? Ovra::LuaConvertDetail::castObject<Tray>(global.toCppObject()) : nullptr;
}

void Hero::tick(int elapsedMs)
{
    CuvCharacter::tick(elapsedMs);
    const Tray* tray = levelTray();
    if (!tray)
        return;
    const bool carries = !tray->getProducts().empty();
    if (carries == m_carriesPlate)
        return;
    // Stored before the replay, because choosing the picture reads this flag.
    m_carriesPlate = carries;
    replayAnimation();
}

void Hero::collectAnimationFrames(const Ovra::utf8string& name, AnimationPartList& parts)
{
    CuvCharacter::collectAnimationFrames(name, parts);
    if (!m_carriesPlate || getLockable()->isLocked())
        return;
    const iShift* shift = currentLevel ? currentLevel->getShift() : nullptr;
    // Without a shift no plate is shown, although the flag stays set.
    if (shift && !shift->hasShiftFinished())
        parts.parts.pushBack(AnimationPart{PlateKey, PlateWorth});
}

void Hero::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("CuvCharacter", state))
        CuvCharacter::registerLuaClass(state);
    Ovra::createLuaClass("Hero", state, "CuvCharacter");
}

} // namespace Cuv
