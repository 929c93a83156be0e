// Test support for hints: a current scene "a" with the fixture "hint" blueprint (named
// "DIALOG_HINT"), a window of 1024 x 768 units, a current player with hint texts, the hint
// sounds on a recording audio kit, settings with "usehints", a hint manager, and a level double
// whose running state (story counter) and pause count a test sets.
#pragma once

#include "files/ArchiveManager.h"
#include "frontend/DialogHint.h"
#include "media/ResourceSound.h"
#include "media/SoundManager.h"
#include "modifiers/ModifierHost.h"
#include "objects/HintManager.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceSection.h"
#include "saves/GameSettings.h"
#include "scene/SceneHost.h"
#include "sprites/SpriteExt.h"
#include "testing/LevelTesting.h"
#include "testing/PlayerTesting.h"
#include "testing/RecordingAudioKit.h"
#include "testing/SceneTestSupport.h"
#include "testing/TempFolder.h"

#include <memory>
#include <string>
#include <vector>

namespace Cuv::Testing {

class HintFixture : public Ovra::Testing::SceneFixture,
                    public Ovra::ArchiveManager,
                    public Ovra::iResourceHost
{
protected:
    // The folder that holds hint.lua.
    explicit HintFixture(std::string blueprintFolder) : m_blueprintFolder(std::move(blueprintFolder)) {}

    void SetUp() override
    {
        SceneFixture::SetUp();
        useWindow(1024, 768);
        addCornerAndEdgePieces();
        m_previousHost = Ovra::resourceHost();
        Ovra::setResourceHost(this);
        addArchive("test", m_folder.path(), false);
        m_resources = std::make_unique<Ovra::ResourceManager>(m_state.get());
        for (const char* name : {"SOUND_HINT_OPEN", "SOUND_HINT_CLOSE"})
            addSound(name);
        m_sounds = std::make_unique<Ovra::SoundManager>(m_state.get(), m_kit);
        players = std::make_unique<ScopedPlayerApp>();
        // The application took the scene hooks over; the test's own serve again.
        Ovra::SceneHost& host = Ovra::sceneHost();
        host.renderer = [this]() -> Ovra::Renderer* { return &m_runner->renderer(); };
        host.window = [this]() -> Ovra::GameWindow* { return window.get(); };
        host.findImage = [this](const Ovra::utf8string& reference) -> std::shared_ptr<Ovra::Image> {
            const auto it = images.find(reference.bytes());
            return it == images.end() ? nullptr : it->second;
        };
        host.objectFactory = [this] { return m_factory.get(); };
        Ovra::modifierHost().objectFactory = m_factory.get();
        run("texts = { HINT_HEAD = 'Hint', HINT_ = 'Nameless', HINT_Tables = 'Clean the tables',"
            " HINT_Tray = 'Not ordered', HINT_Seen = 'Seen it' }");
        players->useTextsOf(m_state.get());
        settings = std::make_shared<Ovra::GameSettings>(m_state.get(), "HintTest");
        settings->setUseHints(true);
        players->setSettings(settings);
        m_factory->registerFactory("DialogHint", std::make_shared<DialogHint::_Factory>(manager.get()));
        HintManager::registerLuaClass(m_state.get());
        SpriteExt::registerLuaClass(m_state.get());
        run(("dofile('" + m_blueprintFolder + "/hint.lua')").c_str());
        run("a = qvf.createScene({ class = 'Scene', name = 'a' }); qvf.gotoScene(a)");
        frame();
        scene = manager->getCurrentScene();
        hints = std::make_shared<HintManager>();
        m_state->getGlobal("hintManager") = hints->getLuaObject();
    }
    void TearDown() override
    {
        run("hintManager = nil; texts = nil; h = nil; arrow = nil; closed = nil; lvl = nil; ev = nil");
        hints.reset();
        if (scene)
            scene->removeAllDialogs();
        dropLevel();
        settings.reset();
        players.reset();
        SceneFixture::TearDown();
        m_sounds.reset();
        m_resources.reset();
        Ovra::setResourceHost(m_previousHost);
    }
    const Ovra::ArchiveManager* getResourceArchives() const override { return this; }
    Ovra::ResourceManager* getCurrentResourceManager() const override { return m_resources.get(); }

    // A running level, current until dropLevel; the global "lvl" holds its table.
    TestLevel* makeLevel()
    {
        level = Ovra::SmartPtr<TestLevel>(new TestLevel());
        m_state->getGlobal("lvl") = level->getLuaObject();
        return level.get();
    }
    void dropLevel()
    {
        if (level)
            Level::unloadCurrentLevel();
        level = nullptr;
    }

    // A sound resource whose file holds "RIFF" and its name, so played() names it.
    void addSound(const std::string& name, const char* section = "sound")
    {
        m_folder.write(name + ".wav", "RIFF" + name);
        auto resource = std::make_shared<Ovra::ResourceSound>();
        resource->setName(name);
        resource->setFile(name + ".wav");
        m_resources->obtainSection(section)->add(resource);
    }

    // The sounds started so far, by name.
    std::vector<std::string> played() const
    {
        std::vector<std::string> names;
        for (int channel = 0; m_kit->channel(channel).sample != 0; ++channel)
            names.push_back(m_kit->sampleData(m_kit->channel(channel).sample).substr(4));
        return names;
    }
    int playedCount(const std::string& name) const
    {
        int count = 0;
        for (const std::string& each : played())
            count += each == name;
        return count;
    }

    // The hint dialog of the current scene, null when none is open.
    DialogHint* openDialogHint() const
    {
        return dynamic_cast<DialogHint*>(scene->findDialog("DIALOG_HINT").get());
    }

    DialogHint* open(const char* id, Ovra::Sprite* subject = nullptr,
                     unsigned flags = HintManager::DefaultFlags, int tip = DialogHint::TipAuto,
                     bool ignorePlayerSettings = false)
    {
        return dynamic_cast<DialogHint*>(
            hints->openHint(id, {0, 0}, subject, nullptr, flags, tip, "hint", ignorePlayerSettings));
    }

    Ovra::Scene* scene = nullptr;
    std::unique_ptr<ScopedPlayerApp> players;
    std::shared_ptr<Ovra::GameSettings> settings;
    std::shared_ptr<HintManager> hints;
    Ovra::SmartPtr<TestLevel> level;

private:
    std::string m_blueprintFolder;
    Ovra::testing::TempFolder m_folder;
    std::shared_ptr<Ovra::RecordingAudioKit> m_kit = std::make_shared<Ovra::RecordingAudioKit>();
    std::unique_ptr<Ovra::SoundManager> m_sounds;
    std::unique_ptr<Ovra::ResourceManager> m_resources;
    Ovra::iResourceHost* m_previousHost = nullptr;
};

} // namespace Cuv::Testing
