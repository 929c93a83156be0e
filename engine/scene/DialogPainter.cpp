// The nine-piece painter: its description, fitting, image making and both compositions.
#include "scene/DialogPainter.h"

#include "lua/LuaClass.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaValueTypes.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "render/ImageData.h"
#include "render/Renderer.h"
#include "render/iRenderTarget.h"
#include "scene/SceneHost.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace Ovra {

namespace {

// Bounds further out than this lie beyond any image's side; keeping them there keeps the
// area arithmetic within int.
constexpr int kBoundsLimit = 1 << 20;

// fixed plus as many whole tiles as cover the rest of size (fewer when size is below fixed),
// never less than size. The tile count is not clamped at 0.
float fitToTiles(float size, int fixed, int tile)
{
    // Summed in 64 bits because a large tile count times the tile size can exceed int. With fixed
    // 20 and tile 16, size 90 gives 70 / 16 = 4.375, so 5 tiles and 100. With fixed 64, size 30
    // gives -2.125, rounded up to -2, so 64 - 32 = 32.
    int64_t fitted = fixed;
    if (tile != 0 && static_cast<float>(tile) < size) {
        const float tiles = (size - static_cast<float>(fixed)) / static_cast<float>(tile);
        fitted += static_cast<int64_t>(DialogPainter::ceilToInt(tiles)) * tile;
    }
    // Covers the case where no tile was added: fixed 20 and tile 40 for size 30 leave fitted at
    // 20, and 30 is returned.
    return static_cast<float>(fitted) > size ? static_cast<float>(fitted) : size;
}

// The part of the rectangle inside the target's region; no width or height when none is.
RectI insideTarget(const std::shared_ptr<ImageFrame>& target, int x, int y, int width, int height)
{
    // Moving the left edge in also shortens the width: x = -5 and width 20 give left 0 and width
    // 15. A rectangle wholly outside comes back with a zero or negative width or height, so
    // callers must test for > 0 before using it.
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = std::min(x + width, target->getRect().width);
    const int bottom = std::min(y + height, target->getRect().height);
    return RectI{left, top, right - left, bottom - top};
}

bool isColorValue(const LuaVar& value)
{
    // Anything else, nil included, makes readSetup keep the value it already has.
    return value.isNumber() || value.isTable() || value.isString();
}

// Red, green and blue of a colour value read over opaque white, so a channel the value leaves
// out is 1; the target's alpha stays.
void readColorChannels(const LuaVar& value, Color& target)
{
    Color read = Color::White;
    colorFromLua(value, read);
    // An alpha given inside the colour value is dropped here; for the centre, alpha comes from
    // "centerAlpha" alone.
    target = Color(target.a, read.r, read.g, read.b);
}

// Visits the tiles of a tw × th piece over the area (x, y, w, h): rows from the top, tiles from
// the left, with the width and height left in the area at each tile. Centred, the pattern
// overhangs both sides equally.
template <typename Visit>
void forEachTile(int x, int y, int w, int h, int tw, int th, bool centered, const Visit& visit)
{
    // A zero step would divide by zero below and keep the loops from ever advancing.
    if (tw <= 0 || th <= 0)
        return;
    int ew = 0;
    int eh = 0;
    if (centered) {
        // The overhang is what whole tiles cover beyond the area: w = 100 and tw = 32 need 4
        // tiles, 128 wide, so ew = 28 and the first tile starts 14 before x. For an odd overhang
        // the integer halving leaves the extra unit on the right or bottom.
        ew =
            static_cast<int>(std::lround(std::ceil(static_cast<float>(w) / tw) * tw - static_cast<float>(w)));
        eh =
            static_cast<int>(std::lround(std::ceil(static_cast<float>(h) / th) * th - static_cast<float>(h)));
    }
    // In that example tiles start at x - 14, x + 18, x + 50 and x + 82, the last with 18 left. The
    // space left is measured from the tile's own start, so it tells the visitor where to cut at
    // the right and bottom but not at the left and top. An area of zero or negative size gets no
    // visit.
    for (int ty = y - eh / 2; ty < y + h; ty += th)
        for (int tx = x - ew / 2; tx < x + w; tx += tw)
            visit(tx, ty, (x + w) - tx, (y + h) - ty);
}

} // namespace

