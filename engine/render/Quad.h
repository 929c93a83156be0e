// Quad: the four-cornered polygon a sprite draws, with cached bounds and shape tests, and
// the clipping of quads against clip shapes.
#pragma once

#include "core/Fans.h"
#include "core/Matrix3x3.h"
#include "core/Point.h"
#include "core/Rectangle.h"
#include "core/Vertex.h"

#include <cstdint>

namespace Ovra {

class LuaVar;

class Quad
{
public:
    // Default vertices, bounds {0, 0, 0, 0}, not aligned, convex, nothing dirty.
    Quad() = default;
    // Corners from the rectangle (negative sizes allowed); the bounds keep it exactly.
    explicit Quad(const RectF& rect);

    // The table's rectangle, then entries [1] to [4] (tables) replace parts of single corners.
    static Quad fromLua(const LuaVar& table);

    // Corners top-left, top-right, bottom-right, bottom-left of the bounds with the unit
    // texture square; colours untouched. The bounds themselves are not rewritten.
    void setFromBounds();
    // The bounds become the rectangle and the corners follow.
    void setRect(const RectF& rect);
    void clear();

    const RectF& getBoundingRect() const
    {
        if (m_boundsDirty)
            updateBounds();
        return m_bounds;
    }
    // The bounding rectangle's width or height is not positive.
    bool isEmpty() const;
    bool isAxisAligned() const
    {
        if (m_alignedDirty)
            updateAligned();
        return m_aligned;
    }
    bool isConvex() const;
    // Axis-aligned with axis-aligned texture coordinates and one colour on all corners.
    bool isPlainRect() const;

    void translate(float dx, float dy);
    void transform(const Matrix3x3& m);
    void reverseWinding();
    // Points on an edge are inside.
    bool contains(float x, float y) const;
    bool contains(const PointF& p) const { return contains(p.x, p.y); }

    void setColor(const Color& color);
    // Multiplies every corner's colour; white changes nothing.
    void modulateColor(const Color& color);
    // Flips the current coordinates in place, then maps them into rect.
    void setTextureRect(const RectF& rect, bool flipHorizontal, bool flipVertical);
    // Moves the corners so a w x h outline covers its own outermost pixels.
    void insetForLines();

    const Vertex& corner(int i) const { return m_c[i]; }
    // Changes corners in place; shape caches are marked dirty.
    Vertex& cornerForWrite(int i)
    {
        markDirty();
        return m_c[i];
    }
    void markDirty() const { m_boundsDirty = m_alignedDirty = m_convexDirty = true; }

    // The attributes at (a across, b down) of the quad, for the components in mask.
    static void sampleAttributes(const Quad& quad, float a, float b, uint32_t mask, Vertex& target);

private:
    // The caches' builds; their checks are inline, as sprites ask them on every draw.
    void updateBounds() const;
    void updateAligned() const;

    Vertex m_c[4];
    mutable RectF m_bounds;
    mutable bool m_aligned = false;
    mutable bool m_convex = true;
    mutable bool m_boundsDirty = false;
    mutable bool m_alignedDirty = false;
    mutable bool m_convexDirty = false;
};

// A clipped quad: the whole or rectangle-cut quad, or triangle fans of vertices.
using QuadFans = Fans_t<Vertex, Quad>;

enum ClipResult
{
    ClipNone = 0,   // draw unchanged
    ClipHidden = 1, // nothing visible
    ClipPartial = 2 // must be clipped
};

int classifyClip(const Quad& quad, const ClipShape& clip);
void clipFans(const Quad& quad, const ClipShape& clip, QuadFans& target, uint32_t mask);
void clipQuadToRect(const RectF& clip, uint32_t mask, const Quad& source, Quad& target);

} // namespace Ovra
