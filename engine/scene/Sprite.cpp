// The sprite: construction, size and geometry, frames, tooltip, clip, drawing and its
// description reader and writer.
#include "scene/Sprite.h"

#include "lua/LuaIndexing.h"
#include "lua/LuaSharedHandle.h"
#include "lua/LuaTableRef.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "render/ImageFrame.h"
#include "render/Quad.h"
#include "scene/SceneHost.h"
#include "scene/iFrameAnimation.h"

#include <cmath>
#include <cstdio>

namespace Ovra {

namespace {

// Sides at or below this make no quad.
constexpr float kSizeEpsilon = 0.001f;

// Description keys the sprite reads itself that are also names of its Lua properties: the
// class library's copy would set them through the properties, which read some of them
// otherwise ("tooltip" is a text id here and the text there, "color" keeps alpha here).
const char* const SpritePropertyKeys[] = {"alpha",     "color",    "anchor",  "pivot",  "skewX",
                                          "skewY",     "rotation", "scale",   "scaleX", "scaleY",
                                          "blendMode", "image",    "tooltip", "width",  "height"};

// Turns origin and size into two corners: x 10 with width 32 gives minX 10 and maxX 42.
CornerRect cornersOf(const RectF& r)
{
    CornerRect corners;
    corners.minX = r.x;
    corners.minY = r.y;
    corners.maxX = r.x + r.width;
    corners.maxY = r.y + r.height;
    return corners;
}

} // namespace

// The quad is made at construction because getWidth, setSize, reset and others use it without a
// null check.
Sprite::Sprite() : m_quad(std::make_shared<Quad>())
{
    setLuaClass("Sprite");
}

// The quad is built in the initializer list, before setImage runs, because sizing to the image
// writes into it.
Sprite::Sprite(float x, float y, std::shared_ptr<Image> image) : m_quad(std::make_shared<Quad>())
{
    setLocation(x, y);
    setImage(std::move(image));
    setLuaClass("Sprite");
}

Sprite::Sprite(float x, float y, float width, float height) : m_quad(std::make_shared<Quad>())
{
    setLocation(x, y);
    setSize(width, height);
    setLuaClass("Sprite");
}

// The quad is duplicated rather than shared, because setSize, setQuad and reset change it in place
// and would otherwise reshape both sprites. A running frame animation is not carried over: it was
// started for the other sprite.
Sprite::Sprite(const Sprite& other)
    : GameNode(other), GraphicsSettings(other), m_quad(std::make_shared<Quad>(*other.m_quad)),
      m_clipShape(other.m_clipShape), m_currentFrame(other.m_currentFrame), m_image(other.m_image),
      m_tooltip(other.m_tooltip), m_command(other.m_command), m_autoSize(other.m_autoSize)
{
    setLuaClass("Sprite");
}

Sprite::~Sprite()
{
    // Before anything of the sprite goes: a modifier must not write a half-destroyed client.
    removeAllModifiers(this);
}

// The quad is emptied but kept, since the rest of the class relies on it being there. The image is
// dropped directly rather than through setImage, which would start sizing and frame selection.
// Automatic sizing is switched back on, so the next image sets the size again.
void Sprite::reset()
{
    GameNode::reset();
    GraphicsSettings::reset();
    m_quad->clear();
    m_image.reset();
    m_tooltip.reset();
    m_clipShape.reset();
    m_currentFrame = 0;
    m_command = utf8string();
    m_autoSize = true;
    stopFrameAnimation();
}

// ----- Description ---------------------------------------------------------------------------

void Sprite::setup(const LuaVar& desc)
{
    {
        // This guard lives only for the inner block, so it covers the node's own reading of the
        // description and is gone before the sprite reads its keys below.
        const OwnSetupKeys own(*this, SpritePropertyKeys);
        GameNode::setup(desc);
    }
    if (!desc.isTable())
        return;
    GraphicsSettings::readSetup(desc);

    // The image is applied before currentFrame and the size keys because setImage ends on frame 0
    // and may size the sprite. Read the other way round, a described frame or width would be
    // overwritten. A value that is neither an engine object nor a string leaves the present image
    // alone.
    const LuaVar image = desc.getFirstOf("image");
    if (carriesEngineObject(image)) {
        setImage(sharedFromHandle<Image>(image));
    } else if (image.isString()) {
        utf8string name = image.toString();
        utf8string section;
        // A separate section is joined on only when the name has none: "ui" with section "button"
        // becomes "ui:button", while "ui:button" stays as written and the section key is not read.
        if (name.bytes().find(':') == std::string::npos && desc.readString("section", section))
            name = name + ":" + section;
        setImage(hostImage(name));
    }

    float number = 0.0f;
    if (desc.readFloat("currentFrame", number))
        setFrame(LuaIndexing::truncateToInt(number));
    desc.readString("command", m_command);
    desc.readBool("autoSize", m_autoSize);
    const LuaVar tooltip = desc.getFirstOf("tooltip");
    // A tooltip of nil or false leaves the present one in place. Other values are converted to
    // text, so a numeric id works too.
    if (tooltip.toBool())
        setTooltipById(tooltip.convertToString());
    readSizeSetup(desc);
    const LuaVar shape = desc.getFirstOf("shape");
    // The shape comes after width and height and replaces the quad they made, so the shape decides
    // the size when both are given.
    if (shape.isTable())
        setQuad(Quad::fromLua(shape));
    readFrameAnimation(desc);
}

// Each side is applied separately, keeping the other. A new sprite given width 64 and height 32
// passes through 64 x 0, which setSize must accept for the width to survive.
void Sprite::readSizeSetup(const LuaVar& desc)
{
    float size = 0.0f;
    if (desc.readFloat("width", size))
        setWidth(size);
    if (desc.readFloat("height", size))
        setHeight(size);
}

void Sprite::readFrameAnimation(const LuaVar& desc)
{
    float frameTime = 0.0f;
    // A description without frameTime leaves a running animation untouched. One that has it stops
    // the old animation first, so a frameTime of 0 simply ends it.
    if (!desc.readFloat("frameTime", frameTime))
        return;
    stopFrameAnimation();
    const SceneHost& host = sceneHost();
    // Written as a negated comparison so that NaN is refused along with zero and negative times.
    if (!(frameTime > 0.0f) || !host.startFrameAnimation)
        return;
    static const char* const directions[] = {"forward", "backward", nullptr};
    const int backward = desc.readEnumIndex("frameDirection", directions);
    // Only an index of 1, "backward", plays in reverse; any other result counts as forward.
    m_frameAnimation =
        host.startFrameAnimation(this, LuaIndexing::truncateToInt(frameTime), backward == 1 ? 1 : 0);
}

// The animation is cancelled before the pointer is released, because letting go of this reference
// alone would not stop an animation that something else still holds. It may be called with none
// running.
void Sprite::stopFrameAnimation()
{
    if (m_frameAnimation)
        m_frameAnimation->cancelFrameAnimation();
    m_frameAnimation.reset();
}

void Sprite::readSetup(const LuaVar& desc)
{
    setup(desc);
}

void Sprite::writeSetup(LuaVar& desc)
{
    GameNode::writeSetup(desc);
    // An empty variable has no Lua state to make a table in, so it borrows the one of the sprite's
    // own Lua object. If there is still no table after ensureTable, the sprite's part is left out.
    if (!desc.getState())
        desc.setState(getLuaObject().getState());
    desc.ensureTable();
    if (!desc.isTable())
        return;
    GraphicsSettings::writeSetup(desc);
    if (m_image)
        desc["image"] = makeSharedHandle(desc.getState(), m_image);
    // Frame 0, an empty command and automatic sizing are the values reset() restores, so they are
    // left out of the description.
    if (m_currentFrame != 0)
        desc["currentFrame"] = m_currentFrame;
    if (!m_command.empty())
        desc["command"] = m_command;
    if (!m_autoSize)
        desc["autoSize"] = false;
    if (m_tooltip)
        desc["tooltip"] = *m_tooltip;
}

void Sprite::writeSetup(LuaVar& desc) const
{
    // The node's writer is not const; writing changes nothing of the sprite.
    const_cast<Sprite*>(this)->writeSetup(desc);
}

// ----- Drawing ---------------------------------------------------------------------------------

void Sprite::draw(Graphics* graphics)
{
    if (!graphics)
        return;
    if (m_quad) {
        graphics->drawSprite(*this, *m_quad);
        return;
    }
    graphics->setSprite(*this, m_quad);
    graphics->draw();
}

// ----- Position and geometry -------------------------------------------------------------------

void Sprite::setX(float x)
{
    if (x == GameNode::getX())
        return;
    GameNode::setX(x);
    setMatrixDirty();
}

void Sprite::setY(float y)
{
    if (y == GameNode::getY())
        return;
    GameNode::setY(y);
    setMatrixDirty();
}

// The size is not stored separately; it is the bounding rectangle of the quad. A custom shape
// therefore reports the extent of its points, and an emptied quad changes what all the size and
// edge methods answer.
float Sprite::getWidth() const
{
    return m_quad->getBoundingRect().width;
}

float Sprite::getHeight() const
{
    return m_quad->getBoundingRect().height;
}

PointF Sprite::getSize() const
{
    const RectF& bounds = m_quad->getBoundingRect();
    return {bounds.width, bounds.height};
}

// The location is where the anchor sits, so the edges are found by stepping back from it. With x
// 100, anchor x 16 and width 32, the left edge is 84, the right 116 and the center 100. Rotation
// and scale play no part in this.
float Sprite::getLeft() const
{
    return getX() - getAnchor().x;
}

float Sprite::getTop() const
{
    return getY() - getAnchor().y;
}

float Sprite::getRight() const
{
    return getLeft() + getWidth();
}

float Sprite::getBottom() const
{
    return getTop() + getHeight();
}

PointF Sprite::getTopLeft() const
{
    return {getLeft(), getTop()};
}

PointF Sprite::getCenter() const
{
    return {getLeft() + getWidth() / 2, getTop() + getHeight() / 2};
}

// Only the anchor offset is taken off the screen location; rotation and scale are not applied to
// it, nor to the half size added by getGlobalCenter.
PointF Sprite::getGlobalTopLeft() const
{
    const PointF screen = getScreenLocation();
    return {screen.x - getAnchor().x, screen.y - getAnchor().y};
}

PointF Sprite::getGlobalCenter() const
{
    const PointF topLeft = getGlobalTopLeft();
    return {topLeft.x + getWidth() / 2, topLeft.y + getHeight() / 2};
}

RectF Sprite::getBounds() const
{
    RectF bounds = m_quad->getBoundingRect();
    bounds.x += getX();
    bounds.y += getY();
    return bounds;
}

// The node measures from the anchor and the sprite from its top left corner, so the anchor is
// added first and the flip mirrors the result. With width 32 and anchor x 16, a node-local x of -6
// becomes 10, and 22 when flipped horizontally.
PointF Sprite::toLocal(float x, float y) const
{
    PointF p = toNodeLocal(x, y);
    p.x += getAnchor().x;
    p.y += getAnchor().y;
    if (isFlippedHorizontal())
        p.x = getWidth() - p.x;
    if (isFlippedVertical())
        p.y = getHeight() - p.y;
    return p;
}

// Undoes toLocal in the opposite order: the flip comes off before the anchor. With width 32 and
// anchor x 16, a flipped x of 22 goes back to 10 and then to -6. Changing one of the two methods
// means changing the other.
PointF Sprite::toGlobal(float x, float y) const
{
    if (isFlippedHorizontal())
        x = getWidth() - x;
    if (isFlippedVertical())
        y = getHeight() - y;
    return toNodeGlobal(x - getAnchor().x, y - getAnchor().y);
}

// On false the matrix argument is left as it was, so the caller must treat the sprite as adding no
// transform and not read it.
bool Sprite::getLocalToParentMatrix(Matrix3x3& matrix) const
{
    // The cached matrix is brought up to date; the sprite's state stays as it is.
    auto* self = const_cast<Sprite*>(this);
    if (!self->hasTransform())
        return false;
    matrix = getLocalToParent();
    return true;
}

bool Sprite::getParentToLocalMatrix(Matrix3x3& matrix) const
{
    auto* self = const_cast<Sprite*>(this);
    if (!self->hasTransform())
        return false;
    matrix = getParentToLocal();
    return true;
}

// The sprite's own transform is combined with the parent's on a copy of the matrix, and a copy of
// the quad is then mapped through it. The answer is the upright box around the mapped shape: a 10
// x 10 square turned by 45 degrees gives a box about 14.1 wide. A quad without area falls back on
// the node's version.
CornerRect Sprite::getTransformedBounds(const Matrix3x3& parentToTarget) const
{
    const RectF& own = m_quad->getBoundingRect();
    if (own.width <= 0.0f || own.height <= 0.0f)
        return GameNode::getTransformedBounds(parentToTarget);
    Matrix3x3 toTarget = parentToTarget;
    const_cast<Sprite*>(this)->applyLocalTransform(toTarget);
    // The parent's part applies even when the sprite adds nothing of its own: a sprite at
    // its parent's origin still takes the parent's scale.
    if (toTarget == Matrix3x3::Identity)
        return cornersOf(own);
    Quad mapped(*m_quad);
    mapped.transform(toTarget);
    return cornersOf(mapped.getBoundingRect());
}

// The point is brought into the quad's own coordinates, flips included, and tested against the
// shape itself, so a custom quad can be missed inside its bounding rectangle. An emptied quad is
// never hit.
bool Sprite::isInside(float x, float y) const
{
    if (m_quad->isEmpty())
        return false;
    return m_quad->contains(toLocal(x, y));
}

std::shared_ptr<Modifier> Sprite::addAnimationStep(AnimTree& animation, const LuaVar& step, int durationMs)
{
    // The builder reads the node's keys first, as GameNode::addAnimationStep would, reading
    // the step once for both.
    const SceneHost& host = sceneHost();
    return host.addSpriteAnimationStep ? host.addSpriteAnimationStep(*this, animation, step, durationMs)
                                       : nullptr;
}

// ----- Size, anchor and pivot ------------------------------------------------------------------

void Sprite::recomputeGridPoints(bool pivotToo)
{
    recomputeAnchorPoints(getWidth(), getHeight(), pivotToo);
}

void Sprite::setSize(float width, float height)
{
    // Comparing with the quad's bounds means a custom shape survives a call that asks for the size
    // it already has. Any other size replaces that shape with a plain rectangle at 0,0, or empties
    // it.
    if (width == getWidth() && height == getHeight())
        return;
    // One side above the limit is enough to keep a rectangle. That lets setWidth and setHeight
    // build a size in two steps; only when both sides are at or below 0.001 is the quad emptied.
    if (width > kSizeEpsilon || height > kSizeEpsilon)
        m_quad->setRect(RectF{0.0f, 0.0f, width, height});
    else
        m_quad->clear();
    recomputeGridPoints(true);
}

void Sprite::setWidth(float width)
{
    setSize(width, getHeight());
}

void Sprite::setHeight(float height)
{
    setSize(getWidth(), height);
}

void Sprite::setQuad(const Quad& quad)
{
    *m_quad = quad;
    recomputeGridPoints(true);
}

void Sprite::setAnchorAlignment(int type)
{
    GraphicsSettings::setAnchorAlignment(type);
    // The pivot's point follows only while it is linked to the anchor; an independent pivot must
    // stay where it was set.
    recomputeGridPoints(isPivotLinked());
}

void Sprite::setAnchor(const Anchor& anchor)
{
    GraphicsSettings::setAnchor(anchor);
    recomputeGridPoints(isPivotLinked());
}

void Sprite::setPivotAlignment(int type)
{
    GraphicsSettings::setPivotAlignment(type);
    // The anchor's grid point depends on the same size and stays what it was.
    recomputeGridPoints(true);
}

void Sprite::setPivot(const Anchor& pivot)
{
    GraphicsSettings::setPivot(pivot);
    recomputeGridPoints(true);
}

// Moves the sprite by as much as its anchor moved, so getLeft and getTop stay the same. An anchor
// x going from 0 to 16 on a sprite at x 100 moves it to 116, and the left edge remains 100. The
// old anchor is copied before the change because it is needed afterwards; the shift is returned
// for the children.
template <typename F> PointF Sprite::moveByAnchorChange(F change)
{
    const Anchor before = getAnchor();
    change();
    const PointF delta{getAnchor().x - before.x, getAnchor().y - before.y};
    setX(getX() + delta.x);
    setY(getY() + delta.y);
    return delta;
}

void Sprite::relocateAnchorAlignment(int type)
{
    moveByAnchorChange([&] { setAnchorAlignment(type); });
}

void Sprite::relocateAnchor(const Anchor& anchor)
{
    moveByAnchorChange([&] { setAnchor(anchor); });
}

// Children are placed relative to the sprite's location, so each is moved back by the shift. If
// the sprite goes from 100 to 116, a child at 5 goes to -11 and still lands at 105 when no scale
// or rotation is involved.
void Sprite::relocateAnchorWithChildren(const Anchor& anchor)
{
    const PointF delta = moveByAnchorChange([&] { setAnchor(anchor); });
    for (GameNode* child = getFirstChild(); child; child = child->getSibling()) {
        child->setX(child->getX() - delta.x);
        child->setY(child->getY() - delta.y);
    }
}

// Compares the translation part of the local matrix (m2 and m5) before and after the change and
// moves the sprite by the difference. If m2 goes from 40 to 52, x drops by 12. Both updateMatrix
// calls are needed: without them the cached matrix could be stale and the difference wrong.
template <typename F> void Sprite::keepPlaceWhilePivotChanges(F change)
{
    updateMatrix();
    const float oldX = getLocalToParent().m2;
    const float oldY = getLocalToParent().m5;
    change();
    updateMatrix();
    setLocation(getX() + oldX - getLocalToParent().m2, getY() + oldY - getLocalToParent().m5);
}

void Sprite::relocatePivotAlignment(int type)
{
    keepPlaceWhilePivotChanges([&] { setPivotAlignment(type); });
}

void Sprite::relocatePivot(const Anchor& pivot)
{
    keepPlaceWhilePivotChanges([&] { setPivot(pivot); });
}

// ----- Image and frames ------------------------------------------------------------------------

void Sprite::setImage(std::shared_ptr<Image> image)
{
    if (image == m_image)
        return;
    // The old image lives until the call ends: its frame may still be the one shown.
    std::shared_ptr<Image> old = std::move(m_image);
    m_image = std::move(image);
    setImageFrame(m_image ? m_image->getFrame(0) : nullptr);
    // setImageFrame returns early when the frame is the same as before, for example none both
    // times, so the size is brought up to date here as well.
    if (m_autoSize)
        sizeToImage();
    // Frame 0 is already showing; this sets m_currentFrame back to 0 if the old image was on
    // another frame.
    setFrame(0);
}

// The index is remembered even without an image, but a later setImage starts again at 0. It is
// passed to the image without a range check here.
void Sprite::setFrame(int index)
{
    if (index == m_currentFrame)
        return;
    m_currentFrame = index;
    if (m_image)
        setImageFrame(m_image->getFrame(index));
}

void Sprite::setImageFrame(std::shared_ptr<ImageFrame> frame)
{
    if (frame == getImageFrame())
        return;
    GraphicsSettings::setImageFrame(std::move(frame));
    if (m_autoSize)
        sizeToImage();
}

void Sprite::sizeToImage()
{
    setSize(static_cast<float>(getFrameWidth()), static_cast<float>(getFrameHeight()));
}

// Shows the current frame again and takes its full size, whether or not automatic sizing is on.
// This differs from sizeToImage, which uses the frame width and height from the graphics settings.
void Sprite::resetQuadToFrame()
{
    if (m_image)
        setImageFrame(m_image->getFrame(m_currentFrame));
    const std::shared_ptr<ImageFrame>& frame = getImageFrame();
    const PointI full = frame ? frame->getFullSize() : PointI{};
    setSize(static_cast<float>(full.x), static_cast<float>(full.y));
}

// A sprite without an image counts as having one frame.
int Sprite::getFrameCount() const
{
    return m_image ? m_image->getFrameCount() : 1;
}

// ----- Tooltip, events, clip -------------------------------------------------------------------

void Sprite::setTooltip(const utf8string& text)
{
    if (text.empty()) {
        m_tooltip.reset();
        return;
    }
    if (!m_tooltip)
        m_tooltip = std::make_shared<utf8string>(text);
    else
        *m_tooltip = text;
}

void Sprite::setTooltipById(const utf8string& key)
{
    const SceneHost& host = sceneHost();
    // Without a text source the present tooltip stays. With one, an id that has no text yields an
    // empty string and so removes the tooltip.
    if (host.getText)
        setTooltip(host.getText(key));
}

utf8string Sprite::getTooltip() const
{
    return m_tooltip ? *m_tooltip : utf8string();
}

// Reads "target" from the sprite's Lua table at the time of the event, so a script may change it
// between events. A sprite without a Lua table fires nothing.
void Sprite::fireEvent(const char* name)
{
    const LuaVar& table = getLuaObject();
    if (!table.isTable())
        return;
    const LuaVar target = LuaTableRef(table, "target").toLuaVar();
    callHook(name, target);
}

void Sprite::setClipRect(const RectF& rect)
{
    if (!m_clipShape)
        m_clipShape = std::make_shared<ClipShape>();
    m_clipShape->setRect(rect);
}

// ----- Debug text ------------------------------------------------------------------------------

utf8string Sprite::toString() const
{
    const float x = getX();
    const float y = getY();
    // Scripts set the size and place: the text shows any number without overflowing.
    const int w = LuaIndexing::truncateToInt(getWidth());
    const int h = LuaIndexing::truncateToInt(getHeight());
    char text[160];
    // Whole coordinates are printed without decimals, as in "10,20 32x32 a=1.0 "; if either has a
    // fraction, both get one decimal, as in "10.5,20.0 32x32 a=1.0 ". The size is cut to whole
    // numbers in both forms.
    if (x == std::floor(x) && y == std::floor(y))
        std::snprintf(text, sizeof text, "%d,%d %dx%d %s=%.1f ", LuaIndexing::truncateToInt(x),
                      LuaIndexing::truncateToInt(y), w, h, "a", getAlpha());
    else
        std::snprintf(text, sizeof text, "%.1f,%.1f %dx%d %s=%.1f ", x, y, w, h, "a", getAlpha());
    return GameNode::toString() + text;
}

} // namespace Ovra
