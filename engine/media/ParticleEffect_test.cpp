// Tests of the particle effect: its sub-steps and interpolated emission point, burn-out with
// "onFinished", the initial time, the emitter chosen by index or name, the description keys,
// its Lua class, and drawing through the particle device.
#include "media/ParticleEffect.h"

#include "lua/ObjectFactory.h"
#include "media/ParticleDevice.h"
#include "media/ParticleLibrary.h"
#include "media/ParticleManager.h"
#include "media/ResourceParticle.h"
#include "media/iParticleEmitter.h"
#include "render/BatchBuffer.h"
#include "render/Graphics.h"
#include "render/RecordingRenderer.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceSection.h"
#include "scene/GraphicsDrawContext.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/ScopedResourceHost.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace Ovra {
namespace {

using Ovra::testing::TempFolder;

// One prepare call as the emitter saw it, so a test can compare a frame's sub-steps one by one.
struct Step
{
    // The clock at the end of the whole frame, so the sub-steps of one frame share it: a 45 ms
    // frame records 0.045 five times.
    float time;
    // The share of the frame this step simulates; the shares of one frame add up to the frame
    // after the time factor.
    float seconds;
    float x;
    float y;
    bool emitting;
};

// Keeps every step; whether particles live is the test's to say.
class RecordingEmitter : public iParticleEmitter
{
public:
    // The z coordinate is checked here rather than recorded, since the effect emits in a plane and
    // hands over 0 for it.
    void prepare(float time, float step, float x, float y, float z, bool emitting) override
    {
        EXPECT_EQ(z, 0.0f);
        steps.push_back({time, step, x, y, emitting});
    }
    // Checks the pairing of the two calls: a move must carry the same clock and length as the
    // prepare just before it. A prepare has to come first, as steps.back() needs a non-empty list.
    void move(float time, float step) override
    {
        EXPECT_EQ(time, steps.back().time);
        EXPECT_EQ(step, steps.back().seconds);
        ++moves;
    }
    void render() override { ++renders; }
    // Drives the burn-out watch: a test sets the flag to true for a frame and back to false, which
    // starts the wait for the end.
    bool hasLiveParticles() const override { return live; }
    int particleCount() const override { return live ? 3 : 0; }

    std::vector<Step> steps;
    int moves = 0;
    int renders = 0;
    bool live = false;
};

// A library of a real file whose emitters are recording ones.
class RecordingLibrary : public ParticleLibrary
{
public:
    using ParticleLibrary::ParticleLibrary;
    // Hands out a fresh recorder for a name the loaded file has and null for another, so the
    // effect meets a real library's refusals while its steps stay visible to the test.
    std::shared_ptr<iParticleEmitter> createEmitter(const utf8string& name) const override
    {
        if (!hasEmitter(name))
            return nullptr;
        made.push_back(name.bytes());
        last = std::make_shared<RecordingEmitter>();
        return last;
    }
    mutable std::vector<std::string> made;
    // The newest emitter, shared with the effect that plays it, so its records outlive the
    // effect's own pointer. Mutable because createEmitter is const.
    mutable std::shared_ptr<RecordingEmitter> last;
};

// The order gives the zero-based indices the tests use: smoke 0, spark 1, ring 2. Smoke, as the
// first, is also what an effect falls back to, and spark's burst of 5 is the particle and quad
// count expected when drawing.
const char* const kEffectEmitters = R"(particles = { version = 1, emitters = {
    { name = "smoke", life = 1, rate = 10, texture = { shape = "soft_dot", size = 16 } },
    { name = "spark", life = 0.5, burst = 5, texture = { shape = "star", size = 8 } },
    { name = "ring", life = 0.5, burst = 3, duration = 0.02, texture = { shape = "disc", size = 8 } },
} })";

// The test's resource manager as the one descriptions reach.
class EffectHost : public ScopedResourceHost
{
public:
    ResourceManager* getCurrentResourceManager() const override { return resources; }
    std::shared_ptr<ParticleManager> getResourceParticleManager() const override { return manager; }
    // Not owned: the tests declare their ResourceManager before the host, so it is destroyed after
    // the host that points at it.
    ResourceManager* resources = nullptr;
    std::shared_ptr<ParticleManager> manager;
};

