// The scene's states, its first showing, its screen alignment and its dialogs.
#include "screens/Scene.h"

#include "core/DebugLog.h"
#include "lua/LuaState.h"
#include "lua/LuaValueTypes.h"
#include "lua/ObjectFactory.h"
#include "render/Renderer.h"
#include "scene/SceneHost.h"
#include "screens/SceneDescriptions.h"
#include "screens/SceneManager.h"
#include "window/GameWindow.h"

namespace Ovra {

// Carries a scene through its states: show builds the content once by way of initialize, activate
// shows first where that is still needed, and hide deactivates before it switches the display off.
// Input, visibility, suspension and the modifier root change together along these steps. At each
// step the script's callback runs before the native one, and the state moves on after both.
// Dialogs are kept in a list of their own, apart from the node tree that openDialog links them
// into.
SmartPtr<iRefCountImpl> Scene::_Factory::create(const LuaVar& desc)
{
    SmartPtr<Scene> scene(new Scene(m_sceneManager));
    scene->setup(desc);
    return SmartPtr<iRefCountImpl>(scene.get());
}

Scene::Scene(SceneManager* sceneManager) : Dialog(sceneManager)
{
    m_modifierRoot = std::make_shared<ModifierRoot>("Scene " + toString());
    setLuaClass("Scene");
    if (sceneManager) {
        sceneManager->getModifierRoot()->add(m_modifierRoot);
        // Stays paused until activate, so animations added while the content is built do not run
        // early.
        m_modifierRoot->setPaused(true);
    }
    modal = false;
    shutInput();
    setMovable(false);
    setAutoCenter(false);
    setVisible(false);
    setSuspended(true);
}

Scene::~Scene()
{
    // Done marks the root for the animation tree's purge; dropping this reference alone would not
    // unlink it from the root above.
    m_modifierRoot->setDone(true);
    m_modifierRoot.reset();
    m_dialogs.clear();
}

void Scene::shutInput()
{
    setSelfInputActive(false);
    childrenInputActive = false;
}

// ----- Description ---------------------------------------------------------------------------

void Scene::setup(const LuaVar& desc)
{
    Dialog::setup(desc);
    LuaVar& table = getLuaObject();
    if (!desc.isTable() || !table.isTable())
        return;
    // Whatever it is: a description without components clears what an earlier one gave.
    table.rawSet("__sceneComponents", LuaTableRef(desc, "sceneComponents").toLuaVar());
    // Only a callable value replaces a stored callback, so a second setup without "onActivate"
    // keeps the earlier one, unlike the components.
    for (const char* key : {"onInitialize", "onActivate", "onDeactivate"}) {
        const LuaVar callback = LuaTableRef(desc, key).toLuaVar();
        if (callback.isCallable())
            table.rawSet(key, callback);
    }
}

// ----- States --------------------------------------------------------------------------------

void Scene::initialize()
{
    if (m_state != StateNew)
        return;
    // Components that already have a parent stay where they are.
    if (GameNode* components = getComponents(); components && !components->getParent())
        addChild(SmartPtr<GameNode>(components));
    const LuaVar& table = getLuaObject();
    if (table.isTable()) {
        const LuaVar components = table.rawGet("__sceneComponents");
        ObjectFactory* factory = hostObjectFactory();
        if (components.isTable() && factory) {
            for (const LuaVarIterator& entry : components) {
                if (!entry.value().isTable())
                    continue;
                // An entry the factory cannot turn into a node is skipped, and the rest are still
                // built.
                if (const SmartPtr<GameNode> node = factory->createAs<GameNode>(entry.value()))
                    addComponent(node, true);
            }
        }
        if (hostWindow())
            alignToScreen();
        callHook("onInitialize");
    }
    onInitialize();
    m_state = StateReady;
}

// Needs a window; initialize checks for one before the call. The anchor works on design size minus
// visible size: 1024 designed and 800 visible give 224, and an anchor that comes out at 112 puts
// the scene at x = -112.
void Scene::alignToScreen()
{
    const GameWindow* window = hostWindow();
    Anchor anchor = anchorFromLua(LuaTableRef(getLuaObject(), "screenAlign").toLuaVar());
    anchor.computeOffset(static_cast<float>(window->getDesignWidth()) - window->getUnitWidth(),
                         static_cast<float>(window->getDesignHeight()) - window->getUnitHeight());
    setLocation(-anchor.x, -anchor.y);
}

void Scene::show()
{
    initialize();
    // A scene already shown or active skips this block and is only scaled again.
    if (m_state == StateReady) {
        if (m_clearedAway) {
            debugLog("Scene", "Warning: the scene \"" + getName() +
                                  "\" is shown again after a transition destroyed its content; it shows "
                                  "empty (a scene that is left for good removes itself in afterHide)");
            m_clearedAway = false;
        }
        shutInput();
        Dialog::show();
        m_state = StateShown;
    }
    if (LuaTableRef(getLuaObject(), "scaleToFillScreen").toBool())
        scaleToFillScreen();
}

void Scene::activate()
{
    show();
    // An active scene stops here, so a repeated call does not run the callbacks again.
    if (m_state != StateShown)
        return;
    setVisible(true);
    setSuspended(false);
    m_modifierRoot->setPaused(false);
    setSelfInputActive(true);
    childrenInputActive = true;
    callHook("onActivate");
    onActivate();
    m_state = StateActive;
}

void Scene::deactivate()
{
    if (m_state != StateActive)
        return;
    // Input goes off first, so the callbacks already find a scene that takes none.
    shutInput();
    callHook("onDeactivate");
    onDeactivate();
    m_state = StateShown;
}

void Scene::hide()
{
    deactivate();
    // A new or ready scene has nothing on display and stops here, without evicting resources.
    if (m_state != StateShown)
        return;
    // Without a renderer there is nothing to evict.
    if (Renderer* renderer = hostRenderer())
        renderer->evictManagedResources();
    setVisible(false);
    setSuspended(true);
    m_modifierRoot->setPaused(true);
    shutInput();
    Dialog::hide();
    m_state = StateReady;
}

// ----- Dialogs -------------------------------------------------------------------------------

Dialog* Scene::createDialog(const utf8string& name)
{
    // The dialog is listed but neither linked nor shown; openDialog does that.
    const SmartPtr<Dialog> dialog =
        createFromDescriptionTable(hostObjectFactory(), getLuaObject().getState(), "dialogs", name)
            .dynamicCast<Dialog>();
    if (!dialog)
        return nullptr;
    // An unnamed dialog takes the entry's name so findDialog can reach it; a name it already has
    // stays.
    if (dialog->getName().empty())
        dialog->setName(name);
    m_dialogs.pushBack(dialog);
    return dialog.get();
}

void Scene::addDialog(const SmartPtr<Dialog>& dialog)
{
    if (dialog)
        m_dialogs.pushBack(dialog);
}

SmartPtr<Dialog> Scene::findDialog(const utf8string& name) const
{
    for (const SmartPtr<Dialog>& dialog : m_dialogs) {
        if (dialog->getName().bytes() == name.bytes())
            return dialog;
    }
    return SmartPtr<Dialog>();
}

// Does not list the dialog: one that came from neither createDialog nor addDialog is shown, but
// findDialog will not find it.
void Scene::openDialog(const SmartPtr<Dialog>& dialog)
{
    if (!dialog)
        return;
    addChild(SmartPtr<GameNode>(dialog.get()));
    dialog->show();
}

void Scene::removeDialog(Dialog* dialog)
{
    if (!dialog)
        return;
    // Held while it is taken out: the list may hold its last reference.
    const SmartPtr<Dialog> keep(dialog);
    // A dialog that is not in the list is hidden and marked all the same.
    dialog->hide();
    dialog->setObsolete(true);
    for (int i = 0; i < m_dialogs.size(); ++i) {
        if (m_dialogs[i].get() == dialog) {
            m_dialogs.eraseAt(i);
            break;
        }
    }
}

void Scene::closeDialogNamed(const utf8string& name)
{
    // The temporary from findDialog holds the dialog until the call returns; without a match
    // removeDialog gets null and does nothing.
    removeDialog(findDialog(name).get());
}

void Scene::removeAllDialogs()
{
    for (const SmartPtr<Dialog>& dialog : m_dialogs) {
        dialog->hide();
        dialog->setObsolete(true);
    }
    m_dialogs.clear();
}

} // namespace Ovra
