// Fixture for the extended sprite's children (overhead, shadow, hit mask, particle effect): a
// running scene stepped 10 ms a frame, a level with a game layer and a GUI layer, and one
// resource manager for images, masks, sounds and particle files that the level's resource
// index knows too. Sounds play on a recording audio kit.
#pragma once

#include "media/ParticleManager.h"
#include "media/ResourceParticle.h"
#include "media/ResourceSound.h"
#include "media/SoundManager.h"
#include "render/Image.h"
#include "render/RecordingRenderer.h"
#include "resources/ResourceImage.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceMask.h"
#include "resources/ResourceSection.h"
#include "sprites/SpriteExt.h"
#include "testing/ImageFixtures.h"
#include "testing/LevelTesting.h"
#include "testing/RecordingAudioKit.h"
#include "testing/SceneTestSupport.h"
#include "testing/ScopedResourceHost.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Cuv::Testing {

// A level whose story fade a test sets.
class StoryLevel : public TestLevel
{
public:
    float getStoryFadeAlpha() override { return storyAlpha; }
    float storyAlpha = 1.0f;
};

class SpriteExtChildrenFixture : public Ovra::Testing::SceneFixture
{
protected:
    // The test's resource manager and particle kit as the ones resources reach.
    class Host : public Ovra::ScopedResourceHost
    {
    public:
        Ovra::ResourceManager* getCurrentResourceManager() const override { return resources; }
        std::shared_ptr<Ovra::ParticleManager> getResourceParticleManager() const override
        {
            return particles;
        }
        // Resource lists make their entries through it; none unless a test sets it.
        Ovra::ObjectFactory* getResourceObjectFactory() const override { return factory; }
        Ovra::ResourceManager* resources = nullptr;
        std::shared_ptr<Ovra::ParticleManager> particles;
        Ovra::ObjectFactory* factory = nullptr;
    };

    void SetUp() override
    {
        SceneFixture::SetUp();
        m_runner->setStep(10);
        run("a = qvf.createScene({ class = 'Scene', name = 'a' }); qvf.gotoScene(a)");
        m_runner->frame();
        SpriteExt::registerLuaClass(m_state.get());
        ASSERT_EQ(renderer->init(), 0);
        particles->init(renderer);
        host = std::make_unique<Host>();
        host->addArchive("test", folder.path(), false);
        resources = std::make_unique<Ovra::ResourceManager>(m_state.get());
        host->resources = resources.get();
        host->particles = particles;
        sounds = std::make_unique<Ovra::SoundManager>(m_state.get(), kit);
        kit->takeCalls();

        freshLevel();
    }
    void TearDown() override
    {
        currentLevel = nullptr;
        sprites.clear();
        guiLayer = nullptr;
        gameLayer = nullptr;
        level = nullptr;
        run("a = nil; s = nil; o = nil");
        sounds.reset();
        resources.reset();
        host.reset();
        SceneFixture::TearDown();
    }

