// The graphics context drawing through the OpenGL renderer under the offscreen driver:
// tiling, clipping, flips and alpha, checked on read-back pixels.
#include "core/MessageSender.h"
#include "render/Graphics.h"
#include "render/ImageData.h"
#include "render/ImageFrame.h"
#include "render/gl/BatchBuffersGL.h"
#include "render/gl/OffscreenGLWindow.h"
#include "render/gl/RendererGL.h"
#include "testing/PixelTesting.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace Ovra {
namespace {

using Testing::nearRGB;

// Draws small scenes into a hidden 32 by 32 window and compares single back-buffer pixels with
// colours worked out by hand. The fixture builds window, renderer and graphics in that order and
// drops them in reverse, since the renderer's GL objects live in the window's context. Pixels are
// read after endFrame but before present, because a swap leaves the back buffer undefined. Placed
// holds a sprite's position in plain fields, so a test that changes them between draws calls
// setMatrixDirty itself.
class Placed : public GraphicsSettings
{
public:
    float getX() const override { return x; }
    float getY() const override { return y; }
    float x = 0.0f;
    float y = 0.0f;
};

class GraphicsGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<OffscreenGLWindow>(32, 32, 32, 32);
        // A fatal assertion leaves SetUp at once and gtest skips the test body, but TearDown still
        // runs; resetting pointers that are still null does no harm there.
        ASSERT_TRUE(window->hasNativeWindow()) << "the offscreen video driver gives no window";
        OvVector<DisplayMode> modes;
        // A fixed mode list keeps the choice of mode independent of the displays of the machine
        // running the test.
        modes.pushBack({32, 32, 1});
        window->setDisplayModes(modes);
        renderer = std::make_shared<RendererGL>(window.get(), &sender);
        ASSERT_EQ(renderer->init(), 0);
        g = renderer->getScreenGraphics();
        ASSERT_TRUE(g);
    }
    void TearDown() override
    {
        // The renderer's destructor deletes GL objects and then has the window destroy the
        // context, so the window goes last.
        g.reset();
        renderer.reset();
        window.reset();
    }

    // Makes a w by h image from 0xAARRGGBB values given row by row, top row first. The list must
    // not hold more than w * h values.
    std::shared_ptr<ImageFrame> frameOf(int w, int h, std::initializer_list<uint32_t> pixels)
    {
        auto data = renderer->createTextureData("tex", 1, w, h, false);
        EXPECT_TRUE(data && data->lock(Lockable::LockWrite));
        int k = 0;
        for (uint32_t value : pixels) {
            // The pitch is in bytes, so a quarter of it is the row length in pixels, which may
            // exceed w. With w = 2, value k = 3 lands in row 1, column 1.
            data->getPixels()[(k / w) * (data->getPitch() / 4) + k % w] = value;
            ++k;
        }
        data->unlock();
        return std::make_shared<ImageFrame>(data, RectI{0, 0, w, h}, PointI{}, PointI{w, h}, PointI{w, h});
    }

    // An assertion that fails in here only leaves this helper; the calling test goes on.
    void beginOnBlack()
    {
        ASSERT_TRUE(g->beginFrame());
        g->reset();
        g->setColor32(Color::Black);
        g->clear();
    }

    // The back buffer's pixel (x, y), y down.
    uint32_t pixel(int x, int y)
    {
        uint32_t value = 0;
        // GL counts rows from the bottom, so picture row 0 is row 31 of the window. The format and
        // type together give 0xAARRGGBB in one integer.
        glReadPixels(x, 31 - y, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &value);
        return value;
    }

    // The renderer keeps a bare pointer to the sender, so the sender is declared first and
    // destroyed last.
    MessageSender sender;
    std::unique_ptr<OffscreenGLWindow> window;
    std::shared_ptr<RendererGL> renderer;
    std::shared_ptr<Graphics> g;
};

// Two tiles of a red and a green texel cover 16 pixels, 4 pixels a texel. Mirroring makes the
// second tile run green, red, which the samples at x = 2, 6, 10 and 14 tell from a plain repeat.
TEST_F(GraphicsGLTest, TiledImagesMirrorEveryOtherTile)
{
    Placed s;
    s.setImageFrame(frameOf(2, 1, {0xFFFF0000u, 0xFF00FF00u}));
    s.setTileRect(RectF{0, 0, 2, 1});
    beginOnBlack();
    g->setSprite(s, std::make_shared<Quad>(RectF{0, 0, 16, 4}));
    g->draw();
    // Flipped horizontally, an untiled copy runs green, red.
    s.setTileRect(RectF{0, 0, 1, 1});
    s.setFlipHorizontal(true);
    s.y = 8;
    s.setMatrixDirty();
    g->setSprite(s, std::make_shared<Quad>(RectF{0, 0, 8, 4}));
    g->draw();
    ASSERT_TRUE(g->endFrame());

    // Filtering blends a little of the neighbouring texel in; repeating would put red in the
    // third quarter.
    const uint32_t tiled[] = {0xFF0000u, 0x00FF00u, 0x00FF00u, 0xFF0000u};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(nearRGB(pixel(i * 4 + 2, 2), tiled[i], 40)) << "tile quarter " << i;
    EXPECT_TRUE(nearRGB(pixel(1, 10), 0x00FF00u));
    EXPECT_TRUE(nearRGB(pixel(6, 10), 0xFF0000u));
}