int DialogPainter::ceilToInt(float value)
{
    return LuaIndexing::truncateToInt(std::ceil(static_cast<double>(value)));
}

PainterBounds PainterBounds::fromLua(const LuaVar& table)
{
    PainterBounds bounds;
    struct Field
    {
        const char* key;
        int position;
        int PainterBounds::*member;
    };
    // Positions run left, right, top, bottom, so { 4, 6, 2, 3 } means left 4, right 6, top 2 and
    // bottom 3.
    const Field fields[] = {
        {"offsetLeft", 1, &PainterBounds::offsetLeft},
        {"offsetRight", 2, &PainterBounds::offsetRight},
        {"offsetTop", 3, &PainterBounds::offsetTop},
        {"offsetBottom", 4, &PainterBounds::offsetBottom},
    };
    for (const Field& field : fields) {
        int& value = bounds.*field.member;
        if (!table.readInt(field.key, value))
            table.readIntAt(field.position, value);
        // Limits both insets of an axis to about a million each, so that width - left - right in
        // the paint methods cannot overflow through them.
        value = std::clamp(value, -kBoundsLimit, kBoundsLimit);
    }
    return bounds;
}

DialogPainter::DialogPainter()
{
    // Must match the name that registerLuaClass creates.
    setLuaClass("DialogPainter");
}

void DialogPainter::readSetup(const LuaVar& desc)
{
    AbstractPainter::readSetup(desc);

    const LuaVar clear = LuaTableRef(desc, "clearColor").toLuaVar();
    if (isColorValue(clear))
        readColorChannels(clear, m_clearColor);
    const LuaVar center = LuaTableRef(desc, "centerColor").toLuaVar();
    if (isColorValue(center))
        readColorChannels(center, m_centerColor);
    const LuaVar alpha = LuaTableRef(desc, "centerAlpha").toLuaVar();
    if (isColorValue(alpha)) {
        m_centerColor.a = static_cast<float>(alpha.toNumber());
        // The alpha was written straight into the field, so the packed form has to be rebuilt;
        // paintSoftware fills the centre from packed and would otherwise use the old alpha.
        m_centerColor.updatePacked();
    }
    desc.readBool("centerImages", m_centerImages);

    const LuaVar bounds = LuaTableRef(desc, "bounds").toLuaVar();
    if (bounds.isTable()) {
        // A "bounds" table wins outright: the description's own offset keys are then not looked
        // at.
        m_bounds = std::make_unique<PainterBounds>(PainterBounds::fromLua(bounds));
        return;
    }
    // Only the first key present decides. If it is a number, all four insets are read from the
    // description itself, so { offsetLeft = 8 } gives left 8 and 0 for the rest when positions 2
    // to 4 hold no numbers. If it is something else, the search stops and m_bounds stays as it
    // was.
    for (const char* key : {"offsetLeft", "offsetRight", "offsetTop", "offsetBottom"}) {
        const LuaVar offset = LuaTableRef(desc, key).toLuaVar();
        if (offset.isNil())
            continue;
        if (offset.isNumber())
            m_bounds = std::make_unique<PainterBounds>(PainterBounds::fromLua(desc));
        break;
    }
}

float DialogPainter::fitWidth(float width)
{
    const PieceSizes l = pieceSizes(false);
    // Each side counts its wider corner: left corners of 8 and 10 with right corners of 8 and 6
    // give 18. Without corners, the left and right edges are the fixed part instead.
    int fixed =
        std::max(l.width[TopLeft], l.width[BottomLeft]) + std::max(l.width[TopRight], l.width[BottomRight]);
    if (fixed == 0)
        fixed = l.width[Left] + l.width[Right];
    int tile = std::max(l.width[Top], l.width[Bottom]);
    if (tile == 0)
        tile = l.width[Center];
    return fitToTiles(width, fixed, tile);
}

