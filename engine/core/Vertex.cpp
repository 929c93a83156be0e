// Vertex component copies and attribute interpolation.
#include "core/Vertex.h"

namespace Ovra {

namespace {

// Copies and mixes vertex components, with a bit mask choosing which ones. Copying tests each bit
// alone, while the two mixing methods go through hasAll, so a mask with MaskU but not MaskV leaves
// both texture coordinates as they were. Whichever method changes the colour channels finishes
// with updatePacked.
bool hasAll(uint32_t mask, uint32_t bits)
{
    return (mask & bits) == bits;
}

} // namespace

void Vertex::copyComponents(const Vertex& source, Vertex& target, uint32_t mask)
{
    if (mask & MaskX)
        target.x = source.x;
    if (mask & MaskY)
        target.y = source.y;
    if (mask & MaskRGB) {
        target.color.r = source.color.r;
        target.color.g = source.color.g;
        target.color.b = source.color.b;
    }
    if (mask & MaskAlpha)
        target.color.a = source.color.a;
    // Either colour bit gets here, since changing r, g, b or a alone already calls for a new
    // packed value.
    if (mask & MaskColor)
        target.color.updatePacked();
    if (mask & MaskU)
        target.u = source.u;
    if (mask & MaskV)
        target.v = source.v;
}

// t is not clamped, so values outside 0 to 1 extrapolate. Each component is read before it is
// written, so target may be a or b.
void Vertex::lerp(const Vertex& a, const Vertex& b, float t, uint32_t mask, Vertex& target)
{
    const float s = 1.0f - t;
    if (hasAll(mask, MaskTexture)) {
        target.u = s * a.u + t * b.u;
        target.v = s * a.v + t * b.v;
    }
    if (hasAll(mask, MaskColor)) {
        target.color.a = s * a.color.a + t * b.color.a;
        target.color.r = s * a.color.r + t * b.color.r;
        target.color.g = s * a.color.g + t * b.color.g;
        target.color.b = s * a.color.b + t * b.color.b;
        target.color.updatePacked();
    }
}

void Vertex::blend3(const Vertex& a, const Vertex& b, const Vertex& c, float wA, float wB, float wC,
                    uint32_t mask, Vertex& target)
{
    // The weights are used as given, without normalising; position is never written.
    if (hasAll(mask, MaskTexture)) {
        target.u = wA * a.u + wB * b.u + wC * c.u;
        target.v = wA * a.v + wB * b.v + wC * c.v;
    }
    if (hasAll(mask, MaskColor)) {
        target.color.a = wA * a.color.a + wB * b.color.a + wC * c.color.a;
        target.color.r = wA * a.color.r + wB * b.color.r + wC * c.color.r;
        target.color.g = wA * a.color.g + wB * b.color.g + wC * c.color.g;
        target.color.b = wA * a.color.b + wB * b.color.b + wC * c.color.b;
        target.color.updatePacked();
    }
}

} // namespace Ovra
