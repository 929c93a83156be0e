// Test support for the game level's story presentation and shift-start introductions: a game
// level on a 1024 x 768 window in the current scene, with a current player, the game's texts
// from the test's Lua state and the start-of-story sound; the scene's animations are stepped
// by the test.
#pragma once

#include "actors/StationaryCharacter.h"
#include "app/EngineFactories.h"
#include "kitchen/Tray.h"
#include "level/CuvLevel.h"
#include "lua/ObjectFactory.h"
#include "modifiers/AnimTree.h"
#include "modifiers/ModifierRoot.h"
#include "scene/SceneHost.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "testing/PlayerTesting.h"
#include "testing/SoundTesting.h"
#include "world/Area.h"
#include "world/Grid.h"
#include "world/Room.h"
#include "world/View.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Cuv::Testing {

// Opens what the tests set directly.
class StoryGameLevel : public CuvLevel
{
public:
    using _Factory = Ovra::NodeFactory<StoryGameLevel>;
    void setTrayForTest(const Ovra::SmartPtr<Tray>& tray) { m_tray = tray; }
};

class StoryLevelFixture : public Ovra::Testing::SoundFixture
{
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        ASSERT_TRUE(m_window->initialize("story", 1024, 768, 1024, 768, 1024, 768));
        addNamedSound("SOUND_START_STORY");
        startManager();
        players = std::make_unique<ScopedPlayerApp>();
        players->useTextsOf(m_state.get());
        // The application took the host's window over; the test's window is the one to ask.
        Ovra::sceneHost().window = [this] { return m_window.get(); };
        m_factory = std::make_unique<Ovra::ObjectFactory>(m_state.get());
        Ovra::registerEngineFactories(*m_factory, m_state.get());
        registerNode<StoryGameLevel>("CuvLevel");
        registerNode<Grid>("Grid");
        registerNode<Area>("Area");
        registerNode<Room>("Room");
        registerNode<View>("View");
        Ovra::sceneHost().objectFactory = [this] { return m_factory.get(); };
        run("getClass('CuvLevel').onLevelInitialized = function() end;"
            "getClass('CuvLevel').onProductsInitialized = function() end;"
            "getClass('CuvLevel').getDifficultyValue = function(self, value) return value end;"
            "texts = { CTEXT_CLICK_TO_CONTINUE = 'Click to continue', BIGGER_TRAY = 'Bigger tray',"
            "  NEW_STYLE = 'New style', OVEN_INTRO = 'The oven', SINK_INTRO = 'The sink',"
            "  LAMP_INTRO = 'The lamp', DANCER_INTRO = 'The dancer', WALLS_BOUGHT = 'New walls' }");
        auto manager = std::make_shared<Ovra::SceneManager>(Ovra::SmartPtr<Ovra::GameNode>(),
                                                            std::shared_ptr<Ovra::AnimTree>(), m_state.get(),
                                                            m_factory.get());
        scene = Ovra::SmartPtr<Ovra::Scene>(new Ovra::Scene(manager.get()));
        manager->addScene(scene, "game");
        manager->gotoScene("game");
        manager->run(0);
        players->setSceneManager(manager);
    }
    void TearDown() override
    {
        Level::unloadCurrentLevel();
        players->setSceneManager(nullptr);
        Ovra::sceneHost().objectFactory = nullptr;
        scene = nullptr;
        players.reset();
        m_factory.reset();
        SoundFixture::TearDown();
    }

    template <typename T> void registerNode(const char* name)
    {
        m_factory->registerFactory(name, std::make_shared<typename T::_Factory>());
    }

    // A level with a grid, a room and a view, made after the test's globals.
    Ovra::SmartPtr<StoryGameLevel> build()
    {
        const Ovra::LuaVar desc = eval(R"({ class = 'CuvLevel', layoutId = 'diner',
            grid = { class = 'Grid', gridWidth = 4, gridHeight = 4, cellWidth = 10, cellHeight = 10 },
            areas = { { class = 'Room', name = 'dining', areaId = 2,
                        areas = { { x = 0, y = 0, width = 40, height = 40 } } } },
            view = { class = 'View' }, areaId = 2 })");
        return m_factory->createAs<StoryGameLevel>(desc);
    }

    // The scene's animations, stepped with a fixed frame time.
    void step(int ms, int dt = 10)
    {
        for (int t = 0; t < ms; t += dt) {
            scene->getModifierRoot()->updateChildren(dt, ++frameKey);
            Ovra::AnimTree::purge(scene->getModifierRoot().get());
        }
    }

    std::unique_ptr<ScopedPlayerApp> players;
    std::unique_ptr<Ovra::ObjectFactory> m_factory;
    Ovra::SmartPtr<Ovra::Scene> scene;
    int frameKey = 0;
};

} // namespace Cuv::Testing
