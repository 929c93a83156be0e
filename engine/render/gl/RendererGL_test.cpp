// The OpenGL renderer under the offscreen video driver: draws through the renderer and reads
// the pixels back.
#include "core/MessageSender.h"
#include "render/BatchBuffer.h"
#include "render/ImageData.h"
#include "render/Shader.h"
#include "render/gl/OffscreenGLWindow.h"
#include "render/gl/RendererGL.h"
#include "render/iRenderTarget.h"
#include "testing/PixelTesting.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace Ovra {
namespace {

// Counts the messages with id 1794 and ignores the others. SetUp registers it with the sender that
// open hands to the renderer, so a test reads how many presents were announced from the presents
// field.
class PresentListener : public iMessageListener
{
public:
    void onMessage(const Message& message) override
    {
        if (message.getId() == 1794)
            ++presents;
    }
    int presents = 0;
};

// Holds one offscreen window and one renderer per test. A test calls open first, since window and
// renderer are null until then. It builds entries with quad, hands them to the renderer and reads
// single pixels back through GL, so the renderer's context must be current on the test's thread.
class RendererGLTest : public ::testing::Test
{
protected:
    // The first pair of sizes is the window's drawable in pixels, the second the size the game is
    // laid out in; they differ only in the letterbox test. With no modes given, the drawable's own
    // size becomes the single display mode. The function has to return void because ASSERT_ macros
    // return from the function they stand in.
    void open(int pixelWidth, int pixelHeight, int gameWidth, int gameHeight, bool fullscreen = false,
              OvVector<DisplayMode> modes = {})
    {
        window = std::make_unique<OffscreenGLWindow>(pixelWidth, pixelHeight, gameWidth, gameHeight);
        ASSERT_TRUE(window->hasNativeWindow()) << "the offscreen video driver gives no window";
        window->setFullscreen(fullscreen);
        if (modes.empty())
            modes.pushBack({pixelWidth, pixelHeight, 1});
        window->setDisplayModes(modes);
        renderer = std::make_shared<RendererGL>(window.get(), &sender);
        ASSERT_EQ(renderer->init(), 0) << Renderer::statusText(renderer->init());
        // The back buffer is bound here so that draws and glReadPixels both address the window's
        // framebuffer. A test that switches to another target must bind the back buffer again
        // before it uses screenPixel.
        renderer->beginScene();
        renderer->setRenderTarget(renderer->getBackBufferTarget());
    }
    void SetUp() override { sender.addListener(&listener); }
    void TearDown() override
    {
        // The renderer borrows the window by raw pointer and frees its GL objects while the window
        // is still there, so it goes first. This is the shared_ptr's reset, which drops the
        // renderer; renderer->reset() would restore the device instead.
        renderer.reset();
        window.reset();
    }

