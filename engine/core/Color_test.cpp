// Colour channels, packing and arithmetic.
#include "core/Color.h"

#include <gtest/gtest.h>
#include <limits>

using namespace Ovra;

// Checks that the packed word follows the float channels through construction, setPacked and
// arithmetic, while the channels themselves stay unclamped. Equality looks at the channels only,
// so tests that care about the packed form compare it separately.
TEST(Color, PackingRoundsToNearestByteAndClamps)
{
    struct Case { float channel; uint32_t byte; };
    // A channel x packs as x * 255 + 0.5 cut to an integer: 0.5 gives 128, 0.499 / 255 gives 0.999
    // and so 0, and 254.6 / 255 gives 255.1, which is capped at 255.
    const Case cases[] = {{0.5f, 128},  {1.0f / 255.0f, 1}, {0.0f, 0},    {1.0f, 255}, {-0.3f, 0},
                          {1.7f, 255}, {0.499f / 255, 0},  {254.6f / 255, 255}, {-0.0f, 0}};
    for (const auto& c : cases) {
        const Color color(1.0f, c.channel, 0.0f, 0.0f);
        EXPECT_EQ((color.packed >> 16) & 0xFF, c.byte) << c.channel;
        EXPECT_EQ(color.r, c.channel) << "channels are not clamped";
    }
    const Color wild(1.7f, -0.3f, 0.0f, 0.0f);
    EXPECT_EQ(wild.packed, 0xFF000000u);
}

TEST(Color, NotANumberPacksAsZero)
{
    Color c;
    c.g = std::numeric_limits<float>::quiet_NaN();
    // Writing g directly leaves packed stale until this call. NaN fails the n >= 1.0 test in
    // packChannel, so the green byte becomes 00.
    c.updatePacked();
    EXPECT_EQ(c.packed, 0xFFFF00FFu);
}

TEST(Color, SetPackedSplitsTheBytes)
{
    Color c;
    c.setPacked(0xFF00FF00u);
    EXPECT_EQ(c, Color(1, 0, 1, 0));
    c.setPacked(0x80FFFFFFu);
    EXPECT_FLOAT_EQ(c.a, 128.0f / 255.0f);
    EXPECT_EQ(c.r, 1.0f);
    // setPacked stores the word as given instead of repacking the channels.
    EXPECT_EQ(c.packed, 0x80FFFFFFu);
}

TEST(Color, NamedConstantsHaveTheirPackedBytes)
{
    struct Case { const Color& color; uint32_t packed; };
    const Case cases[] = {{Color::White, 0xFFFFFFFF}, {Color::Gray, 0xFF808080},  {Color::Black, 0xFF000000},
                          {Color::Red, 0xFFFF0000},   {Color::Green, 0xFF00FF00}, {Color::Blue, 0xFF0000FF},
                          {Color::Cyan, 0xFF00FFFF},  {Color::Magenta, 0xFFFF00FF}, {Color::Yellow, 0xFFFFFF00}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.color.packed, c.packed) << std::hex << c.packed;
        EXPECT_EQ(c.color.a, 1.0f);
    }
    EXPECT_EQ(Color::Gray.r, 0.5f);
    EXPECT_EQ(Color().packed, 0xFFFFFFFFu) << "a default colour is opaque white";
}

TEST(Color, ArithmeticKeepsPackedInStep)
{
    // Red adds up to 1.25 and is kept so in the channel; only its packed byte is capped at FF.
    const Color sum = Color(0.5f, 0.25f, 0.0f, 0.0f) + Color(0.5f, 1.0f, 0.5f, 0.0f);
    EXPECT_EQ(sum, Color(1.0f, 1.25f, 0.5f, 0.0f));
    EXPECT_EQ(sum.packed, 0xFFFF8000u);
    // Alpha is subtracted too: 1 - 1 leaves 0, so the difference is fully transparent.
    const Color diff = Color::White - Color::Red;
    EXPECT_EQ(diff, Color(0, 0, 1, 1));
    EXPECT_EQ(diff.packed, 0x0000FFFFu);
    const Color scaled = Color::White * 0.5f;
    EXPECT_EQ(scaled.packed, 0x80808080u);
}

TEST(Color, InterpolateRunsFromOtherToThis)
{
    // Black + (White - Black) * 0.5: the alphas differ by 0, so alpha stays 1 while the other
    // channels reach 0.5.
    const Color mid = Color::White.interpolate(Color::Black, 0.5f);
    EXPECT_EQ(mid, Color(1.0f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(mid.packed, 0xFF808080u);
    EXPECT_EQ(Color::White.interpolate(Color::Black, 0.0f), Color::Black);
    EXPECT_EQ(Color::White.interpolate(Color::Black, 1.0f), Color::White);
}

TEST(Color, EqualityIgnoresPacked)
{
    Color a = Color::Red;
    // Puts packed out of step with the channels, and the colours still compare equal; the 0.001
    // below is enough to differ, as the comparison has no tolerance.
    a.packed = 0;
    EXPECT_EQ(a, Color::Red);
    a.g = 0.001f;
    EXPECT_NE(a, Color::Red);
}
