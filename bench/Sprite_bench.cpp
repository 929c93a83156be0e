// 10,000 sprites of one 26 x 37 image under one root, drawn by the render task, against the
// same 10,000 quads put into the graphics context directly; the input walk over that tree
// against the update walk. Each benchmark alternates its two subjects in one loop and prints
// the ratio it is judged by:
// - x_task_vs_batch: the render task into a recording renderer over loading the quads
//   into the screen context's batch (setSprite and draw for each), goal at most 1.5;
// - x_task_vs_raw: the same task over writing the quads' vertices straight into batch entries
//   (no transform, clip or colour work at all), for reference;
// - x_frame_gl: a frame of the render task through the OpenGL renderer under the offscreen
//   driver over a frame that writes the same quads into the vertex buffer and draws them as
//   the renderer's own benchmark does, goal at most 1.3;
// - x_input_vs_update: the input handler's run over the tree over the update walk, goal at
//   most 1.5; allocs/frame counts the heap allocations of a steady input frame (goal 0).
#include "input/InputHandler.h"
#include "lua/LuaHost.h"
#include "lua/LuaState.h"
#include "render/BatchBuffer.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "render/ImageData.h"
#include "render/ImageFrame.h"
#include "render/Quad.h"
#include "render/RecordingRenderer.h"
#include "render/gl/OffscreenGLWindow.h"
#include "render/gl/RendererGL.h"
#include "scene/RendererTaskServices.h"
#include "scene/Sprite.h"
#include "scene/TaskRender.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

long g_allocations = 0;