    // A quad appended to the batch buffers, drawn as an indexed list.
    DrawEntry quad(float x, float y, float w, float h, uint32_t color,
                   std::shared_ptr<ImageData> texture = nullptr, int blendMode = Renderer::BlendNormal,
                   float u0 = 0.0f, float v0 = 0.0f, float u1 = 1.0f, float v1 = 1.0f)
    {
        VertexBuffer& vb = *renderer->getVertexBuffer();
        IndexBuffer& ib = *renderer->getIndexBuffer();
        // A quad needs 4 vertices and 6 indices. If either buffer is short of room, both are
        // locked with discard, so they start over together. With room for 100 vertices and the
        // cursor at 98, 102 > 100 asks for a discard.
        const bool fresh = vb.getCursor() + 4 > vb.getCount() || ib.getCursor() + 6 > ib.getCount();
        const int flags = Lockable::LockWrite | (fresh ? Lockable::LockDiscard : 0);
        EXPECT_TRUE(vb.lock(flags));
        EXPECT_TRUE(ib.lock(flags));
        // The cursors are read after the locks, so a change that a discarding lock makes to them
        // is taken into account.
        const int first = vb.getCursor();
        const int firstIndex = ib.getCursor();
        BatchVertex* v = vb.vertices() + first;
        // The corners run round the quad from the top left: top left, top right, bottom right,
        // bottom left, with y pointing down. The strip and fan test relies on this order.
        v[0] = {x, y, u0, v0, color};
        v[1] = {x + w, y, u1, v0, color};
        v[2] = {x + w, y + h, u1, v1, color};
        v[3] = {x, y + h, u0, v1, color};
        uint16_t* i = ib.indices() + firstIndex;
        // Indices are 16-bit and count from the start of the vertex buffer, not from the quad. A
        // quad placed at vertex 4 gets 4, 5, 6, 4, 6, 7: two triangles that share the diagonal
        // from top left to bottom right.
        const uint16_t base = static_cast<uint16_t>(first);
        const uint16_t order[] = {0, 1, 2, 0, 2, 3};
        for (int k = 0; k < 6; ++k)
            i[k] = static_cast<uint16_t>(base + order[k]);
        vb.setCursor(first + 4);
        ib.setCursor(firstIndex + 6);
        vb.unlock();
        ib.unlock();
        // The entry only describes the draw; nothing reaches the screen until it is passed to
        // draw. Tests use this gap to change the primitive, the kind, the blending or the shader.
        DrawEntry entry;
        entry.kind = DrawEntry::KindTriangles;
        entry.primitive = DrawEntry::PrimitiveList;
        entry.texture = std::move(texture);
        entry.blendMode = blendMode;
        entry.firstVertex = first;
        entry.vertexCount = 4;
        entry.firstIndex = firstIndex;
        entry.indexCount = 6;
        return entry;
    }

    // Clears through a draw entry of its own kind rather than through clear(), so the colour takes
    // the same way into the renderer as the quads do.
    void clearTo(uint32_t argb)
    {
        DrawEntry entry;
        entry.kind = DrawEntry::KindClear;
        entry.clearColor.setPacked(argb);
        renderer->draw(entry);
    }

    // The bound framebuffer's pixel (x, y), y down, as 0xAARRGGBB.
    uint32_t pixel(int x, int y, int height)
    {
        uint32_t value = 0;
        // GL counts rows from the bottom, so y is flipped: in a framebuffer 32 high, y = 0 reads
        // row 31. The height must therefore be that of the bound framebuffer. BGRA with the
        // reversed packed type puts alpha in the top byte and blue in the lowest.
        glReadPixels(x, height - 1 - y, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &value);
        return value;
    }
    uint32_t screenPixel(int x, int y) { return pixel(x, y, window->getClientPixelHeight()); }

    // Pixels are listed row by row from the top. The texture is created uncleared, so a list
    // shorter than w * h leaves the remaining pixels unset by this helper.
    std::shared_ptr<ImageData> texture(int w, int h, std::initializer_list<uint32_t> pixels)
    {
        auto data = renderer->createTextureData("tex", 1, w, h, false);
        EXPECT_TRUE(data && data->lock(Lockable::LockWrite));
        uint32_t* p = data->getPixels();
        int k = 0;
        for (uint32_t value : pixels) {
            // The pitch is in bytes and may exceed the width, so it is divided by 4 to step in
            // pixels. With w = 2, k = 3 lands in row 1, column 1.
            p[(k / w) * (data->getPitch() / 4) + k % w] = value;
            ++k;
        }
        data->unlock();
        return data;
    }

