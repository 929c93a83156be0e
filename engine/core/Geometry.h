// Triangle geometry below the drawing layer: the orientation and side tests, segment
// crossings, barycentric weights, and the intersection of two triangles as one convex fan.
// Screen orientation: y points down, shapes are listed top-left, top-right, bottom-right, ...
#pragma once

#include "core/OvVector.h"
#include "core/Point.h"
#include "core/Vertex.h"

#include <cmath>
#include <cstdint>
#include <span>

namespace Ovra {

// Tolerance of the side and crossing tests; compared in double against float values.
inline constexpr double kGeometryEpsilon = 1e-10;

// (a.y - c.y)(b.x - c.x) - (b.y - c.y)(a.x - c.x), in float. A point p lies on the inner side
// of the directed edge e0 -> e1 when cross(e1, e0, p) is positive.
template <typename A, typename B, typename C>
float cross(const A& a, const B& b, const C& c)
{
    const float l = (a.y - c.y) * (b.x - c.x);
    const float r = (b.y - c.y) * (a.x - c.x);
    return l - r;
}

enum class Side
{
    Outside = -1,
    OnEdge = 0,
    Inside = 1
};

// Where p lies against the directed edge e0 -> e1 (note the argument order: end first).
template <typename E, typename P>
Side side(const E& e1, const E& e0, const P& p)
{
    const float c = cross(e1, e0, p);
    if (std::fabs(static_cast<double>(c)) <= kGeometryEpsilon)
        return Side::OnEdge;
    return static_cast<double>(c) > kGeometryEpsilon ? Side::Inside : Side::Outside;
}

struct SegmentCrossing
{
    bool found = false;
    // False when the crossing is at the very start of the primary segment.
    bool interior = false;
    PointF point;
};

// Where the secondary segment C -> D enters across the primary segment A -> B. Parallel and
// degenerate segments never cross.
template <typename PA, typename PC>
SegmentCrossing segmentCrossing(const PA& a, const PA& b, const PC& c, const PC& d)
{
    SegmentCrossing result;
    const float den = (d.y - c.y) * (b.x - a.x) - (b.y - a.y) * (d.x - c.x);
    if (std::fabs(static_cast<double>(den)) <= kGeometryEpsilon)
        return result;
    const float tNum = (a.y - c.y) * (d.x - c.x) - (a.x - c.x) * (d.y - c.y);
    const float t = tNum / den;
    if (t < -kGeometryEpsilon || t >= 0.9999999999)
        return result;
    const float sNum = (a.y - c.y) * (b.x - a.x) - (a.x - c.x) * (b.y - a.y);
    const float s = sNum / den;
    if (s < -kGeometryEpsilon || s >= 0.9999999999)
        return result;
    if (cross(b, a, d) < -kGeometryEpsilon)
        return result;
    result.found = true;
    if (std::fabs(static_cast<double>(t)) <= kGeometryEpsilon) {
        result.point = {a.x, a.y};
    } else {
        result.interior = true;
        result.point = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
    }
    return result;
}

// True when no point of t lies outside any edge of u.
template <typename T, typename U>
bool triangleInside(std::span<const T, 3> t, std::span<const U, 3> u)
{
    for (const T& p : t)
        if (side(u[1], u[0], p) == Side::Outside || side(u[2], u[1], p) == Side::Outside ||
            side(u[0], u[2], p) == Side::Outside)
            return false;
    return true;
}

struct BarycentricWeights
{
    float wA = 1.0f;
    float wB = 0.0f;
    float wC = 0.0f;
};

// Weights of p in the triangle (a, b, c). A degenerate triangle gives the weight 0 to the
// corner whose formula has no area to divide by, so nothing turns into NaN.
BarycentricWeights barycentric(const PointF& a, const PointF& b, const PointF& c, const PointF& p);
template <typename V>
BarycentricWeights barycentric(const V& a, const V& b, const V& c, const PointF& p)
{
    return barycentric(PointF{a.x, a.y}, PointF{b.x, b.y}, PointF{c.x, c.y}, p);
}

// Where p lies along a -> b, by x when the edge spans x, else by y; 0.5 for a zero-length edge.
float edgeParameter(const PointF& a, const PointF& b, const PointF& p);
template <typename V>
float edgeParameter(const V& a, const V& b, const PointF& p)
{
    return edgeParameter(PointF{a.x, a.y}, PointF{b.x, b.y}, p);
}

// The convex polygon common to triangles p and q, appended to out (which the caller empties)
// in the engine's orientation, ready to be drawn as one fan; nothing when they are disjoint.
void intersectTriangles(std::span<const PointF, 3> p, std::span<const PointF, 3> q, OvVector<PointF>& out);
// The same with vertices: points carry colour and texture coordinates from p, interpolated
// along p's edges or by barycentric weights, for the components the mask names.
void intersectTriangles(std::span<const Vertex, 3> p, std::span<const PointF, 3> q, OvVector<Vertex>& out,
                        uint32_t mask);

} // namespace Ovra
