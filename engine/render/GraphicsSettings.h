// GraphicsSettings: the drawing state a visible object carries (transform values, colour,
// tiling, flips, blend mode, draw style, frame, shader, inheritance flags) with the cached
// local-to-parent matrix built from them and the owner's position.
#pragma once

#include "core/Anchor.h"
#include "core/Color.h"
#include "core/Interface.h"
#include "core/Matrix3x3.h"
#include "core/Point.h"
#include "core/Rectangle.h"

#include <cstdint>
#include <memory>

namespace Ovra {

class ImageFrame;
class LuaVar;
class Shader;

class GraphicsSettings : public Interface
{
public:
    enum Flags : uint32_t
    {
        IgnoreParentsColor = 0x1,
        IgnoreParentsAlpha = 0x2,
        IgnoreParentsTransform = 0x4,
        ColorChildren = 0x200,
        AlphaChildren = 0x400,
        TransformChildren = 0x800,
        ShaderChildren = 0x2000,
        UseAlpha = 0x4000,
        RoundPos = 0x8000,
        IgnoreClip = 0x10000,
        DefaultFlags = AlphaChildren | TransformChildren | UseAlpha,
    };
    enum FlipBits : uint32_t
    {
        FlipHorizontal = 0x1,
        FlipVertical = 0x2,
    };
    enum DrawStyle
    {
        DrawImage = 0,
        DrawColor = 1,
        DrawLines = 2,
    };

    // Null-terminated name tables; a stored value is its name's position.
    static const char* const DrawStyleNames[];
    static const char* const FlipNames[];

    GraphicsSettings() = default;
    // Shares the other's frame and shader; the matrices are rebuilt on the next read.
    GraphicsSettings(const GraphicsSettings& other);
    GraphicsSettings& operator=(const GraphicsSettings&) = delete;
    ~GraphicsSettings() override = default;

    virtual void copyFrom(const GraphicsSettings& other);
    // Every field back to its default; only the anchor's and pivot's roundDown stay.
    virtual void reset();
    virtual void readSetup(const LuaVar& desc);
    // Writes only what differs from the defaults.
    virtual void writeSetup(LuaVar& desc) const;
    // Red, green and blue only; alpha stays.
    virtual void setColor(const Color& color);
    virtual void setColorPacked(uint32_t argb);
    // All four channels.
    virtual void setColor32(const Color& color);
    virtual void setAlpha(float alpha);
    virtual void setTileRect(const RectF& rect);
    virtual void setFlipHorizontal(bool on);
    virtual void setFlipVertical(bool on);
    virtual void setBlendMode(int mode);
    virtual void setImageFrame(std::shared_ptr<ImageFrame> frame);
    // 0 without a frame.
    virtual int getFrameWidth() const;
    virtual int getFrameHeight() const;
    virtual void updateMatrix();
    virtual bool hasTransform();
    // m = m * localToParent when there is a transform, then m = m * translation(-anchor) when
    // the anchor is off the origin; answers whether m changed.
    virtual bool applyLocalTransform(Matrix3x3& m);
    // The same for an m known to be the identity, which spares the product.
    bool applyLocalTransform(Matrix3x3& m, bool fromIdentity);
    // The own matrix and anchor applied to the identity, as a move by (x, y) with the same
    // arithmetic; false when they do more than move. Kept from the last matrix build: every
    // change of the matrix's inputs or the anchor marks the matrix dirty.
    bool localTranslation(float& x, float& y)
    {
        if (m_v.matrixDirty)
            updateMatrix();
        x = m_v.moveX;
        y = m_v.moveY;
        return m_v.moveOnly;
    }
    // The owner's position, which the matrix includes.
    virtual float getX() const = 0;
    virtual float getY() const = 0;
    // Where the matrix puts the owner: its position, unless the owner draws shifted from it
    // (a label moves its text by its font's padding).
    virtual float getTransformX() const { return getX(); }
    virtual float getTransformY() const { return getY(); }
    virtual void setSkewX(float skew);
    virtual void setSkewY(float skew);
    virtual void setScaleX(float scale);
    virtual void setScaleY(float scale);
    virtual PointF getScale() const { return {m_v.scaleX, m_v.scaleY}; }
    virtual void setScale(const PointF& scale);
    virtual void setScale(float scale);
    // Radians; positive turns clockwise on the y-down screen.
    virtual void setRotation(float radians);
    virtual void setAnchorAlignment(int type);
    virtual void setAnchor(const Anchor& anchor);
    virtual void setAnchorPoint(float x, float y);
    // Each of these unlinks the pivot from the anchor.
    virtual void setPivotAlignment(int type);
    virtual void setPivot(const Anchor& pivot);
    virtual void setPivotPoint(float x, float y);
    virtual bool isPivotLinked() const { return m_v.linkPivot; }
    virtual void setLinkPivot(bool linked) { m_v.linkPivot = linked; }

