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

constexpr float kEpsilon = 0.001f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kDegreesToRadians = 0.017453292f;

struct FlagName
{
    const char* name;
    uint32_t bit;
};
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

const char* const GraphicsSettings::DrawStyleNames[] = {"image", "color", "lines", nullptr};
const char* const GraphicsSettings::FlipNames[] = {"none", "horizontal", "vertical", "both", nullptr};

GraphicsSettings::GraphicsSettings(const GraphicsSettings& other)
    : Interface(other), m_skewX(other.m_skewX), m_skewY(other.m_skewY), m_scaleX(other.m_scaleX),
      m_scaleY(other.m_scaleY), m_rotation(other.m_rotation), m_anchor(other.m_anchor),
      m_pivot(other.m_pivot), m_linkPivot(other.m_linkPivot), m_localToParent(other.m_localToParent),
      m_parentToLocal(other.m_parentToLocal), m_hasTransform(other.m_hasTransform), m_matrixDirty(true),
      m_color(other.m_color), m_tileRect(other.m_tileRect), m_flipBits(other.m_flipBits),
      m_blendMode(other.m_blendMode), m_imageFrame(other.m_imageFrame), m_flags(other.m_flags),
      m_drawStyle(other.m_drawStyle), m_shader(other.m_shader)
{}

void GraphicsSettings::copyFrom(const GraphicsSettings& other)
{
    if (&other != this) {
        m_color = other.m_color;
        m_tileRect = other.m_tileRect;
        m_flipBits = other.m_flipBits;
        m_blendMode = other.m_blendMode;
        setImageFrame(other.m_imageFrame);
        m_shader = other.m_shader;
        m_skewX = other.m_skewX;
        m_skewY = other.m_skewY;
        m_scaleX = other.m_scaleX;
        m_scaleY = other.m_scaleY;
        m_rotation = other.m_rotation;
        m_anchor = other.m_anchor;
        m_pivot = other.m_pivot;
        m_linkPivot = other.m_linkPivot;
        m_flags = other.m_flags;
        m_drawStyle = other.m_drawStyle;
    }
    m_matrixDirty = true;
}

void GraphicsSettings::reset()
{
    const bool anchorRound = m_anchor.roundDown;
    const bool pivotRound = m_pivot.roundDown;
    m_skewX = m_skewY = 0.0f;
    m_scaleX = m_scaleY = 1.0f;
    m_rotation = 0.0f;
    m_anchor = Anchor();
    m_anchor.roundDown = anchorRound;
    m_pivot = Anchor();
    m_pivot.roundDown = pivotRound;
    m_linkPivot = true;
    m_localToParent = Matrix3x3::Identity;
    m_parentToLocal = Matrix3x3::Identity;
    m_hasTransform = false;
    m_color = Color::White;
    m_tileRect = RectF{0.0f, 0.0f, 1.0f, 1.0f};
    m_flipBits = 0;
    m_blendMode = 0;
    m_imageFrame.reset();
    m_flags = DefaultFlags;
    m_drawStyle = DrawImage;
    m_shader.reset();
    m_matrixDirty = true;
}

void GraphicsSettings::setColor(const Color& color)
{
    m_color.r = color.r;
    m_color.g = color.g;
    m_color.b = color.b;
    m_color.updatePacked();
}

void GraphicsSettings::setColorPacked(uint32_t argb)
{
    m_color.setPacked(argb);
}

void GraphicsSettings::setColor32(const Color& color)
{
    m_color = color;
}

void GraphicsSettings::setAlpha(float alpha)
{
    m_color.a = alpha;
    m_color.updatePacked();
}

void GraphicsSettings::setTileRect(const RectF& rect)
{
    m_tileRect = rect;
}

void GraphicsSettings::setFlipHorizontal(bool on)
{
    m_flipBits = on ? (m_flipBits | FlipHorizontal) : (m_flipBits & ~FlipHorizontal);
}

void GraphicsSettings::setFlipVertical(bool on)
{
    m_flipBits = on ? (m_flipBits | FlipVertical) : (m_flipBits & ~FlipVertical);
}

void GraphicsSettings::setBlendMode(int mode)
{
    m_blendMode = mode;
}

