// Tests of the styled label's layout with a fixed-advance test font (each character and the
// space 10 wide, lines 12 high): runs and spaces on the pen, escapes, tab stops, line breaks,
// word wrap, truncation, inline images and line alignment. A layout reads "text@x,y" per run,
// lines joined by " / ".
#include "widgets/LabelStyle.h"

#include "render/Image.h"
#include "render/RecordingRenderer.h"
#include "scene/SceneHost.h"
#include "testing/StyledTextTesting.h"
#include "testing/TestFonts.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace Ovra {
namespace {

using Testing::layoutOf;

class LabelStyleLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        font = Testing::makeFixedAdvanceFont();
        images["box"] = renderer->createImage("box", 1, 40, 20);
        images["tall"] = renderer->createImage("tall", 1, 10, 30);
        sceneHost().findImage = [this](const utf8string& reference) -> std::shared_ptr<Image> {
            const auto it = images.find(reference.bytes());
            return it == images.end() ? nullptr : it->second;
        };
    }
    void TearDown() override { sceneHost().findImage = nullptr; }

    SmartPtr<LabelStyle> styled(const char* markup, float maxWidth = LabelStyle::Unbounded,
                                int wrapStyle = WrapAuto, int alignH = Label::AlignLeft,
                                std::shared_ptr<Font> f = nullptr)
    {
        SmartPtr<LabelStyle> label(new LabelStyle(f ? f : font, 0, 0, 0, 0, wrapStyle));
        label->setMaxWidth(maxWidth);
        label->setAlignH(alignH);
        label->setText(markup);
        return label;
    }

    std::shared_ptr<RecordingRenderer> renderer = std::make_shared<RecordingRenderer>();
    std::map<std::string, std::shared_ptr<Image>> images;
    std::shared_ptr<BitmapFont> font;
};

TEST_F(LabelStyleLayoutTest, RunsSpacesAndMarkupWithoutALimit)
{
    ASSERT_EQ(font->measureText(" ", 0.0f, Font::MetricAdvance), 10.0f);
    struct Case
    {
        const char* markup;
        const char* layout;
    };
    const Case cases[] = {
        {"ab cd", "ab@0,0 cd@30,0"},
        {"ab  cd", "ab@0,0 cd@40,0"},
        {" ab", "ab@0,0"},
        {"  ab\tcd", "ab@0,0 cd@30,0"},
        {"ab\ncd", "ab@0,0 / cd@0,12"},
        // Spaces and line breaks of several bytes end a run whole: the next starts after them.
        {"ab\u3000cd", "ab@0,0 cd@30,0"},
        {"ab\u2003cd", "ab@0,0 cd@30,0"},
        {"ab\u2028cd", "ab@0,0 / cd@0,12"},
        // An escaped bracket and what follows it are text; so is the code point right after it.
        {"\\[b] c", "[b]@0,0 c@40,0"},
        {"a\\[ b", "a[ b@0,0"},
        {"\\[\\[x y", "[[x@0,0 y@40,0"},
        {"a\\[b\\[c]\\[ d", "a[b[c][ d@0,0"},
        {"\\\\[b]c", "\\[b]c@0,0"},
        {"x \\[", "x@0,0 [@20,0"},
        {"a]b", "a]b@0,0"},
        // Unknown tags, tags without attributes and unknown values change nothing.
        {"a[bogus=1]b", "a@0,0 b@10,0"},
        {"a[]b[,]c[=]d", "a@0,0 b@10,0 c@20,0 d@30,0"},
        {"[alignH=middle]a[wrapStyle=wide]b[alignV=up]c", "a@0,0 b@10,0 c@20,0"},
        {"[/color][/font][/alignH][/alignV][/wrapStyle]x", "x@0,0"},
        // An unclosed tag takes the rest of the markup.
        {"a [color=#FF0000 b c", "a@0,0"},
        {"ab[br]cd", "ab@0,0 / cd@0,12"},
        // The pen and tab stops: stops 50 and 150.
        {"[tabs=50,150]xx[tab=]y", "xx@0,0 y@50,0"},
        {"[tabs=50,150]xxxxxx[tab=]y", "xxxxxx@0,0 y@150,0"},
        {"[tabs=50,150]xxxxxxxxxxxxxxxxxxxx[tab=]y", "xxxxxxxxxxxxxxxxxxxx@0,0 y@200,0"},
        {"[tabs=50,150]xxxxxx[tab=1]y", "xxxxxx@0,0 y@50,0"},
        {"[tabs=50,150]xx[tab]y", "xx@0,0 y@20,0"},
        {"[tabs=50,150]xx[tab=3]y", "xx@0,0 y@20,0"},
        {"xx[tab=]y", "xx@0,0 y@20,0"},
        {"[tabs=#20,0x40]x[tab=2]y", "x@0,0 y@64,0"},
    };
    for (const Case& c : cases) {
        SmartPtr<LabelStyle> label = styled(c.markup);
        EXPECT_EQ(layoutOf(*label), c.layout) << c.markup;
    }
}