    MessageSender sender;
    PresentListener listener;
    std::unique_ptr<OffscreenGLWindow> window;
    std::shared_ptr<RendererGL> renderer;
};

TEST_F(RendererGLTest, ClearsAndPresents)
{
    open(32, 32, 32, 32);
    EXPECT_TRUE(renderer->isInitialized());
    EXPECT_GE(renderer->getMaxTextureWidth(), 2048);
    clearTo(0xFFFF8000u);
    // Two opposite corners are read to show that the clear spans the frame. They are read before
    // present, because GL leaves the back buffer's content undefined after a swap.
    EXPECT_TRUE(Testing::nearARGB(screenPixel(0, 0), 0xFFFF8000u));
    EXPECT_TRUE(Testing::nearARGB(screenPixel(31, 31), 0xFFFF8000u));
    EXPECT_TRUE(renderer->endScene());
    renderer->present();
    EXPECT_EQ(listener.presents, 1) << "message 1794 follows every present";
}

TEST_F(RendererGLTest, TexturedQuadBlendsWithAlpha)
{
    open(32, 32, 32, 32);
    clearTo(0xFF0000FFu);
    auto tex = texture(2, 2, {0x80FF0000u, 0x80FF0000u, 0x80FF0000u, 0x80FF0000u});
    renderer->draw(quad(0, 0, 16, 32, 0xFFFFFFFFu, tex));
    // Half red over blue; the vertex colour modulates the texture.
    EXPECT_TRUE(Testing::nearARGB(screenPixel(8, 8) & 0x00FFFFFFu, 0x0080007Fu));
    // Column 24 lies right of the first quad, which ends at 16, so the blue background must be
    // untouched there.
    EXPECT_TRUE(Testing::nearARGB(screenPixel(24, 8), 0xFF0000FFu));
    // An opaque white texel times a green vertex colour gives pure green, which shows the
    // modulation apart from the blending.
    renderer->draw(quad(16, 0, 16, 32, 0xFF00FF00u, texture(1, 1, {0xFFFFFFFFu})));
    EXPECT_TRUE(Testing::nearARGB(screenPixel(24, 8), 0xFF00FF00u));
    EXPECT_EQ(renderer->getCurrentTexture()->getLastUsed(), renderer->getTime());
}

TEST_F(RendererGLTest, EachBlendModeOnAKnownBackground)
{
    open(32, 32, 32, 32);
    // Source 0.75 grey at half alpha over 0.25 grey.
    struct Case
    {
        int mode;
        uint32_t expected;
    };
    // With source 192, alpha 128/255 and background 64: normal gives 96 + 32 = 128 (0x80),
    // additive 96 + 64 = 160 (0xA0), additive without alpha 192 + 64, clamped to 255, and multiply
    // 192 * 64 / 255 = 48 (0x30). The copy modes leave 0xC0. The alpha bytes in the table are
    // masked off below and not compared.
    const Case cases[] = {
        {Renderer::BlendNormal, 0xFF808080u},
        {Renderer::BlendAdditive, 0xFFA0A0A0u},
        {Renderer::BlendAdditiveIgnoreAlpha, 0xFFFFFFFFu},
        {Renderer::BlendMultiply, 0xFF303030u},
        {Renderer::BlendCopy, 0x80C0C0C0u},
        {Renderer::BlendCopyColor, 0x80C0C0C0u},
        {Renderer::BlendBuffer, 0xFF808080u},
    };
    for (const Case& c : cases) {
        // Clearing on each pass gives every mode the same background; otherwise one result would
        // feed the next.
        clearTo(0xFF404040u);
        renderer->draw(quad(0, 0, 32, 32, 0x80C0C0C0u, nullptr, c.mode));
        const uint32_t p = screenPixel(16, 16);
        EXPECT_TRUE(Testing::nearARGB(p & 0x00FFFFFFu, c.expected & 0x00FFFFFFu)) << "mode " << c.mode;
    }

    // Modes above 6 keep the states of the last one.
    clearTo(0xFF404040u);
    // This draw sets the additive states. The frame is then cleared again, so the 0xA0 read at the
    // end must come from the mode 7 draw using those states and not from this quad.
    renderer->draw(quad(0, 0, 32, 32, 0x80C0C0C0u, nullptr, Renderer::BlendAdditive));
    clearTo(0xFF404040u);
    renderer->draw(quad(0, 0, 32, 32, 0x80C0C0C0u, nullptr, 7));
    EXPECT_TRUE(Testing::nearARGB(screenPixel(16, 16) & 0x00FFFFFFu, 0x00A0A0A0u));

    // No blending at all: the source replaces the destination.
    DrawEntry opaque = quad(0, 0, 32, 32, 0x80C0C0C0u);
    // The entry still asks for normal blending, which would give 0x80; with blending switched off
    // the source's 0xC0 must arrive unchanged.
    opaque.alphaBlending = false;
    clearTo(0xFF404040u);
    renderer->draw(opaque);
    EXPECT_TRUE(Testing::nearARGB(screenPixel(16, 16) & 0x00FFFFFFu, 0x00C0C0C0u));
}

TEST_F(RendererGLTest, BufferModeKeepsTheLargerAlpha)
{
    open(32, 32, 32, 32);
    // The alpha itself is under test, so the draws go to a target created with alpha, which can be
    // locked and read.
    auto target = renderer->createRenderTargetData("rt", 8, 8, true, false);
    ASSERT_TRUE(target);
    renderer->setRenderTarget(std::dynamic_pointer_cast<iRenderTarget>(target));
    struct Case
    {
        bool separate;
        int mode;
        uint32_t background;
        uint32_t expectedAlpha;
    };
    // Source alpha is 0x80. Buffer mode with separate alpha takes the maximum: 0x80 against 0x20,
    // but 0xE0 against 0xE0. Normal blending gives 128 * 0.5 + 32 * 0.5 = 80 (0x50), and buffer
    // mode falls back to the same value when separate alpha is off.
    const Case cases[] = {
        {true, Renderer::BlendBuffer, 0x20404040u, 0x80},
        {true, Renderer::BlendBuffer, 0xE0404040u, 0xE0},
        {true, Renderer::BlendNormal, 0x20404040u, 0x50},
        {false, Renderer::BlendBuffer, 0x20404040u, 0x50},
    };
    for (const Case& c : cases) {
        renderer->setSeparateAlphaBlend(c.separate);
        clearTo(c.background);
        renderer->draw(quad(0, 0, 8, 8, 0x80C0C0C0u, nullptr, c.mode));
        ASSERT_TRUE(target->lock(Lockable::LockRead));
        // Pixel (3, 3), taken from the memory copy that the read lock fills from the target. The
        // value is copied out before the unlock, as the pointer is meant for use under the lock.
        const uint32_t p = target->getPixels()[3 * target->getPitch() / 4 + 3];
        target->unlock();
        EXPECT_NEAR(static_cast<int>(p >> 24), static_cast<int>(c.expectedAlpha), 2)
            << "mode " << c.mode << " separate " << c.separate << " background " << std::hex << c.background;
        // The colour must be the normal blend's 0x80 in all the cases, so the separate alpha
        // setting may affect nothing but alpha.
        EXPECT_TRUE(Testing::nearARGB(p & 0x00FFFFFFu, 0x00808080u));
    }
}

TEST_F(RendererGLTest, LetterboxBarsAreBlack)
{
    OvVector<DisplayMode> modes;
    modes.pushBack({128, 72, 1});
    modes.pushBack({64, 48, 1});
    open(128, 72, 64, 48, true, modes);
    EXPECT_EQ(renderer->getChosenMode().width, 128) << "a wide desktop keeps its size";
    // The 64x48 game is enlarged by 72 / 48 = 1.5 to 96x72 pixels, leaving (128 - 96) / 2 = 16
    // pixels on each side. The letterbox holds the inverse: 48 / 72 game units per pixel, so the
    // 16 pixel bar is 10.667 units wide and the target's origin rounds to 11.
    EXPECT_NEAR(window->getLetterbox().scaleX, 48.0f / 72.0f, 1e-4f);
    EXPECT_NEAR(window->getLetterbox().offsetX, 10.667f, 0.01f);
    EXPECT_EQ(renderer->getBackBufferTarget()->getOriginX(), 11);

    // White makes the check meaningful: black found in the bars cannot be left over from this
    // clear. The pixels are read after endScene, when the bars have been filled.
    clearTo(0xFFFFFFFFu);
    renderer->draw(quad(0, 0, 64, 48, 0xFF00FF00u));
    EXPECT_TRUE(renderer->endScene());
    // The game spans pixels 16 to 112; bars of 16 pixels each side.
    EXPECT_TRUE(Testing::nearARGB(screenPixel(2, 36), 0x000000u | (screenPixel(2, 36) & 0xFF000000u)));
    // The pixel's own alpha is put into the expected value, so the colour alone is compared.
    // Column 15 is the last one of the left bar.
    EXPECT_TRUE(Testing::nearARGB(screenPixel(15, 10), 0x000000u | (screenPixel(15, 10) & 0xFF000000u)));
    EXPECT_TRUE(Testing::nearARGB(screenPixel(125, 70), 0x000000u | (screenPixel(125, 70) & 0xFF000000u)));
    EXPECT_TRUE(Testing::nearARGB(screenPixel(17, 36), 0xFF00FF00u));
    EXPECT_TRUE(Testing::nearARGB(screenPixel(110, 1), 0xFF00FF00u));
    // The bottom row is green, so there are no bars above or below.
    EXPECT_TRUE(Testing::nearARGB(screenPixel(64, 71), 0xFF00FF00u));
}

// Full screen that the window system did not grant (no window manager): the desktop's mode is
// chosen, but the window kept its size, and the game fills that drawable, not the display.
TEST_F(RendererGLTest, FullScreenLaysTheGameOutInTheDrawableTheWindowGot)
{
    OvVector<DisplayMode> modes;
    modes.pushBack({128, 72, 1});
    // The single mode is 128x72 while the drawable stays 64x48, which stands for a full-screen
    // request that was not granted.
    open(64, 48, 64, 48, true, modes);
    EXPECT_EQ(renderer->getChosenMode().width, 128);
    EXPECT_EQ(renderer->getFrame().width, 64);
    EXPECT_EQ(renderer->getFrame().height, 48);
    EXPECT_EQ(renderer->getBackBufferWidth(), 64);
    EXPECT_EQ(renderer->getBackBufferHeight(), 48);
    EXPECT_EQ(window->getLetterbox().offsetX, 0.0f);
    EXPECT_EQ(window->getLetterbox().offsetY, 0.0f);

    clearTo(0xFFFFFFFFu);
    renderer->draw(quad(0, 0, 64, 48, 0xFF00FF00u));
    EXPECT_TRUE(renderer->endScene());
    // A layout for 128x72 would put 16 pixel bars at the sides and turn the left corners black.
    // Green in the four corners and the centre shows that the game fills the drawable.
    for (const PointI& p : {PointI{0, 0}, PointI{63, 0}, PointI{0, 47}, PointI{63, 47}, PointI{32, 24}})
        EXPECT_TRUE(Testing::nearARGB(screenPixel(p.x, p.y), 0xFF00FF00u)) << p.x << "," << p.y;
}

TEST_F(RendererGLTest, RenderTargetIsReadBackWhenLockedAndWrittenBack)
{
    open(32, 32, 32, 32);
    auto data = renderer->createRenderTargetData("rt", 16, 16, true, true);
    ASSERT_TRUE(data);
    auto target = std::dynamic_pointer_cast<iRenderTarget>(data);
    ASSERT_TRUE(target && target->hasSurface());
    renderer->setRenderTarget(target);
    clearTo(0xFF00FF00u);
    // The quad is wider than high and sits in one corner, so a flipped or transposed read-back
    // would show up in the checks below.
    renderer->draw(quad(0, 0, 8, 4, 0xFFFF0000u));

    ASSERT_TRUE(data->lock(Lockable::LockRead));
    const uint32_t* p = data->getPixels();
    const int row = data->getPitch() / 4;
    EXPECT_TRUE(Testing::nearARGB(p[0], 0xFFFF0000u)) << "row 0 is the top";
    // Pixel (7, 3) is the quad's last one and (7, 4) lies just below it, which pins the edge to
    // the exact row.
    EXPECT_TRUE(Testing::nearARGB(p[3 * row + 7], 0xFFFF0000u));
    EXPECT_TRUE(Testing::nearARGB(p[4 * row + 7], 0xFF00FF00u));
    EXPECT_TRUE(Testing::nearARGB(p[15 * row + 15], 0xFF00FF00u));
    data->unlock();

    // A CPU write reaches the target.
    ASSERT_TRUE(data->lock(Lockable::LockWrite));
    data->getPixels()[15 * row + 15] = 0xFF0000FFu;
    data->unlock();
    // The target must be unbound before it is drawn as a texture: in GL, sampling a texture that
    // is also being rendered to is undefined.
    renderer->setRenderTarget(renderer->getBackBufferTarget());
    clearTo(0xFF000000u);
    renderer->draw(quad(0, 0, 16, 16, 0xFFFFFFFFu, data));
    EXPECT_TRUE(Testing::nearARGB(screenPixel(15, 15), 0xFF0000FFu));
    // The red drawn earlier by GL must survive the CPU write, so a write lock may not lose the
    // pixels that the caller leaves alone.
    EXPECT_TRUE(Testing::nearARGB(screenPixel(1, 1), 0xFFFF0000u));

    // Released by the purge, the target comes back with its content when next drawn.
    renderer->setTexture(nullptr);
    // A time 10000 ahead of the present makes the target, although just drawn, count as long
    // unused.
    renderer->purgeImageData(renderer->getTime() + 10000);
    clearTo(0xFF000000u);
    renderer->draw(quad(0, 0, 16, 16, 0xFFFFFFFFu, data));
    EXPECT_TRUE(Testing::nearARGB(screenPixel(1, 1), 0xFFFF0000u));
    EXPECT_TRUE(Testing::nearARGB(screenPixel(10, 10), 0xFF00FF00u));
}

TEST_F(RendererGLTest, CapturedBackBufferReadsTopDown)
{
    open(32, 32, 32, 32);
    clearTo(0xFF000000u);
    renderer->draw(quad(0, 0, 32, 4, 0xFFFFFF00u));
    auto capture = renderer->captureBackBuffer();
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->getName(), utf8string("BackBuffer"));
    EXPECT_EQ(capture->getWidth(), 32);
    ASSERT_TRUE(capture->lock(Lockable::LockRead));
    EXPECT_TRUE(Testing::nearARGB(capture->getPixels()[0], 0xFFFFFF00u));
    // Row 31, column 0. The index takes the rows to be 32 pixels apart, which holds as long as the
    // pitch equals the width.
    EXPECT_TRUE(Testing::nearARGB(capture->getPixels()[31 * 32], 0xFF000000u));
    capture->unlock();
}

