// The per-frame walks over a tree of 1,000 scriptable nodes (100 groups of 10): the update
// walk once the probes found no script "onTick", the same walk looking "onTick" up on every
// node as it would without the probe flag, and the draw walk into a context that records
// nothing. The counter x_lookup is how many times slower the walk with lookups is.
// The input walk and the purge of a frame where no node listens and none is obsolete: both pass
// the plain groups by (x_vs_update: their cost over that of the update walk, far below 1).
// The purge of obsolete siblings of one parent, each between two kept ones: x_per_node is the
// cost per purged node with 10,000 of them over that with 1,000 (about 1 when the purge is
// linear, about 10 when it is quadratic).
#include "input/InputHandler.h"
#include "lua/LuaHost.h"
#include "lua/LuaState.h"
#include "scene/GameNode.h"
#include "scene/iDrawContext.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace Ovra;

constexpr int kGroups = 100;
constexpr int kPerGroup = 10;
constexpr int kNodes = kGroups * (kPerGroup + 1);

struct Counting : GameNode
{
    void tick(int ms) override { ticks += ms; }
    static inline long ticks = 0;
};

struct Fixture
{
    Fixture()
    {
        luaHost().luaState = state.get();
        const std::string core = std::string(OVRA_SOURCE_DIR) + "/data/engine/core.lua";
        luaL_dofile(state->interpreter(), core.c_str());
        lua_settop(state->interpreter(), 0);
        GameNode::registerLuaClass(state.get());
        root = SmartPtr<GameNode>(new Counting);
        for (int g = 0; g < kGroups; ++g) {
            auto* group = new Counting;
            group->setLocation(static_cast<float>(g), 1);
            GameNode::linkAsLastChild(group, root.get());
            for (int i = 0; i < kPerGroup; ++i)
                GameNode::linkAsLastChild(new Counting, group);
        }
        GameNode::updateNodeTree(root.get(), 16); // the probes find nothing once
    }
    ~Fixture()
    {
        root.reset();
        luaHost().luaState = nullptr;
    }
    std::shared_ptr<LuaState> state = std::make_shared<LuaState>();
    SmartPtr<GameNode> root;
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

// The walk as it would be without the probe flag: a Lua lookup on every node every frame.
void updateWithLookups(GameNode* node, int ms)
{
    if (LuaTableRef(node->getLuaObject(), "onTick").isNil())
        node->tick(ms);
    for (GameNode* child = node->getFirstChild(); child; child = child->getSibling())
        updateWithLookups(child, ms);
}

double g_probeNs = 0;

void BM_UpdateWalkAfterProbes(benchmark::State& bench)
{
    GameNode* root = fixture().root.get();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : bench)
        GameNode::updateNodeTree(root, 16);
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    g_probeNs = spent.count() / static_cast<double>(bench.iterations());
    bench.SetItemsProcessed(bench.iterations() * kNodes);
}
BENCHMARK(BM_UpdateWalkAfterProbes);

void BM_UpdateWalkWithLookups(benchmark::State& bench)
{
    GameNode* root = fixture().root.get();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : bench)
        updateWithLookups(root, 16);
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    const double ns = spent.count() / static_cast<double>(bench.iterations());
    bench.SetItemsProcessed(bench.iterations() * kNodes);
    if (g_probeNs > 0)
        bench.counters["x_lookup"] = ns / g_probeNs;
}
BENCHMARK(BM_UpdateWalkWithLookups);

struct NullContext : iDrawContext
{
    Graphics* getGraphics() override { return nullptr; }
    void pushClip(const ClipShape&) override {}
    void popClip() override {}
    void pushTransform(const Matrix3x3& m) override { benchmark::DoNotOptimize(m.m2); }
    void popTransform() override {}
    bool beginFrame() override { return true; }
    bool endFrame() override { return true; }
};

void BM_DrawWalk(benchmark::State& bench)
{
    GameNode* root = fixture().root.get();
    NullContext context;
    for (auto _ : bench)
        GameNode::drawNodeTree(root, context);
    bench.SetItemsProcessed(bench.iterations() * kNodes);
}
BENCHMARK(BM_DrawWalk);

// The per-frame cost of a walk, with its ratio to the update walk's.
template <typename Walk> void runQuietWalk(benchmark::State& bench, Walk walk)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : bench)
        walk();
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    bench.SetItemsProcessed(bench.iterations() * kNodes);
    if (g_probeNs > 0)
        bench.counters["x_vs_update"] = spent.count() / static_cast<double>(bench.iterations()) / g_probeNs;
}

void BM_InputWalkWithoutListeners(benchmark::State& bench)
{
    InputHandler handler(nullptr, fixture().root.get());
    runQuietWalk(bench, [&] { handler.run(16); });
}
BENCHMARK(BM_InputWalkWithoutListeners);

void BM_PurgeWithNothingObsolete(benchmark::State& bench)
{
    GameNode* root = fixture().root.get();
    runQuietWalk(bench, [&] { GameNode::purgeObsolete(root); });
}
BENCHMARK(BM_PurgeWithNothingObsolete);

double g_purgeNsPerNode1000 = 0;

// Each round links one fresh obsolete node in front of each kept sibling (not timed; linking
// in front of a sibling walks nothing) and times the purge alone. The nodes have no Lua
// tables, so what is timed is the tree's own work, not the tables' teardown.
void BM_PurgeObsoleteSiblings(benchmark::State& bench)
{
    LuaState* const host = luaHost().luaState;
    luaHost().luaState = nullptr;
    const int count = static_cast<int>(bench.range(0));
    SmartPtr<GameNode> parent(new GameNode);
    std::vector<GameNode*> kept;
    kept.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto* node = new GameNode;
        if (kept.empty())
            GameNode::insertAsFirstChild(node, parent.get());
        else
            GameNode::moveInFrontOf(node, kept.back());
        kept.push_back(node);
    }
    double totalNs = 0;
    for (auto _ : bench) {
        for (GameNode* sibling : kept) {
            auto* obsolete = new GameNode;
            GameNode::moveInFrontOf(obsolete, sibling);
            obsolete->setObsolete(true);
        }
        const auto start = std::chrono::steady_clock::now();
        GameNode::purgeObsolete(parent.get());
        const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
        bench.SetIterationTime(spent.count() * 1e-9);
        totalNs += spent.count();
    }
    const double perNode = totalNs / static_cast<double>(bench.iterations()) / count;
    bench.SetItemsProcessed(bench.iterations() * count);
    bench.counters["ns/node"] = perNode;
    if (count == 1000)
        g_purgeNsPerNode1000 = perNode;
    else if (g_purgeNsPerNode1000 > 0)
        bench.counters["x_per_node"] = perNode / g_purgeNsPerNode1000;
    // Release the kept siblings first to last; dropping the parent would release them last
    // first, which walks the whole list for each.
    while (GameNode* first = parent->getFirstChild()) {
        GameNode::unlink(first);
        first->release();
    }
    luaHost().luaState = host;
}
BENCHMARK(BM_PurgeObsoleteSiblings)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
