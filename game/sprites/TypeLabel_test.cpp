// Tests of the typing label: how many glyphs of each font layer a draw shows for a
// characterIndex, that a new text keeps the index, the Lua property, and no font.
#include "sprites/TypeLabel.h"

#include "lua/ObjectFactory.h"
#include "render/BatchBuffer.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "render/ImageFrame.h"
#include "render/RecordingRenderer.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/TestFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// Draws a label through a recording renderer and turns the recorded vertices back into the left
// edge of each glyph, so a test can state what is visible as a list of positions. SetUp builds a
// one-layer and a two-layer font over two textures; make lays out a label with one of them, and
// draw runs a whole frame and sorts the edges by texture. The renderer is created with the fixture
// and initialised in SetUp before it makes the textures.
class TypeLabelTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        ASSERT_EQ(renderer->init(), 0);
        fill = std::make_shared<Ovra::Image>(1, renderer->createTextureData("fill", 1, 16, 16, false));
        // A texture of its own for the outline is what lets draw tell the two layers apart.
        outline = std::make_shared<Ovra::Image>(1, renderer->createTextureData("outline", 1, 16, 16, false));
        Ovra::Testing::FixedFontSpec one;
        one.layers = {{0.0f, Ovra::Color::White, fill}};
        oneLayer = Ovra::Testing::makeFixedAdvanceFont(one);
        Ovra::Testing::FixedFontSpec two;
        two.layers = {{0.0f, Ovra::Color::Red, fill}, {0.0f, Ovra::Color::Blue, outline}};
        twoLayers = Ovra::Testing::makeFixedAdvanceFont(two);
    }

    // The left edges of the glyph quads drawn from each texture, in drawing order.
    struct Drawn
    {
        std::vector<float> fill;
        std::vector<float> outline;
    };
    // Runs one frame holding only this label. The earlier records are cleared first, so
    // renderer->draws afterwards describes this call alone and a test may go on to inspect it.
    Drawn draw(TypeLabel& label)
    {
        renderer->draws.clear();
        std::shared_ptr<Ovra::Graphics> g = renderer->getScreenGraphics();
        EXPECT_TRUE(g->beginFrame());
        g->reset();
        label.draw(g.get());
        // The label has to pop the colour it pushes, on whichever path it returns.
        EXPECT_EQ(g->getColorDepth(), 0);
        g->endFrame();
        Drawn drawn;
        Ovra::VertexBuffer& vb = *renderer->getVertexBuffer();
        vb.lock(Ovra::Lockable::LockRead);
        for (const Ovra::DrawEntry& entry : renderer->draws) {
            // Whatever is not the outline's texture counts as fill. Sorting into two lists loses
            // the order between the layers, so a test of that order reads renderer->draws itself.
            std::vector<float>& edges = entry.texture == outline->getFrame(0)->getData() ? drawn.outline : drawn.fill;
            // A quad is four vertices, and one entry may hold several quads: 8 vertices give v = 0
            // and 4, so two edges.
            for (int v = 0; v < entry.vertexCount; v += 4) {
                float left = vb.vertices()[entry.firstVertex + v].x;
                // Taking the smallest x of the four corners avoids relying on which corner is
                // stored first.
                for (int k = 1; k < 4; ++k)
                    left = std::min(left, vb.vertices()[entry.firstVertex + v + k].x);
                edges.push_back(left);
            }
        }
        vb.unlock();
        return drawn;
    }
    // The font may be null. The index stays at its default of -1 until the test sets it.
    SmartPtr<TypeLabel> make(const char* text, std::shared_ptr<Ovra::Font> font)
    {
        SmartPtr<TypeLabel> label(new TypeLabel());
        label->setFont(std::move(font));
        label->setText(text);
        return label;
    }

    std::shared_ptr<Ovra::RecordingRenderer> renderer = std::make_shared<Ovra::RecordingRenderer>();
    std::shared_ptr<Ovra::Image> fill;
    std::shared_ptr<Ovra::Image> outline;
    std::shared_ptr<Ovra::BitmapFont> oneLayer;
    std::shared_ptr<Ovra::BitmapFont> twoLayers;
};