// Joins a Lua state, a recording renderer and a library loaded from a temporary file. Tests get
// effects either straight from C++ through playing() or from a Lua description through make();
// both kinds are kept in one list until TearDown.
class ParticleEffectTest : public Testing::ClassBridgeFixture
{
protected:
    // The order matters: the base sets up the Lua state the factory is built on, the renderer is
    // initialised before the particle manager takes it, and the file is written before the library
    // loads it.
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        ASSERT_EQ(renderer->init(), 0);
        manager->init(renderer);
        folder.write("fx.particles", kEffectEmitters);
        library = std::make_shared<RecordingLibrary>(manager);
        ASSERT_EQ(library->load(folder / "fx.particles"), 0);
        factory = std::make_unique<ObjectFactory>(m_state.get());
        factory->registerFactory("ParticleEffect", std::make_shared<ParticleEffect::_Factory>());
    }
    // Lets go in the reverse order: the effects first, as they use the library and the Lua state,
    // and the base with that state last.
    void TearDown() override
    {
        effects.clear();
        factory.reset();
        library.reset();
        ClassBridgeFixture::TearDown();
    }

    // A playing effect of the recording library, its emission point at (x, y).
    ParticleEffect& playing(const char* emitter = "smoke", float x = 0, float y = 0)
    {
        SmartPtr<ParticleEffect> effect(new ParticleEffect(library, utf8string(emitter)));
        effect->setEmitterLocation(x, y);
        effect->play();
        EXPECT_TRUE(effect->isPlaying());
        effects.push_back(effect);
        return *effect;
    }
    // Follows the latest play of any effect on this library, so it must be called after a play,
    // and a second playing() call makes it mean the second effect's emitter.
    RecordingEmitter& emitter() { return *library->last; }

    // An effect made by the factory from the description, kept as the global "fx".
    ParticleEffect* make(const char* description)
    {
        SmartPtr<ParticleEffect> effect = factory->createAs<ParticleEffect>(eval(description));
        EXPECT_TRUE(effect) << description;
        if (!effect)
            return nullptr;
        // Each call replaces the global, so scripts reach the newest effect only; earlier ones
        // stay alive through the list.
        m_state->getGlobal("fx") = effect->getLuaObject();
        effects.push_back(effect);
        return effect.get();
    }

    TempFolder folder;
    std::shared_ptr<RecordingRenderer> renderer = std::make_shared<RecordingRenderer>();
    std::shared_ptr<ParticleManager> manager = std::make_shared<ParticleManager>();
    std::shared_ptr<RecordingLibrary> library;
    std::unique_ptr<ObjectFactory> factory;
    // Holds a reference to each effect made, which keeps the plain references and pointers
    // returned by the helpers valid; growing the list moves the smart pointers, not the effects.
    std::vector<SmartPtr<ParticleEffect>> effects;
};

