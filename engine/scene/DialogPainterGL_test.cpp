// The nine-piece painter drawing into a render target through the OpenGL renderer under the
// offscreen driver: the clear and the centre replace the pixels ("copy"), the edges and
// corners keep the larger alpha ("buffer"); checked on the read-back target.
#include "scene/DialogPainter.h"

#include "core/MessageSender.h"
#include "lua/LuaState.h"
#include "render/Image.h"
#include "render/ImageData.h"
#include "render/gl/OffscreenGLWindow.h"
#include "render/gl/RendererGL.h"
#include "render/iRenderTarget.h"
#include "scene/SceneHost.h"
#include "testing/PixelTesting.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace Ovra {
namespace {

using Testing::nearARGB;

// Each test gets its own offscreen window, GL renderer and Lua state. SetUp hooks the renderer and
// the image map into the scene host, addSolid fills the map, and paintThroughRenderer builds a
// painter whose piece lookups end in that map. Results are read back with pixel(), so a test
// checks real renderer output and not recorded calls.
class DialogPainterGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<OffscreenGLWindow>(64, 64, 64, 64);
        // A fatal failure here ends SetUp and skips the test body, but TearDown still runs, so it
        // has to cope with members that were never set.
        ASSERT_TRUE(window->hasNativeWindow()) << "the offscreen video driver gives no window";
        OvVector<DisplayMode> modes;
        modes.pushBack({64, 64, 1});
        window->setDisplayModes(modes);
        renderer = std::make_shared<RendererGL>(window.get(), &sender);
        ASSERT_EQ(renderer->init(), 0);
        SceneHost& host = sceneHost();
        // Both hooks capture this fixture while the host outlives it, so TearDown must take them
        // out again.
        host.renderer = [this] { return renderer.get(); };
        host.findImage = [this](const utf8string& reference) -> std::shared_ptr<Image> {
            const auto it = images.find(reference);
            return it == images.end() ? nullptr : it->second;
        };
        state = std::make_unique<LuaState>();
    }
    void TearDown() override
    {
        SceneHost& host = sceneHost();
        // The hooks go first, so nothing can reach the renderer through the host while it is
        // released. The renderer holds a raw pointer to the window and therefore goes before it.
        host.renderer = nullptr;
        host.findImage = nullptr;
        images.clear();
        renderer.reset();
        window.reset();
    }

    // A failed ASSERT leaves only this helper, not the calling test; the reference is then missing
    // from the map and findImage yields null for it.
    void addSolid(const char* reference, int w, int h, uint32_t argb)
    {
        std::shared_ptr<Image> image = renderer->createImage(reference, 1, w, h);
        ASSERT_TRUE(image);
        ImageData& data = *image->getFrame(0)->getData();
        ASSERT_TRUE(data.lock(Lockable::LockWrite));
        // The pitch is in bytes and a pixel takes four: with a pitch of 32, row 2 starts at index
        // 2 * 32 / 4 = 16. Using the width instead would break on padded rows.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                data.getPixels()[y * data.getPitch() / 4 + x] = argb;
        data.unlock();
        images[reference] = image;
    }

    // A painter from a description, painting through the renderer into a new w × h image.
    std::shared_ptr<ImageFrame> paintThroughRenderer(const char* description, int w, int h)
    {
        LuaVar desc(state.get());
        state->runString((std::string("return ") + description).c_str(), desc);
        painter = std::make_shared<DialogPainter>();
        painter->readSetup(desc);
        // Has to come before createImage, which picks the kind of image by this flag: a render
        // target when software painting is off.
        painter->setUseSoftwarePainting(false);
        std::shared_ptr<Image> image = painter->createImage(static_cast<float>(w), static_cast<float>(h));
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value;
        // hence the separate null check below.
        EXPECT_TRUE(image && std::dynamic_pointer_cast<iRenderTarget>(image->getFrame(0)->getData()));
        if (!image)
            return nullptr;
        target = image;
        EXPECT_TRUE(painter->paint(image->getFrame(0)));
        return image->getFrame(0);
    }

    // Takes a read lock for a single pixel, and copies the value out before unlocking because the
    // pointer is good only under the lock. The result is packed ARGB, alpha in the top byte.
    static uint32_t pixel(const std::shared_ptr<ImageFrame>& frame, int x, int y)
    {
        ImageData& data = *frame->getData();
        EXPECT_TRUE(data.lock(Lockable::LockRead));
        const uint32_t value = data.getPixels()[y * data.getPitch() / 4 + x];
        data.unlock();
        return value;
    }

    // Declared before the renderer, which is given its address: members are destroyed in reverse
    // order, so the sender lives longer.
    MessageSender sender;
    std::unique_ptr<OffscreenGLWindow> window;
    std::shared_ptr<RendererGL> renderer;
    std::unique_ptr<LuaState> state;
    std::map<utf8string, std::shared_ptr<Image>> images;
    std::shared_ptr<DialogPainter> painter;
    std::shared_ptr<Image> target;
};