float DialogPainter::fitHeight(float height)
{
    const PieceSizes l = pieceSizes(false);
    // The same rule as fitWidth turned by 90 degrees: top and bottom corners make the fixed part,
    // and the left and right edges supply the tile.
    int fixed = std::max(l.height[TopLeft], l.height[TopRight]) +
                std::max(l.height[BottomLeft], l.height[BottomRight]);
    if (fixed == 0)
        fixed = l.height[Top] + l.height[Bottom];
    int tile = std::max(l.height[Left], l.height[Right]);
    if (tile == 0)
        tile = l.height[Center];
    return fitToTiles(height, fixed, tile);
}

std::shared_ptr<Image> DialogPainter::createImage(float width, float height)
{
    // Fitting happens after scaling, while reportSize gets the unscaled size. At scale 1.5, a
    // width of 100 is fitted from 150 and the image still reports 100.
    const float scale = windowScale();
    std::shared_ptr<Image> image =
        newBackgroundImage(fitWidth(width * scale), fitHeight(height * scale), useSoftwarePainting());
    reportSize(image, width, height);
    return image;
}

std::shared_ptr<Image> DialogPainter::newBackgroundImage(float width, float height, bool software)
{
    Renderer* renderer = hostRenderer();
    const auto side = static_cast<float>(Renderer::MaxTextureSide);
    // The conditions are written as negated ranges so that NaN, which fails every comparison, is
    // refused too. The check comes before rounding, and rounding up cannot pass the limit because
    // the limit is a whole number.
    if (!renderer || !(width >= 0.0f && width <= side) || !(height >= 0.0f && height <= side))
        return nullptr;
    const int w = ceilToInt(width);
    const int h = ceilToInt(height);
    if (software)
        return renderer->createImage("Painter background", 1, w, h);
    return renderer->createRenderTargetImage("Painter background", w, h);
}

void DialogPainter::reportSize(const std::shared_ptr<Image>& image, float width, float height)
{
    const FramePtr frame = image ? image->getFrame(0) : nullptr;
    if (!frame)
        return;
    const PointI size{ceilToInt(width), ceilToInt(height)};
    // The frame's pixel rectangle is passed back unchanged; just the offset and the reported sizes
    // are replaced.
    frame->setRegion(frame->getRect(), PointI{0, 0}, size, size);
}

DialogPainter::PieceSizes DialogPainter::pieceSizes(bool inPixels)
{
    PieceSizes sizes;
    for (int i = 0; i < PieceCount; ++i) {
        const FramePtr piece = getPiece(i);
        // Software painting needs pixel sizes and fitting or renderer painting logical ones;
        // mixing the two in one layout would misplace the pieces whenever they differ.
        sizes.width[i] = inPixels ? pixelWidth(piece) : logicalWidth(piece);
        sizes.height[i] = inPixels ? pixelHeight(piece) : logicalHeight(piece);
    }
    return sizes;
}

void DialogPainter::fillClipped(const FramePtr& target, int x, int y, int width, int height, uint32_t argb)
{
    const RectI inside = insideTarget(target, x, y, width, height);
    // insideTarget can return negative sizes, so the fill is skipped unless both are positive.
    if (inside.width > 0 && inside.height > 0)
        Image::fillRect(target, inside.x, inside.y, inside.width, inside.height, argb);
}

void DialogPainter::setAlphaClipped(const FramePtr& target, int x, int y, int width, int height, int alpha)
{
    const RectI inside = insideTarget(target, x, y, width, height);
    if (inside.width > 0 && inside.height > 0)
        Image::setAlphaRect(alpha, target, inside.x, inside.y, inside.width, inside.height);
}

void DialogPainter::blitTiled(const FramePtr& target, const FramePtr& piece, int x, int y, int width,
                              int height, bool centered)
{
    if (!piece || !piece->getData())
        return;
    const RectI& region = piece->getRect();
    const int tw = pixelWidth(piece);
    const int th = pixelHeight(piece);
    // The tile's pixel size sets the step, while the piece's region limits how much is read, so
    // the two may differ without reading past the region.
    forEachTile(x, y, width, height, tw, th, centered, [&](int tx, int ty, int widthLeft, int heightLeft) {
        // The tile's top-left part, never more than the piece's region holds, and only where
        // it lands inside the target.
        const RectI to = insideTarget(target, tx, ty, std::min({widthLeft, tw, region.width}),
                                      std::min({heightLeft, th, region.height}));
        if (to.width <= 0 || to.height <= 0)
            return;
        const PointI size{to.width, to.height};
        // When the target's edge cuts a tile at the left or top, the source moves by the same
        // amount: a tile at tx = -14 lands at 0 and is read from region.x + 14, which keeps the
        // pattern in place.
        const auto source = std::make_shared<ImageFrame>(
            piece->getData(), RectI{region.x + to.x - tx, region.y + to.y - ty, to.width, to.height},
            PointI{}, size, size);
        Image::blendOnto(source, 0, 0, to.width, to.height, target, to.x, to.y, 1.0f);
        Image::maxAlphaOnto(source, to.width, to.height, target, to.x, to.y);
    });
}

