// Masks: byte extraction per layout, bit packing at the threshold, and failures.
#include "resources/Mask.h"

#include "core/DebugLog.h"
#include "resources/ImageLoader.h"
#include "resources/ResourceObject.h"
#include "testing/ArchiveTestSupport.h"
#include "testing/ImageFixtures.h"
#include "testing/MeasuredChild.h"

#include <gtest/gtest.h>

#include <png.h>

#include <string>
#include <vector>

namespace Ovra {
namespace {

using Ovra::Testing::encodePng;
using Ovra::testing::TempFolder;

// Checks masks from file to bits by writing small pictures into the fixture's folder, loading them
// and comparing status, bytes and single bits. The cases go from packing and thresholds to the
// channel an alpha mask reads, then to files that give no data. The last one runs in a child
// process, because it judges peak memory as well as results.
class MaskTest : public ::testing::Test
{
protected:
    TempFolder m_folder;
};

// The centre of a 3 x 3 picture is pixel 4, and 0x80 >> 4 is 0x08. Nine pixels need two bytes, so
// (2, 2), pixel 8, is the top bit of the second.
TEST_F(MaskTest, CentrePixelAloneSetsBitThreeOfTheFirstByte)
{
    const std::string path =
        m_folder.write("c.png", encodePng(3, 3, PNG_COLOR_TYPE_GRAY, {10, 10, 10, 10, 200, 10, 10, 10, 10}));
    Mask mask(path, Mask::BitMask);
    ASSERT_EQ(mask.load(0.5f), -1);
    ASSERT_EQ(mask.getDataSize(), 2u);
    EXPECT_EQ(mask.getData()[0], 0x08);
    EXPECT_EQ(mask.getData()[1], 0x00);
    EXPECT_TRUE(mask.isSet(1, 1));
    EXPECT_FALSE(mask.isSet(0, 1));
    EXPECT_FALSE(mask.isSet(2, 2));
    EXPECT_EQ(mask.getWidth(), 3);
    EXPECT_EQ(mask.getHeight(), 3);
    EXPECT_EQ(mask.getFrames(), 1);
}

// A value counts when it is at or above the threshold byte. The thresholds 0, 0.5 and 1 become 0,
// 128 and 255, while -3 and 7 are clamped to 0 and 255, so 255 still counts at 7.
TEST_F(MaskTest, ThresholdsDecideWhichValuesCount)
{
    // Alpha values 0, 127, 128, 254 and 255 in an RGBA row.
    const std::vector<uint8_t> values = {0, 127, 128, 254, 255};
    std::vector<uint8_t> rgba;
    // The colours stay at 1, 2 and 3, so a mask that read one of them instead of alpha would fail
    // at 0.5.
    for (uint8_t value : values)
        rgba.insert(rgba.end(), {1, 2, 3, value});
    const std::string path = m_folder.write("t.png", encodePng(5, 1, PNG_COLOR_TYPE_RGB_ALPHA, rgba));
    struct Case
    {
        float threshold;
        std::vector<bool> set;
    };
    const Case cases[] = {
        {0.0f, {true, true, true, true, true}},     {0.5f, {false, false, true, true, true}}, // 0.5 is 128
        {1.0f, {false, false, false, false, true}}, {-3.0f, {true, true, true, true, true}},
        {7.0f, {false, false, false, false, true}},
    };
    for (const Case& c : cases) {
        // A new mask for each threshold, since packing replaces the bytes a second threshold would
        // need.
        Mask mask(path, Mask::BitMask);
        ASSERT_EQ(mask.load(c.threshold), -1);
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(mask.isSet(x, 0), c.set[std::size_t(x)]) << c.threshold << " at " << x;
    }
    EXPECT_EQ(Mask::thresholdByte(0.5f), 128);
}

// With an alpha channel the mask takes alpha; otherwise it takes red, or the grey value. Palette
// indices go through their colours first: 1, 0 gives the reds 100 and 90.
TEST_F(MaskTest, AlphaMasksKeepOneByteFromTheRightChannel)
{
    struct Case
    {
        const char* name;
        std::string png;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"rgba", encodePng(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, {9, 0, 0, 40, 9, 0, 0, 41}), {40, 41}},
        {"rgb", encodePng(2, 1, PNG_COLOR_TYPE_RGB, {50, 1, 2, 60, 3, 4}), {50, 60}},
        {"grey", encodePng(2, 1, PNG_COLOR_TYPE_GRAY, {70, 80}), {70, 80}},
        {"palette", encodePng(2, 1, PNG_COLOR_TYPE_PALETTE, {1, 0}, {{90, 1, 1}, {100, 2, 2}}), {100, 90}},
    };
    for (const Case& c : cases) {
        // The file names have no extension, so the format must be told from the content.
        Mask mask(m_folder.write(c.name, c.png), Mask::AlphaMask);
        ASSERT_EQ(mask.load(0.5f), -1) << c.name;
        ASSERT_EQ(mask.getDataSize(), c.expected.size()) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(mask.getData(), mask.getData() + mask.getDataSize()), c.expected)
            << c.name;
    }
}

