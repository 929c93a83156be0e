// Sprite: the drawable node. One quad, usually showing one frame of an image, with the
// drawing settings, a hit test against the quad, an optional clip rectangle for itself and
// its subtree, a tooltip text and a command. Dialogs, labels, buttons and game visuals
// derive from it.
#pragma once

#include "render/GraphicsSettings.h"
#include "scene/GameNode.h"

#include <memory>

namespace Ovra {

class iFrameAnimation;
class Image;
class ImageFrame;
class Quad;

class Sprite : public GameNode, public GraphicsSettings
{
public:
    using _Factory = NodeFactory<Sprite>;

    // At (0, 0) without image: what the factory makes before it applies the description.
    Sprite();
    // Sized to the image's first frame (autoSize is on).
    Sprite(float x, float y, std::shared_ptr<Image> image);
    Sprite(float x, float y, float width, float height);
    // A quad of its own; image, frame index, tooltip text and clip shape shared, so a new
    // tooltip text or clip rectangle on either shows on both.
    Sprite(const Sprite& other);
    Sprite& operator=(const Sprite&) = delete;
    // Tells the animation tree first, so no modifier keeps the sprite as its client.
    ~Sprite() override;

    // Node and settings back to their defaults; quad emptied; image, tooltip, clip shape,
    // frame index, command dropped; autoSize on; the frame animation stopped. Answers for
    // both bases.
    void reset() override;
    // The node keys, the drawing settings, then "image", "currentFrame", "command", "autoSize",
    // "tooltip" (a text id), "width", "height", "shape" and "frameTime" with "frameDirection";
    // keys of another Lua type are ignored. Also reached as the settings' readSetup.
    void setup(const LuaVar& desc) override;
    void readSetup(const LuaVar& desc) override;
    // The node keys, the settings, then what differs from a new sprite: the image, the frame
    // index, the command, autoSize off and the tooltip text. Also the settings' writer.
    void writeSetup(LuaVar& desc) override;
    void writeSetup(LuaVar& desc) const override;

    GraphicsSettings* getGraphicsSettings() override { return this; }
    const std::shared_ptr<ClipShape>& getClipShape() override { return m_clipShape; }
    // Loads the sprite into the context and draws its quad; children are the walk's.
    void draw(Graphics* graphics) override;

    // The node position is the settings' position; a move marks the matrix only when it moves.
    float getX() const override { return GameNode::getX(); }
    float getY() const override { return GameNode::getY(); }
    void setX(float x) override;
    void setY(float y) override;
    // Position less the anchor point; the centre adds half the size.
    PointF getTopLeft() const override;
    PointF getCenter() const override;
    PointF getGlobalTopLeft() const override;
    PointF getGlobalCenter() const override;
    // The quad's bounding rectangle moved by the position: the anchor is not subtracted.
    RectF getBounds() const override;
    // Screen point to quad coordinates (origin at the quad's top-left), flips included.
    PointF toLocal(float x, float y) const override;
    bool getParentToLocalMatrix(Matrix3x3& matrix) const override;
    PointF toGlobal(float x, float y) const override;
    bool getLocalToParentMatrix(Matrix3x3& matrix) const override;
    // The quad mapped by the matrix and the sprite's own transform; empty without area.
    CornerRect getTransformedBounds(const Matrix3x3& parentToTarget) const override;
    // Never inside a quad without area; otherwise the quad's own shape decides.
    bool isInside(float x, float y) const override;
    bool hasTooltip() const override { return static_cast<bool>(m_tooltip); }
    // The node's keys, then the drawing keys (alpha, colour, rotation, scale, skew, frames,
    // blinks, waves); answers the last sprite modifier, else what the node's keys answered.
    std::shared_ptr<Modifier> addAnimationStep(AnimTree& animation, const LuaVar& step,
                                               int durationMs) override;

