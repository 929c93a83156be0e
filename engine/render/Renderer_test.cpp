// The backend-neutral renderer: status texts, texture sizes, the image-data registry and its
// purge, target binding and window messages, checked on the recording renderer.
#include "render/BatchBuffer.h"
#include "render/Image.h"
#include "render/PixelImageData.h"
#include "render/RecordingRenderer.h"
#include "render/Shader.h"
#include "render/iRenderWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace Ovra {
namespace {

// Drives the Renderer base class through RecordingRenderer, which keeps counts and projections
// that the tests read back. Much of it follows image data through its life: creation stamps it
// with the renderer's time, registration makes it visible to lookup and purge, and destruction
// takes it out again. Time moves only when a test calls purgeImageData, so ages are exact and no
// test waits. Other tests cover size rounding, target and window handling, and what init builds
// and shutdown lets go.
TEST(Renderer, StatusTexts)
{
    EXPECT_STREQ(Renderer::statusText(0), "None.");
    EXPECT_STREQ(Renderer::statusText(1), "Unknown error.");
    // 15 is one past the last status, 14, and -1 lies below the first; both must fall back to the
    // unknown text.
    EXPECT_STREQ(Renderer::statusText(15), "Unknown error.");
    EXPECT_STREQ(Renderer::statusText(-1), "Unknown error.");
    EXPECT_NE(std::strstr(Renderer::statusText(10), "1024x1024"), nullptr);
    EXPECT_STREQ(Renderer::statusText(3), "No window handle.");
    EXPECT_STREQ(Renderer::statusText(14), "The DirectX device was NULL.");
}

TEST(Renderer, TextureSizeRules)
{
    EXPECT_TRUE(Renderer::canCreateTexture(2048, 2048));
    EXPECT_FALSE(Renderer::canCreateTexture(2049, 1));
    EXPECT_FALSE(Renderer::canCreateTexture(1, 2049));

    struct Case
    {
        bool pow2, square;
        int w, h, expectW, expectH;
    };
    // Powers of two round up and a square takes the larger side. With both rules, 30x513 needs
    // 1024 for its height, so both sides become 1024. A height of 0 comes out as 1, and 64 stays
    // 64 because it already is a power of two.
    const Case cases[] = {
        {false, false, 100, 30, 100, 30},  {true, false, 100, 30, 128, 32},  {true, false, 1, 0, 1, 1},
        {true, false, 64, 65, 64, 128},    {false, true, 100, 30, 100, 100}, {true, true, 100, 30, 128, 128},
        {true, true, 30, 513, 1024, 1024},
    };
    RecordingRenderer renderer;
    for (const Case& c : cases) {
        renderer.setTextureRules(c.pow2, c.square);
        int w = c.w;
        int h = c.h;
        renderer.adjustTextureSize(w, h);
        EXPECT_EQ(w, c.expectW) << c.w << "x" << c.h << " pow2 " << c.pow2 << " square " << c.square;
        EXPECT_EQ(h, c.expectH) << c.w << "x" << c.h << " pow2 " << c.pow2 << " square " << c.square;
    }

    renderer.setTextureRules(true, true);
    // One past MaxTextureSide on a single side is enough to get no data.
    EXPECT_EQ(renderer.createTextureData("big", 1, 2049, 16, false), nullptr);
    auto data = renderer.createTextureData("small", 1, 100, 30, false);
    ASSERT_TRUE(data);
    // The image keeps its asked size of 100x30; only the texture behind it grows to 128x128.
    EXPECT_EQ(data->getWidth(), 100);
    EXPECT_EQ(data->getHeight(), 30);
    EXPECT_EQ(data->getTextureWidth(), 128);
    EXPECT_EQ(data->getTextureHeight(), 128);
}

// Counts releaseDeviceObjects calls.
class CountingData : public PixelImageData
{
public:
    CountingData(const utf8string& name, Renderer* renderer) : PixelImageData(1, name, 4, 4, 4, 4, renderer)
    {}
    // Neither override calls the base class, so a release only raises its counter and the same
    // object can be released repeatedly.
    void releaseDeviceObjects() override { ++releases; }
    void releaseAll() override { ++releaseAlls; }
    int releases = 0;
    int releaseAlls = 0;
};

// Every image data alive counts its pixels at the texture's size, made and dropped alike, with
// or without a renderer.
TEST(Renderer, LiveImageDataBytesFollowWhatIsAlive)
{
    RecordingRenderer renderer;
    // The total is static and shared by all image data in the process, so the test compares
    // differences from this starting value.
    const int64_t before = ImageData::liveBytes();
    auto small = std::make_unique<PixelImageData>(1, "small", 3, 5, 4, 8, &renderer);
    auto large = std::make_unique<PixelImageData>(0, "large", 100, 60, 128, 64, nullptr);
    // The texture sizes count, not the 3x5 and 100x60 images: 128 bytes for the small one plus
    // 32768 for the large one, at four bytes a pixel.
    EXPECT_EQ(ImageData::liveBytes() - before, 4 * 8 * 4 + 128 * 64 * 4);
    small.reset();
    EXPECT_EQ(ImageData::liveBytes() - before, 128 * 64 * 4);
    large.reset();
    EXPECT_EQ(ImageData::liveBytes(), before);
}

TEST(Renderer, PurgeReleasesDataUnusedForMoreThan500ms)
{
    RecordingRenderer renderer;
    // With nothing registered yet, this call only sets the renderer's time, which the data made
    // next takes as its last use.
    renderer.purgeImageData(10000);
    auto fresh = std::make_shared<CountingData>("fresh", &renderer);
    auto stale = std::make_shared<CountingData>("stale", &renderer);
    renderer.registerImageData(fresh);
    renderer.registerImageData(stale);
    EXPECT_EQ(fresh->getLastUsed(), 10000) << "data starts with the renderer's time";

    // The two sit on either side of the limit: an age of exactly 500 ms is kept, 501 ms is
    // released.
    fresh->setLastUsed(20000 - 500);
    stale->setLastUsed(20000 - 501);
    renderer.purgeImageData(20000);
    EXPECT_EQ(renderer.getTime(), 20000);
    EXPECT_EQ(fresh->releases, 0);
    EXPECT_EQ(stale->releases, 1);

    // Binding stamps the time; binding what is bound already keeps it on the recording side too.
    renderer.setTexture(stale);
    EXPECT_EQ(stale->getLastUsed(), 20000);
    renderer.purgeImageData(20400);
    EXPECT_EQ(stale->releases, 1) << "used 400 ms ago";
    EXPECT_EQ(fresh->releases, 1) << "used 900 ms ago";

    renderer.releaseDeviceImages();
    EXPECT_EQ(fresh->releases, 2) << "releasing device images ignores age";
    EXPECT_EQ(stale->releases, 2);
}

TEST(Renderer, ATargetDrawnIntoEveryFrameIsNeverPurged)
{
    struct CountingTarget : RecordingTargetData
    {
        using RecordingTargetData::RecordingTargetData;
        void releaseDeviceObjects() override { ++releases; }
        int releases = 0;
    };
    RecordingRenderer renderer;
    auto target = std::make_shared<CountingTarget>("target", 8, 8, 8, 8, &renderer);
    renderer.registerImageData(target);
    // The loop runs well past the 500 ms limit. If binding an already bound target skipped the
    // stamp, its last use would stay at 0 and the purge at 600 would release it. With the stamp,
    // its age at a purge is at most 100 ms.
    for (int64_t now = 0; now <= 3000; now += 100) {
        renderer.purgeImageData(now);
        renderer.setRenderTarget(target); // the same target again, frame after frame
    }
    EXPECT_EQ(target->releases, 0);
}

TEST(Renderer, RegistryDropsExpiredEntriesAtTheNextUnregister)
{
    RecordingRenderer renderer;
    auto a = renderer.createTextureData("a.png", 1, 8, 8, false);
    auto b = renderer.createTextureData("b.png", 1, 8, 8, false);
    auto c = renderer.createTextureData("b.png", 1, 8, 8, false);
    EXPECT_EQ(renderer.getImageDataCount(), 3);
    EXPECT_EQ(renderer.findImageData("b.png"), b) << "the first of that name";
    EXPECT_EQ(renderer.findImageData("B.png"), nullptr);

    // An entry that expires without unregistering (as a destructor still running elsewhere).
    {
        // Made without a renderer, it has none to unregister from when it dies, so its entry stays
        // behind with an expired reference.
        auto orphan = std::make_shared<CountingData>("orphan", nullptr);
        renderer.registerImageData(orphan);
    }
    // Three live entries plus the expired one: counting does not sweep the list.
    EXPECT_EQ(renderer.getImageDataCount(), 4);
    // Destroying this data unregisters it, and that same call sweeps out the orphan, so the count
    // falls from 4 to 2.
    a.reset();
    EXPECT_EQ(renderer.getImageDataCount(), 2) << "a and the expired entry are gone";
    EXPECT_EQ(renderer.findImageData("b.png"), b);
    // Names need not be unique. Once the first holder is gone, the lookup moves on to the next
    // data of that name.
    b.reset();
    EXPECT_EQ(renderer.findImageData("b.png"), c);
}

TEST(Renderer, DataOutlivingTheRendererIsDetached)
{
    // Declared outside the block so that it outlives the renderer. Its pointer back must be
    // cleared by then, or it would point at a destroyed object.
    std::shared_ptr<ImageData> data;
    {
        RecordingRenderer renderer;
        data = renderer.createTextureData("kept", 1, 4, 4, false);
    }
    EXPECT_EQ(data->getRenderer(), nullptr);
}

TEST(Renderer, RenderTargetSelectsItsProjection)
{
    RecordingRenderer renderer(nullptr, 800, 600);
    ASSERT_EQ(renderer.init(), 0);
    auto target = renderer.createRenderTargetData("rt", 100, 50, true, false);
    ASSERT_TRUE(target);
    renderer.setRenderTarget(renderer.getBackBufferTarget());
    renderer.setRenderTarget(std::dynamic_pointer_cast<iRenderTarget>(target));
    // Exactly two records, one per binding; the reads below also depend on both being there.
    ASSERT_EQ(renderer.projections.size(), 2u);
    EXPECT_TRUE(renderer.projections[0].screen);
    EXPECT_FALSE(renderer.projections[1].screen);
    // The target's own 100x50 is used, not the 800x600 given to the renderer.
    EXPECT_EQ(renderer.projections[1].width, 100.0f);
    EXPECT_EQ(renderer.projections[1].height, 50.0f);
}

TEST(Renderer, CreatesImagesOverNewData)
{
    RecordingRenderer renderer;
    auto image = renderer.createImage("pic", 1, 40, 20);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->getFrameCount(), 1);
    EXPECT_EQ(image->getFrame(0)->getRect().width, 40);
    EXPECT_EQ(image->getFrame(0)->getData()->getName(), utf8string("pic"));
    // 4000 exceeds the 2048 limit, so no data is made and the caller gets an empty pointer instead
    // of an image without data.
    EXPECT_EQ(renderer.createImage("huge", 1, 4000, 20), nullptr);
    auto target = renderer.createRenderTargetImage("rt", 16, 16);
    ASSERT_TRUE(target);
    EXPECT_FALSE(target->getFrame(0)->getData()->isTextureData());
    EXPECT_TRUE(target->getFrame(0)->getData()->hasAlpha());
}

