// Images and frames: reading from Lua (grids and frame lists), laying frames over their
// data with the scale applied once, texture coordinates, pixel clearing and hit bits.
#include "render/Image.h"

#include "core/DebugLog.h"
#include "render/Graphics.h"
#include "render/ImageData.h"
#include "render/ImageFrame.h"
#include "render/PixelImageData.h"
#include "render/RecordingRenderer.h"
#include "render/iRenderTarget.h"
#include "testing/LuaTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Ovra {
namespace {

// Drives Image and ImageFrame with small Lua tables and in-memory pixel data, then compares
// rectangles, sizes, texture coordinates and hit bits with hand-worked numbers. In the image tests
// readSetup creates the frames and setImageData then lays them over the data, which is when grid
// cells and coordinates get their values. Frames share their data object, so the pixel tests write
// through a lock, release it, and let the frame read the same memory. The fixture supplies Lua
// evaluation and clears the width query that images share.
class ImageTest : public Testing::LuaFixture
{
protected:
    // The width query is static, so a test that set it to answer 1024 would otherwise change the
    // scale of images in tests run after it.
    void TearDown() override
    {
        Image::setBuiltForWidthQuery(nullptr);
        LuaFixture::TearDown();
    }
    // The picture is w x h and the texture holding it tw x th; giving them different sizes shows
    // which of the two a result depends on.
    static std::shared_ptr<PixelImageData> makeData(int w, int h, int tw, int th)
    {
        return std::make_shared<PixelImageData>(ImageData::KindTexture, "data", w, h, tw, th, nullptr);
    }
};

TEST_F(ImageTest, FrameRectangleFromKeysOrPositions)
{
    struct Case
    {
        const char* table;
        int x, y, w, h;
    };
    // With a positive width, x is maxX - w: 100 - 10 = 90. With a negative width x is the right
    // edge, so maxX = 100 stays 100 and minX = 50 becomes 50 + 10 = 60. When both edges of an axis
    // are given, max wins: y = 40 - 15 = 25. A named key beats its position, so x = 1 wins over
    // the first 9.
    const Case cases[] = {
        {"{x = 0, y = 0, w = 10, h = 20}", 0, 0, 10, 20},
        {"{0, 0, 10, 20}", 0, 0, 10, 20},
        {"{3, 4, width = 5, height = 6}", 3, 4, 5, 6},
        {"{maxX = 100, w = 10}", 90, 0, 10, 0},
        {"{maxX = 100, w = -10}", 100, 0, -10, 0},
        {"{minX = 50, w = -10, minY = 7, h = 2}", 60, 7, -10, 2},
        {"{maxY = 40, h = 15, minY = 1}", 0, 25, 0, 15},
        {"{x = 1, 9, 9, 9, 9}", 1, 9, 9, 9},
    };
    for (const Case& c : cases) {
        ImageFrame frame(eval(c.table));
        EXPECT_EQ(frame.getRect().x, c.x) << c.table;
        EXPECT_EQ(frame.getRect().y, c.y) << c.table;
        EXPECT_EQ(frame.getRect().width, c.w) << c.table;
        EXPECT_EQ(frame.getRect().height, c.h) << c.table;
    }

    // Only sw is given, so the size takes its width from sw and its height from h.
    ImageFrame sized(eval("{x = 2, y = 3, w = 10, h = 20, sw = 12, ow = 30, oh = 40, rx = 5, ry = 6}"));
    EXPECT_EQ(sized.getSize(), (PointI{12, 20}));
    EXPECT_EQ(sized.getFullSize(), (PointI{30, 40}));
    EXPECT_EQ(sized.getOffset(), (PointI{5, 6}));
    // No data is attached, so there is no texture width to divide by and the full range 1 is
    // reported.
    EXPECT_EQ(sized.getUSize(), 1.0f);
    ImageFrame plain(eval("{w = 7, h = 8}"));
    EXPECT_EQ(plain.getFullSize(), (PointI{7, 8})) << "full size defaults to the size";
}

TEST_F(ImageTest, GridShapes)
{
    struct Case
    {
        const char* table;
        int frames, cols;
    };
    // Columns are frames over rows, rounded up: 5 frames in 2 rows need 3. Once cols is given the
    // grid is filled, so cols = 4 with frames = 2 still makes 4 frames. Zero rows must not become
    // a divisor; it yields one column, as leaving rows out does.
    const Case cases[] = {
        {"{}", 1, 1},
        {"{frames = 5, rows = 2}", 5, 3},
        {"{cols = 4}", 4, 4},
        {"{cols = 2, rows = 3}", 6, 2},
        {"{frames = 3}", 3, 1},
        {"{cols = 4, frames = 2}", 4, 4},
        {"{frames = 5, rows = 0}", 5, 1},
    };
    for (const Case& c : cases) {
        Image image(0, nullptr);
        image.readSetup(eval(c.table));
        EXPECT_EQ(image.getFrameCount(), c.frames) << c.table;
        EXPECT_EQ(image.getCols(), c.cols) << c.table;
    }
}

TEST_F(ImageTest, GridFramesAreLaidOutRowByRow)
{
    Image image(0, nullptr);
    image.readSetup(eval("{frames = 5, rows = 2}"));
    auto data = makeData(90, 40, 128, 64);
    image.setImageData(data);
    // Each cell is 90 / 3 = 30 by 40 / 2 = 20. Frame 4 is row 1, column 1, hence (30, 20); the
    // sixth cell has no frame.
    const PointI expected[] = {{0, 0}, {30, 0}, {60, 0}, {0, 20}, {30, 20}};
    for (int i = 0; i < 5; ++i) {
        auto frame = image.getFrame(i);
        EXPECT_EQ(frame->getData(), data);
        EXPECT_EQ(frame->getRect().x, expected[i].x) << i;
        EXPECT_EQ(frame->getRect().y, expected[i].y) << i;
        EXPECT_EQ(frame->getRect().width, 30);
        EXPECT_EQ(frame->getRect().height, 20);
        EXPECT_EQ(frame->getSize(), (PointI{30, 20}));
    }
    // Coordinates divide by the texture's 128 x 64, not by the picture's 90 x 40.
    EXPECT_FLOAT_EQ(image.getFrame(4)->getU(), 30.0f / 128.0f);
    EXPECT_FLOAT_EQ(image.getFrame(4)->getV(), 20.0f / 64.0f);
    EXPECT_FLOAT_EQ(image.getFrame(4)->getUSize(), 30.0f / 128.0f);
    EXPECT_EQ(image.getFrame(-1), nullptr);
    EXPECT_EQ(image.getFrame(5), nullptr);
}

TEST_F(ImageTest, EveryFrameIsScaledOnce)
{
    Image::setBuiltForWidthQuery([] { return 1024; });
    // Created for 512 wide, shown in a 1024 game: everything doubles, once.
    Image listed(0, nullptr);
    listed.readSetup(eval("{createdWidth = 512, f = {{0, 0, 10, 20, rx = 3}, {10, 0, 10, 20}}}"));
    // A frame list has no grid, which -1 columns marks.
    EXPECT_EQ(listed.getCols(), -1);
    EXPECT_FLOAT_EQ(listed.getScale(), 2.0f);
    listed.setImageData(makeData(20, 20, 32, 32));
    // The second call must not scale again: 10 x 20 becomes 20 x 40, not 40 x 80.
    listed.setImageData(makeData(20, 20, 32, 32));
    EXPECT_EQ(listed.getFrame(0)->getSize(), (PointI{20, 40}));
    EXPECT_EQ(listed.getFrame(0)->getOffset(), (PointI{6, 0}));
    EXPECT_EQ(listed.getFrame(0)->getRect().width, 10) << "rectangles are texture pixels, never scaled";
    EXPECT_FLOAT_EQ(listed.getFrame(1)->getU(), 10.0f / 32.0f);

    Image grid(0, nullptr);
    grid.readSetup(eval("{createdWidth = 512, cols = 2}"));
    // Grid cells get their size only from the data, 40 / 2 = 20 by 10, so the factor 2 has to be
    // applied here, and again just once.
    grid.setImageData(makeData(40, 10, 64, 16));
    grid.setImageData(makeData(40, 10, 64, 16));
    EXPECT_EQ(grid.getFrame(1)->getSize(), (PointI{40, 20}));
    EXPECT_EQ(grid.getFrame(1)->getFullSize(), (PointI{40, 20}));

    Image same(0, nullptr);
    same.readSetup(eval("{createdWidth = 1024}"));
    EXPECT_FLOAT_EQ(same.getScale(), 1.0f);

    Image fullSize(0, nullptr);
    // The image's own w and h replace the full size of its frames; a zero leaves that side to the
    // frame, hence heights 20 and 5.
    fullSize.readSetup(eval("{f = {{0, 0, 10, 20}, {0, 0, 5, 5}}, w = 30, h = 0}"));
    EXPECT_EQ(fullSize.getFrame(0)->getFullSize(), (PointI{30, 20}));
    EXPECT_EQ(fullSize.getFrame(1)->getFullSize(), (PointI{30, 5}));
}

TEST_F(ImageTest, CopiesMakeNewFramesSharingData)
{
    auto data = makeData(16, 16, 16, 16);
    // Two frames without a setup stack in one column, each 16 / 2 = 8 high, so frame 1 starts at y
    // = 8.
    Image original(2, data);
    Image copy(original);
    ASSERT_EQ(copy.getFrameCount(), 2);
    EXPECT_NE(copy.getFrame(0), original.getFrame(0));
    EXPECT_EQ(copy.getFrame(0)->getData(), data);
    EXPECT_EQ(copy.getFrame(1)->getRect().y, 8);

    EXPECT_TRUE(copy.lockPixels());
    // The lock was taken through the copy but shows on the shared data, and it is a write lock.
    EXPECT_EQ(data->getLockFlags(), Lockable::LockWrite);
    EXPECT_TRUE(copy.unlockPixels());
    Image empty(0, nullptr);
    EXPECT_FALSE(empty.lockPixels());
    EXPECT_TRUE(empty.unlockPixels());
}

TEST_F(ImageTest, CoverageAndKeptCoordinatesWithoutData)
{
    auto data = makeData(64, 32, 64, 64);
    ImageFrame whole(data, {0, 0, 0, 0}, {0, 0}, {0, 0}, {0, 0});
    EXPECT_EQ(whole.getRect().width, 64) << "a zero side is the data's";
    EXPECT_TRUE(whole.coversFullWidth());
    EXPECT_FALSE(whole.coversFullHeight()) << "the texture is taller than the picture";
    // The right edge is reached, 8 + 56 = 64, but a region starting at 8 still misses the left
    // columns.
    ImageFrame part(data, {8, 0, 56, 32}, {0, 0}, {0, 0}, {0, 0});
    EXPECT_FALSE(part.coversFullWidth());

    ImageFrame bare;
    // With a zero size passed, the size is offset plus region: 2 + 8 = 10 and 1 + 8 = 9.
    bare.setRegion({4, 4, 8, 8}, {2, 1}, {0, 0}, {0, 0});
    EXPECT_EQ(bare.getSize(), (PointI{10, 9}));
    EXPECT_EQ(bare.getU(), 0.0f);
    EXPECT_EQ(bare.getUSize(), 1.0f);
}

// Sprites ask these for every draw, so the frame keeps them: each change must renew them.
TEST_F(ImageTest, TrimAndCoverageFollowEveryChangeOfTheFrame)
{
    auto data = makeData(64, 64, 64, 64);
    ImageFrame frame(data, {0, 0, 64, 64}, {0, 0}, {0, 0}, {0, 0});
    EXPECT_TRUE(frame.coversFullTexture());
    EXPECT_FALSE(frame.isTrimmed());
    frame.setFullSize({80, 64});
    EXPECT_TRUE(frame.isTrimmed()) << "a larger untrimmed size";
    frame.setFullSize({64, 64});
    EXPECT_FALSE(frame.isTrimmed());
    // The size halves to 32 while the rectangle stays 64, since rectangles count texture pixels.
    frame.applyScale(0.5f);
    EXPECT_TRUE(frame.isTrimmed()) << "scaled sizes no longer match the rectangle";
    frame.setRegion({0, 0, 32, 64}, {0, 0}, {0, 0}, {0, 0});
    EXPECT_FALSE(frame.isTrimmed());
    EXPECT_FALSE(frame.coversFullTexture()) << "half the texture's width";
    EXPECT_EQ(frame.coversFullTexture(), frame.coversFullWidth() && frame.coversFullHeight());
    frame.setRegion({0, 0, 64, 64}, {0, 0}, {0, 0}, {0, 0});
    EXPECT_TRUE(frame.coversFullTexture());
    frame.setData(makeData(32, 64, 32, 64));
    EXPECT_TRUE(frame.isTrimmed()) << "cut to the smaller data, the rectangle is narrower than its size";
}

TEST_F(ImageTest, ClearToTransparentWhiteCoversOneMoreColumnAndRow)
{
    // The white area is one larger than the picture each way, 4 columns by 3 rows, so the
    // texture's last row keeps its initial zeros.
    auto data = makeData(3, 2, 4, 4);
    data->clearToTransparentWhite();
    ASSERT_TRUE(data->lock(Lockable::LockRead));
    const uint32_t* p = data->getPixels();
    // The pitch is in bytes, 4 pixels of 4 bytes, whereas the index below counts pixels.
    EXPECT_EQ(data->getPitch(), 16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(p[y * 4 + x], (x < 4 && y < 3) ? 0x00FFFFFFu : 0u) << x << "," << y;
    data->unlock();
    EXPECT_EQ(data->getPixels(), nullptr);
}

TEST_F(ImageTest, HitBitsFollowAlpha)
{
    // Only the diagonal is opaque. The other pixels have alpha 0x40, about 0.25, which lies
    // between the two thresholds used below, 0.5 and 0.2.
    auto data = makeData(16, 16, 16, 16);
    ASSERT_TRUE(data->lock(Lockable::LockWrite));
    uint32_t* p = data->getPixels();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            p[y * 16 + x] = (x == y ? 0xFF000000u : 0x40FFFFFFu);
    data->unlock();

    // A 3 x 3 frame at (4, 4), trimmed from a picture where it sits at (5, 5).
    ImageFrame frame(data, {4, 4, 3, 3}, {5, 5}, {0, 0}, {0, 0});
    EXPECT_TRUE(frame.hitTest(0, 6, 6)) << "no hit bits: inside the rectangle hits";
    ASSERT_TRUE(frame.buildHitBits(0.5f));
    // Nine pixels need two bytes. Bits run row by row from the highest bit down, without padding
    // between rows, so the ninth pixel becomes 0x80 in the second byte.
    ASSERT_EQ(frame.getHitBits()->size(), 2u);
    EXPECT_EQ((*frame.getHitBits())[0], 0x88) << "bits 0 and 4 of 100 010 001";
    EXPECT_EQ((*frame.getHitBits())[1], 0x80);
    // Building the bits must give its lock back, or the data would stay locked.
    EXPECT_EQ(data->getLockCount(), 0);

    EXPECT_TRUE(frame.hitTest(0, 5, 5)) << "examines bit 0";
    // Subtracting the offset (5, 5) gives column 0, row 1, which is bit 1 * 3 + 0 = 3 and clear.
    EXPECT_FALSE(frame.hitTest(0, 5, 6));
    EXPECT_TRUE(frame.hitTest(1, 5, 6));
    EXPECT_FALSE(frame.hitTest(0, 4, 4)) << "outside the rectangle";
    EXPECT_FALSE(frame.hitTest(0, 20, 20));

    ASSERT_TRUE(frame.buildHitBits(0.2f));
    EXPECT_TRUE(frame.hitTest(0, 5, 6)) << "alpha 0x40 passes a lower threshold";

    ImageFrame copy(frame);
    EXPECT_EQ(copy.getHitBits(), frame.getHitBits()) << "copies share hit bits";

    ASSERT_TRUE(data->lock(Lockable::LockRead));
    data->unlock();
    ImageFrame noData;
    EXPECT_FALSE(noData.buildHitBits(0.5f));
    EXPECT_FALSE(noData.getHitBits());
}

TEST_F(ImageTest, FramesReachingPastTheirDataAreCutToItWithALogLine)
{
    std::vector<std::string> log;
    // The sink holds a reference to the local log, so it has to be removed before the test
    // returns.
    setDebugLogSink([&](const utf8string& entry) { log.push_back(entry.bytes()); });
    // Written for a 64 x 64 file; the file that arrived is 8 x 8 in a 16 x 16 texture.
    Image image(1, nullptr);
    image.readSetup(
        eval("{f = {{0, 0, 64, 64}, {4, 6, 8, 8, sw = 20}, {2, 2, 3, 3}, {maxX = 12, w = -6, h = 4}}}"));
    auto data = makeData(8, 8, 16, 16);
    image.setImageData(data);
    setDebugLogSink(nullptr);

    // Frame 1 keeps 8 - 4 = 4 by 8 - 6 = 2. Frame 3 spans 6 to 12 with its x at the right edge;
    // cutting at 8 moves x to 8 and leaves width -2. Frame 2 fits, so it logs nothing.
    const RectI expected[] = {{0, 0, 8, 8}, {4, 6, 4, 2}, {2, 2, 3, 3}, {8, 0, -2, 4}};
    for (int i = 0; i < 4; ++i) {
        const RectI& rect = image.getFrame(i)->getRect();
        EXPECT_EQ(rect.x, expected[i].x) << i;
        EXPECT_EQ(rect.y, expected[i].y) << i;
        EXPECT_EQ(rect.width, expected[i].width) << i;
        EXPECT_EQ(rect.height, expected[i].height) << i;
    }
    EXPECT_EQ(image.getFrame(1)->getSize(), (PointI{20, 8})) << "sizes stay as described";
    EXPECT_FLOAT_EQ(image.getFrame(0)->getUSize(), 0.5f) << "coordinates of the cut rectangle";
    ASSERT_EQ(log.size(), 3u) << "one line per frame cut";
    EXPECT_EQ(log[0],
              "Frame (0, 0, 64, 64) reaches outside its image data 'data' of 8 x 8; cut to (0, 0, 8, 8).\n");

    // Hit bits cover the cut rectangle only, and hits beyond it miss.
    ASSERT_TRUE(data->lock(Lockable::LockWrite));
    // The whole texture is made opaque, so the misses below come from the rectangle and not from
    // alpha.
    std::fill(data->getPixels(), data->getPixels() + 16 * 16, 0xFF000000u);
    data->unlock();
    ImageFrame& whole = *image.getFrame(0);
    ASSERT_TRUE(whole.buildHitBits(0.5f));
    // 8 x 8 pixels make 64 bits, or 8 bytes; the described 64 x 64 would have needed 512.
    EXPECT_EQ(whole.getHitBits()->size(), 8u);
    EXPECT_TRUE(whole.hitTest(0, 7, 7));
    EXPECT_FALSE(whole.hitTest(0, 8, 8));
    // This point lies inside the described 64 x 64 size, yet beyond the cut rectangle.
    EXPECT_FALSE(whole.hitTest(0, 40, 40));

    // New data of another size cuts again and drops the hit bits built for the old rectangle.
    whole.setData(makeData(4, 4, 4, 4));
    EXPECT_EQ(whole.getRect().width, 4);
    EXPECT_FALSE(whole.getHitBits());
}

TEST_F(ImageTest, GraphicsForAnImageDrawIntoARenderTargetFrameOnly)
{
    RecordingRenderer renderer;
    const std::shared_ptr<ImageData> targetData = renderer.createRenderTargetData("rt", 32, 32, true, false);
    ASSERT_TRUE(targetData);
    const std::shared_ptr<Graphics> drawing = Graphics::createForImage(Image(1, targetData));
    ASSERT_TRUE(drawing);
    // The target is the image data object itself, seen through its iRenderTarget interface.
    EXPECT_EQ(drawing->getTarget(), std::dynamic_pointer_cast<iRenderTarget>(targetData));

    // Texture data, no data and no frame give a context without a target.
    for (const Image& image : {Image(1, makeData(4, 4, 4, 4)), Image(1, nullptr), Image(0, nullptr)}) {
        // The context itself still exists in these cases, so a caller has to check the target
        // rather than the pointer.
        const std::shared_ptr<Graphics> none = Graphics::createForImage(image);
        ASSERT_TRUE(none);
        EXPECT_FALSE(none->getTarget());
    }
}

} // namespace
} // namespace Ovra
