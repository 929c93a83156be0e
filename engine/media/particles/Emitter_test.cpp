// Emitters: how many particles they emit and when, where, how those move, and the quads and
// device calls they draw with.
#include "media/particles/Emitter.h"

#include "media/particles/DeviceLink.h"
#include "testing/ParticleKitTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace Ovra;
using namespace Ovra::Particles;
using namespace Ovra::Testing;

namespace {

// Hashes the raw bytes in pool order, so a single changed float bit or two swapped particles give
// another value. Particle is eight floats without padding, which leaves no undefined bytes to
// disturb the result.
uint64_t hashParticles(const Emitter& emitter)
{
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const Particle& particle : emitter.particles()) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&particle);
        for (std::size_t i = 0; i < sizeof(Particle); ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
    return hash;
}

} // namespace

TEST(ParticleEmitter, RateOverATimeGivesItsCount)
{
    struct Case
    {
        float rate;
        float step;
        int steps;
        int expected;
    };
    // Steps that are binary fractions add up exactly; 0.01 steps may be one off.
    const Case cases[] = {
        {128.0f, 1.0f / 64.0f, 64, 128}, // 2 a step
        {10.0f, 1.0f / 64.0f, 64, 10},   // less than one a step
        {1000.0f, 0.25f, 4, 1000},       // many in one step
        {100.0f, 0.01f, 100, 100},
    };
    for (const Case& c : cases) {
        // A life of 100 s outlasts each run, so the live count equals the number emitted. At 10 a
        // second a 1/64 s step owes 0.15625 of a particle; the carry first passes 1 at the seventh
        // step, and 64 steps add up to exactly 10.
        ParticleKit kit("{ name = 'a', rate = " + std::to_string(c.rate) +
                        ", life = 100, texture = {shape = 'disc'} }");
        auto emitter = kit.emitter("a");
        for (int i = 0; i < c.steps; ++i)
            step(*emitter, c.step);
        EXPECT_NEAR(emitter->particleCount(), c.expected, c.step == 0.01f ? 1 : 0) << c.rate << " a second";
        EXPECT_TRUE(emitter->hasLiveParticles());
    }
}

TEST(ParticleEmitter, BurstComesAtTheFirstEmittingStepOnly)
{
    ParticleKit kit("{ name = 'a', burst = 30, life = 10, texture = {shape = 'disc'} }");
    auto emitter = kit.emitter("a");
    EXPECT_FALSE(emitter->hasLiveParticles());
    // Only prepare runs here, so the particles are seen where they were emitted. The first call
    // takes its own point as the previous one, which puts the burst at exactly (5, 6).
    emitter->prepare(0.0f, 0.01f, 5.0f, 6.0f, 0.0f, true);
    EXPECT_EQ(emitter->particleCount(), 30);
    for (const Particle& p : emitter->particles()) {
        EXPECT_EQ(p.x, 5.0f);
        EXPECT_EQ(p.y, 6.0f);
    }
    emitter->move(0.0f, 0.01f);
    // Half a second passes, far less than the 10 s life, so a second burst would show as 60.
    for (int i = 0; i < 50; ++i)
        step(*emitter, 0.01f);
    EXPECT_EQ(emitter->particleCount(), 30);
}

TEST(ParticleEmitter, DurationEndsEmissionAndTheEmitterBurnsOut)
{
    // 0.5 s at 100 a second, each living exactly 1 s.
    ParticleKit kit("{ name = 'a', rate = 100, duration = 0.5, life = 1, texture = {shape = 'disc'} }");
    auto emitter = kit.emitter("a");
    // 1/64 is exact in binary: after 32 steps the emitter's age is exactly 0.5 and the emitting
    // part of the next step is clamped to 0.
    const float dt = 1.0f / 64.0f;
    int peak = 0;
    int i = 0;
    // This runs for at most 1 s. The first particle is born at 0.01 s and dies at 1.01 s, so none
    // is lost yet and the peak is everything emitted: 100 * 0.5 = 50.
    for (; i < 64 && emitter->particleCount() >= peak; ++i) {
        step(*emitter, dt);
        peak = std::max(peak, emitter->particleCount());
    }
    EXPECT_EQ(peak, 50);
    // The last one is born at 0.5 s and dies at 1.5 s.
    for (; i < 95; ++i)
        step(*emitter, dt);
    // 95 steps are 1.484 s and 97 are 1.516 s. Checking one step to either side of 1.5 s keeps
    // rounding of an age near 1 out of the result.
    EXPECT_TRUE(emitter->hasLiveParticles()) << "1.48 s";
    for (; i < 97; ++i)
        step(*emitter, dt);
    EXPECT_FALSE(emitter->hasLiveParticles()) << "1.52 s";
    // Runs on to about 3.1 s to show that emission does not start again once the emitter is empty.
    for (; i < 200; ++i)
        step(*emitter, dt);
    EXPECT_EQ(emitter->particleCount(), 0);
}

