// GraphicsSettings: setters, the lazy matrix pair and the description reader and writer.
#include "render/GraphicsSettings.h"

#include "core/MathUtil.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaValueTypes.h"
#include "lua/LuaVar.h"
#include "render/ImageFrame.h"
#include "render/Renderer.h"
#include "render/Shader.h"

#include <cmath>

namespace Ovra {

namespace {

// Holds a drawable's look and local transform: setters change plain values, and the matrices are
// worked out from them on the next read. Changes to the shape (skew, scale, rotation, anchor,
// pivot) go through markShapeDirty. updateMatrix then refreshes localToParent and a cached
// pure-move form, while getParentToLocal builds the inverse separately. The transform is split in
// two: localToParent turns and scales about the pivot, and the shift by minus the anchor is added
// when the matrix is applied. readSetup feeds a Lua table through the same setters, and writeSetup
// stores settings under keys that readSetup understands.
constexpr float kEpsilon = 0.001f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kDegreesToRadians = 0.017453292f;

struct FlagName
{
    const char* name;
    uint32_t bit;
};
// Reader and writer both walk this table, so one row here makes a flag work in both directions.
const FlagName kFlagNames[] = {
    {"ignoreParentsColor", GraphicsSettings::IgnoreParentsColor},
    {"ignoreParentsAlpha", GraphicsSettings::IgnoreParentsAlpha},
    {"ignoreParentsTransform", GraphicsSettings::IgnoreParentsTransform},
    {"colorChildren", GraphicsSettings::ColorChildren},
    {"alphaChildren", GraphicsSettings::AlphaChildren},
    {"transformChildren", GraphicsSettings::TransformChildren},
    {"roundPos", GraphicsSettings::RoundPos},
    {"useAlpha", GraphicsSettings::UseAlpha},
};

// Offsets count only for custom anchors; for the other types computeOffset derives x and y from a
// size, so an equal type is enough. roundDown is not compared.
bool sameAnchor(const Anchor& a, const Anchor& b)
{
    return a.type == b.type && (a.type != Anchor::Custom || (a.x == b.x && a.y == b.y));
}

Anchor customAnchor(float x, float y, bool roundDown)
{
    Anchor anchor;
    anchor.type = Anchor::Custom;
    anchor.x = x;
    anchor.y = y;
    anchor.roundDown = roundDown;
    return anchor;
}

} // namespace

// The position of a name is the stored draw style: readSetup saves the index as it is and
// writeSetup looks the name up by it. Reordering the list changes what existing descriptions mean.
const char* const GraphicsSettings::DrawStyleNames[] = {"image", "color", "lines", nullptr};
// readSetup tests these positions by number: 1 and 3 flip horizontally, 2 and 3 vertically, and 0
// clears both.
const char* const GraphicsSettings::FlipNames[] = {"none", "horizontal", "vertical", "both", nullptr};

GraphicsSettings::GraphicsSettings(const GraphicsSettings& other)
    : Interface(other), m_v(other.m_v), m_imageFrame(other.m_imageFrame), m_shader(other.m_shader)
{
    // The copy's matrices are built again on the next read.
    m_v.matrixDirty = true;
    // m_parentToLocal is not copied at all, so inverseDirty has to be set here, or
    // getParentToLocal could hand out a matrix that was never built for this object.
    m_v.shapeDirty = true;
    m_v.inverseDirty = true;
    m_v.shapeBuilt = false;
    m_v.builtX = 0.0f;
    m_v.builtY = 0.0f;
}

// Takes over the settings but none of the built matrices, which also depend on this object's own
// position. The shape is therefore marked dirty at the end, even when an object is copied onto
// itself.
void GraphicsSettings::copyFrom(const GraphicsSettings& other)
{
    if (&other != this) {
        m_v.color = other.m_v.color;
        m_v.tileRect = other.m_v.tileRect;
        m_v.unitTile = other.m_v.unitTile;
        m_v.flipBits = other.m_v.flipBits;
        m_v.blendMode = other.m_v.blendMode;
        // Assigning an equal shared pointer still counts it up and down: a context loading
        // sprite after sprite of one image skips that.
        if (m_imageFrame != other.m_imageFrame)
            setImageFrame(other.m_imageFrame);
        if (m_shader != other.m_shader)
            m_shader = other.m_shader;
        m_v.skewX = other.m_v.skewX;
        m_v.skewY = other.m_v.skewY;
        m_v.scaleX = other.m_v.scaleX;
        m_v.scaleY = other.m_v.scaleY;
        m_v.rotation = other.m_v.rotation;
        m_v.anchor = other.m_v.anchor;
        m_v.pivot = other.m_v.pivot;
        m_v.linkPivot = other.m_v.linkPivot;
        m_v.flags = other.m_v.flags;
        m_v.drawStyle = other.m_v.drawStyle;
    }
    markShapeDirty();
}

void GraphicsSettings::reset()
{
    // The rounding choice of anchor and pivot outlives a reset; everything else about them returns
    // to the defaults.
    const bool anchorRound = m_v.anchor.roundDown;
    const bool pivotRound = m_v.pivot.roundDown;
    m_v.skewX = m_v.skewY = 0.0f;
    m_v.scaleX = m_v.scaleY = 1.0f;
    m_v.rotation = 0.0f;
    m_v.anchor = Anchor();
    m_v.anchor.roundDown = anchorRound;
    m_v.pivot = Anchor();
    m_v.pivot.roundDown = pivotRound;
    m_v.linkPivot = true;
    m_v.localToParent = Matrix3x3::Identity;
    m_parentToLocal = Matrix3x3::Identity;
    m_v.hasTransform = false;
    m_v.shapeBuilt = false;
    m_v.color = Color::White;
    m_v.tileRect = RectF{0.0f, 0.0f, 1.0f, 1.0f};
    m_v.unitTile = true;
    m_v.flipBits = 0;
    m_v.blendMode = 0;
    m_imageFrame.reset();
    m_v.flags = DefaultFlags;
    m_v.drawStyle = DrawImage;
    m_shader.reset();
    markShapeDirty();
}

// Replaces red, green and blue and leaves the alpha alone, unlike setColor32, which takes all
// four. The packed form is a second copy of the channels that drawing reads, so it must be
// refreshed after every change of a channel.
void GraphicsSettings::setColor(const Color& color)
{
    m_v.color.r = color.r;
    m_v.color.g = color.g;
    m_v.color.b = color.b;
    m_v.color.updatePacked();
}

void GraphicsSettings::setColorPacked(uint32_t argb)
{
    m_v.color.setPacked(argb);
}

void GraphicsSettings::setColor32(const Color& color)
{
    // The packed value comes along with the channels and is not recomputed, so the caller must
    // pass a colour whose packed form is current; readSetup calls updatePacked for that reason.
    m_v.color = color;
}

void GraphicsSettings::setAlpha(float alpha)
{
    m_v.color.a = alpha;
    m_v.color.updatePacked();
}

void GraphicsSettings::setTileRect(const RectF& rect)
{
    m_v.tileRect = rect;
    // unitTile mirrors tileRect and must change together with it, as it does in copyFrom and
    // reset. The comparison is exact, so a rectangle that is only nearly the unit one still counts
    // as tiled.
    m_v.unitTile = rect == RectF{0.0f, 0.0f, 1.0f, 1.0f};
}

void GraphicsSettings::setFlipHorizontal(bool on)
{
    m_v.flipBits = on ? (m_v.flipBits | FlipHorizontal) : (m_v.flipBits & ~FlipHorizontal);
}

void GraphicsSettings::setFlipVertical(bool on)
{
    m_v.flipBits = on ? (m_v.flipBits | FlipVertical) : (m_v.flipBits & ~FlipVertical);
}

void GraphicsSettings::setBlendMode(int mode)
{
    m_v.blendMode = mode;
}

void GraphicsSettings::setImageFrame(std::shared_ptr<ImageFrame> frame)
{
    m_imageFrame = std::move(frame);
}

// Without a frame the size is 0, and the alignment setters then compute their offsets from a size
// of zero.
int GraphicsSettings::getFrameWidth() const
{
    return m_imageFrame ? m_imageFrame->getSize().x : 0;
}

int GraphicsSettings::getFrameHeight() const
{
    return m_imageFrame ? m_imageFrame->getSize().y : 0;
}

// Rebuilds only what changed. A dirty shape refreshes the flags derived from it and forces a full
// build; if only the position changed, the four shape entries of the matrix stay and just the
// translation is written.
void GraphicsSettings::updateMatrix()
{
    if (!m_v.matrixDirty)
        return;
    const float x = getTransformX();
    const float y = getTransformY();
    if (m_v.shapeDirty) {
        // Two tests of differing strictness. With scaleX at 1.0005 the difference of 0.0005 is
        // below kEpsilon, so shapeTransform is false, yet plainShape is false too. At the origin
        // such a shape becomes the identity, but at x = 5 it goes through the matrix builder with
        // its exact scale. The rotation is reduced by full turns first, so whole turns count as
        // none.
        m_v.shapeTransform = std::fabs(m_v.skewX) > kEpsilon || std::fabs(m_v.skewY) > kEpsilon ||
                             std::fabs(m_v.scaleX - 1.0f) > kEpsilon ||
                             std::fabs(m_v.scaleY - 1.0f) > kEpsilon ||
                             std::fabs(floatMod(m_v.rotation, kTwoPi)) > kEpsilon;
        // The shape the matrix builder makes a pure translation of.
        m_v.plainShape = m_v.rotation == 0.0f && m_v.skewX == 0.0f && m_v.skewY == 0.0f &&
                         m_v.scaleX == 1.0f && m_v.scaleY == 1.0f;
        // Cached for cacheMove, so any change of the anchor has to mark the shape dirty or the
        // cached move keeps the old shift.
        m_v.anchorShift = std::fabs(m_v.anchor.x) > kEpsilon || std::fabs(m_v.anchor.y) > kEpsilon;
        m_v.shapeBuilt = false;
        m_v.shapeDirty = false;
    }
    m_v.builtX = x;
    m_v.builtY = y;
    m_v.hasTransform = std::fabs(x) > kEpsilon || std::fabs(y) > kEpsilon || m_v.shapeTransform;
    if (!m_v.hasTransform) {
        m_v.localToParent = Matrix3x3::Identity;
        // The identity has just overwritten the shape entries. Were shapeBuilt left true, the next
        // move would take the translation shortcut on top of them and lose the shape.
        m_v.shapeBuilt = false;
        cacheMove(0.0f, 0.0f);
    } else if (m_v.plainShape) {
        // Built once as the identity; a move after that writes the translation alone.
        if (!m_v.shapeBuilt) {
            m_v.localToParent = Matrix3x3::Identity;
            m_v.shapeBuilt = true;
        }
        m_v.localToParent.m2 = x;
        m_v.localToParent.m5 = y;
        cacheMove(x, y);
    } else {
        // The pivot is measured from the anchor, because points reach this matrix with the anchor
        // already subtracted.
        const PointF p{m_v.pivot.x - m_v.anchor.x, m_v.pivot.y - m_v.anchor.y};
        if (m_v.shapeBuilt) {
            // Only the owner moved: the translation as the builder computes it, without the
            // sines and cosines of the rest.
            Matrix3x3& m = m_v.localToParent;
            // Chosen so that the pivot stays put under the shape. For a half turn with p = (10,
            // 0), m0 is -1 and m2 becomes x + 10 + 10 = x + 20; the point (10, 0) then lands on
            // -10 + x + 20 = x + 10, where a plain move would put it.
            m.m2 = x + p.x - (m.m0 * p.x + m.m1 * p.y);
            m.m5 = y + p.y - (m.m3 * p.x + m.m4 * p.y);
        } else {
            m_v.localToParent.setTransform(p, x, y, m_v.rotation, m_v.scaleX, m_v.scaleY, m_v.skewX,
                                           m_v.skewY);
            m_v.shapeBuilt = true;
        }
        cacheShapedMove();
    }
    // The inverse is wanted for hit tests only, far less often than the matrix: built on demand.
    m_v.inverseDirty = true;
    m_v.matrixDirty = false;
}

// Inverts localToParent alone, without the anchor shift, so a parent point comes back relative to
// the anchor. Logically const: only cached values change.
const Matrix3x3& GraphicsSettings::getParentToLocal() const
{
    if (m_v.matrixDirty || m_v.inverseDirty) {
        auto* self = const_cast<GraphicsSettings*>(this);
        // Has to run before the inverse is built, since it sets builtX, builtY and hasTransform,
        // and before inverseDirty is cleared, since a rebuild sets that flag again. Using the
        // built position keeps the inverse paired with the matrix it undoes.
        self->updateMatrix();
        if (m_v.hasTransform) {
            const PointF p{m_v.pivot.x - m_v.anchor.x, m_v.pivot.y - m_v.anchor.y};
            self->m_parentToLocal.setInverseTransform(p, m_v.builtX, m_v.builtY, m_v.rotation, m_v.scaleX,
                                                      m_v.scaleY, m_v.skewX, m_v.skewY);
        } else {
            self->m_parentToLocal = Matrix3x3::Identity;
        }
        self->m_v.inverseDirty = false;
    }
    return m_parentToLocal;
}

void GraphicsSettings::recomputeAnchorPoints(float width, float height, bool pivotToo)
{
    m_v.anchor.computeOffset(width, height);
    if (pivotToo)
        m_v.pivot.computeOffset(width, height);
    markShapeDirty();
}

bool GraphicsSettings::hasTransform()
{
    updateMatrix();
    return m_v.hasTransform;
}

bool GraphicsSettings::applyLocalTransform(Matrix3x3& m)
{
    return applyLocalTransform(m, false);
}

// With fromIdentity the caller promises that m is the identity, which lets the product become a
// plain copy. The promise matters even without a transform, as m is then left as it is and the
// anchor step reads it. Returns false when m was not changed.
bool GraphicsSettings::applyLocalTransform(Matrix3x3& m, bool fromIdentity)
{
    bool changed = false;
    if (m_v.matrixDirty ? hasTransform() : m_v.hasTransform) {
        if (fromIdentity)
            m = m_v.localToParent;
        else
            m *= m_v.localToParent;
        changed = true;
    }
    if (std::fabs(m_v.anchor.x) > kEpsilon || std::fabs(m_v.anchor.y) > kEpsilon) {
        // m times a translation by minus the anchor, as the full product computes it.
        const float tx = -m_v.anchor.x;
        const float ty = -m_v.anchor.y;
        // With an identity m moved to (100, 50) and an anchor of (16, 8), m2 becomes -16 + 100 =
        // 84 and m5 becomes -8 + 50 = 42, so the anchor point itself lands on (100, 50). Each line
        // reads only its own row, so updating in place is fine.
        m.m2 = m.m0 * tx + m.m1 * ty + m.m2;
        m.m5 = m.m3 * tx + m.m4 * ty + m.m5;
        m.m8 = m.m6 * tx + m.m7 * ty + m.m8;
        changed = true;
    }
    return changed;
}

// Stores the m2 and m5 that applyLocalTransform would give an identity matrix. The terms are kept
// in the same order so both routes round alike; change one and the other has to follow.
void GraphicsSettings::cacheMove(float m2, float m5)
{
    // The translation's other entries are the identity's: 1 on the diagonal, 0 beside it.
    if (m_v.anchorShift) {
        const float tx = -m_v.anchor.x;
        const float ty = -m_v.anchor.y;
        m2 = 1.0f * tx + 0.0f * ty + m2;
        m5 = 0.0f * tx + 1.0f * ty + m5;
    }
    m_v.moveOnly = true;
    m_v.moveX = m2;
    m_v.moveY = m5;
}

void GraphicsSettings::cacheShapedMove()
{
    // A shape that rounds back to a translation (a full turn) still only moves.
    const Matrix3x3& l = m_v.localToParent;
    if (l.m0 != 1.0f || l.m4 != 1.0f || l.m1 != 0.0f || l.m3 != 0.0f) {
        // moveX and moveY keep their old values here, so they mean something only while moveOnly
        // is true.
        m_v.moveOnly = false;
        return;
    }
    cacheMove(l.m2, l.m5);
}

// Like the other shape setters, ignores an equal value so that the built matrix survives repeated
// writes of the same number.
void GraphicsSettings::setSkewX(float skew)
{
    if (skew != m_v.skewX) {
        m_v.skewX = skew;
        markShapeDirty();
    }
}

void GraphicsSettings::setSkewY(float skew)
{
    if (skew != m_v.skewY) {
        m_v.skewY = skew;
        markShapeDirty();
    }
}

void GraphicsSettings::setScaleX(float scale)
{
    if (scale != m_v.scaleX) {
        m_v.scaleX = scale;
        markShapeDirty();
    }
}

void GraphicsSettings::setScaleY(float scale)
{
    if (scale != m_v.scaleY) {
        m_v.scaleY = scale;
        markShapeDirty();
    }
}

void GraphicsSettings::setScale(const PointF& scale)
{
    setScaleX(scale.x);
    setScaleY(scale.y);
}

void GraphicsSettings::setScale(float scale)
{
    setScaleX(scale);
    setScaleY(scale);
}

// Kept as given, in radians and not wrapped to one turn; only the description works in degrees.
void GraphicsSettings::setRotation(float radians)
{
    if (radians != m_v.rotation) {
        m_v.rotation = radians;
        markShapeDirty();
    }
}

// Offsets come from the current frame's size, so they do not follow a later change of frame until
// recomputeAnchorPoints or another alignment call. A linked pivot takes the same type.
void GraphicsSettings::setAnchorAlignment(int type)
{
    markShapeDirty();
    const float w = static_cast<float>(getFrameWidth());
    const float h = static_cast<float>(getFrameHeight());
    m_v.anchor.type = type;
    m_v.anchor.computeOffset(w, h);
    if (m_v.linkPivot) {
        m_v.pivot.type = type;
        m_v.pivot.computeOffset(w, h);
    }
}

// Copies the offsets as they come, without computing them from the frame. An equal anchor returns
// early and leaves a linked pivot untouched as well.
void GraphicsSettings::setAnchor(const Anchor& anchor)
{
    if (sameAnchor(anchor, m_v.anchor))
        return;
    m_v.anchor = anchor;
    markShapeDirty();
    if (m_v.linkPivot)
        m_v.pivot = anchor;
}

void GraphicsSettings::setAnchorPoint(float x, float y)
{
    if (m_v.anchor.type == Anchor::Custom && m_v.anchor.x == x && m_v.anchor.y == y)
        return;
    m_v.anchor = customAnchor(x, y, m_v.anchor.roundDown);
    markShapeDirty();
    if (m_v.linkPivot)
        m_v.pivot = customAnchor(x, y, m_v.pivot.roundDown);
}

void GraphicsSettings::setPivotAlignment(int type)
{
    markShapeDirty();
    m_v.pivot.type = type;
    m_v.pivot.computeOffset(static_cast<float>(getFrameWidth()), static_cast<float>(getFrameHeight()));
    m_v.linkPivot = false;
}

void GraphicsSettings::setPivot(const Anchor& pivot)
{
    // While the pivot is linked, even an equal value must go on, because setting a pivot also ends
    // the link to the anchor.
    if (!m_v.linkPivot && sameAnchor(pivot, m_v.pivot))
        return;
    m_v.linkPivot = false;
    m_v.pivot = pivot;
    markShapeDirty();
}

void GraphicsSettings::setPivotPoint(float x, float y)
{
    if (!m_v.linkPivot && m_v.pivot.type == Anchor::Custom && m_v.pivot.x == x && m_v.pivot.y == y)
        return;
    m_v.linkPivot = false;
    m_v.pivot = customAnchor(x, y, m_v.pivot.roundDown);
    markShapeDirty();
}

// Applies only the keys that are present; the rest keep their current values. Since later keys may
// override earlier ones, the order of the reads is part of the format.
void GraphicsSettings::readSetup(const LuaVar& desc)
{
    if (!desc.isTable())
        return;
    // Returns false and leaves the colour alone when the key holds no number, table or string.
    // Starting from white means that a channel colorFromLua does not set stays at 1.
    auto readColor = [&desc](const char* key, Color& color) {
        const LuaVar value = desc.getFirstOf(key);
        if (!value.isNumber() && !value.isTable() && !value.isString())
            return false;
        color = Color::White;
        colorFromLua(value, color);
        color.updatePacked();
        return true;
    };
    Color color;
    // From general to specific: color32 sets all four channels, alpha then replaces its alpha, and
    // color replaces only red, green and blue. A half-transparent color32 with alpha 0.25 and a
    // red color gives red at 0.25.
    if (readColor("color32", color))
        setColor32(color);
    float number = 0.0f;
    if (desc.readFloat("alpha", number))
        setAlpha(number);
    if (readColor("color", color))
        setColor(color);

    // The anchor goes first because a linked pivot follows it; an explicit pivot then overrides
    // that. linkPivot comes last, since setPivot clears the link and would undo an earlier true.
    const LuaVar anchor = desc.getFirstOf("anchorPoint|anchor");
    if (!anchor.isNil())
        setAnchor(anchorFromLua(anchor));
    const LuaVar pivot = desc.getFirstOf("pivotPoint|pivot");
    if (!pivot.isNil())
        setPivot(anchorFromLua(pivot));
    bool flag = false;
    if (desc.readBool("linkPivot", flag))
        setLinkPivot(flag);

    if (desc.readFloat("skewX", number))
        setSkewX(number);
    if (desc.readFloat("skewY", number))
        setSkewY(number);
    if (desc.readFloat("rotation", number))
        setRotation(number * kDegreesToRadians);

    // A number scales both axes, false counts as absent, and other values are read as a point. The
    // single-axis keys follow and win: scale 2 with scaleY 3 gives (2, 3).
    const LuaVar scale = desc.getFirstOf("scale");
    if (scale.isNumber()) {
        setScale(static_cast<float>(scale.toNumber()));
    } else if (!scale.isNil() && !(scale.isBoolean() && !scale.toBool())) {
        PointF point;
        pointFromLua(scale, point);
        setScale(point);
    }
    if (desc.readFloat("scaleX", number))
        setScaleX(number);
    if (desc.readFloat("scaleY", number))
        setScaleY(number);

    const LuaVar tile = desc.getFirstOf("tileRect");
    if (tile.isTable()) {
        // Starts from the current rectangle, so a part that rectFromLua does not write keeps its
        // value.
        RectF rect = m_v.tileRect;
        rectFromLua(tile, rect);
        setTileRect(rect);
    }

    const int flip = desc.readEnumIndex("flip", FlipNames);
    if (flip >= 0) {
        setFlipHorizontal(flip == 1 || flip == 3);
        setFlipVertical(flip == 2 || flip == 3);
    }
    const int blend = desc.readEnumIndex("blendMode", Renderer::BlendModeNames);
    if (blend >= 0)
        setBlendMode(blend);
    const int style = desc.readEnumIndex("draw", DrawStyleNames);
    if (style >= 0)
        m_v.drawStyle = style;

    for (const FlagName& entry : kFlagNames)
        if (desc.readBool(entry.name, flag))
            setFlag(entry.bit, flag);
    markShapeDirty();
}

void GraphicsSettings::writeSetup(LuaVar& desc) const
{
    if (m_v.anchor.type != Anchor::TopLeft)
        anchorToLuaCompact(m_v.anchor, desc["anchor"]);
    if (m_v.pivot.type != Anchor::TopLeft)
        anchorToLuaCompact(m_v.pivot, desc["pivot"]);
    // Needed beside a written pivot, because reading that pivot back ends the link.
    if (m_v.linkPivot)
        desc["linkPivot"] = true;
    if (m_v.skewX != 0.0f)
        desc["skewX"] = m_v.skewX;
    if (m_v.skewY != 0.0f)
        desc["skewY"] = m_v.skewY;
    if (m_v.rotation != 0.0f)
        desc["rotation"] = m_v.rotation / kDegreesToRadians;
    // Zero is the default and is left out; the upper bound keeps the index inside the name table.
    if (m_v.blendMode > 0 && m_v.blendMode <= Renderer::BlendBuffer)
        desc["blendMode"] = Renderer::BlendModeNames[m_v.blendMode];
    if (m_v.drawStyle > 0 && m_v.drawStyle <= DrawLines)
        desc["draw"] = DrawStyleNames[m_v.drawStyle];
    for (const FlagName& entry : kFlagNames) {
        // Only flags that differ from their default are written, and a differing flag can only
        // hold the opposite value.
        const bool defaultOn = (DefaultFlags & entry.bit) != 0;
        if (hasFlag(entry.bit) != defaultOn)
            desc[entry.name] = !defaultOn;
    }
    if (m_v.color.r != 1.0f || m_v.color.g != 1.0f || m_v.color.b != 1.0f) {
        LuaVar table = LuaVar::newTable(desc.getState());
        colorToLua(m_v.color, table);
        desc["color"] = table;
    } else if (m_v.color.a != 1.0f) {
        desc["alpha"] = m_v.color.a;
    }
    // Equal axes share one key, so (2, 2) is written as scale 2, while (2, 1) gives scaleX 2 alone
    // and (1, 1) nothing.
    if (m_v.scaleX == m_v.scaleY) {
        if (m_v.scaleX != 1.0f)
            desc["scale"] = m_v.scaleX;
    } else {
        if (m_v.scaleX != 1.0f)
            desc["scaleX"] = m_v.scaleX;
        if (m_v.scaleY != 1.0f)
            desc["scaleY"] = m_v.scaleY;
    }
    if (m_v.flipBits & FlipHorizontal)
        desc["flip"] = (m_v.flipBits & FlipVertical) ? "both" : "horizontal";
    else if (m_v.flipBits & FlipVertical)
        desc["flip"] = "vertical";
}

} // namespace Ovra
