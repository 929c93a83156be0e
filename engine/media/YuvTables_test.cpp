// YuvTables: the fixed-point terms and clamps, known colours of video-range BT.601, and the
// picture conversion for each chroma layout (shared chroma, bottom-up planes, the cut to what
// the planes hold).
#include "media/YuvTables.h"

#include "testing/PixelTesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace Ovra {
namespace {

TEST(YuvTablesTest, TermsAreTruncatedFixedPointAndClampsSaturate)
{
    const YuvTables& t = yuvTables();
    // 65536 x 1.164 x 219 = 16706174.98 and 65536 x 1.596 x -128 = -13388218.37, truncated.
    EXPECT_EQ(t.y[235], 16706174);
    EXPECT_EQ(t.y[16], 0);
    EXPECT_EQ(t.y[0], -1220542);
    EXPECT_EQ(t.rv[0], -13388218);
    EXPECT_EQ(t.bu[255], 16795959);
    EXPECT_EQ(t.gu[128], 0);
    EXPECT_EQ(t.red[0], 0xFF000000u);
    EXPECT_EQ(t.red[YuvTables::kClampOffset + 100], 0xFF640000u);
    EXPECT_EQ(t.red[YuvTables::kClampSize - 1], 0xFFFF0000u);
    EXPECT_EQ(t.green[YuvTables::kClampOffset - 1], 0u);
    EXPECT_EQ(t.green[YuvTables::kClampOffset + 255], 0xFF00u);
    EXPECT_EQ(t.blue[YuvTables::kClampOffset + 256], 0xFFu);

    YuvTables again;
    buildYuvTables(again);
    EXPECT_EQ(std::vector<uint32_t>(again.blue, again.blue + YuvTables::kClampSize),
              std::vector<uint32_t>(t.blue, t.blue + YuvTables::kClampSize));
}

TEST(YuvTablesTest, KnownColoursOfVideoRange)
{
    struct Case
    {
        int y, u, v;
        uint32_t argb;
        int tolerance;
    };
    const Case cases[] = {
        {16, 128, 128, 0xFF000000u, 0},
        // The table rounding stops one short of white.
        {235, 128, 128, 0xFFFEFEFEu, 0},
        {126, 128, 128, 0xFF808080u, 0},
        // Below black and above white clamp.
        {0, 128, 128, 0xFF000000u, 0},
        {255, 128, 128, 0xFFFFFFFFu, 0},
        // Primaries.
        {81, 90, 240, 0xFFFF0000u, 2},
        {145, 54, 34, 0xFF00FF00u, 2},
        {41, 240, 110, 0xFF0000FFu, 2},
        // Extreme chroma saturates without wrapping.
        {255, 255, 255, 0xFFFF7DFFu, 0},
        {0, 0, 0, 0xFF008700u, 0},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Testing::nearARGB(yuvToArgb(yuvTables(), c.y, c.u, c.v), c.argb, c.tolerance))
            << c.y << " " << c.u << " " << c.v;
}

// Rows of eight pixels take a faster path than the rest: it must give exactly what the tables
// give, for every colour.
TEST(YuvTablesTest, WholeRowsGiveExactlyWhatTheTablesGiveForEveryColour)
{
    // 4:4:4 pictures of 256 x 256: luma across, Cb down, one picture per Cr.
    std::vector<uint8_t> luma(256 * 256);
    std::vector<uint8_t> cb(256 * 256);
    std::vector<uint8_t> cr(256 * 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            luma[std::size_t(y * 256 + x)] = static_cast<uint8_t>(x);
            cb[std::size_t(y * 256 + x)] = static_cast<uint8_t>(y);
        }
    const YuvPlane planes[3] = {
        {256, 256, 256, luma.data()}, {256, 256, 256, cb.data()}, {256, 256, 256, cr.data()}};
    std::vector<uint32_t> out(256 * 256);
    for (int v = 0; v < 256; ++v) {
        std::fill(cr.begin(), cr.end(), static_cast<uint8_t>(v));
        ASSERT_TRUE(convertYuvPicture(yuvTables(), planes, Chroma444, 0, 0, 256, 256, out.data(), 256));
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                if (out[std::size_t(y * 256 + x)] != yuvToArgb(yuvTables(), x, y, v)) {
                    ADD_FAILURE() << "Y " << x << " Cb " << y << " Cr " << v;
                    return;
                }
    }
}

// A picture whose luma counts up by pixel and chroma by sample, in the layout's plane sizes.
struct Picture
{
    Picture(int layout, int width = 6, int height = 4)
    {
        const int cw = layout == Chroma444 ? width : width / 2;
        const int ch = layout == Chroma420 ? height / 2 : height;
        for (int i = 0; i < width * height; ++i)
            luma.push_back(static_cast<uint8_t>(40 + 5 * i));
        for (int i = 0; i < cw * ch; ++i) {
            cb.push_back(static_cast<uint8_t>(60 + 9 * i));
            cr.push_back(static_cast<uint8_t>(200 - 7 * i));
        }
        planes[0] = {width, height, width, luma.data()};
        planes[1] = {cw, ch, cw, cb.data()};
        planes[2] = {cw, ch, cw, cr.data()};
    }

