// BitmapFont: a font whose glyphs are cut from atlas images, built from a font description
// (glyph boxes, kerning, spacing) and drawn in one or more layers, each with its own image,
// padding and colour.
#pragma once

#include "core/Point.h"
#include "render/Font.h"

#include <array>
#include <unordered_map>

namespace Ovra {

class Image;
class ImageFrame;
class PropertyNode;

struct Glyph
{
    // Cell of the glyph in a padded atlas grid.
    int32_t ix = 0;
    int32_t iy = 0;
    // Atlas position and size of the box without padding.
    float sx = 0.0f;
    float sy = 0.0f;
    float sw = 0.0f;
    float sh = 0.0f;
    // Offset of the box from the pen and from the line top.
    float bx = 0.0f;
    float by = 0.0f;
    // How far the pen moves after the glyph.
    float width = 0.0f;
    // Adjustment of the advance before each right-hand code point.
    std::unordered_map<uint32_t, float> kerning;
};

struct FontLayer
{
    // Empty: the font's own atlas.
    std::shared_ptr<Image> image;
    float padding = 0.0f;
    Color color = Color::White;
    // The layer's own atlas positions; empty: the glyphs' positions.
    std::unordered_map<uint32_t, PointF> positions;
};

class BitmapFont : public Font
{
public:
    static constexpr float DefaultSpaceWidth = 2.0f;

    // Reads the "font" node of a description; the layers come afterwards through addLayer.
    BitmapFont(const PropertyNode& fontNode, std::shared_ptr<Image> image);
    ~BitmapFont() override;

    void draw(Graphics& g, const LayerQuads& quads, const OvVector<Color>* colors) override;
    void layoutText(const utf8string& text, TextLayout& layout, float extraSpacing, int first,
                    int count) override;
    void buildQuads(LayerQuads& quads, const OvVector<TextLine>& lines, float extraSpacing) override;
    float measureText(const utf8string& text, float extraSpacing, int metric, int first = 0,
                      int count = -1) override;
    bool hasGlyph(uint32_t codePoint) const override { return resolve(codePoint) != 0; }
    bool getToggle() const override { return m_toggle; }
    void setToggle(bool on) override { m_toggle = on; }
    bool getSecondToggle() const override { return m_secondToggle; }
    float getGlyphHeight() const override { return 2.0f * m_maxPadding + m_maxGlyphBottom; }
    float getBaseline() const override { return m_baseline; }
    float getCharSpacing() const override { return m_charSpacing; }
    float getLineHeight() const override;
    Color getTextColor() const override;
    bool isImageMissing() const override;
    int getLayerCount() const override { return m_layers.size(); }
    float getMaxPadding() const override { return m_maxPadding; }

    // Appends a layer and raises the padding of every glyph cell to the layer's.
    void addLayer(std::shared_ptr<FontLayer> layer);
    const OvVector<std::shared_ptr<FontLayer>>& getLayers() const { return m_layers; }
    const std::shared_ptr<Image>& getImage() const { return m_image; }
    void setMaxPadding(float padding) { m_maxPadding = padding; }

    // The code point whose glyph shows the character: itself, a member of one of its
    // substitution groups, or 0 when the font cannot show it.
    uint32_t resolve(uint32_t codePoint) const;
    // The glyph that shows the character; an empty glyph when there is none.
    const Glyph& getGlyph(uint32_t codePoint) const;
    // The glyph stored under exactly that code point, null when there is none.
    const Glyph* findGlyph(uint32_t codePoint) const;

    // U+0020, U+00A0, U+2000 to U+200B, U+202F, U+205F and U+3000: always shown, never drawn.
    static bool isSpaceCharacter(uint32_t codePoint);
    // A description's character: "#" and hexadecimal digits, else the first character.
    static uint32_t readCharacter(const utf8string& text);

private:
    void readGlyphs(const PropertyNode& fontNode);
    void readKerning(const PropertyNode& fontNode, const char* vectorName);
    void readKerningItem(const utf8string& item, float adjustment);
    // The layer's image, else the font's.
    const std::shared_ptr<Image>& imageOf(const FontLayer& layer) const;
    // What shaping needs of a layer's image: whether there is one, and its first frame's size.
    struct LayerAtlas
    {
        bool present = false;
        float width = 0.0f;
        float height = 0.0f;
    };
    LayerAtlas atlasOf(const FontLayer& layer) const;
    // Sizes the quad to the padded glyph box at (left, top) and maps it onto the glyph's atlas
    // cell; false when the layer has no position for the code point.
    bool shapeQuad(Quad& quad, const FontLayer& layer, const LayerAtlas& atlas, uint32_t codePoint,
                   const Glyph& glyph, float left, float top) const;

    std::shared_ptr<Image> m_image;
    OvVector<std::shared_ptr<FontLayer>> m_layers;
    std::unordered_map<uint32_t, Glyph> m_glyphs;
    float m_charSpacing = 0.0f;
    float m_lineHeight = 0.0f;
    float m_maxGlyphBottom = 0.0f;
    float m_baseline = 0.0f;
    bool m_toggle = true;
    bool m_secondToggle = false;
    float m_maxPadding = 0.0f;
    Glyph m_emptyGlyph;
    OvVector<utf8string> m_substitutionGroups;
    // One flag per code point U+0020 to U+00FF: it has a glyph.
    std::array<bool, 224> m_latinPresent{};
    // What buildQuads works with, kept so that building again allocates nothing: the layers'
    // atlases and the quads used per layer.
    OvVector<LayerAtlas> m_scratchAtlases;
    OvVector<int> m_scratchUsed;
};

} // namespace Ovra