TEST_F(TypeLabelTest, DrawsTheFirstCharacterIndexGlyphs)
{
    // Glyphs advance by 10; spaces have no glyph, so "Hi there" has 7 glyphs in 8 code points.
    struct Case
    {
        const char* text;
        int index;
        std::vector<float> edges;
    };
    // The index is compared with the code points but cuts the glyphs. "Hi there" at 3 shows H, i
    // and t, at 0, 10 and 30, because the space at 20 takes up no quad. At 7 it is still below 8
    // code points and takes the partial path, yet all 7 glyphs appear; at 8 the base label draws
    // the same picture.
    const Case cases[] = {
        {"Hello", -1, {0, 10, 20, 30, 40}},
        {"Hello", 0, {}},
        {"Hello", 2, {0, 10}},
        {"Hello", 5, {0, 10, 20, 30, 40}},
        {"Hello", 50, {0, 10, 20, 30, 40}},
        {"Hi there", 2, {0, 10}},
        {"Hi there", 3, {0, 10, 30}},
        {"Hi there", 7, {0, 10, 30, 40, 50, 60, 70}},
        {"Hi there", 8, {0, 10, 30, 40, 50, 60, 70}},
    };
    for (const Case& c : cases) {
        SmartPtr<TypeLabel> label = make(c.text, oneLayer);
        label->setCharacterIndex(c.index);
        const Drawn drawn = draw(*label);
        EXPECT_EQ(drawn.fill, c.edges) << c.text << " at " << c.index;
        EXPECT_TRUE(drawn.outline.empty());
        // A partial draw leaves the label's own quads whole.
        EXPECT_EQ(label->getGlyphQuads()[0].size(), static_cast<int>(std::string(c.text) == "Hello" ? 5 : 7));
    }
}

TEST_F(TypeLabelTest, EveryLayerIsCutToTheSameGlyphs)
{
    // The outline (layer 1) is drawn under the fill; both show the same first two glyphs.
    SmartPtr<TypeLabel> label = make("Hello", twoLayers);
    label->setCharacterIndex(2);
    Drawn drawn = draw(*label);
    EXPECT_EQ(drawn.outline, (std::vector<float>{0, 10}));
    EXPECT_EQ(drawn.fill, (std::vector<float>{0, 10}));
    ASSERT_FALSE(renderer->draws.empty());
    // The first recorded draw is the one underneath, so it must carry the outline's texture.
    EXPECT_EQ(renderer->draws.front().texture, outline->getFrame(0)->getData());

    label->setCharacterIndex(-1);
    drawn = draw(*label);
    EXPECT_EQ(drawn.outline.size(), 5u);
    EXPECT_EQ(drawn.fill.size(), 5u);
}

TEST_F(TypeLabelTest, ANewTextKeepsTheIndex)
{
    SmartPtr<TypeLabel> label = make("Hello", oneLayer);
    label->setCharacterIndex(3);
    label->setText("Goodbye");
    EXPECT_EQ(label->characterIndex(), 3);
    // The kept 3 is below the 7 letters of "Goodbye", so three glyphs are drawn through the
    // partial path, which the check below depends on.
    EXPECT_EQ(draw(*label).fill, (std::vector<float>{0, 10, 20}));
    // Laying the label out again after a partial draw reuses its quads: nothing still holds them.
    const Ovra::Quad* first = label->getGlyphQuads()[0][0].get();
    // Seven letters again, so the new layout needs as many quads as the old one.
    label->setText("Gxxxxxx");
    EXPECT_EQ(label->getGlyphQuads()[0][0].get(), first);
}

TEST_F(TypeLabelTest, WithoutAFontNothingIsDrawn)
{
    // One index for each way through draw: whole text by a negative index, nothing, partial, and
    // whole text by a large index.
    for (int index : {-1, 0, 2, 50}) {
        SmartPtr<TypeLabel> label = make("Hello", nullptr);
        label->setCharacterIndex(index);
        draw(*label);
        EXPECT_TRUE(renderer->draws.empty()) << index;
    }
}

TEST_F(TypeLabelTest, ScriptsMakeItByNameAndSetTheIndex)
{
    Ovra::ObjectFactory factory(m_state.get());
    factory.registerFactory("TypeLabel", std::make_shared<TypeLabel::_Factory>());
    SmartPtr<TypeLabel> label = factory.createAs<TypeLabel>(eval("{ class = 'TypeLabel', text = 'Hello' }"));
    // Stops the test here if the factory made nothing, since the lines below dereference the
    // label.
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getText(), Ovra::utf8string("Hello"));
    EXPECT_EQ(label->characterIndex(), -1);
    // Gives the script lines below a name to reach this label by; it is cleared at the end of the
    // test.
    m_state->getGlobal("label") = label->getLuaObject();
    EXPECT_TRUE(eval("label.characterIndex == -1 and getClass('TypeLabel').__parent == getClass('Label')").toBool());
    // A fractional index is truncated toward zero.
    run("label.characterIndex = 3.7");
    EXPECT_EQ(label->characterIndex(), 3);
    run("label:setCharacterIndex(-2.5)");
    EXPECT_EQ(label->characterIndex(), -2);
    // Resetting the label keeps the index.
    label->reset();
    EXPECT_EQ(label->characterIndex(), -2);
    m_state->getGlobal("label").setNil();
}

} // namespace
} // namespace Cuv