class FakeWindow : public iRenderWindow
{
public:
    // The one answer a test can change. The renderer holds a pointer to the window, so a new value
    // counts from the next message on.
    bool fullscreen = false;
    bool hasNativeWindow() const override { return true; }
    bool createGLContext(bool) override { return true; }
    void destroyGLContext() override {}
    void swapBuffers() override {}
    bool setSwapInterval(int) override { return true; }
    int getClientPixelWidth() const override { return 640; }
    int getClientPixelHeight() const override { return 480; }
    int getGameWidth() const override { return 640; }
    int getGameHeight() const override { return 480; }
    bool isFullscreen() const override { return fullscreen; }
    bool isMinimized() const override { return false; }
    int getDisplayCount() const override { return 0; }
    int getWindowDisplay() const override { return -1; }
    bool getDisplayModes(int, DisplayMode&, OvVector<DisplayMode>&) const override { return false; }
    void setPresentation(const DisplayModeRecord&, const LetterboxTransform&) override {}
};

TEST(Renderer, WindowMessagesRestoreTheDevice)
{
    // Declared before the renderer, so it is destroyed after it; the renderer only borrows the
    // window.
    FakeWindow window;
    RecordingRenderer renderer(&window);
    renderer.onMessage(Message(Renderer::MessageFullscreenChanged));
    renderer.onMessage(Message(Renderer::MessageWindowRestored));
    EXPECT_EQ(renderer.getRestoreCount(), 2);
    renderer.onMessage(Message(Renderer::MessageMinimizedChanged));
    EXPECT_EQ(renderer.getRestoreCount(), 2) << "minimising in a window needs no reset";
    window.fullscreen = true;
    // The same message as before now restores the device, because the window reports fullscreen.
    renderer.onMessage(Message(Renderer::MessageMinimizedChanged));
    EXPECT_EQ(renderer.getRestoreCount(), 3);
    renderer.onMessage(Message(Renderer::MessageCursorChanged));
    EXPECT_EQ(renderer.getCursorUpdates(), 1);
    // A message id the renderer does not know must change nothing.
    renderer.onMessage(Message(999));
    EXPECT_EQ(renderer.getRestoreCount(), 3);
}

