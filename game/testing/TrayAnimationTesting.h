// Test support for the tray's animations: the tray fixture on the recording audio kit, a scene
// whose modifier root a test steps, the level's GUI, game and top layers, tray art whose
// middle piece spaces the places 60 apart, and the tray's sounds.
#pragma once

#include "modifiers/AnimTree.h"
#include "modifiers/ModifierGroup.h"
#include "render/RecordingRenderer.h"
#include "resources/ResourceImage.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "testing/ImageFixtures.h"
#include "testing/SoundTesting.h"
#include "testing/TrayTesting.h"
#include "world/Layer.h"

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Cuv::Testing {

class TrayAnimationFixture : public TrayFixtureOn<Ovra::Testing::SoundFixture>
{
protected:
    void SetUp() override
    {
        TrayFixtureOn::SetUp();
        for (const char* name :
             {"SOUND_FOOD_TO_TRAY", "SOUND_FOOD_ON_TRAY", "SOUND_REMOVE_FROM_TRAY", "SOUND_PREPARE_POPUP"})
            addNamedSound(name);
        startManager();
        ASSERT_EQ(m_renderer->init(), 0);
        Ovra::sceneHost().renderer = [this] { return m_renderer.get(); };
        addArt("TRAY_LEFT", 20);
        addArt("TRAY_MIDDLE", 60);
        addArt("TRAY_RIGHT", 20);

        m_factory = std::make_unique<Ovra::ObjectFactory>(m_state.get());
        m_scenes = std::make_shared<Ovra::SceneManager>(Ovra::SmartPtr<Ovra::GameNode>(),
                                                        std::shared_ptr<Ovra::AnimTree>(), m_state.get(),
                                                        m_factory.get());
        scene = Ovra::SmartPtr<Ovra::Scene>(new Ovra::Scene(m_scenes.get()));
        m_scenes->addScene(scene, "game");
        m_scenes->gotoScene("game");
        m_scenes->run(0);

        gui = Ovra::SmartPtr<SpriteExt>(new SpriteExt());
        level->setGuiLayer(gui);
        level->addChild(gui);
        game = Ovra::SmartPtr<SpriteExt>(new SpriteExt());
        level->setGameLayer(game);
        level->addChild(game);
        top = Ovra::SmartPtr<Layer>(new Layer());
        level->setTopLayer(top);
        level->addChild(top);
        makeTray();
        m_state->getGlobal("level") = level->getLuaObject();
    }
    void TearDown() override
    {
        m_state->getGlobal("level") = Ovra::LuaVar();
        icons = nullptr;
        tray = nullptr;
        gui = nullptr;
        game = nullptr;
        top = nullptr;
        scene = nullptr;
        m_scenes.reset();
        m_factory.reset();
        Ovra::sceneHost().renderer = nullptr;
        TrayFixtureOn::TearDown();
    }

    // A tray of three places below the level, with its "ICONS" child.
    void makeTray()
    {
        tray = Ovra::SmartPtr<Tray>(new Tray());
        icons = Ovra::SmartPtr<Ovra::Sprite>(new Ovra::Sprite());
        icons->setName("ICONS");
        tray->addChild(icons);
        tray->setup(eval("{}"));
        tray->setMaxSize(3);
        tray->setLocation(100.0f, 500.0f);
        level->addChild(tray);
        m_state->getGlobal("tray") = tray->getLuaObject();
    }
    // A solid picture of the width, 4 high, in the section.
    void addArt(const char* name, int width, const char* section = "tray")
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * 4 * 4, 0xFF);
        const std::string file = std::string(name) + ".png";
        m_folder.write(file, Ovra::Testing::encodePng(width, 4, PNG_COLOR_TYPE_RGB_ALPHA, rgba));
        auto image = std::make_shared<Ovra::ResourceImage>(m_renderer);
        image->setName(name);
        image->setFile(file);
        m_resources->obtainSection(section)->add(image);
    }
    // The scene's animations, stepped with a fixed frame time.
    void step(int ms, int dt = 10)
    {
        for (int t = 0; t < ms; t += dt) {
            scene->getModifierRoot()->updateChildren(dt, ++m_frameKey);
            Ovra::AnimTree::purge(scene->getModifierRoot().get());
        }
    }
    // The names of the live named groups on the scene, in order.
    std::vector<std::string> groupNames() const
    {
        std::vector<std::string> names;
        for (const Ovra::ModifierPtr& m : scene->getModifierRoot()->getChildren())
            if (!m->isDone() && !m->getName().empty())
                names.push_back(m->getName().bytes());
        return names;
    }
    // The sounds started since the last call, in order.
    std::vector<std::string> newSounds()
    {
        std::vector<std::string> all = played();
        all.erase(all.begin(), all.begin() + static_cast<long>(std::min(m_heard, all.size())));
        m_heard += all.size();
        return all;
    }

    std::shared_ptr<Ovra::RecordingRenderer> m_renderer = std::make_shared<Ovra::RecordingRenderer>();
    std::unique_ptr<Ovra::ObjectFactory> m_factory;
    std::shared_ptr<Ovra::SceneManager> m_scenes;
    Ovra::SmartPtr<Ovra::Scene> scene;
    Ovra::SmartPtr<SpriteExt> gui;
    Ovra::SmartPtr<SpriteExt> game;
    Ovra::SmartPtr<Layer> top;
    Ovra::SmartPtr<Ovra::Sprite> icons;
    int m_frameKey = 0;
    size_t m_heard = 0;
};

} // namespace Cuv::Testing