TEST_F(RendererGLTest, StripsFansLinesAndSkippedDraws)
{
    open(32, 32, 32, 32);
    clearTo(0xFF000000u);
    DrawEntry strip = quad(0, 0, 16, 16, 0xFFFF0000u);
    // The quad's vertices 0, 1, 3, 2 as a strip; as a fan in their own order.
    {
        VertexBuffer& vb = *renderer->getVertexBuffer();
        vb.lock(Lockable::LockWrite);
        BatchVertex* v = vb.vertices() + strip.firstVertex;
        // A strip builds its triangles from vertices 0-1-2 and 1-2-3, so it needs the corners in
        // zigzag order. In the quad's round order the two triangles would overlap and leave the
        // left quarter open. The lock above does not discard, which keeps the vertices already
        // written.
        std::swap(v[2], v[3]);
        vb.unlock();
    }
    strip.primitive = DrawEntry::PrimitiveStrip;
    renderer->draw(strip);
    EXPECT_TRUE(Testing::nearARGB(screenPixel(4, 12), 0xFFFF0000u));
    EXPECT_TRUE(Testing::nearARGB(screenPixel(12, 4), 0xFFFF0000u));

    DrawEntry fan = quad(16, 0, 16, 16, 0xFF00FF00u);
    fan.primitive = DrawEntry::PrimitiveFan;
    renderer->draw(fan);
    // The fan's triangles are 0-1-2 and 0-2-3. This pixel lies in the second, so a fan cut short
    // after one triangle would fail.
    EXPECT_TRUE(Testing::nearARGB(screenPixel(20, 12), 0xFF00FF00u));

    // With no height, the first two vertices are the ends of a horizontal line, and the count is
    // cut to those two. The 0.5 puts it on the centre of pixel row 20, so rounding cannot move it
    // to a neighbouring row.
    DrawEntry line = quad(0, 20.5f, 32, 0, 0xFF0000FFu);
    line.kind = DrawEntry::KindLines;
    line.primitive = DrawEntry::PrimitiveList;
    line.vertexCount = 2;
    renderer->draw(line);
    EXPECT_TRUE(Testing::nearARGB(screenPixel(10, 20), 0xFF0000FFu));

    // A locked texture draws nothing; an unknown kind draws nothing.
    auto tex = texture(1, 1, {0xFFFFFFFFu});
    ASSERT_TRUE(tex->lock(Lockable::LockRead));
    renderer->draw(quad(0, 24, 32, 8, 0xFFFFFFFFu, tex));
    tex->unlock();
    DrawEntry odd = quad(0, 24, 32, 8, 0xFFFFFFFFu);
    odd.kind = 5;
    renderer->draw(odd);
    EXPECT_TRUE(Testing::nearARGB(screenPixel(10, 28), 0xFF000000u));

    renderer->setDeviceLost();
    renderer->draw(quad(0, 24, 32, 8, 0xFFFFFFFFu));
    EXPECT_TRUE(Testing::nearARGB(screenPixel(10, 28), 0xFF000000u))
        << "nothing is drawn while the device is lost";
    // endScene reports the loss by returning false and restores the device itself, so the flag is
    // already down in the next check.
    EXPECT_FALSE(renderer->endScene()) << "the lost device is restored after the frame";
    EXPECT_FALSE(renderer->isDeviceLost());
}

