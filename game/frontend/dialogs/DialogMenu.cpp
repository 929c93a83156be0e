// DialogMenu: the menu's buttons, the dialogs it opens over itself and its two questions.
#include "frontend/dialogs/DialogMenu.h"

#include "app/Application.h"
#include "core/DebugLog.h"
#include "core/WeakRef.h"
#include "frontend/dialogs/DialogYesNo.h"
#include "frontend/scenes/SceneGame.h"
#include "lua/LuaClass.h"
#include "lua/LuaWrapper.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"

#include <functional>

namespace Cuv {

namespace {

// A question in the scene whose YES runs the game scene's operation; the scene is held weakly
// and must still be the current game scene when YES comes.
void askThenRun(Ovra::SceneManager* manager, Ovra::Scene* scene, const char* textId,
                void (SceneGame::*answer)())
{
    // Without a question dialog nothing is opened and the menu stays as it was.
    const Ovra::SmartPtr<DialogYesNo> question = makeYesNoDialog(textId, "", scene);
    if (!question)
        return;
    Ovra::LuaTableRef yes = question->yes();
    Ovra::LuaState* state = yes.table().getState();
    if (yes.table().isTable() && state) {
        // The function outlives this call, so it holds the scene weakly and does not keep a left
        // scene alive. textId is kept as a bare pointer, which holds because the callers pass
        // string literals.
        std::function<void()> call = [manager, weak = Ovra::WeakRef<Ovra::Scene>(scene), answer, textId] {
            // The strong reference keeps the scene alive while its own operation runs, even if
            // that operation leaves the scene.
            const Ovra::SmartPtr<Ovra::Scene> held = weak.lock();
            auto* game = dynamic_cast<SceneGame*>(held.get());
            // A scene can still be alive after it was left, so locking it is not enough: it must
            // also be the current one.
            if (!game || !manager || manager->getCurrentScene() != game) {
                Ovra::debugLog("Dialog", Ovra::utf8string("answer to ") + textId +
                                             " outside its game scene: nothing done");
                return;
            }
            (game->*answer)();
        };
        // The pushed function is taken off the Lua stack by popAssign, so that runs only when the
        // push succeeded.
        if (Ovra::pushWrapper(state, std::move(call)))
            yes.popAssign();
    }
    // Opened last, when the YES entry has been filled.
    scene->openDialog(Ovra::SmartPtr<Ovra::Dialog>(question.get()));
}

} // namespace

DialogMenu::DialogMenu(Ovra::SceneManager* sceneManager) : CuvDialog(sceneManager)
{
    setLuaClass("DialogMenu");
}

void DialogMenu::build()
{
    CuvDialog::build();
    startShowFade();
    // A blueprint may lack some of these buttons or use another class under the name; such an
    // entry gets no handler.
    bindButtonHandler(this, "BUTTON_SETTINGS", &DialogMenu::onSettings);
    bindButtonHandler(this, "BUTTON_HELP", &DialogMenu::onHelp);
    bindButtonHandler(this, "BUTTON_CALENDAR", &DialogMenu::onCalendar);
    bindButtonHandler(this, "BUTTON_RETRY", &DialogMenu::onRetry);
    bindButtonHandler(this, "BUTTON_RESUME", [](CuvDialog& menu) { menu.close(); });
}

// The dialog's own manager comes first and the active one is the fallback. With neither, the
// result is null and the callers do nothing.
Ovra::Scene* DialogMenu::currentScene() const
{
    Ovra::SceneManager* manager = getSceneManager() ? getSceneManager() : Ovra::SceneManager::active();
    return manager ? manager->getCurrentScene() : nullptr;
}

// Adds the new dialog to the current scene without closing the menu, which therefore stays beneath
// it.
void DialogMenu::openOver(const char* blueprint)
{
    Ovra::Scene* scene = currentScene();
    if (!scene)
        return;
    if (Ovra::Dialog* made = scene->createDialog(blueprint))
        scene->openDialog(Ovra::SmartPtr<Ovra::Dialog>(made));
}

void DialogMenu::onSettings()
{
    openOver("settings");
}

void DialogMenu::onHelp()
{
    openOver("help");
}

void DialogMenu::onCalendar()
{
    // Chosen the same way as in currentScene, so the check made at YES asks the manager that
    // supplied the scene.
    Ovra::SceneManager* manager = getSceneManager() ? getSceneManager() : Ovra::SceneManager::active();
    if (Ovra::Scene* scene = currentScene())
        askThenRun(manager, scene, "TEXT_GOTO_CALENDAR", &SceneGame::gotoCalendar);
}

void DialogMenu::onRetry()
{
    Ovra::SceneManager* manager = getSceneManager() ? getSceneManager() : Ovra::SceneManager::active();
    // The scene need not be a game scene to be asked in; that is tested only when YES comes.
    if (Ovra::Scene* scene = currentScene())
        askThenRun(manager, scene, "TEXT_RETRY_LEVEL", &SceneGame::retryLevel);
}

void DialogMenu::registerLuaClass(Ovra::LuaState* state)
{
    // Registers the parent first if needed, since the new class is created on it by name.
    if (!Ovra::hasLuaClass("CuvDialog", state))
        CuvDialog::registerLuaClass(state);
    Ovra::createLuaClass("DialogMenu", state, "CuvDialog");
}

} // namespace Cuv