// In 40 × 32 the 8-pixel corners leave the top edge x 8 to 31, and the 4-pixel edges leave the
// centre x 4 to 35 and y 4 to 27. The probes sit well inside each piece.
TEST_F(DialogPainterGL, NinePiecesAreDrawnIntoARenderTarget)
{
    addSolid("tl:ui", 8, 8, 0xFFFF0000u);
    addSolid("t:ui", 4, 4, 0x8000FF00u);
    addSolid("tr:ui", 8, 8, 0xFF0000FFu);
    addSolid("l:ui", 4, 4, 0xFFFFFF00u);
    addSolid("c:ui", 8, 8, 0x80404040u);
    addSolid("r:ui", 4, 4, 0xFF00FFFFu);
    addSolid("bl:ui", 8, 8, 0xFFFF00FFu);
    addSolid("b:ui", 4, 4, 0xFF800000u);
    addSolid("br:ui", 8, 8, 0xFF008000u);
    const auto frame = paintThroughRenderer(
        "{ section = 'ui', images = { 'tl', 't', 'tr', 'l', 'c', 'r', 'bl', 'b', 'br' } }", 40, 32);
    ASSERT_TRUE(frame);
    EXPECT_FALSE(painter->needsRepaint());
    EXPECT_TRUE(nearARGB(pixel(frame, 1, 1), 0xFFFF0000u)) << "top-left corner";
    EXPECT_TRUE(nearARGB(pixel(frame, 38, 1), 0xFF0000FFu)) << "top-right corner";
    EXPECT_TRUE(nearARGB(pixel(frame, 1, 30), 0xFFFF00FFu)) << "bottom-left corner";
    EXPECT_TRUE(nearARGB(pixel(frame, 38, 30), 0xFF008000u)) << "bottom-right corner";
    EXPECT_TRUE(nearARGB(pixel(frame, 2, 16), 0xFFFFFF00u)) << "left edge";
    EXPECT_TRUE(nearARGB(pixel(frame, 37, 16), 0xFF00FFFFu)) << "right edge";
    EXPECT_TRUE(nearARGB(pixel(frame, 20, 30), 0xFF800000u)) << "bottom edge";
    // The centre is copied, alpha and all.
    EXPECT_TRUE(nearARGB(pixel(frame, 20, 16), 0x80404040u)) << "centre";
    // The half-transparent top edge lies over the cleared (white, transparent) pixels: its
    // colour blends with white, its alpha is the larger one.
    const uint32_t top = pixel(frame, 20, 1);
    // Larger alpha of 0x80 and 0 is 0x80. Green is full in both the piece and the white below, so
    // about half of each again gives 0xFF.
    EXPECT_NEAR(int(top >> 24), 0x80, 3);
    EXPECT_NEAR(int(top >> 8 & 0xFF), 0xFF, 3);
}

// Bounds of 8 on each side of 32 × 24 leave the centre colour x 8 to 23 and y 8 to 15. The probes
// take both of its end corners and the first column outside, 32 - 8 = 24.
TEST_F(DialogPainterGL, ClearAndCentreColourReplaceThePixels)
{
    const auto frame = paintThroughRenderer(
        "{ clearColor = { a = 1, r = 0, g = 0, b = 1 }, centerColor = 'red', centerAlpha = 0.5, "
        "bounds = { 8, 8, 8, 8 } }",
        32, 24);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(nearARGB(pixel(frame, 2, 2), 0x000000FFu)) << "cleared: the clear colour without alpha";
    EXPECT_TRUE(nearARGB(pixel(frame, 30, 22), 0x000000FFu));
    EXPECT_TRUE(nearARGB(pixel(frame, 8, 8), 0x80FF0000u)) << "centre colour, its alpha included";
    EXPECT_TRUE(nearARGB(pixel(frame, 23, 15), 0x80FF0000u));
    EXPECT_TRUE(nearARGB(pixel(frame, 24, 15), 0x000000FFu));
}

// Covers plain textures and render targets alike, with an exact comparison: pixels left over from
// earlier memory would show here.
TEST_F(DialogPainterGL, NewImagesStartFullyTransparent)
{
    for (const bool renderTarget : {false, true}) {
        std::shared_ptr<Image> image = renderTarget ? renderer->createRenderTargetImage("new", 8, 8)
                                                    : renderer->createImage("new", 1, 8, 8);
        ASSERT_TRUE(image);
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{7, 7}, std::pair{3, 5}})
            EXPECT_EQ(pixel(image->getFrame(0), x, y), 0u) << (renderTarget ? "render target" : "texture");
    }
}

} // namespace
} // namespace Ovra
