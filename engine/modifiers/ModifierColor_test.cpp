// Tests of the colour modifier on a sprite's own colour: with and without alpha, the start
// taken from the client, a layer asked of a node without layers, and the text form.
#include "modifiers/ModifierColor.h"

#include "testing/PropertyModifierTesting.h"

#include <gtest/gtest.h>

#include <string>

namespace Ovra {
namespace {

using ModifierColorTest = Testing::PropertyModifierFixture;

void expectColor(const Color& actual, const Color& expected, const char* what)
{
    EXPECT_FLOAT_EQ(actual.a, expected.a) << what;
    EXPECT_FLOAT_EQ(actual.r, expected.r) << what;
    EXPECT_FLOAT_EQ(actual.g, expected.g) << what;
    EXPECT_FLOAT_EQ(actual.b, expected.b) << what;
}

// All four channels move with alpha; without it the client keeps its alpha.
TEST_F(ModifierColorTest, MovesFromTheClientsColourWithOrWithoutAlpha)
{
    struct Case
    {
        bool includeAlpha;
        Color half;
        Color end;
    };
    const Case cases[] = {
        {true, Color(0.75f, 0.5f, 0.0f, 0.5f), Color(1.0f, 0.0f, 0.0f, 1.0f)},
        {false, Color(0.5f, 0.5f, 0.0f, 0.5f), Color(0.5f, 0.0f, 0.0f, 1.0f)},
    };
    for (const Case& row : cases) {
        const char* what = row.includeAlpha ? "with alpha" : "without alpha";
        SmartPtr<Sprite> sprite = makeSprite();
        sprite->setColor32(Color(0.5f, 1.0f, 0.0f, 0.0f));
        auto m = makeModifierColor(sprite, Color::Blue, 100, row.includeAlpha);
        m_tree->atEnd(m);
        step(50);
        expectColor(m->getStartColor(), Color(0.5f, 1.0f, 0.0f, 0.0f), what);
        expectColor(sprite->getColor(), row.half, what);
        EXPECT_EQ(sprite->getColor().packed, row.half.packed) << what;
        step(50);
        EXPECT_TRUE(m->isFinished()) << what;
        expectColor(sprite->getColor(), row.end, what);
    }
}

TEST_F(ModifierColorTest, LayerOfANodeWithoutLayersWritesNothing)
{
    SmartPtr<Sprite> sprite = makeSprite();
    sprite->setColor32(Color::Green);
    auto m = std::make_shared<ModifierColor>(100, Color::Red, 2, true);
    m->setClient(sprite);
    m_tree->atEnd(m);
    steps(2, 60);
    EXPECT_TRUE(m->isFinished());
    expectColor(sprite->getColor(), Color::Green, "untouched");
}

TEST_F(ModifierColorTest, TextShowsBothColoursPacked)
{
    auto m = std::make_shared<ModifierColor>(250, Color(1.0f, 1.0f, 0.5f, 0.0f), false);
    const std::string text = m->toString().bytes();
    EXPECT_NE(text.find("in 250ms, progress = 0. [#FFFFFFFF -> #FFFF8000] "), std::string::npos) << text;
}

} // namespace
} // namespace Ovra
