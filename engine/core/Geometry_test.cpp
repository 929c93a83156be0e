// Side tests, segment crossings, vertex attributes and triangle intersection.
#include "core/Geometry.h"

#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <random>
#include <vector>

using namespace Ovra;

namespace {

using Tri = std::array<PointF, 3>;

// Shoelace formula: half the sum of the cross products of neighbouring corners, with the last
// joined to the first. fabs makes the winding irrelevant. One or two points give 0, so a result
// that has collapsed to a line needs no special case.
template <typename T>
double area(const OvVector<T>& poly)
{
    double sum = 0;
    for (int i = 0; i < poly.size(); ++i) {
        const T& a = poly[i];
        const T& b = poly[(i + 1) % poly.size()];
        sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return std::fabs(sum) / 2;
}

// Reference: Sutherland-Hodgman clipping of p against q, in double.
double referenceArea(const Tri& p, const Tri& q)
{
    std::vector<std::array<double, 2>> poly;
    for (const auto& v : p)
        poly.push_back({v.x, v.y});
    // Each edge of q cuts away what lies outside it, and the remainder goes on to the next edge.
    for (int e = 0; e < 3; ++e) {
        const double ax = q[e].x, ay = q[e].y, bx = q[(e + 1) % 3].x, by = q[(e + 1) % 3].y;
        // The same expression as cross(e1, e0, v), so positive means inside. It holds only if q is
        // wound the engine's way, which randomTri ensures.
        auto inner = [&](const std::array<double, 2>& v) { return (by - v[1]) * (ax - v[0]) - (ay - v[1]) * (bx - v[0]); };
        std::vector<std::array<double, 2>> next;
        for (size_t i = 0; i < poly.size(); ++i) {
            const auto& cur = poly[i];
            const auto& nxt = poly[(i + 1) % poly.size()];
            const double dc = inner(cur), dn = inner(nxt);
            if (dc >= 0)
                next.push_back(cur);
            // The signs differ here, so dc - dn cannot be zero. With dc = 3 and dn = -1, t is
            // 0.75. When cur lies exactly on the edge, t is 0 and the point is stored twice, which
            // adds no area.
            if ((dc >= 0) != (dn >= 0)) {
                const double t = dc / (dc - dn);
                next.push_back({cur[0] + t * (nxt[0] - cur[0]), cur[1] + t * (nxt[1] - cur[1])});
            }
        }
        poly = next;
        if (poly.empty())
            return 0;
    }
    double sum = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const auto& a = poly[i];
        const auto& b = poly[(i + 1) % poly.size()];
        sum += a[0] * b[1] - b[0] * a[1];
    }
    return std::fabs(sum) / 2;
}

OvVector<PointF> intersect(const Tri& p, const Tri& q)
{
    OvVector<PointF> out;
    intersectTriangles(std::span<const PointF, 3>(p), std::span<const PointF, 3>(q), out);
    return out;
}

Vertex vertexAt(float x, float y, Color color, float u, float v)
{
    Vertex vx;
    vx.x = x;
    vx.y = y;
    vx.color = color;
    vx.u = u;
    vx.v = v;
    return vx;
}

} // namespace

TEST(Geometry, InnerSideIsToTheRightOnAYDownScreen)
{
    const PointF e0{0, 0}, e1{10, 0};
    // cross gives (0 - 5)(0 - 5) - (0 - 5)(10 - 5) = 50, which is positive. For (5,-5) it gives
    // -50.
    EXPECT_EQ(side(e1, e0, PointF{5, 5}), Side::Inside);
    EXPECT_EQ(side(e1, e0, PointF{5, -5}), Side::Outside);
    // (20,0) lies beyond the end of the edge and still counts as on it, since side tests the
    // endless line through both points.
    EXPECT_EQ(side(e1, e0, PointF{20, 0}), Side::OnEdge);
}

