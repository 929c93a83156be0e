// Tests of the media layer's part of the widget host, through buttons: their sounds played by
// the sound manager from the resources, and their feedback particle effects started at the
// click point (the centre for a key) under the top-most ancestor.
#include "media/WidgetMedia.h"

#include "lua/LuaSharedHandle.h"
#include "lua/ObjectFactory.h"
#include "media/ParticleEffect.h"
#include "media/ParticleLibrary.h"
#include "media/ParticleManager.h"
#include "media/ResourceParticle.h"
#include "media/ResourceSound.h"
#include "render/RecordingRenderer.h"
#include "resources/ResourceSection.h"
#include "scene/SceneHost.h"
#include "testing/SoundTesting.h"
#include "widgets/Button.h"
#include "widgets/WidgetHost.h"

#include <gtest/gtest.h>

#include <string>

namespace Ovra {
namespace {

// Drives real buttons, built by an object factory from Lua descriptions, and observes the sample
// calls the kit recorded and the last child of the root node. Setup registers one sound and one
// particle library, connects the widget host and hangs a panel in the root. Buttons go into the
// panel while effects are expected directly under the root, which shows that the top-most ancestor
// was chosen.
const char* const kEmitters = R"(particles = { version = 1, emitters = {
    { name = "burst", life = 0.5, burst = 5, texture = { shape = "star", size = 8 } },
    { name = "smoke", life = 1, rate = 10, texture = { shape = "soft_dot", size = 16 } },
} })";

class WidgetMediaTest : public Testing::SoundFixture
{
protected:
    void SetUp() override
    {
        // The base goes first because the Lua state and the folder it provides are used below.
        SoundFixture::SetUp();
        ASSERT_EQ(m_renderer->init(), 0);
        m_particles->init(m_renderer);
        m_resources = std::make_unique<ResourceManager>(m_state.get());
        m_folder.write("click.wav", "RIFF");
        m_folder.write("fx.particles", kEmitters);
        addResource<ResourceSound>("CLICK", "click.wav", "sfx");
        addResource<ResourceParticle>("fx", "fx.particles", "particles");
        m_factory = std::make_unique<ObjectFactory>(m_state.get());
        m_factory->registerFactory("GameNode", std::make_shared<GameNode::_Factory>());
        m_factory->registerFactory("Button", std::make_shared<Button::_Factory>());
        // The lambda reaches the factory through this fixture, so TearDown has to clear it before
        // the factory goes.
        sceneHost().objectFactory = [this] { return m_factory.get(); };
        connectWidgetMedia();
        m_root = SmartPtr<GameNode>(new GameNode("root"));
        m_panel = SmartPtr<GameNode>(new GameNode("panel"));
        // The offset makes panel and root coordinates differ, so a position given in the wrong
        // space fails the checks.
        m_panel->setLocation(50, 50);
        m_root->adoptChild(m_panel.get());
    }
    void TearDown() override
    {
        // Undoes SetUp roughly backwards: nodes, then the host functions, then the factory, which
        // was built on the base fixture's Lua state and so goes before the base teardown.
        m_panel.reset();
        m_root.reset();
        disconnectWidgetMedia();
        sceneHost().objectFactory = nullptr;
        m_factory.reset();
        SoundFixture::TearDown();
    }
    std::shared_ptr<ParticleManager> getResourceParticleManager() const override { return m_particles; }

    template <typename T> void addResource(const char* name, const char* file, const char* section)
    {
        auto resource = std::make_shared<T>();
        resource->setName(name);
        resource->setFile(file);
        m_resources->obtainSection(section)->add(resource);
    }
    // A 40 x 20 button at (10, 10) in the panel, which sits at (50, 50) in the root.
    Button* button(const std::string& keys)
    {
        // The keys are pasted in as further Lua table fields, so they must be valid Lua, separated
        // by commas.
        const std::string desc = "{class = 'Button', x = 10, y = 10, width = 40, height = 20, " + keys + "}";
        const SmartPtr<Button> made = m_factory->createAs<Button>(eval(desc.c_str()));
        EXPECT_TRUE(made) << desc;
        if (made)
            m_panel->adoptChild(made.get());
        // The raw pointer outlives the local SmartPtr because the panel holds the button; it is
        // null if creation failed.
        return made.get();
    }
    int plays()
    {
        // Taking the calls also empties the record, so each count covers only what happened since
        // the previous one. The rfind at position 0 is a prefix test that adds 1 or 0.
        int count = 0;
        for (const std::string& call : m_kit->takeCalls())
            count += call.rfind("playSample", 0) == 0;
        return count;
    }
    // The effect the root took last; null when its last child is none.
    ParticleEffect* lastEffect() const { return dynamic_cast<ParticleEffect*>(m_root->getLastChild()); }

