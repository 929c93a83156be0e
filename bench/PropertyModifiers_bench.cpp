// One frame of an eased ModifierAlpha and a ModifierScale on each of 10,000 sprites through
// the animation tree at 16 ms per frame, against a hand-written loop that computes the same
// eased values and calls the same setters. x_hand is frame time / loop time (the goal is at
// most 3); allocs_per_frame counts heap allocations in steady frames (the goal is none).
// BM_PropertyModifierInstructions gives the same ratio in instructions (x_hand_instructions),
// which the machine's load does not change.
#include "modifiers/AnimTree.h"
#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierScale.h"
#include "scene/Sprite.h"

#include "FrameTiming.h"
#include "InstructionCount.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace Ovra;

constexpr int kSprites = 10000;
constexpr int kStep = 16;
constexpr int kFadeMs = 1000;
constexpr int kScaleMs = 750;
// The most x_hand may be.
constexpr double kGoal = 3.0;

// The hand loop's state of one sprite: what the two modifiers keep.
struct HandState
{
    Sprite* sprite;
    int fadeElapsed = 0;
    int scaleElapsed = 0;
};

struct Fixture
{
    Fixture() : tree(std::make_shared<AnimTree>())
    {
        tree->setAnimTree(tree);
        sprites.reserve(kSprites);
        hand.reserve(kSprites);
        for (int i = 0; i < kSprites; ++i) {
            SmartPtr<Sprite> sprite(
                new Sprite(static_cast<float>(i % 100), static_cast<float>(i / 100), 8.0f, 8.0f));
            // Both run forever, writing on every update.
            auto fade = makeModifierAlpha(sprite, 1.0f, 0.0f, kFadeMs);
            fade->setEasing(makeEasingStyle(1));
            fade->setRepeatCount(-1);
            auto scale =
                std::make_shared<ModifierScale>(makeEasingStyle(3), kScaleMs, 0.5f, 0.5f, 2.0f, 2.0f);
            scale->setClient(sprite);
            scale->setRepeatCount(-1);
            tree->atEnd(fade);
            tree->atEnd(scale);
            sprites.push_back(sprite);
            hand.push_back({sprite.get()});
        }
        // The first frames start every modifier, stop the script probes and grow the scratch
        // storage of the walk once.
        frame();
        frame();
    }

    int frame() { return tree->updateChildren(kStep, tree->nextFrame()); }

    // What the two modifiers do, written out: easeInOut (3f^2 - 2f^3) for the fade, easeOut
    // (2f - f^2) for the scale.
    int handLoop()
    {
        int written = 0;
        for (HandState& s : hand) {
            s.fadeElapsed += kStep;
            if (s.fadeElapsed >= kFadeMs)
                s.fadeElapsed -= kFadeMs;
            const float f = static_cast<float>(s.fadeElapsed) / kFadeMs;
            s.sprite->setAlpha(1.0f - (3.0f * f * f - 2.0f * f * f * f));

            s.scaleElapsed += kStep;
            if (s.scaleElapsed >= kScaleMs)
                s.scaleElapsed -= kScaleMs;
            const float g = static_cast<float>(s.scaleElapsed) / kScaleMs;
            const float scale = 0.5f + 1.5f * (2.0f * g - g * g);
            s.sprite->setScaleX(scale);
            s.sprite->setScaleY(scale);
            written += 3;
        }
        return written;
    }

    std::shared_ptr<AnimTree> tree;
    std::vector<SmartPtr<Sprite>> sprites;
    std::vector<HandState> hand;
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

void BM_PropertyModifierFrame(benchmark::State& state)
{
    Bench::runFrames(state, fixture(), kSprites);
}
BENCHMARK(BM_PropertyModifierFrame);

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

void addCountedWork()
{
    // One steady frame each, after the fixture's own first frames.
    Bench::addCountedWork("frame", []() -> std::function<void()> {
        fixture();
        return [] { benchmark::DoNotOptimize(fixture().frame()); };
    });
    Bench::addCountedWork("hand", []() -> std::function<void()> {
        fixture().handLoop();
        return [] { benchmark::DoNotOptimize(fixture().handLoop()); };
    });
}

void BM_PropertyModifierInstructions(benchmark::State& state)
{
    const Bench::InstructionCount frame = Bench::countInstructions("frame");
    const Bench::InstructionCount hand = Bench::countInstructions("hand");
    for (auto _ : state) {
    }
    if (!Bench::countsTaken(state, frame.instructions >= 0.0 && hand.instructions > 0.0))
        return;
    state.counters["x_hand_instructions"] = frame.instructions / hand.instructions;
    state.counters["x_hand_goal"] = kGoal;
    state.counters["frame_instr_per_sprite"] = frame.instructions / kSprites;
    state.counters["hand_instr_per_sprite"] = hand.instructions / kSprites;
}
BENCHMARK(BM_PropertyModifierInstructions)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    addCountedWork();
    return Ovra::Bench::countedBenchmarkMain(argc, argv);
}