TEST(Renderer, ShutdownReleasesEverything)
{
    RecordingRenderer renderer;
    ASSERT_EQ(renderer.init(), 0);
    // The test keeps its own reference, so the counters can still be read after the renderer has
    // dropped its references.
    auto data = std::make_shared<CountingData>("d", &renderer);
    renderer.registerImageData(data);
    renderer.setTexture(data);
    renderer.setPixelShader(renderer.createShader());
    renderer.setRenderTarget(renderer.getBackBufferTarget());
    renderer.shutdown();
    // Shutdown makes both release calls on registered data, and each exactly once, even though
    // this data is also the bound texture.
    EXPECT_EQ(data->releases, 1);
    EXPECT_EQ(data->releaseAlls, 1);
    EXPECT_FALSE(renderer.getVertexBuffer());
    EXPECT_FALSE(renderer.getIndexBuffer());
    EXPECT_FALSE(renderer.getCurrentShader());
    EXPECT_FALSE(renderer.getBackBufferTarget());
    EXPECT_FALSE(renderer.getCurrentTexture());
    EXPECT_FALSE(renderer.getCurrentTarget());
}

TEST(Renderer, BatchBuffersHoldSixIndicesPerQuad)
{
    RecordingRenderer renderer;
    // Set before init, which sizes the buffers from this count.
    renderer.setBatchVertexCount(400);
    ASSERT_EQ(renderer.init(), 0);
    EXPECT_EQ(renderer.getVertexBuffer()->getCount(), 400);
    // A quad has four vertices and two triangles: 400 / 4 = 100 quads, times 6 indices gives 600.
    EXPECT_EQ(renderer.getIndexBuffer()->getCount(), 600);
}

TEST(Shader, CompilesToNothing)
{
    RecordingRenderer renderer;
    auto shader = renderer.createShader();
    // On the recording renderer compile reports success without building anything, so a true
    // result does not mean that a device shader exists.
    EXPECT_TRUE(shader->compile("effects/glow.psh", "main", "ps_2_0"));
    EXPECT_FALSE(shader->hasDeviceShader());
}

} // namespace
} // namespace Ovra
