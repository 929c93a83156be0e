// AbstractPainter: the base of the painters that compose a dialog's background image from
// piece images: the piece names and their resource section, the resolved pieces, the choice
// between painting in software and through the renderer, and the repaint state.
#pragma once

#include "core/Interface.h"
#include "core/OvVector.h"
#include "core/utf8string.h"
#include "lua/LuaObject.h"
#include "render/ImageFrame.h"

#include <memory>
#include <set>

namespace Ovra {

class Graphics;
class Image;
class LuaState;

class AbstractPainter : public BaseObject, public LuaObject
{
public:
    using FramePtr = std::shared_ptr<ImageFrame>;

    AbstractPainter();
    ~AbstractPainter() override = default;

    // Reads "section" (a string) and "images" (a table whose values, in traversal order,
    // become the piece names); other keys and values of other types change nothing.
    virtual void readSetup(const LuaVar& desc);
    // Paints the background into the frame: through the renderer when the frame's data is a
    // render target, into its locked pixels otherwise. Success clears needsRepaint; a failure
    // leaves it set so the dialog tries again.
    virtual bool paint(const FramePtr& target);
    // A new background image for a dialog of that size; empty when none can be made.
    virtual std::shared_ptr<Image> createImage(float width, float height) = 0;
    // The piece at a grid index (0 top-left ... 8 bottom-right), resolving the pieces first;
    // empty when the index has no piece.
    virtual FramePtr getPiece(int index);
    // The size the background actually takes for a requested size.
    virtual float fitWidth(float width) = 0;
    virtual float fitHeight(float height) = 0;
    // Composes the pieces into the target's pixels; the caller holds the write lock.
    virtual void paintSoftware(const FramePtr& target) = 0;
    // Draws the pieces into the render target of the graphics context, inside its frame.
    virtual void paintHardware(Graphics& graphics) = 0;

    // Painters are configured by their description alone.
    void setup(const LuaVar& desc) override { readSetup(desc); }

    // Stores the section and marks the pieces for resolving and the image for painting again.
    void setSection(const utf8string& section);
    // Resolves the pieces from the names under the section, unless they are resolved already:
    // afterwards there is one piece per name, empty for an empty name or a name that names no
    // image (reported once per painter and reference).
    void loadImages();

    // The piece names by grid index; whoever changes them clears imagesLoaded and sets
    // needsRepaint (the hint dialog swaps its corners so).
    OvVector<utf8string>& getImageNames() { return m_imageNames; }
    const OvVector<utf8string>& getImageNames() const { return m_imageNames; }
    const OvVector<FramePtr>& getPieces() const { return m_pieces; }
    const utf8string& getSection() const { return m_section; }
    bool needsRepaint() const { return m_needsRepaint; }
    void setNeedsRepaint(bool needsRepaint) { m_needsRepaint = needsRepaint; }
    bool imagesLoaded() const { return m_imagesLoaded; }
    void setImagesLoaded(bool loaded) { m_imagesLoaded = loaded; }
    // Takes effect with the next image the painter makes.
    bool useSoftwarePainting() const { return m_useSoftwarePainting; }
    void setUseSoftwarePainting(bool software) { m_useSoftwarePainting = software; }

    // "AbstractPainter", without a parent class: its software-painting flag.
    static void registerLuaClass(LuaState* state);

    // A piece's logical size (its full size) and its size in the pixels of its image data (the
    // full size scaled by region over size, rounded up); 0 for an absent piece.
    static int logicalWidth(const FramePtr& piece);
    static int logicalHeight(const FramePtr& piece);
    static int pixelWidth(const FramePtr& piece);
    static int pixelHeight(const FramePtr& piece);

    // The window scale the painters paint at: the game window's scale, 1 without a window.
    static float windowScale();

private:
    bool m_needsRepaint = true;
    bool m_imagesLoaded = false;
    utf8string m_section;
    OvVector<utf8string> m_imageNames;
    OvVector<FramePtr> m_pieces;
    bool m_useSoftwarePainting = true;
    // References already reported as naming no image.
    std::set<utf8string> m_reportedMissing;
};

} // namespace Ovra