TEST_F(ParticleEffectTest, FramesAreSteppedWholeOrInHundredthsWithTheEmissionSpreadAlongTheWay)
{
    struct Case
    {
        const char* what;
        int frameMs;
        float moveX;
        bool emitting;
        float timeFactor;
        std::vector<Step> expected; // time is the clock before the frame plus the frame
    };
    // A frame is cut for two reasons, its length or a jump of the point. 40 ms is still one step
    // while 45 ms becomes 4 x 0.01 + 0.005. With a jump, the point advances evenly by step count
    // and not by time: 16 ms over 20 px gives x = 10 after the 0.01 step and x = 20 after the
    // 0.006 step.
    const std::vector<Case> cases = {
        {"40 ms, still: one step", 40, 0, true, 1, {{0.04f, 0.04f, 0, 0, true}}},
        {"45 ms: four hundredths and the rest",
         45,
         0,
         true,
         1,
         {{0.045f, 0.01f, 0, 0, true},
          {0.045f, 0.01f, 0, 0, true},
          {0.045f, 0.01f, 0, 0, true},
          {0.045f, 0.01f, 0, 0, true},
          {0.045f, 0.005f, 0, 0, true}}},
        {"70 ms: seven hundredths, no empty eighth", 70, 0, true, 1,
         std::vector<Step>(7, Step{0.07f, 0.01f, 0, 0, true})},
        {"16 ms, moved 20 px: the midpoint and the end",
         16,
         20,
         true,
         1,
         {{0.016f, 0.01f, 10, 0, true}, {0.016f, 0.006f, 20, 0, true}}},
        {"16 ms, moved 8 px: one step at the end", 16, 8, true, 1, {{0.016f, 0.016f, 8, 0, true}}},
        {"emitting off: the jump is not spread", 16, 20, false, 1, {{0.016f, 0.016f, 20, 0, false}}},
        {"time factor 2: 20 ms is one step of 0.04", 20, 0, true, 2, {{0.04f, 0.04f, 0, 0, true}}},
    };
    for (const Case& c : cases) {
        ParticleEffect& effect = playing();
        effect.setTimeFactor(c.timeFactor);
        effect.setEmitting(c.emitting);
        // A first frame settles the point the next one moves from.
        effect.tick(10);
        // The settling frame has already moved the clock, to 0.01 or to 0.02 at time factor 2, so
        // expected times are counted from here.
        const float before = static_cast<float>(effect.getClock());
        emitter().steps.clear();
        effect.setEmitterLocation(c.moveX, 0);
        effect.tick(c.frameMs);
        const std::vector<Step>& steps = emitter().steps;
        ASSERT_EQ(steps.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& e = c.expected[i];
            EXPECT_NEAR(steps[i].time, before + e.time, 1e-6) << c.what << " step " << i;
            EXPECT_NEAR(steps[i].seconds, e.seconds, 1e-6) << c.what << " step " << i;
            EXPECT_FLOAT_EQ(steps[i].x, e.x) << c.what << " step " << i;
            EXPECT_FLOAT_EQ(steps[i].y, e.y) << c.what << " step " << i;
            EXPECT_EQ(steps[i].emitting, e.emitting) << c.what << " step " << i;
        }
        // The step list was cleared after the settling frame but the move counter was not; the
        // extra one is that frame's single step. Equality shows that each prepare was followed by
        // exactly one move.
        EXPECT_EQ(emitter().moves, static_cast<int>(emitter().steps.size()) + 1) << c.what;
    }
}

TEST_F(ParticleEffectTest, AStalledFrameOrAWildTimeFactorSimulatesAtMostTenSeconds)
{
    ParticleEffect& effect = playing();
    effect.tick(3600 * 1000);
    // The hour is held to 10000 ms, which in steps of 10 ms makes 1000 steps.
    EXPECT_EQ(emitter().steps.size(), static_cast<size_t>(ParticleEffect::MaxInitialTimeMs / 10));
    // Pairs of the factor asked for and the factor kept. The not-a-number case must come back as
    // 0, because a NaN kept as it is would compare unequal to everything and spoil each later
    // step.
    const std::vector<std::pair<float, float>> factors = {
        {1e30f, ParticleEffect::MaxTimeFactor}, {-2.0f, 0.0f}, {std::nanf(""), 0.0f}, {1.3f, 1.3f}};
    for (const auto& [asked, held] : factors) {
        effect.setTimeFactor(asked);
        EXPECT_EQ(effect.getTimeFactor(), held) << asked;
    }
    // Stopped in time: a frame steps the emitter by nothing.
    effect.setTimeFactor(0.0f);
    emitter().steps.clear();
    effect.tick(16);
    ASSERT_EQ(emitter().steps.size(), 1u);
    EXPECT_EQ(emitter().steps[0].seconds, 0.0f);
}

TEST_F(ParticleEffectTest, TheFirstFrameAfterPlayStartsAtThePointWithoutSpreading)
{
    ParticleEffect& effect = playing("smoke", 100, 40);
    effect.tick(16);
    // The point lies over 100 px from the default (0, 0), far more than MaxJump; a single step
    // shows that play forgets the earlier point instead of emitting along a line from the origin.
    ASSERT_EQ(emitter().steps.size(), 1u);
    EXPECT_FLOAT_EQ(emitter().steps[0].x, 100);
    // Emitting off then on: the point it was switched back on at is where spreading starts.
    effect.setEmitting(false);
    effect.setEmitterLocation(200, 40);
    effect.tick(16);
    effect.setEmitting(true);
    effect.setEmitterLocation(300, 40);
    emitter().steps.clear();
    effect.tick(16);
    // The point jumped 100 px since the last frame, which would normally give two steps with the
    // first at x = 250. One step at 300 shows that the frame spent with emission off restarted the
    // spreading.
    ASSERT_EQ(emitter().steps.size(), 1u);
    EXPECT_FLOAT_EQ(emitter().steps[0].x, 300);
}

