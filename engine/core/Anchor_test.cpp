// Anchor names and grid points.
#include "core/Anchor.h"

#include <gtest/gtest.h>

using namespace Ovra;

// Checks the name table in both directions, the nine grid points with and without rounding, and
// the custom point that computeOffset leaves alone. The brace initialisers below depend on the
// field order type, x, y, roundDown.
TEST(Anchor, DefaultIsTopLeftWithRounding)
{
    const Anchor a;
    EXPECT_EQ(a.type, Anchor::TopLeft);
    EXPECT_EQ(a.x, 0.0f);
    EXPECT_EQ(a.y, 0.0f);
    EXPECT_TRUE(a.roundDown);
}

TEST(Anchor, NamesAreExactAndNineLong)
{
    const char* expected[] = {"topLeft",    "top",    "topRight",   "left", "center",
                              "right",      "bottomLeft", "bottom", "bottomRight"};
    for (int i = 0; i < 9; ++i) {
        EXPECT_STREQ(Anchor::names[i], expected[i]);
        EXPECT_EQ(Anchor::typeOf(expected[i]), i);
    }
    // typeOf stops at this null entry, so it has to follow the ninth name directly.
    EXPECT_EQ(Anchor::names[9], nullptr);
    EXPECT_EQ(Anchor::nameOf(Anchor::Custom), nullptr);
    EXPECT_EQ(Anchor::nameOf(-1), nullptr);
    EXPECT_EQ(Anchor::typeOf("Center"), -1);
    EXPECT_EQ(Anchor::typeOf(""), -1);
    EXPECT_EQ(Anchor::typeOf(nullptr), -1);
}

TEST(Anchor, GridPointsOnAnOddRectangle)
{
    struct Case { int type; float x, y, xExact, yExact; };
    // With 101 by 51 both halves are fractional: 50.5 floors to 50 and 25.5 to 25, so rounded and
    // exact values differ only in the middle column and the middle row.
    const Case cases[] = {{Anchor::TopLeft, 0, 0, 0, 0},          {Anchor::Top, 50, 0, 50.5f, 0},
                          {Anchor::TopRight, 101, 0, 101, 0},     {Anchor::Left, 0, 25, 0, 25.5f},
                          {Anchor::Center, 50, 25, 50.5f, 25.5f}, {Anchor::Right, 101, 25, 101, 25.5f},
                          {Anchor::BottomLeft, 0, 51, 0, 51},     {Anchor::Bottom, 50, 51, 50.5f, 51},
                          {Anchor::BottomRight, 101, 51, 101, 51}};
    for (const auto& c : cases) {
        // Starting from 7, 7 shows that both coordinates are overwritten, even where the result is
        // 0.
        Anchor rounded{c.type, 7, 7, true};
        rounded.computeOffset(101, 51);
        EXPECT_EQ(rounded.x, c.x) << c.type;
        EXPECT_EQ(rounded.y, c.y) << c.type;
        Anchor exact{c.type, 7, 7, false};
        exact.computeOffset(101, 51);
        EXPECT_EQ(exact.x, c.xExact) << c.type;
        EXPECT_EQ(exact.y, c.yExact) << c.type;
    }
}

TEST(Anchor, CustomPointIsNeverMovedOrRounded)
{
    // Rounding is on, so 3.7 staying 3.7 shows that the type protects the point, not the flag.
    Anchor a{Anchor::Custom, 3.7f, 1.2f, true};
    a.computeOffset(100, 100);
    EXPECT_EQ(a.x, 3.7f);
    EXPECT_EQ(a.y, 1.2f);
}

TEST(Anchor, NegativeSizesRoundTowardsMinusInfinity)
{
    // Half of -5 is -2.5, which floor takes to -3 where truncation would give -2; likewise -1.5
    // becomes -2.
    Anchor a{Anchor::Center, 0, 0, true};
    a.computeOffset(-5, -3);
    EXPECT_EQ(a.x, -3.0f);
    EXPECT_EQ(a.y, -2.0f);
}
