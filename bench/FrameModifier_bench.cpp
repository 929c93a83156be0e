// One frame of an endless four-frame ModifierFrame at 40 ms per frame on each of 10,000
// sprites through the animation tree at 16 ms per frame, against a hand-written loop that
// keeps the same time per sprite and steps the same frames with setFrame. x_hand is frame
// time / loop time, judged against x_hand_goal (at most 3); allocs_per_frame counts heap
// allocations in steady frames (the goal is none).
#include "modifiers/AnimTree.h"
#include "modifiers/ModifierFrame.h"
#include "render/Image.h"
#include "render/RecordingRenderer.h"
#include "scene/Sprite.h"

#include "FrameTiming.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace Ovra;

constexpr int kSprites = 10000;
constexpr int kStep = 16;
constexpr int kFrameTime = 40;
constexpr int kFrames = 4;
constexpr double kGoal = 3.0;

// The hand loop's state of one sprite: what the modifier keeps.
struct HandState
{
    Sprite* sprite;
    int elapsed = 0;
};

struct Fixture
{
    Fixture() : tree(std::make_shared<AnimTree>())
    {
        tree->setAnimTree(tree);
        renderer.init();
        // One image of four 8 x 8 frames, shared by all, as a sprite sheet is.
        auto image =
            std::make_shared<Image>(kFrames, renderer.createTextureData("walk", 1, 8, 8 * kFrames, false));
        sprites.reserve(kSprites);
        hand.reserve(kSprites);
        for (int i = 0; i < kSprites; ++i) {
            SmartPtr<Sprite> sprite(
                new Sprite(static_cast<float>(i % 100), static_cast<float>(i / 100), image));
            tree->atEnd(ModifierFrame::create(sprite, kFrameTime, -1, 0));
            sprites.push_back(sprite);
            hand.push_back({sprite.get()});
        }
        // The first frames start every modifier and grow the scratch storage of the walk once.
        frame();
        frame();
    }

    int frame() { return tree->updateChildren(kStep, tree->nextFrame()); }

    // What the modifiers do, written out: the frame after the time of each frame passed.
    int handLoop()
    {
        int changed = 0;
        for (HandState& s : hand) {
            s.elapsed += kStep;
            int n = s.sprite->getCurrentFrame();
            while (s.elapsed >= kFrameTime) {
                s.elapsed -= kFrameTime;
                n = n < kFrames - 1 ? n + 1 : 0;
            }
            s.sprite->setFrame(n);
            changed += n;
        }
        return changed;
    }

    RecordingRenderer renderer;
    std::shared_ptr<AnimTree> tree;
    std::vector<SmartPtr<Sprite>> sprites;
    std::vector<HandState> hand;
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

void BM_FrameModifierFrame(benchmark::State& state)
{
    Bench::runFrames(state, fixture(), kSprites);
}
BENCHMARK(BM_FrameModifierFrame);

void BM_HandLoop(benchmark::State& state)
{
    Bench::runHandLoops(state, fixture(), kSprites);
}
BENCHMARK(BM_HandLoop);

void BM_FrameOverHandLoop(benchmark::State& state)
{
    Bench::runFrameOverHandLoop(state, fixture(), "x_hand");
    state.counters["x_hand_goal"] = kGoal;
}
BENCHMARK(BM_FrameOverHandLoop);

} // namespace
