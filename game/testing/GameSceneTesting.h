// Test support for the game scene and the shift boards: a scene manager over the frame
// runner with a window whose active flag a test sets, an archive folder for level scripts,
// the end and board sounds on a recording audio kit, a current game player over a fixture
// "shifts" table, and the calls of the Lua global "setStreamVolumeTimed" with their times.
#pragma once

#include "files/ArchiveManager.h"
#include "files/ScriptLoading.h"
#include "frontend/dialogs/DialogShiftClose.h"
#include "frontend/dialogs/DialogShiftStart.h"
#include "frontend/scenes/SceneGame.h"
#include "media/ResourceSound.h"
#include "media/SoundManager.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceSection.h"
#include "scene/SceneHost.h"
#include "testing/FakeGameWindow.h"
#include "testing/PlayerTesting.h"
#include "testing/RecordingAudioKit.h"
#include "testing/SceneTestSupport.h"
#include "testing/TempFolder.h"
#include "world/Level.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace Cuv::Testing {

// A window whose active flag the test sets.
class FocusWindow : public Ovra::FakeGameWindow
{
public:
    using FakeGameWindow::FakeGameWindow;
    using GameWindow::setActiveFlag;
};

class GameSceneFixture : public Ovra::Testing::SceneFixture,
                         public Ovra::ArchiveManager,
                         public Ovra::iResourceHost
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        useWindow(1024, 768);
        m_previousHost = Ovra::resourceHost();
        Ovra::setResourceHost(this);
        addArchive("test", m_folder.path(), false);
        m_resources = std::make_unique<Ovra::ResourceManager>(m_state.get());
        for (const char* name : {"SOUND_STORE_OPENS", "SOUND_STORE_CLOSES", "SOUND_LEVEL_FAILED",
                                 "SOUND_LEVEL_WON", "SOUND_RESTAURANT_WON"}) {
            m_folder.write(std::string(name) + ".wav", std::string("RIFF") + name);
            auto resource = std::make_shared<Ovra::ResourceSound>();
            resource->setName(name);
            resource->setFile(std::string(name) + ".wav");
            m_resources->obtainSection("sound")->add(resource);
        }
        m_sounds = std::make_unique<Ovra::SoundManager>(m_state.get(), m_kit);
        players = std::make_unique<ScopedPlayerApp>();
        players->setSceneManager(manager);
        players->useTextsOf(m_state.get(), m_factory.get());
        // Level scripts are read through the archives (the application took them over).
        Ovra::setScriptArchives(this);
        // The application took the scene hooks over; the test's own serve again.
        Ovra::SceneHost& host = Ovra::sceneHost();
        host.renderer = [this]() -> Ovra::Renderer* { return &m_runner->renderer(); };
        focusWindow = std::make_shared<FocusWindow>(&sender, false);
        focusWindow->initialize("Game", 1024, 768, 1024, 768, 1024, 768);
        host.window = [this]() -> Ovra::GameWindow* { return focusWindow.get(); };
        host.objectFactory = [this] { return m_factory.get(); };
        m_factory->registerFactory("SceneGame", std::make_shared<SceneGame::_Factory>(manager.get()));
        m_factory->registerFactory("DialogShiftStart",
                                   std::make_shared<DialogShiftStart::_Factory>(manager.get()));
        m_factory->registerFactory("DialogShiftClose",
                                   std::make_shared<DialogShiftClose::_Factory>(manager.get()));
        // The music calls, with the runner's time at each.
        run("volumeCalls = {}; setStreamVolumeTimed = function(volume, ms)"
            " volumeCalls[#volumeCalls + 1] = { volume, ms, nowMs } end; nowMs = 0");
        m_runner->setStep(10);
    }
    void TearDown() override
    {
        run("volumeCalls = nil; setStreamVolumeTimed = nil; nowMs = nil; shifts = nil; levelDesc = nil");
        if (Ovra::Scene* current = manager->getCurrentScene())
            current->removeAllDialogs();
        if (currentLevel)
            Level::unloadCurrentLevel();
        players->setSceneManager(nullptr);
        players.reset();
        Ovra::sceneHost().window = nullptr;
        focusWindow.reset();
        SceneFixture::TearDown();
        m_sounds.reset();
        m_resources.reset();
        Ovra::setResourceHost(m_previousHost);
        Ovra::setScriptArchives(nullptr);
    }
    const Ovra::ArchiveManager* getResourceArchives() const override { return this; }
    Ovra::ResourceManager* getCurrentResourceManager() const override { return m_resources.get(); }

    void writeFile(const std::string& name, const std::string& text) { m_folder.write(name, text); }
    // Frames of 10 ms until ms more have passed.
    void advance(int ms)
    {
        for (int left = ms; left > 0; left -= 10) {
            elapsed += 10;
            m_state->getGlobal("nowMs") = Ovra::LuaVar::fromInt(m_state.get(), elapsed);
            frame();
        }
    }

    // The sounds started so far, by name.
    std::vector<std::string> played() const
    {
        std::vector<std::string> names;
        for (int channel = 0; m_kit->channel(channel).sample != 0; ++channel)
            names.push_back(m_kit->sampleData(m_kit->channel(channel).sample).substr(4));
        return names;
    }
    // The music calls as "volume/ms@time".
    std::vector<std::string> volumeCalls()
    {
        std::vector<std::string> calls;
        const Ovra::LuaVar list = eval("volumeCalls");
        for (int i = 1; i <= list.length(); ++i) {
            const Ovra::LuaVar call = list.getAt(i);
            char text[64];
            std::snprintf(text, sizeof text, "%g/%d@%d", call.getAt(1).toNumber(),
                          static_cast<int>(call.getAt(2).toNumber()),
                          static_cast<int>(call.getAt(3).toNumber()));
            calls.push_back(text);
        }
        return calls;
    }

    std::unique_ptr<ScopedPlayerApp> players;
    std::shared_ptr<FocusWindow> focusWindow;
    int elapsed = 0;

private:
    Ovra::testing::TempFolder m_folder;
    std::shared_ptr<Ovra::RecordingAudioKit> m_kit = std::make_shared<Ovra::RecordingAudioKit>();
    std::unique_ptr<Ovra::SoundManager> m_sounds;
    std::unique_ptr<Ovra::ResourceManager> m_resources;
    Ovra::iResourceHost* m_previousHost = nullptr;
};

} // namespace Cuv::Testing
