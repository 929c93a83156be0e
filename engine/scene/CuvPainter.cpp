// The framed painter: its description, its image and its composition.
#include "scene/CuvPainter.h"

#include "lua/LuaClass.h"
#include "render/Image.h"

#include <algorithm>
#include <cstdint>

namespace Ovra {

// Builds a dialog background as one centre picture or colour with a frame painted over it. The
// setup stores the side offsets unscaled, createImage sizes the pixels by the window scale, and
// paintSoftware applies that same scale to the offsets when the base class's paint calls it with
// the target locked. The centre goes down first, so edges and then corners cover what reaches
// under them.
CuvPainter::CuvPainter()
{
    setLuaClass("CuvPainter");
}

void CuvPainter::readSetup(const LuaVar& desc)
{
    DialogPainter::readSetup(desc);
    desc.readInt("sides_offset_x", m_sidesOffsetX);
    desc.readInt("sides_offset_y", m_sidesOffsetY);
}

std::shared_ptr<Image> CuvPainter::createImage(float width, float height)
{
    const float scale = windowScale();
    std::shared_ptr<Image> image = newBackgroundImage(width * scale, height * scale, true);
    // At scale 1.5 a 100 × 50 dialog gets 150 × 75 pixels but still reports 100 × 50.
    reportSize(image, width, height);
    return image;
}

void CuvPainter::paintSoftware(const FramePtr& target)
{
    if (!target)
        return;
    const int W = target->getRect().width;
    const int H = target->getRect().height;
    const PieceSizes p = pieceSizes(true);
    const int* P = p.width;
    const int* Q = p.height;

    // The centre reaches this far under the inner side of each edge.
    const float scale = windowScale();
    const int64_t ox = ceilToInt(static_cast<float>(m_sidesOffsetX) * scale);
    const int64_t oy = ceilToInt(static_cast<float>(m_sidesOffsetY) * scale);
    // With a 12-pixel edge, offset 5 at scale 1.5 gives ox = 8 and left = 4; offset 20 at scale 1
    // gives -8, clamped to 0. The 64-bit subtraction cannot overflow before the clamp.
    const int left = static_cast<int>(std::clamp<int64_t>(P[Left] - ox, 0, W));
    const int top = static_cast<int>(std::clamp<int64_t>(Q[Top] - oy, 0, H));
    const int right = static_cast<int>(std::clamp<int64_t>(P[Right] - ox, 0, W));
    const int bottom = static_cast<int>(std::clamp<int64_t>(Q[Bottom] - oy, 0, H));
    const int cw = W - left - right;
    const int ch = H - top - bottom;

    if (const FramePtr center = getPiece(Center)) {
        // Outside the centre area only the frame's own alpha shows.
        setAlphaClipped(target, 0, 0, W, top, 0);
        setAlphaClipped(target, 0, 0, left, H, 0);
        setAlphaClipped(target, W - right, 0, right, H, 0);
        setAlphaClipped(target, 0, H - bottom, W, bottom, 0);
        if (cw > 0 && ch > 0) {
            // Alpha is made opaque before blending, so where a small picture does not reach, the
            // target's earlier colour shows: 0x40123456 becomes 0xFF123456.
            setAlphaClipped(target, left, top, cw, ch, 255);
            // The piece's middle when it is larger than the area, its top-left part otherwise;
            // never more than its region holds.
            const RectI& region = center->getRect();
            // A 300-wide piece over a 250-wide area starts at column 25; a 100-wide one gives -75,
            // so sx becomes 0 and sw 100.
            const int cx = (P[Center] - cw) / 2;
            const int cy = (Q[Center] - ch) / 2;
            const int sx = std::max(cx, 0);
            const int sy = std::max(cy, 0);
            const int sw = std::min(cw, region.width - sx);
            const int sh = std::min(ch, region.height - sy);
            if (sw > 0 && sh > 0)
                Image::blendOnto(center, sx, sy, sw, sh, target, left, top, 1.0f);
        }
    } else if (cw > 0 && ch > 0) {
        fillClipped(target, left, top, cw, ch, m_centerColor.packed);
    }

    if (W - P[TopLeft] - P[TopRight] > 0)
        blitTiled(target, getPiece(Top), P[TopLeft], 0, W - P[TopLeft] - P[TopRight], Q[Top], false);
    // Tests the edge's position, not its length: a 12-pixel edge in a 10-pixel-high image would
    // start at -2, so it is skipped.
    if (H - Q[Bottom] > 0)
        blitTiled(target, getPiece(Bottom), P[BottomLeft], H - Q[Bottom], W - P[BottomLeft] - P[BottomRight],
                  Q[Bottom], false);
    if (H - Q[TopLeft] - Q[BottomLeft] > 0)
        blitTiled(target, getPiece(Left), 0, Q[TopLeft], P[Left], H - Q[TopLeft] - Q[BottomLeft], false);
    if (W - P[Right] > 0)
        blitTiled(target, getPiece(Right), W - P[Right], Q[TopRight], P[Right],
                  H - Q[TopRight] - Q[BottomRight], false);
    // Corners come last so that they lie over the centre and the edges.
    blitCorners(target, p, false);
}

void CuvPainter::registerLuaClass(LuaState* state)
{
    if (!hasLuaClass("DialogPainter", state))
        DialogPainter::registerLuaClass(state);
    createLuaClass("CuvPainter", state, "DialogPainter");
}

} // namespace Ovra
