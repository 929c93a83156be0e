// CuvScene: the game scenes' shared lifecycle, the sound unloading and "createMessageDialog".
#include "frontend/scenes/CuvScene.h"

#include "app/Application.h"
#include "app/CheatManager.h"
#include "frontend/CuvApp.h"
#include "frontend/dialogs/DialogYesNo.h"
#include "lua/LuaClass.h"
#include "lua/LuaWrapper.h"
#include "media/ResourceSound.h"
#include "media/SoundManager.h"
#include "resources/ResourceContent.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceSection.h"
#include "screens/SceneManager.h"

namespace Cuv {

// The factory's own manager comes first and the application's second; with neither, the scene is
// made with a null manager, which is why the methods below check for one. The local pointer owns
// the scene while setup() runs.
Ovra::SmartPtr<Ovra::iRefCountImpl> CuvScene::_Factory::create(const Ovra::LuaVar& desc)
{
    Ovra::SceneManager* manager = m_sceneManager;
    if (!manager && Ovra::theApplication)
        manager = Ovra::theApplication->getSceneManager().get();
    Ovra::SmartPtr<CuvScene> scene(new CuvScene(manager));
    scene->setup(desc);
    return Ovra::SmartPtr<Ovra::iRefCountImpl>(scene.get());
}

CuvScene::CuvScene(Ovra::SceneManager* sceneManager) : Scene(sceneManager)
{
    setLuaClass("CuvScene");
}

// The cheat manager and the application know the scene by its address, so both must forget it
// here, even when the scene goes without having been hidden.
CuvScene::~CuvScene()
{
    removeOwnCheats();
    if (Ovra::theApplication)
        Ovra::theApplication->removeListener(this);
}

void CuvScene::removeOwnCheats()
{
    if (Ovra::theApplication && Ovra::theApplication->getCheatManager())
        Ovra::theApplication->getCheatManager()->removeCheats(this);
}

// A derived build() that loads sounds before calling this one loses them again.
void CuvScene::build()
{
    if (Ovra::theApplication && Ovra::theApplication->getResourceManager())
        Ovra::theApplication->getResourceManager()->unloadAllSounds();
}

void CuvScene::afterHide()
{
    removeOwnCheats();
    // The manager may give up the last reference here, so nothing may touch the scene after this
    // call.
    if (Ovra::SceneManager* manager = getSceneManager())
        manager->removeScene(this);
}

bool CuvScene::onCloseRequest()
{
    if (CuvApp* app = theCuvApp())
        app->showQuitMessage();
    return true;
}

void CuvScene::onDeactivate()
{
    if (Ovra::theApplication && Ovra::theApplication->getSoundManager())
        Ovra::theApplication->getSoundManager()->stopLoop(Ovra::utf8string());
    removeOwnCheats();
}

void CuvScene::onMessage(const Ovra::Message& /*message*/)
{}

Ovra::Dialog* CuvScene::createMessageDialog(const Ovra::LuaVar& desc)
{
    // Each key falls back to its position when it is absent or of another type.
    const auto text = [&desc](const char* key, int index, const char* fallback) {
        Ovra::utf8string value = fallback;
        if (!desc.readString(key, value))
            desc.readStringAt(index, value);
        return value;
    };
    // A description { 'Saved', header = 'Done' } takes the message from position 1, the header by
    // its key and the setup from the fallback.
    const Ovra::utf8string message = text("message", 1, "");
    const Ovra::utf8string header = text("header", 2, "");
    const Ovra::utf8string setup = text("setup", 3, "yes_no");
    const Ovra::SmartPtr<DialogYesNo> dialog = makeMessageDialog(setup, message, header, this);
    if (!dialog)
        return nullptr;
    // A named value that cannot be called counts as absent, so the positional one is tried next.
    const auto callback = [&desc](const char* key, int index) {
        const Ovra::LuaVar named = desc.getFirstOf(key);
        return named.isCallable() ? named : desc.getAt(index);
    };
    if (const Ovra::LuaVar yes = callback("yes|ok", 4); yes.isCallable())
        dialog->setYes(yes);
    if (const Ovra::LuaVar no = callback("no", 5); no.isCallable())
        dialog->setNo(no);
    return dialog.get();
}

Ovra::Scene* CuvScene::enterScene(const Ovra::utf8string& name, const Ovra::utf8string& transition)
{
    Ovra::SceneManager* manager = getSceneManager();
    if (!manager)
        return nullptr;
    // The transition is set before gotoScene() starts the change, and it stays set when no scene
    // could be made.
    manager->setTransition(transition);
    Ovra::Scene* scene = manager->createScene(name, Ovra::utf8string());
    if (scene)
        manager->gotoScene(Ovra::SmartPtr<Ovra::Scene>(scene));
    return scene;
}

// The parent must be registered before createLuaClass() names it; the check keeps a "Scene" that
// is already there from being registered again.
void CuvScene::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Scene", state))
        Scene::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("CuvScene", state, "Scene");
    if (cls.isNil())
        return;
    // Lua receives the dialog's own object, or nil when no dialog was made.
    Ovra::bindMethod(
        cls, "createMessageDialog",
        Ovra::withSelf<CuvScene, Ovra::LuaVar, Ovra::LuaVar>([](CuvScene& scene, const Ovra::LuaVar& desc) {
            Ovra::Dialog* dialog = scene.createMessageDialog(desc);
            return dialog ? dialog->getLuaObject() : Ovra::LuaVar();
        }));
}

} // namespace Cuv