TEST_F(ParticleEffectTest, OnFinishedFiresOnTheFirstFramePastAHundredMsWithoutParticles)
{
    ParticleEffect* effect = make("{ class = 'ParticleEffect' }");
    ASSERT_TRUE(effect);
    // Counts the calls and keeps the self argument, so the test can tell that the callback ran
    // once and received this very effect.
    run("finished = 0 fx.onFinished = function(self, target) finished = finished + 1 seen = self end");
    effect->setLibrary(library);
    effect->setEmitterByName("spark");
    effect->play();
    // Possible only after play, which creates the emitter. This one frame with particles puts the
    // last sighting at 0.01 on the clock; without it the burn-out would never be armed.
    emitter().live = true;
    effect->tick(10);
    emitter().live = false;
    // 10 frames of 10 ms: 100 ms since the last particle is not yet past it.
    for (int i = 0; i < 10; ++i)
        effect->tick(10);
    EXPECT_EQ(eval("finished").toNumber(), 0);
    EXPECT_TRUE(effect->isPlaying());
    EXPECT_FALSE(effect->isObsolete());
    // The clock reaches 0.12 here, 110 ms after the last sighting at 0.01, and is the first to
    // exceed the limit of 100 ms; the frame before stood at 0.11, exactly on it.
    effect->tick(10);
    EXPECT_EQ(eval("finished").toNumber(), 1);
    EXPECT_TRUE(eval("seen == fx").toBool());
    EXPECT_TRUE(effect->isObsolete());
    EXPECT_FALSE(effect->isPlaying());
    EXPECT_FALSE(effect->getEmitter());
    // Stopped: later frames call nothing more.
    effect->tick(500);
    EXPECT_EQ(eval("finished").toNumber(), 1);
    run("seen = nil");
}

TEST_F(ParticleEffectTest, AnEffectKeptAfterItsEndOrThatNeverHadParticlesStaysInTheTree)
{
    ParticleEffect& kept = playing("spark");
    kept.setRemoveWhenFinished(false);
    emitter().live = true;
    kept.tick(10);
    emitter().live = false;
    // A single long frame is enough: the clock goes from 0.01 to 0.21, 200 ms past the last
    // particle.
    kept.tick(200);
    EXPECT_FALSE(kept.isPlaying());
    EXPECT_FALSE(kept.isObsolete());

    ParticleEffect& never = playing("spark");
    // Five seconds pass without a particle, but the time of the last sighting is still negative,
    // so there is nothing to measure the burn-out from and the effect goes on playing.
    for (int i = 0; i < 100; ++i)
        never.tick(50);
    EXPECT_TRUE(never.isPlaying());
    EXPECT_FALSE(never.isObsolete());
}

TEST_F(ParticleEffectTest, InitialTimeIsMillisecondsSimulatedAtOnceOnlyWhilePlaying)
{
    ParticleEffect& effect = playing();
    effect.addInitialTime(250);
    EXPECT_NEAR(effect.getClock(), 0.25, 1e-9);
    EXPECT_EQ(emitter().steps.size(), 25u);
    // A script's large value stays a bounded pre-run.
    effect.addInitialTime(1000000);
    EXPECT_NEAR(effect.getClock(), 0.25 + ParticleEffect::MaxInitialTimeMs / 1000.0, 1e-9);
    // The million milliseconds are held to 10000, adding 1000 steps to the first 25 and bringing
    // the clock to 10.25. The negative amount that follows must leave that value alone.
    EXPECT_EQ(emitter().steps.size(), 25u + ParticleEffect::MaxInitialTimeMs / 10);
    effect.addInitialTime(-50);
    EXPECT_NEAR(effect.getClock(), 10.25, 1e-9);

    // Before play it is noted, and play starts the clock afresh.
    SmartPtr<ParticleEffect> later(new ParticleEffect(library));
    later->addInitialTime(300);
    EXPECT_NEAR(later->getClock(), 0.3, 1e-9);
    later->play();
    EXPECT_EQ(later->getClock(), 0.0);
    // The previous emitter holds over a thousand steps, so an empty list proves both that play
    // made a new one and that the noted 300 ms were not simulated on it.
    EXPECT_TRUE(emitter().steps.empty());
}