TEST_F(RendererGLTest, MirroredAddressing)
{
    open(32, 32, 32, 32);
    clearTo(0xFF000000u);
    auto tex = texture(2, 1, {0xFFFF0000u, 0xFF00FF00u});
    renderer->draw(quad(0, 0, 4, 4, 0xFFFFFFFFu, tex, Renderer::BlendNormal, 0.0f, 0.0f, 2.0f, 1.0f));
    // Four pixels over u from 0 to 2 sample at 0.25, 0.75, 1.25 and 1.75. Mirroring folds the last
    // two back to 0.75 and 0.25, giving red, green, green, red. Repeating would give red, green,
    // red, green, and clamping would end in green.
    const uint32_t expected[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF00FF00u, 0xFFFF0000u};
    for (int x = 0; x < 4; ++x)
        EXPECT_TRUE(Testing::nearARGB(screenPixel(x, 1), expected[x], 4)) << x;
}

TEST_F(RendererGLTest, ResourcesAndRestore)
{
    open(32, 32, 32, 32);
    EXPECT_EQ(renderer->createTextureData("big", 1, 2049, 16, false), nullptr);
    EXPECT_EQ(renderer->createRenderTargetData("big", 16, 2049, true, false), nullptr);
    auto cleared = renderer->createTextureData("clear", 1, 3, 3, true);
    ASSERT_TRUE(cleared && cleared->lock(Lockable::LockRead));
    // A cleared texture is white with zero alpha, not zero throughout.
    EXPECT_EQ(cleared->getPixels()[0], 0x00FFFFFFu);
    cleared->unlock();
    EXPECT_EQ(renderer->findImageData("clear"), cleared);
    auto shader = renderer->createShader();
    EXPECT_TRUE(shader->compile("glow.psh", "main", "ps_2_0"));

    renderer->setBlendMode(Renderer::BlendAdditive);
    EXPECT_EQ(renderer->restoreDevice(), 0);
    // The target is fetched and bound anew after a restore, before anything is drawn.
    renderer->setRenderTarget(renderer->getBackBufferTarget());
    clearTo(0xFF404040u);
    // Mode 7 keeps the current states, so it reveals what the restore left behind: additive would
    // give 0xA0, normal gives 0x80. The attached shader must leave that colour unchanged.
    DrawEntry entry = quad(0, 0, 32, 32, 0x80C0C0C0u, nullptr, 7);
    entry.shader = shader;
    renderer->draw(entry);
    EXPECT_TRUE(Testing::nearARGB(screenPixel(16, 16) & 0x00FFFFFFu, 0x00808080u))
        << "a reset brings back plain blending";
}

