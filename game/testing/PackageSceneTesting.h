// Test support for the game scenes: the scene fixture with a window of 1280 x 720 pixels, a
// package in a temporary folder (scripts and resources are read from it), a resource manager
// over it, a sound manager on a recording audio kit, analytics, and a current game profile
// whose blueprints are made through the fixture's factory.
#pragma once

#include "files/ArchiveManager.h"
#include "files/ScriptLoading.h"
#include "media/SoundManager.h"
#include "modifiers/ModifierHost.h"
#include "net/DataGatherer.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "scene/SceneHost.h"
#include "testing/PlayerTesting.h"
#include "testing/RecordingAudioKit.h"
#include "testing/SceneTestSupport.h"
#include "testing/TempFolder.h"

#include <filesystem>
#include <memory>
#include <string>

namespace Cuv::Testing {

class PackageSceneFixture : public Ovra::Testing::SceneFixture,
                         public Ovra::ArchiveManager,
                         public Ovra::iResourceHost
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        useWindow(1280, 720);
        m_previousHost = Ovra::resourceHost();
        Ovra::setResourceHost(this);
        addArchive("test", package.path(), false);
        resources = std::make_unique<Ovra::ResourceManager>(m_state.get());
        sounds = std::make_unique<Ovra::SoundManager>(m_state.get(), kit);
        players = std::make_unique<ScopedPlayerApp>();
        // Scripts come from the package (the application named itself their source).
        Ovra::setScriptArchives(this);
        // The application took the scene hooks over; the test's own serve again.
        Ovra::SceneHost& host = Ovra::sceneHost();
        host.renderer = [this]() -> Ovra::Renderer* { return &m_runner->renderer(); };
        host.window = [this]() -> Ovra::GameWindow* { return window.get(); };
        host.objectFactory = [this] { return m_factory.get(); };
        host.findImage = [this](const Ovra::utf8string& reference) -> std::shared_ptr<Ovra::Image> {
            const auto it = images.find(reference.bytes());
            return it == images.end() ? nullptr : it->second;
        };
        Ovra::modifierHost().objectFactory = m_factory.get();
        players->useDataOf(m_state.get(), m_factory.get());
        players->setSceneManager(manager);
        gatherer = std::make_shared<Ovra::DataGatherer>(m_state.get(), 0, Ovra::utf8string());
        players->setDataGatherer(gatherer);
    }
    void TearDown() override
    {
        players.reset();
        gatherer.reset();
        SceneFixture::TearDown();
        sounds.reset();
        resources.reset();
        Ovra::setScriptArchives(nullptr);
        Ovra::setResourceHost(m_previousHost);
    }
    const Ovra::ArchiveManager* getResourceArchives() const override { return this; }
    Ovra::ResourceManager* getCurrentResourceManager() const override { return resources.get(); }

    CuvPlayer& player() { return *players->player; }
    // The renderer the runner draws with, shared without ownership.
    std::shared_ptr<Ovra::Renderer> renderer()
    {
        return std::shared_ptr<Ovra::Renderer>(std::shared_ptr<void>(), &m_runner->renderer());
    }
    // Copies a file of the folder's testdata into the package.
    void copyToPackage(const std::string& name)
    {
        std::filesystem::create_directories(std::filesystem::path(package.path() + "/" + name).parent_path());
        std::filesystem::copy_file(std::string(OVRA_TESTDATA_DIR "/") + name, package.path() + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    Ovra::testing::TempFolder package;
    std::shared_ptr<Ovra::RecordingAudioKit> kit = std::make_shared<Ovra::RecordingAudioKit>();
    std::unique_ptr<Ovra::ResourceManager> resources;
    std::unique_ptr<Ovra::SoundManager> sounds;
    std::unique_ptr<ScopedPlayerApp> players;
    std::shared_ptr<Ovra::DataGatherer> gatherer;

private:
    Ovra::iResourceHost* m_previousHost = nullptr;
};

} // namespace Cuv::Testing
