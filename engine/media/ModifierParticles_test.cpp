// Tests of the particle modifier: effects started at every cycle end as children of the
// client, the first emitter by default, the client looked up, no effects after a finish from
// outside, the text form; and location modifiers moving an effect's emitter instead of the node.
#include "media/ModifierParticles.h"

#include "media/ParticleEffect.h"
#include "media/ParticleLibrary.h"
#include "media/ParticleManager.h"
#include "modifiers/ModifierFollow.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierLocationLine.h"
#include "render/RecordingRenderer.h"
#include "testing/ModifierTesting.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ovra {
namespace {

using Log = std::vector<std::string>;

// "smoke" comes first and serves as the default emitter; tests that want to see a name respected
// ask for "spark".
const char* const kTwoEmitters = R"(particles = { version = 1, emitters = {
    { name = "smoke", life = 1, rate = 10, texture = { shape = "soft_dot", size = 16 } },
    { name = "spark", life = 0.5, burst = 5, texture = { shape = "star", size = 8 } },
} })";

// Runs modifiers in a tree by fixed steps, with a library loaded straight from a file and a client
// node that collects the effects, so no resource manager or scene is needed.
class ModifierParticlesTest : public Testing::ModifierFixture
{
protected:
    void SetUp() override
    {
        ModifierFixture::SetUp();
        ParticleEffect::registerLuaClass(m_state.get());
        ASSERT_EQ(renderer->init(), 0);
        // The manager gets its renderer before the library is made on it and loads its emitters.
        manager->init(renderer);
        folder.write("fx.particles", kTwoEmitters);
        library = std::make_shared<ParticleLibrary>(manager);
        ASSERT_EQ(library->load(folder / "fx.particles"), 0);
        client = new GameNode("client");
    }
    // The nodes go before the Lua state is checked.
    void TearDown() override
    {
        // The client goes first because its children are effects that use the library, and all of
        // them must be gone before the base fixture takes the Lua state down.
        client.reset();
        library.reset();
        ModifierFixture::TearDown();
    }

    // The emitter names of the client's children, all of them playing effects at (x, y).
    Log effects(float x, float y)
    {
        // Goes through the children in order and checks each effect on the way, so a wrong
        // position or a stopped effect fails the calling test even if that test only looks at the
        // count.
        Log names;
        for (GameNode* child = client->getFirstChild(); child; child = child->getSibling()) {
            auto* effect = dynamic_cast<ParticleEffect*>(child);
            if (!effect)
                continue;
            EXPECT_TRUE(effect->isPlaying());
            EXPECT_FLOAT_EQ(effect->getX(), x);
            EXPECT_FLOAT_EQ(effect->getY(), y);
            names.push_back(effect->getEmitterName().bytes());
        }
        return names;
    }

    Ovra::testing::TempFolder folder;
    std::shared_ptr<RecordingRenderer> renderer = std::make_shared<RecordingRenderer>();
    std::shared_ptr<ParticleManager> manager = std::make_shared<ParticleManager>();
    std::shared_ptr<ParticleLibrary> library;
    SmartPtr<GameNode> client;
};

TEST_F(ModifierParticlesTest, EffectStartsAtEveryCycleEndAsAChildOfTheClient)
{
    auto particles = ModifierParticles::create(client, library, "spark", 4, 5, 300, 0);
    EXPECT_EQ(particles->getDuration(), 300);
    EXPECT_EQ(particles->getRepeatCount(), 0);
    m_tree->atEnd(particles);
    // One step covers several cycles: they end at 300, 600 and 900 ms, so three effects start
    // within a single update and 100 ms of the fourth cycle have passed.
    step(1000);
    EXPECT_EQ(effects(4, 5), (Log{"spark", "spark", "spark"}));
    // The time now stands at 1200 ms, exactly the end of the fourth cycle.
    step(200);
    EXPECT_EQ(effects(4, 5).size(), 4u);
    EXPECT_FALSE(particles->isFinished()) << "a repeat count of 0 never ends";
}

TEST_F(ModifierParticlesTest, OneEffectOfTheFirstEmitterAtOnce)
{
    // This constructor sets one cycle of 0 ms and takes the emitter name from the library.
    auto particles = std::make_shared<ModifierParticles>(library, 1, 2);
    EXPECT_EQ(particles->getEmitterName(), "smoke");
    particles->setClient(client);
    // The probe follows in the sequence and logs the time it is given: "next:16" means that the
    // modifier used none of the 16 ms step.
    m_tree->atEnd(particles)->atEnd(Testing::makeProbe("next", -1, &m_log));
    step(16);
    EXPECT_EQ(effects(1, 2), (Log{"smoke"}));
    EXPECT_TRUE(particles->isFinished());
    EXPECT_EQ(m_log, (Log{"next:16"}));
    // An empty name passed to create falls back in the same way, and a null library leaves the
    // name empty.
    EXPECT_EQ(ModifierParticles::create(client, library, "", 0, 0, 0, 1)->getEmitterName(), "smoke");
    EXPECT_EQ(std::make_shared<ModifierParticles>(nullptr, 0, 0)->getEmitterName(), "");
}