    float getSkewX() const { return m_v.skewX; }
    float getSkewY() const { return m_v.skewY; }
    float getScaleX() const { return m_v.scaleX; }
    float getScaleY() const { return m_v.scaleY; }
    float getRotation() const { return m_v.rotation; }
    const Anchor& getAnchor() const { return m_v.anchor; }
    const Anchor& getPivot() const { return m_v.pivot; }
    const Color& getColor() const { return m_v.color; }
    float getAlpha() const { return m_v.color.a; }
    const RectF& getTileRect() const { return m_v.tileRect; }
    // The tile rectangle is the unit square: the picture drawn once, untiled.
    bool hasUnitTile() const { return m_v.unitTile; }
    uint32_t getFlipBits() const { return m_v.flipBits; }
    bool isFlippedHorizontal() const { return (m_v.flipBits & FlipHorizontal) != 0; }
    bool isFlippedVertical() const { return (m_v.flipBits & FlipVertical) != 0; }
    int getBlendMode() const { return m_v.blendMode; }
    const std::shared_ptr<ImageFrame>& getImageFrame() const { return m_imageFrame; }
    const std::shared_ptr<Shader>& getShader() const { return m_shader; }
    void setShader(std::shared_ptr<Shader> shader) { m_shader = std::move(shader); }
    uint32_t getFlags() const { return m_v.flags; }
    bool hasFlag(uint32_t flag) const { return (m_v.flags & flag) != 0; }
    void setFlags(uint32_t flags) { m_v.flags = flags; }
    void setFlag(uint32_t flag, bool on) { m_v.flags = on ? (m_v.flags | flag) : (m_v.flags & ~flag); }
    int getDrawStyle() const { return m_v.drawStyle; }
    void setDrawStyle(int style) { m_v.drawStyle = style; }
    // The cached matrix as it stands; callers that need it current run updateMatrix.
    const Matrix3x3& getLocalToParent() const { return m_v.localToParent; }
    // The inverse, brought up to date (with the matrix) when it is read.
    const Matrix3x3& getParentToLocal() const;
    bool isMatrixDirty() const { return m_v.matrixDirty; }
    // For owners whose position moved: only the matrix's translation is built again.
    void setMatrixDirty() { m_v.matrixDirty = true; }

protected:
    // Every value of other, its matrices included, for settings whose position (x, y) is
    // other's: callers bring other's matrix up to date first, so it is not built again. A matrix
    // built at another position is built again when read.
    // Inline: a context takes over every sprite it draws. builtHere says that other's matrix
    // was built just now, at (x, y), which then needs no comparing.
    void takeOver(const GraphicsSettings& other, float x, float y, bool builtHere = false)
    {
        if (&other == this)
            return;
        m_v = other.m_v;
        // A built inverse may come from values its owner changed for the build alone.
        if (!m_v.inverseDirty)
            m_parentToLocal = other.m_parentToLocal;
        // An owner that moved without marking its matrix left it built elsewhere.
        if (!builtHere && (m_v.builtX != x || m_v.builtY != y))
            m_v.matrixDirty = true;
        if (m_imageFrame != other.m_imageFrame)
            setImageFrame(other.m_imageFrame);
        if (m_shader != other.m_shader)
            m_shader = other.m_shader;
    }
    // The position other's matrix was last built at.
    static PointF builtPosition(const GraphicsSettings& other)
    {
        return {other.m_v.builtX, other.m_v.builtY};
    }
    // For owners whose size decides the grid points: the anchor's and (when asked) the pivot's
    // grid points are computed again from the size; custom points stay where they are.
    void recomputeAnchorPoints(float width, float height, bool pivotToo);
    // For owners that build the matrix from other values for a moment and then restore them:
    // the matrix counts as current again.
    void clearMatrixDirty() { m_v.matrixDirty = false; }

private:
    // The move localTranslation answers, from the matrix just built: a translation by (m2, m5)
    // (the plain paths know it is one), or any other matrix, which first checks.
    void cacheMove(float m2, float m5);
    void cacheShapedMove();
    // Everything but the position changed since the matrix was built.
    void markShapeDirty()
    {
        m_v.matrixDirty = true;
        m_v.shapeDirty = true;
    }

    // Everything but the frame and the shader: plain values, which a context taking over a
    // sprite's settings copies at once.
    struct Values
    {
        float skewX = 0.0f;
        float skewY = 0.0f;
        float scaleX = 1.0f;
        float scaleY = 1.0f;
        float rotation = 0.0f;
        Anchor anchor;
        Anchor pivot;
        bool linkPivot = true;
        Matrix3x3 localToParent;
        bool hasTransform = false;
        bool matrixDirty = true;
        bool shapeDirty = true;
        bool inverseDirty = true;
        // Of the shape (all but the position): it transforms beyond the tolerance; it is exactly
        // the identity; the matrix holds its build, so a move changes the translation only.
        bool shapeTransform = false;
        bool plainShape = true;
        bool shapeBuilt = false;
        // The anchor lies off the origin beyond the tolerance (every change of it marks the shape).
        bool anchorShift = false;
        // The position the matrices were last built at: an owner that moves without marking them
        // leaves them stale, and they are then not handed on.
        float builtX = 0.0f;
        float builtY = 0.0f;
        // The matrix and anchor only move, by (moveX, moveY).
        bool moveOnly = true;
        float moveX = 0.0f;
        float moveY = 0.0f;
        Color color = Color::White;
        RectF tileRect{0.0f, 0.0f, 1.0f, 1.0f};
        bool unitTile = true;
        uint32_t flipBits = 0;
        int blendMode = 0;
        uint32_t flags = DefaultFlags;
        int drawStyle = DrawImage;
    };
    Values m_v;
    // Apart from the values: a context taking over a sprite copies it only when it was built.
    Matrix3x3 m_parentToLocal;
    std::shared_ptr<ImageFrame> m_imageFrame;
    std::shared_ptr<Shader> m_shader;
};

} // namespace Ovra
