// One frame of the modifier update over 10,000 long delays in 100 groups below a root, at
// 16 ms per frame, against a hand-written loop calling the same update and isFinishedOrDone
// on a flat vector of those delays. x_flat is frame time / loop time (the goal is at most 3);
// allocs_per_frame counts heap allocations in steady frames (the goal is none).
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierRoot.h"

#include "FrameTiming.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace Ovra;

constexpr int kGroups = 100;
constexpr int kPerGroup = 100;
constexpr int kDelays = kGroups * kPerGroup;
constexpr int kStep = 16;
// Long enough never to end however long the benchmark runs.
constexpr int kLongDelay = 1 << 30;

struct Fixture
{
    Fixture() : root(std::make_shared<ModifierRoot>("bench"))
    {
        flat.reserve(kDelays);
        for (int g = 0; g < kGroups; ++g) {
            auto group = root->addGroup("group");
            for (int i = 0; i < kPerGroup; ++i) {
                auto delay = makeModifierDelay(kLongDelay);
                group->add(delay);
                flat.push_back(delay.get());
            }
        }
        // The first frames start every modifier and grow the scratch storage once.
        frame();
        frame();
    }

    int frame() { return root->updateChildren(kStep, ++frameKey); }

    int handLoop()
    {
        int running = 0;
        for (Modifier* m : flat) {
            m->update(kStep);
            running += m->isFinishedOrDone() ? 0 : 1;
        }
        return running;
    }

    std::shared_ptr<ModifierRoot> root;
    std::vector<Modifier*> flat;
    int frameKey = 0;
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

void BM_ModifierFrame(benchmark::State& state)
{
    Bench::runFrames(state, fixture(), kDelays);
}
BENCHMARK(BM_ModifierFrame);

void BM_FlatLoop(benchmark::State& state)
{
    Bench::runHandLoops(state, fixture(), kDelays);
}
BENCHMARK(BM_FlatLoop);

void BM_FrameOverFlatLoop(benchmark::State& state)
{
    Bench::runFrameOverHandLoop(state, fixture(), "x_flat");
}
BENCHMARK(BM_FrameOverFlatLoop);

} // namespace