TEST(Geometry, SegmentCrossingOnlyWhereTheSecondaryEnters)
{
    const PointF a{0, 0}, b{10, 0};
    // Enters from outside (y < 0) to inside.
    SegmentCrossing c = segmentCrossing(a, b, PointF{4, -5}, PointF{4, 5});
    // den is 10 * 10 = 100 and tNum is 40, so t = 0.4 and the point is (4,0). s is 50 / 100, half
    // way along the secondary.
    EXPECT_TRUE(c.found);
    EXPECT_TRUE(c.interior);
    EXPECT_EQ(c.point, (PointF{4, 0}));
    // Leaves: no crossing.
    EXPECT_FALSE(segmentCrossing(a, b, PointF{4, 5}, PointF{4, -5}).found);
    // Parallel, degenerate, beyond either end.
    EXPECT_FALSE(segmentCrossing(a, b, PointF{0, 1}, PointF{10, 1}).found);
    // Zero length in either segment makes den zero, the same exit that parallel segments take.
    EXPECT_FALSE(segmentCrossing(a, b, PointF{3, 3}, PointF{3, 3}).found);
    EXPECT_FALSE(segmentCrossing(a, a, PointF{0, -1}, PointF{0, 1}).found);
    // Here the primary is missed, with t = 120 / 100 = 1.2. In the next case the secondary stops
    // short, with s = 50 / 40 = 1.25.
    EXPECT_FALSE(segmentCrossing(a, b, PointF{12, -5}, PointF{12, 5}).found);
    EXPECT_FALSE(segmentCrossing(a, b, PointF{4, -5}, PointF{4, -1}).found);
    // At the primary's end the crossing belongs to the next edge.
    EXPECT_FALSE(segmentCrossing(a, b, PointF{10, -5}, PointF{10, 5}).found);
    // At its start: found, with the start itself.
    c = segmentCrossing(a, b, PointF{0, -5}, PointF{0, 5});
    EXPECT_TRUE(c.found);
    // t is 0 here. The triangle walk relies on this flag to change boundaries without adding the
    // corner as a crossing.
    EXPECT_FALSE(c.interior);
    EXPECT_EQ(c.point, a);
}

TEST(Geometry, BarycentricWeightsAndEdgeParameters)
{
    const PointF a{0, 0}, b{10, 0}, c{0, 10};
    const BarycentricWeights atB = barycentric(a, b, c, b);
    EXPECT_FLOAT_EQ(atB.wA, 0);
    EXPECT_FLOAT_EQ(atB.wB, 1);
    EXPECT_FLOAT_EQ(atB.wC, 0);
    const BarycentricWeights mid = barycentric(a, b, c, PointF{2.5f, 2.5f});
    EXPECT_FLOAT_EQ(mid.wA, 0.5f);
    EXPECT_FLOAT_EQ(mid.wB, 0.25f);
    EXPECT_FLOAT_EQ(mid.wC, 0.25f);
    // A degenerate triangle gives finite weights that still sum to one.
    const BarycentricWeights flat = barycentric(a, a, a, PointF{1, 1});
    EXPECT_EQ(flat.wA, 1.0f);
    EXPECT_EQ(flat.wB + flat.wC, 0.0f);

    // The 99 is far off the edge and must not matter: this edge spans x, so y is ignored. The next
    // edge has no extent in x and is measured by y, 7.5 / 10.
    EXPECT_FLOAT_EQ(edgeParameter(a, b, PointF{2.5f, 99}), 0.25f);
    EXPECT_FLOAT_EQ(edgeParameter(a, c, PointF{99, 7.5f}), 0.75f);
    EXPECT_FLOAT_EQ(edgeParameter(a, a, PointF{3, 3}), 0.5f);
}

