// CuvLevel: the input rules that depend on the shift: when input is enabled, the click on the
// kitchen floor that sends the hero home (and the clicks refused: on a machine that does not
// take them, and on the room while the level takes no input), the tray under the pointer,
// pauses and the fade.
#include "level/CuvLevel.h"

#include "actors/Character.h"
#include "actors/Customer.h"
#include "actors/StationaryCharacter.h"
#include "actors/WalkToTask.h"
#include "app/Application.h"
#include "input/InputMessages.h"
#include "kitchen/IngredientButton.h"
#include "kitchen/Tray.h"
#include "lua/LuaCall.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaValueTypes.h"
#include "media/SoundManager.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "world/Target.h"

namespace Cuv {

using Ovra::LuaTableRef;
using Ovra::LuaVar;

bool CuvLevel::isInputEnabled() const
{
    if (!getHero() || !(isRunning() || m_inputAlwaysEnabled) || inStoryMode())
        return false;
    Ovra::SceneManager* manager = Ovra::SceneManager::active();
    if (const Ovra::Scene* scene = manager ? manager->getCurrentScene() : nullptr) {
        // Hints and the closing notice leave the kitchen playable; any other dialog stops it.
        for (const Ovra::SmartPtr<Ovra::Dialog>& dialog : scene->getDialogs()) {
            const Ovra::utf8string& name = dialog->getName();
            if (name != "DIALOG_HINT" && name != "shift_close")
                return false;
        }
    }
    return !isSuspended();
}

namespace {

// The object of class T shown at the point, clickable or not: the last drawn (the one in front)
// first.
template <typename T> T* findShownAt(const CuvLevel& level, float x, float y)
{
    Ovra::OvVector<T*> found;
    level.collectObjects(found);
    for (int i = found.size() - 1; i >= 0; --i) {
        T* object = found[i];
        bool shown = !object->isObsolete();
        for (const Ovra::GameNode* up = object; shown && up; up = up->getParent())
            shown = up->isVisible();
        if (shown && object->isInside(x, y))
            return object;
    }
    return nullptr;
}

} // namespace

IngredientButton* CuvLevel::findMachineAt(float x, float y) const
{
    return findShownAt<IngredientButton>(*this, x, y);
}

void CuvLevel::refuseClickOnRoom(float x, float y)
{
    if (m_tray && (findClickableObjectAt(x, y) || findMachineAt(x, y) || findShownAt<Customer>(*this, x, y)))
        m_tray->refuse();
}

bool CuvLevel::handleObjectClick(const Ovra::MouseMessageData* mouse)
{
    const Ovra::SmartPtr<CuvLevel> keep(this);
    // A press made while the level took no input (under a tip's box that a click on its
    // subject has just closed) left nothing under the pointer: the release finds what is there
    // now, so the click the box let through reaches it.
    if (mouse && !getMouseDownObject<SpriteExt>() && isInputEnabled())
        updateMouseOver(mouse->x, mouse->y);
    const Ovra::SmartPtr<Object> before(getMouseOverObject());
    const int refusalsBefore = m_tray ? m_tray->getRefusalCount() : 0;
    const bool handled = Level::handleObjectClick(mouse);
    if (m_entertainer && before.get() != m_entertainer.get())
        m_entertainer->setSelectedState(false);
    // The opening board stands over a kitchen about to open: a click on it is refused as one
    // under a tip's box.
    const bool opening = m_shiftState == ShiftStarting;
    if (handled || !mouse || !getIsGamePlayLevel() || !(isRunning() || opening) || hasShiftFinished())
        return handled;
    // A click the kitchen refused (the tray shook for it) is answered: the hero stays where he
    // is. Sent home he seemed sent for what was clicked (his home is beside the oven, whose
    // ready pie then burnt while he stood there).
    if (m_tray && m_tray->getRefusalCount() != refusalsBefore)
        return handled;
    const float x = mouse->x;
    const float y = mouse->y;
    // A click that reaches the level while it takes no input (paused under a tip's box as it
    // fades in, the opening board) is no walk home either: one on something of the room is
    // refused with the tray's shake, so the player clicks again once the room runs.
    if (!isInputEnabled()) {
        refuseClickOnRoom(x, y);
        return handled;
    }
    // A machine that takes no click now (brewing, baking) hears it all the same: a burnt pot
    // brews again. One it does not take is refused as the kitchen refuses any other click,
    // never a walk home.
    if (IngredientButton* machine = findMachineAt(x, y)) {
        const Ovra::SmartPtr<IngredientButton> held(machine);
        const int refusals = m_tray ? m_tray->getRefusalCount() : 0;
        if (!machine->isClickable() && machine->getPointerGroup()->callOnClick())
            return true;
        if (m_tray && m_tray->getRefusalCount() == refusals)
            m_tray->refuse();
        return handled;
    }
    // So is a click on a guest who takes nothing now (one on her way out, one eating).
    if (findShownAt<Customer>(*this, x, y)) {
        if (m_tray)
            m_tray->refuse();
        return handled;
    }
    if (m_tray && m_tray->hasOrderBalloon())
        return handled;
    const Ovra::RectF& kitchen = m_kitchenArea;
    if (x < kitchen.x || x >= kitchen.x + kitchen.width || y < kitchen.y || y >= kitchen.y + kitchen.height)
        return handled;
    Character* hero = getHero();
    if (!hero)
        return handled;
    const LuaVar& table = getLuaObject();
    const LuaVar beforeClick = LuaTableRef(table, "beforeAddWorkTaskOnClick").toLuaVar();
    if (beforeClick.toBool() &&
        beforeClick.call(Ovra::pointToLuaTable(Ovra::PointF{x, y}), table, static_cast<Ovra::GameNode*>(hero))
            .toBool())
        return handled;
    // Without a home of the hero's, the walk would head for the room's corner (0, 0).
    const Target home = Target::fromLua(LuaTableRef(table, "heroPosition").toLuaVar());
    if (!home.isValid())
        return handled;
    auto walk = std::make_shared<WalkToTask>(home);
    walk->setPlayDefaultOnFinish(true);
    walk->getLuaObject()["directionOnFinish"] = "down";
    hero->addTask(walk);
    return handled;
}

void CuvLevel::updateMouseOver(float x, float y)
{
    if (isInputEnabled() && m_tray && m_tray->isInside(x, y)) {
        setMouseOverObject(m_tray.get());
        return;
    }
    Level::updateMouseOver(x, y);
}

bool CuvLevel::onMouseRightDown(const Ovra::MouseMessageData* /*mouse*/)
{
    return false;
}

void CuvLevel::onPausedChanged(bool paused)
{
    const Ovra::Application* app = Ovra::theApplication;
    if (app && app->getSoundManager())
        app->getSoundManager()->setLoopsPaused(paused);
}

float CuvLevel::getActiveStoryFadeAlpha()
{
    return isShiftStarted() ? getStoryFadeAlpha() : 0.0f;
}

} // namespace Cuv
