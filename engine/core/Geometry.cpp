// Barycentric weights, edge parameters and the triangle intersection walk.
#include "core/Geometry.h"

namespace Ovra {

// wB and wC are each a ratio of two signed areas, so the winding cancels out. For (0,0), (10,0),
// (0,10) and p (2.5,2.5), both divisors are 100 and both numerators 25, which gives 0.25 each and
// leaves 0.5 for wA. A point outside the triangle gets a negative weight.
BarycentricWeights barycentric(const PointF& a, const PointF& b, const PointF& c, const PointF& p)
{
    BarycentricWeights w;
    const float denB = (a.x - c.x) * (b.y - c.y) - (a.y - c.y) * (b.x - c.x);
    const float denC = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (denB != 0.0f)
        w.wB = ((p.y - c.y) * (a.x - c.x) - (p.x - c.x) * (a.y - c.y)) / denB;
    if (denC != 0.0f)
        w.wC = ((p.y - a.y) * (b.x - a.x) - (p.x - a.x) * (b.y - a.y)) / denC;
    // Taking wA as the remainder keeps the sum at one even when a divisor was zero.
    w.wA = 1.0f - w.wB - w.wC;
    return w;
}

// Only one coordinate of p is used and the result is not clamped, so p has to lie on the edge for
// the value to mean anything.
float edgeParameter(const PointF& a, const PointF& b, const PointF& p)
{
    const float dx = b.x - a.x;
    if (std::fabs(static_cast<double>(dx)) > kGeometryEpsilon)
        return (p.x - a.x) / dx;
    const float dy = b.y - a.y;
    if (std::fabs(static_cast<double>(dy)) > kGeometryEpsilon)
        return (p.y - a.y) / dy;
    return 0.5f;
}

namespace {

// A regular walk passes each triangle's three edges once and crosses at most six times;
// this bound only stops a walk that rounding has sent in circles.
constexpr int kMaxWalkSteps = 32;

// A difference on one axis is enough, so this compares against a small square and not a distance.
template <typename T>
bool farApart(const T& a, const T& b)
{
    return std::fabs(a.x - b.x) > 0.001f || std::fabs(a.y - b.y) > 0.001f;
}

// Points closer than 0.001 to the first or the last point are merged into them.
template <typename T>
void addPoint(OvVector<T>& out, const T& point)
{
    // The first point matters because the polygon closes back to it. With a single point, front
    // and back are the same, so the second test waits for two. Points in between are not compared.
    if (!out.empty()) {
        if (!farApart(point, out.front()))
            return;
        if (out.size() >= 2 && !farApart(point, out.back()))
            return;
    }
    out.pushBack(point);
}

// What the two forms of the walk make of its points.
struct PointForm
{
    using Out = PointF;
    static constexpr bool kSixVertexCut = false;
    std::span<const PointF, 3> p;

    PointF crossing(const PointF& at, int /*edge*/) const { return at; }
    PointF corner(const PointF& q) const { return q; }
};

struct VertexForm
{
    using Out = Vertex;
    // Lets walkBoundaries compile the cut for vertices only.
    static constexpr bool kSixVertexCut = true;
    std::span<const Vertex, 3> p;
    uint32_t mask;