TEST(ParticleEmitter, NotEmittingAddsNothingAndKeepsTheBurst)
{
    ParticleKit kit("{ name = 'a', rate = 100, burst = 5, life = 10, texture = {shape = 'disc'} }");
    auto emitter = kit.emitter("a");
    // A full second without emitting must neither use up the burst nor build up a carry that the
    // first emitting step would then pay out.
    for (int i = 0; i < 20; ++i)
        step(*emitter, 0.05f, 0.0f, 0.0f, false);
    EXPECT_EQ(emitter->particleCount(), 0);
    step(*emitter, 0.05f);
    // The burst gives 5 and the rate another 100 * 0.05 = 5. As a float 0.05 lies slightly above
    // its decimal value, so the floor gives 5 and not 4.
    EXPECT_EQ(emitter->particleCount(), 5 + 5);
    for (int i = 0; i < 20; ++i)
        step(*emitter, 0.05f, 0.0f, 0.0f, false);
    // The ten from before live 10 s, so they outlast this further second.
    EXPECT_EQ(emitter->particleCount(), 10);
}

TEST(ParticleEmitter, EmissionSpreadsAlongTheWayFromTheLastPoint)
{
    // Standing particles, ten a step: one step from x = 0 to x = 100 lays them along the way.
    ParticleKit kit("{ name = 'a', rate = 640, life = 10, texture = {shape = 'disc'} }");
    auto emitter = kit.emitter("a");
    const float dt = 1.0f / 64.0f;
    // The first call has no earlier point to start from, so its ten particles all lie at the
    // origin.
    emitter->prepare(0.0f, dt, 0.0f, 0.0f, 0.0f, true);
    emitter->move(0.0f, dt);
    ASSERT_EQ(emitter->particleCount(), 10);
    emitter->prepare(0.0f, dt, 100.0f, 50.0f, 0.0f, true);
    emitter->move(0.0f, dt);
    ASSERT_EQ(emitter->particleCount(), 20);
    std::vector<float> xs;
    // New particles are appended, and none has died to be replaced by the last one, so the second
    // ten start at index 10.
    for (const Particle& p : emitter->particles().subspan(10)) {
        EXPECT_FLOAT_EQ(p.y, p.x / 2.0f);
        xs.push_back(p.x);
    }
    std::sort(xs.begin(), xs.end());
    // Particle k of the step is emitted k/10 of the way along, which gives x = 10, 20, ... 100:
    // the last one sits at the new point, none at the old one.
    for (std::size_t i = 0; i < xs.size(); ++i)
        EXPECT_NEAR(xs[i], 10.0f * static_cast<float>(i + 1), 0.01f) << i;
}

TEST(ParticleEmitter, ParticlesBornDuringAStepAreAsOldAsTheRestOfIt)
{
    // 4 a step of 1/64 s: born at 1/4, 2/4, 3/4 and the end of the step; speed 64 px/s.
    ParticleKit kit("{ name = 'a', rate = 256, speed = 64, life = 1, texture = {shape = 'disc'} }");
    auto emitter = kit.emitter("a");
    step(*emitter, 1.0f / 64.0f);
    ASSERT_EQ(emitter->particleCount(), 4);
    std::vector<float> xs;
    for (const Particle& p : emitter->particles())
        xs.push_back(p.x);
    std::sort(xs.begin(), xs.end());
    // Particle k is born k/256 s into the step and set back by 64 * k/256 = 0.25k px. The move
    // then adds a whole step's 1 px, leaving 1 - 0.25k: 0.75 for the first and 0 for the last.
    const std::vector<float> expected = {0.0f, 0.25f, 0.5f, 0.75f};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(xs[i], expected[i], 1e-5f);
}

