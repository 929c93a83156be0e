// Tests of the two-axis modifiers, scale and skew: absolute and relative ends, the start
// taken from the client, the axes driven, and the text forms.
#include "modifiers/ModifierXY.h"

#include "modifiers/ModifierScale.h"
#include "modifiers/ModifierSkew.h"
#include "testing/PropertyModifierTesting.h"

#include <gtest/gtest.h>

#include <string>

namespace Ovra {
namespace {

using ModifierXYTest = Testing::PropertyModifierFixture;

// Runs scale and skew modifiers on a sprite in the fixture's tree and compares the sprite's values
// with hand-worked ones. The client is set before the modifier joins the tree, since the start
// pair is taken from it when the modifier starts. The text test reads a modifier that was never
// started.
TEST_F(ModifierXYTest, RelativeScaleMultipliesTheClientsScale)
{
    SmartPtr<Sprite> sprite = makeSprite();
    sprite->setScale(1.5f);
    auto m = std::make_shared<ModifierScale>(EasingStyle(), 100, 2.0f, 2.0f, true);
    m->setClient(sprite);
    m_tree->atEnd(m);
    step(50);
    // The end is 1.5 * 2 = 3, and halfway from 1.5 to 3 is 2.25.
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 2.25f);
    step(50);
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 3.0f);
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 3.0f);
    EXPECT_FLOAT_EQ(m->getEndX(), 2.0f) << "the end stays as given";
}

TEST_F(ModifierXYTest, RelativeSkewAddsToTheClientsSkew)
{
    SmartPtr<Sprite> sprite = makeSprite();
    sprite->setSkewX(0.2f);
    auto m = std::make_shared<ModifierSkew>(EasingStyle(), 100, 0.1f, 0.0f);
    m->setFlag(ModifierFraction::RelativeEnd, true);
    m->setClient(sprite);
    m_tree->atEnd(m);
    steps(2, 50);
    // 0.2 + 0.1 = 0.3 on x; y starts at 0 and adds 0, so it stays.
    EXPECT_FLOAT_EQ(sprite->getSkewX(), 0.3f);
    EXPECT_FLOAT_EQ(sprite->getSkewY(), 0.0f);
}

TEST_F(ModifierXYTest, AbsoluteSkewStartsFromTheClient)
{
    SmartPtr<Sprite> sprite = makeSprite();
    sprite->setSkewX(0.4f);
    sprite->setSkewY(-0.2f);
    auto m = std::make_shared<ModifierSkew>(makeEasingStyle(1), 100, 0.0f, 0.2f);
    m->setClient(sprite);
    m_tree->atEnd(m);
    // A quarter of the time gives an eased fraction of 0.15625 with this style, not 0.25. So x
    // goes from 0.4 to 0.3375, and y, which has 0.4 to cover from -0.2, reaches -0.1375.
    step(25);
    EXPECT_FLOAT_EQ(m->getStartX(), 0.4f);
    EXPECT_FLOAT_EQ(sprite->getSkewX(), 0.4f - 0.4f * 0.15625f);
    EXPECT_FLOAT_EQ(sprite->getSkewY(), -0.2f + 0.4f * 0.15625f);
}

TEST_F(ModifierXYTest, OnlyTheAxesAskedForAreWritten)
{
    SmartPtr<Sprite> sprite = makeSprite();
    // Both values differ from the end of 2 and from each other, so a write to the wrong axis would
    // show.
    sprite->setScaleX(5.0f);
    sprite->setScaleY(6.0f);
    auto m = std::make_shared<ModifierScale>(EasingStyle(), 100, 2.0f, 2.0f, false);
    m->setApply(false, true);
    m->setClient(sprite);
    m_tree->atEnd(m);
    steps(2, 50);
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 5.0f);
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 2.0f);
}

TEST_F(ModifierXYTest, TextShowsTheAxesDriven)
{
    struct Case
    {
        bool x;
        bool y;
        const char* text;
    };
    // The commas stay when an axis is left out, which tells "[1.00, -> 2.50,]" for x from "[,1.00
    // -> ,2.50]" for y. With neither axis the brackets go too.
    const Case cases[] = {
        {true, true, "in 300ms, progress = 0. [1.00,1.00 -> 2.50,2.50] "},
        {true, false, "in 300ms, progress = 0. [1.00, -> 2.50,] "},
        {false, true, "in 300ms, progress = 0. [,1.00 -> ,2.50] "},
        {false, false, "in 300ms, progress = 0. "},
    };
    for (const Case& row : cases) {
        auto m = std::make_shared<ModifierScale>(EasingStyle(), 1.0f, 2.5f);
        m->setApply(row.x, row.y);
        const std::string text = m->toString().bytes();
        // Cuts off what the base classes print before the duration, so that the rest can be
        // compared whole, including the trailing space.
        const std::string tail = text.substr(text.find("in 300ms"));
        EXPECT_EQ(tail, row.text);
    }
}

} // namespace
} // namespace Ovra
