// Image loading: formats and pixel layouts, damaged and truncated files, the companion
// alpha file and decoder identity.
#include "resources/ImageLoader.h"

#include "core/DebugLog.h"
#include "render/PixelImageData.h"
#include "resources/Mask.h"
#include "testing/ArchiveTestSupport.h"
#include "testing/ImageFixtures.h"
#include "testing/MeasuredChild.h"
#include "testing/ScopedResourceHost.h"

#include <gtest/gtest.h>

#include <png.h>

#include <memory>
#include <string>
#include <vector>

namespace Ovra {
namespace {

using Ovra::Testing::encodeJpeg;
using Ovra::Testing::encodePng;
using Ovra::testing::TempFolder;

// Texture data in main memory with the texture wider than the picture, so a row gap exists.
std::shared_ptr<PixelImageData> textureFor(int width, int height)
{
    // The gap means a reader that steps by picture width picks up wrong pixels: a 5 x 3 picture
    // gets an 8 x 4 texture, so row 1 starts at pixel 8 or later, not at 5.
    return std::make_shared<PixelImageData>(ImageData::KindTexture, "t", width, height, width + 3, height + 1,
                                            nullptr);
}

// The decoded pixels as 0xAARRGGBB, row by row; empty when anything fails.
std::vector<uint32_t> decodePixels(const std::string& path)
{
    ImageLoader loader(path);
    int width = 0;
    int height = 0;
    // The header's size comes first because the target texture is built from it; an image refused
    // at either step gives the empty vector that callers check for.
    if (!loader.getSize(width, height) || !loader.decode())
        return {};
    auto data = textureFor(width, height);
    if (!loader.copyPixels(width, height, *data))
        return {};
    std::vector<uint32_t> pixels;
    data->lock(ImageData::LockRead);
    // The pitch is in bytes and a pixel takes 4, hence the division. Copying row by row drops the
    // gap, so the result is width x height long and pixel (x, y) sits at y * width + x.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(data->getPixels()[y * data->getPitch() / 4 + x]);
    data->unlock();
    return pixels;
}

// Channel distance of two pixels, the largest of the four.
int distance(uint32_t a, uint32_t b)
{
    int largest = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // Both channels become int before the subtraction, since the difference of two unsigned
        // values would wrap instead of going negative. For 0xFFC8283C against 0xFFCA283B the
        // channels differ by 1, 0, 2 and 0, which gives 2.
        const int d = std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
        largest = std::max(largest, d);
    }
    return largest;
}

// Gives a test its own folder for the files it makes. The path that write() returns goes straight
// to a loader, so these tests need no application archives.
class ImageLoaderTest : public ::testing::Test
{
protected:
    std::string write(const std::string& name, const std::string& bytes)
    {
        return m_folder.write(name, bytes);
    }