TEST(ParticleEmitter, MoveAppliesSpeedGravityAndSpin)
{
    ParticleKit kit("{ name = 'a', burst = 1, speed = 10, direction = 90, gravity = {2, 4}, spin = 90, "
                    "life = 10, texture = {shape = 'disc'} }");
    auto emitter = kit.emitter("a");
    // Four steps make one second, so the speeds and the angle below are the per-second values. A
    // burst particle is born at the start of its step and has no set-back to account for.
    for (int i = 0; i < 4; ++i)
        step(*emitter, 0.25f);
    const Particle& p = emitter->particles()[0];
    // Semi-implicit Euler: v grows first, then x moves with the new v.
    EXPECT_NEAR(p.vx, 2.0f, 1e-4f);
    EXPECT_NEAR(p.vy, 14.0f, 1e-4f);
    // The speed after step n is 0.5n, so x is 0.125 * (1 + 2 + 3 + 4) = 1.25, where the exact
    // curve would give 1. Moving before adding gravity would give 0.75.
    EXPECT_NEAR(p.x, 2.0f * 0.25f * 0.25f * (1 + 2 + 3 + 4), 1e-4f);
    EXPECT_NEAR(p.y, 10.0f + 4.0f * 0.25f * 0.25f * (1 + 2 + 3 + 4), 1e-4f);
    // The file gives spin in degrees, the particle holds radians: 90 degrees a second for one
    // second is pi / 2.
    EXPECT_NEAR(p.angle, 3.14159265f / 2.0f, 1e-4f);
    EXPECT_NEAR(p.age, 0.1f, 1e-6f);
}

// A change here is a change in behaviour: explain it in the commit.
TEST(ParticleEmitter, FixedSeedGivesAPinnedStateAfterAHundredSteps)
{
    // Each range has two different ends and the spread is not zero, so each particle takes five
    // random numbers: life, speed, direction, spin and angle, in that order.
    const std::string emitters = "{ name = 'a', rate = 200, burst = 10, life = {0.5, 1.5}, speed = {20, 80}, "
                                 "direction = 270, spread = 90, gravity = {5, 60}, spin = {-90, 90}, "
                                 "angle = {0, 360}, texture = {shape = 'star'} }";
    const auto run = [&](int seed) {
        ParticleKit kit(emitters, seed);
        auto emitter = kit.emitter("a");
        // The emitter moves 3 px a step and pauses for steps 50 to 59, so the pinned state also
        // covers path emission and a gap.
        for (int i = 0; i < 100; ++i)
            step(*emitter, 1.0f / 60.0f, 3.0f * static_cast<float>(i), 0.0f, i < 50 || i >= 60);
        return std::make_pair(hashParticles(*emitter), emitter->particleCount());
    };
    const auto [hash, count] = run(42);
    EXPECT_EQ(count, 170);
    // Since the hash covers exact float bits, reordering the random draws in Emitter::emit or
    // regrouping its arithmetic changes this value even when the count stays at 170.
    EXPECT_EQ(hash, 14279695607736713768ull);
    // A second run with the same seed must match, so nothing may carry over from one kit to the
    // next; another seed must give another state.
    EXPECT_EQ(run(42).first, hash);
    EXPECT_NE(run(43).first, hash);
}

TEST(ParticleEmitter, NoAllocationOnceThePoolHasGrown)
{
    ParticleKit kit("{ name = 'a', rate = 300, burst = 50, life = {0.5, 1}, speed = 30, spread = 360, "
                    "texture = {shape = 'disc'} }");
    auto emitter = kit.emitter("a");
    // Two seconds of warm-up are twice the longest life, so births and deaths have evened out
    // before the pool and buffers are compared.
    for (int i = 0; i < 120; ++i) {
        step(*emitter, 1.0f / 60.0f);
        emitter->render();
    }
    const Particle* pool = emitter->particles().data();
    const int buffers = kit.device.vertexBuffersMade + kit.device.indexBuffersMade;
    for (int i = 0; i < 300; ++i) {
        step(*emitter, 1.0f / 60.0f);
        emitter->render();
        // An unchanged address means the vector did not reallocate: move shrinks it with resize,
        // which keeps the capacity for later births.
        ASSERT_EQ(emitter->particles().data(), pool) << i;
    }
    EXPECT_EQ(kit.device.vertexBuffersMade + kit.device.indexBuffersMade, buffers);
}

