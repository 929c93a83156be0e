// Scene: a full-screen dialog the scene manager switches. It goes through four states (new,
// ready, shown, active), builds its content on its first showing, owns a modifier root that
// runs only while it is active or shown after activation, and keeps the dialogs it opens over
// itself.
#pragma once

#include "core/OvVector.h"
#include "modifiers/ModifierRoot.h"
#include "scene/Dialog.h"

#include <memory>

namespace Ovra {

class SceneManager;

class Scene : public Dialog
{
public:
    class _Factory : public Factory
    {
    public:
        explicit _Factory(SceneManager* sceneManager = nullptr) : m_sceneManager(sceneManager) {}
        void registerLuaClass(LuaState* state) override { Scene::registerLuaClass(state); }
        SmartPtr<iRefCountImpl> create(const LuaVar& desc) override;

    private:
        SceneManager* m_sceneManager;
    };

    enum State
    {
        StateNew = 0,
        // Content built, hidden.
        StateReady = 1,
        StateShown = 2,
        StateActive = 3,
    };

    // With a manager the modifier root hangs below the manager's root, paused.
    explicit Scene(SceneManager* sceneManager = nullptr);
    ~Scene() override;

    // The dialog's keys, then "sceneComponents" (kept, nil included, for the first showing)
    // and the callbacks "onInitialize", "onActivate", "onDeactivate".
    void setup(const LuaVar& desc) override;
    void readInputSetup(const LuaVar& desc) override { setup(desc); }

    // Builds the content on the first call; from ready, the dialog's show. Every call applies
    // "scaleToFillScreen" again.
    void show() override;
    // Deactivates, then from shown: invisible, suspended, paused, the dialog's hide.
    void hide() override;
    // Shows when needed, then visible, running, animated and taking input.
    void activate();
    // Input off and the callbacks; still drawn, updated and animated until hidden.
    void deactivate();
    // From new only: components, screen alignment, "onInitialize", the native hook.
    void initialize();

    // True takes the window's close request over (which is then refused).
    virtual bool onCloseRequest() { return false; }
    virtual void onInitialize() {}
    virtual void onActivate() {}
    virtual void onDeactivate() {}

    // Dialogs. createDialog makes one from the global "dialogs" by name and lists it.
    Dialog* createDialog(const utf8string& name);
    SmartPtr<Dialog> findDialog(const utf8string& name) const;
    // Links the dialog as the last child (to the front) and shows it.
    void openDialog(const SmartPtr<Dialog>& dialog);
    // Hidden, obsolete and dropped from the list; no fade and no "onClose".
    void removeDialog(Dialog* dialog);
    // removeDialog of the first listed dialog of that name; nothing when there is none.
    void closeDialogNamed(const utf8string& name);
    void removeAllDialogs();
    // Appends a dialog the scene made some other way.
    void addDialog(const SmartPtr<Dialog>& dialog);
    const OvVector<SmartPtr<Dialog>>& getDialogs() const { return m_dialogs; }

    // A transition destroyed the scene's content on the way to another scene. The scene
    // stays registered (unless its afterHide removed it) and shows empty when it is shown
    // again, which is logged as a warning then.
    void markClearedAway() { m_clearedAway = true; }
    bool isClearedAway() const { return m_clearedAway; }

    int getState() const { return m_state; }
    const std::shared_ptr<ModifierRoot>& getModifierRoot() const { return m_modifierRoot; }

    static void registerLuaClass(LuaState* state);

private:
    // Places the scene so the part of the design area its "screenAlign" names is visible.
    void alignToScreen();
    // Both input flags off, resetting the scene's own input when it was on.
    void shutInput();

    int m_state = StateNew;
    bool m_clearedAway = false;
    OvVector<SmartPtr<Dialog>> m_dialogs;
    std::shared_ptr<ModifierRoot> m_modifierRoot;
};

} // namespace Ovra