TEST_F(ParticleEffectTest, EmitterByIndexOrNameOnlyFromTheLibrarysEmitters)
{
    struct Case
    {
        const char* description;
        const char* emitter;
    };
    // Numbers count from zero and strings are names, under either key. Whatever selects no emitter
    // (an unknown name, 3 in a library of three, a negative, 0/0 which is not a number, a boolean)
    // leaves the first one, smoke.
    const Case cases[] = {
        {"{ class = 'ParticleEffect' }", "smoke"},
        {"{ class = 'ParticleEffect', emitter = 2 }", "ring"},
        {"{ class = 'ParticleEffect', default = 1 }", "spark"},
        {"{ class = 'ParticleEffect', emitter = 'spark' }", "spark"},
        {"{ class = 'ParticleEffect', emitter = 'fog' }", "smoke"},
        {"{ class = 'ParticleEffect', emitter = 3 }", "smoke"},
        {"{ class = 'ParticleEffect', emitter = -1 }", "smoke"},
        {"{ class = 'ParticleEffect', emitter = 0/0 }", "smoke"},
        {"{ class = 'ParticleEffect', emitter = true }", "smoke"},
    };
    ResourceManager resources(m_state.get());
    auto resource = std::make_shared<ResourceParticle>();
    resource->setName("fx");
    resource->setFile("fx.particles");
    resources.obtainSection("effects")->add(resource);
    EffectHost host;
    host.addArchive("test", folder.path(), false);
    host.resources = &resources;
    host.manager = manager;
    for (const Case& c : cases) {
        // Position 1 is just behind the opening brace, so the library keys join the case's own in
        // one table: "{ library = 'fx', section = 'effects', class = ...".
        const std::string description =
            std::string(c.description).insert(1, " library = 'fx', section = 'effects',");
        ParticleEffect* effect = make(description.c_str());
        ASSERT_TRUE(effect);
        ASSERT_TRUE(effect->getLibrary()) << description;
        EXPECT_EQ(effect->getEmitterName(), c.emitter) << description;
    }
    // Out of range or unknown after construction: unchanged.
    ParticleEffect effect(library, 1);
    EXPECT_EQ(effect.getEmitterName(), "spark");
    effect.setEmitterByIndex(7);
    effect.setEmitterByName("fog");
    EXPECT_EQ(effect.getEmitterName(), "spark");
    // No library: no emitter, and play stays stopped.
    ParticleEffect bare;
    bare.setEmitterByIndex(0);
    bare.play();
    EXPECT_FALSE(bare.isPlaying());
    // A library whose resource is missing leaves the effect without one.
    ParticleEffect* missing = make("{ class = 'ParticleEffect', particle = 'nothing', play = true }");
    // The effect itself is still created; only its library is absent, so "play = true" has no
    // emitter to start and leaves it stopped.
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->getLibrary());
    EXPECT_FALSE(missing->isPlaying());
}

TEST_F(ParticleEffectTest, DescriptionKeysAndTheLuaClass)
{
    ResourceManager resources(m_state.get());
    auto resource = std::make_shared<ResourceParticle>();
    resource->setName("fx");
    resource->setFile("fx.particles");
    resources.obtainSection("effects")->add(resource);
    EffectHost host;
    host.addArchive("test", folder.path(), false);
    host.resources = &resources;
    host.manager = manager;

    // "fx:effects" names resource and section in one string, in place of a separate "section" key.
    // The sprite's keys and the unknown "hint" are mixed in to show that each reaches its own
    // reader.
    ParticleEffect* effect =
        make("{ class = 'ParticleEffect', particle = 'fx:effects', emitter = 'spark', play = true,"
             "  removeWhenFinished = false, x = 30, alpha = 0.5, hint = 'kept' }");
    ASSERT_TRUE(effect);
    EXPECT_TRUE(effect->isPlaying());
    EXPECT_FALSE(effect->getRemoveWhenFinished());
    EXPECT_FLOAT_EQ(effect->getX(), 30);
    EXPECT_FLOAT_EQ(effect->getAlpha(), 0.5f);
    // The effect's own keys are not copied into its table, so "play" stays the method.
    EXPECT_EQ(eval("type(fx.play)").toString(), "function");
    EXPECT_TRUE(eval("fx.start == fx.play").toBool());
    EXPECT_EQ(eval("fx.hint").toString(), "kept");
    EXPECT_TRUE(eval("fx.removeWhenFinished == nil").toBool());

    run("fx:stop()");
    EXPECT_FALSE(effect->isPlaying());
    run("fx:start()");
    EXPECT_TRUE(effect->isPlaying());
    run("fx:addInitialTime(120)");
    // Exactly 0.12, because the stop and start just before reset the clock.
    EXPECT_NEAR(effect->getClock(), 0.12, 1e-6);
    const std::string text = effect->toString().bytes();
    EXPECT_NE(text.find(" Num:"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 2), "; ") << text;
    // A call without an effect as self does nothing.
    run("local ok = pcall(fx.play, {})");
    EXPECT_TRUE(effect->isPlaying());
}