TEST(Geometry, VertexMasksChooseWhatIsCopiedAndInterpolated)
{
    // The positions differ from the zeros of a fresh Vertex, so an interpolated x would show up in
    // t.
    const Vertex a = vertexAt(1, 2, Color(0, 0, 0, 0), 0, 0);
    const Vertex b = vertexAt(9, 8, Color(1, 1, 1, 1), 1, 1);
    Vertex t;
    Vertex::lerp(a, b, 0.25f, 0x3c, t);
    EXPECT_EQ(t.x, 0.0f) << "positions are not interpolated";
    EXPECT_FLOAT_EQ(t.u, 0.25f);
    EXPECT_FLOAT_EQ(t.color.a, 0.25f);
    // A quarter of 255 is 63.75, and 0x40 is 64, so plain truncation would fail. It also shows
    // that packed is updated along with the float channels.
    EXPECT_EQ(t.color.packed, 0x40404040u);

    // One bit of a pair is not enough for interpolation.
    Vertex only = Vertex();
    // U lacks its partner V and RGB lacks alpha, so both pairs are skipped and the defaults stay:
    // u at 0 and the colour white.
    Vertex::lerp(a, b, 0.5f, Vertex::MaskU | Vertex::MaskRGB, only);
    EXPECT_EQ(only.u, 0.0f);
    EXPECT_EQ(only.color, Color::White);

    // Copies take each bit by itself, and keep packed in step.
    Vertex c;
    Vertex::copyComponents(a, c, Vertex::MaskX | Vertex::MaskRGB | Vertex::MaskV);
    EXPECT_EQ(c.x, 1.0f);
    EXPECT_EQ(c.y, 0.0f);
    // Alpha comes first in Color's arguments and in the top byte of packed. It was not in the
    // mask, so the default of 1 remains while RGB becomes 0.
    EXPECT_EQ(c.color, Color(1, 0, 0, 0));
    EXPECT_EQ(c.color.packed, 0xFF000000u);
    EXPECT_EQ(c.u, 0.0f);

    Vertex d;
    // v is 1 in the second and third vertex, so it gets 0.25 + 0.25 = 0.5, while only the second
    // has u = 1, which gives 0.25. Red is 1 in both and green only in the second, so mixed-up
    // weights would show.
    Vertex::blend3(a, b, vertexAt(0, 0, Color(1, 1, 0, 0), 0, 1), 0.5f, 0.25f, 0.25f, 0x3c, d);
    EXPECT_FLOAT_EQ(d.u, 0.25f);
    EXPECT_FLOAT_EQ(d.v, 0.5f);
    EXPECT_FLOAT_EQ(d.color.a, 0.5f);
    EXPECT_FLOAT_EQ(d.color.r, 0.5f);
    EXPECT_FLOAT_EQ(d.color.g, 0.25f);
}

TEST(Geometry, ContainedTriangleComesBackWhole)
{
    const Tri big{PointF{0, 0}, PointF{100, 0}, PointF{0, 100}};
    const Tri small{PointF{10, 10}, PointF{20, 10}, PointF{10, 20}};
    // Containment is symmetric: the small triangle must come back whichever argument it is. Its
    // points are copied and not computed, so exact comparison holds.
    for (const auto& [p, q] : {std::pair{big, small}, std::pair{small, big}}) {
        const OvVector<PointF> out = intersect(p, q);
        ASSERT_EQ(out.size(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(out[i], small[i]);
    }

    // Vertex form: the source triangle inside keeps its attributes; the clip triangle inside
    // takes the source's attributes at its corners.
    const std::array<Vertex, 3> pv{vertexAt(10, 10, Color::Red, 0.1f, 0.2f), vertexAt(20, 10, Color::Green, 0.3f, 0.4f),
                                   vertexAt(10, 20, Color::Blue, 0.5f, 0.6f)};
    OvVector<Vertex> out;
    // The source lies inside the clip triangle, so its vertices are copied and the attributes can
    // be compared exactly.
    intersectTriangles(std::span<const Vertex, 3>(pv), std::span<const PointF, 3>(big), out, 0x3c);
    ASSERT_EQ(out.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i].color, pv[i].color);
        EXPECT_EQ(out[i].u, pv[i].u);
    }

    // u is x / 100, v is y / 100 and the colour channels are x / 100 across this triangle. The
    // corner (20,10) must therefore get u = 0.2, v = 0.1 and red = 0.2.
    const std::array<Vertex, 3> bigV{vertexAt(0, 0, Color::Black, 0, 0), vertexAt(100, 0, Color::White, 1, 0),
                                     vertexAt(0, 100, Color::Black, 0, 1)};
    // intersectTriangles appends, so without this the size would be 6 and the indices below would
    // read the earlier result.
    out.clear();
    intersectTriangles(std::span<const Vertex, 3>(bigV), std::span<const PointF, 3>(small), out, 0x3c);
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[1].x, 20.0f);
    EXPECT_FLOAT_EQ(out[1].u, 0.2f);
    EXPECT_FLOAT_EQ(out[1].v, 0.1f);
    EXPECT_FLOAT_EQ(out[1].color.r, 0.2f);
    out.clear();
    intersectTriangles(std::span<const Vertex, 3>(bigV), std::span<const PointF, 3>(small), out, 3);
    EXPECT_EQ(out[1].color, Color::White) << "mask 3: position only";
    EXPECT_EQ(out[1].u, 0.0f);
}

