// Tests of the letter-by-letter label with a fixed-advance font of two layers (a fill of
// padding 1 over an outline of padding 2, every character 10 wide): which letters it makes
// and when, where they stand, how the container follows the anchor, their colours, and how
// the label's alpha and a letter's own reach the drawn quads.
#include "widgets/LabelLetters.h"

#include "lua/LuaSharedHandle.h"
#include "render/BatchBuffer.h"
#include "render/Image.h"
#include "render/ImageFrame.h"
#include "render/Quad.h"
#include "render/RecordingRenderer.h"
#include "testing/FrameRunner.h"
#include "testing/TestFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Ovra {
namespace {

// One drawn textured quad: its top-left corner on the screen, its size and colour.
struct DrawnQuad
{
    float x, y, w, h;
    uint32_t color;
};

class LabelLettersTest : public Testing::FrameFixture
{
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        RecordingRenderer& renderer = m_runner->renderer();
        fill = std::make_shared<Image>(1, renderer.createTextureData("fill", 1, 16, 16, false));
        outline = std::make_shared<Image>(1, renderer.createTextureData("outline", 1, 16, 16, false));
        Testing::FixedFontSpec spec;
        spec.layers = {{1.0f, Color::Red, fill}, {2.0f, Color::Blue, outline}};
        font = Testing::makeFixedAdvanceFont(spec);
        m_state->getGlobal("testFont") = makeSharedHandle(m_state.get(), font);
    }
    void TearDown() override
    {
        run("l = nil; testFont = nil");
        FrameFixture::TearDown();
    }

    // A label made by the factory under the game tree, also the global "l".
    LabelLetters* make(const std::string& keys)
    {
        run(("l = gameTree:newChild({ class = 'LabelLetters', font = testFont, " + keys + " })").c_str());
        auto* label = dynamic_cast<LabelLetters*>(eval("l").toCppObject());
        EXPECT_TRUE(label) << keys;
        return label;
    }
    // The letters in the order they were made.
    std::vector<Sprite*> lettersOf(const LabelLetters& label)
    {
        std::vector<Sprite*> letters;
        for (const OvVector<SmartPtr<Sprite>>& list : label.getLetters())
            for (const SmartPtr<Sprite>& letter : list)
                letters.push_back(letter.get());
        return letters;
    }
    // Every textured quad of one frame, in drawing order.
    std::vector<DrawnQuad> drawFrame()
    {
        RecordingRenderer& renderer = m_runner->renderer();
        renderer.draws.clear();
        m_runner->frame();
        std::vector<DrawnQuad> quads;
        VertexBuffer& vb = *renderer.getVertexBuffer();
        EXPECT_TRUE(vb.lock(Lockable::LockRead));
        for (const DrawEntry& entry : renderer.draws) {
            if (!entry.texture)
                continue;
            for (int v = 0; v + 3 < entry.vertexCount; v += 4) {
                const BatchVertex* c = vb.vertices() + entry.firstVertex + v;
                const float minX = std::min({c[0].x, c[1].x, c[2].x, c[3].x});
                const float minY = std::min({c[0].y, c[1].y, c[2].y, c[3].y});
                const float maxX = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
                const float maxY = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
                quads.push_back({minX, minY, maxX - minX, maxY - minY, c[0].color});
            }
        }
        vb.unlock();
        return quads;
    }

    std::shared_ptr<Image> fill;
    std::shared_ptr<Image> outline;
    std::shared_ptr<BitmapFont> font;
};

