// Label: the sprite that shows a text in a bitmap font, in lines broken by its wrap style,
// aligned left, centred or right, and shifted by the font's padding so that the visible
// glyphs sit on the anchor; with a colour and an alpha for each image layer of its font.
#pragma once

#include "core/Color.h"
#include "core/OvVector.h"
#include "core/Point.h"
#include "core/Rectangle.h"
#include "core/utf8string.h"
#include "render/Font.h"
#include "scene/Sprite.h"
#include "scene/iLayerColors.h"
#include "widgets/TextLineBreaking.h"

#include <memory>

namespace Ovra {

class Label : public Sprite, public iLayerColors
{
public:
    using _Factory = NodeFactory<Label>;

    enum AlignH
    {
        AlignLeft = 0,
        AlignCenter = 1,
        AlignRight = 2,
    };
    enum PadStyle
    {
        // The text moves by the font's padding so that its glyphs, not their cells, sit on
        // the anchor.
        PadOffset = 0,
        PadNone = 1,
    };
    static const char* const AlignNames[];
    static const char* const PadStyleNames[];

    // At (0, 0), no size, wrap style "auto", no font: what the factory makes.
    Label();
    // maxWidth and maxHeight start as the quad's size. Nothing is laid out yet.
    Label(float x, float y, float width, float height, int wrapStyle, std::shared_ptr<Font> font);
    ~Label() override;
    Label(const Label&) = delete;
    Label& operator=(const Label&) = delete;

    // The sprite's reset, then no font and no text, and every label field at its default.
    void reset() override;
    // The sprite's keys, then "font" with "section", "color<n>", "alpha<n>", "wrapStyle",
    // "padStyle", "align|alignH", "autoFitHeight", "lineHeight", "maxWidth", "maxHeight",
    // "charspacing|charSpacing", "textID|textId", and "text" only when no text id is a string.
    // A key of another type is ignored.
    void setup(const LuaVar& desc) override;
    // The glyph quads through the font's layers, tinted by the label's own colour; nothing
    // without a font or glyphs. An image a description gave the label is never drawn.
    void draw(Graphics* graphics) override;
    // The node's keys, then "text" (set when the step runs) and "layerColor" with "layer"
    // (moved over the step's duration, or set when it runs); duration and easing come from
    // the step's "duration" and "style". Answers the label's last modifier, else the
    // sprite's answer; null, with nothing attached, when "layer" names no layer.
    std::shared_ptr<Modifier> addAnimationStep(AnimTree& animation, const LuaVar& step,
                                               int duration) override;

    // The matrix is built from the position moved by the pad offset.
    float getTransformX() const override { return getX() + m_padOffset.x; }
    float getTransformY() const override { return getY() + m_padOffset.y; }
    // The pad offset depends on the anchor: a change lays the label out again; the same
    // anchor changes nothing.
    void setAnchorAlignment(int type) override;
    void setAnchor(const Anchor& anchor) override;
    void setAnchorPoint(float x, float y) override;

    // The sprite's (or node's) text, then ` "text"; `.
    utf8string toString() const override;
    utf8string toShortString() const override;

    // A hook of the styled label; a plain label is top-aligned and ignores a change.
    virtual int getVerticalAlignment() const { return 0; }
    virtual void setVerticalAlignment(int) {}
    virtual int getAlignH() const { return m_alignH; }
    virtual void setAlignH(int align);
    // The pad offset and the size of the laid-out text.
    virtual RectF getTextBounds() const;
    // "\\n" (backslash and n, as data files write a line break) becomes "\n"; the same text
    // changes nothing, another is laid out at once.
    virtual void setText(const utf8string& text);
    virtual utf8string getText() const { return m_text; }
    // A negative width counts as 0.
    virtual void setMaxWidth(float width);
    virtual float getMaxWidth() const { return m_maxWidth; }
    virtual void setMaxHeight(float height);
    virtual float getMaxHeight() const { return m_maxHeight; }
    // Lays out even when the font is the same: the font itself may have changed.
    virtual void setFont(std::shared_ptr<Font> font);
    virtual std::shared_ptr<Font> getFont() const { return m_font; }
    // Red, green and blue of the layer when any channel of the colour differs from it; the
    // layer's alpha stays. A layer outside 0 .. MaxLayers - 1 changes nothing.
    void setLayerColor(const Color& color, int layer) override;
    // A layer outside 0 .. MaxLayers - 1 changes nothing.
    virtual void setLayerAlpha(float alpha, int layer);
    virtual void setWrapStyle(int style);
    virtual int getWrapStyle() const { return m_wrapStyle; }

