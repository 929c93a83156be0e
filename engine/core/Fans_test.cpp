// Clip shapes: rectangles, fans, transforms and intersections.
#include "core/Fans.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace Ovra;

namespace {

// Adds half the cross product of each triangle (fan[0], fan[i], fan[i + 1]), so the area is signed
// and a fan wound the other way counts as negative. For corners (6,20), (10,20), (10,25), (6,25)
// the two triangles give 10 each, 20 in all. Under 3 points the loop does not run and the area is
// 0.
double fanArea(const ClipShape::Fan& fan)
{
    double sum = 0;
    for (int i = 1; i + 1 < fan.size(); ++i)
        sum += static_cast<double>(cross(fan[i], fan[0], fan[i + 1])) / 2;
    return sum;
}

// Only the fans count here; the rectangle record is ignored, so a shape that has a record but no
// fans has area 0. Overlapping fans would be counted twice.
double shapeArea(const ClipShape& s)
{
    double sum = 0;
    for (const auto& fan : s.fans())
        sum += fanArea(fan);
    return sum;
}

ClipShape rectShape(RectF r)
{
    ClipShape s;
    s.setRect(r);
    return s;
}

} // namespace

TEST(Fans, SetRectKeepsTheRectangleAndOneOrientedFan)
{
    // The negative width is deliberate: the record must keep it as given, while the fan is built
    // from the minimum and maximum, so its x runs from 10 - 4 = 6 to 10.
    ClipShape s = rectShape({10, 20, -4, 5});
    ASSERT_TRUE(s.hasShape());
    EXPECT_EQ(*s.shape(), (RectF{10, 20, -4, 5}));
    ASSERT_EQ(s.fans().size(), 1);
    const ClipShape::Fan& fan = s.fans()[0];
    ASSERT_EQ(fan.size(), 4);
    EXPECT_EQ(fan[0], (PointF{6, 20}));
    EXPECT_EQ(fan[1], (PointF{10, 20}));
    EXPECT_EQ(fan[2], (PointF{10, 25}));
    EXPECT_EQ(fan[3], (PointF{6, 25}));
    EXPECT_FLOAT_EQ(fanArea(fan), 20.0f) << "positive: the engine's orientation";

    s.setRect({0, 0, 1, 1});
    EXPECT_EQ(s.fans().size(), 1) << "setRect replaces the fans";
    EXPECT_TRUE(ClipShape().isEmpty());
}

TEST(Fans, TransformKeepsTheRectangleOnlyWithoutRotationOrSkew)
{
    ClipShape s = rectShape({0, 0, 10, 10});
    Matrix3x3 m;
    // Scales by 2 and 3 and moves by (5, 6) with no angle, so corner (10, 10) lands on (10 * 2 +
    // 5, 10 * 3 + 6) = (25, 36) and the record can follow.
    m.setTransform({}, 5, 6, 0, 2, 3, 0, 0);
    s.transform(m);
    ASSERT_TRUE(s.hasShape());
    EXPECT_EQ(*s.shape(), (RectF{5, 6, 20, 30}));
    EXPECT_EQ(s.fans()[0][2], (PointF{25, 36}));

    // An angle of half a radian makes m1 and m3 nonzero, which drops the record. Rotation keeps
    // the area of 20 * 30 = 600, up to float rounding.
    m.setTransform({}, 0, 0, 0.5f, 1, 1, 0, 0);
    s.transform(m);
    EXPECT_FALSE(s.hasShape());
    ASSERT_EQ(s.fans().size(), 1);
    EXPECT_NEAR(shapeArea(s), 600.0, 1e-2) << "the rotated fan stays";
}

TEST(Fans, IntersectingRectanglesGivesARectangle)
{
    // Both sides still have their record, so the rectangle branch runs: 0..10 and 5..15 share
    // 5..10 on both axes. The triangle branch would leave no record.
    const auto r = ClipShape::intersect(rectShape({0, 0, 10, 10}), rectShape({5, 5, 10, 10}));
    ASSERT_TRUE(r->hasShape());
    EXPECT_EQ(*r->shape(), (RectF{5, 5, 5, 5}));
    ASSERT_EQ(r->fans().size(), 1);
    EXPECT_EQ(r->fans()[0].size(), 4);
}