TEST(Geometry, DisjointAndTouchingTriangles)
{
    const Tri a{PointF{0, 0}, PointF{10, 0}, PointF{0, 10}};
    // No edges cross and neither triangle holds the other, so the walk returns without adding a
    // point.
    EXPECT_TRUE(intersect(a, Tri{PointF{20, 20}, PointF{30, 20}, PointF{20, 30}}).empty());

    // Sharing the hypotenuse from the other side: nothing of area, and no point twice.
    const Tri b{PointF{10, 0}, PointF{10, 10}, PointF{0, 10}};
    for (const auto& [p, q] : {std::pair{a, b}, std::pair{b, a}}) {
        const OvVector<PointF> out = intersect(p, q);
        EXPECT_NEAR(area(out), 0.0, 1e-3);
        // Each pair is checked, not just neighbours, with the same 0.001 that the walk uses to
        // merge points.
        for (int i = 0; i < out.size(); ++i)
            for (int j = i + 1; j < out.size(); ++j)
                EXPECT_TRUE(std::fabs(out[i].x - out[j].x) > 0.001f || std::fabs(out[i].y - out[j].y) > 0.001f);
    }
}

TEST(Geometry, StarOfTwoTrianglesGivesAHexagon)
{
    // No corner of either triangle lies inside the other, so all six points of the result are
    // crossings, two on each side of each triangle.
    const Tri up{PointF{50, 0}, PointF{100, 86.6f}, PointF{0, 86.6f}};
    const Tri down{PointF{0, 28.87f}, PointF{100, 28.87f}, PointF{50, 115.47f}};
    const OvVector<PointF> out = intersect(up, down);
    EXPECT_EQ(out.size(), 6);
    EXPECT_NEAR(area(out), referenceArea(up, down), 0.05);

    // Vertex form keeps the hexagon and interpolates along the source's edges.
    std::array<Vertex, 3> pv;
    // u and v follow the position, so every interpolated vertex can be checked against its own x
    // and y without knowing which edge it came from.
    for (int i = 0; i < 3; ++i)
        pv[i] = vertexAt(up[i].x, up[i].y, Color::White, up[i].x / 100, up[i].y / 100);
    OvVector<Vertex> vout;
    intersectTriangles(std::span<const Vertex, 3>(pv), std::span<const PointF, 3>(down), vout, 0x3c);
    // Six vertices is also the size at which the cut acts. The hexagon survives because the walk
    // tests for a completed circuit first.
    ASSERT_EQ(vout.size(), 6);
    for (const Vertex& v : vout) {
        EXPECT_NEAR(v.u, v.x / 100, 1e-4);
        EXPECT_NEAR(v.v, v.y / 100, 1e-4);
    }
}