    TempFolder m_folder;
};

// Writes the same kind of tiny picture in five layouts and compares exact pixels, which PNG allows
// because it is lossless. Samples 10, 20, 30, 40 must become 0x280A141E: alpha 40 is 0x28 and
// moves to the top byte. A grey value of 200 is repeated as C8C8C8, and layouts without alpha get
// 0xFF.
TEST_F(ImageLoaderTest, DecodesEachPngLayoutIntoArgb)
{
    struct Case
    {
        const char* name;
        int colorType;
        // At 16 bits a sample takes two bytes, high byte first, so the pair 10, 0 stands for
        // 0x0A00 and must come out as 0x0A.
        std::vector<uint8_t> samples; // 2 x 1 pixels
        std::vector<uint32_t> expected;
        // Last, with a default, so that the 8-bit cases can leave it out.
        int bitDepth = 8;
    };
    const Case cases[] = {
        {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, {10, 20, 30, 40, 250, 128, 0, 255}, {0x280A141Eu, 0xFFFA8000u}},
        {"rgb", PNG_COLOR_TYPE_RGB, {10, 20, 30, 1, 2, 3}, {0xFF0A141Eu, 0xFF010203u}},
        {"grey", PNG_COLOR_TYPE_GRAY, {0, 200}, {0xFF000000u, 0xFFC8C8C8u}},
        {"greyAlpha", PNG_COLOR_TYPE_GRAY_ALPHA, {90, 16, 255, 0}, {0x105A5A5Au, 0x00FFFFFFu}},
        {"rgba16",
         PNG_COLOR_TYPE_RGB_ALPHA,
         {10, 0, 20, 0, 30, 0, 40, 0, 250, 0, 128, 0, 0, 0, 255, 255},
         {0x280A141Eu, 0xFFFA8000u},
         16},
    };
    for (const Case& c : cases) {
        const std::string path =
            write(std::string(c.name) + ".png", encodePng(2, 1, c.colorType, c.samples, {}, {}, c.bitDepth));
        EXPECT_EQ(decodePixels(path), c.expected) << c.name;
    }
}

// The transparency list gives entry 0 alpha 0 and entry 1 alpha 128, and has nothing for entry 2.
// The expected pixels carry 0xFF for all three, so a loader that applied the list would fail here.
TEST_F(ImageLoaderTest, PaletteImagesLoadOpaqueWhateverTheirTransparency)
{
    const std::string path = write("pal.png", encodePng(3, 1, PNG_COLOR_TYPE_PALETTE, {0, 1, 2},
                                                        {{255, 0, 0}, {0, 255, 0}, {1, 2, 3}}, {0, 128}));
    EXPECT_EQ(decodePixels(path), (std::vector<uint32_t>{0xFFFF0000u, 0xFF00FF00u, 0xFF010203u}));
}

TEST_F(ImageLoaderTest, DecodesJpegColourAndGrey)
{
    // Two 8 x 8 blocks side by side, one colour each.
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> grey;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            // The colour changes at x = 8, exactly on a block border, so no 8 x 8 block holds a
            // sharp edge that would blur both sides.
            const bool left = x < 8;
            rgb.insert(rgb.end(),
                       {uint8_t(left ? 200 : 20), uint8_t(left ? 40 : 180), uint8_t(left ? 60 : 90)});
            grey.push_back(left ? 30 : 220);
        }
    const auto colour = decodePixels(write("c.jpg", encodeJpeg(16, 8, 3, rgb)));
    // A failed decode gives an empty vector, so the size, 16 x 8 = 128, must hold before pixels
    // are indexed.
    ASSERT_EQ(colour.size(), 128u);
    // JPEG is lossy, so the test allows a small distance. This is pixel (3, 3) in the left half,
    // where 200, 40, 60 is C8, 28, 3C; the next check takes (12, 4) in the right half.
    EXPECT_LE(distance(colour[3 * 16 + 3], 0xFFC8283Cu), 3);
    EXPECT_LE(distance(colour[4 * 16 + 12], 0xFF14B45Au), 3);
    const auto mono = decodePixels(write("g.jpg", encodeJpeg(16, 8, 1, grey)));
    ASSERT_EQ(mono.size(), 128u);
    // One-channel files must spread their value over red, green and blue: 30 is 1E and 220 is DC.
    // The two pixels are the ends of the first row, one in each half.
    EXPECT_LE(distance(mono[0], 0xFF1E1E1Eu), 2);
    EXPECT_LE(distance(mono[15], 0xFFDCDCDCu), 2);
}

// Walks one loader through its states in order: header read, copy refused, decoded, copied,
// released and decoded again. The steps share the loader, so their order matters.
TEST_F(ImageLoaderTest, HeaderGivesTheSizeBeforeDecoding)
{
    std::vector<uint8_t> samples(5 * 3 * 3, 7);
    ImageLoader loader(write("s.png", encodePng(5, 3, PNG_COLOR_TYPE_RGB, samples)));
    int width = 0;
    int height = 0;
    ASSERT_TRUE(loader.getSize(width, height));
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 3);
    // Asking for the size must not trigger the decoder; callers can then judge a picture by its
    // header before paying for its pixels.
    EXPECT_FALSE(loader.isDecoded());
    // Nothing decoded: nothing to copy.
    auto data = textureFor(5, 3);
    EXPECT_FALSE(loader.copyPixels(5, 3, *data));
    ASSERT_TRUE(loader.decode());
    // More than the image holds is refused rather than read past the rows.
    EXPECT_FALSE(loader.copyPixels(6, 3, *data));
    EXPECT_TRUE(loader.copyPixels(5, 3, *data));
    // Released, it opens again from its name.
    loader.release();
    EXPECT_FALSE(loader.isDecoded());
    EXPECT_TRUE(loader.decode());
}