TEST_F(LabelLettersTest, MakesOneLetterPerVisibleGlyphAndLayerAtTheNextDraw)
{
    struct Case
    {
        const char* text;
        int perLayer;
    };
    // Spaces and line breaks have no glyph quads, so they make no letters.
    const Case cases[] = {{"abc", 3}, {"a b  c", 3}, {"ab\ncd", 4}, {"   ", 0}, {"", 0}, {"x", 1}};
    LabelLetters* label = make("");
    for (const Case& c : cases) {
        label->setText(c.text);
        EXPECT_TRUE(label->areLettersDirty()) << c.text;
        m_runner->frame();
        EXPECT_FALSE(label->areLettersDirty()) << c.text;
        const int expected = c.perLayer == 0 ? 0 : 2;
        ASSERT_EQ(label->getLetters().size(), expected) << c.text;
        for (int i = 0; i < label->getLetters().size(); ++i) {
            const OvVector<SmartPtr<Sprite>>& list = label->getLetters()[i];
            EXPECT_EQ(list.size(), c.perLayer) << c.text;
            // The last layer's letters come first.
            for (const SmartPtr<Sprite>& letter : list)
                EXPECT_EQ(letter->getImage(), i == 0 ? outline : fill) << c.text;
        }
        EXPECT_EQ(label->getLetterCount(), 2 * c.perLayer) << c.text;
    }
    EXPECT_EQ(label->getLetterContainer(), label->getFirstChild());
    // The obsolete letters of the earlier texts are gone; the last text's stay, in order.
    int children = 0;
    GameNode* node = label->getLetterContainer()->getFirstChild();
    const std::vector<Sprite*> letters = lettersOf(*label);
    for (; node; node = node->getSibling(), ++children)
        EXPECT_EQ(node, letters[children]);
    EXPECT_EQ(children, 2);
}

TEST_F(LabelLettersTest, LettersAreMadeOnlyAfterATextChangeAndRemadeForTheSameText)
{
    LabelLetters* label = make("text = 'ab'");
    EXPECT_EQ(label->getLetterCount(), 0) << "nothing before the first draw";
    m_runner->frame();
    const std::vector<Sprite*> first = lettersOf(*label);
    ASSERT_EQ(first.size(), 4u);
    SmartPtr<Sprite> held(first[0]);

    // Other changes lay the label out but keep the letters.
    label->setCharSpacing(3.0f);
    label->setLayerColor(Color::Green, 0);
    m_runner->frame();
    EXPECT_EQ(lettersOf(*label), first);

    label->setText("ab");
    EXPECT_EQ(lettersOf(*label), first) << "until the next draw";
    m_runner->frame();
    const std::vector<Sprite*> second = lettersOf(*label);
    ASSERT_EQ(second.size(), 4u);
    for (Sprite* letter : second)
        EXPECT_EQ(std::find(first.begin(), first.end(), letter), first.end());
    EXPECT_EQ(held->getParent(), nullptr) << "marked obsolete and purged with the frame";

    // A rebuild on request makes them now and leaves nothing pending.
    label->setText("abc");
    label->rebuildLetters();
    EXPECT_FALSE(label->areLettersDirty());
    EXPECT_EQ(label->getLetterCount(), 6);
}

TEST_F(LabelLettersTest, LettersAreCentreAnchoredOnTheirGlyphQuads)
{
    LabelLetters* label = make("text = 'AB'");
    m_runner->frame();
    const LayerQuads& quads = label->getGlyphQuads();
    ASSERT_EQ(quads.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // The lists run from the last layer down.
        const OvVector<SmartPtr<Sprite>>& list = label->getLetters()[1 - i];
        ASSERT_EQ(list.size(), 2);
        for (int k = 0; k < 2; ++k) {
            const Quad& q = *quads[i][k];
            const RectF& box = q.getBoundingRect();
            const Sprite& letter = *list[k];
            EXPECT_FLOAT_EQ(letter.getX(), q.corner(0).x + box.width / 2) << i << k;
            EXPECT_FLOAT_EQ(letter.getY(), q.corner(0).y + box.height / 2) << i << k;
            EXPECT_EQ(letter.getAnchor().type, Anchor::Center);
            const RectF& own = letter.getQuad()->getBoundingRect();
            EXPECT_FLOAT_EQ(own.x, 0.0f);
            EXPECT_FLOAT_EQ(own.y, 0.0f);
            EXPECT_FLOAT_EQ(own.width, box.width);
            EXPECT_FLOAT_EQ(own.height, box.height);
            // The atlas cut of the glyph stays with the letter.
            EXPECT_FLOAT_EQ(letter.getQuad()->corner(2).u, q.corner(2).u);
            EXPECT_FLOAT_EQ(letter.getQuad()->corner(2).v, q.corner(2).v);
        }
    }
    // Each letter draws its glyph once; the label draws no glyphs of its own.
    EXPECT_EQ(drawFrame().size(), 4u);
}