TEST_F(LabelStyleLayoutTest, CarriageReturnAndLineFeedEndTwoLinesTheSecondEmpty)
{
    Testing::FixedFontSpec spec;
    spec.lineHeight = 20;
    const std::shared_ptr<BitmapFont> spaced = Testing::makeFixedAdvanceFont(spec);
    struct Case
    {
        int wrapStyle;
        const char* what;
    };
    // "auto" hands the empty line the run's spacing; "word" hands it nothing, so it takes the
    // font's line height: 20 either way.
    for (const Case& c : {Case{WrapAuto, "auto"}, Case{WrapWord, "word"}}) {
        SmartPtr<LabelStyle> label =
            styled("ab\r\ncd", LabelStyle::Unbounded, c.wrapStyle, Label::AlignLeft, spaced);
        EXPECT_EQ(layoutOf(*label), "ab@0,0 /  / cd@0,40") << c.what;
        // The last line's bottom plus a cell, and the widest run.
        EXPECT_EQ(label->getSize(), (PointF{20, 60 + 12})) << c.what;
    }
}

TEST_F(LabelStyleLayoutTest, WordWrapAndTruncation)
{
    Testing::FixedFontSpec spec;
    spec.lineHeight = 12.5f;
    const std::shared_ptr<BitmapFont> fractional = Testing::makeFixedAdvanceFont(spec);
    struct Case
    {
        const char* markup;
        float maxWidth;
        int wrapStyle;
        const char* layout;
        float width;
    };
    const Case cases[] = {
        // Two words fit; the third starts the second line at x 0, its y floored.
        {"ab cd ef", 55, WrapWord, "ab@0,0 cd@30,0 / ef@0,12", 50},
        // A run wider than the limit fits on no line and is dropped.
        {"abcdef gh", 55, WrapWord, "gh@0,0", 20},
        {"ab abcdef", 55, WrapWord, "ab@0,0", 20},
        {"[wrapStyle=word]ab cd ef[/wrapStyle] gh ij", 55, WrapAuto,
         "ab@0,0 cd@30,0 / ef@0,12 gh@30,12.5 ij@60,12.5", 80},
        // The first run that does not fit still fits as its first letter and "...".
        {"ab cdefgh ij", 75, WrapTruncate, "ab@0,0 c...@30,0", 70},
        // It does not: the run before it ends in "..." instead, short ones as their first
        // letter and "...".
        {"abcdef gh ij", 75, WrapTruncate, "abc...@0,0", 60},
        {"ab cdefgh", 45, WrapTruncate, "a...@0,0", 40},
        // Each line is cut on its own; a line that fits stays whole.
        {"abcdef gh\nij", 75, WrapTruncate, "abc...@0,0 / ij@0,12.5", 60},
        {"abcdefgh\nabcdefgh", 50, WrapTruncate, "a...@0,0 / a...@0,12.5", 40},
        // Without a limit neither acts.
        {"abcdefghijklmnop qrs", LabelStyle::Unbounded, WrapWord, "abcdefghijklmnop@0,0 qrs@170,0", 200},
        {"abcdefghijklmnop qrs", LabelStyle::Unbounded, WrapTruncate, "abcdefghijklmnop@0,0 qrs@170,0", 200},
    };
    for (const Case& c : cases) {
        SmartPtr<LabelStyle> label = styled(c.markup, c.maxWidth, c.wrapStyle, Label::AlignLeft, fractional);
        EXPECT_EQ(layoutOf(*label), c.layout) << c.markup;
        // A cut line's width is that of its text, not of the jump past the limit.
        EXPECT_EQ(label->getWidth(), c.width) << c.markup;
    }
}

TEST_F(LabelStyleLayoutTest, TextFlowsAroundInlineImages)
{
    struct Case
    {
        const char* markup;
        float maxWidth;
        int wrapStyle;
        const char* layout;
        PointF image;
    };
    const Case cases[] = {
        // The image sits at the pen; the run after it starts one pixel right of it.
        {"ab [img=box]cd", LabelStyle::Unbounded, WrapAuto, "ab@0,0 cd@71,0", {30, 0}},
        {"ab [image=box]cd ef", LabelStyle::Unbounded, WrapAuto, "ab@0,0 cd@71,0 ef@101,0", {30, 0}},
        // "wrap" "none" in the middle of a line ends it; the text goes on below the image.
        {"ab[img=box,wrap=none]cd", LabelStyle::Unbounded, WrapAuto, "ab@0,0 / cd@0,32", {20, 12}},
        {"[img=box,wrap=none]cd", LabelStyle::Unbounded, WrapAuto, "cd@0,20", {0, 0}},
        // "single" makes the line as high as the image.
        {"[img=box,wrap=single]ab\ncd", LabelStyle::Unbounded, WrapAuto, "ab@41,0 / cd@0,20", {0, 0}},
        // Under word wrap a run pushed past the limit goes to the next line, until it is below
        // the image.
        {"[img=box]abcd", 80, WrapWord, " /  / abcd@0,24", {0, 0}},
        {"[img=box]abcd", 81, WrapWord, "abcd@41,0", {0, 0}},
        // A missing image takes no room.
        {"ab[img=missing]cd", LabelStyle::Unbounded, WrapAuto, "ab@0,0 cd@20,0", {20, 0}},
    };
    for (const Case& c : cases) {
        SmartPtr<LabelStyle> label = styled(c.markup, c.maxWidth, c.wrapStyle);
        EXPECT_EQ(layoutOf(*label), c.layout) << c.markup;
        ASSERT_EQ(label->getImages().size(), 1) << c.markup;
        EXPECT_EQ(label->getImages()[0]->getLocation(), c.image) << c.markup;
    }
}