TEST_F(ParticleEffectTest, EmitterLocationSetterMovesOnlyEffectsAndTheAxesAsked)
{
    ParticleEffect& effect = playing("smoke", 5, 6);
    ParticleEffect::setEmitterLocation(&effect, 50, 60, true, false);
    EXPECT_FLOAT_EQ(effect.getEmissionX(), 50);
    EXPECT_FLOAT_EQ(effect.getEmissionY(), 6);
    ParticleEffect::setEmitterLocation(&effect, 70, 80, false, true);
    EXPECT_FLOAT_EQ(effect.getEmissionX(), 50);
    EXPECT_FLOAT_EQ(effect.getEmissionY(), 80);
    GameNode plain;
    ParticleEffect::setEmitterLocation(&plain, 1, 1, true, true);
    ParticleEffect::setEmitterLocation(nullptr, 1, 1, true, true);
    // The static setter takes any node, and one that is not an effect must keep its place rather
    // than be moved instead; null is accepted too.
    EXPECT_FLOAT_EQ(plain.getX(), 0);
}

TEST_F(ParticleEffectTest, TheKitsParticlesAreDrawnInTheEffectsPlaceOnlyWhilePlaying)
{
    // A plain library instead of the recording one, since the recorder's render only counts calls
    // and would leave no quads to look at.
    auto real = std::make_shared<ParticleLibrary>(manager);
    ASSERT_EQ(real->load(folder / "fx.particles"), 0);
    SmartPtr<GameNode> root(new GameNode("root"));
    auto* effect = new ParticleEffect(real, utf8string("spark"));
    GameNode::linkAsLastChild(effect, root.get());
    effect->setX(200);
    effect->setY(100);
    // Draws the tree for one frame and returns the number of quads and the leftmost vertex. A quad
    // is four vertices, and firstVertex is each entry's offset in its buffer. With nothing drawn
    // the second value stays at 1e9, so it means something only when quads were found.
    const auto draw = [&] {
        std::shared_ptr<Graphics> g = renderer->getScreenGraphics();
        GraphicsDrawContext context(g);
        EXPECT_TRUE(context.beginFrame());
        GameNode::drawNodeTree(root.get(), context);
        int quads = 0;
        float minX = 1e9f;
        for (int i = 0; i < g->getEntryCount(); ++i) {
            const GraphicsEntry& e = g->getEntry(i);
            quads += e.vertexCount / 4;
            for (int v = 0; v < e.vertexCount; ++v)
                minX = std::min(minX, e.vertexBuffer->vertices()[e.firstVertex + v].x);
        }
        context.endFrame();
        return std::make_pair(quads, minX);
    };
    EXPECT_EQ(draw().first, 0);
    effect->play();
    effect->tick(10);
    // One 10 ms frame releases spark's whole burst of 5, and each particle becomes one quad.
    ASSERT_EQ(effect->getParticleCount(), 5);
    const auto [quads, minX] = draw();
    EXPECT_EQ(quads, 5);
    // The burst leaves the emission point at the effect's origin; the quads are around it.
    EXPECT_GT(minX, 150.0f);
    // The device holds the graphics only during a draw; a pointer left behind would refer to a
    // frame that has ended.
    EXPECT_FALSE(manager->getDevice()->getGraphics());
    effect->stop();
    EXPECT_EQ(draw().first, 0);
}

} // namespace
} // namespace Ovra
