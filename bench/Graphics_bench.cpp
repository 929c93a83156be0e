// The graphics context's own cost: 10,000 sprites per frame set into the screen context and
// drawn into the batch of a recording renderer (no device), plain, rotated, cut by a clip
// rectangle, and rotated under a rotated clip (triangle fans); once with one sprite moved
// before every draw and once with 10,000 sprites that stay where they are. A scene of 100
// clipped groups of 100 sprites drawn by the node walk adds the clip shapes of nodes.
// Reports sprites per second, the heap allocations of a frame after the first (allocs/frame,
// counted by the operator new below; 0 when a steady frame reuses everything) and the sprites
// whose matrix a frame built anew (builds/frame; 0 when nothing moved). The instruction cost
// of a plain sprite (instructions/sprite, goal at most 450) is counted apart from the timing.
#include "InstructionCount.h"
#include "render/Graphics.h"
#include "render/ImageFrame.h"
#include "render/RecordingRenderer.h"
#include "render/gl/OffscreenGLWindow.h"
#include "render/gl/RendererGL.h"
#include "scene/GameNode.h"
#include "scene/GraphicsDrawContext.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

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

void* countedAlignedAllocation(std::size_t size, std::align_val_t align)
{
    ++g_allocations;
    const std::size_t alignment = static_cast<std::size_t>(align);
    // aligned_alloc wants a multiple of the alignment.
    if (void* p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment))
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
void* operator new(std::size_t size, std::align_val_t align)
{
    return countedAlignedAllocation(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align)
{
    return countedAlignedAllocation(size, align);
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
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

namespace {

using namespace Ovra;

constexpr int SpritesPerFrame = 10000;

// The recording renderer keeps what it was given; a frame of the benchmark keeps only its own,
// so the journal's growth is not counted as the context's.
class BenchRenderer : public RecordingRenderer
{
public:
    void forgetRecords()
    {
        draws.clear();
        clears.clear();
        projections.clear();
    }
};

class BenchSprite : public GraphicsSettings
{
public:
    float getX() const override { return x; }
    float getY() const override { return y; }
    float x = 0.0f;
    float y = 0.0f;
};

enum Mode
{
    Plain = 0,
    Rotated = 1,
    ClippedRect = 2,
    RotatedClip = 3,
};

enum Motion
{
    Moving = 0, // one sprite moved before each draw
    Steady = 1, // a sprite per draw, none of them changing
};

// Loads a sprite and draws it, counting a build when its matrix or the context's is stale.
void drawSprite(Graphics& g, BenchSprite& sprite, const std::shared_ptr<Quad>& quad, long& builds)
{
    const bool stale = sprite.isMatrixDirty();
    g.setSprite(sprite, quad);
    if (stale || g.isMatrixDirty())
        ++builds;
    g.draw();
}

// 10,000 sprites of one mode and motion drawn into a recording renderer's screen context.
struct SpriteFrames
{
    SpriteFrames(int mode, bool steady) : mode(mode), steady(steady)
    {
        renderer->setBatchVertexCount(65536);
        renderer->init();
        g = renderer->getScreenGraphics();
        data = renderer->createTextureData("sprite", 1, 64, 64, false);
        frame =
            std::make_shared<ImageFrame>(data, RectI{0, 0, 32, 32}, PointI{}, PointI{32, 32}, PointI{32, 32});
        sprites.resize(steady ? SpritesPerFrame : 1);
        for (int i = 0; i < static_cast<int>(sprites.size()); ++i) {
            BenchSprite& sprite = sprites[i];
            sprite.setImageFrame(frame);
            if (mode == Rotated || mode == RotatedClip) {
                sprite.setRotation(0.3f);
                sprite.setPivotPoint(12, 12);
            }
            sprite.x = static_cast<float>((i * 37) % 1000);
            sprite.y = static_cast<float>((i * 13) % 740);
        }
        turn.setTransform({512, 384}, 0, 0, 0.2f, 1, 1, 0, 0);
    }

    void draw()
    {
        if (drawing)
            drawFrame<true>();
        else
            drawFrame<false>();
    }
    // Chosen once a frame, so the loop with draws carries no test of its own.
    template <bool Drawing> void drawFrame()
    {
        renderer->forgetRecords();
        const long allocationsBefore = g_allocations;
        g->beginFrame();
        if (mode == ClippedRect) {
            g->pushClipRect(RectF{0, 0, 1024, 768});
            g->pushClipRect(RectF{100, 100, 800, 500});
        } else if (mode == RotatedClip) {
            g->pushTransform(turn);
            g->pushClipRect(RectF{100, 100, 800, 500});
            g->popTransform();
        }
        for (int i = 0; i < SpritesPerFrame; ++i) {
            if (steady) {
                drawSprite(*g, sprites[i], quad, builds);
                continue;
            }
            BenchSprite& sprite = sprites[0];
            sprite.x = static_cast<float>((i * 37) % 1000);
            sprite.y = static_cast<float>((i * 13) % 740);
            sprite.setMatrixDirty();
            if constexpr (!Drawing) {
                benchmark::DoNotOptimize(sprite);
                continue;
            }
            drawSprite(*g, sprite, quad, builds);
        }
        if (mode == ClippedRect)
            g->popClip();
        if (mode == ClippedRect || mode == RotatedClip)
            g->popClip();
        g->endFrame();
        allocations += g_allocations - allocationsBefore;
        benchmark::DoNotOptimize(renderer->draws.data());
    }

    int mode;
    bool steady;
    // False: the frame moves its sprite as usual but draws nothing (the benchmark's own work).
    bool drawing = true;
    std::shared_ptr<BenchRenderer> renderer = std::make_shared<BenchRenderer>();
    std::shared_ptr<Graphics> g;
    std::shared_ptr<ImageData> data;
    std::shared_ptr<ImageFrame> frame;
    std::shared_ptr<Quad> quad = std::make_shared<Quad>(RectF{0, 0, 24, 24});
    std::vector<BenchSprite> sprites;
    Matrix3x3 turn;
    long builds = 0;
    long allocations = 0;
};

void BM_GraphicsSprites(benchmark::State& state)
{
    SpriteFrames frames(static_cast<int>(state.range(0)), state.range(1) == Steady);
    frames.draw(); // the first frame sizes the buffers and builds what stays
    frames.builds = 0;
    frames.allocations = 0;
    for (auto _ : state)
        frames.draw();
    const double count = static_cast<double>(state.iterations());
    state.counters["sprites/s"] = benchmark::Counter(static_cast<double>(SpritesPerFrame),
                                                     benchmark::Counter::kIsIterationInvariantRate);
    state.counters["allocs/frame"] = static_cast<double>(frames.allocations) / count;
    state.counters["builds/frame"] = static_cast<double>(frames.builds) / count;
}

BENCHMARK(BM_GraphicsSprites)
    ->ArgNames({"mode", "steady"})
    ->Args({Plain, Moving})
    ->Args({Rotated, Moving})
    ->Args({ClippedRect, Moving})
    ->Args({RotatedClip, Moving})
    ->Args({Plain, Steady})
    ->Args({Rotated, Steady})
    ->Args({ClippedRect, Steady})
    ->Args({RotatedClip, Steady})
    ->Unit(benchmark::kMillisecond);

// The whole road to the driver: 10,000 sprites, each moved every frame, drawn through the
// graphics context and the OpenGL renderer under the offscreen driver, and presented. The
// projection puts every sprite outside the drawable, so the driver takes the vertices, runs
// them and clips them away: no pixels are drawn.
struct GLSpriteFrames
{
    GLSpriteFrames()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        OvVector<DisplayMode> modes;
        modes.pushBack({1024, 768, 1});
        window.setDisplayModes(modes);
        renderer->setVsync(false);
        ready = renderer->init() == 0;
        if (!ready)
            return;
        g = renderer->getScreenGraphics();
        data = renderer->createTextureData("sprite", 1, 64, 64, false);
        frame =
            std::make_shared<ImageFrame>(data, RectI{0, 0, 32, 32}, PointI{}, PointI{32, 32}, PointI{32, 32});
        sprites.resize(SpritesPerFrame);
        for (BenchSprite& sprite : sprites)
            sprite.setImageFrame(frame);
        draw(); // binds the screen target and its projection, which no later frame changes
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        float projection[16];
        RendererGL::makeOrthoProjection(1024.0f, 768.0f, 0.0f, 0.0f, projection);
        projection[12] += 10.0f; // ten widths to the right
        glUniformMatrix4fv(glGetUniformLocation(static_cast<GLuint>(program), "u_projection"), 1, GL_FALSE,
                           projection);
        for (int i = 0; i < 3; ++i)
            draw();
    }

    void draw()
    {
        ++frameNumber;
        g->beginFrame();
        for (int i = 0; i < SpritesPerFrame; ++i) {
            BenchSprite& sprite = sprites[i];
            sprite.x = static_cast<float>((i * 37 + frameNumber) % 1000);
            sprite.y = static_cast<float>((i * 13 + frameNumber) % 740);
            sprite.setMatrixDirty();
            g->setSprite(sprite, quad);
            g->draw();
        }
        if (g->endFrame())
            renderer->present();
    }

    OffscreenGLWindow window{1024, 768, 1024, 768};
    std::shared_ptr<RendererGL> renderer = std::make_shared<RendererGL>(&window, nullptr);
    bool ready = false;
    std::shared_ptr<Graphics> g;
    std::shared_ptr<ImageData> data;
    std::shared_ptr<ImageFrame> frame;
    std::shared_ptr<Quad> quad = std::make_shared<Quad>(RectF{0, 0, 24, 24});
    std::vector<BenchSprite> sprites;
    int frameNumber = 0;
};

// Instructions per sprite, counted (not timed) over frames after the first, and the first
// frame alone, which sizes the entry list and the batch.
struct CountedCase
{
    const char* name;
    int mode;
    int motion;
    bool firstFrame;
    double goal; // instructions per sprite; 0 when the case has none
    bool gl = false;
    bool drawing = true;
};
const CountedCase CountedCases[] = {
    {"plain-moving", Plain, Moving, false, 450},
    {"plain-steady", Plain, Steady, false, 450},
    {"plain-moving-first-frame", Plain, Moving, true, 0},
    {"rotated-moving", Rotated, Moving, false, 0},
    // Engine and driver side together; two thirds of what the reference framework costs.
    {"gl-offscreen-moving", Plain, Moving, false, 1290, true},
    // Not a benchmark of its own: the loop of plain-moving without its draws, the part of that
    // count which is the benchmark's (the positions it makes up for each sprite).
    {"plain-moving-loop", Plain, Moving, false, 0, false, false},
};
constexpr int LoopCase = 5;
constexpr int CountedFrames = 4;

void addCountedCases()
{
    for (const CountedCase& c : CountedCases) {
        if (c.gl) {
            Bench::addCountedWork(c.name, []() -> std::function<void()> {
                auto frames = std::make_shared<GLSpriteFrames>();
                if (!frames->ready)
                    std::_Exit(4);
                return [frames] {
                    for (int i = 0; i < CountedFrames; ++i)
                        frames->draw();
                    glFinish();
                };
            });
            continue;
        }
        Bench::addCountedWork(c.name, [c]() -> std::function<void()> {
            auto frames = std::make_shared<SpriteFrames>(c.mode, c.motion == Steady);
            frames->drawing = c.drawing;
            if (c.firstFrame)
                return [frames] { frames->draw(); };
            frames->draw();
            return [frames] {
                for (int i = 0; i < CountedFrames; ++i)
                    frames->draw();
            };
        });
    }
}

void BM_GraphicsInstructions(benchmark::State& state)
{
    const CountedCase& c = CountedCases[state.range(0)];
    state.SetLabel(c.name);
    // The driver's threads work inside the counted call when callgrind counts.
    const Bench::InstructionCount count = Bench::countInstructions(c.name, c.gl ? "LP_NUM_THREADS=0" : "");
    for (auto _ : state) {
    }
    if (!Bench::countsTaken(state, count.instructions >= 0.0))
        return;
    const double sprites = static_cast<double>(SpritesPerFrame) * (c.firstFrame ? 1 : CountedFrames);
    state.counters["instr/sprite"] = count.instructions / sprites;
    // Code without an object is what the software driver compiled: its vertex shader and
    // clipping, the work a graphics card does for other drivers.
    if (c.gl && count.unattributed >= 0.0)
        state.counters["instr/sprite_without_jit"] = (count.instructions - count.unattributed) / sprites;
    if (c.goal > 0)
        state.counters["goal_max"] = c.goal;
    // plain-moving less the benchmark's own loop: what the context costs a moved sprite.
    if (state.range(0) == 0) {
        const Bench::InstructionCount loop = Bench::countInstructions(CountedCases[LoopCase].name);
        if (loop.instructions >= 0.0)
            state.counters["instr/sprite_drawing"] = (count.instructions - loop.instructions) / sprites;
    }
}
BENCHMARK(BM_GraphicsInstructions)->DenseRange(0, 4)->Iterations(1);

// A sprite node as a widget would be: its settings, its quad, drawn through setSprite.
class SpriteNode : public GameNode, public GraphicsSettings
{
public:
    SpriteNode(std::shared_ptr<ImageFrame> frame, std::shared_ptr<Quad> quad) : m_quad(std::move(quad))
    {
        setImageFrame(std::move(frame));
    }
    float getX() const override { return GameNode::getX(); }
    float getY() const override { return GameNode::getY(); }
    void setX(float x) override
    {
        GameNode::setX(x);
        setMatrixDirty();
    }
    void setY(float y) override
    {
        GameNode::setY(y);
        setMatrixDirty();
    }
    GraphicsSettings* getGraphicsSettings() override { return this; }
    const std::shared_ptr<ClipShape>& getClipShape() override { return clip; }
    void draw(Graphics* g) override
    {
        if (!g)
            return;
        const bool stale = isMatrixDirty();
        g->setSprite(*this, m_quad);
        if (stale || g->isMatrixDirty())
            ++builds;
        g->draw();
    }

    std::shared_ptr<ClipShape> clip;
    static inline long builds = 0;

private:
    std::shared_ptr<Quad> m_quad;
};

// 100 groups, each clipped to its own rectangle (every fourth one turned, so its clip becomes
// fans), of 100 sprites, drawn by the node walk into the screen context.
void BM_SceneTreeFrame(benchmark::State& state)
{
    auto renderer = std::make_shared<BenchRenderer>();
    renderer->setBatchVertexCount(65536);
    renderer->init();
    GraphicsDrawContext context(renderer->getScreenGraphics());
    auto data = renderer->createTextureData("sprite", 1, 64, 64, false);
    auto frame =
        std::make_shared<ImageFrame>(data, RectI{0, 0, 32, 32}, PointI{}, PointI{32, 32}, PointI{32, 32});
    auto quad = std::make_shared<Quad>(RectF{0, 0, 24, 24});
    SmartPtr<GameNode> root(new GameNode);
    for (int g = 0; g < 100; ++g) {
        auto* group = new SpriteNode(nullptr, std::make_shared<Quad>());
        group->setLocation(static_cast<float>((g % 10) * 100), static_cast<float>((g / 10) * 75));
        if (g % 4 == 0)
            group->setRotation(0.2f);
        group->clip = std::make_shared<ClipShape>();
        group->clip->setRect(RectF{0, 0, 90, 70});
        GameNode::linkAsLastChild(group, root.get());
        for (int i = 0; i < 100; ++i) {
            auto* sprite = new SpriteNode(frame, quad);
            sprite->setLocation(static_cast<float>((i % 10) * 9), static_cast<float>((i / 10) * 7));
            if (i % 3 == 0)
                sprite->setRotation(0.3f);
            GameNode::linkAsLastChild(sprite, group);
        }
    }
    long allocations = 0;
    auto drawFrame = [&] {
        renderer->forgetRecords();
        const long allocationsBefore = g_allocations;
        context.beginFrame();
        GameNode::drawNodeTree(root.get(), context);
        context.endFrame();
        allocations += g_allocations - allocationsBefore;
        benchmark::DoNotOptimize(renderer->draws.data());
    };

    drawFrame();
    SpriteNode::builds = 0;
    allocations = 0;
    for (auto _ : state)
        drawFrame();
    const double frames = static_cast<double>(state.iterations());
    state.counters["sprites/s"] =
        benchmark::Counter(100.0 * 100.0, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["allocs/frame"] = static_cast<double>(allocations) / frames;
    state.counters["builds/frame"] = static_cast<double>(SpriteNode::builds) / frames;
}
BENCHMARK(BM_SceneTreeFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    addCountedCases();
    return Ovra::Bench::countedBenchmarkMain(argc, argv);
}