TEST_F(LabelLettersTest, ContainerFollowsTheAnchorPointAlsoWhenItStaysTheSame)
{
    // "AB" is 20 wide and the cell 12 high, each plus the padding of 2 on both sides.
    LabelLetters* label = make("text = 'AB'");
    m_runner->frame();
    ASSERT_FLOAT_EQ(label->getWidth(), 24.0f);
    ASSERT_FLOAT_EQ(label->getHeight(), 16.0f);
    GameNode* container = label->getLetterContainer();
    struct Case
    {
        std::function<void(LabelLetters&)> change;
        float x, y;
        const char* what;
    };
    const Case cases[] = {
        {[](LabelLetters& l) { l.setAnchorAlignment(Anchor::Center); }, -12.0f, -8.0f, "centre"},
        {[](LabelLetters& l) { l.setAnchorAlignment(Anchor::BottomRight); }, -24.0f, -16.0f, "bottom right"},
        {[](LabelLetters& l) { l.setAnchorPoint(3.0f, 5.0f); }, -3.0f, -5.0f, "a point"},
        {[](LabelLetters& l) { l.setAnchor(Anchor()); }, 0.0f, 0.0f, "top left"},
    };
    for (const Case& c : cases) {
        c.change(*label);
        EXPECT_FLOAT_EQ(container->getX(), c.x) << c.what;
        EXPECT_FLOAT_EQ(container->getY(), c.y) << c.what;
        // The same anchor again puts a moved container back.
        container->setLocation(77.0f, 77.0f);
        c.change(*label);
        EXPECT_FLOAT_EQ(container->getX(), c.x) << c.what << " again";
        EXPECT_FLOAT_EQ(container->getY(), c.y) << c.what << " again";
    }

    // Wherever the anchor is, the letters cover the cells a plain label draws its glyphs in.
    SmartPtr<Label> plain(new Label(200.0f, 100.0f, 0.0f, 0.0f, WrapAuto, font));
    plain->setText("AB");
    label->setLocation(200.0f, 100.0f);
    label->setLayerColor(Color::White, 1);
    const int anchors[] = {Anchor::TopLeft, Anchor::Center, Anchor::BottomRight};
    for (int anchor : anchors) {
        label->setAnchorAlignment(anchor);
        plain->setAnchorAlignment(anchor);
        const std::vector<DrawnQuad> letters = drawFrame();
        m_runner->root().adoptChild(plain.get());
        label->setVisible(false);
        const std::vector<DrawnQuad> glyphs = drawFrame();
        plain->setObsolete(true);
        label->setVisible(true);
        m_runner->frame();
        plain->setObsolete(false);
        ASSERT_EQ(letters.size(), 4u);
        ASSERT_EQ(glyphs.size(), 4u);
        for (std::size_t i = 0; i < letters.size(); ++i) {
            EXPECT_FLOAT_EQ(letters[i].x, glyphs[i].x) << anchor << " " << i;
            EXPECT_FLOAT_EQ(letters[i].y, glyphs[i].y) << anchor << " " << i;
            EXPECT_FLOAT_EQ(letters[i].w, glyphs[i].w) << anchor << " " << i;
            EXPECT_FLOAT_EQ(letters[i].h, glyphs[i].h) << anchor << " " << i;
        }
    }
}

TEST_F(LabelLettersTest, LettersTakeTheLabelsLayerColourElseTheFontsAndKeepTheirAlpha)
{
    LabelLetters* label = make("text = 'a', color1 = { r = 0, g = 1, b = 0 }");
    m_runner->frame();
    std::vector<Sprite*> letters = lettersOf(*label);
    ASSERT_EQ(letters.size(), 2u);
    // Layer 1 has an entry, and with it the label made one for layer 0: white.
    EXPECT_EQ(letters[0]->getColor().packed, 0xFF00FF00u);
    EXPECT_EQ(letters[1]->getColor().packed, 0xFFFFFFFFu);

    LabelLetters* plain = make("text = 'a'");
    m_runner->frame();
    letters = lettersOf(*plain);
    ASSERT_EQ(letters.size(), 2u);
    EXPECT_EQ(letters[0]->getColor().packed, Color::Blue.packed) << "the outline layer's own colour";
    EXPECT_EQ(letters[1]->getColor().packed, Color::Red.packed) << "the fill layer's own colour";

    // A layer image without a loaded frame leaves its letters white.
    Testing::FixedFontSpec spec;
    spec.layers = {{0.0f, Color::Red, std::make_shared<Image>(1, nullptr)}};
    m_state->getGlobal("bareFont") = makeSharedHandle(m_state.get(), Testing::makeFixedAdvanceFont(spec));
    run("l = gameTree:newChild({ class = 'LabelLetters', font = bareFont, text = 'ab' }); bareFont = nil");
    auto* bare = dynamic_cast<LabelLetters*>(eval("l").toCppObject());
    ASSERT_TRUE(bare);
    m_runner->frame();
    ASSERT_EQ(bare->getLetterCount(), 2);
    for (Sprite* letter : lettersOf(*bare))
        EXPECT_EQ(letter->getColor().packed, 0xFFFFFFFFu);
}

