// Tests of the tooltip label with a fixed-advance font (every character 10 wide, 12 high): its
// wrapping and narrowing, its description keys and its box.
#include "widgets/ToolTipLabel.h"

#include "lua/LuaSharedHandle.h"
#include "testing/DrawnEntries.h"
#include "testing/FrameRunner.h"
#include "testing/TestFonts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Ovra {
namespace {

class ToolTipLabelTest : public Testing::FrameFixture
{
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        font = Testing::makeFixedAdvanceFont();
        // The font becomes a Lua global because the descriptions built in make() refer to it by
        // name.
        m_state->getGlobal("testFont") = makeSharedHandle(m_state.get(), font);
    }
    void TearDown() override
    {
        // The script's references to the label and the font are dropped while the Lua state is
        // still there to run the line.
        run("l = nil; testFont = nil");
        FrameFixture::TearDown();
    }

    // Creates the label from a script table, so the keys pass through setup() as they would in a
    // game script. The global l is rebound by each call, and the returned pointer owns nothing.
    ToolTipLabel* make(const std::string& keys)
    {
        run(("l = gameTree:newChild({ class = 'ToolTipLabel', font = testFont, " + keys + " })").c_str());
        auto* label = dynamic_cast<ToolTipLabel*>(eval("l").toCppObject());
        EXPECT_TRUE(label) << keys;
        return label;
    }

    std::shared_ptr<BitmapFont> font;
};

TEST_F(ToolTipLabelTest, WrapsAtMaxWidthAndNarrowsToTheWidestLine)
{
    struct Case
    {
        const char* text;
        int lines;
        float width;
    };
    // The order matters: "Hi" narrows the wrapping width to 20, and the 130 wide text after it
    // stays on one line only if setTooltip() first goes back to 200.
    const Case cases[] = {
        // Words of 40 with blanks of 10: four fit in 190, the fifth would make 240.
        {"aaaa bbbb cccc dddd eeee ffff", 2, 190.0f},
        {"aaaa bbbb cccc dddd eeee ffff gggg hhhh iii", 3, 190.0f},
        {"Hi", 1, 20.0f},
        {"aaaa bbbb ccc", 1, 130.0f},
    };
    ToolTipLabel* label = make("maxWidth = 200");
    EXPECT_EQ(label->getWrapStyle(), WrapWord);
    for (const Case& c : cases) {
        label->setTooltip(c.text);
        EXPECT_EQ(label->getText(), c.text);
        EXPECT_EQ(label->getLineCount(), c.lines) << c.text;
        EXPECT_FLOAT_EQ(label->getWidth(), c.width) << c.text;
        EXPECT_FLOAT_EQ(label->getMaxWidth(), c.width) << c.text;
        EXPECT_FALSE(label->hasTooltip()) << "the text is shown, not carried";
    }

    // Without a maxWidth the wrapping width is left alone and the style stays auto, so the 29
    // characters make a single line of 290.
    ToolTipLabel* plain = make("");
    EXPECT_EQ(plain->getWrapStyle(), WrapAuto);
    plain->setTooltip("aaaa bbbb cccc dddd eeee ffff");
    EXPECT_EQ(plain->getLineCount(), 1);
    EXPECT_FLOAT_EQ(plain->getWidth(), 290.0f);
}

TEST_F(ToolTipLabelTest, ColoursTakeRedGreenAndBlueOnlySoTheBackgroundStaysOpaque)
{
    ToolTipLabel* fresh = make("");
    EXPECT_EQ(fresh->getBackgroundColor().packed, 0xFFFFFFE1u);
    EXPECT_EQ(fresh->getBorderColor(), Color::Black);
    EXPECT_FLOAT_EQ(fresh->getPadding(), 3.0f);
    EXPECT_EQ(fresh->getPadStyle(), Label::PadNone);

    // Both tables carry an alpha below 1, yet the colours expected below have alpha 1, which is
    // the first argument of Color.
    ToolTipLabel* label = make("backgroundColor = { a = 0.2, r = 1, g = 0, b = 0 }, "
                               "borderColor = { a = 0, r = 0, g = 0, b = 1 }, padding = 5");
    EXPECT_EQ(label->getBackgroundColor(), Color(1.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_EQ(label->getBorderColor(), Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(label->getPadding(), 5.0f);
}

TEST_F(ToolTipLabelTest, DrawsTheOutlineAroundThePaddingAndTheBackgroundOnePixelInside)
{
    ToolTipLabel* label = make("x = 100, y = 50, backgroundColor = { r = 0, g = 1, b = 0 }");
    label->setTooltip("Hello");
    ASSERT_FLOAT_EQ(label->getWidth(), 50.0f);
    ASSERT_FLOAT_EQ(label->getHeight(), 12.0f);
    // Draws recorded so far are discarded, so the counts below cover just the one frame that
    // follows.
    m_runner->renderer().draws.clear();
    m_runner->frame();
    const std::vector<DrawEntry> fills = Testing::drawnEntries(m_runner->renderer(), Testing::Drawn::Fills);
    ASSERT_EQ(fills.size(), 1u);
    const Testing::DrawnSpan fill = Testing::spanOf(m_runner->renderer(), fills[0]);
    // From x = 100 with padding 3 the fill starts at 100 + 1 - 3 = 98 and is 50 + 6 - 2 = 54 wide,
    // ending at 152. Down the other axis it starts at 48 and is 12 + 6 - 2 = 16 high, ending at
    // 64.
    EXPECT_FLOAT_EQ(fill.minX, 98.0f);
    EXPECT_FLOAT_EQ(fill.minY, 48.0f);
    EXPECT_FLOAT_EQ(fill.maxX, 152.0f);
    EXPECT_FLOAT_EQ(fill.maxY, 64.0f);
    // The description gave no alpha; the top byte FF is the default background's, kept when the
    // green was read.
    EXPECT_EQ(fill.color, 0xFF00FF00u);
    const std::vector<DrawEntry> lines = Testing::drawnEntries(m_runner->renderer(), Testing::Drawn::Lines);
    ASSERT_EQ(lines.size(), 1u);
    const Testing::DrawnSpan outline = Testing::spanOf(m_runner->renderer(), lines[0]);
    EXPECT_EQ(outline.color, 0xFF000000u);
    // Outlines run along the inner edge of the pixels they cover.
    EXPECT_FLOAT_EQ(outline.minX, 97.0f);
    EXPECT_FLOAT_EQ(outline.minY, 47.0f);
    // The outline's rectangle is 56 by 18 from (97, 47), so its far corner is (153, 65); the lines
    // are drawn one pixel short of that, level with the far edges of the fill.
    EXPECT_FLOAT_EQ(outline.maxX, 152.0f);
    EXPECT_FLOAT_EQ(outline.maxY, 64.0f);
}

} // namespace
} // namespace Ovra