void GraphicsSettings::setImageFrame(std::shared_ptr<ImageFrame> frame)
{
    m_imageFrame = std::move(frame);
}

int GraphicsSettings::getFrameWidth() const
{
    return m_imageFrame ? m_imageFrame->getSize().x : 0;
}

int GraphicsSettings::getFrameHeight() const
{
    return m_imageFrame ? m_imageFrame->getSize().y : 0;
}

void GraphicsSettings::updateMatrix()
{
    if (!m_matrixDirty)
        return;
    const float x = getTransformX();
    const float y = getTransformY();
    m_builtX = x;
    m_builtY = y;
    m_hasTransform = std::fabs(x) > kEpsilon || std::fabs(y) > kEpsilon || std::fabs(m_skewX) > kEpsilon ||
                     std::fabs(m_skewY) > kEpsilon || std::fabs(m_scaleX - 1.0f) > kEpsilon ||
                     std::fabs(m_scaleY - 1.0f) > kEpsilon ||
                     std::fabs(floatMod(m_rotation, kTwoPi)) > kEpsilon;
    if (m_hasTransform) {
        const PointF p{m_pivot.x - m_anchor.x, m_pivot.y - m_anchor.y};
        m_localToParent.setTransform(p, x, y, m_rotation, m_scaleX, m_scaleY, m_skewX, m_skewY);
        m_parentToLocal.setInverseTransform(p, x, y, m_rotation, m_scaleX, m_scaleY, m_skewX, m_skewY);
    } else {
        m_localToParent = Matrix3x3::Identity;
        m_parentToLocal = Matrix3x3::Identity;
    }
    m_matrixDirty = false;
}

void GraphicsSettings::adoptMatrix(const GraphicsSettings& other, float x, float y)
{
    if (&other == this || other.m_matrixDirty || other.m_builtX != x || other.m_builtY != y)
        return;
    m_localToParent = other.m_localToParent;
    m_parentToLocal = other.m_parentToLocal;
    m_hasTransform = other.m_hasTransform;
    m_builtX = other.m_builtX;
    m_builtY = other.m_builtY;
    m_matrixDirty = false;
}

void GraphicsSettings::recomputeAnchorPoints(float width, float height, bool pivotToo)
{
    m_anchor.computeOffset(width, height);
    if (pivotToo)
        m_pivot.computeOffset(width, height);
    m_matrixDirty = true;
}

bool GraphicsSettings::hasTransform()
{
    updateMatrix();
    return m_hasTransform;
}

bool GraphicsSettings::applyLocalTransform(Matrix3x3& m)
{
    bool changed = false;
    if (hasTransform()) {
        m *= m_localToParent;
        changed = true;
    }
    if (std::fabs(m_anchor.x) > kEpsilon || std::fabs(m_anchor.y) > kEpsilon) {
        Matrix3x3 translation;
        translation.m2 = -m_anchor.x;
        translation.m5 = -m_anchor.y;
        m *= translation;
        changed = true;
    }
    return changed;
}

void GraphicsSettings::setSkewX(float skew)
{
    if (skew != m_skewX) {
        m_skewX = skew;
        m_matrixDirty = true;
    }
}

void GraphicsSettings::setSkewY(float skew)
{
    if (skew != m_skewY) {
        m_skewY = skew;
        m_matrixDirty = true;
    }
}

void GraphicsSettings::setScaleX(float scale)
{
    if (scale != m_scaleX) {
        m_scaleX = scale;
        m_matrixDirty = true;
    }
}