void DialogPainter::paintSoftware(const FramePtr& target)
{
    if (!target)
        return;
    const int W = target->getRect().width;
    const int H = target->getRect().height;
    const PieceSizes p = pieceSizes(true);
    const int* P = p.width;
    const int* Q = p.height;

    // Transparent throughout; the clear colour only tints what semi-transparent pieces blend with.
    fillClipped(target, 0, 0, W, H, m_clearColor.packed & 0x00FFFFFFu);

    // Bounds move the centre area alone; edges and corners below keep using their own sizes. With
    // W = 64 and side edges of 8 the centre is 48 wide, while left and right bounds of 4 make it
    // 56 and let it run under the edges.
    const int left = m_bounds ? m_bounds->offsetLeft : P[Left];
    const int top = m_bounds ? m_bounds->offsetTop : Q[Top];
    const int right = m_bounds ? m_bounds->offsetRight : P[Right];
    const int bottom = m_bounds ? m_bounds->offsetBottom : Q[Bottom];
    const int centerWidth = W - left - right;
    const int centerHeight = H - top - bottom;
    if (const FramePtr center = getPiece(Center))
        blitTiled(target, center, left, top, centerWidth, centerHeight, m_centerImages);
    else if (centerWidth > 0 && centerHeight > 0)
        fillClipped(target, left, top, centerWidth, centerHeight, m_centerColor.packed);

    const bool c = m_centerImages;
    // Edges fill the span between the two corners on their side and are blended over the centre,
    // so they have to come after it. If the corners leave no span, its size is zero or negative
    // and nothing is drawn.
    blitTiled(target, getPiece(Top), P[TopLeft], 0, W - P[TopLeft] - P[TopRight], Q[Top], c);
    blitTiled(target, getPiece(Bottom), P[BottomLeft], H - Q[Bottom], W - P[BottomLeft] - P[BottomRight],
              Q[Bottom], c);
    blitTiled(target, getPiece(Left), 0, Q[TopLeft], P[Left], H - Q[TopLeft] - Q[BottomLeft], c);
    blitTiled(target, getPiece(Right), W - P[Right], Q[TopRight], P[Right], H - Q[TopRight] - Q[BottomRight],
              c);
    // Corners go last, over anything the centre or the edges put there.
    blitCorners(target, p, c);
}

void DialogPainter::blitCorners(const FramePtr& target, const PieceSizes& pixels, bool centered)
{
    const int W = target->getRect().width;
    const int H = target->getRect().height;
    const int* P = pixels.width;
    const int* Q = pixels.height;
    // Area and tile have the same size, so the overhang is 0 and the corner is placed once whether
    // centred or not.
    blitTiled(target, getPiece(TopLeft), 0, 0, P[TopLeft], Q[TopLeft], centered);
    blitTiled(target, getPiece(TopRight), W - P[TopRight], 0, P[TopRight], Q[TopRight], centered);
    blitTiled(target, getPiece(BottomLeft), 0, H - Q[BottomLeft], P[BottomLeft], Q[BottomLeft], centered);
    blitTiled(target, getPiece(BottomRight), W - P[BottomRight], H - Q[BottomRight], P[BottomRight],
              Q[BottomRight], centered);
}

