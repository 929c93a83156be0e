// One frame of straight moves on 10,000 nodes and of walks along 20-point paths on 1,000 more,
// through the animation tree at 16 ms per frame, against hand-written loops that compute the
// same positions and call the same setters. x_hand is frame time / loop time, printed beside
// its goal x_hand_goal (at most 3); allocs_per_frame counts heap allocations in steady frames
// (the goal is none).
#include "core/PolygonF.h"
#include "modifiers/AnimTree.h"
#include "modifiers/ModifierLocationLine.h"
#include "modifiers/ModifierLocationPolygonicPath.h"
#include "scene/GameNode.h"

#include "FrameTiming.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace Ovra;

constexpr int kMovers = 10000;
constexpr int kWalkers = 1000;
constexpr int kPathPoints = 20;
constexpr int kStep = 16;
constexpr int kLineMs = 1000;
constexpr int kWalkMs = 2000;

// A closed, uneven 20-point path around (cx, cy).
std::shared_ptr<const PolygonF> makePath(float cx, float cy)
{
    auto path = std::make_shared<PolygonF>();
    for (int i = 0; i < kPathPoints; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / kPathPoints;
        const float radius = 40.0f + 15.0f * static_cast<float>(i % 3);
        path->addVertex(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
    }
    path->setClosed(true);
    return path;
}

// The hand loops' state: what the modifiers keep.
struct HandMover
{
    GameNode* node;
    float startX;
    float startY;
    int elapsed = 0;
};

struct HandWalker
{
    GameNode* node;
    const PolygonF* path;
    float length;
    int elapsed = 0;
    int segment = 0;
    double segmentStart = 0.0;
};

struct Fixture
{
    Fixture() : tree(std::make_shared<AnimTree>())
    {
        tree->setAnimTree(tree);
        nodes.reserve(kMovers + kWalkers);
        movers.reserve(kMovers);
        walkers.reserve(kWalkers);
        for (int i = 0; i < kMovers; ++i) {
            SmartPtr<GameNode> node(new GameNode());
            const float x = static_cast<float>(i % 100);
            const float y = static_cast<float>(i / 100);
            // Runs forever, writing on every update.
            auto line = std::make_shared<ModifierLocationLine>(kLineMs, PointF{x, y}, PointF{x + 100, y + 50},
                                                               EasingStyle());
            line->setRepeatCount(-1);
            line->setClient(node);
            tree->atEnd(line);
            movers.push_back({node.get(), x, y});
            nodes.push_back(node);
        }
        for (int i = 0; i < kWalkers; ++i) {
            SmartPtr<GameNode> node(new GameNode());
            auto path = makePath(static_cast<float>(i % 40) * 25, static_cast<float>(i / 40) * 25);
            auto walk = std::make_shared<ModifierLocationPolygonicPath>(kWalkMs, -1, path, EasingStyle());
            walk->setClient(node);
            tree->atEnd(walk);
            walkers.push_back({node.get(), path.get(), path->length()});
            paths.push_back(path);
            nodes.push_back(node);
        }
        // The first frames start every modifier, stop the script probes and grow the scratch
        // storage of the walk once.
        frame();
        frame();
    }

    int frame() { return tree->updateChildren(kStep, tree->nextFrame()); }

    // What the two kinds of modifier do, written out: a linear line, and a walk at constant
    // speed that finds its segment from the one it was on.
    int handLoop()
    {
        int written = 0;
        for (HandMover& m : movers) {
            m.elapsed += kStep;
            if (m.elapsed >= kLineMs)
                m.elapsed -= kLineMs;
            const float f = static_cast<float>(m.elapsed) / kLineMs;
            m.node->setX(m.startX + 100.0f * f);
            m.node->setY(m.startY + 50.0f * f);
            written += 2;
        }
        for (HandWalker& w : walkers) {
            w.elapsed += kStep;
            if (w.elapsed >= kWalkMs) {
                w.elapsed -= kWalkMs;
                w.segment = 0;
                w.segmentStart = 0.0;
            }
            const double target = static_cast<double>(static_cast<float>(w.elapsed) / kWalkMs) * w.length;
            const int count = w.path->size();
            for (;;) {
                const Vertex& p = w.path->vertex(w.segment);
                const Vertex& q = w.path->vertex((w.segment + 1) % count);
                const float dx = q.x - p.x;
                const float dy = q.y - p.y;
                const float length = std::sqrt(dx * dx + dy * dy);
                if (target <= w.segmentStart + length || w.segment == count - 1) {
                    const float along = static_cast<float>((target - w.segmentStart) / length);
                    w.node->setX(p.x + dx * along);
                    w.node->setY(p.y + dy * along);
                    break;
                }
                w.segmentStart += length;
                ++w.segment;
            }
            written += 2;
        }
        return written;
    }

    std::shared_ptr<AnimTree> tree;
    std::vector<SmartPtr<GameNode>> nodes;
    std::vector<std::shared_ptr<const PolygonF>> paths;
    std::vector<HandMover> movers;
    std::vector<HandWalker> walkers;
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

void BM_LocationModifierFrame(benchmark::State& state)
{
    Bench::runFrames(state, fixture(), kMovers + kWalkers);
}
BENCHMARK(BM_LocationModifierFrame);

void BM_HandLoop(benchmark::State& state)
{
    Bench::runHandLoops(state, fixture(), kMovers + kWalkers);
}
BENCHMARK(BM_HandLoop);

void BM_FrameOverHandLoop(benchmark::State& state)
{
    Bench::runFrameOverHandLoop(state, fixture(), "x_hand");
    state.counters["x_hand_goal"] = 3;
}
BENCHMARK(BM_FrameOverHandLoop);

} // namespace
