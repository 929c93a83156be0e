// The framed painter: side offsets at the window scale, the centre picture cut from its middle
// or laid at the area's corner, the centre colour, skipped edges, and software-only painting.
#include "scene/CuvPainter.h"

#include "render/iRenderTarget.h"
#include "testing/PainterTestSupport.h"

#include <gtest/gtest.h>

namespace Ovra {
namespace {

using Testing::nearARGB;

constexpr uint32_t kClearEdge = 0x00000000u;
constexpr const char* kFrame = "images = { 'corner', 't', '', 'l', 'c', 'r', '', 'b', '' }";

// Each pixel of a centre picture tells its position: red and green the column, blue the row.
uint32_t positionPixel(int x, int y)
{
    return 0xFF000000u | uint32_t(x & 0xFF) << 16 | uint32_t(x >> 8) << 8 | uint32_t(y);
}

class CuvPainterTest : public Testing::PainterFixture
{
protected:
    // Edges 12 thick on every side in the section "f"; transparent edges show what lies under them.
    void addEdges(uint32_t argb)
    {
        addSolid("t:f", 10, 12, argb);
        addSolid("b:f", 10, 12, argb);
        addSolid("l:f", 12, 10, argb);
        addSolid("r:f", 12, 10, argb);
    }
    std::shared_ptr<CuvPainter> framed(const char* extra)
    {
        const std::string text = std::string("{ section = 'f', ") + kFrame + ", " + extra + " }";
        return makePainter<CuvPainter>(text.c_str());
    }
    // A new image filled with a colour before the painter paints it.
    FramePtr paintOver(AbstractPainter& painter, int w, int h, uint32_t before)
    {
        std::shared_ptr<Image> image = renderer->createImage("target", 1, w, h);
        FramePtr frame = image->getFrame(0);
        EXPECT_TRUE(Image::fillRect(frame, 0, 0, w, h, before));
        EXPECT_TRUE(painter.paint(frame));
        return frame;
    }
};

TEST_F(CuvPainterTest, SideOffsetsReachUnderTheEdgesAtTheWindowScale)
{
    addEdges(kClearEdge);
    struct Case
    {
        int offset;
        int builtFor; // over a unit width of 1024
        int inset;
    };
    const Case cases[] = {
        {0, 1024, 12},
        {5, 1024, 7},
        // 5 × 1.5 = 7.5, rounded up to 8.
        {5, 1536, 4},
        // Larger than the edges: the centre reaches the image's sides.
        {20, 1024, 0},
    };
    for (const Case& c : cases) {
        useWindow(1024, 768, c.builtFor, c.builtFor * 3 / 4);
        char extra[120];
        std::snprintf(extra, sizeof extra, "centerColor = 'red', sides_offset_x = %d, sides_offset_y = %d",
                      c.offset, c.offset);
        const auto painter = framed(extra);
        const FramePtr frame = paintNew(*painter, 60, 40);
        const int i = c.inset;
        EXPECT_EQ(pixel(frame, i, i), 0xFFFF0000u) << "offset " << c.offset << " scale " << c.builtFor;
        EXPECT_EQ(pixel(frame, 59 - i, 39 - i), 0xFFFF0000u) << "offset " << c.offset;
        if (i > 0) {
            EXPECT_EQ(pixel(frame, i - 1, i), 0u) << "offset " << c.offset;
            EXPECT_EQ(pixel(frame, i, i - 1), 0u) << "offset " << c.offset;
            EXPECT_EQ(pixel(frame, 60 - i, 39 - i), 0u) << "offset " << c.offset;
            EXPECT_EQ(pixel(frame, 59 - i, 40 - i), 0u) << "offset " << c.offset;
        }
    }
}

TEST_F(CuvPainterTest, ALargerCentreIsCutFromItsMiddle)
{
    addEdges(kClearEdge);
    addSolid("corner:f", 8, 8, 0xFF00FF00u);
    struct Case
    {
        int width;
        int cx; // (width − 250) / 2, toward zero
    };
    for (const Case& c : {Case{300, 25}, Case{301, 25}}) {
        images.erase("c:f");
        addImage("c:f", c.width, 200, positionPixel);
        const auto painter = framed("");
        // The centre area is 250 × 150 inside the 12-pixel edges.
        const FramePtr frame = paintNew(*painter, 274, 174);
        EXPECT_EQ(pixel(frame, 12, 12), positionPixel(c.cx, 25)) << c.width;
        EXPECT_EQ(pixel(frame, 261, 161), positionPixel(c.cx + 249, 174)) << c.width;
        EXPECT_EQ(pixel(frame, 100, 11) >> 24, 0u) << "the band above the area is transparent";
        EXPECT_EQ(pixel(frame, 0, 0), 0xFF00FF00u) << "the corner lies on top";
    }
}

TEST_F(CuvPainterTest, ASmallerCentreLiesAtTheAreasCornerOverTheImagesEarlierColour)
{
    addEdges(kClearEdge);
    addImage("c:f", 100, 80, positionPixel);
    const auto painter = framed("");
    const FramePtr frame = paintOver(*painter, 274, 174, 0x40123456u);
    EXPECT_EQ(pixel(frame, 12, 12), positionPixel(0, 0));
    EXPECT_EQ(pixel(frame, 111, 91), positionPixel(99, 79));
    // The rest of the area is opaque with the colour the image held; the bands keep their
    // colour with no alpha.
    EXPECT_EQ(pixel(frame, 112, 12), 0xFF123456u);
    EXPECT_EQ(pixel(frame, 261, 161), 0xFF123456u);
    EXPECT_EQ(pixel(frame, 5, 5), 0x00123456u);
    EXPECT_EQ(pixel(frame, 268, 100), 0x00123456u);
}

TEST_F(CuvPainterTest, WithoutCentreTheCentreColourFillsTheArea)
{
    addEdges(kClearEdge);
    images.erase("c:f");
    const auto painter = framed("centerColor = 'red', centerAlpha = 0.5");
    const FramePtr frame = paintNew(*painter, 60, 40);
    EXPECT_EQ(pixel(frame, 12, 12), 0x80FF0000u);
    EXPECT_EQ(pixel(frame, 47, 27), 0x80FF0000u);
    // Under transparent frame pieces outside the area: the new image's own content.
    EXPECT_EQ(pixel(frame, 5, 20), 0u);
    EXPECT_EQ(pixel(frame, 30, 35), 0u);
}

TEST_F(CuvPainterTest, ABottomEdgeTallerThanTheImageIsSkipped)
{
    addSolid("t:f", 10, 12, 0xFF00FF00u);
    addSolid("b:f", 10, 12, 0xFF800000u);
    const auto painter =
        makePainter<CuvPainter>("{ section = 'f', images = { '', 't', '', '', '', '', '', 'b' } }");
    const FramePtr frame = paintNew(*painter, 60, 10);
    for (int x : {0, 31, 59})
        for (int y : {0, 9})
            EXPECT_TRUE(nearARGB(pixel(frame, x, y), 0xFF00FF00u)) << x << "," << y;
}

TEST_F(CuvPainterTest, BoundsAndCentringChangeNothingAndNoSizeIsFitted)
{
    addEdges(0xFF0000FFu);
    addImage("c:f", 30, 20, positionPixel);
    addSolid("corner:f", 8, 8, 0xFF00FF00u);
    const auto plain = framed("sides_offset_x = 3");
    const auto decorated = framed("sides_offset_x = 3, bounds = { 30, 30, 30, 30 }, centerImages = true, "
                                  "clearColor = 'red'");
    const FramePtr a = paintNew(*plain, 57, 43);
    const FramePtr b = paintNew(*decorated, 57, 43);
    int differing = 0;
    for (int y = 0; y < 43; ++y)
        for (int x = 0; x < 57; ++x)
            differing += pixel(a, x, y) != pixel(b, x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_FLOAT_EQ(decorated->fitWidth(123.4f), 123.4f);
    EXPECT_FLOAT_EQ(decorated->fitHeight(5.0f), 5.0f);
}

TEST_F(CuvPainterTest, ItMakesTextureImagesWhateverTheSoftwarePaintingFlag)
{
    addEdges(0xFF0000FFu);
    useWindow(1024, 768, 1536, 1152);
    const auto painter = makePainter<CuvPainter>("{ sides_offset_x = 5.9, sides_offset_y = -2.2 }");
    EXPECT_EQ(painter->getSidesOffsetX(), 5);
    EXPECT_EQ(painter->getSidesOffsetY(), -2);
    EXPECT_EQ(makePainter<CuvPainter>("{ sides_offset_x = '5' }")->getSidesOffsetX(), 0);

    // Turned off, the painter would make render targets it never draws into and fail forever.
    painter->setUseSoftwarePainting(false);
    EXPECT_FALSE(painter->useSoftwarePainting());
    const std::shared_ptr<Image> image = painter->createImage(100, 50);
    ASSERT_TRUE(image);
    const FramePtr frame = image->getFrame(0);
    EXPECT_TRUE(frame->getData()->isTextureData());
    EXPECT_FALSE(std::dynamic_pointer_cast<iRenderTarget>(frame->getData()));
    // 1.5 times the size in pixels, no fitting, the dialog's size reported.
    EXPECT_EQ(frame->getRect(), (RectI{0, 0, 150, 75}));
    EXPECT_EQ(frame->getFullSize(), (PointI{100, 50}));
    EXPECT_TRUE(painter->paint(frame));
    EXPECT_FALSE(painter->needsRepaint());
}

} // namespace
} // namespace Ovra
