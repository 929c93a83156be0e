// CuvDialog: the base of every game dialog. Show sound, a darkened screen, a fade-in during
// which the dialog takes no input, and a fade-out after which it removes itself from its scene.
#pragma once

#include "scene/Dialog.h"

#include <functional>
#include <memory>

namespace Ovra {
class Modifier;
class ModifierGroup;
} // namespace Ovra

namespace Cuv {

// The scene manager a new dialog belongs to: the one given, else the application's.
Ovra::SceneManager* dialogSceneManager(Ovra::SceneManager* given);

// Makes game dialogs of class T for one scene manager; without one, for the application's.
template <class T> class CuvDialogFactory : public Ovra::Factory
{
public:
    explicit CuvDialogFactory(Ovra::SceneManager* sceneManager = nullptr) : m_sceneManager(sceneManager) {}
    void registerLuaClass(Ovra::LuaState* state) override { T::registerLuaClass(state); }
    Ovra::SmartPtr<Ovra::iRefCountImpl> create(const Ovra::LuaVar& desc) override
    {
        Ovra::SmartPtr<T> dialog(new T(dialogSceneManager(m_sceneManager)));
        dialog->setup(desc);
        return Ovra::SmartPtr<Ovra::iRefCountImpl>(dialog.get());
    }

private:
    Ovra::SceneManager* m_sceneManager;
};

class CuvDialog : public Ovra::Dialog
{
public:
    using _Factory = CuvDialogFactory<CuvDialog>;

    explicit CuvDialog(Ovra::SceneManager* sceneManager = nullptr);
    ~CuvDialog() override;

    // Dialog's close (the script's "onClose"), then the fade-out; a second close while the
    // fade-out runs starts another sequence, whose removal finds nothing left to remove.
    void close() override;
    // Show sound and darkening. Dialogs that fade in call startShowFade after it.
    void build() override;
    // End of the fade-in: input on again.
    virtual void onShowFadeFinished();
    // The script's "onMouseDown"(x, y) without self, then the dialog's own handling.
    bool onMouseLeftDown(const Ovra::MouseMessageData* data) override;

    // Fade-in with input off; answers the last step of the sequence (null when there is no
    // current scene and the dialog showed at once).
    std::shared_ptr<Ovra::Modifier> startShowFade();
    // Fade-out nested in group (a new unnamed group of the current scene when null), then the
    // removal and the hide sound; answers the removal step (null without a current scene, when
    // the dialog was removed at once).
    std::shared_ptr<Ovra::Modifier>
    startHideFade(const std::shared_ptr<Ovra::ModifierGroup>& group = nullptr);
    // The fade-out without "onClose".
    void fadeOutAndRemove();
    // Cover colour: half-transparent black.
    void darkenBackground();

    bool playShowHideSound = true;
    bool doDarkenBackground = true;
    bool getPlayShowHideSound() const { return playShowHideSound; }
    void setPlayShowHideSound(bool play) { playShowHideSound = play; }
    bool getDarkenBackground() const { return doDarkenBackground; }
    void setDarkenBackground(bool darken) { doDarkenBackground = darken; }
    const std::shared_ptr<Ovra::ModifierGroup>& getFadeAnimation() const { return m_fadeAnimation; }

    // The fade time: the global "DIALOG_FADE_TIME" as a whole number of ms, 0 when missing,
    // not a number or negative.
    int fadeTime() const;

    // "CuvDialog" on "Dialog".
    static void registerLuaClass(Ovra::LuaState* state);
    static void bindLuaMembers(Ovra::LuaVar& cls);

protected:
    // The removal at the end of a fade-out; only a dialog still listed in the current scene
    // is removed, so a second fade-out does not hide it twice.
    void removeOnce();

private:
    std::shared_ptr<Ovra::ModifierGroup> m_fadeAnimation;
};

// Finds the first descendant of that name and stores, as its click handler, a function calling
// action on the dialog; the dialog is held weakly, so a handler called after the dialog is gone
// does nothing. Answers the child, null when there is none.
Ovra::GameNode* bindButtonHandler(CuvDialog* dialog, const Ovra::utf8string& childName,
                                  std::function<void(CuvDialog&)> action);

template <typename D>
Ovra::GameNode* bindButtonHandler(D* dialog, const Ovra::utf8string& childName, void (D::*action)())
{
    return bindButtonHandler(static_cast<CuvDialog*>(dialog), childName,
                             [action](CuvDialog& target) { (static_cast<D&>(target).*action)(); });
}

} // namespace Cuv
