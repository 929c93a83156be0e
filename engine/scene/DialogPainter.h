// DialogPainter: the nine-piece painter. Four corners are placed once, four edges and the
// centre are tiled (the centre can be a plain colour instead), and explicit bounds can inset
// the centre area. PainterBounds are those insets.
#pragma once

#include "core/Color.h"
#include "lua/ObjectFactory.h"
#include "render/ImageFrame.h"
#include "scene/AbstractPainter.h"

#include <memory>

namespace Ovra {

// Distances of the centre area from the image's sides, in the units of the painting that uses
// them (pixels in software, logical units through the renderer).
struct PainterBounds
{
    int offsetLeft = 0;
    int offsetRight = 0;
    int offsetTop = 0;
    int offsetBottom = 0;

    // Each field from its key, else from positions 1 to 4; numbers only, truncated toward 0;
    // a field found in neither place is 0.
    static PainterBounds fromLua(const LuaVar& table);
};

class DialogPainter : public AbstractPainter
{
public:
    using _Factory = SharedFactoryOf<DialogPainter>;

    // The piece grid.
    enum Piece
    {
        TopLeft = 0,
        Top = 1,
        TopRight = 2,
        Left = 3,
        Center = 4,
        Right = 5,
        BottomLeft = 6,
        Bottom = 7,
        BottomRight = 8,
        PieceCount = 9,
    };

    DialogPainter();
    ~DialogPainter() override = default;

    // The base's keys, then "clearColor", "centerColor", "centerAlpha", "centerImages" and the
    // bounds: "bounds" (a table), or the description's own "offset..." keys when the first of
    // them present is a number.
    void readSetup(const LuaVar& desc) override;
    // The image holds the scaled, fitted size in pixels and reports the dialog's own size, so
    // the dialog shows all of it squeezed or stretched to exactly its size.
    std::shared_ptr<Image> createImage(float width, float height) override;
    // The corners plus whole tiles of the wider top or bottom edge (the centre without edges);
    // never less than asked. A size below the corners may take away tiles.
    float fitWidth(float width) override;
    float fitHeight(float height) override;
    void paintSoftware(const FramePtr& target) override;
    void paintHardware(Graphics& graphics) override;

    const Color& getCenterColor() const { return m_centerColor; }
    const Color& getClearColor() const { return m_clearColor; }
    bool getCenterImages() const { return m_centerImages; }
    // Null when the edges decide the insets.
    const PainterBounds* getBounds() const { return m_bounds.get(); }

    // "DialogPainter", derived from "AbstractPainter" (registered first when missing).
    static void registerLuaClass(LuaState* state);

    // Rounded up and clamped to int (NaN gives 0), for sizes that may come from anywhere.
    static int ceilToInt(float value);

protected:
    // A texture image (software) or a render-target image of the size rounded up, named
    // "Painter background"; empty without a renderer, for a side above the largest texture or
    // below 0, or when the renderer cannot make it.
    static std::shared_ptr<Image> newBackgroundImage(float width, float height, bool software);
    // The first frame reports (width, height) rounded up, from offset (0, 0), whatever it holds.
    static void reportSize(const std::shared_ptr<Image>& image, float width, float height);
    // Tiles the piece over the area of the target in software: each tile is blended by the
    // piece's alpha and takes the larger alpha. Tiles are cut at the right and bottom of the
    // area; centred, the first ones begin up to half a tile before it. Nothing is written
    // outside the target, nor read outside the piece.
    static void blitTiled(const FramePtr& target, const FramePtr& piece, int x, int y, int width, int height,
                          bool centered);
    // Writes the colour into the part of the rectangle inside the target.
    static void fillClipped(const FramePtr& target, int x, int y, int width, int height, uint32_t argb);
    // Sets the alpha of the part of the rectangle inside the target.
    static void setAlphaClipped(const FramePtr& target, int x, int y, int width, int height, int alpha);
    // Piece sizes by grid index, 0 for absent pieces.
    struct PieceSizes
    {
        int width[PieceCount];
        int height[PieceCount];
    };
    // In the pixels of the pieces' image data (software), or logical (through the renderer).
    PieceSizes pieceSizes(bool inPixels);
    // Each corner as one tile of its own size at its corner of the target.
    void blitCorners(const FramePtr& target, const PieceSizes& pixels, bool centered);

    Color m_centerColor = Color::White;
    Color m_clearColor = Color::White;
    bool m_centerImages = false;
    std::unique_ptr<PainterBounds> m_bounds;

private:
    // The same tiling through the renderer, clipped to the area on all four sides.
    static void drawTiled(Graphics& graphics, const FramePtr& piece, int x, int y, int width, int height,
                          bool centered);
};

} // namespace Ovra