TEST_F(MaskTest, MissingOrUnnamedFilesLeaveNoData)
{
    Mask unnamed("", Mask::BitMask);
    EXPECT_EQ(unnamed.load(0.5f), 4);
    Mask missing(m_folder / "none.png", Mask::BitMask);
    EXPECT_EQ(missing.load(0.5f), 0);
    // Starts like a PNG signature but does not complete it, so the file exists and is still
    // refused.
    Mask broken(m_folder.write("b.png", "\x89PNG but nothing else"), Mask::BitMask);
    EXPECT_EQ(broken.load(0.5f), 0);
    for (const Mask* mask : {&unnamed, &missing, &broken}) {
        EXPECT_EQ(mask->getData(), nullptr);
        EXPECT_FALSE(mask->isSet(0, 0));
    }
}

TEST_F(MaskTest, MasksLargerThanImagesMayBeAreRefusedByTheirHeaderInBoundedMemory)
{
    // About 1 MB that decodes to 1 GiB of rows and 256 MiB of mask bytes.
    const std::string huge =
        m_folder.write("huge.png", Testing::encodeBlankPng(16384, 16384, PNG_COLOR_TYPE_RGB_ALPHA));
    // Exactly at the cap, which is still allowed; the limit is inclusive.
    const std::string atCap =
        m_folder.write("cap.png", Testing::encodeBlankPng(ImageLoader::MaxDecodedSide,
                                                          ImageLoader::MaxDecodedSide, PNG_COLOR_TYPE_GRAY));
    const testing::ChildOutcome outcome = testing::runMeasuredChild([&] {
        std::vector<std::string> log;
        setDebugLogSink([&](const utf8string& entry) { log.push_back(entry.bytes()); });
        Mask refused(huge, Mask::BitMask);
        const bool refusedRight = refused.load(0.5f) == ResourceObject::StatusTooBig &&
                                  refused.getData() == nullptr && !refused.isSet(0, 0);
        Mask loaded(atCap, Mask::AlphaMask);
        const bool loadedRight = loaded.load(0.5f) == -1 && loaded.getWidth() == ImageLoader::MaxDecodedSide;
        setDebugLogSink(nullptr);
        // One line only: the refused mask reports itself and the one at the cap stays silent.
        return refusedRight && loadedRight && log.size() == 1 &&
               log[0] ==
                   "Mask '" + huge + "' is 16384 x 16384 pixels; nothing past 2048 a side is decoded.\n";
    });
    // The answer means something only if the child ran to its end.
    ASSERT_TRUE(outcome.finished) << outcome.describe();
    EXPECT_TRUE(outcome.answer) << outcome.describe();
    // The mask at the cap: 4 MiB of rows and 4 MiB of bytes at most.
    EXPECT_LT(outcome.peakGrowthKb, 32 * 1024) << outcome.describe();
}

} // namespace
} // namespace Ovra