TEST_F(GraphicsGLTest, ClipsTransformsAndAlphaReachThePixels)
{
    beginOnBlack();
    g->setColor32(Color::White);
    g->pushClipRect(RectF{0, 0, 8, 32});
    g->fillRect(RectF{0, 0, 32, 8});
    g->popClip();

    // A square turned 45 degrees about its centre, clipped to its right half.
    Matrix3x3 turn;
    // The square's half diagonal is 4 * 1.414, about 5.7. Pixel (18, 20) lies inside it and right
    // of the clip edge at x = 16; (14, 20) also lies inside it, but left of that edge.
    turn.setTransform({16, 20}, 0, 0, 0.785398163f, 1, 1, 0, 0);
    g->pushClipRect(RectF{16, 0, 16, 32});
    g->pushTransform(turn);
    g->setColor32(Color(1.0f, 0.0f, 0.0f, 1.0f));
    g->fillRect(RectF{12, 16, 8, 8});
    g->popTransform();
    g->popClip();

    // The pushed alpha still scales a colour set after it: opaque red at one half over black gives
    // 0x80 in the red channel.
    g->pushAlpha(0.5f);
    g->setColor32(Color::Red);
    g->fillRect(RectF{24, 28, 8, 4});
    g->popColor();
    ASSERT_TRUE(g->endFrame());

    EXPECT_TRUE(nearRGB(pixel(4, 4), 0xFFFFFFu));
    EXPECT_TRUE(nearRGB(pixel(12, 4), 0x000000u)) << "outside the clip";
    EXPECT_TRUE(nearRGB(pixel(18, 20), 0x0000FFu));
    EXPECT_TRUE(nearRGB(pixel(14, 20), 0x000000u)) << "the left half is clipped away";
    EXPECT_TRUE(nearRGB(pixel(21, 17), 0x000000u)) << "outside the turned square";
    EXPECT_TRUE(nearRGB(pixel(28, 30), 0x800000u));
}

TEST_F(GraphicsGLTest, FiftyThousandSpritesInOneFrameAreAllDrawnTheLastOneToo)
{
    // The default batch holds 9,999 quads: five full batches go out before the frame ends.
    Placed s;
    s.setImageFrame(frameOf(1, 1, {0xFFFFFFFFu}));
    auto small = std::make_shared<Quad>(RectF{0, 0, 2, 2});
    auto marker = std::make_shared<Quad>(RectF{0, 0, 4, 4});
    constexpr int Sprites = 50000;
    constexpr int FirstOfSecondBatch = 9999;
    for (int frame = 0; frame < 3; ++frame) {
        beginOnBlack();
        for (int i = 0; i < Sprites; ++i) {
            const bool last = i == Sprites - 1;
            const bool second = i == FirstOfSecondBatch;
            // Color takes alpha first, then red, green, blue: the last sprite is green, the second
            // batch's first is blue, the rest red. The red ones stay within x < 9 and y < 14,
            // clear of both markers.
            s.setColor32(last ? Color(1, 0, 1, 0) : second ? Color(1, 0, 0, 1) : Color(1, 1, 0, 0));
            s.x = last ? 24.0f : second ? 24.0f : static_cast<float>(i % 8);
            s.y = last ? 24.0f : second ? 4.0f : static_cast<float>(i % 13);
            s.setMatrixDirty();
            g->setSprite(s, last || second ? marker : small);
            g->draw();
        }
        ASSERT_TRUE(g->endFrame());
        EXPECT_TRUE(nearRGB(pixel(26, 26), 0x00FF00u)) << "the last sprite, frame " << frame;
        EXPECT_TRUE(nearRGB(pixel(26, 6), 0x0000FFu)) << "the second batch's first sprite, frame " << frame;
        EXPECT_TRUE(nearRGB(pixel(3, 5), 0xFF0000u)) << frame;
        EXPECT_TRUE(nearRGB(pixel(20, 16), 0x000000u)) << frame;
        renderer->present();
    }
}

TEST_F(GraphicsGLTest, PresentingKeepsAtMostTwoFramesInFlight)
{
    Placed s;
    s.setImageFrame(frameOf(1, 1, {0xFFFFFFFFu}));
    auto quad = std::make_shared<Quad>(RectF{0, 0, 32, 32});
    for (int frame = 0; frame < 30; ++frame) {
        beginOnBlack();
        for (int i = 0; i < 200; ++i) {
            g->setSprite(s, quad);
            g->draw();
        }
        ASSERT_TRUE(g->endFrame());
        renderer->present();
        EXPECT_LE(renderer->getFramesInFlight(), 2) << frame;
    }
    // Each frame wrote its own stretch of the vertex ring; the driver was done with the one it
    // came round to, so nothing was orphaned.
    EXPECT_EQ(renderer->getVertexBufferGL()->ring().getOrphanCount(), 0);
    // The fence count is bounded by the segments, not by the 30 frames drawn.
    EXPECT_LE(renderer->getVertexBufferGL()->ring().getFenceCount(), GLStreamRing::Segments);
}

} // namespace
} // namespace Ovra