    // What pixel (x, y) should be, chroma taken from the sample that covers it.
    uint32_t expected(int layout, int x, int y) const
    {
        const int cx = layout == Chroma444 ? x : x / 2;
        const int cy = layout == Chroma420 ? y / 2 : y;
        const int l = luma[std::size_t(y * planes[0].width + x)];
        const std::size_t c = std::size_t(cy * planes[1].width + cx);
        return yuvToArgb(yuvTables(), l, cb[c], cr[c]);
    }

    std::vector<uint8_t> luma, cb, cr;
    YuvPlane planes[3];
};

TEST(YuvTablesTest, EachLayoutSharesChromaAsItsSamplesCover)
{
    for (int layout : {Chroma420, Chroma422, Chroma444}) {
        // From (2, 2) on, 20 x 2 pixels (two rows of eight and a rest) into rows 23 apart; the
        // sentinels around stay.
        const Picture picture(layout, 24, 4);
        std::vector<uint32_t> out(23 * 3, 0x12345678u);
        ASSERT_TRUE(convertYuvPicture(yuvTables(), picture.planes, layout, 2, 2, 20, 2, out.data(), 23));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 20; ++x)
                EXPECT_EQ(out[std::size_t(y * 23 + x)], picture.expected(layout, x + 2, y + 2))
                    << layout << " " << x << "," << y;
        EXPECT_EQ(out[20], 0x12345678u) << layout;
        EXPECT_EQ(out[46], 0x12345678u) << layout;
    }
}

TEST(YuvTablesTest, BottomUpPlanesAndAreasPastThePlanes)
{
    Picture picture(Chroma420);
    // The same picture stored bottom up: data at the top row, negative strides.
    std::vector<uint8_t> luma(picture.luma.size());
    std::vector<uint8_t> cb(picture.cb.size());
    std::vector<uint8_t> cr(picture.cr.size());
    for (int row = 0; row < 4; ++row)
        std::copy_n(&picture.luma[std::size_t(row * 6)], 6, &luma[std::size_t((3 - row) * 6)]);
    for (int row = 0; row < 2; ++row) {
        std::copy_n(&picture.cb[std::size_t(row * 3)], 3, &cb[std::size_t((1 - row) * 3)]);
        std::copy_n(&picture.cr[std::size_t(row * 3)], 3, &cr[std::size_t((1 - row) * 3)]);
    }
    const YuvPlane flipped[3] = {{6, 4, -6, &luma[18]}, {3, 2, -3, &cb[3]}, {3, 2, -3, &cr[3]}};
    // Asked for more than the planes hold: only 6 x 4 is written.
    std::vector<uint32_t> out(8 * 6, 0u);
    ASSERT_TRUE(convertYuvPicture(yuvTables(), flipped, Chroma420, 0, 0, 8, 6, out.data(), 8));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(out[std::size_t(y * 8 + x)], picture.expected(Chroma420, x, y)) << x << "," << y;
    EXPECT_EQ(out[6], 0u);
    EXPECT_EQ(out[4 * 8], 0u);

    // The reserved layout writes nothing.
    std::vector<uint32_t> none(8 * 6, 0u);
    EXPECT_FALSE(convertYuvPicture(yuvTables(), picture.planes, 1, 0, 0, 6, 4, none.data(), 8));
    EXPECT_EQ(none, std::vector<uint32_t>(8 * 6, 0u));
}

} // namespace
} // namespace Ovra
