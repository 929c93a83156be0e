// Quad: geometry, colour and texture operations, the Lua form and the clipping.
#include "render/Quad.h"

#include "core/Geometry.h"
#include "lua/LuaValueTypes.h"
#include "lua/LuaVar.h"

#include <array>
#include <cmath>

namespace Ovra {

namespace {

// Keeps four corners and, beside them, bounds, aligned and convex results that are rebuilt on
// demand. A change to the corners either stores new results at once, as setFromBounds does, or
// marks them dirty, and the getters measure them again when next asked. Clipping builds on this:
// classifyClip decides whether a quad needs cutting, and clipFans cuts it, as a rectangle through
// clipQuadToRect if both shapes allow it, otherwise as triangles against the clip's fans.
// sampleAttributes supplies colour and texture for the corners of a rectangle cut.
constexpr float kLargest = 3.4028235e38f;

Vertex& withPosition(Vertex& v, float x, float y)
{
    v.x = x;
    v.y = y;
    return v;
}

} // namespace

Quad::Quad(const RectF& rect) : m_bounds(rect)
{
    setFromBounds();
}

Quad Quad::fromLua(const LuaVar& table)
{
    Quad quad;
    quad.m_aligned = false;
    quad.m_convex = false;
    RectF rect;
    rectFromLua(table, rect);
    quad.m_bounds = rect;
    quad.setFromBounds();
    if (table.isTable()) {
        // Lua counts the corners from 1, m_c from 0. An entry that is not a table leaves its
        // corner as the rectangle made it, so the rectangle must be laid out before this loop.
        for (int i = 1; i <= 4; ++i) {
            const LuaVar entry = table.getAt(i);
            if (entry.isTable())
                vertexFromLua(entry, quad.m_c[i - 1]);
        }
    }
    quad.markDirty();
    return quad;
}

void Quad::setFromBounds()
{
    // minX and maxX put a negative size in order: x 10 with width -4 gives x0 6 and x1 10, while
    // m_bounds keeps the -4.
    const float x0 = m_bounds.minX();
    const float x1 = m_bounds.maxX();
    const float y0 = m_bounds.minY();
    const float y1 = m_bounds.maxY();
    withPosition(m_c[0], x0, y0);
    withPosition(m_c[1], x1, y0);
    withPosition(m_c[2], x1, y1);
    withPosition(m_c[3], x0, y1);
    m_c[0].u = 0.0f, m_c[0].v = 0.0f;
    m_c[1].u = 1.0f, m_c[1].v = 0.0f;
    m_c[2].u = 1.0f, m_c[2].v = 1.0f;
    m_c[3].u = 0.0f, m_c[3].v = 1.0f;
    m_aligned = true;
    m_convex = true;
    m_boundsDirty = m_alignedDirty = m_convexDirty = false;
}

void Quad::setRect(const RectF& rect)
{
    m_bounds = rect;
    setFromBounds();
}

void Quad::clear()
{
    for (Vertex& v : m_c)
        v = Vertex();
    m_bounds = RectF();
    m_aligned = true;
    m_convex = true;
    m_boundsDirty = m_alignedDirty = m_convexDirty = false;
}

void Quad::updateBounds() const
{
    float minX = kLargest, minY = kLargest, maxX = -kLargest, maxY = -kLargest;
    for (const Vertex& v : m_c) {
        minX = std::min(minX, v.x);
        minY = std::min(minY, v.y);
        maxX = std::max(maxX, v.x);
        maxY = std::max(maxY, v.y);
    }
    m_bounds = RectF{minX, minY, maxX - minX, maxY - minY};
    m_boundsDirty = false;
}

bool Quad::isEmpty() const
{
    const RectF& b = getBoundingRect();
    return b.width <= 0.0f || b.height <= 0.0f;
}

void Quad::updateAligned() const
{
    // The comparison is exact and the order counts too: after half a turn c0 is to the right of
    // c1, and the rectangle is no longer aligned. A zero width or height still passes.
    m_aligned = m_c[0].x == m_c[3].x && m_c[0].y == m_c[1].y && m_c[1].x == m_c[2].x &&
                m_c[3].y == m_c[2].y && m_c[0].x <= m_c[1].x && m_c[0].y <= m_c[3].y;
    m_alignedDirty = false;
}

bool Quad::isConvex() const
{
    if (m_convexDirty) {
        // Each term takes a corner, its predecessor and its successor. The sign depends on the
        // winding, so a mirrored quad fails until reverseWinding; zero passes.
        m_convex = cross(m_c[3], m_c[2], m_c[0]) >= 0.0f && cross(m_c[0], m_c[3], m_c[1]) >= 0.0f &&
                   cross(m_c[1], m_c[0], m_c[2]) >= 0.0f && cross(m_c[2], m_c[1], m_c[3]) >= 0.0f;
        m_convexDirty = false;
    }
    return m_convex;
}

bool Quad::isPlainRect() const
{
    return isAxisAligned() && m_c[3].u == m_c[0].u && m_c[1].v == m_c[0].v && m_c[1].u == m_c[2].u &&
           m_c[3].v == m_c[2].v && m_c[1].color == m_c[0].color && m_c[2].color == m_c[0].color &&
           m_c[3].color == m_c[0].color;
}

void Quad::translate(float dx, float dy)
{
    for (Vertex& v : m_c) {
        v.x += dx;
        v.y += dy;
    }
    if (!m_boundsDirty) {
        m_bounds.x += dx;
        m_bounds.y += dy;
    }
}

void Quad::transform(const Matrix3x3& m)
{
    // Asked before the corners move, as mirroring is recognised by a convex quad that is no longer
    // convex afterwards.
    const bool wasConvex = isConvex();
    for (Vertex& v : m_c)
        m.transformPoint(v.x, v.y);
    m_convexDirty = true;
    if (wasConvex && !isConvex())
        reverseWinding();
    m_boundsDirty = true;
    // Set after reverseWinding, which can store a definite aligned result derived from the state
    // before the move.
    m_alignedDirty = true;
}

void Quad::reverseWinding()
{
    std::swap(m_c[1], m_c[3]);
    // A known true result turns false; anything else is measured again.
    if (!m_convexDirty && m_convex)
        m_convex = false;
    else
        m_convexDirty = true;
    if (!m_alignedDirty && m_aligned)
        m_aligned = false;
    else
        m_alignedDirty = true;
}

bool Quad::contains(float x, float y) const
{
    if (!m_boundsDirty && !m_bounds.contains(x, y))
        return false;
    if (!m_alignedDirty && m_aligned)
        return true;
    const PointF p{x, y};
    // The point must not be outside any of the four edges, which describes the interior only for a
    // convex quad in the standard winding; transform restores that winding after mirroring.
    return side(m_c[1], m_c[0], p) != Side::Outside && side(m_c[2], m_c[1], p) != Side::Outside &&
           side(m_c[3], m_c[2], p) != Side::Outside && side(m_c[0], m_c[3], p) != Side::Outside;
}

void Quad::setColor(const Color& color)
{
    for (Vertex& v : m_c)
        v.color = color;
}

void Quad::modulateColor(const Color& color)
{
    if (color.a == 1.0f && color.r == 1.0f && color.g == 1.0f && color.b == 1.0f)
        return;
    for (Vertex& v : m_c) {
        v.color.a *= color.a;
        v.color.r *= color.r;
        v.color.g *= color.g;
        v.color.b *= color.b;
        v.color.updatePacked();
    }
}

void Quad::setTextureRect(const RectF& rect, bool flipHorizontal, bool flipVertical)
{
    // The flip assumes coordinates in the unit square, so it comes before the mapping. Calls build
    // on each other: with rect x 0.5 and width 0.5, u 0 becomes 0.5, and a second call makes it
    // 0.75.
    for (Vertex& v : m_c) {
        if (flipHorizontal)
            v.u = 1.0f - v.u;
        if (flipVertical)
            v.v = 1.0f - v.v;
        v.u = rect.x + rect.width * v.u;
        v.v = rect.y + rect.height * v.v;
    }
}

void Quad::insetForLines()
{
    struct Edge
    {
        float dx = 0.0f;
        float dy = 0.0f;
        bool leftOrDown = false;
    };
    auto edge = [this](int from, int to) {
        Edge e;
        const float x = m_c[to].x - m_c[from].x;
        const float y = m_c[to].y - m_c[from].y;
        const float length = std::sqrt(x * x + y * y);
        if (length > 0.0f) {
            e.dx = x / length;
            e.dy = y / length;
        }
        // The tolerance lets an edge that is vertical but for rounding be judged by dy, which
        // grows downwards.
        e.leftOrDown = e.dx < -0.001f || (std::fabs(e.dx) <= 0.001f && e.dy > 0.001f);
        return e;
    };
    // Corners c1, c2, c3, c0 in turn. Each edge is measured once, when it is reached as the
    // outgoing edge of a corner (after that corner's first move), and serves as the next
    // corner's incoming edge; c0 -> c1 is measured at the start and again at the end.
    Edge incoming = edge(0, 1);
    const int order[] = {1, 2, 3, 0};
    for (int i : order) {
        if (incoming.leftOrDown) {
            // A shift by one unit at right angles to the edge: down (0, 1) moves the corner by
            // (-1, 0), left (-1, 0) moves it by (0, -1).
            m_c[i].x += -incoming.dy;
            m_c[i].y += incoming.dx;
        }
        const Edge outgoing = edge(i, (i + 1) % 4);
        if (outgoing.leftOrDown) {
            m_c[i].x += -outgoing.dy;
            m_c[i].y += outgoing.dx;
        }
        incoming = outgoing;
    }
    markDirty();
}

void Quad::sampleAttributes(const Quad& quad, float a, float b, uint32_t mask, Vertex& target)
{
    const Vertex* c = quad.m_c;
    const bool aEdge = a == 0.0f || a == 1.0f;
    const bool bEdge = b == 0.0f || b == 1.0f;
    if (aEdge && bEdge) {
        const int index = a == 0.0f ? (b == 0.0f ? 0 : 3) : (b == 0.0f ? 1 : 2);
        Vertex::copyComponents(c[index], target, mask);
    } else if (bEdge) {
        if (b == 0.0f)
            Vertex::lerp(c[0], c[1], a, mask, target);
        else
            Vertex::lerp(c[3], c[2], a, mask, target);
    } else if (aEdge) {
        if (a == 0.0f)
            Vertex::lerp(c[0], c[3], b, mask, target);
        else
            Vertex::lerp(c[1], c[2], b, mask, target);
    } else {
        const RectF& r = quad.getBoundingRect();
        const PointF p{r.x + a * r.width, r.y + b * r.height};
        // The diagonal from c0 to c2 splits the quad as in clipFans. In an aligned quad, a 0.75
        // and b 0.25 fall into c0, c1, c2 with weights 0.25, 0.5 and 0.25; equal a and b lie on
        // the diagonal.
        const Vertex& third = a > b ? c[1] : c[2];
        const Vertex& last = a > b ? c[2] : c[3];
        const BarycentricWeights w = barycentric(c[0], third, last, p);
        Vertex::blend3(c[0], third, last, w.wA, w.wB, w.wC, mask, target);
    }
}

int classifyClip(const Quad& quad, const ClipShape& clip)
{
    const RectF& b = quad.getBoundingRect();
    if (const RectF* rect = clip.shape()) {
        if (rect->containsRect(b))
            return ClipNone;
        if (quad.isPlainRect())
            return rect->intersects(b) ? ClipPartial : ClipHidden;
    }
    // A quad that is not plain is not tested for overlap here, so ClipPartial can still end in an
    // empty result from clipFans.
    if (b.width <= 0.0f || b.height <= 0.0f || !clip.hasFans())
        return ClipHidden;
    return ClipPartial;
}

// Repeats the checks of classifyClip in the same order; change both together, or the two disagree
// about what is visible.
void clipFans(const Quad& quad, const ClipShape& clip, QuadFans& target, uint32_t mask)
{
    target.clear();
    const RectF& b = quad.getBoundingRect();
    if (const RectF* rect = clip.shape()) {
        if (rect->containsRect(b)) {
            target.setShape(quad);
            return;
        }
        if (quad.isPlainRect()) {
            if (rect->intersects(b)) {
                target.setShape(Quad());
                clipQuadToRect(*rect, mask, quad, *target.shape());
            }
            return;
        }
    }
    if (b.width <= 0.0f || b.height <= 0.0f || !clip.hasFans())
        return;
    const std::array<Vertex, 3> triangles[2] = {{quad.corner(0), quad.corner(1), quad.corner(2)},
                                                {quad.corner(0), quad.corner(2), quad.corner(3)}};
    for (const std::array<Vertex, 3>& p : triangles) {
        for (const OvVector<PointF>& fan : clip.fans()) {
            // A fan of n points yields n - 2 triangles around fan[0]: four points give 0, 1, 2 and
            // 0, 2, 3. Fewer than three points give none.
            for (int k = 1; k + 1 < fan.size(); ++k) {
                const std::array<PointF, 3> q{fan[0], fan[k], fan[k + 1]};
                intersectTriangles(std::span<const Vertex, 3>(p), std::span<const PointF, 3>(q),
                                   target.nextEmptyFan(), mask);
            }
        }
    }
    target.dropTrailingEmptyFan();
}

// source and target must be different quads, since the target's positions are written before the
// source is sampled. The divisions need a source whose width and height are not zero.
void clipQuadToRect(const RectF& clip, uint32_t mask, const Quad& source, Quad& target)
{
    const RectF& b = source.getBoundingRect();
    const float x0 = std::max(b.x, clip.minX());
    const float y0 = std::max(b.y, clip.minY());
    const float x1 = std::min(b.x + b.width, clip.maxX());
    const float y1 = std::min(b.y + b.height, clip.maxY());
    withPosition(target.cornerForWrite(0), x0, y0);
    withPosition(target.cornerForWrite(1), x1, y0);
    withPosition(target.cornerForWrite(2), x1, y1);
    withPosition(target.cornerForWrite(3), x0, y1);
    target.markDirty();
    // Fractions across the source: bounds from 0 to 100 cut at x 50 give a0 0.5, so a u running
    // from 0 to 1 now starts at 0.5.
    const float a0 = (x0 - b.x) / b.width;
    const float b0 = (y0 - b.y) / b.height;
    const float a1 = (x1 - b.x) / b.width;
    const float b1 = (y1 - b.y) / b.height;
    Quad::sampleAttributes(source, a0, b0, mask, target.cornerForWrite(0));
    Quad::sampleAttributes(source, a1, b0, mask, target.cornerForWrite(1));
    Quad::sampleAttributes(source, a1, b1, mask, target.cornerForWrite(2));
    Quad::sampleAttributes(source, a0, b1, mask, target.cornerForWrite(3));
}

} // namespace Ovra
