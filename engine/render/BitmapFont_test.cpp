// Bitmap fonts: reading descriptions, resolving characters, kerning, measuring, glyph quads
// per layer, and drawing layers through the recording renderer.
#include "render/BitmapFont.h"

#include "files/PropertyStore.h"
#include "render/BatchBuffer.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "render/ImageData.h"
#include "render/Quad.h"
#include "render/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <string>

namespace Ovra {
namespace {

// A: box 7x10 at (1, 2) from the pen, advance 8. V: box 6x10, advance 7. B sits in a padded grid.
const char* const kGlyphs = R"(
    <g c="A" width="8" sw="7" sh="10" bx="1" by="2" sx="0" sy="0"/>
    <g c="V" width="7" sw="6" sh="10" bx="0" by="2" sx="10" sy="0"/>
    <g c="B" width="6" sw="5" sh="9" bx="1" by="3" ix="1" iy="2" sx="20" sy="4"/>
    <g c="#20AC" width="9" sw="8" sh="12" bx="0" by="2" sx="40" sy="0"/>
    <g id="typed"><String id="c">&quot;</String><Float id="width">3</Float><Float id="sw">2</Float>
       <Float id="sh">3</Float><Float id="bx">0</Float><Float id="by">1</Float></g>
)";

// Builds a font from a one-node description: the attributes land on the node itself, the glyphs in
// its "chars" vector, and extra, such as the kerning vectors, beside them. The layers vector is
// left empty, so a test that wants layers calls addLayer afterwards. The strings are spliced in as
// raw XML, so quotes and ampersands inside values must already be escaped. A missing node fails
// the test and yields null.
std::shared_ptr<BitmapFont> makeFont(const std::string& fontAttributes, const std::string& extra = "",
                                     const std::string& glyphs = kGlyphs,
                                     std::shared_ptr<Image> image = nullptr)
{
    const std::string xml = "<root><Node id=\"font\" " + fontAttributes + "><Vector id=\"chars\">" + glyphs +
                            "</Vector>" + extra + "<Vector id=\"layers\"/></Node></root>";
    PropertyStore store;
    EXPECT_TRUE(store.parse(xml.c_str())) << xml;
    // The lookup uses the id written into the description above. EXPECT_TRUE does not stop the
    // function, so the null check below is what keeps the dereference from running.
    std::shared_ptr<PropertyNode> node = store.getNode("font");
    EXPECT_TRUE(node);
    if (!node)
        return nullptr;
    return std::make_shared<BitmapFont>(*node, std::move(image));
}

// One pair list as XML, to be passed as makeFont's extra. In chars a comma separates groups; a
// group's first character is the left one and those after it are its right partners. Results for
// two vector names can be concatenated, as the kerning test does.
std::string kerning(const char* vectorName, const char* width, const char* chars)
{
    return std::string("<Vector id=\"") + vectorName + "\"><k width=\"" + width + "\" chars=\"" + chars +
           "\"/></Vector>";
}

TEST(BitmapFontTest, ReadsSpacingAndGivesSpacesTheirWidths)
{
    // A line height of 0 counts as not given, which is why the cell height is expected for it
    // further down.
    auto font = makeFont("charspacing=\"1.5\" lineheight=\"0\" maxpadding=\"2\" baseline=\"9\"");
    EXPECT_FLOAT_EQ(font->getCharSpacing(), 1.5f);
    EXPECT_FLOAT_EQ(font->getBaseline(), 9.0f);
    EXPECT_FLOAT_EQ(font->getMaxPadding(), 2.0f);
    // The deepest box is the euro sign's, 2 + 12; without a line height the cell height is used.
    EXPECT_FLOAT_EQ(font->getGlyphHeight(), 2 * 2.0f + 14.0f);
    EXPECT_FLOAT_EQ(font->getLineHeight(), font->getGlyphHeight());
    // None of the values from here on has an attribute in the description, so these are the
    // defaults of a font without image or layers.
    EXPECT_TRUE(font->getToggle());
    EXPECT_FALSE(font->getSecondToggle());
    EXPECT_EQ(font->getTextColor(), Color::Black);
    EXPECT_TRUE(font->isImageMissing());
    EXPECT_EQ(font->getLayerCount(), 0);

    struct Case
    {
        const char* attributes;
        uint32_t code;
        float width;
        float sw;
    };
    // Without a spacewidth the plain and no-break spaces are 2 wide. U+2002 advances by half the
    // space width but keeps the full sw: 5 gives width 2.5 and sw 5.
    const Case cases[] = {
        {"", 0x20, 2.0f, 2.0f},
        {"", 0xA0, 2.0f, 2.0f},
        {"", 0x2002, 1.0f, 2.0f},
        {"spacewidth=\"5\"", 0x20, 5.0f, 5.0f},
        {"spacewidth=\"5\"", 0x2002, 2.5f, 5.0f},
        // Other spaces are shown but have no glyph of their own.
        {"", 0x3000, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        auto f = makeFont(c.attributes);
        // hasGlyph must hold for U+3000 too, although its width and sw are both 0, so presence
        // cannot be judged from the width.
        EXPECT_TRUE(f->hasGlyph(c.code)) << std::hex << c.code;
        EXPECT_FLOAT_EQ(f->getGlyph(c.code).width, c.width) << c.attributes << std::hex << c.code;
        EXPECT_FLOAT_EQ(f->getGlyph(c.code).sw, c.sw) << c.attributes << std::hex << c.code;
    }
    // A line height above 0 is taken as it is and the cell height plays no part.
    EXPECT_FLOAT_EQ(makeFont("lineheight=\"20\"")->getLineHeight(), 20.0f);
}

TEST(BitmapFontTest, ReadsHexCodePointsAndTypedValuesAndLaterEntriesOverwrite)
{
    // The appended entries test the merge and the edge cases of c: a second A that gives just a
    // width, a # with no digits, and an empty c.
    auto font =
        makeFont("", "", std::string(kGlyphs) + R"(<g c="A" width="11"/><g c="#"/><g c="" width="4"/>)");
    EXPECT_TRUE(font->hasGlyph(0x20AC));
    EXPECT_FLOAT_EQ(font->getGlyph(0x20AC).width, 9.0f);
    // This glyph is written as typed child elements, and its c is the escaped quote, so both the
    // escape and the typed form have to be read correctly.
    EXPECT_FLOAT_EQ(font->getGlyph('"').width, 3.0f) << "typed child elements count like attributes";
    EXPECT_FLOAT_EQ(font->getGlyph('"').by, 1.0f);
    const Glyph& a = font->getGlyph('A');
    EXPECT_FLOAT_EQ(a.width, 11.0f);
    EXPECT_FLOAT_EQ(a.sw, 7.0f) << "a later entry keeps what it does not give";
    EXPECT_TRUE(font->hasGlyph('#')) << "a lone # is the character itself";
    EXPECT_FALSE(font->hasGlyph('C'));
    // The entry with the empty c must not end up as a glyph for code 0, since resolve uses 0 to
    // say that nothing was found.
    EXPECT_FALSE(font->hasGlyph(0));
    const Glyph& b = font->getGlyph('B');
    // ix and iy are whole grid cells, while sx and sy are offsets added to them. The quad test
    // below turns the four into texture coordinates.
    EXPECT_EQ(b.ix, 1);
    EXPECT_EQ(b.iy, 2);
    EXPECT_FLOAT_EQ(b.sx, 20.0f);
    EXPECT_FLOAT_EQ(b.sy, 4.0f);
}

TEST(BitmapFontTest, SubstitutesTypographicQuotesAndDashesInGroupOrder)
{
    // The en dash is listed before the figure dash on purpose: the substitute follows the order
    // within the group, so U+2012 is chosen even though it comes later in the description.
    const std::string glyphs = std::string(kGlyphs) + R"(<g c="#2013" width="5" sw="5" sh="1" by="6"/>
        <g c="#2012" width="4" sw="4" sh="1" by="6"/>)";
    auto font = makeFont("", "", glyphs);
    struct Case
    {
        uint32_t code;
        uint32_t resolved;
    };
    const Case cases[] = {
        {0x201C, '"'},
        {0x201D, '"'},
        {0x00BB, '"'},
        {0x301E, '"'},
        // Only the en and figure dashes are present: the first present member in group order.
        {'-', 0x2012},
        {0x2014, 0x2012},
        {0x2013, 0x2013},
        // Nothing of the apostrophe group, and no e acute.
        {0x2019, 0},
        {'\'', 0},
        {0xE9, 0},
        {0x4E00, 0},
    };
    for (const Case& c : cases) {
        // A present character resolves to itself, as U+2013 does, even when an earlier member of
        // its group exists. A resolved value of 0 means neither glyph nor substitute, so hasGlyph
        // has to agree with it.
        EXPECT_EQ(font->resolve(c.code), c.resolved) << std::hex << c.code;
        EXPECT_EQ(font->hasGlyph(c.code), c.resolved != 0) << std::hex << c.code;
    }
    // The bytes are U+201C in UTF-8. Measuring has to decode them to one character and then go
    // through the same substitution as resolve.
    EXPECT_FLOAT_EQ(font->measureText("\xE2\x80\x9C", 0, Font::MetricAdvance),
                    font->measureText("\"", 0, Font::MetricAdvance));
    EXPECT_FLOAT_EQ(font->getGlyph(0x2019).width, 0.0f) << "no glyph and no substitute: the empty glyph";
}

TEST(BitmapFontTest, MeasuresRunsWithTheirThreeMetrics)
{
    // P = 1, spacing 1 + 0.5 extra.
    auto font = makeFont("maxpadding=\"1\" charspacing=\"1\"");
    // Passed per call and added to the font's own character spacing, so the gap after a character
    // is 1 + 0.5 = 1.5.
    const float e = 0.5f;
    // A alone: box from P to P + sw + P.
    EXPECT_FLOAT_EQ(font->measureText("A", e, Font::MetricRight), 7 + 2);
    EXPECT_FLOAT_EQ(font->measureText("A", e, Font::MetricTrimmedRight), 7 + 2);
    // The first character's bearing is taken off the pen, which therefore starts at 1 - 1 = 0. The
    // advance is then 8 + 1.5 = 9.5, wider than the right edge of 9.
    EXPECT_FLOAT_EQ(font->measureText("A", e, Font::MetricAdvance), 1 - 1 + 8 + 1 + e);

    // B starts at P - A.bx + A.width + spacing + B.bx = 1 - 1 + 8 + 1.5 + 1.
    TextLayout layout;
    // Start 0 and a last argument of -1 cover the whole text.
    font->layoutText("AB", layout, e, 0, -1);
    ASSERT_EQ(layout.boxes.size(), 2);
    EXPECT_FLOAT_EQ(layout.boxes[0].left, 1);
    // The top is the glyph's by plus the maximum padding, which leaves room above the box for the
    // widest layer.
    EXPECT_FLOAT_EQ(layout.boxes[0].top, 2 + 1);
    EXPECT_FLOAT_EQ(layout.boxes[0].trimmedRight, 8) << "not the last character: padding trimmed";
    EXPECT_FLOAT_EQ(layout.boxes[1].left, 10.5f);
    EXPECT_FLOAT_EQ(layout.boxes[1].top, 3 + 1);
    EXPECT_FLOAT_EQ(layout.boxes[1].right, 10.5f + 5 + 1);
    EXPECT_FLOAT_EQ(layout.maxRight, 16.5f);
    EXPECT_FLOAT_EQ(layout.maxTrimmedRight, 16.5f);
    // B's advance: its width plus the pen before it (0 + 8 + 1.5) and the spacing.
    EXPECT_FLOAT_EQ(layout.maxAdvance, 6 + 9.5f + 1.5f);

    // A run inside the text: only B, not placed as the first character, and untrimmed as the last.
    TextLayout tail;
    // The last argument reaches beyond the text and the run simply ends with it.
    font->layoutText("AB", tail, e, 1, 5);
    ASSERT_EQ(tail.boxes.size(), 1);
    // B sits at 1 + its bearing of 1. Its bearing is not cancelled as it would be for the first
    // character of the text.
    EXPECT_FLOAT_EQ(tail.boxes[0].left, 1 + 1);
    EXPECT_FLOAT_EQ(font->measureText("AB", e, Font::MetricRight, 0, 1), 9) << "A inside a longer text";
    // Trimming depends on the place in the text, not in the run: A ends this run, but B follows it
    // in the text, so the trailing padding of 1 goes and 9 becomes 8.
    EXPECT_FLOAT_EQ(font->measureText("AB", e, Font::MetricTrimmedRight, 0, 1), 8);

    // Empty runs.
    for (int metric = 0; metric < 3; ++metric)
        EXPECT_FLOAT_EQ(font->measureText("", e, metric), 0.0f) << metric;
    // A run starting exactly at the end of a non-empty text has no boxes, yet its advance is 1 and
    // not 0. The right edge of a run without boxes is 0, as the next two checks show.
    EXPECT_FLOAT_EQ(font->measureText("AB", e, Font::MetricAdvance, 2, -1), 1.0f);
    EXPECT_FLOAT_EQ(font->measureText("AB", e, Font::MetricRight, 5, -1), 0.0f);
    EXPECT_FLOAT_EQ(font->measureText("AB", e, Font::MetricRight, 0, 0), 0.0f);
}

TEST(BitmapFontTest, SpacesStretchBackToThePreviousBoxAndAdvanceByTheirWidth)
{
    // There is no padding or character spacing here, so the numbers come from the glyphs and the
    // space width alone.
    auto font = makeFont("spacewidth=\"4\"");
    TextLayout layout;
    font->layoutText("A B", layout, 0, 0, -1);
    ASSERT_EQ(layout.boxes.size(), 3);
    // A: left 0, ends at 7; pen then -1 + 8 = 7. Space: left 7, box 4 + 7 - 7.
    EXPECT_FLOAT_EQ(layout.boxes[1].left, 7);
    // The width is the space's 4 plus the gap between A's right edge and the pen, 7 - 7 = 0, so
    // the box ends at 7 + 4 = 11.
    EXPECT_FLOAT_EQ(layout.boxes[1].right, 11);
    // B after pen 7 + 4.
    EXPECT_FLOAT_EQ(layout.boxes[2].left, 11 + 1);
    // The pen before B is 11 and B is 6 wide, which makes 17.
    EXPECT_FLOAT_EQ(font->measureText("A B", 0, Font::MetricAdvance), 11 + 6);
    // An advance wider than the box: the space's box ends one space width past A's box.
    auto wide = makeFont("spacewidth=\"4\"", "", R"(<g c="A" width="10" sw="7" sh="10" bx="0" by="0"/>)");
    TextLayout gap;
    wide->layoutText("A A", gap, 0, 0, -1);
    EXPECT_FLOAT_EQ(gap.boxes[1].left, 10);
    // The pen is at 10 but A's box ends at 7, so the space's box is 4 + 7 - 10 = 1 wide and ends
    // at 11.
    EXPECT_FLOAT_EQ(gap.boxes[1].right, 10 + 4 + 7 - 10);
}

TEST(BitmapFontTest, KerningAdjustsOnlyItsPairsAndManualKerningWins)
{
    // #56 is V in hex, so both vectors name the pair VA with different widths, while AV is in the
    // first one alone.
    const std::string both = kerning("newkerning", "-2", "AV,VA") + kerning("manualkerning", "-3", "#56;A");
    auto plain = makeFont("");
    auto kerned = makeFont("", both);
    const float plainAV = plain->measureText("AV", 0, Font::MetricRight);
    EXPECT_FLOAT_EQ(kerned->measureText("AV", 0, Font::MetricRight), plainAV - 2);
    EXPECT_FLOAT_EQ(kerned->measureText("AV", 0, Font::MetricAdvance),
                    plain->measureText("AV", 0, Font::MetricAdvance) - 2);
    // Manual kerning replaces the other value: the difference is -3, not -2 - 3 = -5.
    EXPECT_FLOAT_EQ(kerned->measureText("VA", 0, Font::MetricRight),
                    plain->measureText("VA", 0, Font::MetricRight) - 3);
    // The pair AA is not listed, so of the two pairs in this text just AV moves anything.
    EXPECT_FLOAT_EQ(kerned->measureText("AAV", 0, Font::MetricRight),
                    plain->measureText("AAV", 0, Font::MetricRight) - 2);

    struct Case
    {
        const char* chars;
        uint32_t left;
        std::u32string rights;
    };
    // How chars is read: the semicolon after a hex code may be missing at the end (A#56), hex
    // digits may be lower case, and a # without digits adds no character (A#;V). In "A,,BV,V" the
    // empty group and the groups of one character make no pair, which leaves B with V.
    const Case cases[] = {
        {"AV", 'A', U"V"},   {"#41;V", 'A', U"V"},   {"A#56", 'A', U"V"},       {"AVB", 'A', U"VB"},
        {"A#;V", 'A', U"V"}, {"A,,BV,V", 'B', U"V"}, {"#20ac;A", 0x20AC, U"A"}, {"xA", 'x', U"A"},
    };
    for (const Case& c : cases) {
        auto f = makeFont("", kerning("newkerning", "-2", c.chars));
        const Glyph* left = f->findGlyph(c.left);
        ASSERT_NE(left, nullptr) << c.chars;
        // The size is compared as well as the entries, so a stray extra pair fails too.
        EXPECT_EQ(left->kerning.size(), c.rights.size()) << c.chars;
        for (char32_t right : c.rights) {
            const auto it = left->kerning.find(right);
            ASSERT_NE(it, left->kerning.end()) << c.chars;
            EXPECT_FLOAT_EQ(it->second, -2.0f) << c.chars;
        }
        EXPECT_TRUE(f->findGlyph('V')->kerning.empty()) << c.chars << ": the reverse pair is untouched";
    }
    // A left character without a glyph gets an empty one, which counts as present.
    auto created = makeFont("", kerning("newkerning", "1", "xA"));
    // The side effect reaches further than kerning: merely naming x on the left of a pair makes
    // hasGlyph true for it, with a width of 0.
    EXPECT_TRUE(created->hasGlyph('x'));
    EXPECT_FLOAT_EQ(created->getGlyph('x').width, 0.0f);
    // A group with a left character but no partner leaves the glyph's table empty.
    EXPECT_TRUE(makeFont("", kerning("newkerning", "1", "A"))->findGlyph('A')->kerning.empty());
}

// A font with an atlas on a renderer that records its draws, so a test can build quads, draw them
// within a frame and then inspect the recorded entries and the vertex buffer. The font starts
// without layers, and each test adds its own.
class BitmapFontDrawTest : public ::testing::Test
{
protected:
    // The order matters: imageOf creates its texture through the renderer, and the font takes the
    // atlas made from it. A failed ASSERT here keeps the test body from running with null members.
    void SetUp() override
    {
        renderer = std::make_shared<RecordingRenderer>();
        ASSERT_EQ(renderer->init(), 0);
        g = renderer->getScreenGraphics();
        ASSERT_TRUE(g);
        atlas = imageOf(64, 32);
        font = makeFont("maxpadding=\"1\"", "", kGlyphs, atlas);
    }

    // The size is what counts in the tests, since texture coordinates are pixel positions divided
    // by it.
    std::shared_ptr<Image> imageOf(int w, int h)
    {
        return std::make_shared<Image>(1, renderer->createTextureData("atlas", 1, w, h, false));
    }

    // With a null image the layer draws from the font's own atlas.
    std::shared_ptr<FontLayer> layer(float padding, Color color, std::shared_ptr<Image> image = nullptr)
    {
        auto l = std::make_shared<FontLayer>();
        l->padding = padding;
        l->color = color;
        l->image = std::move(image);
        return l;
    }

    // A single line of text whose x and y are added to the box positions when quads are built.
    static OvVector<TextLine> lines(const char* text, float x = 0, float y = 0)
    {
        OvVector<TextLine> result;
        TextLine line;
        line.text = text;
        line.x = x;
        line.y = y;
        result.pushBack(line);
        return result;
    }

    // The packed colour of every quad's first vertex in the batch, in drawing order.
    std::vector<uint32_t> quadColors()
    {
        std::vector<uint32_t> colors;
        // The buffer is read under a lock, and the colours are copied out before unlock. Every
        // recorded draw is visited, so draws must be cleared between frames or the colours of an
        // earlier frame are counted again.
        VertexBuffer& vb = *renderer->getVertexBuffer();
        vb.lock(Lockable::LockRead);
        for (const DrawEntry& entry : renderer->draws)
            for (int v = 0; v < entry.vertexCount; v += 4)
                colors.push_back(vb.vertices()[entry.firstVertex + v].color);
        vb.unlock();
        return colors;
    }

    std::shared_ptr<RecordingRenderer> renderer;
    std::shared_ptr<Graphics> g;
    std::shared_ptr<Image> atlas;
    std::shared_ptr<BitmapFont> font;
};

TEST_F(BitmapFontDrawTest, LayerPaddingSizesQuadsAroundTheSameBox)
{
    font->addLayer(layer(1, Color::White));
    font->addLayer(layer(3, Color::Black));
    // The second layer raises the maximum from the description's 1 to 3, which also moves the text
    // boxes, so the layout below is taken after both layers are added.
    EXPECT_FLOAT_EQ(font->getMaxPadding(), 3.0f);
    EXPECT_EQ(font->getTextColor(), Color::Black) << "the last layer's colour";
    EXPECT_FALSE(font->isImageMissing());

    LayerQuads quads;
    // Five stale lists go in so that the size check below proves buildQuads fits the container to
    // the layer count.
    quads.resize(5);
    font->buildQuads(quads, lines("A B\xE2\x82\xAC", 100, 50), 0);
    ASSERT_EQ(quads.size(), 2) << "one list per layer";
    ASSERT_EQ(quads[0].size(), 3) << "spaces make no quads";
    ASSERT_EQ(quads[1].size(), 3);

    TextLayout layout;
    font->layoutText("A B\xE2\x82\xAC", layout, 0, 0, -1);
    for (int j = 0; j < 3; ++j) {
        const RectF inner = quads[0][j]->getBoundingRect();
        const RectF outer = quads[1][j]->getBoundingRect();
        // Padding 3 against 1 adds 2 on either side, 4 in all. Equal centres then show that the
        // larger quad grew evenly and the layers stay aligned.
        EXPECT_FLOAT_EQ(outer.width - inner.width, 4) << j;
        EXPECT_FLOAT_EQ(outer.height - inner.height, 4) << j;
        EXPECT_FLOAT_EQ(inner.x + inner.width / 2, outer.x + outer.width / 2) << j;
        EXPECT_FLOAT_EQ(inner.y + inner.height / 2, outer.y + outer.height / 2) << j;
    }
    // A: 7x10 plus twice the padding, at the line position plus its box less the padding.
    const RectF a0 = quads[0][0]->getBoundingRect();
    EXPECT_FLOAT_EQ(a0.width, 7 + 2);
    EXPECT_FLOAT_EQ(a0.height, 10 + 2);
    // The first box starts at the maximum padding of 3, so this quad lies at 100 + 3 - 1 = 102 and
    // the outer layer's at 100.
    EXPECT_FLOAT_EQ(a0.x, 100 + layout.boxes[0].left - 1);
    EXPECT_FLOAT_EQ(a0.y, 50 + layout.boxes[0].top - 1);
    EXPECT_FLOAT_EQ(quads[1][0]->getBoundingRect().width, 7 + 6);

    // Texture coordinates: A at (0, 0); B in grid cell (1, 2) of padding 1 plus (20, 4).
    const Quad& b = *quads[0][1];
    // A grid cell adds twice the layer's padding: 1 * 2 + 20 = 22 across and 2 * 2 + 4 = 8 down,
    // divided by the atlas size of 64 x 32.
    EXPECT_FLOAT_EQ(b.corner(0).u, (1 * 2 + 20) / 64.0f);
    EXPECT_FLOAT_EQ(b.corner(0).v, (2 * 2 + 4) / 32.0f);
    EXPECT_FLOAT_EQ(b.corner(2).u, (22 + 5 + 2) / 64.0f);
    EXPECT_FLOAT_EQ(b.corner(2).v, (8 + 9 + 2) / 32.0f);
    // Corners run round the quad from the top left: 1 shares the top edge with 0, and 3 shares the
    // left edge.
    EXPECT_FLOAT_EQ(b.corner(1).v, b.corner(0).v);
    EXPECT_FLOAT_EQ(b.corner(3).u, b.corner(0).u);
    EXPECT_EQ(b.corner(0).color, Color::White);
}

TEST_F(BitmapFontDrawTest, LayerPositionTablesReplaceTheGlyphPositions)
{
    // The layer's image has a different size from the atlas, so the coordinates show which of the
    // two they were divided by.
    auto own = layer(2, Color::White, imageOf(100, 50));
    own->positions[U'A'] = PointF{30, 10};
    font->addLayer(own);
    LayerQuads quads;
    font->buildQuads(quads, lines("AV"), 0);
    ASSERT_EQ(quads.size(), 1);
    ASSERT_EQ(quads[0].size(), 1) << "V has no position in the layer's table";
    // 30 / 100 from the table and the layer's own image. The glyph's height of 10 and twice the
    // padding of 2 still set the lower edge, 24 / 50.
    EXPECT_FLOAT_EQ(quads[0][0]->corner(0).u, 0.3f);
    EXPECT_FLOAT_EQ(quads[0][0]->corner(2).v, (10 + 10 + 4) / 50.0f);
}

TEST_F(BitmapFontDrawTest, DrawsTheLastLayerFirstInItsColours)
{
    auto fillImage = imageOf(64, 32);
    font->addLayer(layer(1, Color(1.0f, 1.0f, 0.0f, 0.0f), fillImage)); // red fill on top
    font->addLayer(layer(2, Color(1.0f, 0.0f, 0.0f, 1.0f)));            // blue outline on the atlas
    LayerQuads quads;
    font->buildQuads(quads, lines("AV"), 0);

    g->reset();
    // An unusual pivot, so that the checks after the frame can tell whether drawing left the
    // caller's pivot as it was.
    g->setPivotPoint(3, 4);
    ASSERT_TRUE(g->beginFrame());
    font->draw(*g, quads, nullptr);
    ASSERT_TRUE(g->endFrame());
    ASSERT_EQ(renderer->draws.size(), 2u) << "one image per layer";
    EXPECT_EQ(renderer->draws[0].texture, atlas->getFrame(0)->getData()) << "the outline goes first";
    EXPECT_EQ(renderer->draws[1].texture, fillImage->getFrame(0)->getData());
    // Two glyphs per layer give two equal colours in a row. Color takes alpha first, and the
    // packed form is alpha, red, green, blue.
    EXPECT_EQ(quadColors(), (std::vector<uint32_t>{0xFF0000FFu, 0xFF0000FFu, 0xFFFF0000u, 0xFFFF0000u}));
    EXPECT_EQ(g->getPivot().type, Anchor::Custom);
    EXPECT_FLOAT_EQ(g->getPivot().x, 3);
    EXPECT_FLOAT_EQ(g->getPivot().y, 4);

    // Given colours replace the layers' own, alpha included; alpha 0 skips only that layer.
    struct Case
    {
        OvVector<Color> colors;
        std::vector<uint32_t> expected;
    };
    // Colours are matched by layer index, not drawing order: in the first case the yellow at index
    // 1 comes out first. Alpha 0.5 packs to 0x80. In the last case the one given colour hides
    // layer 0, and layer 1, which has no entry, keeps its own blue.
    const Case cases[] = {
        {{Color(0.5f, 0.0f, 1.0f, 0.0f), Color(1.0f, 1.0f, 1.0f, 0.0f)},
         {0xFFFFFF00u, 0xFFFFFF00u, 0x8000FF00u, 0x8000FF00u}},
        {{Color(1.0f, 0.0f, 1.0f, 0.0f), Color(0.0f, 1.0f, 1.0f, 1.0f)}, {0xFF00FF00u, 0xFF00FF00u}},
        {{Color(0.0f, 0.0f, 1.0f, 0.0f)}, {0xFF0000FFu, 0xFF0000FFu}},
    };
    for (const Case& c : cases) {
        renderer->draws.clear();
        ASSERT_TRUE(g->beginFrame());
        font->draw(*g, quads, &c.colors);
        ASSERT_TRUE(g->endFrame());
        EXPECT_EQ(quadColors(), c.expected);
    }

    // A context whose inherited alpha is 0 draws nothing.
    renderer->draws.clear();
    ASSERT_TRUE(g->beginFrame());
    // This pushes onto the context's colour state, so popColor has to undo it after the draw.
    g->pushAlpha(0.0f);
    font->draw(*g, quads, nullptr);
    g->popColor();
    g->endFrame();
    EXPECT_TRUE(renderer->draws.empty());
}

TEST_F(BitmapFontDrawTest, WithoutLayersOrImagesNothingIsDrawn)
{
    // The font has an atlas here, so the empty result comes from the missing layers alone.
    LayerQuads quads;
    font->buildQuads(quads, lines("AV"), 0);
    EXPECT_EQ(quads.size(), 0) << "every glyph quad belongs to a layer";

    auto bare = makeFont("");
    bare->addLayer(layer(0, Color::White));
    EXPECT_TRUE(bare->isImageMissing());
    // Quads are still built, one list for the one layer, because layout needs no image. It is the
    // draw that has to cope with there being no texture.
    bare->buildQuads(quads, lines("AV"), 0);
    ASSERT_EQ(quads.size(), 1);
    ASSERT_TRUE(g->beginFrame());
    bare->draw(*g, quads, nullptr);
    g->endFrame();
    EXPECT_TRUE(renderer->draws.empty());
}

} // namespace
} // namespace Ovra
