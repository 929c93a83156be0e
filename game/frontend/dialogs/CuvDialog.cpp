// CuvDialog: show and hide with sound, darkening and fades, the script's "onMouseDown", and
// button handlers that hold their dialog weakly.
#include "frontend/dialogs/CuvDialog.h"

#include "app/Application.h"
#include "app/CheatManager.h"
#include "core/DebugLog.h"
#include "core/WeakRef.h"
#include "frontend/ClickHandler.h"
#include "input/InputMessages.h"
#include "lua/LuaClass.h"
#include "lua/LuaWrapper.h"
#include "media/ModifierSound.h"
#include "media/Sound.h"
#include "modifiers/AnimTree.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierGroup.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"

#include <algorithm>

namespace Cuv {

namespace {

// The dialog's own manager wins even when it has no current scene; the active one is asked only
// when the dialog has none. The result can still be null, so both callers check it.
Ovra::SceneManager* managerOf(const CuvDialog& dialog)
{
    if (Ovra::SceneManager* manager = dialog.getSceneManager())
        return manager;
    return Ovra::SceneManager::active();
}

// Null covers two cases alike, no manager at all and a manager without a current scene. Both fades
// then have nowhere to start a group of their own.
Ovra::Scene* currentSceneOf(const CuvDialog& dialog)
{
    Ovra::SceneManager* manager = managerOf(dialog);
    return manager ? manager->getCurrentScene() : nullptr;
}

void noteNoScene(const CuvDialog& dialog, const char* what)
{
    Ovra::debugLog("Dialog", "no current scene for the " + Ovra::utf8string(what) + " of dialog '" +
                                 dialog.getName().bytes() + "': done at once");
}

} // namespace

Ovra::SceneManager* dialogSceneManager(Ovra::SceneManager* given)
{
    // The result is null when nothing was given and there is no application. A dialog left without
    // a manager falls back to the active one each time it looks for its scene.
    if (!given && Ovra::theApplication)
        return Ovra::theApplication->getSceneManager().get();
    return given;
}

CuvDialog::CuvDialog(Ovra::SceneManager* sceneManager) : Dialog(sceneManager)
{
    setLuaClass("CuvDialog");
}

CuvDialog::~CuvDialog()
{
    // A finished fade-in has already cleared this field, but a fade-out never clears it, so the
    // group cancelled here may be half done or already at its end.
    if (m_fadeAnimation)
        Ovra::AnimTree::cancelAnimation(m_fadeAnimation);
    // The cheats are looked up by this dialog's address, so they have to go before the address
    // stops being valid. The application or its cheat manager may be gone by then.
    if (Ovra::theApplication && Ovra::theApplication->getCheatManager())
        Ovra::theApplication->getCheatManager()->removeCheats(this);
    m_fadeAnimation.reset();
}

int CuvDialog::fadeTime() const
{
    // The global is read again on each call, so a script's change counts from the next fade on and
    // leaves a running one alone.
    Ovra::LuaState* state = getLuaObject().getState();
    if (!state)
        return 0;
    // A negative time would wrap to a huge unsigned duration in the alpha step.
    return std::max(0, state->getGlobal("DIALOG_FADE_TIME").toInt());
}

void CuvDialog::build()
{
    // The sound is optional: without a host, a resource manager or the sound itself, the dialog
    // shows silently.
    if (playShowHideSound) {
        const Ovra::iResourceHost* host = Ovra::resourceHost();
        if (Ovra::ResourceManager* resources = host ? host->getCurrentResourceManager() : nullptr)
            if (const std::shared_ptr<Ovra::Sound> sound = resources->getSound("SOUND_DIALOG_SHOW:default"))
                sound->play(1.0f, 0.0f, 1.0f, false);
    }
    // The flag is read only here. Clearing it after the show leaves the cover as it is.
    if (doDarkenBackground)
        darkenBackground();
}

void CuvDialog::darkenBackground()
{
    // Alpha comes first in this constructor, so 0.5 is the opacity and the three zeros are the
    // black.
    Ovra::Color cover(0.5f, 0.0f, 0.0f, 0.0f);
    cover.updatePacked();
    setCoverColor(cover);
}

std::shared_ptr<Ovra::Modifier> CuvDialog::startShowFade()
{
    // The input state is reset only when input goes from on to off; a dialog that is already
    // locked skips it.
    if (selfInputActive) {
        selfInputActive = false;
        resetInputState();
    }
    childrenInputActive = false;
    Ovra::Scene* scene = currentSceneOf(*this);
    if (!scene) {
        noteNoScene(*this, "show");
        // With no scene to run a fade, the end state is set directly. The finishing call is still
        // needed, because input was switched off just above.
        setAlpha(1.0f);
        onShowFadeFinished();
        return nullptr;
    }
    setAlpha(0.0f);
    m_fadeAnimation = Ovra::addAnimationGroup(scene, "CuvDialog.Show");
    const Ovra::SmartPtr<Ovra::GameNode> self(this);
    // The time is fixed when the step is made. At 500 ms the alpha is 0.5 after 250 ms.
    const Ovra::ModifierPtr fade = m_fadeAnimation->add(Ovra::makeModifierAlpha(self, 1.0f, fadeTime()));
    Ovra::WeakRef<CuvDialog> weak(this);
    const Ovra::ModifierPtr done = Ovra::ModifierFunction::create(
        [weak] {
            if (const Ovra::SmartPtr<CuvDialog> dialog = weak.lock())
                dialog->onShowFadeFinished();
        },
        self);
    // The step hangs on the fade and not on the group, so it runs when the fade has ended. Put
    // beside the fade, it would give input back too early.
    fade->add(done);
    return done;
}

// An override has to call this one, or the dialog stays visible but deaf to input.
void CuvDialog::onShowFadeFinished()
{
    selfInputActive = true;
    childrenInputActive = true;
    m_fadeAnimation.reset();
}

void CuvDialog::removeOnce()
{
    Ovra::SceneManager* manager = managerOf(*this);
    // Unlike the start of a fade, the removal also accepts a scene in transition, since the scene
    // may have changed while the fade ran.
    Ovra::Scene* scene = manager ? manager->getCurrentSceneOrTransition() : nullptr;
    if (!scene)
        return;
    const auto& dialogs = scene->getDialogs();
    const bool listed =
        std::any_of(dialogs.begin(), dialogs.end(),
                    [this](const Ovra::SmartPtr<Ovra::Dialog>& d) { return d.get() == this; });
    if (listed)
        scene->removeDialog(this);
}

std::shared_ptr<Ovra::Modifier> CuvDialog::startHideFade(const std::shared_ptr<Ovra::ModifierGroup>& group)
{
    if (selfInputActive) {
        selfInputActive = false;
        resetInputState();
    }
    childrenInputActive = false;
    Ovra::Scene* scene = currentSceneOf(*this);
    // A given group is enough to fade in, even without a current scene. Only when both are missing
    // is the dialog hidden at once.
    if (!scene && !group) {
        noteNoScene(*this, "hide");
        // Kept alive while it hides: the removal may drop the last counted reference.
        const Ovra::SmartPtr<CuvDialog> keep(this);
        setAlpha(0.0f);
        hide();
        return nullptr;
    }
    // The scene is not null when it is used here: a missing group together with a missing scene
    // has already returned.
    std::shared_ptr<Ovra::ModifierGroup> outer = group ? group : Ovra::addAnimationGroup(scene, "");
    m_fadeAnimation = outer->addGroup("CuvDialog.Hide");
    const Ovra::SmartPtr<Ovra::GameNode> self(this);
    const Ovra::ModifierPtr fade = m_fadeAnimation->add(Ovra::makeModifierAlpha(self, 0.0f, fadeTime()));
    Ovra::WeakRef<CuvDialog> weak(this);
    const Ovra::ModifierPtr removal = Ovra::ModifierFunction::create(
        [weak] {
            if (const Ovra::SmartPtr<CuvDialog> dialog = weak.lock())
                dialog->removeOnce();
        },
        self);
    // The chain is fade, removal, sound, each step hanging on the one before, so the hide sound
    // starts only after the dialog has left its scene.
    fade->add(removal);
    if (playShowHideSound)
        if (const auto sound = Ovra::makeModifierSound("SOUND_DIALOG_HIDE", "default", 1.0f, 0.0f, 1.0f, 0))
            removal->add(sound);
    // A caller can add its own steps to the removal to have them run once the dialog is gone.
    return removal;
}

void CuvDialog::fadeOutAndRemove()
{
    startHideFade();
}

void CuvDialog::close()
{
    // The script's "onClose" may drop the last reference.
    const Ovra::SmartPtr<CuvDialog> keep(this);
    Dialog::close();
    fadeOutAndRemove();
}

bool CuvDialog::onMouseLeftDown(const Ovra::MouseMessageData* data)
{
    const Ovra::LuaVar& table = getLuaObject();
    // A null message or a missing script table skips only the script's part; the press still
    // reaches the base class.
    if (data && table.isTable()) {
        const Ovra::LuaVar handler = Ovra::LuaTableRef(table, "onMouseDown").toLuaVar();
        // Errors are reported at the bridge; the press still goes on.
        if (handler.isCallable())
            handler.call(static_cast<double>(data->x), static_cast<double>(data->y));
    }
    return Dialog::onMouseLeftDown(data);
}

void CuvDialog::registerLuaClass(Ovra::LuaState* state)
{
    // The parent class has to exist before it is named as the base below. The check keeps a class
    // that is already registered from being registered again.
    if (!Ovra::hasLuaClass("Dialog", state))
        Dialog::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("CuvDialog", state, "Dialog");
    bindLuaMembers(cls);
}

void CuvDialog::bindLuaMembers(Ovra::LuaVar& cls)
{
    // The setters only store the flags. The next build reads both, and the next fade-out reads the
    // sound flag again.
    Ovra::bindGetter(cls, "doDarkenBackground", nullptr, &CuvDialog::getDarkenBackground);
    Ovra::bindSetter(cls, "doDarkenBackground", nullptr, &CuvDialog::setDarkenBackground);
    Ovra::bindGetter(cls, "playShowHideSound", nullptr, &CuvDialog::getPlayShowHideSound);
    Ovra::bindSetter(cls, "playShowHideSound", nullptr, &CuvDialog::setPlayShowHideSound);
}

Ovra::GameNode* bindButtonHandler(CuvDialog* dialog, const Ovra::utf8string& childName,
                                  std::function<void(CuvDialog&)> action)
{
    if (!dialog)
        return nullptr;
    Ovra::GameNode* child = dialog->findChild(childName, true);
    if (!child)
        return nullptr;
    // Weak: a script may keep the handler and call it after the dialog is gone.
    bindClick(child, [weak = Ovra::WeakRef<CuvDialog>(dialog), action = std::move(action)] {
        // The counted pointer lasts for the whole call, so an action that closes the dialog cannot
        // destroy it under its own feet.
        if (const Ovra::SmartPtr<CuvDialog> target = weak.lock())
            action(*target);
    });
    return child;
}

} // namespace Cuv
