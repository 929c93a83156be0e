// Rectangle and point operations.
#include "core/Rectangle.h"

#include <gtest/gtest.h>
#include <limits>

using namespace Ovra;

// Pins down how rectangle operations treat shared edges and negative sizes. The results compared
// for equality are whole numbers that float holds exactly, so no tolerance is needed; the tests
// share no state and can run in any order.
TEST(Rectangle, ContainsIsHalfOpenAndEmptyForNegativeSizes)
{
    const RectF r{10, 20, 30, 40};
    struct Case { float x, y; bool inside; };
    const Case cases[] = {{10, 20, true},  {39.99f, 59.99f, true}, {40, 30, false}, {20, 60, false},
                          {9.99f, 30, false}, {20, 19.99f, false}};
    for (const auto& c : cases)
        EXPECT_EQ(r.contains(c.x, c.y), c.inside) << c.x << "," << c.y;
    // Normalised, this would span x 5 to 10 and hold the point, but dx = 8 - 10 = -2 already
    // fails.
    EXPECT_FALSE((RectF{10, 10, -5, 5}.contains(8, 12)));
    EXPECT_TRUE(r.contains(PointF{15, 25}));
}

TEST(Rectangle, ContainsRectIsClosedAndIntersectsIsOpen)
{
    const RectF r{0, 0, 10, 10};
    struct Case { RectF other; bool contains; bool intersects; };
    const Case cases[] = {
        {{0, 0, 10, 10}, true, true},    // itself
        {{2, 2, 3, 3}, true, true},      // inside
        {{5, 5, 10, 10}, false, true},   // overlapping
        {{10, 0, 5, 10}, false, false},  // sharing the right edge
        {{0, -5, 10, 5}, false, false},  // sharing the top edge
        {{20, 20, 5, 5}, false, false},  // apart
        {{-5, -5, 20, 20}, false, true}, // around it
        {{5, 5, 0, 0}, true, true},      // an empty rectangle inside
        {{5, 5, -1, 2}, false, false},   // a negative size never counts
    };
    for (const auto& c : cases) {
        EXPECT_EQ(r.containsRect(c.other), c.contains) << c.other.x << "," << c.other.y;
        // The empty case at (5, 5) intersects because 0 + 5 > 0 and 5 < 10 hold on both axes.
        EXPECT_EQ(r.intersects(c.other), c.intersects) << c.other.x << "," << c.other.y;
    }
    EXPECT_FALSE((RectF{0, 0, 0, 10}.containsRect(0, 0, 0, 0)));
    EXPECT_FALSE((RectF{0, 0, 10, -1}.intersects(1, 1, 1, 1)));
}

TEST(Rectangle, IntersectionNormalisesAndGoesNegativeWhenApart)
{
    EXPECT_EQ(RectF::intersection({0, 0, 10, 10}, {5, 5, 10, 10}), (RectF{5, 5, 5, 5}));
    // The first spans 0 to 10 on both axes once normalised, so the result matches the line above.
    EXPECT_EQ(RectF::intersection({10, 10, -10, -10}, {5, 5, 10, 10}), (RectF{5, 5, 5, 5}));
    const RectF apart = RectF::intersection({0, 0, 5, 5}, {10, 10, 5, 5});
    EXPECT_EQ(apart, (RectF{10, 10, -5, -5}));
}

TEST(Rectangle, InflateGrowsInTheRectanglesOwnDirection)
{
    EXPECT_EQ((RectF{10, 10, 20, 20}.inflate(2, 3)), (RectF{8, 7, 24, 26}));
    // The sign of dx flips: x = 10 + 2 and width = -20 - 4, so the span -10 to 10 becomes -12 to
    // 12.
    EXPECT_EQ((RectF{10, 10, -20, 20}.inflate(2, 3)), (RectF{12, 7, -24, 26}));
    EXPECT_EQ((RectF{10, 10, 20, -20}.inflate(2, 3)), (RectF{8, 13, 24, -26}));
    EXPECT_EQ((RectF{0, 0, 100, 50}.inflate(1024, 1024)), (RectF{-1024, -1024, 2148, 2098}));
}

TEST(Rectangle, ScaleMultipliesPositionAndSizeInPlace)
{
    RectF r{0.5f, 0.25f, 0.5f, 0.5f};
    RectF& same = r.scale(64, 32);
    EXPECT_EQ(&same, &r);
    EXPECT_EQ(r, (RectF{32, 8, 32, 16}));
}

TEST(Rectangle, AddToBoundsCoversEveryRectangle)
{
    const float big = std::numeric_limits<float>::max();
    float minX = big, minY = big, maxX = -big, maxY = -big;
    // The second spans x 15 to 20 and y 5 to 25, the third y -2 to 2, so the right, bottom and top
    // bounds come from negative sizes.
    const RectF rects[] = {{0, 0, 10, 10}, {20, 5, -5, 20}, {-3, 2, 1, -4}};
    for (const auto& r : rects)
        r.addToBounds(minX, minY, maxX, maxY);
    EXPECT_EQ(minX, -3.0f);
    EXPECT_EQ(minY, -2.0f);
    EXPECT_EQ(maxX, 20.0f);
    EXPECT_EQ(maxY, 25.0f);
}