    // Through the virtual setText, so a derived label's override runs.
    void clearText() { setText(utf8string()); }
    // The game's text of the id, when there is an application to give one.
    void setTextById(const utf8string& id);
    // The font resource of that name ("name:section"); no font when there is none.
    void setFontByName(const utf8string& name);
    // The font resource of that name in the current resource manager; null when there is none.
    static std::shared_ptr<Font> findFont(const utf8string& name);
    // The resource name a description's "font" string gives, with ":" and the "section" when
    // that is a non-empty string; empty when the value is no string or an empty one.
    static utf8string fontKeyName(const LuaVar& value, const LuaVar& desc);
    // Lays the text out again: lines, their places, the glyph quads and the size.
    void layout();
    // The font's measure of the first count code points of the text (all when negative) with
    // the label's character spacing; 0 without a font.
    float measureText(const utf8string& text, int metric, int count) const;
    // The line height when it is set (0 or more) or there is no font, else the font's.
    float getLineSpacing() const;
    // Grows the layer colours with white until there are at least count (at most MaxLayers).
    void ensureLayers(int count) override;
    // White for a layer outside 0 .. MaxLayers - 1.
    Color getLayerColor(int layer) override;
    // 1 for a layer outside 0 .. MaxLayers - 1.
    float getLayerAlpha(int layer);
    void setAutoFitHeight(bool on);
    bool isAutoFitHeight() const { return m_autoFitHeight; }
    void setLineHeight(float height);
    float getLineHeight() const { return m_lineHeight; }
    void setCharSpacing(float spacing);
    float getCharSpacing() const { return m_charSpacing; }
    void setPadStyle(int style);
    int getPadStyle() const { return m_padStyle; }

    // The lines of the text in the label's wrap styles, measured by its font.
    OvVector<TextLine> wrapWords(const utf8string& text, float maxWidth) const;
    OvVector<TextLine> truncateLines(const utf8string& text, float maxWidth,
                                     const utf8string& ellipsis) const;
    // U+2026 when the font has a glyph for it, else three full stops.
    static const utf8string& getEllipsis(const Font* font);

    const OvVector<Color>& getLayerColors() const { return m_layerColors; }
    const LayerQuads& getGlyphQuads() const { return m_glyphQuads; }
    const OvVector<TextLine>& getLines() const { return m_lines; }
    PointF getPadOffset() const { return m_padOffset; }
    float getTextWidth() const { return m_textWidth; }
    float getTextHeight() const { return m_textHeight; }
    int getLineCount() const { return m_lineCount; }

    static void registerLuaClass(LuaState* state);

private:
    // Places the lines by alignment and line spacing, and sets the text size and pad offset.
    void positionLines();
    // Stores a layer's colour and lays out when it changes.
    void storeLayerColor(Color& stored, const Color& color);
    void readFontKey(const LuaVar& desc);
    void readLayerKeys(const LuaVar& desc);

    OvVector<Color> m_layerColors;
    LayerQuads m_glyphQuads;
    std::shared_ptr<Font> m_font;
    utf8string m_text;
    PointF m_padOffset;
    float m_textWidth = 0.0f;
    float m_textHeight = 0.0f;
    int m_wrapStyle = WrapAuto;
    int m_alignH = AlignLeft;
    int m_padStyle = PadOffset;
    bool m_autoFitHeight = true;
    float m_maxWidth = 0.0f;
    float m_maxHeight = 0.0f;
    float m_lineHeight = -1.0f;
    float m_charSpacing = 0.0f;
    int m_lineCount = 0;
    // The lines of the last layout and the measure that broke them, kept so that a new layout
    // reuses their storage.
    OvVector<TextLine> m_lines;
    FontPrefixWidths m_measure;
};

} // namespace Ovra