void DialogPainter::drawTiled(Graphics& graphics, const FramePtr& piece, int x, int y, int width, int height,
                              bool centered)
{
    if (!piece)
        return;
    graphics.resetQuadToFrame(piece);
    // This clip does the cutting that blitTiled does by hand, which is why the visitor below
    // ignores the space left and draws whole tiles.
    graphics.pushClipRect(RectF{static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                                static_cast<float>(height)});
    forEachTile(x, y, width, height, logicalWidth(piece), logicalHeight(piece), centered,
                [&](int tx, int ty, int, int) {
                    graphics.setPosition(static_cast<float>(tx), static_cast<float>(ty));
                    graphics.draw();
                });
    // Puts the position back to the origin so that the last tile's place does not carry over into
    // later drawing.
    graphics.setPosition(0.0f, 0.0f);
    graphics.popClip();
}

void DialogPainter::paintHardware(Graphics& g)
{
    // The size comes from the target's ImageData; with no target, or one of another type, nothing
    // is painted.
    const auto* data = dynamic_cast<const ImageData*>(g.getTarget().get());
    if (!data)
        return;
    const int W = data->getWidth();
    const int H = data->getHeight();
    const PieceSizes l = pieceSizes(false);
    const int* L = l.width;
    const int* T = l.height;

    g.pushClipRect(RectF{0.0f, 0.0f, static_cast<float>(W), static_cast<float>(H)});
    g.setAlpha(0.0f);
    g.setColor(m_clearColor);
    g.clear();
    // Back to white, so the clear colour does not carry over into the centre piece.
    g.setColor32(Color::White);
    // The centre replaces the target's pixels, alpha included.
    g.setBlendMode(Renderer::BlendCopy);

    // From here the layout follows paintSoftware step by step, in logical units; a change to the
    // arrangement in one needs the same change in the other.
    const int left = m_bounds ? m_bounds->offsetLeft : L[Left];
    const int top = m_bounds ? m_bounds->offsetTop : T[Top];
    const int right = m_bounds ? m_bounds->offsetRight : L[Right];
    const int bottom = m_bounds ? m_bounds->offsetBottom : T[Bottom];
    const int centerWidth = W - left - right;
    const int centerHeight = H - top - bottom;
    if (const FramePtr piece = getPiece(Center)) {
        drawTiled(g, piece, left, top, centerWidth, centerHeight, m_centerImages);
    } else {
        g.setColor32(m_centerColor);
        g.fillRect(RectF{static_cast<float>(left), static_cast<float>(top), static_cast<float>(centerWidth),
                         static_cast<float>(centerHeight)});
    }

    // Edges and corners keep the larger of the two alphas.
    g.setColor32(Color::White);
    // Must be set after the centre is finished, because the centre relies on the copy mode set
    // above.
    g.setBlendMode(Renderer::BlendBuffer);
    const bool c = m_centerImages;
    drawTiled(g, getPiece(Top), L[TopLeft], 0, W - L[TopLeft] - L[TopRight], T[Top], c);
    drawTiled(g, getPiece(Bottom), L[BottomLeft], H - T[Bottom], W - L[BottomLeft] - L[BottomRight],
              T[Bottom], c);
    drawTiled(g, getPiece(Left), 0, T[TopLeft], L[Left], H - T[TopLeft] - T[BottomLeft], c);
    drawTiled(g, getPiece(Right), W - L[Right], T[TopRight], L[Right], H - T[TopRight] - T[BottomRight], c);
    drawTiled(g, getPiece(TopLeft), 0, 0, L[TopLeft], T[TopLeft], c);
    drawTiled(g, getPiece(TopRight), W - L[TopRight], 0, L[TopRight], T[TopRight], c);
    drawTiled(g, getPiece(BottomLeft), 0, H - T[BottomLeft], L[BottomLeft], T[BottomLeft], c);
    drawTiled(g, getPiece(BottomRight), W - L[BottomRight], H - T[BottomRight], L[BottomRight],
              T[BottomRight], c);
    // Balances the clip pushed over the whole target at the start; drawTiled pops its own.
    g.popClip();
}

void DialogPainter::registerLuaClass(LuaState* state)
{
    // The base has to exist before it is named as the parent below; the test keeps it from being
    // registered again when it is already there.
    if (!hasLuaClass("AbstractPainter", state))
        AbstractPainter::registerLuaClass(state);
    createLuaClass("DialogPainter", state, "AbstractPainter");
}

} // namespace Ovra