    std::shared_ptr<RecordingRenderer> m_renderer = std::make_shared<RecordingRenderer>();
    std::shared_ptr<ParticleManager> m_particles = std::make_shared<ParticleManager>();
    std::unique_ptr<ObjectFactory> m_factory;
    SmartPtr<GameNode> m_root;
    SmartPtr<GameNode> m_panel;
};

TEST_F(WidgetMediaTest, ButtonSoundsPlayThroughTheSoundManager)
{
    startManager();
    Button* b =
        button("clickSound = 'CLICK', overSound = 'CLICK', disabledSound = 'NONE', soundSection = 'sfx'");
    b->click(0, 0);
    EXPECT_EQ(plays(), 1);
    // The button covers x 60 to 100 and y 60 to 80 on the screen, so (70, 65) lies inside it.
    const MouseMessageData over(70, 65, 0, false);
    b->onMouseMoved(&over);
    EXPECT_EQ(plays(), 1) << "over, from the same sound";
    b->setEnabled(false);
    const MouseMessageData press(70, 65, MouseLeft, false);
    EXPECT_FALSE(b->onMouseLeftDown(&press));
    EXPECT_EQ(plays(), 0) << "a sound the resources lack plays nothing";

    // Without a section the name alone is looked up, in any section; sound off plays nothing and
    // breaks nothing.
    b->setSoundId("section", "");
    b->click(0, 0);
    EXPECT_EQ(plays(), 1);
    b->setSoundId("section", "sfx");
    // The resource can still be found, but there is no sound manager left to play it.
    m_manager.reset();
    b->click(0, 0);
    EXPECT_EQ(plays(), 0);
}

TEST_F(WidgetMediaTest, FeedbackEffectStartsAtTheClickPointUnderTheTopMostAncestor)
{
    Button* b = button("feedback = 'fx', feedbackSection = 'particles', fireKey = {'y'}");
    const std::shared_ptr<ParticleLibrary> library = m_resources->getParticle("fx:particles");
    ASSERT_TRUE(library);
    EXPECT_EQ(b->getFeedback(), library);

    // The click point is already in root coordinates: the effect must land at exactly (12, 34),
    // without the panel's offset added.
    b->click(12, 34);
    ParticleEffect* effect = lastEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->getLibrary(), library);
    EXPECT_EQ(effect->getEmitterName(), "burst") << "the library's default emitter";
    EXPECT_TRUE(effect->isPlaying());
    EXPECT_FLOAT_EQ(effect->getX(), 12);
    EXPECT_FLOAT_EQ(effect->getY(), 34);

    // A key clicks at the button's centre on the screen.
    KeyboardMessageData y;
    y.character = 'y';
    y.text = "y";
    EXPECT_TRUE(b->onChar(&y));
    // The first effect is still in the tree, so a different last child proves that the key started
    // a second one.
    ASSERT_NE(lastEffect(), effect);
    ASSERT_NE(lastEffect(), nullptr);
    // Panel, button and half the size add up: 50 + 10 + 40 / 2 = 80 across and 50 + 10 + 20 / 2 =
    // 70 down.
    EXPECT_FLOAT_EQ(lastEffect()->getX(), 80);
    EXPECT_FLOAT_EQ(lastEffect()->getY(), 70);
}

TEST_F(WidgetMediaTest, FeedbackFromALibraryObjectOrNothing)
{
    const std::shared_ptr<ParticleLibrary> library = m_resources->getParticle("fx:particles");
    ASSERT_TRUE(library);
    LuaVar handle = makeSharedHandle(m_state.get(), library);
    // As a global, the library can be named without quotes in a button's description, which passes
    // the object itself and not a name to look up.
    eval("_G")["fx"] = handle;
    EXPECT_EQ(button("feedback = fx")->getFeedback(), library);
    EXPECT_EQ(button("feedback = 'fx'")->getFeedback(), library) << "the name alone, in any section";
    // The library is registered under particles only, and a named section that lacks it does not
    // fall back to the others.
    EXPECT_EQ(button("feedback = 'fx', feedbackSection = 'sfx'")->getFeedback(), nullptr);
    EXPECT_EQ(button("feedback = ''")->getFeedback(), nullptr);

    Button* none = button("feedback = 'missing', feedbackSection = 'particles'");
    EXPECT_EQ(none->getFeedback(), nullptr);
    // No effect has started in this test, so this is the panel, and any node added by the click
    // would replace it as last child.
    GameNode* before = m_root->getLastChild();
    none->click(1, 1);
    EXPECT_EQ(m_root->getLastChild(), before) << "no effect without a library";
    run("fx = nil");
}

} // namespace
} // namespace Ovra
