// Test support for the shop and the checkbook: a scene manager stepped 10 ms a frame, a current
// player, one resource manager for images, sounds and particle files (sounds on a recording
// audio kit), texts and blueprints from fixture tables, and the shop's classes registered.
#pragma once

#include "core/Formatting.h"
#include "core/Random.h"
#include "frontend/Checkbook.h"
#include "frontend/scenes/ShopItem.h"
#include "frontend/scenes/ShopScene.h"
#include "media/ParticleManager.h"
#include "media/ResourceParticle.h"
#include "media/ResourceSound.h"
#include "media/ResourceStream.h"
#include "media/SoundManager.h"
#include "modifiers/ModifierHost.h"
#include "render/RecordingRenderer.h"
#include "resources/ResourceImage.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceSection.h"
#include "scene/SceneHost.h"
#include "testing/ImageFixtures.h"
#include "testing/PlayerTesting.h"
#include "testing/RecordingAudioKit.h"
#include "testing/SceneTestSupport.h"
#include "testing/ScopedResourceHost.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <memory>
#include <string>
#include <vector>

namespace Cuv::Testing {

// Builds a small shop world for each test out of files it writes itself and tables it hands to
// Lua. SetUp goes from the base scene fixture to host, resource manager, sound manager and player
// application, then points the global hooks at them and registers classes, resources and
// blueprints. The add helpers each write a file into the temporary folder and register a resource
// for it, so a test may add more after SetUp. TearDown lets go of the Lua globals and the global
// text and random sources before the managers go.
class ShopFixture : public Ovra::Testing::SceneFixture
{
protected:
    class Host : public Ovra::ScopedResourceHost
    {
    public:
        Ovra::ResourceManager* getCurrentResourceManager() const override { return resources; }
        std::shared_ptr<Ovra::ParticleManager> getResourceParticleManager() const override
        {
            return particles;
        }
        // Borrowed: the fixture's unique_ptr owns the manager. It stays null until SetUp has made
        // the manager, which happens after the host exists.
        Ovra::ResourceManager* resources = nullptr;
        std::shared_ptr<Ovra::ParticleManager> particles;
    };

    void SetUp() override
    {
        SceneFixture::SetUp();
        // SetPieceFixture::advance counts 10 ms for each frame, so another step here would put its
        // times out of line with the scene's.
        m_runner->setStep(10);
        // A failure leaves SetUp here; gtest then skips the test body but still runs TearDown,
        // whose resets of empty pointers do nothing.
        ASSERT_EQ(renderer->init(), 0);
        particles->init(renderer);
        host = std::make_unique<Host>();
        // The add helpers write into this folder and name their files without a path.
        host->addArchive("test", folder.path(), false);
        resources = std::make_unique<Ovra::ResourceManager>(m_state.get());
        host->resources = resources.get();
        host->particles = particles;
        sounds = std::make_unique<Ovra::SoundManager>(m_state.get(), kit);
        players = std::make_unique<ScopedPlayerApp>();
        players->setSceneManager(manager);
        // The application took the scene hooks over; the test's own serve again.
        Ovra::SceneHost& scenes = Ovra::sceneHost();
        // Scenes draw on the runner's renderer, while images and particles are given the fixture's
        // own recording one.
        scenes.renderer = [this]() -> Ovra::Renderer* { return &m_runner->renderer(); };
        scenes.objectFactory = [this] { return m_factory.get(); };
        Ovra::modifierHost().objectFactory = m_factory.get();
        players->useTextsOf(m_state.get(), m_factory.get());
        const std::shared_ptr<Ovra::DataManager> data = players->dataManager();
        // The lambda shares ownership of the data manager, so the global lookup keeps it alive
        // until TearDown replaces the lookup.
        Ovra::setTextLookup([data](const Ovra::utf8string& key, Ovra::utf8string& text) {
            return data->lookupText(key, text);
        });
        // The registered names must match the class fields in the Lua tables below.
        m_factory->registerFactory("ShopScene", std::make_shared<ShopScene::_Factory>(manager.get()));
        m_factory->registerFactory("ShopItem", std::make_shared<ShopItem::_Factory>());
        m_factory->registerFactory("Checkbook", std::make_shared<Checkbook::_Factory>());
        for (const char* name : {"SOUND_COINSTOBAR", "sound_shop_checkmark"})
            addSound(name);
        for (const char* name : {"shop_feedback", "dot"})
            addParticles("particles", name, "{ name = 'bought' }, { name = 'expert_score' }");
        addImage("default", "ROTATE_COIN", 4);
        addImage("shop_scene", "price_pixel", 1, 4, 2);
        addImage("shop_scene", "pricetag_100", 1, 80, 40);
        addImage("default", "button_back", 1, 20, 10);
        // A fixed seed makes the random draws repeat from run to run.
        Ovra::setGlobalRandom(std::make_shared<Ovra::Random>(7, 0));
        // texts and blueprints are replaced outright, while scenes keeps a table that is already
        // there and only gains entries.
        run("texts = { CTEXT_DIGIT_GROUPING_SYMBOL = ',' }\n"
            "blueprints = {\n"
            "  checkbook = { class = 'Checkbook', name = 'checkbook', x = 200, y = 700,\n"
            "    children = { { class = 'Label', name = 'money' } } },\n"
            "  shop_item = { class = 'ShopItem', name = 'item',\n"
            "    children = {\n"
            "      { class = 'Label', name = 'title' },\n"
            "      { class = 'Button', name = 'buy_button', x = 10, y = 50, width = 40, height = 20 },\n"
            "      { class = 'Sprite', name = 'bought_button', x = 60, y = 50 },\n"
            "      { class = 'Button', name = 'price_top', width = 80, height = 20,\n"
            "        children = { { class = 'Label', name = 'item_description' } } } } },\n"
            "}\n"
            "scenes = scenes or {}\n"
            "scenes.shop = { class = 'ShopScene', sceneComponents = {\n"
            "  { class = 'Sprite', name = 'header' }, { class = 'Button', name = 'continue', command = "
            "'continue' } } }\n"
            "scenes.calendar = { class = 'Scene' }\n"
            "scenes.defaultTransition = { class = 'SceneTransition' }\n");
        player().money = 1000;
    }
    void TearDown() override
    {
        // shopInfo, shopDesc and cb are not set by SetUp; they are cleared for tests that use
        // them, and nil on an unset global changes nothing.
        run("texts = nil; blueprints = nil; shopInfo = nil; shopDesc = nil; cb = nil");
        Ovra::setTextLookup({});
        Ovra::setGlobalRandom(nullptr);
        players.reset();
        // The base goes down while sounds and resources still exist; then these and the host are
        // released in the reverse of the order SetUp made them.
        SceneFixture::TearDown();
        sounds.reset();
        resources.reset();
        host.reset();
    }

