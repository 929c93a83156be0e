// Bitmap fonts for tests and benchmarks, built from a description in memory: a fixed-advance
// font in which every printable ASCII character (and the space) is a box exactly as wide as it
// advances, so the width of n characters is n x advance plus the padding at both ends.
#pragma once

#include "core/Color.h"
#include "files/PropertyStore.h"
#include "render/BitmapFont.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace Ovra::Testing {

struct FixedFontSpec
{
    float advance = 10.0f;
    // Box height; the glyph cell adds the padding above and below.
    float height = 12.0f;
    // 0: the cell height.
    float lineHeight = 0.0f;
    // With a glyph for U+2026.
    bool ellipsis = false;
    // Further code points with a glyph (a password mask, say).
    std::vector<uint32_t> extraGlyphs;
    // One entry per drawing layer. Every glyph is cut from the top-left corner of the layer's
    // image, else of the atlas.
    struct Layer
    {
        float padding = 0.0f;
        Color color = Color::White;
        // Empty: the font's atlas.
        std::shared_ptr<Image> image;
    };
    std::vector<Layer> layers{Layer{}};
    std::shared_ptr<Image> atlas;
};

inline std::shared_ptr<BitmapFont> makeFixedAdvanceFont(const FixedFontSpec& spec = FixedFontSpec())
{
    const std::string w = std::to_string(spec.advance);
    const std::string h = std::to_string(spec.height);
    std::string glyphs;
    auto glyph = [&](const std::string& c) {
        glyphs += "<g c=\"" + c + "\" width=\"" + w + "\" sw=\"" + w + "\" sh=\"" + h +
                  "\" bx=\"0\" by=\"0\" sx=\"0\" sy=\"0\"/>";
    };
    for (int c = 0x21; c <= 0x7E; ++c) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%X", c);
        glyph(hex);
    }
    if (spec.ellipsis)
        glyph("#2026");
    for (uint32_t c : spec.extraGlyphs) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "#%X", static_cast<unsigned>(c));
        glyph(hex);
    }
    const std::string xml = "<root><Node id=\"font\" charspacing=\"0\" lineheight=\"" +
                            std::to_string(spec.lineHeight) + "\" maxpadding=\"0\" spacewidth=\"" + w +
                            "\"><Vector id=\"chars\">" + glyphs + "</Vector></Node></root>";
    PropertyStore store;
    if (!store.parse(xml.c_str()))
        return nullptr;
    std::shared_ptr<PropertyNode> node = store.getNode("font");
    if (!node)
        return nullptr;
    auto font = std::make_shared<BitmapFont>(*node, spec.atlas);
    for (const FixedFontSpec::Layer& l : spec.layers) {
        auto layer = std::make_shared<FontLayer>();
        layer->padding = l.padding;
        layer->color = l.color;
        layer->image = l.image;
        font->addLayer(std::move(layer));
    }
    return font;
}

// A font description of the bundled data (a path below data/) without its images, with one
// layer: it measures and builds glyph quads as the real font does, but draws nothing.
inline std::shared_ptr<BitmapFont> loadFontWithoutImages(const std::string& path)
{
    PropertyStore store;
    if (!store.load(utf8string(path), nullptr))
        return nullptr;
    std::shared_ptr<PropertyNode> node = store.getNode("font");
    if (!node)
        return nullptr;
    auto font = std::make_shared<BitmapFont>(*node, nullptr);
    font->addLayer(std::make_shared<FontLayer>());
    return font;
}

// A font that answers as the one it wraps and counts the work asked of it: the glyph
// questions and the code points laid out or measured, so a test can tell one pass over a text
// from one per character.
class CountingFont : public Font
{
public:
    explicit CountingFont(std::shared_ptr<Font> font) : m_font(std::move(font)) {}

    void draw(Graphics& g, const LayerQuads& quads, const OvVector<Color>* colors) override
    {
        m_font->draw(g, quads, colors);
    }
    void layoutText(const utf8string& text, TextLayout& layout, float extraSpacing, int first, int count) override
    {
        codePointsWalked += text.length();
        m_font->layoutText(text, layout, extraSpacing, first, count);
    }
    void buildQuads(LayerQuads& quads, const OvVector<TextLine>& lines, float extraSpacing) override
    {
        m_font->buildQuads(quads, lines, extraSpacing);
    }
    float measureText(const utf8string& text, float extraSpacing, int metric, int first, int count) override
    {
        codePointsWalked += text.length();
        return m_font->measureText(text, extraSpacing, metric, first, count);
    }
    bool hasGlyph(uint32_t codePoint) const override
    {
        ++glyphQuestions;
        return m_font->hasGlyph(codePoint);
    }
    bool getToggle() const override { return m_font->getToggle(); }
    void setToggle(bool on) override { m_font->setToggle(on); }
    bool getSecondToggle() const override { return m_font->getSecondToggle(); }
    float getGlyphHeight() const override { return m_font->getGlyphHeight(); }
    float getBaseline() const override { return m_font->getBaseline(); }
    float getCharSpacing() const override { return m_font->getCharSpacing(); }
    float getLineHeight() const override { return m_font->getLineHeight(); }
    Color getTextColor() const override { return m_font->getTextColor(); }
    bool isImageMissing() const override { return m_font->isImageMissing(); }
    int getLayerCount() const override { return m_font->getLayerCount(); }
    float getMaxPadding() const override { return m_font->getMaxPadding(); }

    mutable int64_t glyphQuestions = 0;
    int64_t codePointsWalked = 0;

private:
    std::shared_ptr<Font> m_font;
};

} // namespace Ovra::Testing