void* countedAllocation(std::size_t size)
{
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size)
{
    return countedAllocation(size);
}
void* operator new[](std::size_t size)
{
    return countedAllocation(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

using namespace Ovra;
using Clock = std::chrono::steady_clock;

constexpr int kSprites = 10000;
constexpr int kWidth = 26;
constexpr int kHeight = 37;

double nsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

float spriteX(int i)
{
    return static_cast<float>((i * 37) % 1000);
}

float spriteY(int i)
{
    return static_cast<float>((i * 13) % 740);
}

// The recording renderer keeps what it was given; each frame keeps only its own.
class BenchRenderer : public RecordingRenderer
{
public:
    void forgetRecords() { draws.clear(); }
};

// The scripts' interpreter with the class library, so the nodes have their Lua tables.
struct Scripts
{
    Scripts()
    {
        luaHost().luaState = state.get();
        const std::string core = std::string(OVRA_SOURCE_DIR) + "/data/engine/core.lua";
        luaL_dofile(state->interpreter(), core.c_str());
        lua_settop(state->interpreter(), 0);
        Sprite::registerLuaClass(state.get());
    }
    ~Scripts() { luaHost().luaState = nullptr; }
    std::shared_ptr<LuaState> state = std::make_shared<LuaState>();
};

// 10,000 sprites of one image under a plain root.
SmartPtr<GameNode> buildTree(const std::shared_ptr<Image>& image)
{
    SmartPtr<GameNode> root(new GameNode("root"));
    for (int i = 0; i < kSprites; ++i)
        GameNode::linkAsLastChild(new Sprite(spriteX(i), spriteY(i), image), root.get());
    return root;
}

// The same quads as drawable settings of their own, for the direct path.
class PlainQuad : public GraphicsSettings
{
public:
    float getX() const override { return x; }
    float getY() const override { return y; }
    float x = 0.0f;
    float y = 0.0f;
};

void BM_RenderTaskRecording(benchmark::State& bench)
{
    Scripts scripts;
    auto renderer = std::make_shared<BenchRenderer>();
    renderer->setBatchVertexCount(65536);
    renderer->init();
    auto image = std::make_shared<Image>(1, renderer->createTextureData("sprite", 1, kWidth, kHeight, false));
    SmartPtr<GameNode> root = buildTree(image);
    RendererTaskServices services(renderer.get());
    TaskRender task(root, &services, nullptr);

    // Each with a quad of its own, as each sprite has.
    std::vector<PlainQuad> plain(kSprites);
    std::vector<std::shared_ptr<Quad>> quads;
    for (int i = 0; i < kSprites; ++i) {
        plain[i].x = spriteX(i);
        plain[i].y = spriteY(i);
        plain[i].setImageFrame(image->getFrame(0));
        quads.push_back(std::make_shared<Quad>(RectF{0, 0, kWidth, kHeight}));
    }
    const std::shared_ptr<Graphics>& g = renderer->getScreenGraphics();

    double taskNs = 0;
    double batchNs = 0;
    double rawNs = 0;
    size_t drawCalls = 0;
    for (auto _ : bench) {
        renderer->forgetRecords();
        auto start = Clock::now();
        task.run(16);
        const double task1 = nsSince(start);
        drawCalls = renderer->draws.size();

        renderer->forgetRecords();
        start = Clock::now();
        g->beginFrame();
        for (int i = 0; i < kSprites; ++i) {
            g->setSprite(plain[i], quads[i]);
            g->draw();
        }
        g->endFrame();
        batchNs += nsSince(start);

        renderer->forgetRecords();
        start = Clock::now();
        g->beginFrame();
        for (const PlainQuad& q : plain) {
            GraphicsEntry* entry = g->allocateEntry(4, 6);
            if (!entry)
                break;
            entry->kind = DrawEntry::KindTriangles;
            entry->primitive = DrawEntry::PrimitiveList;
            entry->texture = image->getFrame(0)->getData();
            BatchVertex* v = entry->vertexBuffer->vertices() + entry->firstVertex;
            v[0] = {q.x, q.y, 0.0f, 0.0f, 0xFFFFFFFFu};
            v[1] = {q.x + kWidth, q.y, 1.0f, 0.0f, 0xFFFFFFFFu};
            v[2] = {q.x + kWidth, q.y + kHeight, 1.0f, 1.0f, 0xFFFFFFFFu};
            v[3] = {q.x, q.y + kHeight, 0.0f, 1.0f, 0xFFFFFFFFu};
            uint16_t* idx = entry->indexBuffer->indices() + entry->firstIndex;
            const uint16_t f = static_cast<uint16_t>(entry->firstVertex);
            const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
            for (int k = 0; k < 6; ++k)
                idx[k] = static_cast<uint16_t>(f + order[k]);
        }
        g->endFrame();
        rawNs += nsSince(start);

        taskNs += task1;
        bench.SetIterationTime(task1 * 1e-9);
    }
    bench.SetItemsProcessed(bench.iterations() * kSprites);
    bench.counters["drawCalls"] = static_cast<double>(drawCalls);
    bench.counters["x_task_vs_batch"] = taskNs / batchNs;
    bench.counters["x_task_vs_raw"] = taskNs / rawNs;
    root.reset();
}
BENCHMARK(BM_RenderTaskRecording)->UseManualTime()->Unit(benchmark::kMillisecond);

// Reads one pixel before the present so the frame is really drawn.
class FinishingServices : public RendererTaskServices
{
public:
    using RendererTaskServices::RendererTaskServices;
    void present() override
    {
        glFinish();
        RendererTaskServices::present();
    }
};

void BM_RenderTaskOffscreenGL(benchmark::State& bench)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Scripts scripts;
    OffscreenGLWindow window(1024, 768, 1024, 768);
    OvVector<DisplayMode> modes;
    modes.pushBack({1024, 768, 1});
    window.setDisplayModes(modes);
    auto renderer = std::make_shared<RendererGL>(&window, nullptr);
    renderer->setVsync(false);
    renderer->setBatchVertexCount(65536);
    if (renderer->init() != 0) {
        bench.SkipWithError("no OpenGL 3.3 context under the offscreen driver");
        return;
    }
    std::shared_ptr<ImageData> texture = renderer->createTextureData("sprite", 1, kWidth, kHeight, false);
    texture->lock(Lockable::LockWrite);
    for (int i = 0; i < kHeight * texture->getPitch() / 4; ++i)
        texture->getPixels()[i] = 0xFFFF8040u;
    texture->unlock();
    auto image = std::make_shared<Image>(1, texture);
    SmartPtr<GameNode> root = buildTree(image);
    FinishingServices services(renderer.get());
    TaskRender task(root, &services, nullptr);

    VertexBuffer& vb = *renderer->getVertexBuffer();
    IndexBuffer& ib = *renderer->getIndexBuffer();
    double taskNs = 0;
    double rawNs = 0;
    for (auto _ : bench) {
        auto start = Clock::now();
        task.run(16);
        const double task1 = nsSince(start);

        start = Clock::now();
        renderer->beginScene();
        renderer->setRenderTarget(renderer->getBackBufferTarget());
        vb.lock(Lockable::LockWrite | Lockable::LockDiscard);
        ib.lock(Lockable::LockWrite | Lockable::LockDiscard);
        BatchVertex* v = vb.vertices();
        uint16_t* idx = ib.indices();
        for (int q = 0; q < kSprites; ++q) {
            const float x = spriteX(q);
            const float y = spriteY(q);
            v[0] = {x, y, 0.0f, 0.0f, 0xFFFFFFFFu};
            v[1] = {x + kWidth, y, 1.0f, 0.0f, 0xFFFFFFFFu};
            v[2] = {x + kWidth, y + kHeight, 1.0f, 1.0f, 0xFFFFFFFFu};
            v[3] = {x, y + kHeight, 0.0f, 1.0f, 0xFFFFFFFFu};
            const uint16_t base = static_cast<uint16_t>(q * 4);
            const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
            for (int k = 0; k < 6; ++k)
                idx[k] = static_cast<uint16_t>(base + order[k]);
            v += 4;
            idx += 6;
        }
        vb.setCursor(kSprites * 4);
        ib.setCursor(kSprites * 6);
        vb.unlock();
        ib.unlock();
        DrawEntry entry;
        entry.texture = texture;
        entry.vertexCount = kSprites * 4;
        entry.indexCount = kSprites * 6;
        renderer->draw(entry);
        renderer->endScene();
        glFinish();
        renderer->present();
        rawNs += nsSince(start);

        taskNs += task1;
        bench.SetIterationTime(task1 * 1e-9);
    }
    bench.SetItemsProcessed(bench.iterations() * kSprites);
    bench.counters["x_frame_gl"] = taskNs / rawNs;
    root.reset();
}
BENCHMARK(BM_RenderTaskOffscreenGL)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_InputWalk(benchmark::State& bench)
{
    Scripts scripts;
    auto renderer = std::make_shared<RecordingRenderer>();
    renderer->init();
    auto image = std::make_shared<Image>(1, renderer->createTextureData("sprite", 1, kWidth, kHeight, false));
    SmartPtr<GameNode> root = buildTree(image);
    InputHandler input(nullptr, root.get());
    GameNode::updateNodeTree(root.get(), 16); // the probes find no script step once
    input.run(16);                            // the listener list has its storage

    double inputNs = 0;
    double updateNs = 0;
    long allocations = 0;
    for (auto _ : bench) {
        const long before = g_allocations;
        auto start = Clock::now();
        input.run(16);
        const double input1 = nsSince(start);
        allocations = g_allocations - before;

        start = Clock::now();
        GameNode::updateNodeTree(root.get(), 16);
        updateNs += nsSince(start);

        inputNs += input1;
        bench.SetIterationTime(input1 * 1e-9);
    }
    bench.SetItemsProcessed(bench.iterations() * kSprites);
    bench.counters["x_input_vs_update"] = inputNs / updateNs;
    bench.counters["allocs/frame"] = static_cast<double>(allocations);
    root.reset();
}
BENCHMARK(BM_InputWalk)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
