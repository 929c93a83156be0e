// The balloon frame painter composing a 300 x 200 frame with its tip from a cached piece set
// (a new image each time, as every order balloon gets), against one pixel copy of a block of
// the same image size between two images of the renderer. The two alternate within each
// iteration; the counter x_copy is paint time over copy time, judged against x_copy_goal
// (at most 2).
#include "lua/LuaHost.h"
#include "lua/LuaState.h"
#include "render/Image.h"
#include "render/ImageData.h"
#include "render/ImageFrame.h"
#include "render/RecordingRenderer.h"
#include "scene/SceneHost.h"
#include "scene/Sprite.h"
#include "sprites/BalloonFramePainter.h"

#include "FrameTiming.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace {

using namespace Ovra;

constexpr int kWidth = 300;
constexpr int kHeight = 200;
constexpr double kGoal = 2.0;

struct Piece
{
    const char* name;
    int width;
    int height;
};
// The bundled art's sizes: 24-pixel corners, edges 24 thick, a 16-pixel middle, the point tip.
const Piece kPieces[] = {
    {"balloon_topleft", 24, 24},    {"balloon_top", 16, 24},    {"balloon_topright", 24, 24},
    {"balloon_left", 24, 16},       {"balloon_middle", 16, 16}, {"balloon_right", 24, 16},
    {"balloon_bottomleft", 24, 24}, {"balloon_bottom", 16, 24}, {"balloon_bottomright", 24, 24},
    {"balloon_pointer1", 24, 36},
};

struct Fixture
{
    Fixture()
    {
        luaHost().luaState = state.get();
        renderer->init();
        SceneHost& host = sceneHost();
        host.renderer = [this] { return renderer.get(); };
        host.findImage = [this](const utf8string& reference) -> std::shared_ptr<Image> {
            const auto it = images.find(reference.bytes());
            return it == images.end() ? nullptr : it->second;
        };
        uint32_t colour = 0xFF204060u;
        for (const Piece& piece : kPieces) {
            std::shared_ptr<Image> image =
                solid(piece.name, piece.width, piece.height, colour += 0x00101010u);
            images[piece.name] = image;
            images[std::string(piece.name) + ":gamescene"] = image;
        }
        owner = SmartPtr<Sprite>(new Sprite(0.0f, 0.0f, nullptr));
        ready = paint() == 220;
        const std::shared_ptr<ImageFrame> frame =
            owner->getImage() ? owner->getImage()->getFrame(0) : nullptr;
        ready = ready && frame && frame->getRect().width == 304;
        // The block the copy moves: the painted image's size.
        if (frame) {
            blockWidth = frame->getRect().width;
            blockHeight = frame->getRect().height;
            block = solid("block", blockWidth, blockHeight, 0xFF336699u)->getFrame(0);
            blockTarget = renderer->createImage("block target", 1, blockWidth, blockHeight)->getFrame(0);
        }
    }
    ~Fixture()
    {
        owner = nullptr;
        SceneHost& host = sceneHost();
        host.renderer = nullptr;
        host.findImage = nullptr;
        luaHost().luaState = nullptr;
    }

    std::shared_ptr<Image> solid(const char* name, int width, int height, uint32_t argb)
    {
        std::shared_ptr<Image> image = renderer->createImage(name, 1, width, height);
        Image::fillRect(image->getFrame(0), 0, 0, width, height, argb);
        return image;
    }

    // The image height of the painted frame, so the work cannot be dropped.
    int paint()
    {
        int frameHeight = 0;
        const std::shared_ptr<Image> image =
            Cuv::paintBalloonFrame(owner.get(), cache, kWidth, kHeight, Cuv::TipPoint, Cuv::TipSideCenter,
                                   false, frameHeight, nullptr, 0, utf8string());
        return image ? image->getFrame(0)->getRect().height : 0;
    }
    int copy()
    {
        Image::copyPixels(block, blockWidth, blockHeight, blockTarget, 0, 0);
        return blockHeight;
    }

    std::shared_ptr<LuaState> state = std::make_shared<LuaState>();
    std::shared_ptr<RecordingRenderer> renderer = std::make_shared<RecordingRenderer>();
    std::map<std::string, std::shared_ptr<Image>> images;
    Cuv::BalloonPieceCache cache;
    SmartPtr<Sprite> owner;
    std::shared_ptr<ImageFrame> block;
    std::shared_ptr<ImageFrame> blockTarget;
    int blockWidth = 0;
    int blockHeight = 0;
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
    state.SkipWithError("the painter does not paint the expected frame");
    return false;
}

void BM_BalloonFramePaint(benchmark::State& state)
{
    if (!prepared(state))
        return;
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.paint());
}
BENCHMARK(BM_BalloonFramePaint)->Unit(benchmark::kMicrosecond);

void BM_BalloonBlockCopy(benchmark::State& state)
{
    if (!prepared(state))
        return;
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.copy());
}
BENCHMARK(BM_BalloonBlockCopy)->Unit(benchmark::kMicrosecond);

void BM_BalloonFrameOverBlockCopy(benchmark::State& state)
{
    if (!prepared(state))
        return;
    Fixture& f = fixture();
    double paint = 0.0;
    double copy = 0.0;
    for (auto _ : state) {
        copy += Bench::secondsOf(f, &Fixture::copy);
        paint += Bench::secondsOf(f, &Fixture::paint);
    }
    state.counters["x_copy"] = copy > 0.0 ? paint / copy : 0.0;
    state.counters["x_copy_goal"] = kGoal;
}
BENCHMARK(BM_BalloonFrameOverBlockCopy)->Unit(benchmark::kMicrosecond);

} // namespace
