// Bitmap fonts: reading the description, resolving characters to glyphs, laying out runs,
// shaping glyph quads per layer and drawing them.
#include "render/BitmapFont.h"

#include "core/Anchor.h"
#include "core/Formatting.h"
#include "core/PropertyNode.h"
#include "core/Utf8.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "render/ImageFrame.h"
#include "render/Quad.h"

#include <algorithm>
#include <vector>

namespace Ovra {

namespace {

// Characters that stand in for each other, in the order they are tried.
const std::vector<std::vector<uint32_t>> kSubstitutionGroups = {
    {0x0022, 0x00A8, 0x00BB, 0x201C, 0x201D, 0x2033, 0x275D, 0x275E, 0x301D, 0x301E},
    {0x0027, 0x0060, 0x00B4, 0x02BB, 0x02BC, 0x2018, 0x2019, 0x275B, 0x275C},
    {0x00BA, 0x00B0, 0x02DA, 0x030A, 0x2070, 0x2218},
    {0x002D, 0x2010, 0x2011, 0x2012, 0x2013, 0x2014, 0xFE58, 0xFE63, 0xFF0D},
};

// These bounds give 224 code points, the size of m_latinPresent in the header. The constructor and
// resolve both index that array with codePoint - kLatinFirst, so a wider range needs a larger
// array.
constexpr uint32_t kLatinFirst = 0x20;
constexpr uint32_t kLatinLast = 0xFF;

// Byte offset of the code point after the one starting at offset.
int nextOffset(const utf8string& text, int offset)
{
    return static_cast<int>(nextUtf8Lead(text.bytes(), static_cast<std::size_t>(offset)));
}

// Decodes the whole text once, stepping over byte offsets, so that the kerning reader can move
// through it by character index.
std::vector<uint32_t> codePointsOf(const utf8string& text)
{
    std::vector<uint32_t> points;
    for (int offset = 0; offset < text.byteLength(); offset = nextOffset(text, offset))
        points.push_back(text.codePointAt(offset));
    return points;
}

// The pointer is borrowed from the node: use it only while the node still holds the value.
const PropertyValue* findValue(const PropertyNode& node, const char* name)
{
    return node.getValue(name).get();
}

// Reads the float when the entry is there; a text that does not parse gives 0.
bool readFloat(const PropertyNode& node, const char* name, float& target)
{
    const PropertyValue* value = findValue(node, name);
    if (value == nullptr)
        return false;
    target = static_cast<float>(parseDouble(value->getValue()));
    return true;
}

// fallback is a by-value copy that readFloat overwrites when the entry exists. The fallback
// therefore covers a missing entry only; an unparsable one still gives 0.
float floatOr(const PropertyNode& node, const char* name, float fallback)
{
    readFloat(node, name, fallback);
    return fallback;
}

int intOr(const PropertyNode& node, const char* name, int fallback)
{
    const PropertyValue* value = findValue(node, name);
    return value ? stringToInt(value->getValue()) : fallback;
}

// Any other character counts as the digit 0 and still takes up a place, so "4G" reads as 0x40.
int hexDigit(uint32_t c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return 0;
}

// One kerning token from pos: a character, or "#", hexadecimal digits and an optional ";".
// Answers 0 for a "#" without digits; pos moves past the token either way.
uint32_t readKerningToken(const std::vector<uint32_t>& item, std::size_t& pos)
{
    // The caller must keep pos below item.size(). "#41;B" gives 0x41 and leaves pos at 4, on the
    // B. Without the ";" the digits run on to the end of the item, so "#41B" is the single code
    // point 0x41B.
    if (item[pos] != '#')
        return item[pos++];
    std::size_t end = pos + 1;
    uint32_t value = 0;
    int digits = 0;
    while (end < item.size() && item[end] != ';') {
        value = value * 16 + static_cast<uint32_t>(hexDigit(item[end]));
        ++digits;
        ++end;
    }
    pos = end < item.size() ? end + 1 : end;
    return digits > 0 ? value : 0;
}

// Walks the boxes of a run: calls onBox with each box, the code point and the glyph that shows
// it (the font's empty glyph when none does). False for an empty run.
template <typename OnBox>
bool walkRun(const BitmapFont& font, const utf8string& text, float spacing, int first, int count,
             OnBox&& onBox)
{
    // n, first and count are in characters, while offset below is in bytes; toByteIndex converts
    // between the two. A negative or too large count means up to the end of the text: with n = 5,
    // first = 3 and count = 4, two characters are walked.
    const int n = text.length();
    if (first < 0)
        first = 0;
    if (first >= n)
        return false;
    if (count < 0 || first + count > n)
        count = n - first;
    if (count < 1)
        return false;

    // The pen starts one padding in, which leaves room on the left for the padded border of the
    // first glyph.
    const float padding = font.getMaxPadding();
    float pen = padding;
    float prevEnd = 0.0f;
    int offset = text.toByteIndex(first);
    uint32_t code = text.codePointAt(offset);
    for (int i = first; i < first + count; ++i) {
        const Glyph& glyph = font.getGlyph(code);
        // Measured against the whole text, not the run, so a run that stops early still reads the
        // character after it. At the true end there is no next character, and offset stays where
        // it is.
        const bool lastOfText = i >= n - 1;
        const int next = lastOfText ? offset : nextOffset(text, offset);
        const uint32_t nextCode = lastOfText ? 0 : text.codePointAt(next);

        // For a space the pen cancels out of the right edge: with bx 0, right becomes prevEnd + sw
        // + padding. With prevEnd = 12, pen = 14 and sw = 2 the box is 0 wide and ends at 14 +
        // padding.
        float boxWidth = glyph.sw;
        // A space stretches back to the end of the previous glyph's box.
        if (BitmapFont::isSpaceCharacter(code))
            boxWidth = glyph.sw + prevEnd - pen;
        float left;
        // The first character of the text sits exactly at the padding; its bx is taken off the pen
        // instead of being added to the box. With padding 2, bx 3 and width 10, left is 2 and the
        // pen goes to -1, then to 9 plus spacing. The test is on i == 0, so a run starting later
        // in the text keeps the bx of its first glyph.
        if (i == 0) {
            left = pen;
            pen -= glyph.bx;
        } else {
            left = pen + glyph.bx;
        }
        // right includes one padding beyond the glyph. The trimmed right edge leaves it out,
        // except at the last character of the text. The advance is where the pen lands after glyph
        // and spacing, before kerning.
        const float right = left + boxWidth + padding;
        onBox(CharBox{left, glyph.by + padding, right, glyph.width + pen + spacing,
                      lastOfText ? right : right - padding},
              code, glyph);

        // Kerning moves the pen only after the box was handed out, so it shifts the next box and
        // never the current one. The lookup uses the next character as written in the text, not a
        // substitute for it.
        pen += glyph.width + spacing;
        if (!lastOfText) {
            const auto kern = glyph.kerning.find(nextCode);
            if (kern != glyph.kerning.end())
                pen += kern->second;
        }
        prevEnd = left + glyph.sw;
        offset = next;
        code = nextCode;
    }
    return true;
}

} // namespace

BitmapFont::BitmapFont(const PropertyNode& fontNode, std::shared_ptr<Image> image) : m_image(std::move(image))
{
    for (const std::vector<uint32_t>& group : kSubstitutionGroups) {
        utf8string text;
        for (uint32_t code : group)
            text.appendCodePoint(code);
        m_substitutionGroups.pushBack(text);
    }

    // Entries missing from the description leave the members at 0; for the line height,
    // getLineHeight then falls back to the glyph height.
    readFloat(fontNode, "charspacing", m_charSpacing);
    readFloat(fontNode, "lineheight", m_lineHeight);
    readFloat(fontNode, "maxpadding", m_maxPadding);
    readFloat(fontNode, "baseline", m_baseline);
    const float spaceWidth = floatOr(fontNode, "spacewidth", DefaultSpaceWidth);

    // The spaces get their defaults before readGlyphs runs, so a description that lists them can
    // still override these values.
    for (uint32_t code : {0x20u, 0xA0u}) {
        Glyph& space = m_glyphs[code];
        space.sw = spaceWidth;
        space.width = spaceWidth;
    }
    // The en space keeps the full box width but moves the pen half as far: with the default width
    // of 2, sw is 2 and width is 1.
    Glyph& enSpace = m_glyphs[0x2002];
    enSpace.sw = spaceWidth;
    enSpace.width = spaceWidth * 0.5f;

    // The order matters: a pair given in both kerning lists ends up with the value from
    // "manualkerning", because it is read last.
    readGlyphs(fontNode);
    readKerning(fontNode, "newkerning");
    readKerning(fontNode, "manualkerning");

    // Must come after all reading, since both readGlyphs and readKerningItem can add entries to
    // m_glyphs. resolve trusts these flags for this range and does not look in the map again.
    for (uint32_t code = kLatinFirst; code <= kLatinLast; ++code)
        m_latinPresent[code - kLatinFirst] = m_glyphs.count(code) != 0;
}

BitmapFont::~BitmapFont() = default;

// Answers 0 for an empty text, which readGlyphs takes as no character and skips.
uint32_t BitmapFont::readCharacter(const utf8string& text)
{
    if (text.empty())
        return 0;
    // A lone "#" is the character itself.
    if (text.c_str()[0] == '#' && text.byteLength() > 1)
        return static_cast<uint32_t>(stringToInt(text));
    return text.codePointAt(0);
}

bool BitmapFont::isSpaceCharacter(uint32_t codePoint)
{
    return isBreakingSpace(codePoint);
}

void BitmapFont::readGlyphs(const PropertyNode& fontNode)
{
    const std::shared_ptr<PropertyVector> chars = fontNode.getVector("chars");
    if (!chars)
        return;
    for (const PropertyPtr& entry : chars->getChildren()) {
        // Entries that are not nodes, or have no "c", are passed over without stopping the read.
        const auto* node = dynamic_cast<const PropertyNode*>(entry.get());
        const PropertyValue* character = node ? findValue(*node, "c") : nullptr;
        if (character == nullptr)
            continue;
        const uint32_t code = readCharacter(character->getValue());
        if (code == 0)
            continue;
        // A later entry for the same character overwrites only what it gives.
        Glyph& glyph = m_glyphs[code];
        readFloat(*node, "width", glyph.width);
        readFloat(*node, "sw", glyph.sw);
        readFloat(*node, "sh", glyph.sh);
        readFloat(*node, "bx", glyph.bx);
        readFloat(*node, "by", glyph.by);
        // ix and iy are replaced as a pair, decided by ix alone: a missing iy becomes 0, and an iy
        // without ix is ignored. sx and sy below follow the same rule.
        if (node->hasProperty("ix")) {
            glyph.ix = intOr(*node, "ix", 0);
            glyph.iy = intOr(*node, "iy", 0);
        }
        if (node->hasProperty("sx")) {
            glyph.sx = floatOr(*node, "sx", 0.0f);
            glyph.sy = floatOr(*node, "sy", 0.0f);
        }
        // Feeds getGlyphHeight. With by 3 and sh 10 the bottom is 13, and a maximum padding of 2
        // makes the glyph height 17. The value only grows, even when a later entry makes the same
        // glyph smaller.
        m_maxGlyphBottom = std::max(m_maxGlyphBottom, glyph.by + glyph.sh);
    }
}

void BitmapFont::readKerning(const PropertyNode& fontNode, const char* vectorName)
{
    const std::shared_ptr<PropertyVector> pairs = fontNode.getVector(vectorName);
    if (!pairs)
        return;
    for (const PropertyPtr& entry : pairs->getChildren()) {
        const auto* node = dynamic_cast<const PropertyNode*>(entry.get());
        const PropertyValue* chars = node ? findValue(*node, "chars") : nullptr;
        if (chars == nullptr)
            continue;
        const float adjustment = floatOr(*node, "width", 0.0f);
        // One node can give the same adjustment to many pairs. The comma separates items, so a
        // comma that is itself part of a pair has to be written as "#2C;": "AV,#2C;A" holds A
        // before V and comma before A.
        for (const utf8string& item : chars->getValue().split(",", false))
            readKerningItem(item, adjustment);
    }
}

// The first token is the left character and every further token a right one, so "AVW" sets the
// adjustment for A before V and for A before W. A later adjustment for the same pair replaces the
// earlier one.
void BitmapFont::readKerningItem(const utf8string& item, float adjustment)
{
    const std::vector<uint32_t> points = codePointsOf(item);
    if (points.size() < 2)
        return;
    std::size_t pos = 0;
    const uint32_t left = readKerningToken(points, pos);
    if (left == 0)
        return;
    Glyph& glyph = m_glyphs[left];
    while (pos < points.size()) {
        const uint32_t right = readKerningToken(points, pos);
        if (right != 0)
            glyph.kerning[right] = adjustment;
    }
}

// Glyphs are added only while the constructor runs, and an unordered_map does not move its
// elements, so the pointer stays valid as long as the font lives.
const Glyph* BitmapFont::findGlyph(uint32_t codePoint) const
{
    const auto it = m_glyphs.find(codePoint);
    return it == m_glyphs.end() ? nullptr : &it->second;
}

// 0 can mean "not shown" because neither the glyph nor the kerning reader ever stores a glyph
// under 0.
uint32_t BitmapFont::resolve(uint32_t codePoint) const
{
    if (codePoint >= kLatinFirst && codePoint <= kLatinLast) {
        if (m_latinPresent[codePoint - kLatinFirst])
            return codePoint;
    } else if (findGlyph(codePoint) != nullptr) {
        return codePoint;
    }
    // A space needs no glyph of its own and is never replaced by another character.
    if (isSpaceCharacter(codePoint))
        return codePoint;
    // The first group member with a glyph wins, in table order. A font with U+0022 but without
    // U+201C shows the curly quote as U+0022.
    for (const std::vector<uint32_t>& group : kSubstitutionGroups) {
        if (std::find(group.begin(), group.end(), codePoint) == group.end())
            continue;
        for (uint32_t member : group)
            if (findGlyph(member) != nullptr)
                return member;
    }
    return 0;
}

const Glyph& BitmapFont::getGlyph(uint32_t codePoint) const
{
    const uint32_t resolved = resolve(codePoint);
    if (resolved == 0)
        return m_emptyGlyph;
    // Still null for a space without an entry, such as U+2003, which resolves to itself; it then
    // takes no width.
    const Glyph* glyph = findGlyph(resolved);
    return glyph ? *glyph : m_emptyGlyph;
}

float BitmapFont::getLineHeight() const
{
    return m_lineHeight > 0.0f ? m_lineHeight : getGlyphHeight();
}

// The last layer is the one draw paints first, beneath the others.
Color BitmapFont::getTextColor() const
{
    return m_layers.empty() ? Color::Black : m_layers.back()->color;
}

bool BitmapFont::isImageMissing() const
{
    // Only the first layer is checked; an image without frames counts as missing.
    const std::shared_ptr<Image>& image = m_layers.empty() ? m_image : imageOf(*m_layers[0]);
    return !image || image->getFrameCount() == 0;
}

void BitmapFont::addLayer(std::shared_ptr<FontLayer> layer)
{
    if (!layer)
        return;
    // Has to be read before the layer is moved from on the next line. A larger padding changes the
    // glyph height and every box offset, so quads built earlier no longer match the font's layout.
    m_maxPadding = std::max(m_maxPadding, layer->padding);
    m_layers.pushBack(std::move(layer));
}

// Returns a reference to the stored pointer, which may itself be null, so callers test it.
const std::shared_ptr<Image>& BitmapFont::imageOf(const FontLayer& layer) const
{
    return layer.image ? layer.image : m_image;
}

// Adds to whatever the layout already holds: boxes are appended and the maxima only grow. Each
// call starts again at the left padding.
void BitmapFont::layoutText(const utf8string& text, TextLayout& layout, float extraSpacing, int first,
                            int count)
{
    walkRun(*this, text, m_charSpacing + extraSpacing, first, count,
            [&layout](const CharBox& box, uint32_t, const Glyph&) {
                layout.boxes.pushBack(box);
                layout.maxRight = std::max(layout.maxRight, box.right);
                layout.maxAdvance = std::max(layout.maxAdvance, box.advance);
                layout.maxTrimmedRight = std::max(layout.maxTrimmedRight, box.trimmedRight);
            });
}

float BitmapFont::measureText(const utf8string& text, float extraSpacing, int metric, int first, int count)
{
    // Only the maxima are needed, so no boxes are kept.
    TextLayout layout;
    const bool any = walkRun(*this, text, m_charSpacing + extraSpacing, first, count,
                             [&layout](const CharBox& box, uint32_t, const Glyph&) {
                                 layout.maxRight = std::max(layout.maxRight, box.right);
                                 layout.maxAdvance = std::max(layout.maxAdvance, box.advance);
                                 layout.maxTrimmedRight = std::max(layout.maxTrimmedRight, box.trimmedRight);
                             });
    // For an empty run of a text that has characters, the advance is the position where the pen
    // would start; the other metrics are 0.
    if (!any)
        return metric == MetricAdvance && !text.empty() ? getMaxPadding() : 0.0f;
    switch (metric) {
    case MetricRight:
        return layout.maxRight;
    case MetricAdvance:
        return layout.maxAdvance;
    case MetricTrimmedRight:
        return layout.maxTrimmedRight;
    default:
        return 0.0f;
    }
}

// Three cases come out of this: no image, an image without a first frame (present, size 0), and a
// usable atlas. shapeQuad treats each differently.
BitmapFont::LayerAtlas BitmapFont::atlasOf(const FontLayer& layer) const
{
    LayerAtlas atlas;
    const std::shared_ptr<Image>& image = imageOf(layer);
    atlas.present = static_cast<bool>(image);
    if (const std::shared_ptr<ImageFrame> frame = image ? image->getFrame(0) : nullptr) {
        atlas.width = static_cast<float>(frame->getRect().width);
        atlas.height = static_cast<float>(frame->getRect().height);
    }
    return atlas;
}

bool BitmapFont::shapeQuad(Quad& quad, const FontLayer& layer, const LayerAtlas& atlas, uint32_t codePoint,
                           const Glyph& glyph, float left, float top) const
{
    // Without an image there is no cell to map, so the quad is only moved; draw skips such a layer
    // as it finds no frame.
    if (!atlas.present) {
        quad.translate(left, top);
        return true;
    }
    // The padding surrounds the glyph on both sides: with p = 2, a 10 by 12 glyph becomes a 14 by
    // 16 quad.
    const float p = layer.padding;
    const float w = glyph.sw + 2.0f * p;
    const float h = glyph.sh + 2.0f * p;
    quad.setRect(RectF{left, top, w, h});

    float x;
    float y;
    if (!layer.positions.empty()) {
        const auto it = layer.positions.find(codePoint);
        // A layer table without the character has nothing to show for it.
        if (it == layer.positions.end())
            return false;
        // The layer's own positions are used as they are, without the grid offset of the other
        // branch.
        x = it->second.x;
        y = it->second.y;
    } else {
        // Each cell to the left adds its padding twice. With ix = 3, p = 2 and sx = 30, x is 42;
        // for a glyph 10 wide in an atlas 256 wide, u then runs from 42/256 to 56/256.
        x = static_cast<float>(glyph.ix) * 2.0f * p + glyph.sx;
        y = static_cast<float>(glyph.iy) * 2.0f * p + glyph.sy;
    }

    float uMin = 0.0f;
    float vMin = 0.0f;
    float uMax = 0.0f;
    float vMax = 0.0f;
    // Avoids dividing by zero when the image has no frame size; the quad keeps its rectangle, with
    // all texture coordinates 0.
    if (atlas.width != 0.0f && atlas.height != 0.0f) {
        uMin = x / atlas.width;
        vMin = y / atlas.height;
        uMax = (x + w) / atlas.width;
        vMax = (y + h) / atlas.height;
    }
    // The corners go round the box: top left, top right, bottom right, bottom left.
    const float us[4] = {uMin, uMax, uMax, uMin};
    const float vs[4] = {vMin, vMin, vMax, vMax};
    for (int i = 0; i < 4; ++i) {
        Vertex& corner = quad.cornerForWrite(i);
        corner.u = us[i];
        corner.v = vs[i];
    }
    return true;
}

void BitmapFont::buildQuads(LayerQuads& quads, const OvVector<TextLine>& lines, float extraSpacing)
{
    quads.resize(m_layers.size());
    // The scratch vectors belong to the font and are used throughout the walk, so two builds on
    // the same font must not overlap.
    OvVector<LayerAtlas>& atlases = m_scratchAtlases;
    atlases.clear();
    for (const std::shared_ptr<FontLayer>& layer : m_layers)
        atlases.pushBack(atlasOf(*layer));
    // How many quads of each list hold this text so far; the rest are spares to reuse.
    OvVector<int>& used = m_scratchUsed;
    // Clearing before the resize drops the counts of the previous build.
    used.clear();
    used.resize(m_layers.size());

    const float spacing = m_charSpacing + extraSpacing;
    for (const TextLine& line : lines) {
        // One walk per line: each box comes with its glyph, so nothing is looked up twice.
        walkRun(*this, line.text, spacing, 0, -1,
                [&](const CharBox& box, uint32_t codePoint, const Glyph& glyph) {
                    // The resolved code is what shapeQuad looks up in a layer's positions, so a
                    // substituted character finds the cell of the glyph that stands in for it.
                    const uint32_t code = resolve(codePoint);
                    if (code == 0 || isSpaceCharacter(code) || &glyph == &m_emptyGlyph)
                        return;
                    for (int l = 0; l < m_layers.size(); ++l) {
                        const FontLayer& layer = *m_layers[l];
                        QuadList& list = quads[l];
                        int& count = used[l];
                        // A quad from an earlier text that nobody else holds is shaped again.
                        std::shared_ptr<Quad> fresh;
                        Quad* quad = nullptr;
                        // A use count of 1 means only this list holds the quad. One held elsewhere
                        // is left untouched and its slot gets a new quad instead.
                        if (count < list.size() && list[count].use_count() == 1) {
                            quad = list[count].get();
                            quad->clear();
                        } else {
                            fresh = std::make_shared<Quad>();
                            quad = fresh.get();
                        }
                        // box.left and box.top include the font's maximum padding, and each layer
                        // steps back by its own. With a maximum of 3, layers padded by 3 and 1
                        // start at 0 and 2, so the glyph itself lies at 3 in both.
                        if (!shapeQuad(*quad, layer, atlases[l], code, glyph,
                                       line.x + box.left - layer.padding, line.y + box.top - layer.padding))
                            continue;
                        if (fresh && count < list.size())
                            list[count] = std::move(fresh);
                        else if (fresh)
                            list.pushBack(std::move(fresh));
                        // Reached only when a quad was shaped. After a failure the slot is offered
                        // to the next glyph.
                        ++count;
                    }
                });
    }
    // Cuts off quads left over from a longer earlier text, which draw would otherwise still show.
    for (int l = 0; l < quads.size(); ++l)
        quads[l].resize(used[l]);
}

void BitmapFont::draw(Graphics& g, const LayerQuads& quads, const OvVector<Color>* colors)
{
    g.setColor32(Color::White);
    // Leaves before the image frame or pivot is touched; only the colour has been set by then.
    if (g.getEffectiveColor().a == 0.0f)
        return;
    // Copied before the loop, so nothing the loop does to the context can change the value put
    // back at the end.
    const Anchor pivot = g.getPivot();

    // Runs backwards so that layer 0 is drawn last and lies on top. A layer added after the quads
    // were built has no list yet and is skipped.
    for (int i = m_layers.size() - 1; i >= 0; --i) {
        if (i >= quads.size())
            continue;
        const FontLayer& layer = *m_layers[i];
        const std::shared_ptr<Image>& image = imageOf(layer);
        std::shared_ptr<ImageFrame> frame = image ? image->getFrame(0) : nullptr;
        if (!frame)
            continue;
        g.setImageFrame(std::move(frame));
        // colors is indexed by layer and may be shorter than the layer list; the remaining layers
        // use their own colour. A given colour with alpha 0 hides its layer.
        if (colors != nullptr && i < colors->size()) {
            const Color& color = (*colors)[i];
            if (color.a == 0.0f)
                continue;
            g.setColor32(color);
        } else {
            // The layer's colour keeps the alpha the context has.
            g.setColor(layer.color);
        }
        for (const std::shared_ptr<Quad>& quad : quads[i]) {
            g.setSourceQuad(quad);
            g.draw();
        }
    }

    // The pivot is put back as a custom anchor with the saved coordinates and rounding, whatever
    // type it had before.
    Anchor restored;
    restored.type = Anchor::Custom;
    restored.x = pivot.x;
    restored.y = pivot.y;
    restored.roundDown = pivot.roundDown;
    g.setPivot(restored);
}

} // namespace Ovra
