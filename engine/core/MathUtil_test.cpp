// Tests of the small numeric helpers.
#include "core/MathUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Ovra;

namespace {

// Checks the numeric helpers with fixed inputs: the comparison tolerance, the division fallback,
// the wrapping modulo and the projection on a segment. P gives the projection template what it
// needs of a point type, the float members x and y. The modulo and projection tests run through
// tables of cases, then add single checks for rounding and degenerate input.
struct P
{
    float x;
    float y;
};

} // namespace

TEST(MathUtil, FloatNearlyEqualAllowsAThousandth)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(floatNearlyEqual(1.0f, 1.0f));
    EXPECT_TRUE(floatNearlyEqual(1.0f, 1.0009f));
    EXPECT_TRUE(floatNearlyEqual(-0.0005f, 0.0004f));
    EXPECT_FALSE(floatNearlyEqual(1.0f, 1.0011f));
    // NaN minus NaN is NaN, and an ordered comparison with NaN is false, so NaN does not even
    // equal itself here.
    EXPECT_FALSE(floatNearlyEqual(nan, nan));
    EXPECT_FALSE(floatNearlyEqual(1.0f, nan));
}

TEST(MathUtil, SafeDivideFallsBackOnlyForZero)
{
    EXPECT_EQ(safeDivide(6, 3, 1), 2.0f);
    EXPECT_EQ(safeDivide(6, 0, 1), 1.0f);
    // Negative zero compares equal to 0.0f, so it takes the fallback too.
    EXPECT_EQ(safeDivide(6, -0.0f, 7), 7.0f);
    EXPECT_EQ(safeDivide(1, 1e-30f, 1), 1e30f);
}

TEST(MathUtil, FloatModWrapsIntoTheDivisorsRange)
{
    struct Case
    {
        float x;
        float d;
        float expected;
    };
    const Case cases[] = {
        {-30, 360, 330},     {370, 360, 10},    {360, 360, 0},     {0, 360, 0},
        {720.5f, 360, 0.5f}, {0.25f, 1, 0.25f}, {1.75f, 1, 0.75f}, {-0.25f, 1, 0.75f},
        {30, -360, -330},    {-370, -360, -10}, {5, 0, 5},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(floatMod(c.x, c.d), c.expected) << c.x << " mod " << c.d;
    // A tiny negative value must not round up to the divisor itself.
    const float tiny = floatMod(-1e-9f, 360);
    // floor gives -1, and -1e-9 + 360 rounds to exactly 360 in float; the correction then
    // subtracts 360 and leaves 0.
    EXPECT_GE(tiny, 0.0f);
    EXPECT_LT(tiny, 360.0f);
    const float twoPi = 6.2831855f;
    const float wrapped = floatMod(-1e-7f, twoPi);
    EXPECT_GE(wrapped, 0.0f);
    EXPECT_LT(wrapped, twoPi);
}

TEST(MathUtil, ProjectPointOnSegmentTellsWhereThePointLies)
{
    struct Case
    {
        P point;
        float result;
        P closest;
    };
    const P start{0, 0};
    const P end{10, 0};
    // The result scales with the segment's length of 10: 2 before start gives -20, 3 past end
    // gives 30.
    const Case cases[] = {
        {{5, 3}, 0, {5, 0}}, {{-2, 1}, -20, {0, 0}}, {{13, -4}, 30, {10, 0}},
        {{0, 7}, 0, {0, 0}}, {{10, -7}, 0, {10, 0}},
    };
    for (const Case& c : cases) {
        // Starts at a point no case expects, so an out left unwritten fails the checks.
        P out{-99, -99};
        EXPECT_FLOAT_EQ(projectPointOnSegment(start, end, c.point, &out), c.result) << c.point.x;
        EXPECT_FLOAT_EQ(out.x, c.closest.x);
        EXPECT_FLOAT_EQ(out.y, c.closest.y);
    }
    EXPECT_FLOAT_EQ(projectPointOnSegment(start, end, P{5, 3}), 0);

    P diagonal{};
    EXPECT_EQ(projectPointOnSegment(P{0, 0}, P{4, 4}, P{4, 0}, &diagonal), 0);
    EXPECT_FLOAT_EQ(diagonal.x, 2);
    EXPECT_FLOAT_EQ(diagonal.y, 2);

    // A segment of no length has one point.
    P single{};
    EXPECT_EQ(projectPointOnSegment(P{3, 3}, P{3, 3}, P{3, 3}, &single), 0);
    EXPECT_FLOAT_EQ(single.x, 3);
    EXPECT_FLOAT_EQ(single.y, 3);
}
