// Fixture for the sound classes: the class library, a recording audio kit, a sound manager on
// it, archives of a temporary folder with a resource manager, and a window whose states a test
// flips (its messages are sent by the test itself).
#pragma once

#include "files/ArchiveManager.h"
#include "media/ResourceSound.h"
#include "media/Sound.h"
#include "media/SoundManager.h"
#include "media/SoundStream.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceSection.h"
#include "scene/SceneHost.h"
#include "testing/ArchiveTestSupport.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/FakeGameWindow.h"
#include "testing/RecordingAudioKit.h"

#include <memory>
#include <string>
#include <vector>

namespace Ovra::Testing {

class SoundFixture : public ClassBridgeFixture, public ArchiveManager, public iResourceHost
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        m_previousHost = resourceHost();
        setResourceHost(this);
        addArchive("test", m_folder.path(), false);
        sceneHost().window = [this] { return m_window.get(); };
        m_kit = std::make_shared<RecordingAudioKit>();
    }
    void TearDown() override
    {
        m_resources.reset();
        m_manager.reset();
        sceneHost().window = nullptr;
        setResourceHost(m_previousHost);
        ClassBridgeFixture::TearDown();
    }

    const ArchiveManager* getResourceArchives() const override { return this; }
    ResourceManager* getCurrentResourceManager() const override { return m_resources.get(); }

    // A manager on the recording kit; the kit's record starts after its start-up.
    SoundManager& startManager()
    {
        startManager(m_kit);
        m_kit->takeCalls();
        return *m_manager;
    }
    // A manager on another kit (a real one, say).
    SoundManager& startManager(std::shared_ptr<iAudioKit> kit)
    {
        m_manager = std::make_unique<SoundManager>(m_state.get(), std::move(kit));
        return *m_manager;
    }

    // A sound with its own factors whose sample holds bytes, written as file.
    std::shared_ptr<Sound> makeSound(float volume = 1, float pan = 0, float pitch = 1,
                                     const std::string& file = "ding.wav", const std::string& bytes = "RIFF")
    {
        m_folder.write(file, bytes);
        auto sound = std::make_shared<Sound>(volume, pan, pitch);
        EXPECT_EQ(sound->loadFromFile(file), 0) << file;
        return sound;
    }

    // A stream on an entry of the archives, written first unless the archives have it.
    std::shared_ptr<SoundStream> makeStream(const std::string& file, float volume = 1)
    {
        if (!hasFile(file))
            m_folder.write(file, "OggS");
        auto stream = std::make_shared<SoundStream>();
        stream->setFile(openFile(file));
        stream->setVolume(volume);
        return stream;
    }

    // A sound resource of the section whose sample bytes are "RIFF" and its name; makes the
    // resource manager if there is none yet.
    void addNamedSound(const std::string& name, const std::string& section = "sound")
    {
        if (!m_resources)
            m_resources = std::make_unique<ResourceManager>(m_state.get());
        m_folder.write(name + ".wav", "RIFF" + name);
        auto resource = std::make_shared<ResourceSound>();
        resource->setName(name);
        resource->setFile(name + ".wav");
        m_resources->obtainSection(section)->add(resource);
    }
    // The names of the sounds of addNamedSound the kit started, in order.
    std::vector<std::string> played() const
    {
        std::vector<std::string> names;
        for (int channel = 0; m_kit->channel(channel).sample != 0; ++channel)
            names.push_back(m_kit->sampleData(m_kit->channel(channel).sample).substr(4));
        return names;
    }

    testing::TempFolder m_folder;
    std::unique_ptr<FakeGameWindow> m_window = std::make_unique<FakeGameWindow>(nullptr, false);
    std::shared_ptr<RecordingAudioKit> m_kit;
    std::unique_ptr<SoundManager> m_manager;
    std::unique_ptr<ResourceManager> m_resources;

private:
    iResourceHost* m_previousHost = nullptr;
};

} // namespace Ovra::Testing