TEST(Fans, DisjointRectanglesShowNothingEvenWhenNested)
{
    // The overlap would start at 10 and end at 5, hence the size of -5. The record stays, but
    // intersect takes the fan back.
    const auto apart = ClipShape::intersect(rectShape({0, 0, 5, 5}), rectShape({10, 10, 5, 5}));
    ASSERT_TRUE(apart->hasShape());
    EXPECT_EQ(*apart->shape(), (RectF{10, 10, -5, -5}));
    EXPECT_FALSE(apart->hasFans()) << "the gap between them is not a visible area";
    // A larger clip pushed on top must not turn the gap into something visible.
    const auto nested = ClipShape::intersect(*apart, rectShape({0, 0, 20, 20}));
    // The missing fans make intersect return before it looks at the records. Otherwise the record
    // {10, 10, -5, -5} would be read as the area 5..10, which lies inside the larger clip.
    EXPECT_FALSE(nested->hasFans());
    EXPECT_EQ(shapeArea(*nested), 0.0);
}

TEST(Fans, RotatedShapesIntersectThroughTheirTriangles)
{
    ClipShape square = rectShape({-10, -10, 20, 20});
    ClipShape diamond = rectShape({-10, -10, 20, 20});
    Matrix3x3 m;
    m.setTransform({}, 0, 0, static_cast<float>(M_PI / 4), 1, 1, 0, 0);
    diamond.transform(m);
    // Only the square still has a record, so the two triangles of each fan are intersected
    // pairwise, four pairs in all.
    const auto r = ClipShape::intersect(square, diamond);
    EXPECT_FALSE(r->hasShape());
    // The octagon common to a square of side 20 and the same square turned by 45 degrees.
    const double side = 20 * (std::sqrt(2.0) - 1);
    // The octagon's side is about 8.28 and its area about 331.4. The sum matches only if the
    // pieces neither overlap nor leave gaps.
    EXPECT_NEAR(shapeArea(*r), 2 * (1 + std::sqrt(2.0)) * side * side, 0.05);
    for (const auto& fan : r->fans())
        EXPECT_GE(fan.size(), 3) << "no empty fans are kept";

    // Either side without fans: nothing.
    EXPECT_TRUE(ClipShape::intersect(square, ClipShape())->isEmpty());
    // The same with the sides swapped, because intersect tests each side's fans separately.
    EXPECT_TRUE(ClipShape::intersect(ClipShape(), diamond)->isEmpty());

    // Apart: every triangle pair is disjoint, so no fan survives.
    ClipShape far = diamond;
    // m2 is added to x. The diamond reaches about 14.1 from its centre, so once moved by 100 it
    // starts near 85.9, well past the square's right edge at 10.
    Matrix3x3 move;
    move.m2 = 100;
    far.transform(move);
    EXPECT_FALSE(ClipShape::intersect(square, far)->hasFans());
}

TEST(Fans, CopiesOwnTheirRectangle)
{
    ClipShape a = rectShape({0, 0, 10, 10});
    ClipShape b = a;
    // Writes through the pointer into b's own record; a record shared with a would change a as
    // well.
    b.shape()->x = 5;
    EXPECT_EQ(a.shape()->x, 0.0f);
    a = b;
    EXPECT_EQ(a.shape()->x, 5.0f);
}

namespace {

// Compares points exactly, in order and without tolerance. That works because both shapes come
// from the same calculation or from a copy. The record of b is read only after both are known to
// have one.
bool sameShape(const ClipShape& a, const ClipShape& b)
{
    if (a.hasShape() != b.hasShape() || (a.hasShape() && *a.shape() != *b.shape()))
        return false;
    return a.fans() == b.fans();
}

// A square turned by 45 degrees about the origin: fans, no rectangle.
ClipShape diamondShape(float half)
{
    // The corners end up on the axes, at half * sqrt(2) from the origin: about 14.1 for a half of
    // 10.
    ClipShape s = rectShape({-half, -half, 2 * half, 2 * half});
    Matrix3x3 m;
    m.setTransform({}, 0, 0, static_cast<float>(M_PI / 4), 1, 1, 0, 0);
    s.transform(m);
    return s;
}

} // namespace

