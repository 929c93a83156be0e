// DialogShiftStart: the opening board's animation, music, skip and hand-back to the level.
#include "frontend/dialogs/DialogShiftStart.h"

#include "app/Application.h"
#include "core/WeakRef.h"
#include "frontend/dialogs/ShiftBoard.h"
#include "input/InputMessages.h"
#include "level/CuvLevel.h"
#include "lua/LuaClass.h"
#include "lua/LuaTableRef.h"
#include "media/ModifierSound.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierGroup.h"
#include "scene/Sprite.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "world/Level.h"

namespace Cuv {

DialogShiftStart::DialogShiftStart(Ovra::SceneManager* sceneManager) : CuvDialog(sceneManager)
{
    setLuaClass("DialogShiftStart");
    playShowHideSound = false;
}

DialogShiftStart::~DialogShiftStart()
{
    // Runs on whichever path drops the last reference, so a callback that kept the board alive
    // would delay the level's script; that is why build() and the skip capture it weakly.
    if (currentLevel)
        Ovra::LuaTableRef(currentLevel->getLuaObject(), "shiftStartEnd").callMethod();
}

void DialogShiftStart::build()
{
    // A board plays over the running restaurant: no show sound and no darkened background.
    const Ovra::WeakRef<DialogShiftStart> weak(this);
    ShiftBoardParts parts = startShiftBoard(*this, "level_starts", 300, [weak] {
        if (const Ovra::SmartPtr<DialogShiftStart> board = weak.lock())
            board->finish();
    });
    m_back = parts.back;
    m_caption = parts.caption;
    // The music ducks under the opening sound and comes back after it.
    parts.opening->add(Ovra::makeModifierFunction([] { setStreamVolumeTimed(0.0f, 200); }))
        ->add(Ovra::makeModifierSound("SOUND_STORE_OPENS", "sound", 1.0f, 0.0f, 1.0f, 0))
        ->add(Ovra::makeModifierDelay(3300))
        ->add(Ovra::makeModifierFunction([] { setStreamVolumeTimed(1.0f, 1500); }));
}

bool DialogShiftStart::onMouseLeftDown(const Ovra::MouseMessageData* data)
{
    // The input layer flags the second press of each fast pair: the third flagged press is
    // the sixth rapid click.
    if (!data || !data->doubleClick)
        return false;
    // The count is not reset, so slow clicks between the flagged presses do not matter: flagged
    // presses one and two only count, the third gets past this line.
    if (++m_skipPressCount < 3)
        return false;
    // Input goes off before the fade is queued, so clicks during its 200 ms no longer reach the
    // board.
    if (selfInputActive) {
        selfInputActive = false;
        resetInputState();
    }
    childrenInputActive = false;
    const Ovra::WeakRef<DialogShiftStart> weak(this);
    // The fade and then finish() run one after the other in the scene's animations. The opening
    // animation is not stopped, so its own end callback may still call finish() too.
    const std::shared_ptr<Ovra::ModifierGroup> group = Ovra::addSceneAnimationGroup(Ovra::utf8string());
    group->add(Ovra::makeModifierAlpha(Ovra::SmartPtr<Ovra::GameNode>(this), 0.0f, 200))
        ->add(Ovra::makeModifierFunction([weak] {
            if (const Ovra::SmartPtr<DialogShiftStart> board = weak.lock())
                board->finish();
        }));
    return false;
}

bool DialogShiftStart::onMouseLeftUp(const Ovra::MouseMessageData* data)
{
    const bool handled = CuvDialog::onMouseLeftUp(data);
    // The base handler runs first and its result is returned unchanged. After finish(), or when
    // the current level is not a CuvLevel, the click is not passed on to the room.
    if (data && !m_closed)
        if (auto* level = dynamic_cast<CuvLevel*>(currentLevel.get()))
            level->refuseClickOnRoom(data->x, data->y);
    return handled;
}

void DialogShiftStart::finish()
{
    // Both the end of the animation and the skip's fade lead here; the first one wins and the
    // other returns at once.
    if (m_closed)
        return;
    m_closed = true;
    // Removal can drop the scene's reference, perhaps the last one. This one keeps the members
    // valid until the function returns, so the destructor runs no earlier than that.
    const Ovra::SmartPtr<DialogShiftStart> keep(this);
    Ovra::SceneManager* manager = getSceneManager() ? getSceneManager() : Ovra::SceneManager::active();
    if (Ovra::Scene* scene = manager ? manager->getCurrentScene() : nullptr)
        scene->removeDialog(this);
}

void DialogShiftStart::registerLuaClass(Ovra::LuaState* state)
{
    // The base class must be registered before a class can be created on it by name.
    if (!Ovra::hasLuaClass("CuvDialog", state))
        CuvDialog::registerLuaClass(state);
    Ovra::createLuaClass("DialogShiftStart", state, "CuvDialog");
}

} // namespace Cuv
