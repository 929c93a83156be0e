// 10,000 extended sprites playing an endless four-frame animation at 40 ms per frame, ticked
// and drawn by the update and render tasks at 16 ms per frame, against 10,000 plain sprites of
// the same image whose frames an endless ModifierFrame of the same timing steps through the
// animation tree, updated and drawn by the same tasks. The two frames alternate within each
// iteration; the counters are
// - x_frame: extended frame time over modifier frame time (update and draw), judged against
//   x_frame_goal (at most 1.3);
// - x_update: the same for the update task alone, for reference;
// - allocs_per_frame: heap allocations of a steady extended frame (the goal is none).
#include "lua/LuaHost.h"
#include "lua/LuaState.h"
#include "modifiers/AnimTree.h"
#include "modifiers/ModifierFrame.h"
#include "render/Image.h"
#include "render/ImageData.h"
#include "render/RecordingRenderer.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceImage.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceSection.h"
#include "scene/RendererTaskServices.h"
#include "scene/TaskRender.h"
#include "scene/TaskTickUpdate.h"
#include "sprites/SpriteExt.h"
#include "world/Level.h"

#include "FrameTiming.h"

#include <benchmark/benchmark.h>
#include <lauxlib.h>

#include <memory>
#include <string>

namespace {

using namespace Ovra;

constexpr int kSprites = 10000;
constexpr int kStep = 16;
constexpr int kFrameTime = 40;
constexpr int kFrames = 4;
constexpr int kWidth = 26;
constexpr int kHeight = 37;
constexpr double kGoal = 1.3;

float spriteX(int i)
{
    return static_cast<float>((i * 37) % 1000);
}

float spriteY(int i)
{
    return static_cast<float>((i * 13) % 740);
}

// Keeps only the draws of the frame being drawn.
class BenchRenderer : public RecordingRenderer
{
public:
    void draw(const DrawEntry& entry) override
    {
        if (draws.size() > 64)
            draws.clear();
        RecordingRenderer::draw(entry);
    }
};

// The level the sprites play in: it knows the animation's image by name.
class BenchLevel : public Cuv::Level
{
public:
    using Level::addToResourceIndex;
};

// Where the sprites find their images.
class BenchResources : public iResourceHost
{
public:
    explicit BenchResources(LuaState* state) : manager(state) { setResourceHost(this); }
    ~BenchResources() override
    {
        manager.stop();
        setResourceHost(nullptr);
    }
    ResourceManager* getCurrentResourceManager() const override
    {
        return const_cast<ResourceManager*>(&manager);
    }
    ResourceManager manager;
};

struct Fixture
{
    Fixture() : resources(state.get()), animTree(std::make_shared<AnimTree>())
    {
        luaHost().luaState = state.get();
        const std::string core = std::string(OVRA_SOURCE_DIR) + "/data/engine/core.lua";
        luaL_dofile(state->interpreter(), core.c_str());
        lua_settop(state->interpreter(), 0);
        Cuv::SpriteExt::registerLuaClass(state.get());
        animTree->setAnimTree(animTree);
        renderer->setBatchVertexCount(65536);
        renderer->init();

        // One sheet of four frames for everyone, found by the resource as already made.
        texture = renderer->createTextureData("walk.png", 1, kWidth, kHeight * kFrames, false);
        auto resource = std::make_shared<ResourceImage>("walk.png", renderer, kFrames);
        resource->setName("cust_walk");
        resources.manager.obtainSection("chars")->add(resource);
        level = SmartPtr<BenchLevel>(new BenchLevel());
        level->addToResourceIndex("chars", "cust_walk");
        Cuv::currentLevel = level;
        const std::shared_ptr<Image> image = resources.manager.getImage("cust_walk:chars");

        for (int i = 0; i < kSprites; ++i) {
            auto* sprite = new Cuv::SpriteExt(spriteX(i), spriteY(i));
            sprite->setBaseAnimation("cust");
            sprite->setDefaultSection("chars");
            sprite->playNamedAnimation("walk", -1, Cuv::Animation::Stay, kFrameTime, false);
            GameNode::linkAsLastChild(sprite, extRoot.get());

            SmartPtr<Sprite> plain(new Sprite(spriteX(i), spriteY(i), image));
            animTree->atEnd(ModifierFrame::create(plain, kFrameTime, -1, 0));
            GameNode::linkAsLastChild(plain.get(), plainRoot.get());
        }
        // The first frames find that no node has a script step, start every modifier and
        // grow the scratch storage once.
        for (int i = 0; i < 3; ++i) {
            extFrame();
            plainFrame();
        }
        // Both kinds really animate: after 48 ms one frame step each.
        const auto* first = static_cast<Cuv::SpriteExt*>(extRoot->getFirstChild());
        const auto* plain = static_cast<Sprite*>(plainRoot->getFirstChild());
        ready = first->getFrameCount() == kFrames && first->isInfiniteAnimation() &&
                first->getCurrentFrame() == 1 && plain->getCurrentFrame() == 1;
    }
    ~Fixture()
    {
        extRoot = nullptr;
        plainRoot = nullptr;
        Cuv::currentLevel = nullptr;
        luaHost().luaState = nullptr;
    }