    // A new current level with an empty resource index and empty layers, in place of the one
    // before (which leaves the tree).
    void freshLevel()
    {
        if (level)
            level->setObsolete(true);
        // Each case fills the level's index itself: the level is made while the resource
        // manager, which keeps the names of earlier cases, is out of sight.
        Ovra::ResourceManager* kept = host ? std::exchange(host->resources, nullptr) : nullptr;
        level = Ovra::SmartPtr<StoryLevel>(new StoryLevel());
        if (host)
            host->resources = kept;
        gameLayer = Ovra::SmartPtr<SpriteExt>(new SpriteExt());
        gameLayer->setName("game");
        guiLayer = Ovra::SmartPtr<SpriteExt>(new SpriteExt());
        guiLayer->setName("gui");
        level->setGameLayer(gameLayer);
        level->setGuiLayer(guiLayer);
        level->adoptChild(gameLayer.get());
        level->adoptChild(guiLayer.get());
        m_runner->root().adoptChild(level.get());
        currentLevel = level;
    }
    // An extended sprite in the game layer at ground (x, y), kept by the fixture and known to
    // Lua as the global name when one is given.
    SpriteExt* addSprite(float x, float y, const char* global = nullptr)
    {
        Ovra::SmartPtr<SpriteExt> sprite(new SpriteExt(x, y));
        gameLayer->adoptChild(sprite.get());
        if (global)
            m_state->getGlobal(global) = sprite->getLuaObject();
        sprites.push_back(sprite);
        return sprite.get();
    }
    // An image of frames w x h pictures stacked in one column, in the section, known to the
    // level's index and to the resource manager.
    std::shared_ptr<Ovra::Image> addLevelImage(const char* section, const std::string& name, int frames = 1,
                                               int w = 8, int h = 8)
    {
        const std::string file = name + "." + section + ".png";
        folder.write(file, Ovra::Testing::encodeBlankPng(w, h * frames, PNG_COLOR_TYPE_RGB_ALPHA));
        auto resource = std::make_shared<Ovra::ResourceImage>(file, renderer, frames);
        resource->setName(name);
        resources->obtainSection(section)->add(resource);
        level->addResource(section, name.c_str());
        return resources->getImage(name + ":" + section);
    }
    // A bit mask of w x h whose left half is set, under the name in the section.
    void addLeftHalfMask(const char* section, const std::string& name, int w, int h)
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(w * h * 4), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w / 2; ++x)
                rgba[static_cast<size_t>((y * w + x) * 4 + 3)] = 255;
        const std::string file = name + ".png";
        folder.write(file, Ovra::Testing::encodePng(w, h, PNG_COLOR_TYPE_RGB_ALPHA, rgba));
        auto resource = std::make_shared<Ovra::ResourceMask>();
        resource->setName(name);
        resource->readSetup(eval(("{ bitMask = '" + file + "' }").c_str()));
        resources->obtainSection(section)->add(resource);
        level->addResource(section, name.c_str());
    }
    // A sound that playSound finds by name; the kit records its sample as "RIFF" + name.
    void addSound(const std::string& name)
    {
        folder.write(name + ".wav", "RIFF" + name);
        auto resource = std::make_shared<Ovra::ResourceSound>();
        resource->setName(name);
        resource->setFile(name + ".wav");
        resources->obtainSection("sfx")->add(resource);
    }
    // A particle file of the emitter tables under the name in the section.
    void addParticles(const char* section, const std::string& name, const std::string& emitters)
    {
        const std::string file = name + "." + section + ".particles";
        folder.write(file, "particles = { version = 1, emitters = { " + emitters + " } }");
        auto resource = std::make_shared<Ovra::ResourceParticle>();
        resource->setName(name);
        resource->setFile(file);
        resources->obtainSection(section)->add(resource);
    }
    // How many samples the kit was asked to play since the last call.
    int samplesPlayed()
    {
        int count = 0;
        for (const std::string& call : kit->takeCalls())
            count += call.rfind("playSample", 0) == 0;
        return count;
    }
    void runMs(int ms) { m_runner->runFor(ms); }

    Ovra::testing::TempFolder folder;
    std::shared_ptr<Ovra::RecordingRenderer> renderer = std::make_shared<Ovra::RecordingRenderer>();
    std::shared_ptr<Ovra::ParticleManager> particles = std::make_shared<Ovra::ParticleManager>();
    std::shared_ptr<Ovra::RecordingAudioKit> kit = std::make_shared<Ovra::RecordingAudioKit>();
    std::unique_ptr<Host> host;
    std::unique_ptr<Ovra::ResourceManager> resources;
    std::unique_ptr<Ovra::SoundManager> sounds;
    Ovra::SmartPtr<StoryLevel> level;
    Ovra::SmartPtr<SpriteExt> gameLayer;
    Ovra::SmartPtr<SpriteExt> guiLayer;
    std::vector<Ovra::SmartPtr<SpriteExt>> sprites;
};

} // namespace Cuv::Testing