// Separates files that fail at the header from files that fail later. The two whose header is
// intact still report a size, but none of the seven may decode, stay marked as decoded or hand out
// mask bytes.
TEST_F(ImageLoaderTest, UnrecognisedShortAndDamagedFilesFailWithoutHarm)
{
    std::vector<uint8_t> samples(32 * 32 * 4);
    // Varied bytes keep the compressed data from shrinking to almost nothing, so that the middle
    // of the file lies within it.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint8_t(i * 31 + i / 7);
    const std::string png = encodePng(32, 32, PNG_COLOR_TYPE_RGB_ALPHA, samples);
    std::string damaged = png;
    damaged[damaged.size() / 2] ^= 0x5A; // inside the image data: its checksum no longer holds
    // Begins with the JPEG start and APP0 markers but has XXXX where the JFIF identifier belongs.
    // The length 11 is spelled out because the text contains zero bytes, which would end a plain C
    // string early.
    std::string jfifLike = std::string("\xFF\xD8\xFF\xE0\x00\x10XXXX\x00", 11) + std::string(40, '\0');

    struct Case
    {
        const char* name;
        std::string bytes;
        bool opens;
    };
    // Twenty bytes of a PNG cover the signature, the chunk's length and type and the width, but
    // stop before the height. Half of the file has the whole header, which is why that case opens.
    const Case cases[] = {
        {"empty", "", false},
        {"short", png.substr(0, 10), false},
        {"neither", std::string(64, 'x'), false},
        {"jpegWithoutMarker", jfifLike, false},
        {"pngHeaderOnly", png.substr(0, 20), false},
        {"pngTruncated", png.substr(0, png.size() / 2), true},
        {"pngDamaged", damaged, true},
    };
    for (const Case& c : cases) {
        ImageLoader loader(write(c.name, c.bytes));
        int width = 0;
        int height = 0;
        EXPECT_EQ(loader.getSize(width, height), c.opens) << c.name;
        EXPECT_FALSE(loader.decode()) << c.name;
        EXPECT_FALSE(loader.isDecoded()) << c.name;
        EXPECT_TRUE(loader.extractMaskBytes().empty()) << c.name;
    }
    EXPECT_FALSE(ImageLoader(m_folder / "missing.png").open());
}

// Unlike a truncated PNG, a JPEG cut in its scan data still counts as decoded. What the missing
// part looks like is left open: the test checks that the copy succeeds, not the pixels.
TEST_F(ImageLoaderTest, TruncatedJpegEndsAsTheLibraryFinishesIt)
{
    // Noise, so that the scan data and not the tables make up most of the file.
    std::vector<uint8_t> samples(64 * 64 * 3);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint8_t((i * 2654435761u) >> 13);
    const std::string jpeg = encodeJpeg(64, 64, 3, samples);
    ImageLoader loader(write("cut.jpg", jpeg.substr(0, jpeg.size() * 3 / 4)));
    ASSERT_TRUE(loader.decode());
    auto data = textureFor(64, 64);
    EXPECT_TRUE(loader.copyPixels(64, 64, *data));
    // Cut inside its header, a JPEG does not even open.
    EXPECT_FALSE(ImageLoader(write("head.jpg", jpeg.substr(0, 40))).decode());
}

// The test writes none of these files, so the comparison has to work on the names alone. A
// difference in case makes another source, and the companion's name takes an underscore before the
// extension.
TEST_F(ImageLoaderTest, SameSourceMeansTheSameFileNameByteForByte)
{
    ImageLoader a("images/Chef.png");
    ImageLoader b("images/Chef.png");
    ImageLoader c("images/chef.png");
    EXPECT_TRUE(a.isSameSource(b));
    EXPECT_FALSE(a.isSameSource(c));
    EXPECT_EQ(ImageLoader::companionName("images/chef.png"), "images/chef_.png");
}

// The companion file is found through the application's archives.
class CompanionTest : public ImageLoaderTest
{
protected:
    void SetUp() override
    {
        // The archive is mounted on the test's folder, so a bare name such as "pic.jpg" finds what
        // write() put there.
        m_app = std::make_unique<ScopedResourceHost>();
        m_app->addArchive("test", m_folder.path() + "/", false);
    }
    // Runs before the fixture's members are destroyed, so the host is gone before the folder its
    // archive points at.
    void TearDown() override { m_app.reset(); }

    std::unique_ptr<ScopedResourceHost> m_app;
};

