// DialogShiftClose: the closing board's animation, sound and music.
#include "frontend/dialogs/DialogShiftClose.h"

#include "app/Application.h"
#include "core/WeakRef.h"
#include "frontend/dialogs/ShiftBoard.h"
#include "lua/LuaClass.h"
#include "media/ModifierSound.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierDelay.h"
#include "scene/Sprite.h"
#include "screens/SceneManager.h"

namespace Cuv {

DialogShiftClose::DialogShiftClose(Ovra::SceneManager* sceneManager) : CuvDialog(sceneManager)
{
    setLuaClass("DialogShiftClose");
    playShowHideSound = false;
}

void DialogShiftClose::build()
{
    // A board plays over the running restaurant: no show sound and no darkened background.
    const Ovra::WeakRef<DialogShiftClose> weak(this);
    ShiftBoardParts parts = startShiftBoard(*this, "level_closed", 200, [weak] {
        if (const Ovra::SmartPtr<DialogShiftClose> board = weak.lock())
            board->removeFromScene();
    });
    m_back = parts.back;
    m_caption = parts.caption;
    // The music only drops under the closing sound; the level's closing phase goes on under it.
    parts.opening->add(Ovra::makeModifierSound("SOUND_STORE_CLOSES", "sound", 1.0f, 0.0f, 1.0f, 0))
        ->add(Ovra::makeModifierFunction([] { setStreamVolumeTimed(0.2f, 1000); }))
        ->add(Ovra::makeModifierDelay(2500))
        ->add(Ovra::makeModifierFunction([] { setStreamVolumeTimed(1.0f, 1500); }));
}

void DialogShiftClose::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("CuvDialog", state))
        CuvDialog::registerLuaClass(state);
    Ovra::createLuaClass("DialogShiftClose", state, "CuvDialog");
}

} // namespace Cuv