TEST_F(LabelStyleLayoutTest, ImagePositionsAndTheLabelsSize)
{
    struct Case
    {
        const char* markup;
        float x;
    };
    const Case cases[] = {
        {"[width=200]ab[img=box,pos=right]", 160},
        {"[width=200]ab[img=box,pos=center]", 80},
        {"[width=200]ab[img=box,pos=left]", 0},
        {"[width=200]ab[img=box,pos=top]", 20},
        {"[width=200]ab[img=box,pos]", 20},
        // Attributes apply in the order written: the width is read when "pos" is.
        {"ab[img=box,pos=right][width=200]", -40},
    };
    for (const Case& c : cases) {
        SmartPtr<LabelStyle> label = styled(c.markup);
        ASSERT_EQ(label->getImages().size(), 1) << c.markup;
        EXPECT_EQ(label->getImages()[0]->getX(), c.x) << c.markup;
        EXPECT_EQ(label->getImages()[0]->getWidth(), 40.0f) << c.markup;
    }

    // The label grows to hold an image and its text, and never shrinks.
    SmartPtr<LabelStyle> label = styled("[img=tall]abc");
    EXPECT_EQ(label->getSize(), (PointF{30 + 11, 30}));
    label->setText("a");
    EXPECT_EQ(label->getSize(), (PointF{41, 30}));
    EXPECT_EQ(label->getImages().size(), 0) << "a new text drops the old images";
    label->setText("[width=500]a\nb\nc\nd");
    EXPECT_EQ(label->getSize(), (PointF{500, 48 + 12}));
}

TEST_F(LabelStyleLayoutTest, LinesAlignInTheirFreeSpace)
{
    struct Case
    {
        const char* markup;
        float maxWidth;
        int alignH;
        const char* layout;
    };
    const Case cases[] = {
        {"ab cd", 100, Label::AlignRight, "ab@50,0 cd@80,0"},
        {"ab cd", 100, Label::AlignCenter, "ab@25,0 cd@55,0"},
        // Odd free space: the centre floors.
        {"ab cd", 101, Label::AlignCenter, "ab@25,0 cd@55,0"},
        {"ab cd", 51, Label::AlignRight, "ab@1,0 cd@31,0"},
        // Runs that fill the width exactly stay.
        {"ab cd", 50, Label::AlignRight, "ab@0,0 cd@30,0"},
        {"ab cd", 50, Label::AlignCenter, "ab@0,0 cd@30,0"},
        // Each line aligns by the alignment it finished with.
        {"ab\n[alignH=right]cd\n[/alignH]ef", 100, Label::AlignLeft, "ab@0,0 / cd@80,12 / ef@0,24"},
        // An image in the free space narrows it: the line ends where the image starts.
        {"[width=200][img=box,pos=right]ab", 200, Label::AlignRight, "ab@140,0"},
        // Without a width limit the lines align within the widest line.
        {"abcd\nab\nabc", LabelStyle::Unbounded, Label::AlignCenter, "abcd@0,0 / ab@10,12 / abc@5,24"},
        {"abcd\nab\nabc", LabelStyle::Unbounded, Label::AlignRight, "abcd@0,0 / ab@20,12 / abc@10,24"},
        {"ab cd", LabelStyle::Unbounded, Label::AlignRight, "ab@0,0 cd@30,0"},
    };
    for (const Case& c : cases) {
        SmartPtr<LabelStyle> label = styled(c.markup, c.maxWidth, WrapAuto, c.alignH);
        EXPECT_EQ(layoutOf(*label), c.layout) << c.markup << " in " << c.maxWidth;
        // Within the limit; without one, on the label, which is as wide as the widest line.
        const float limit = c.maxWidth < LabelStyle::Unbounded ? c.maxWidth : label->getWidth();
        for (const LabelStyle::RunList& line : label->getLines())
            for (const SmartPtr<Label>& run : line)
                EXPECT_LE(run->getX() + run->getWidth(), limit) << c.markup << " in " << c.maxWidth;
    }
}

TEST_F(LabelStyleLayoutTest, RunsWithoutAFontShowNothingAndSpacesDoNotMove)
{
    SmartPtr<LabelStyle> label(new LabelStyle(nullptr, 0, 0, 5, 5, WrapAuto));
    label->setText("ab cd\nef");
    EXPECT_EQ(layoutOf(*label), "ab@0,0 cd@0,0 / ef@0,0");
    EXPECT_EQ(label->getSize(), (PointF{5, 5}));
    for (const LabelStyle::RunList& line : label->getLines())
        for (const SmartPtr<Label>& run : line)
            EXPECT_EQ(run->getSize(), (PointF{0, 0}));
}

} // namespace
} // namespace Ovra