    int extUpdate()
    {
        extUpdateTask.run(kStep);
        return extRoot->getFirstChild()->getTag();
    }
    int plainUpdate()
    {
        plainUpdateTask.run(kStep);
        return plainRoot->getFirstChild()->getTag();
    }
    int extFrame()
    {
        extUpdateTask.run(kStep);
        extRenderTask.run(kStep);
        return static_cast<int>(renderer->draws.size());
    }
    int plainFrame()
    {
        plainUpdateTask.run(kStep);
        plainRenderTask.run(kStep);
        return static_cast<int>(renderer->draws.size());
    }

    std::shared_ptr<LuaState> state = std::make_shared<LuaState>();
    BenchResources resources;
    std::shared_ptr<BenchRenderer> renderer = std::make_shared<BenchRenderer>();
    std::shared_ptr<ImageData> texture;
    SmartPtr<BenchLevel> level;
    std::shared_ptr<AnimTree> animTree;
    SmartPtr<GameNode> extRoot{new GameNode("extended")};
    SmartPtr<GameNode> plainRoot{new GameNode("plain")};
    RendererTaskServices services{renderer.get()};
    TaskTickUpdate extUpdateTask{extRoot, nullptr};
    TaskTickUpdate plainUpdateTask{plainRoot, animTree};
    TaskRender extRenderTask{extRoot, &services, nullptr};
    TaskRender plainRenderTask{plainRoot, &services, nullptr};
    bool ready = false;
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

// False, with the benchmark skipped, when the sprites do not animate.
bool animating(benchmark::State& state)
{
    if (fixture().ready)
        return true;
    state.SkipWithError("the sprites do not animate");
    return false;
}

void BM_ExtendedSpritesFrame(benchmark::State& state)
{
    if (!animating(state))
        return;
    Fixture& f = fixture();
    Bench::startAThread();
    const long before = Bench::allocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.extFrame());
    state.counters["allocs_per_frame"] =
        static_cast<double>(Bench::allocations.load() - before) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_ExtendedSpritesFrame)->Unit(benchmark::kMillisecond);

void BM_FrameModifierSpritesFrame(benchmark::State& state)
{
    if (!animating(state))
        return;
    Fixture& f = fixture();
    Bench::startAThread();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.plainFrame());
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_FrameModifierSpritesFrame)->Unit(benchmark::kMillisecond);

void BM_ExtendedOverFrameModifier(benchmark::State& state)
{
    if (!animating(state))
        return;
    Fixture& f = fixture();
    Bench::startAThread();
    double ext = 0.0;
    double plain = 0.0;
    double extUpdate = 0.0;
    double plainUpdate = 0.0;
    long counted = 0;
    for (auto _ : state) {
        plain += Bench::secondsOf(f, &Fixture::plainFrame);
        const long before = Bench::allocations.load();
        ext += Bench::secondsOf(f, &Fixture::extFrame);
        counted += Bench::allocations.load() - before;
        plainUpdate += Bench::secondsOf(f, &Fixture::plainUpdate);
        extUpdate += Bench::secondsOf(f, &Fixture::extUpdate);
    }
    state.counters["x_frame"] = plain > 0.0 ? ext / plain : 0.0;
    state.counters["x_frame_goal"] = kGoal;
    state.counters["x_update"] = plainUpdate > 0.0 ? extUpdate / plainUpdate : 0.0;
    state.counters["allocs_per_frame"] =
        static_cast<double>(counted) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ExtendedOverFrameModifier)->Unit(benchmark::kMillisecond);

} // namespace