// A mode change keeps the context, so the batch buffers stay; a lost device brings new ones.
// Either way the next quad is drawn.
TEST_F(RendererGLTest, AModeChangeKeepsTheBatchBuffersALostDeviceRenewsThem)
{
    open(32, 32, 32, 32);
    // Holding the first buffer keeps it alive, so a new one cannot get the same address and pass
    // for the old in the comparison below.
    const std::shared_ptr<VertexBuffer> first = renderer->getVertexBuffer();
    ASSERT_TRUE(first);
    const auto drawsAQuad = [this](uint32_t argb) {
        renderer->setRenderTarget(renderer->getBackBufferTarget());
        clearTo(0xFF000000u);
        renderer->draw(quad(0, 0, 32, 32, argb, nullptr));
        return Testing::nearARGB(screenPixel(16, 16), argb);
    };

    EXPECT_EQ(renderer->restoreDevice(), 0);
    EXPECT_EQ(renderer->getVertexBuffer(), first);
    EXPECT_TRUE(drawsAQuad(0xFF20C040u));

    // The lost flag makes the difference: the same restoreDevice call kept the buffers a moment
    // ago and must now replace them.
    renderer->setDeviceLost();
    EXPECT_EQ(renderer->restoreDevice(), 0);
    EXPECT_TRUE(renderer->getVertexBuffer());
    EXPECT_NE(renderer->getVertexBuffer(), first);
    EXPECT_TRUE(drawsAQuad(0xFFC04020u));

    // A restore that finds no mode to show leaves nothing to draw with.
    window->setDisplayModes(OvVector<DisplayMode>());
    // After a failed restore the buffers and the back buffer target are null, so a caller has to
    // check the status before it uses them.
    EXPECT_NE(renderer->restoreDevice(), 0);
    EXPECT_FALSE(renderer->getVertexBuffer());
    EXPECT_FALSE(renderer->getBackBufferTarget());
}