    // Usable only between SetUp and TearDown, as both pointers are followed unchecked.
    CuvPlayer& player() { return *players->player; }

    // An image of frames w x h pictures in one column, under the name in the section.
    void addImage(const char* section, const std::string& name, int frames = 1, int w = 8, int h = 8)
    {
        const std::string file = name + "." + section + ".png";
        // ROTATE_COIN, with 4 frames of 8 x 8, becomes a PNG of 8 x 32.
        folder.write(file, Ovra::Testing::encodeBlankPng(w, h * frames, PNG_COLOR_TYPE_RGB_ALPHA));
        auto resource = std::make_shared<Ovra::ResourceImage>(file, renderer, frames);
        resource->setName(name);
        resources->obtainSection(section)->add(resource);
    }
    // A sound the kit records as "RIFF" + name.
    void addSound(const std::string& name)
    {
        folder.write(name + ".wav", "RIFF" + name);
        auto resource = std::make_shared<Ovra::ResourceSound>();
        resource->setName(name);
        resource->setFile(name + ".wav");
        resources->obtainSection("sound")->add(resource);
    }
    // A music stream in the section "music".
    void addMusic(const std::string& name)
    {
        // Only the four bytes that open an Ogg page, so there is no music in it to decode.
        folder.write(name + ".ogg", "OggS");
        auto resource = std::make_shared<Ovra::ResourceStream>();
        resource->setName(name);
        resource->setFile(name + ".ogg");
        resources->obtainSection("music")->add(resource);
    }
    void addParticles(const char* section, const std::string& name, const std::string& emitters)
    {
        // SetPieceFixture::writeParticles builds the same name, as in "dot.particles.particles",
        // to replace the file; change both together.
        const std::string file = name + "." + section + ".particles";
        // The emitters are pasted in as Lua text: tables parted by commas, without outer braces.
        folder.write(file, "particles = { version = 1, emitters = { " + emitters + " } }");
        auto resource = std::make_shared<Ovra::ResourceParticle>();
        resource->setName(name);
        resource->setFile(file);
        resources->obtainSection(section)->add(resource);
    }
    // The names of the samples started since the last call.
    std::vector<std::string> takeSounds()
    {
        std::vector<std::string> names;
        // Taking the calls uses up the other kinds too, so a test that wants those must read the
        // kit first.
        for (const std::string& call : kit->takeCalls())
            if (call.rfind("playSample ", 0) == 0)
                names.push_back(kit->sampleData(std::stoi(call.substr(11))).substr(4));
        return names;
    }
    // Leaves SetPieceFixture's elapsed and nowMs alone, so tests that read those times should use
    // advance.
    void runMs(int ms) { m_runner->runFor(ms); }

    // Declared before the managers and so destroyed after them, as members go in reverse order.
    Ovra::testing::TempFolder folder;
    std::shared_ptr<Ovra::RecordingRenderer> renderer = std::make_shared<Ovra::RecordingRenderer>();
    std::shared_ptr<Ovra::ParticleManager> particles = std::make_shared<Ovra::ParticleManager>();
    std::shared_ptr<Ovra::RecordingAudioKit> kit = std::make_shared<Ovra::RecordingAudioKit>();
    std::unique_ptr<Host> host;
    std::unique_ptr<Ovra::ResourceManager> resources;
    std::unique_ptr<Ovra::SoundManager> sounds;
    std::unique_ptr<ScopedPlayerApp> players;
};

} // namespace Cuv::Testing