TEST_F(ModifierParticlesTest, ClientIsLookedUpAndWithoutOneTheEffectIsDiscarded)
{
    // Only the group has a client. The modifier inside it must find that one, while the orphan,
    // placed directly in the tree, has nowhere to look.
    auto group = m_tree->addGroup("g");
    group->setClient(client);
    auto found = std::make_shared<ModifierParticles>(1, 0, library, "spark", 0, 0);
    group->add(found);
    auto orphan = std::make_shared<ModifierParticles>(1, 0, library, "spark", 0, 0);
    m_tree->atEnd(orphan);
    step(16);
    EXPECT_EQ(found->getClient(), client);
    // Both modifiers ran, but only one effect arrived: that of the orphan was released when no
    // client took it.
    EXPECT_EQ(effects(0, 0), (Log{"spark"}));
    EXPECT_TRUE(orphan->isFinished());
}

TEST_F(ModifierParticlesTest, FinishedFromOutsideStartsNoFurtherEffect)
{
    auto particles = ModifierParticles::create(client, library, "smoke", 0, 0, 300, 5);
    m_tree->atEnd(particles);
    // The first effect starts at 300 ms, and the second cycle is 100 ms old when the modifier is
    // finished.
    step(400);
    particles->finish();
    // Left alone, the modifier would have started further effects at 600, 900 and 1200 ms;
    // finishing must neither start one itself nor let these follow.
    step(1000);
    EXPECT_EQ(effects(0, 0).size(), 1u);
}

TEST_F(ModifierParticlesTest, TextNamesTheLibraryAndTheEmitter)
{
    auto particles = ModifierParticles::create(client, library, "spark", 0, 0, 300, 1);
    const std::string text = particles->toString().bytes();
    // Only the end of the text is compared, because the part before it belongs to the base class.
    const std::string tail = "Lib: " + library->toString().bytes() + " Emitter: spark";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
    const std::string bare = std::make_shared<ModifierParticles>(nullptr, 0, 0)->toString().bytes();
    // The 15 characters are "Lib: " and " Emitter: " with nothing filled in, the text for a null
    // library and an empty name.
    EXPECT_EQ(bare.substr(bare.size() - 15), "Lib:  Emitter: ") << bare;
}

TEST_F(ModifierParticlesTest, LocationModifiersMoveTheEmitterWithTheEffectsSetter)
{
    // The effect is given a place of its own, away from the flight's path, so that a move of the
    // node would show.
    SmartPtr<ParticleEffect> effect(new ParticleEffect(library, utf8string("smoke")));
    client->adoptChild(effect.get());
    effect->setLocation(7, 8);
    // The trail's flight: at its middle the emitter is at (512, 400).
    auto flight = makeModifierFollow(effect, nullptr, PointF{160, 440}, PointF{0, -50}, PointF{864, 410},
                                     PointF{0, -50}, 100);
    // The setter replaces the place the modifier writes to: the same flight now changes the
    // emission point and leaves the node's location alone.
    flight->setLocationSetter(&ParticleEffect::setEmitterLocation);
    m_tree->atEnd(flight);
    // Half of the 100 ms flight; the expected x of 512 is the mean of 160 and 864.
    step(50);
    EXPECT_FLOAT_EQ(effect->getEmissionX(), 512.0f);
    EXPECT_FLOAT_EQ(effect->getEmissionY(), 400.0f);
    EXPECT_FLOAT_EQ(effect->getX(), 7.0f) << "the node stays";
    EXPECT_FLOAT_EQ(effect->getY(), 8.0f);

    // Any other node is left alone by that setter.
    auto line = makeModifierMoveX(client, 100.0f, 100);
    // The client is a plain node and no particle effect, so the move to x = 100 runs its full time
    // without changing it.
    line->setLocationSetter(&ParticleEffect::setEmitterLocation);
    m_tree->atEnd(line);
    step(100);
    EXPECT_FLOAT_EQ(client->getX(), 0.0f);
    GameNode::destroyChildren(client.get());
}

} // namespace
} // namespace Ovra