TEST(ParticleEmitter, QuadsAreWrittenInTheKitsVertexLayout)
{
    // One still particle, 10 px, opaque red: corners at +-5 around (20, 30).
    ParticleKit kit("{ name = 'a', burst = 1, life = 10, size = 10, color = {1, 0, 0, 1}, "
                    "texture = {shape = 'disc'} }");
    auto emitter = kit.emitter("a");
    // The burst does not depend on the step's length, so a step of 0 emits it, and with no move
    // the particle stays at exactly (20, 30).
    emitter->prepare(0.0f, 0.0f, 20.0f, 30.0f, 0.0f, true);
    emitter->render();
    ASSERT_EQ(kit.device.draws.size(), 1u);
    const auto& draw = kit.device.draws[0];
    ASSERT_EQ(draw.vertices.size(), 4u);
    // Each row is x, y, u, v, clockwise from the top-left corner.
    const float corners[4][4] = {{15, 25, 0, 0}, {25, 25, 1, 0}, {25, 35, 1, 1}, {15, 35, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        // A vertex takes 28 bytes: x, y, z and a constant 1 at 0, 4, 8 and 12, the colour at 16, u
        // and v at 20 and 24. Reading raw bytes catches a reordered field that access by name
        // would hide.
        const uint8_t* bytes = draw.firstQuadBytes.data() + 28 * i;
        float x, y, u, v, unused;
        std::memcpy(&x, bytes, 4);
        std::memcpy(&y, bytes + 4, 4);
        std::memcpy(&unused, bytes + 12, 4);
        std::memcpy(&u, bytes + 20, 4);
        std::memcpy(&v, bytes + 24, 4);
        EXPECT_EQ(x, corners[i][0]) << i;
        EXPECT_EQ(y, corners[i][1]) << i;
        EXPECT_EQ(u, corners[i][2]) << i;
        EXPECT_EQ(v, corners[i][3]) << i;
        EXPECT_EQ(unused, 1.0f);
        // Red in the low byte, alpha in the high one: FF 00 00 FF from the highest byte.
        EXPECT_EQ(bytes[16], 0xFF) << "red";
        EXPECT_EQ(bytes[17], 0x00) << "green";
        EXPECT_EQ(bytes[18], 0x00) << "blue";
        EXPECT_EQ(bytes[19], 0xFF) << "alpha";
    }
    EXPECT_EQ(draw.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
}

TEST(ParticleEmitter, TurnedParticlesTurnTheirCorners)
{
    ParticleKit kit("{ name = 'a', burst = 1, life = 10, size = 2, angle = 90, texture = {shape = 'disc'} }");
    auto emitter = kit.emitter("a");
    emitter->prepare(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, true);
    emitter->render();
    ASSERT_EQ(kit.device.draws.size(), 1u);
    // A quarter turn clockwise on the screen: the top-left corner goes to the top right.
    const auto& v = kit.device.draws[0].vertices;
    // With a half side of 1 and a 90 degree angle, c is 0 and s is 1, so corner 0 is (-c + s, -s -
    // c) = (1, -1). The tolerance is there because the float cosine of pi / 2 is not exactly 0.
    EXPECT_NEAR(v[0].x, 1.0f, 1e-6f);
    EXPECT_NEAR(v[0].y, -1.0f, 1e-6f);
    EXPECT_NEAR(v[1].x, 1.0f, 1e-6f);
    EXPECT_NEAR(v[1].y, 1.0f, 1e-6f);
}

TEST(ParticleEmitter, SizeAndColourFollowTheKeyPointsOverLife)
{
    ParticleKit kit("{ name = 'a', burst = 1, life = 1, size = {{0, 0}, {1, 100}}, "
                    "color = {{0, 0, 0, 0, 1}, {1, 1, 1, 1, 1}}, texture = {shape = 'disc'} }");
    auto emitter = kit.emitter("a");
    emitter->prepare(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, true);
    // Half of a 1 s life gives age 0.5, which falls in sample 128 of 256: a size near 50 and a
    // grey near 128. The tolerances below allow for where within the sample the tables were
    // evaluated.
    emitter->move(0.0f, 0.5f);
    emitter->render();
    ASSERT_EQ(kit.device.draws.size(), 1u);
    // Corner 1 is the top right, so its x is plus half the size.
    const QuadVertex& corner = kit.device.draws[0].vertices[1];
    EXPECT_NEAR(corner.x, 25.0f, 0.5f); // half of 50
    EXPECT_NEAR(corner.colour & 0xFF, 128u, 1u);
    EXPECT_EQ(corner.colour >> 24, 0xFFu);
}

TEST(ParticleEmitter, EachBlendModeSendsItsCodes)
{
    struct Case
    {
        const char* blend;
        int source;
        int destination;
        int useAlpha;
    };
    // The codes are plain numbers, so changing a device constant fails here as well as changing
    // the blend table.
    const Case cases[] = {
        {"blend", 4, 5, 1}, {"additive", 4, 1, 1}, {"additive_ignorealpha", 1, 1, 1},
        {"copy", 1, 0, 0},  {"multiply", 2, 0, 1},
    };
    for (const Case& c : cases) {
        ParticleKit kit(std::string("{ name = 'a', burst = 1, life = 1, blend = '") + c.blend +
                        "', texture = {shape = 'disc'} }");
        auto emitter = kit.emitter("a");
        step(*emitter, 0.01f);
        emitter->render();
        ASSERT_EQ(kit.device.draws.size(), 1u) << c.blend;
        EXPECT_EQ(kit.device.draws[0].blendSource, c.source) << c.blend;
        EXPECT_EQ(kit.device.draws[0].blendDestination, c.destination) << c.blend;
        EXPECT_EQ(kit.device.draws[0].renderStateAlpha, c.useAlpha) << c.blend;
        EXPECT_TRUE(kit.device.draws[0].picture) << c.blend;
    }
}

TEST(ParticleEmitter, DrawsMoreQuadsThanSixteenBitIndicesReachInSeveralCalls)
{
    ParticleKit kit("{ name = 'a', burst = 20000, life = 10, texture = {shape = 'disc'} }");
    auto emitter = kit.emitter("a");
    // This is the first call, so the whole burst is emitted at x = 7.
    step(*emitter, 0.01f, 7.0f, 0.0f);
    emitter->render();
    ASSERT_EQ(kit.device.draws.size(), 2u);
    // 20000 quads split into 16384 and 3616.
    EXPECT_EQ(kit.device.draws[0].vertices.size(), 4u * DeviceLink::MaxQuadsPerDraw);
    EXPECT_EQ(kit.device.draws[1].vertices.size(), 4u * (20000 - DeviceLink::MaxQuadsPerDraw));
    // The last quad of a full chunk has base 4 * 16383 = 65532 and its last corner is 65535, the
    // highest 16-bit index.
    EXPECT_EQ(kit.device.draws[0].indices.back(), 65535);
    for (const auto& draw : kit.device.draws)
        for (const QuadVertex& v : draw.vertices)
            ASSERT_NEAR(v.x, 7.0f, 16.0f + 1e-3f);
}

TEST(ParticleEmitter, DrawsNothingWithoutDeviceOrTexture)
{
    ParticleKit kit("{ name = 'a', burst = 3, life = 10, texture = {shape = 'disc'} }");
    auto emitter = kit.emitter("a");
    step(*emitter, 0.01f);
    // render looks the texture up by slot on each call, so it draws nothing while the textures are
    // gone and picks up the new ones without a new emitter.
    kit.file->destroyTextures();
    emitter->render();
    EXPECT_TRUE(kit.device.draws.empty());
    ASSERT_TRUE(kit.file->createTextures("test"));
    emitter->render();
    EXPECT_EQ(kit.device.draws.size(), 1u);

    kit.library.shutdown();
    // The emitter shares ownership of the file data and the device link, so giving up the kit's
    // handle does not end them.
    kit.file.reset(); // the emitter keeps what it needs
    emitter->render();
    // Stepping uses no device, so the three particles go on living after the shutdown.
    step(*emitter, 0.01f);
    EXPECT_EQ(kit.device.draws.size(), 1u);
    EXPECT_EQ(emitter->particleCount(), 3);
}

TEST(ParticleEmitter, BadStepsMoveNothing)
{
    ParticleKit kit(
        "{ name = 'a', rate = 100, burst = 1, speed = 10, life = 10, texture = {shape = 'disc'} }");
    auto emitter = kit.emitter("a");
    // A step of 0 emits the burst but nothing from the rate, leaving one particle to watch.
    step(*emitter, 0.0f);
    ASSERT_EQ(emitter->particleCount(), 1);
    for (float bad : {-1.0f, NAN, INFINITY}) {
        // usableStep turns each of these into 0: prepare then owes no particles and move returns
        // before touching any, so x stays exactly 0 despite the speed of 10.
        step(*emitter, bad);
        EXPECT_EQ(emitter->particleCount(), 1) << bad;
        EXPECT_EQ(emitter->particles()[0].x, 0.0f) << bad;
    }
}