// A JPEG has no alpha of its own, so any alpha other than 255 must come from pic_.png.
TEST_F(CompanionTest, CompanionOfTheSameSizeGivesTheAlpha)
{
    write("pic.jpg", encodeJpeg(8, 8, 3, std::vector<uint8_t>(8 * 8 * 3, 128)));
    std::vector<uint8_t> alpha(8 * 8);
    // Runs from 0 to 252 in steps of 4, so all 64 values differ and a shifted or swapped row shows
    // up.
    for (std::size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = uint8_t(i * 4);
    write("pic_.png", encodePng(8, 8, PNG_COLOR_TYPE_GRAY, alpha));
    ImageLoader loader("pic.jpg");
    ASSERT_TRUE(loader.decode());
    ASSERT_TRUE(loader.getCompanionMask());
    auto data = textureFor(8, 8);
    ASSERT_TRUE(loader.copyPixels(8, 8, *data));
    data->lock(ImageData::LockRead);
    const uint32_t* pixels = data->getPixels();
    const int pitch = data->getPitch() / 4;
    EXPECT_EQ(pixels[0] >> 24, 0u);
    // Pixel (5, 3) is value 3 * 8 + 5 = 29, so its alpha is 116. The texture is indexed by its
    // pitch, the source by the picture's width.
    EXPECT_EQ(pixels[pitch * 3 + 5] >> 24, uint32_t(alpha[3 * 8 + 5]));
    // Alpha is forced to 255 on both sides, which leaves the colour to compare. It must still be
    // near 128, so the companion's alpha does not scale it.
    EXPECT_LE(distance(pixels[pitch * 3 + 5] | 0xFF000000u, 0xFF808080u), 2);
    data->unlock();
}

// The picture has alpha 77 throughout and the companion, one row taller, has 255. Finding 77 shows
// that the picture's own alpha survived.
TEST_F(CompanionTest, CompanionOfAnotherSizeIsIgnored)
{
    std::vector<uint8_t> rgba(4 * 4 * 4, 0);
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 77;
    write("own.png", encodePng(4, 4, PNG_COLOR_TYPE_RGB_ALPHA, rgba));
    write("own_.png", encodePng(4, 5, PNG_COLOR_TYPE_GRAY, std::vector<uint8_t>(20, 255)));
    const auto pixels = decodePixels("own.png");
    ASSERT_EQ(pixels.size(), 16u);
    EXPECT_EQ(pixels[5] >> 24, 77u);
    ImageLoader loader("own.png");
    ASSERT_TRUE(loader.decode());
    EXPECT_FALSE(loader.getCompanionMask());
}

TEST_F(CompanionTest, ImagesAndCompanionsLargerThanImagesMayBeAreNotDecoded)
{
    // A small picture whose companion alpha file is about 1 MB that decodes to 1 GiB, and
    // pictures past the cap in both formats.
    write("pic.png", encodePng(4, 4, PNG_COLOR_TYPE_GRAY, std::vector<uint8_t>(16, 9)));
    write("pic_.png", Testing::encodeBlankPng(16384, 16384, PNG_COLOR_TYPE_RGB_ALPHA));
    // One side past the cap is enough for refusal, even though the picture is a single row high.
    write("wide.png", Testing::encodeBlankPng(ImageLoader::MaxDecodedSide + 1, 1, PNG_COLOR_TYPE_GRAY));
    // The frame header of a small JPEG rewritten to claim 4096 x 4096.
    std::string jpeg = encodeJpeg(8, 8, 3, std::vector<uint8_t>(8 * 8 * 3, 100));
    const std::size_t frame = jpeg.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    // After the two marker bytes come two of length and one of precision, so height and width
    // start at offset 5, two bytes each, high byte first: 10 00 is 4096.
    jpeg.replace(frame + 5, 4, std::string("\x10\x00\x10\x00", 4));
    write("tall.jpg", jpeg);

    // Runs in a child process so that its peak memory can be measured. The checks are folded into
    // one bool, the answer handed back to the parent.
    const testing::ChildOutcome outcome = testing::runMeasuredChild([&] {
        std::vector<std::string> log;
        setDebugLogSink([&](const utf8string& entry) { log.push_back(entry.bytes()); });
        ImageLoader pic("pic.png");
        // The picture itself is small and must still decode; the refusal concerns its companion
        // alone.
        const bool picRight = pic.decode() && !pic.getCompanionMask();
        bool bigRight = true;
        for (const char* name : {"wide.png", "tall.jpg"}) {
            ImageLoader big(name);
            int width = 0;
            int height = 0;
            bigRight = bigRight && big.getSize(width, height) && !ImageLoader::canDecode(width, height) &&
                       !big.decode() && big.extractMaskBytes().empty();
        }
        // The sink refers to the local log, so it is removed before that vector goes out of scope.
        setDebugLogSink(nullptr);
        // Exactly three lines: asking a refused picture for its mask bytes after decode() must not
        // report it again. The size is tested first so that the indexing stays in range.
        return picRight && bigRight && log.size() == 3 &&
               log[0] == "Mask 'pic_.png' is 16384 x 16384 pixels; nothing past 2048 a side is decoded.\n" &&
               log[1] == "Image 'wide.png' is 2049 x 1 pixels; nothing past 2048 a side is decoded.\n" &&
               log[2] == "Image 'tall.jpg' is 4096 x 4096 pixels; nothing past 2048 a side is decoded.\n";
    });
    ASSERT_TRUE(outcome.finished) << outcome.describe();
    EXPECT_TRUE(outcome.answer) << outcome.describe();
    // Decoding the companion would take 16384 x 16384 x 4 bytes, or 1 GiB, so 16 MiB of growth
    // shows that it was turned down by its header.
    EXPECT_LT(outcome.peakGrowthKb, 16 * 1024) << outcome.describe();
}

} // namespace
} // namespace Ovra