    // The walk's edge numbers keep growing past 2, hence the modulo. The position comes from the
    // crossing itself, since lerp leaves x and y alone.
    Vertex crossing(const PointF& at, int edge) const
    {
        const Vertex& a = p[edge % 3];
        const Vertex& b = p[(edge + 1) % 3];
        Vertex v;
        v.x = at.x;
        v.y = at.y;
        Vertex::lerp(a, b, edgeParameter(a, b, at), mask, v);
        return v;
    }
    Vertex corner(const PointF& q) const
    {
        Vertex v;
        v.x = q.x;
        v.y = q.y;
        // With a position-only mask the weights would go unused.
        if (mask != Vertex::MaskPosition) {
            const BarycentricWeights w = barycentric(p[0], p[1], p[2], q);
            Vertex::blend3(p[0], p[1], p[2], w.wA, w.wB, w.wC, mask, v);
        }
        return v;
    }
};

// Expects that neither triangle contains the other, because it takes a missing crossing to mean
// disjoint. It also expects an empty out: merging looks at out.front() and the cut counts
// out.size().
template <typename Form, typename PV>
void walkBoundaries(const Form& form, std::span<const PV, 3> p, std::span<const PointF, 3> q,
                    OvVector<typename Form::Out>& out)
{
    // pEdge finds where a side of q enters p, and qEdge where a side of p enters q. At such a
    // point the walk changes to the boundary that enters.
    auto pEdge = [&](int h, const PointF& c, const PointF& d) { return segmentCrossing(p[h % 3], p[(h + 1) % 3], c, d); };
    auto qEdge = [&](int g, const PV& c, const PV& d) { return segmentCrossing(q[g % 3], q[(g + 1) % 3], c, d); };

    // The first crossing decides on which boundary the walk starts.
    int g0 = -1;
    int h0 = -1;
    bool walkingP = false;
    for (int g = 0; g < 3 && g0 < 0; ++g) {
        for (int h = 0; h < 3; ++h) {
            const SegmentCrossing pFirst = pEdge(h, q[g], q[(g + 1) % 3]);
            const SegmentCrossing qFirst = qEdge(g, p[h], p[(h + 1) % 3]);
            // Nothing is stored here. The walk starts on the edge that is being crossed, so its
            // first step can find the crossing and add it.
            if ((qFirst.found && qFirst.interior) || (pFirst.found && pFirst.interior)) {
                walkingP = !(qFirst.found && qFirst.interior);
                g0 = g;
                h0 = h;
                break;
            }
        }
    }
    if (g0 < 0)
        return; // disjoint

    int g = g0;
    int h = h0;
    for (int step = 0; step < kMaxWalkSteps; ++step) {
        // g and h only grow, so both being three ahead means a full circuit. This must come before
        // the cut below, or a regular hexagon would be reduced to three points.
        if (g - g0 >= 3 && h - h0 >= 3)
            return;
        if constexpr (Form::kSixVertexCut) {
            if (out.size() >= 6) {
                out.resize(3);
                return;
            }
        }
        bool crossed = false;
        if (walkingP) {
            for (int k = g; k < g + 3; ++k) {
                const SegmentCrossing c = pEdge(h, q[k % 3], q[(k + 1) % 3]);
                if (!c.found)
                    continue;
                // A crossing at the very start of the edge adds no point but still changes
                // boundaries.
                if (c.interior)
                    addPoint(out, form.crossing(c.point, h));
                walkingP = false;
                // The edge just left is finished, so the walk resumes on the next one when it
                // returns to p.
                ++h;
                g = k;
                crossed = true;
                break;
            }
            if (!crossed) {
                ++h;
                // Nothing entered across this edge, so its end corner belongs to the outline. p's
                // corner is copied as it is, with its own attributes.
                addPoint(out, typename Form::Out(p[h % 3]));
            }
        } else {
            for (int k = h; k < h + 3; ++k) {
                const SegmentCrossing c = qEdge(g, p[k % 3], p[(k + 1) % 3]);
                if (!c.found)
                    continue;
                if (c.interior)
                    addPoint(out, form.crossing(c.point, k));
                // k, not g, is passed because attributes are interpolated along p's edge.
                walkingP = true;
                h = k;
                ++g;
                crossed = true;
                break;
            }
            if (!crossed) {
                ++g;
                addPoint(out, form.corner(q[g % 3]));
            }
        }
    }
}

} // namespace

void intersectTriangles(std::span<const PointF, 3> p, std::span<const PointF, 3> q, OvVector<PointF>& out)
{
    if (triangleInside(q, p)) {
        for (const PointF& point : q)
            out.pushBack(point);
        return;
    }
    if (triangleInside(p, q)) {
        for (const PointF& point : p)
            out.pushBack(point);
        return;
    }
    walkBoundaries(PointForm{p}, p, q, out);
}

void intersectTriangles(std::span<const Vertex, 3> p, std::span<const PointF, 3> q, OvVector<Vertex>& out,
                        uint32_t mask)
{
    const VertexForm form{p, mask};
    // Tested before the opposite case, so for two identical triangles p's own vertices come back,
    // copied whole whatever the mask says.
    if (triangleInside(p, q)) {
        for (const Vertex& vertex : p)
            out.pushBack(vertex);
        return;
    }
    if (triangleInside(q, p)) {
        for (const PointF& point : q)
            out.pushBack(form.corner(point));
        return;
    }
    walkBoundaries(form, p, q, out);
}

} // namespace Ovra
