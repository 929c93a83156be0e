// Test support for code that asks for the current player: an application that holds nothing
// but a player manager, with a game profile made current, its players file and the settings
// the test hands it saved in folders of its own (HOME and the XDG configuration and data
// folders point into a temporary folder while it lives). It stands as the application while it
// lives; the test keeps its own Lua state and resource host.
#pragma once

#include "app/DataManager.h"

#include "app/Application.h"
#include "input/InputHandler.h"
#include "lua/LuaHost.h"
#include "net/DataGatherer.h"
#include "player/CuvPlayer.h"
#include "resources/ResourceHost.h"
#include "saves/PlayerManager.h"
#include "screens/SceneManager.h"
#include "testing/ScopedUserFolders.h"

#include <memory>

namespace Cuv::Testing {

class ScopedPlayerApp
{
public:
    ScopedPlayerApp()
    {
        m_luaState = Ovra::luaHost().luaState;
        m_resourceHost = Ovra::resourceHost();
        m_app = std::make_unique<App>();
        restoreHosts();
        m_previous = Ovra::theApplication;
        Ovra::theApplication = m_app.get();
        m_app->createPlayerManager(Ovra::LuaVar());
        if (Ovra::LuaState* state = Ovra::luaHost().luaState)
            CuvPlayer::registerLuaClass(state);
        player = std::make_shared<CuvPlayer>("cook");
        m_app->getPlayerManager()->setCurrentPlayer(player);
    }
    ~ScopedPlayerApp()
    {
        player = nullptr;
        m_app.reset();
        restoreHosts();
        Ovra::theApplication = m_previous;
    }
    ScopedPlayerApp(const ScopedPlayerApp&) = delete;
    ScopedPlayerApp& operator=(const ScopedPlayerApp&) = delete;

    // No current player from here on.
    void dropPlayer() { m_app->getPlayerManager()->setCurrentPlayer(nullptr); }
    // The application's scene manager and analytics, for code that asks the application for
    // them; the test makes them.
    void setSceneManager(std::shared_ptr<Ovra::SceneManager> manager)
    {
        m_app->setSceneManager(std::move(manager));
    }
    void setDataGatherer(std::shared_ptr<Ovra::DataGatherer> gatherer)
    {
        m_app->setDataGatherer(std::move(gatherer));
    }
    // The game's settings, for code that asks the application for them.
    void setSettings(std::shared_ptr<Ovra::GameSettings> settings)
    {
        m_app->setSettings(std::move(settings));
    }
    // Texts read from the global "texts" of the state, for code that asks the application;
    // with a factory, blueprints are made through it too.
    void useTextsOf(Ovra::LuaState* state, Ovra::ObjectFactory* factory = nullptr)
    {
        m_app->useTextsOf(state, factory);
    }
    // A new, empty player manager over the state, so that it can save its players file in the
    // temporary folder; the earlier one and its current player are let go.
    void usePlayersOf(Ovra::LuaState* state)
    {
        m_app->setPlayerManager(std::make_shared<Ovra::PlayerManager>(
            state, "1", nullptr, m_app->getPlayerManager()->getPlayersFolder()));
    }
    // Texts and blueprints of the state, blueprints made through the factory.
    void useDataOf(Ovra::LuaState* state, Ovra::ObjectFactory* factory) { m_app->useTextsOf(state, factory); }
    const std::shared_ptr<Ovra::DataManager>& dataManager() const { return m_app->getDataManager(); }
    // An input handler of the application's (over no window and no tree), for code that asks
    // it where the mouse is and whether its button is held; the test sends it messages.
    Ovra::InputHandler& useInputHandler(Ovra::LuaState* state)
    {
        Ovra::LuaVar entry = Ovra::LuaVar::newTable(state);
        entry["name"] = "InputHandler";
        m_app->loadComponent(entry);
        return *m_app->getInputHandler();
    }

    std::shared_ptr<CuvPlayer> player;

private:
    // The application takes both over when it is made and lets go of them when it goes.
    void restoreHosts()
    {
        Ovra::luaHost().luaState = m_luaState;
        Ovra::setResourceHost(m_resourceHost);
    }

    class App : public Ovra::Application
    {
    public:
        App() : Application("script/Application.lua") {}
        using Application::createPlayerManager;
        using Application::loadComponent;
        using Application::setDataGatherer;
        using Application::setPlayerManager;
        using Application::setSceneManager;
        using Application::setSettings;
        void useTextsOf(Ovra::LuaState* state, Ovra::ObjectFactory* factory)
        {
            setDataManager(std::make_shared<Ovra::DataManager>(factory, state));
        }
    };

    // Made first and gone last: the application saves into them until it goes.
    Ovra::testing::ScopedUserFolders m_userFolders;
    std::unique_ptr<App> m_app;
    Ovra::Application* m_previous = nullptr;
    Ovra::LuaState* m_luaState = nullptr;
    Ovra::iResourceHost* m_resourceHost = nullptr;
};

} // namespace Cuv::Testing