    virtual float getLeft() const;
    virtual float getRight() const;
    virtual float getTop() const;
    virtual float getBottom() const;
    virtual void setWidth(float width);
    virtual void setHeight(float height);
    virtual PointF getSize() const;
    // The quad becomes (0, 0, w, h) with the whole texture, or empty when neither side
    // exceeds 0.001; the grid points of anchor and pivot follow the new size.
    virtual void setSize(float width, float height);
    // Change the anchor and move the position by as much, so the picture stays in place.
    virtual void relocateAnchorAlignment(int type);
    virtual void relocateAnchor(const Anchor& anchor);
    // Also moves every direct child back by the change, so the children stay in place too.
    virtual void relocateAnchorWithChildren(const Anchor& anchor);
    // Change the pivot and move the position so that the transform places the picture as before.
    virtual void relocatePivotAlignment(int type);
    virtual void relocatePivot(const Anchor& pivot);
    // A non-empty text is written into the tooltip text (shared with copies); an empty one
    // drops this sprite's tooltip.
    virtual void setTooltip(const utf8string& text);
    // Selects the frame of the image; the same index does nothing, and an index out of range
    // shows nothing (an autoSize sprite shrinks to 0 x 0).
    virtual void setFrame(int index);
    virtual std::shared_ptr<Image> getImage() const { return m_image; }
    // The same image does nothing; otherwise its first frame is shown and the index goes to 0.
    virtual void setImage(std::shared_ptr<Image> image);
    // Calls the script's entry of that name, when it is callable, with the sprite's table and
    // the table's "target".
    virtual void fireEvent(const char* name);

    // The settings' operations that depend on the size: grid points come from the quad.
    void setImageFrame(std::shared_ptr<ImageFrame> frame) override;
    void setAnchorAlignment(int type) override;
    void setAnchor(const Anchor& anchor) override;
    void setPivotAlignment(int type) override;
    void setPivot(const Anchor& pivot) override;

    // The tooltip of the text id, through the application; nothing without one.
    void setTooltipById(const utf8string& key);
    // The sprite's size becomes the image frame's (0 x 0 without a frame).
    void sizeToImage();
    // The current frame of the image is shown again and the quad takes its full, untrimmed size.
    void resetQuadToFrame();
    // The clip shape becomes the rectangle (in the parent's space), made on first use and
    // shared with copies; only reset and removeClip remove it.
    void setClipRect(const RectF& rect);
    // Drops the clip shape: the sprite draws unclipped again and a copy sharing the shape keeps it.
    void removeClip() { m_clipShape.reset(); }

    float getWidth() const;
    float getHeight() const;
    int getCurrentFrame() const { return m_currentFrame; }
    // The image's frame count, 1 without an image.
    int getFrameCount() const;
    // Empty without a tooltip.
    utf8string getTooltip() const;
    const std::shared_ptr<utf8string>& getTooltipText() const { return m_tooltip; }
    const utf8string& getCommand() const { return m_command; }
    void setCommand(const utf8string& command) { m_command = command; }
    bool isAutoSize() const { return m_autoSize; }
    void setAutoSize(bool autoSize) { m_autoSize = autoSize; }
    const std::shared_ptr<Quad>& getQuad() const { return m_quad; }
    // The endless frame animation the "frameTime" key started; empty when there is none.
    const std::shared_ptr<iFrameAnimation>& getFrameAnimation() const { return m_frameAnimation; }
    // Replaces the quad's corners; the size becomes the new bounding rectangle's.
    void setQuad(const Quad& quad);

    utf8string toString() const override;

    static void registerLuaClass(LuaState* state);

protected:
    // Setup's "width" and "height". A class that sizes itself after parts of its own (a
    // scroll panel after its bars) overrides it to read them itself, later.
    virtual void readSizeSetup(const LuaVar& desc);

private:
    // The position moves by the change of the anchor point that change() makes.
    template <typename F> PointF moveByAnchorChange(F change);
    template <typename F> void keepPlaceWhilePivotChanges(F change);
    void recomputeGridPoints(bool pivotToo);
    // "frameTime": any running frame animation stops; above 0 a new endless one starts.
    void readFrameAnimation(const LuaVar& desc);
    void stopFrameAnimation();

    std::shared_ptr<Quad> m_quad;
    std::shared_ptr<ClipShape> m_clipShape;
    int m_currentFrame = 0;
    std::shared_ptr<Image> m_image;
    std::shared_ptr<utf8string> m_tooltip;
    utf8string m_command;
    bool m_autoSize = true;
    // Held with the animation tree that runs it; a copy of the sprite has none.
    std::shared_ptr<iFrameAnimation> m_frameAnimation;
};

} // namespace Ovra
