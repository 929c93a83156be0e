// Path length, segment counts and smoothing.
#include "core/Point.h"
#include "core/PolygonF.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace Ovra;

namespace {

PolygonF path(std::initializer_list<PointF> points, bool closed)
{
    PolygonF p;
    for (const PointF& pt : points)
        p.addVertex(pt.x, pt.y);
    p.setClosed(closed);
    return p;
}

} // namespace

TEST(PolygonF, AddedVerticesAreWhiteWithZeroTexture)
{
    PolygonF p;
    EXPECT_TRUE(p.isClosed());
    p.addVertex(3, 4);
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p.vertex(0).x, 3.0f);
    EXPECT_EQ(p.vertex(0).color.packed, 0xFFFFFFFFu);
    EXPECT_EQ(p.vertex(0).u, 0.0f);
}

TEST(PolygonF, LengthAndSegmentsOpenAndClosed)
{
    struct Case { PolygonF poly; int segments; float length; };
    const Case cases[] = {
        {path({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true), 4, 40},
        {path({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false), 3, 30},
        {path({{5, 5}}, true), 1, 0},
        {path({{5, 5}}, false), 0, 0},
        {path({}, false), 0, 0},
        {path({}, true), 0, 0},
        {path({{1, 1}, {1, 1}, {1, 1}}, true), 3, 0},
        {path({{0, 0}, {3, 4}}, true), 2, 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.poly.segmentCount(), c.segments) << c.poly.size();
        EXPECT_FLOAT_EQ(c.poly.length(), c.length) << c.poly.size();
    }
}

TEST(PolygonF, SmoothingAnOpenPathInsertsCurvePoints)
{
    PolygonF p = path({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false);
    PolygonF::smooth(p, p, 0, 3, 10, false);
    ASSERT_EQ(p.size(), 4 + 3 * 9);
    EXPECT_FALSE(p.isClosed());
    // The original points at every tenth place, unchanged.
    const PointF corners[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p.vertex(i * 10).x, corners[i].x);
        EXPECT_EQ(p.vertex(i * 10).y, corners[i].y);
    }
    // Middle segment (10,0)->(10,10), tangents (10,10)-(0,0) and (0,10)-(10,0): at f = 0.5
    // value = p0/2 + p1/2 + (m0 - m1)/8.
    EXPECT_FLOAT_EQ(p.vertex(15).x, 10 + (10 - (-10)) / 8.0f);
    EXPECT_FLOAT_EQ(p.vertex(15).y, 5 + (10 - 10) / 8.0f);
    EXPECT_EQ(p.vertex(15).color, Color::White);
}

TEST(PolygonF, SharpEndsLeaveAlongAZeroTangent)
{
    const PolygonF src = path({{0, 0}, {10, 0}, {20, 10}}, false);
    PolygonF sharp, round;
    PolygonF::smooth(src, sharp, 0, 2, 4, true);
    PolygonF::smooth(src, round, 0, 2, 4, false);
    ASSERT_EQ(sharp.size(), 3 + 2 * 3);
    // With a zero start tangent, the first curve point at f = 1/4 lies at
    // p0 + (3 p1 - 3 p0 - m1) f^2 + (2 p0 - 2 p1 + m1) f^3, m1 = (20, 10) - (0, 0).
    const double f = 0.25;
    const double y = (0 - 10) * f * f + 10 * f * f * f;
    EXPECT_NEAR(sharp.vertex(1).y, y, 1e-6);
    // Without sharp the start tangent wraps round to the last point: (10, 0) - (20, 10), so
    // m0 = -10 and m1 = 10 in y: value = (m0 + m1) f^3 + (-2 m0 - m1) f^2 + m0 f.
    const double yRound = 0 * f * f * f + 10 * f * f - 10 * f;
    EXPECT_NEAR(round.vertex(1).y, yRound, 1e-6);
    EXPECT_EQ(sharp.vertex(8).x, 20.0f);
}

TEST(PolygonF, SmoothingRangesAndDegenerateInputs)
{
    const PolygonF square = path({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    struct Case { bool closed; int first, last, steps; int size; PointF start, end; };
    const Case cases[] = {
        {true, 0, 4, 10, 31, {0, 0}, {0, 10}},     // a closed path's default end: no closing segment
        {true, -3, 99, 1, 4, {0, 0}, {0, 10}},      // clamped; steps 1 inserts nothing
        {true, 1, 2, 0, 2, {10, 0}, {10, 10}},      // steps 0 inserts nothing
        {true, 3, 1, 2, 5, {0, 10}, {10, 0}},       // wraps round through the first vertex
        {true, 2, 2, 2, 9, {10, 10}, {10, 10}},     // all the way round
        {false, 3, 1, 5, 1, {0, 10}, {0, 10}},      // an open path does not wrap
        {false, 1, 3, 2, 5, {10, 0}, {0, 10}},
    };
    for (const auto& c : cases) {
        PolygonF src = square;
        src.setClosed(c.closed);
        PolygonF out;
        PolygonF::smooth(src, out, c.first, c.last, c.steps, false);
        ASSERT_EQ(out.size(), c.size) << c.first << ".." << c.last;
        EXPECT_EQ(out.isClosed(), c.closed);
        EXPECT_EQ(out.vertex(0).x, c.start.x);
        EXPECT_EQ(out.vertex(0).y, c.start.y);
        EXPECT_EQ(out.vertices().back().x, c.end.x);
        EXPECT_EQ(out.vertices().back().y, c.end.y);
    }

    PolygonF empty;
    PolygonF::smooth(empty, empty, 0, 5, 10, true);
    EXPECT_EQ(empty.size(), 0);
    PolygonF one = path({{3, 3}}, true);
    PolygonF::smooth(one, one, 0, 0, 4, false);
    for (const Vertex& v : one.vertices())
        EXPECT_EQ(v.x, 3.0f);
}