TEST_F(LabelLettersTest, LabelAlphaFadesEveryLetterAndALettersOwnOnlyThatOne)
{
    LabelLetters* label = make("text = 'ab', color0 = { r = 1, g = 1, b = 1 }, color1 = { r = 1, g = 1, b = 1 }");
    EXPECT_TRUE(label->hasFlag(GraphicsSettings::ColorChildren));
    m_runner->frame();
    struct Case
    {
        float labelAlpha;
        float letterAlpha;
        std::vector<uint32_t> alphas;
    };
    // Drawn in the order made: outline a, outline b, fill a, fill b; the second letter is b's outline.
    const Case cases[] = {
        {1.0f, 1.0f, {0xFF, 0xFF, 0xFF, 0xFF}},
        {0.5f, 1.0f, {0x80, 0x80, 0x80, 0x80}},
        {1.0f, 0.5f, {0xFF, 0x80, 0xFF, 0xFF}},
        {0.5f, 0.5f, {0x80, 0x40, 0x80, 0x80}},
    };
    for (const Case& c : cases) {
        label->setAlpha(c.labelAlpha);
        lettersOf(*label)[1]->setAlpha(c.letterAlpha);
        const std::vector<DrawnQuad> quads = drawFrame();
        ASSERT_EQ(quads.size(), c.alphas.size());
        for (std::size_t i = 0; i < quads.size(); ++i) {
            const int alpha = static_cast<int>(quads[i].color >> 24);
            EXPECT_NEAR(alpha, static_cast<int>(c.alphas[i]), 1) << c.labelAlpha << " " << c.letterAlpha << " " << i;
        }
    }
    // Hidden, nothing is drawn at all.
    label->setAlpha(0.0f);
    for (const DrawnQuad& q : drawFrame())
        EXPECT_EQ(q.color >> 24, 0u);
}

TEST_F(LabelLettersTest, WithoutABitmapFontThereAreNoLettersButTheLabelStillLaysOut)
{
    run("l = gameTree:newChild({ class = 'LabelLetters', text = 'abc' })");
    auto* none = dynamic_cast<LabelLetters*>(eval("l").toCppObject());
    ASSERT_TRUE(none);
    m_runner->frame();
    EXPECT_EQ(none->getLetterCount(), 0);
    EXPECT_FALSE(none->areLettersDirty());

    LabelLetters* label = make("text = 'abc'");
    EXPECT_EQ(label->getBitmapFont(), font);
    EXPECT_FLOAT_EQ(label->getWidth(), 34.0f);
    label->setFont(nullptr);
    EXPECT_FALSE(label->getBitmapFont());
    m_runner->frame();
    EXPECT_EQ(label->getLetterCount(), 0);
    // A font set later makes letters at the next text change.
    label->setFont(font);
    label->setText("abc");
    m_runner->frame();
    EXPECT_EQ(label->getLetterCount(), 6);
}

TEST_F(LabelLettersTest, LuaClassSitsOnLabelAndLettersAreReachedThroughTheTree)
{
    make("text = 'hi'");
    m_runner->frame();
    EXPECT_TRUE(eval("isKindOf(l, 'LabelLetters') and isKindOf(l, 'Label')").toBool());
    EXPECT_TRUE(eval("l.text == 'hi' and l.lineCount == 1").toBool()) << "the label's members";
    EXPECT_TRUE(eval("isKindOf(l:firstChild():firstChild(), 'Sprite')").toBool());
    run("l.text = 'hey'");
    m_runner->frame();
    auto* label = dynamic_cast<LabelLetters*>(eval("l").toCppObject());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getLetterCount(), 6);
}

} // namespace
} // namespace Ovra
