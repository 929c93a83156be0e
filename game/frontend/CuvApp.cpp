// CuvApp: the game's hooks in the engine's run, the first profile and the quit question.
#include "frontend/CuvApp.h"

#include "actors/TaskSystemWalk.h"
#include "core/Random.h"
#include "core/WeakRef.h"
#include "customers/OrdersForObjects.h"
#include "frontend/GameFactories.h"
#include "frontend/GameTooltip.h"
#include "frontend/dialogs/DialogYesNo.h"
#include "loop/TaskManager.h"
#include "lua/LuaState.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaWrapper.h"
#include "lua/ObjectFactory.h"
#include "net/DataGatherer.h"
#include "objects/HintManager.h"
#include "player/CuvPlayer.h"
#include "saves/AbstractPlayer.h"
#include "saves/GameSettings.h"
#include "saves/PlayerManager.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "world/Level.h"
#include "world/WorldForSprites.h"

namespace Cuv {

namespace {

const char* const QuitTextId = "CTEXT_QUESTION_QUIT";
const char* const QuitHeaderId = "CTEXT_QUIT_HEADER";

// A Lua function calling action; empty without a Lua state.
Ovra::LuaVar luaFunction(Ovra::LuaState* state, std::function<void()> action)
{
    Ovra::LuaVar function(state);
    if (state && Ovra::pushWrapper(state, std::move(action)))
        function.popFromStack();
    return function;
}

} // namespace

CuvApp::CuvApp() : Application("script/Application.lua")
{}

CuvApp::~CuvApp()
{
    // Kept as the game has it: a second shutdown, which finds the components gone and only
    // repeats the engine's part.
    shutdown();
    m_hintManager.reset();
}

CuvApp* theCuvApp()
{
    return dynamic_cast<CuvApp*>(Ovra::theApplication);
}

void CuvApp::loadComponent(const Ovra::LuaVar& description)
{
    if (m_seeded && description.isTable() &&
        Ovra::LuaTableRef(description, "name").toLuaVar().toString() == "Random") {
        Ovra::LuaVar seeded = description;
        Ovra::LuaVar seed = Ovra::LuaVar::newTable(getLuaState().get());
        seed["value"] = static_cast<double>(m_randomSeed);
        seeded["seed"] = seed;
        Application::loadComponent(seeded);
        return;
    }
    Application::loadComponent(description);
}

void CuvApp::registerFactories()
{
    Application::registerFactories();
    // Before any script: sprites take targets for places even between levels.
    connectSpritesToWorld();
    // Before any class: registering "Object" registers the class of the orders objects own.
    connectObjectsToOrders();
    // Before any level: its task system walks actors to their work with the game's walk.
    connectTaskSystemsToWalks();
    if (!getObjectFactory())
        return;
    registerGameFactories(*getObjectFactory());
    if (getLuaState() && getLuaState()->interpreter())
        getGlobal("useOldHints") = true;
}

void CuvApp::createSettings(const Ovra::LuaVar& description)
{
    Application::createSettings(description);
    const std::shared_ptr<Ovra::GameSettings>& settings = getSettings();
    if (!settings || !getLuaState() || !getLuaState()->interpreter())
        return;
    // A number or a numeric string; anything else gives 0. Stored values load over these.
    settings->setMusicVolume(static_cast<float>(getGlobal("defaultMusicVolume").toLuaVar().toNumber()));
    settings->setSoundVolume(static_cast<float>(getGlobal("defaultSoundVolume").toLuaVar().toNumber()));
}

bool CuvApp::acceptComponent(const Ovra::LuaVar& description)
{
    const Ovra::LuaVar onlyDev = description["onlyDev"];
    return !onlyDev.toBool();
}

void CuvApp::createTaskManager(const Ovra::LuaVar& description)
{
    Application::createTaskManager(description);
    if (!getTaskManager() || !getPlayerManager())
        return;
    if (const std::shared_ptr<Ovra::AbstractPlayer>& player = getPlayerManager()->getCurrentPlayer())
        player->setCurrent(true);
}

void CuvApp::onComponentsConnected()
{
    Application::onComponentsConnected();
    if (getObjectFactory())
        createGameTooltip(*getObjectFactory());
}

void CuvApp::start()
{
    // The one hint manager from now on, also for those that reach it through hintManager().
    m_hintManager = std::make_shared<HintManager>();
    setHintManager(m_hintManager);
    if (getTaskManager())
        getTaskManager()->addTask(m_hintManager);
    if (getLuaState() && getLuaState()->interpreter())
        getGlobal("hintManager") = m_hintManager->getLuaObject();
    registerGameFunctions();
    makeFirstPlayer();

    const std::shared_ptr<Ovra::SceneManager>& scenes = getSceneManager();
    if (!scenes)
        return;
    // Nothing to show: the run goes straight on to the shutdown.
    if (!openSplash(*scenes))
        setRunning(false);
}

bool CuvApp::openSplash(Ovra::SceneManager& scenes)
{
    Ovra::Scene* splash = scenes.createScene("splash", Ovra::utf8string());
    if (!splash)
        return false;
    scenes.gotoScene(Ovra::SmartPtr<Ovra::Scene>(splash));
    return true;
}

void CuvApp::makeFirstPlayer()
{
    const std::shared_ptr<Ovra::PlayerManager>& players = getPlayerManager();
    if (!players || !players->getPlayers().empty())
        return;
    // The application's generator, so a seeded run names the profile the same every time.
    std::shared_ptr<Ovra::Random> random = Ovra::getGlobalRandom();
    if (!random)
        random = std::make_shared<Ovra::Random>(static_cast<int32_t>(getClock().now()), 0);
    const Ovra::utf8string name = "Test " + std::to_string(random->getInt(0, 32768));
    auto player = std::make_shared<CuvPlayer>(name);
    players->setCurrentPlayer(player);
    players->insertPlayer(player, 0);
    players->selectPlayer(name);
    player->resetProgress();
    player->setLevel(1, 1, 1);
    players->save();
}

void CuvApp::shutdown()
{
    if (const std::shared_ptr<Ovra::SceneManager> scenes = getSceneManager()) {
        // Held here: a game scene leaves the manager when it is hidden.
        const Ovra::SmartPtr<Ovra::Scene> active(scenes->getCurrentSceneOrTransition());
        const Ovra::SmartPtr<Ovra::Scene> next = scenes->getPendingScene();
        if (active)
            active->hide();
        if (next)
            next->hide();
    }
    if (const std::shared_ptr<Ovra::DataGatherer>& gatherer = getDataGatherer())
        gatherer->getUploader().update(gatherer->getData());
    if (m_hintManager) {
        if (getTaskManager())
            getTaskManager()->removeTask(m_hintManager);
        if (sharedHintManager() == m_hintManager)
            resetHintManager();
        m_hintManager.reset();
    }
    if (const std::shared_ptr<Ovra::PlayerManager>& players = getPlayerManager())
        players->save();
    // The current level goes while Lua and the services its destruction reports to still live.
    Level::unloadCurrentLevel();
    Application::shutdown();
}

uint32_t CuvApp::nowMs() const
{
    return static_cast<uint32_t>(getClock().now());
}

void CuvApp::showQuitMessage()
{
    const std::shared_ptr<Ovra::SceneManager>& scenes = getSceneManager();
    Ovra::Scene* scene = scenes ? scenes->getCurrentScene() : nullptr;
    if (!scene) {
        quit();
        return;
    }
    const uint32_t now = nowMs();
    // Kept as the game has it: once the deadline has passed, any later request quits without
    // asking, whether the question is still open or not (the shutdown saves, nothing is lost).
    // The difference is taken unsigned so a clock that wrapped still compares right.
    const uint32_t sinceDeadline = now - m_quitDeadline;
    if (m_quitDeadline != 0 && sinceDeadline != 0 && sinceDeadline < 0x80000000u) {
        quit();
        return;
    }
    if (scene->findDialog(QuitTextId))
        return;
    m_quitDeadline = now + QuitRepeatMs;
    // 0 means nothing pending.
    if (m_quitDeadline == 0)
        m_quitDeadline = 1;
    const Ovra::SmartPtr<DialogYesNo> dialog = makeYesNoDialog(QuitTextId, QuitHeaderId, scene);
    if (!dialog) {
        // Without the question the close button would do nothing at all: quit as asked.
        quit();
        return;
    }
    Ovra::LuaState* state = getLuaState().get();
    dialog->setYes(luaFunction(state, [this] { quit(); }));
    dialog->setNo(luaFunction(state, [this, weak = Ovra::WeakRef<DialogYesNo>(dialog.get())] {
        if (const Ovra::SmartPtr<DialogYesNo> question = weak.lock())
            onQuitDialogNo(question.get());
    }));
    scene->openDialog(dialog);
}

void CuvApp::onQuitDialogNo(CuvDialog* dialog)
{
    m_quitDeadline = 0;
    if (dialog)
        dialog->close();
}

} // namespace Cuv
