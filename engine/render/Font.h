// Font: the engine's text face as text nodes use it: measuring runs of text, turning lines
// into textured quads per drawing layer, and drawing those quads.
#pragma once

#include "core/Color.h"
#include "core/Interface.h"
#include "core/OvVector.h"
#include "core/utf8string.h"

#include <cstdint>
#include <memory>

namespace Ovra {

class Graphics;
class Quad;

// The box of one laid-out character, relative to the run's origin.
struct CharBox
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float advance = 0.0f;
    // right without the trailing padding, except for the text's last character.
    float trimmedRight = 0.0f;
};

// The boxes of a laid-out run and their largest extents; callers zero the maxima first.
struct TextLayout
{
    OvVector<CharBox> boxes;
    float maxRight = 0.0f;
    float maxAdvance = 0.0f;
    float maxTrimmedRight = 0.0f;
};

// One line of a text node, placed inside the node.
struct TextLine
{
    utf8string text;
    float width = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
};

using QuadList = OvVector<std::shared_ptr<Quad>>;
// One quad list per drawing layer.
using LayerQuads = OvVector<QuadList>;

class Font : public BaseObject
{
public:
    // What measureText answers.
    enum Metric
    {
        MetricRight = 0,
        MetricAdvance = 1,
        MetricTrimmedRight = 2,
    };

    ~Font() override = default;

    // Draws the quads of every layer, the last layer first; colours, when given, replace the
    // layers' own colours for the layers they cover.
    virtual void draw(Graphics& g, const LayerQuads& quads, const OvVector<Color>* colors) = 0;
    // Appends the boxes of count characters from first (count < 0: to the end).
    virtual void layoutText(const utf8string& text, TextLayout& layout, float extraSpacing, int first,
                            int count) = 0;
    // Fills the list of every layer with the lines' glyph quads, in order; the lists are
    // resized to the layer count. Quads already in a list that nothing else holds are shaped
    // again rather than made anew, so a text laid out again allocates nothing.
    virtual void buildQuads(LayerQuads& quads, const OvVector<TextLine>& lines, float extraSpacing) = 0;
    virtual float measureText(const utf8string& text, float extraSpacing, int metric, int first = 0,
                              int count = -1) = 0;
    // True when the character or a stand-in for it can be shown.
    virtual bool hasGlyph(uint32_t codePoint) const = 0;
    virtual bool getToggle() const = 0;
    virtual void setToggle(bool on) = 0;
    virtual bool getSecondToggle() const = 0;
    // The height of a padded glyph cell.
    virtual float getGlyphHeight() const = 0;
    virtual float getBaseline() const = 0;
    virtual float getCharSpacing() const = 0;
    virtual float getLineHeight() const = 0;
    virtual Color getTextColor() const = 0;
    virtual bool isImageMissing() const = 0;
    virtual int getLayerCount() const = 0;
    virtual float getMaxPadding() const = 0;
};

} // namespace Ovra