void GraphicsSettings::setScaleY(float scale)
{
    if (scale != m_scaleY) {
        m_scaleY = scale;
        m_matrixDirty = true;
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

void GraphicsSettings::setRotation(float radians)
{
    if (radians != m_rotation) {
        m_rotation = radians;
        m_matrixDirty = true;
    }
}

void GraphicsSettings::setAnchorAlignment(int type)
{
    m_matrixDirty = true;
    const float w = static_cast<float>(getFrameWidth());
    const float h = static_cast<float>(getFrameHeight());
    m_anchor.type = type;
    m_anchor.computeOffset(w, h);
    if (m_linkPivot) {
        m_pivot.type = type;
        m_pivot.computeOffset(w, h);
    }
}

void GraphicsSettings::setAnchor(const Anchor& anchor)
{
    if (sameAnchor(anchor, m_anchor))
        return;
    m_anchor = anchor;
    m_matrixDirty = true;
    if (m_linkPivot)
        m_pivot = anchor;
}

void GraphicsSettings::setAnchorPoint(float x, float y)
{
    if (m_anchor.type == Anchor::Custom && m_anchor.x == x && m_anchor.y == y)
        return;
    m_anchor = customAnchor(x, y, m_anchor.roundDown);
    m_matrixDirty = true;
    if (m_linkPivot)
        m_pivot = customAnchor(x, y, m_pivot.roundDown);
}

void GraphicsSettings::setPivotAlignment(int type)
{
    m_matrixDirty = true;
    m_pivot.type = type;
    m_pivot.computeOffset(static_cast<float>(getFrameWidth()), static_cast<float>(getFrameHeight()));
    m_linkPivot = false;
}

void GraphicsSettings::setPivot(const Anchor& pivot)
{
    if (!m_linkPivot && sameAnchor(pivot, m_pivot))
        return;
    m_linkPivot = false;
    m_pivot = pivot;
    m_matrixDirty = true;
}

void GraphicsSettings::setPivotPoint(float x, float y)
{
    if (!m_linkPivot && m_pivot.type == Anchor::Custom && m_pivot.x == x && m_pivot.y == y)
        return;
    m_linkPivot = false;
    m_pivot = customAnchor(x, y, m_pivot.roundDown);
    m_matrixDirty = true;
}

void GraphicsSettings::readSetup(const LuaVar& desc)
{
    if (!desc.isTable())
        return;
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
    if (readColor("color32", color))
        setColor32(color);
    float number = 0.0f;
    if (desc.readFloat("alpha", number))
        setAlpha(number);
    if (readColor("color", color))
        setColor(color);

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
        RectF rect = m_tileRect;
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
        m_drawStyle = style;

    for (const FlagName& entry : kFlagNames)
        if (desc.readBool(entry.name, flag))
            setFlag(entry.bit, flag);
    m_matrixDirty = true;
}

void GraphicsSettings::writeSetup(LuaVar& desc) const
{
    if (m_anchor.type != Anchor::TopLeft)
        anchorToLuaCompact(m_anchor, desc["anchor"]);
    if (m_pivot.type != Anchor::TopLeft)
        anchorToLuaCompact(m_pivot, desc["pivot"]);
    if (m_linkPivot)
        desc["linkPivot"] = true;
    if (m_skewX != 0.0f)
        desc["skewX"] = m_skewX;
    if (m_skewY != 0.0f)
        desc["skewY"] = m_skewY;
    if (m_rotation != 0.0f)
        desc["rotation"] = m_rotation / kDegreesToRadians;
    if (m_blendMode > 0 && m_blendMode <= Renderer::BlendBuffer)
        desc["blendMode"] = Renderer::BlendModeNames[m_blendMode];
    if (m_drawStyle > 0 && m_drawStyle <= DrawLines)
        desc["draw"] = DrawStyleNames[m_drawStyle];
    for (const FlagName& entry : kFlagNames) {
        const bool defaultOn = (DefaultFlags & entry.bit) != 0;
        if (hasFlag(entry.bit) != defaultOn)
            desc[entry.name] = !defaultOn;
    }
    if (m_color.r != 1.0f || m_color.g != 1.0f || m_color.b != 1.0f) {
        LuaVar table = LuaVar::newTable(desc.getState());
        colorToLua(m_color, table);
        desc["color"] = table;
    } else if (m_color.a != 1.0f) {
        desc["alpha"] = m_color.a;
    }
    if (m_scaleX == m_scaleY) {
        if (m_scaleX != 1.0f)
            desc["scale"] = m_scaleX;
    } else {
        if (m_scaleX != 1.0f)
            desc["scaleX"] = m_scaleX;
        if (m_scaleY != 1.0f)
            desc["scaleY"] = m_scaleY;
    }
    if (m_flipBits & FlipHorizontal)
        desc["flip"] = (m_flipBits & FlipVertical) ? "both" : "horizontal";
    else if (m_flipBits & FlipVertical)
        desc["flip"] = "vertical";
}

} // namespace Ovra
