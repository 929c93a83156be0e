// The graphics context's own cost: 10,000 sprites per frame set into the screen context and
// drawn into the batch of a recording renderer (no device), plain, rotated, cut by a clip
// rectangle, and rotated under a rotated clip (triangle fans). Reports sprites per second.
#include "render/Graphics.h"
#include "render/ImageFrame.h"
#include "render/RecordingRenderer.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace Ovra;

constexpr int SpritesPerFrame = 10000;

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

void BM_GraphicsSprites(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    auto renderer = std::make_shared<RecordingRenderer>();
    renderer->setBatchVertexCount(65536);
    renderer->init();
    std::shared_ptr<Graphics> g = renderer->getScreenGraphics();
    auto data = renderer->createTextureData("sprite", 1, 64, 64, false);
    auto frame =
        std::make_shared<ImageFrame>(data, RectI{0, 0, 32, 32}, PointI{}, PointI{32, 32}, PointI{32, 32});
    auto quad = std::make_shared<Quad>(RectF{0, 0, 24, 24});
    BenchSprite sprite;
    sprite.setImageFrame(frame);
    if (mode == Rotated || mode == RotatedClip) {
        sprite.setRotation(0.3f);
        sprite.setPivotPoint(12, 12);
    }
    Matrix3x3 turn;
    turn.setTransform({512, 384}, 0, 0, 0.2f, 1, 1, 0, 0);

    for (auto _ : state) {
        renderer->draws.clear();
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
            sprite.x = static_cast<float>((i * 37) % 1000);
            sprite.y = static_cast<float>((i * 13) % 740);
            sprite.setMatrixDirty();
            g->setSprite(sprite, quad);
            g->draw();
        }
        if (mode == ClippedRect)
            g->popClip();
        if (mode == ClippedRect || mode == RotatedClip)
            g->popClip();
        g->endFrame();
        benchmark::DoNotOptimize(renderer->draws.data());
    }
    state.counters["sprites/s"] = benchmark::Counter(static_cast<double>(SpritesPerFrame),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_GraphicsSprites)
    ->Arg(Plain)
    ->Arg(Rotated)
    ->Arg(ClippedRect)
    ->Arg(RotatedClip)
    ->Unit(benchmark::kMillisecond);

} // namespace