TEST_F(RendererGLTest, DetachedFromItsWindowItDrawsNothing)
{
    open(32, 32, 32, 32);
    auto target = renderer->createRenderTargetData("rt", 8, 8, true, false);
    auto tex = texture(1, 1, {0xFFFFFFFFu});
    // Drawing first makes sure that the texture has been used by the renderer before the context
    // goes away. Both target and tex outlive the context, as they are released at the end of the
    // test.
    renderer->draw(quad(0, 0, 8, 8, 0xFFFFFFFFu, tex));
    renderer->detachWindow();
    EXPECT_FALSE(renderer->isInitialized());
    EXPECT_EQ(renderer->getWindow(), nullptr);
    // These calls have no result to check; they must simply return without a context or a window.
    renderer->setBlendMode(Renderer::BlendAdditive);
    renderer->setRenderTarget(std::dynamic_pointer_cast<iRenderTarget>(target));
    renderer->draw(DrawEntry());
    renderer->present();
    EXPECT_FALSE(std::dynamic_pointer_cast<iRenderTarget>(target)->hasSurface());
    ASSERT_TRUE(target->lock(Lockable::LockRead)) << "the main-memory copy stays";
    target->unlock();
    EXPECT_EQ(renderer->restoreDevice(), Renderer::StatusNoDevice);
}

// Runs without the fixture, since no window or GL context is involved. The last two calls check
// that state changes and draws are harmless after a failed init.
TEST(RendererGLInit, NoWindowIsStatus3)
{
    RendererGL renderer(nullptr, nullptr);
    EXPECT_EQ(renderer.init(), Renderer::StatusNoWindow);
    EXPECT_EQ(renderer.restoreDevice(), Renderer::StatusNoDevice);
    EXPECT_EQ(renderer.createTextureData("t", 1, 4, 4, false), nullptr);
    renderer.setBlendMode(Renderer::BlendMultiply);
    renderer.draw(DrawEntry());
}

} // namespace
} // namespace Ovra
