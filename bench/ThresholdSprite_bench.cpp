// A threshold sprite regenerating its 256 x 256 working image from its source and mask (the
// progress alternates between two levels, so every draw regenerates), against a plain loop
// doing the same threshold test over raw arrays of the same size. The two alternate within
// each iteration; the counters are
// - x_raw: regeneration time over the plain loop's, judged against x_raw_goal (at most 1.3);
// - allocs_per_regeneration: heap allocations of one regeneration (the goal is none).
#include "lua/LuaHost.h"
#include "lua/LuaSharedHandle.h"
#include "lua/LuaState.h"
#include "render/Image.h"
#include "render/ImageData.h"
#include "render/ImageFrame.h"
#include "render/RecordingRenderer.h"
#include "resources/Mask.h"
#include "scene/SceneHost.h"
#include "sprites/ThresholdSprite.h"

#include "FrameTiming.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace Ovra;

constexpr int kSide = 256;
constexpr int kPixels = kSide * kSide;
constexpr double kGoal = 1.3;

// The fixed seed gives the same mask in every run, so timings of different runs compare the same
// work.
std::vector<uint8_t> greys()
{
    std::vector<uint8_t> values(kPixels);
    uint32_t seed = 12345;
    for (uint8_t& value : values) {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of a multiply-and-add generator repeat quickly (with both constants odd,
        // the lowest just alternates), so the value comes from the top byte.
        value = static_cast<uint8_t>(seed >> 24);
    }
    return values;
}

struct Fixture
{
    Fixture() : maskValues(greys()), rawSource(kPixels), rawTarget(kPixels)
    {
        luaHost().luaState = state.get();
        renderer->init();
        // The hook captures this fixture, so it is set for the setup alone and emptied before the
        // first regeneration.
        sceneHost().renderer = [this] { return renderer.get(); };
        auto source = std::make_shared<Image>(1, renderer->createTextureData("source", 1, kSide, kSide, false));
        source->lockPixels();
        const std::shared_ptr<ImageFrame> frame = source->getFrame(0);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                // The product runs past 24 bits and may wrap, but the OR keeps the alpha byte at
                // 0xFF: pixel 1 is 0xFF010307 and pixel 256 is 0xFF030700. An opaque source makes
                // a cleared alpha visible in the result.
                const uint32_t pixel = 0xFF000000u | uint32_t(y * kSide + x) * 0x00010307u;
                *frame->pixelAddress(x, y) = pixel;
                rawSource[std::size_t(y) * kSide + x] = pixel;
            }
        source->unlockPixels();
        sprite = SmartPtr<Cuv::ThresholdSprite>(new Cuv::ThresholdSprite());
        sprite->setImage(source);
        LuaVar desc = LuaVar::newTable(state.get());
        desc["thresholdMask"] = makeSharedHandle(state.get(), std::make_shared<Mask>(kSide, kSide, maskValues));
        sprite->setup(desc);
        sceneHost().renderer = nullptr;
        // The setup must have given the sprite a mask and an image other than its source, and the
        // first draw must then count exactly one regeneration. That draw also happens here, ahead
        // of the timed loops.
        ready = sprite->getImage() && sprite->getImage() != source && sprite->getThresholdMask();
        regenerate();
        ready = ready && sprite->getRegenerationCount() == 1;
    }
    ~Fixture()
    {
        // The sprite goes while the host still has its Lua state; the state itself, a member, is
        // destroyed after this body.
        sprite = nullptr;
        luaHost().luaState = nullptr;
    }

    int regenerate()
    {
        spriteFlip = !spriteFlip;
        sprite->setProgress(spriteFlip ? 0.5f : 0.6f);
        sprite->draw(nullptr);
        return sprite->getRegenerationCount();
    }

    // The rule written out per pixel over plain arrays, without branches.
    int rawLoop()
    {
        rawFlip = !rawFlip;
        // These are 0.5 and 0.6 of 255 (127.5 taken up to 128, and 153), the two progress values
        // that regenerate() alternates between.
        const int level = rawFlip ? 128 : 153;
        const int minLevel = 0;
        const uint8_t* mask = maskValues.data();
        const uint32_t* source = rawSource.data();
        uint32_t* target = rawTarget.data();
        for (int k = 0; k < kPixels; ++k) {
            const int g = mask[k];
            // Plain & evaluates each comparison without a jump. With level 128, a grey of 100
            // gives shown = 1 and the AND mask 0xFFFFFFFF, which keeps the pixel; greys 0, 200 and
            // 255 give 0x00FFFFFF, which clears the alpha and leaves the colour.
            const uint32_t shown = (g >= minLevel) & (g <= level) & (g != 0) & (g != 255);
            target[k] = source[k] & (0x00FFFFFFu | (0u - shown) << 24);
        }
        return static_cast<int>(rawTarget[kPixels / 2]);
    }

    std::shared_ptr<LuaState> state = std::make_shared<LuaState>();
    std::shared_ptr<RecordingRenderer> renderer = std::make_shared<RecordingRenderer>();
    std::vector<uint8_t> maskValues;
    std::vector<uint32_t> rawSource;
    std::vector<uint32_t> rawTarget;
    SmartPtr<Cuv::ThresholdSprite> sprite;
    // Each side needs its own flag. With a shared one, the strict raw, sprite, raw, sprite order
    // of the ratio benchmark would hand the sprite the same progress each time, and nothing would
    // change between its draws.
    bool spriteFlip = false;
    bool rawFlip = false;
    bool ready = false;
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

bool prepared(benchmark::State& state)
{
    if (fixture().ready)
        return true;
    state.SkipWithError("the sprite does not regenerate");
    return false;
}

void BM_ThresholdRegenerate(benchmark::State& state)
{
    if (!prepared(state))
        return;
    Fixture& f = fixture();
    // This comes before the allocation count is read, so whatever it allocates is not charged to
    // the regenerations.
    Bench::startAThread();
    const long before = Bench::allocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.regenerate());
    state.counters["allocs_per_regeneration"] =
        static_cast<double>(Bench::allocations.load() - before) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_ThresholdRegenerate)->Unit(benchmark::kMicrosecond);

void BM_ThresholdRawLoop(benchmark::State& state)
{
    // No readiness check is needed, since rawLoop() uses the plain arrays and not the sprite.
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.rawLoop());
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_ThresholdRawLoop)->Unit(benchmark::kMicrosecond);

void BM_ThresholdOverRawLoop(benchmark::State& state)
{
    if (!prepared(state))
        return;
    Fixture& f = fixture();
    Bench::startAThread();
    double sprite = 0.0;
    double raw = 0.0;
    for (auto _ : state) {
        raw += Bench::secondsOf(f, &Fixture::rawLoop);
        sprite += Bench::secondsOf(f, &Fixture::regenerate);
    }
    // The ratio is taken of the summed times, not averaged per iteration, so one disturbed
    // iteration weighs no more than its own duration. A raw total of zero reports 0 instead of
    // dividing.
    state.counters["x_raw"] = raw > 0.0 ? sprite / raw : 0.0;
    state.counters["x_raw_goal"] = kGoal;
}
BENCHMARK(BM_ThresholdOverRawLoop)->Unit(benchmark::kMicrosecond);

} // namespace