TEST(Fans, ReusedShapesHoldExactlyWhatAFreshOneWould)
{
    // Whatever a shape held before, intersecting or assigning into it leaves no trace of it.
    const ClipShape before[] = {ClipShape(), rectShape({0, 0, 4, 4}), diamondShape(10),
                                *ClipShape::intersect(rectShape({-10, -10, 20, 20}), diamondShape(10))};
    struct Case
    {
        const char* what;
        ClipShape top;
        ClipShape added;
    };
    const Case cases[] = {
        {"rectangles", rectShape({0, 0, 10, 10}), rectShape({5, 5, 10, 10})},
        {"disjoint rectangles", rectShape({0, 0, 5, 5}), rectShape({10, 10, 5, 5})},
        {"fans", rectShape({-10, -10, 20, 20}), diamondShape(10)},
        {"apart", rectShape({-10, -10, 20, 20}), diamondShape(2)},
        {"nothing added", rectShape({0, 0, 10, 10}), ClipShape()},
    };
    for (const Case& c : cases) {
        const auto fresh = ClipShape::intersect(c.top, c.added);
        for (const ClipShape& old : before) {
            // Works on a copy, since each earlier content has to serve every case again.
            ClipShape reused = old;
            ClipShape::intersect(c.top, c.added, reused);
            EXPECT_TRUE(sameShape(reused, *fresh)) << c.what;
            // Puts the old content back first, so that the assignment is tried over it and not
            // over the intersection result.
            reused = old;
            reused = c.added;
            EXPECT_TRUE(sameShape(reused, c.added)) << c.what << ": assigned";
        }
    }
}

TEST(Fans, ASetOrClearedShapeKeepsItsFansStorage)
{
    ClipShape s = diamondShape(10);
    // Kept only to compare addresses; it is not read through after the shape changes.
    const PointF* storage = s.fans()[0].data();
    s.clear();
    EXPECT_TRUE(s.isEmpty());
    s.setRect({0, 0, 1, 1});
    // The diamond's fan already held four points, so the four corners of the rectangle fit without
    // a new allocation.
    EXPECT_EQ(s.fans()[0].data(), storage);
    const ClipShape small = diamondShape(3);
    s = small;
    // The assignment first recycles the only fan, then copies the four points of small into that
    // same storage.
    EXPECT_EQ(s.fans()[0].data(), storage) << "assigning reuses it as well";
    EXPECT_EQ(s.fans()[0][1], small.fans()[0][1]);
}

#if defined(OVRA_POOL_POISONING)
// Under the address sanitizer a spare fan's storage is poisoned until it is handed out again: a
// point kept from a fan the shape has let go of is reported when read, whichever way it went.
TEST(Fans, APointKeptPastItsFanIsCaughtUnderTheAddressSanitizer)
{
    // In this style the child process runs the test binary again from the start instead of
    // continuing from a fork, which is the dependable way when threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        const char* what;
        // A plain function pointer is enough, because the lambdas below capture nothing.
        void (*release)(ClipShape&);
    };
    const Case cases[] = {
        {"cleared", [](ClipShape& s) { s.clear(); }},
        {"assigned an empty shape",
         [](ClipShape& s) {
             const ClipShape empty;
             s = empty;
         }},
        // Disjoint rectangles: the result's rectangle fan is handed out, then let go again.
        {"the result of an empty intersection",
         [](ClipShape& s) { ClipShape::intersect(rectShape({0, 0, 1, 1}), rectShape({5, 5, 1, 1}), s); }},
    };
    for (const Case& c : cases) {
        ClipShape shape = diamondShape(10);
        ClipShape* held = &shape;
        // Points into the fan's storage, which is still in use here; it becomes stale only once
        // release has run.
        const PointF* kept = &shape.fans()[0][1];
        // The block runs in a child process, so the release does not touch this process's shape.
        // The volatile target keeps the compiler from dropping the read that has to be reported.
        EXPECT_DEATH(
            {
                c.release(*held);
                volatile float x = kept->x;
                (void)x;
            },
            "use-after-poison")
            << c.what;
    }
}
#endif