TEST(Geometry, RandomTriangleIntersectionsMatchAReferenceClipper)
{
    // The fixed seed repeats the same triangles on each run with the same standard library, so the
    // index printed on failure can be found again.
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> coord(0.0f, 100.0f);
    auto randomTri = [&] {
        for (;;) {
            Tri t{PointF{coord(rng), coord(rng)}, PointF{coord(rng), coord(rng)}, PointF{coord(rng), coord(rng)}};
            // cross is twice the signed area, so the limit of 50 rejects triangles smaller than 25
            // square units.
            const float c = cross(t[1], t[0], t[2]);
            if (std::fabs(c) < 50.0f)
                continue; // too thin to compare areas meaningfully
            // A negative value means the corners run the other way. Swapping two of them reverses
            // the winding, which both the side tests and the reference clipper depend on.
            if (c < 0)
                std::swap(t[1], t[2]);
            return t;
        }
    };
    int overlapping = 0;
    for (int i = 0; i < 3000; ++i) {
        const Tri p = randomTri();
        const Tri q = randomTri();
        const OvVector<PointF> out = intersect(p, q);
        const double expected = referenceArea(p, q);
        // Each of the three clipping edges can add at most one corner to a convex triangle, so a
        // proper intersection has no more than six.
        ASSERT_LE(out.size(), 6) << i;
        // The fixed part covers tiny overlaps and merged points, and the relative part covers
        // float rounding on large ones.
        ASSERT_NEAR(area(out), expected, 0.01 + expected * 1e-4) << i;
        overlapping += expected > 0;
        // Convex and in the engine's orientation: every turn is to the inner side.
        for (int k = 0; k < out.size() && out.size() >= 3; ++k)
            ASSERT_GE(cross(out[(k + 1) % out.size()], out[k], out[(k + 2) % out.size()]), -0.01f) << i;
    }
    // Guards the test itself: if nearly all pairs were disjoint, the comparisons above would
    // mostly match 0 with 0.
    EXPECT_GT(overlapping, 500);
}

TEST(Geometry, DegenerateTrianglesEndAndStayFinite)
{
    const Tri good{PointF{0, 0}, PointF{10, 0}, PointF{0, 10}};
    // These shapes give zero divisors, crossings right at corners and a reversed winding. No exact
    // area is asked for, only that the walk ends with a bounded number of finite points.
    const Tri degenerate[] = {
        {PointF{5, 5}, PointF{5, 5}, PointF{5, 5}},     // a point inside
        {PointF{-5, 2}, PointF{15, 2}, PointF{5, 2}},   // a line across
        {PointF{0, 0}, PointF{10, 0}, PointF{10, 0}},   // along an edge
        {PointF{0, 0}, PointF{10, 0}, PointF{0, 10}},   // the same triangle
        {PointF{0, 10}, PointF{10, 0}, PointF{0, 0}},   // the same, wound the other way
    };
    for (const Tri& d : degenerate) {
        for (const auto& [p, q] : {std::pair{good, d}, std::pair{d, good}}) {
            const OvVector<PointF> out = intersect(p, q);
            // The point form has no six-vertex cut, so its limit is looser than the one for
            // vertices below.
            EXPECT_LE(out.size(), 12);
            for (const PointF& pt : out)
                EXPECT_TRUE(std::isfinite(pt.x) && std::isfinite(pt.y));
            std::array<Vertex, 3> pv;
            for (int i = 0; i < 3; ++i)
                pv[i] = vertexAt(p[i].x, p[i].y, Color::Red, 0.5f, 0.5f);
            // When p is the degenerate triangle, its weights would divide by zero without the
            // checks in barycentric, and the NaN would reach u and the colour.
            OvVector<Vertex> vout;
            intersectTriangles(std::span<const Vertex, 3>(pv), std::span<const PointF, 3>(q), vout, 0x3c);
            EXPECT_LE(vout.size(), 6) << "the six-vertex cut";
            for (const Vertex& v : vout)
                EXPECT_TRUE(std::isfinite(v.u) && std::isfinite(v.color.r));
        }
    }
}
