// Tests of the label with a fixed-advance test font (each character 10 wide, cells 12 high):
// lines and sizes of its layout, pad offsets, setters that lay out only on change, layer
// colours, description keys, its Lua class, animation steps, and its drawing through a
// recording renderer.
#include "widgets/Label.h"

#include "core/DebugLog.h"
#include "lua/LuaSharedHandle.h"
#include "modifiers/ModifierColor.h"
#include "render/BatchBuffer.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "render/ImageData.h"
#include "render/ImageFrame.h"
#include "render/RecordingRenderer.h"
#include "resources/ResourceFont.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceSection.h"
#include "scene/SceneHost.h"
#include "testing/PropertyModifierTesting.h"
#include "testing/ScopedResourceHost.h"
#include "testing/TestFonts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Ovra {
namespace {

using Lines = std::vector<std::string>;

// Copies the bytes of each laid-out line in order. An empty line comes out as an empty string, so
// a label with two empty lines gives {"", ""} and differs from a label with no lines, which gives
// {}.
Lines linesOf(const Label& label)
{
    Lines lines;
    for (const TextLine& line : label.getLines())
        lines.push_back(line.text.bytes());
    return lines;
}

// The debug log's entries while it lives.
struct LabelLogCapture
{
    // The sink keeps this object's address, so a capture must outlive whatever logs during the
    // test. Captures do not nest: the destructor clears the sink instead of putting an earlier one
    // back, so the end of an inner capture would silence the outer one too.
    LabelLogCapture()
    {
        setDebugLogSink([this](const utf8string& entry) { entries.push_back(entry.bytes()); });
    }
    ~LabelLogCapture() { setDebugLogSink(nullptr); }
    std::vector<std::string> entries;
};

// Labels come from two places here: make() goes through the factory and a Lua description,
// withFont() straight through the constructor. Both can use the same font object, which is also
// the Lua global "testFont", so a test can compare a label's font by pointer whether C++ or a
// script set it.
class LabelTest : public Testing::PropertyModifierFixture
{
protected:
    // The base set-up runs first because m_factory and m_state are used right after it. The text
    // lookup knows one key, GREETING, and answers an empty string for any other; the tests with
    // the id MISSING rely on that.
    void SetUp() override
    {
        PropertyModifierFixture::SetUp();
        m_factory->registerFactory("Label", std::make_shared<Label::_Factory>());
        font = Testing::makeFixedAdvanceFont();
        m_state->getGlobal("testFont") = makeSharedHandle(m_state.get(), font);
        sceneHost().getText = [](const utf8string& key) {
            return key == "GREETING" ? utf8string("Hello there") : utf8string();
        };
    }
    // Undoes SetUp before the base tear-down: the text lookup is reset, the two globals let go of
    // the label and the font while m_state is still there to write to, and the list drops its
    // references. A test that sets further globals has to clear them itself.
    void TearDown() override
    {
        sceneHost().getText = nullptr;
        m_state->getGlobal("label").setNil();
        m_state->getGlobal("testFont").setNil();
        labels.clear();
        PropertyModifierFixture::TearDown();
    }

    // A label made by the factory, held by the test and also the global "label".
    Label* make(const char* description)
    {
        // The description is evaluated before the global "label" is replaced below, so a
        // description may itself refer to the label made before it.
        SmartPtr<Label> label = m_factory->createAs<Label>(eval(description));
        EXPECT_TRUE(label) << description;
        if (!label)
            return nullptr;
        // Each call points the global at the newest label, which is also labels.back(); scripts
        // run afterwards act on that one. Earlier labels stay alive in the list, so the raw
        // pointer returned here is valid until TearDown clears it.
        m_state->getGlobal("label") = label->getLuaObject();
        labels.push_back(label);
        return label.get();
    }
    // A null font means the fixture's font, so this cannot make a label without one; tests that
    // need that call the constructor with nullptr. The label gets no Lua global and is not added
    // to the list: the returned pointer is what keeps it alive.
    SmartPtr<Label> withFont(int wrapStyle = WrapAuto, std::shared_ptr<Font> f = nullptr)
    {
        return SmartPtr<Label>(new Label(0, 0, 0, 0, wrapStyle, f ? f : font));
    }

    std::shared_ptr<BitmapFont> font;
    std::vector<SmartPtr<Label>> labels;
};

// With a maximum width of 0 the word style still puts one character on each line and drops the
// space, so 'ab cd' gives four lines. The truncate style has no room even for the ellipsis, so its
// two lines are empty but still counted.
TEST_F(LabelTest, FactoryLabelBreaksEveryCharacterAtWidthZeroAndKeepsItsSize)
{
    struct Case
    {
        const char* description;
        Lines lines;
        const char* next;
    };
    const Case cases[] = {
        {"{class = 'Label', font = testFont, wrapStyle = 'word', text = 'ab cd'}",
         {"a", "b", "c", "d"},
         "e\nf\ng"},
        {"{class = 'Label', font = testFont, wrapStyle = 'truncate', text = 'ab\\ncd'}", {"", ""}, "e\nf\ng"},
    };
    for (const Case& c : cases) {
        Label* label = make(c.description);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->getMaxWidth(), 0.0f);
        EXPECT_EQ(label->getMaxHeight(), 0.0f);
        EXPECT_EQ(linesOf(*label), c.lines) << c.description;
        EXPECT_EQ(label->getLineCount(), static_cast<int>(c.lines.size()));
        EXPECT_EQ(label->getSize(), (PointF{0, 0})) << c.description;
        // Lines still come and draw, but the size is left as it was.
        label->setSize(30, 20);
        // The size was set to 30 by 20 just before, because an untouched 0 by 0 could not be told
        // from a size worked out as 0. The new text gives three lines and must leave those numbers
        // alone.
        label->setText(c.next);
        EXPECT_EQ(label->getLineCount(), 3) << c.description;
        EXPECT_EQ(label->getSize(), (PointF{30, 20})) << c.description;
    }
    EXPECT_TRUE(labels[0]->hasFlag(GraphicsSettings::RoundPos));
    // The quads are indexed by layer, then by glyph. The text is now "e\nf\ng": three letters give
    // three quads, and the line breaks give none.
    EXPECT_EQ(labels[0]->getGlyphQuads()[0].size(), 3);
}

// Here the text holds a backslash followed by the letter n, two characters, and the label turns
// them into a break. The raw string passes both backslashes to Lua, whose own escape leaves one,
// so the description key is tested with the same two characters. Most other descriptions here let
// Lua produce a real newline.
TEST_F(LabelTest, BackslashNInATextIsALineBreak)
{
    SmartPtr<Label> label = withFont();
    label->setText("one\\ntwo");
    EXPECT_EQ(label->getText(), "one\ntwo");
    EXPECT_EQ(linesOf(*label), (Lines{"one", "two"}));
    make(R"({class = 'Label', font = testFont, text = 'left\\nright'})");
    EXPECT_EQ(linesOf(*labels.back()), (Lines{"left", "right"}));
}

TEST_F(LabelTest, LaysOutOnlyWhenSomethingChanges)
{
    SmartPtr<Label> label = withFont(WrapWord);
    label->setMaxWidth(100);
    label->setText("same");
    // This entry serves as the mark of one layout. A later layout puts an entry there that
    // compares unequal even for the same text and font, as the setFont call below shows, so
    // equality means that no layout ran in between.
    const auto first = label->getGlyphQuads()[0][0];
    label->setText("same");
    label->setMaxWidth(100);
    // The values passed here are the ones the label already has: left alignment and a top-left
    // anchor are defaults, and the word style came from the constructor. If a default changes,
    // this line would cause a layout and the check below would fail.
    label->setAlignH(Label::AlignLeft);
    label->setWrapStyle(WrapWord);
    label->setAnchorAlignment(Anchor::TopLeft);
    EXPECT_EQ(label->getGlyphQuads()[0][0], first) << "nothing changed: no new layout";
    label->setFont(font);
    EXPECT_NE(label->getGlyphQuads()[0][0], first) << "the same font lays out again";

    // Widths below 0 count as 0.
    label->setMaxWidth(-5);
    EXPECT_EQ(label->getMaxWidth(), 0.0f);

    // clearText goes through the virtual setter.
    struct CountingLabel : Label
    {
        void setText(const utf8string& text) override
        {
            ++calls;
            Label::setText(text);
        }
        int calls = 0;
    };
    SmartPtr<CountingLabel> counting(new CountingLabel());
    counting->clearText();
    EXPECT_EQ(counting->calls, 1);
}

TEST_F(LabelTest, TextIdWinsOverText)
{
    struct Case
    {
        const char* keys;
        const char* text;
    };
    // An id counts if it is a string, even when the lookup finds nothing: MISSING gives an empty
    // text and the plain text is not used as a fallback. The number 5 is no id, so the plain text
    // is taken; as a text it is ignored and the label stays empty.
    const Case cases[] = {
        {"textID = 'GREETING', text = 'plain'", "Hello there"},
        {"textId = 'GREETING'", "Hello there"},
        {"textID = 5, text = 'plain'", "plain"},
        {"textID = 'MISSING', text = 'plain'", ""},
        {"text = 5", ""},
    };
    for (const Case& c : cases) {
        const std::string description = std::string("{class = 'Label', font = testFont, ") + c.keys + "}";
        Label* label = make(description.c_str());
        ASSERT_TRUE(label);
        EXPECT_EQ(label->getText(), c.text) << c.keys;
    }
    run("label.text = 'direct'");
    EXPECT_EQ(labels.back()->getText(), "direct");
    run("label.textID = 'GREETING'");
    EXPECT_EQ(labels.back()->getText(), "Hello there");
    // The text is filled first so that the empty result can come only from the failed lookup.
    // Through scripts the last call wins, whichever of the two it is; the preference for the id
    // holds within one description.
    run("label:setText('again'); label:setTextID('MISSING')");
    EXPECT_EQ(labels.back()->getText(), "");
    EXPECT_TRUE(eval("label.textID").isNil()) << "write-only";
}

TEST_F(LabelTest, LayerKeysFillLowerLayersWithWhite)
{
    Label* label = make("{class = 'Label', font = testFont, color3 = {r = 0, g = 0.5}, alpha1 = 0.25}");
    ASSERT_TRUE(label);
    const OvVector<Color>& colors = label->getLayerColors();
    // The highest key is color3, so the list has the four entries 0 to 3. Color takes alpha first:
    // alpha1 changes just the first number of entry 1, and the table of color3 leaves blue and
    // alpha at 1 because it does not name them.
    ASSERT_EQ(colors.size(), 4);
    EXPECT_EQ(colors[0], Color::White);
    EXPECT_EQ(colors[1], Color(0.25f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(colors[2], Color::White);
    EXPECT_EQ(colors[3], Color(1.0f, 0.0f, 0.5f, 1.0f));

    // Indices up to 10 are always probed; from 11 on only while present.
    struct Case
    {
        const char* keys;
        int layers;
    };
    // The probe past 10 stops at the first gap. In the second case 11 and 12 are found, 13 is
    // missing and 14 is never reached, so the list ends at layer 12 with 13 entries. In the last
    // case the values have the wrong type and add no entry at all.
    const Case cases[] = {
        {"color10 = 0xFF000000", 11},
        {"color11 = 0xFF000000, color12 = 0xFF000000, color14 = 0xFF000000", 13},
        {"alpha11 = 0.5, alpha13 = 0.5", 12},
        {"color2 = true, alpha4 = 'x'", 0},
    };
    for (const Case& c : cases) {
        const std::string description = std::string("{class = 'Label', font = testFont, ") + c.keys + "}";
        EXPECT_EQ(make(description.c_str())->getLayerColors().size(), c.layers) << c.keys;
    }
}

// The text height is the cell height plus the line height for each line after the first. With no
// lines that is one line height less than a cell: 12 + (0 - 1) * 5 = 7. The result is therefore
// smaller than a cell, not 0.
TEST_F(LabelTest, EmptyTextHasNoLinesAndTheCellHeightLessOneLine)
{
    SmartPtr<Label> label(new Label(5, 5, 40, 30, WrapAuto, nullptr));
    label->setText("no font");
    EXPECT_EQ(label->getSize(), (PointF{40, 30})) << "without a font the size stays";
    EXPECT_EQ(label->getLineCount(), 0);

    label->setText("");
    label->setLineHeight(5);
    // Setting the font is what runs the layout here; the 40 by 30 from the constructor holds until
    // this call and is then replaced by 0 by 7.
    label->setFont(font);
    EXPECT_EQ(label->getLineCount(), 0);
    EXPECT_EQ(label->getTextWidth(), 0.0f);
    EXPECT_EQ(label->getTextHeight(), 12.0f - 5.0f);
    EXPECT_EQ(label->getSize(), (PointF{0, 7}));
}

TEST_F(LabelTest, WidthIsTheWidestLineCappedByMaxWidthExceptInAuto)
{
    struct Case
    {
        int style;
        float maxWidth;
        const char* text;
        Lines lines;
        float textWidth;
        PointF size;
    };
    // In the first case "ab cd" would need 50 of the 45 allowed, so each word gets its own line:
    // 20 wide and 3 * 12 = 36 high. In the truncate case "a..." takes 40, while "ab..." would take
    // 50. The auto style ignores the maximum of 20 and keeps one line of 60.
    const Case cases[] = {
        {WrapWord, 45, "ab cd ef", {"ab", "cd", "ef"}, 20, {20, 36}},
        // The dash overhangs: the text is wider than the quad.
        {WrapWord, 40, "abcd-ef", {"abcd-", "ef"}, 50, {40, 24}},
        {WrapAuto, 20, "abcdef", {"abcdef"}, 60, {60, 12}},
        {WrapTruncate, 45, "abcdefgh", {"a..."}, 40, {40, 12}},
        {WrapTruncate, 45, "abc", {"abc"}, 30, {30, 12}},
        // Any other style number makes no lines.
        {7, 45, "abc", {}, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        SmartPtr<Label> label = withFont(c.style);
        label->setMaxWidth(c.maxWidth);
        label->setText(c.text);
        EXPECT_EQ(linesOf(*label), c.lines) << c.text;
        EXPECT_EQ(label->getTextWidth(), c.textWidth) << c.text;
        EXPECT_EQ(label->getSize(), c.size) << c.text;
    }
    // The ellipsis is a single character when the font has it.
    Testing::FixedFontSpec spec;
    // With a one-character ellipsis, three letters fit beside it: 30 + 10 = 40 within 45, where
    // three dots left room for a single letter. The expected bytes E2 80 A6 are the UTF-8 form of
    // that character. The last check uses the fixture's font, which lacks it and so falls back to
    // dots.
    spec.ellipsis = true;
    SmartPtr<Label> label = withFont(WrapTruncate, Testing::makeFixedAdvanceFont(spec));
    label->setMaxWidth(45);
    label->setText("abcdefgh");
    EXPECT_EQ(linesOf(*label), (Lines{"abc\xE2\x80\xA6"}));
    EXPECT_EQ(Label::getEllipsis(font.get()), "...");
}

TEST_F(LabelTest, HeightFollowsTheTextUnlessCappedByMaxHeight)
{
    struct Case
    {
        const char* keys;
        float height;
    };
    const Case cases[] = {
        {"", 24},
        {"autoFitHeight = false", 0},
        {"autoFitHeight = false, maxHeight = 15", 15},
        {"autoFitHeight = false, maxHeight = 30", 24},
        {"lineHeight = 20", 32},
    };
    for (const Case& c : cases) {
        const std::string description =
            std::string("{class = 'Label', font = testFont, text = 'ab\\ncd', ") + c.keys + "}";
        Label* label = make(description.c_str());
        EXPECT_EQ(label->getHeight(), c.height) << c.keys;
        // Two lines of two letters give four quads in each case: a smaller height changes the
        // reported size, not the glyphs laid out.
        EXPECT_EQ(label->getGlyphQuads()[0].size(), 4) << "the text still draws: " << c.keys;
    }
}

TEST_F(LabelTest, PadOffsetFollowsTheAnchorAndMovesTheMatrix)
{
    Testing::FixedFontSpec spec;
    // Each layer has its own padding, and the offset is taken from the largest, here 3 from the
    // second layer. With equal paddings the test could not tell which layer was used.
    spec.layers = {{1.0f, Color::White, nullptr}, {3.0f, Color::White, nullptr}};
    const std::shared_ptr<BitmapFont> padded = Testing::makeFixedAdvanceFont(spec);
    ASSERT_EQ(padded->getMaxPadding(), 3.0f);
    Anchor point;
    point.type = Anchor::Custom;
    point.x = 4;
    point.y = 4;
    struct Case
    {
        std::function<void(Label&)> change;
        PointF offset;
        const char* what;
    };
    // Each axis is decided on its own: left or top gives -3, right or bottom gives 3, and a
    // centred axis gives 0. An anchor given as a point has no side, so its offset is 0 whatever
    // its coordinates.
    const Case cases[] = {
        {[](Label&) {}, {-3, -3}, "top-left"},
        {[](Label& l) { l.setAnchorAlignment(Anchor::BottomRight); }, {3, 3}, "bottom-right"},
        {[](Label& l) { l.setAnchorAlignment(Anchor::Center); }, {0, 0}, "centre"},
        {[](Label& l) { l.setAnchorAlignment(Anchor::Top); }, {0, -3}, "top"},
        {[&](Label& l) { l.setAnchor(point); }, {0, 0}, "a point"},
        {[](Label& l) { l.setAnchorPoint(1, 2); }, {0, 0}, "another point"},
        {[](Label& l) {
             l.setAnchorAlignment(Anchor::BottomRight);
             l.setPadStyle(Label::PadNone);
         },
         {0, 0},
         "no padding"},
    };
    for (const Case& c : cases) {
        SmartPtr<Label> label(new Label(100, 50, 0, 0, WrapAuto, padded));
        label->setText("ab");
        c.change(*label);
        EXPECT_EQ(label->getPadOffset(), c.offset) << c.what;
        EXPECT_EQ(label->getX(), 100.0f) << "the position stays: " << c.what;
        label->updateMatrix();
        // m2 and m5 hold the translation in x and y. Bottom-right gives 103 and 53: the pad offset
        // is added to the position, and the label's own size of 20 by 12 plays no part.
        EXPECT_FLOAT_EQ(label->getLocalToParent().m2, 100 + c.offset.x) << c.what;
        EXPECT_FLOAT_EQ(label->getLocalToParent().m5, 50 + c.offset.y) << c.what;
    }
}

TEST_F(LabelTest, LinesAlignAndRoundDownWithTheAnchor)
{
    Testing::FixedFontSpec spec;
    // An advance of 5 makes the rounding visible. The lines are 5, 10 and 20 wide, so centring the
    // first gives (20 - 5) / 2 = 7.5, which becomes 7, or stays 7.5 when the anchor turns rounding
    // down off. The usual advance of 10 would give whole numbers.
    spec.advance = 5;
    const std::shared_ptr<BitmapFont> narrow = Testing::makeFixedAdvanceFont(spec);
    struct Case
    {
        const char* keys;
        std::vector<float> xs;
    };
    // Both align and alignH are read as keys, and a name that is not a horizontal alignment, such
    // as 'middle', leaves the lines at the left.
    const Case cases[] = {
        {"align = 'left'", {0, 0, 0}},
        {"align = 'center'", {7, 5, 0}},
        {"alignH = 'right'", {15, 10, 0}},
        {"align = 'middle'", {0, 0, 0}},
        {"align = 'center', anchor = {type = 'center', roundDown = false}", {7.5f, 5, 0}},
    };
    m_state->getGlobal("narrowFont") = makeSharedHandle(m_state.get(), narrow);
    for (const Case& c : cases) {
        const std::string description =
            std::string("{class = 'Label', font = narrowFont, text = 'a\\nab\\nabcd', ") + c.keys + "}";
        Label* label = make(description.c_str());
        std::vector<float> xs;
        for (const TextLine& line : label->getLines())
            xs.push_back(line.x);
        EXPECT_EQ(xs, c.xs) << c.keys;
        EXPECT_EQ(label->getLines()[2].y, 24.0f);
    }
    // This global belongs to this test alone, and TearDown does not know of it, so the font's
    // handle is released here.
    m_state->getGlobal("narrowFont").setNil();
}

TEST_F(LabelTest, ScriptsSeeTheWrapStyleAsANumber)
{
    make("{class = 'Label', font = testFont, wrapStyle = 1, text = 'x'}");
    EXPECT_EQ(eval("label.wrapStyle").toNumber(), 0) << "a number in a description is ignored";
    struct Case
    {
        const char* code;
        double style;
    };
    // The cases run in this order on one label. The first sets 2, and the next three must leave
    // that 2 in place: an unknown name, a negative number and a table. Then 1.7 is cut to 1, so
    // reordering the cases would change what they prove.
    const Case cases[] = {
        {"label.wrapStyle = 'truncate'", 2}, {"label:setWrapStyle('bogus')", 2},
        {"label:setWrapStyle(-1)", 2},       {"label:setWrapStyle({})", 2},
        {"label:setWrapStyle(1.7)", 1},      {"label.wrapStyle = 'auto'", 0},
    };
    for (const Case& c : cases) {
        run(c.code);
        EXPECT_TRUE(eval("label.wrapStyle").isNumber()) << c.code;
        EXPECT_EQ(eval("label.wrapStyle").toNumber(), c.style) << c.code;
    }
    // The maximum width of 25 does not limit the lines below, as the last case left the label in
    // the auto style; the three lines come from the breaks in the text.
    run("label.maxWidth = 25; label:setAutoFitHeight(false)");
    EXPECT_EQ(eval("label.maxWidth").toNumber(), 25);
    EXPECT_FALSE(eval("label.autoFitHeight").toBool());
    EXPECT_FALSE(eval("label:isAutoFitHeight()").toBool());
    run("label.text = 'a\\nb\\nc'");
    EXPECT_EQ(eval("label.lineCount").toNumber(), 3);
    EXPECT_EQ(eval("label:getLineCount()").toNumber(), 3);
    EXPECT_EQ(eval("label.text").toString(), "a\nb\nc");
}

TEST_F(LabelTest, ScriptsSetFontsByObjectOrNameAndNothingElse)
{
    Label* label = make("{class = 'Label', text = 'abc'}");
    ASSERT_TRUE(label);
    EXPECT_FALSE(label->getFont());
    run("label.font = testFont");
    EXPECT_EQ(label->getFont(), font);
    EXPECT_TRUE(eval("label.font == testFont").toBool());
    // Setting the font laid out the text that was already there: three characters of 10 give 30.
    EXPECT_EQ(label->getWidth(), 30.0f);

    // Another native object, and values that are no font at all, change nothing.
    run("label:setFont(label); label:setFont(12); label:setFont(nil)");
    EXPECT_EQ(label->getFont(), font);
    make("{class = 'Label', font = label, text = 'x'}");
    EXPECT_FALSE(labels.back()->getFont()) << "the description key ignores such an object too";

    // A native object that is gone clears the font; a name without a resource manager finds none.
    SmartPtr<Sprite> gone = makeSprite("gone");
    gone = SmartPtr<Sprite>();
    // The global still names the label made for the description check. It is dropped and pointed
    // back at the first label, since the checks that follow read that one through the C++ pointer.
    run("label = nil");
    m_state->getGlobal("label") = label->getLuaObject();
    run("label:setFont(gone)");
    EXPECT_FALSE(label->getFont());
    // The font is set again first, so that the unknown name has something to clear. A name that
    // finds nothing removes the font, unlike the number and the nil above, which leave it.
    run("label.font = testFont; label.font = 'missing:section'");
    EXPECT_FALSE(label->getFont());
    m_state->getGlobal("gone").setNil();
}

// Font resources found by name through the current resource manager.
class LabelFontResourceTest : public LabelTest
{
protected:
    // Gives the resource lookup a manager for as long as the fixture lives. The pointer does not
    // own it and stays null until SetUp fills it in.
    struct ManagerHost : ScopedResourceHost
    {
        ResourceManager* getCurrentResourceManager() const override { return manager; }
        ResourceManager* manager = nullptr;
    };

    void SetUp() override
    {
        LabelTest::SetUp();
        host.manager = &manager;
        // The font is read from a real file below the source tree, so the build has to define
        // OVRA_SOURCE_DIR and data/fonts/sans16.xml has to exist. The resource's name and its
        // section together form the key "sans:fonts" that the test looks up.
        auto resource = std::make_shared<ResourceFont>(std::make_shared<RecordingRenderer>());
        resource->setName("sans");
        resource->setFile("sans16.xml");
        resource->setWorkDir(std::string(OVRA_SOURCE_DIR) + "/data/fonts");
        manager.obtainSection("fonts")->add(resource);
    }
    // The base goes first, so that the labels drop their fonts before the manager that provided
    // them is stopped.
    void TearDown() override
    {
        LabelTest::TearDown();
        manager.stop();
    }

    ManagerHost host;
    ResourceManager manager{nullptr};
};

// A description gives name and section as two keys, a script gives both in one string with a
// colon. A wrong section or an empty name leaves the label without a font. The width is only
// checked to be above 0, since a real font has no fixed advance.
TEST_F(LabelFontResourceTest, DescriptionsAndScriptsNameFontResources)
{
    Label* label = make("{class = 'Label', font = 'sans', section = 'fonts', text = 'Hi'}");
    ASSERT_TRUE(label->getFont());
    EXPECT_EQ(label->getFont(), manager.getFont("sans:fonts"));
    EXPECT_GT(label->getWidth(), 0.0f);
    EXPECT_FALSE(make("{class = 'Label', font = 'sans', section = 'other', text = 'Hi'}")->getFont());
    EXPECT_FALSE(make("{class = 'Label', font = '', section = 'fonts', text = 'Hi'}")->getFont());
    run("label.font = 'sans:fonts'");
    // The last label made above has no font, and it is also the global "label", so the font found
    // here can come only from the script line before.
    EXPECT_EQ(labels.back()->getFont(), manager.getFont("sans:fonts"));
}

TEST_F(LabelTest, LayerColoursThroughScripts)
{
    make("{class = 'Label', font = testFont, text = 'x'}");
    EXPECT_EQ(eval("next(label:getLayerColor(2))").isNil(), true) << "white writes no channel";
    EXPECT_EQ(labels.back()->getLayerColors().size(), 3) << "reading a layer gives lower layers entries";
    // The table names just red, and the bridge fills the other channels from white. Red can be
    // read back below because it differs from white; a channel equal to white's is not written to
    // the table.
    run("label:setLayerColor({r = 0}, 1); label:setLayerAlpha(0.5, 0)");
    EXPECT_EQ(labels.back()->getLayerColors()[1], Color(1.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(eval("label:getLayerColor(1).r").toNumber(), 0.0);
    EXPECT_EQ(eval("label:getLayerAlpha(0)").toNumber(), 0.5);
    run("label:setLayerColor('red', 4)");
    EXPECT_EQ(labels.back()->getLayerColors().size(), 5);
}

// A layer past the label's layers (or below 0, or no number at all) would grow the colour
// list without end or index past it: the bridge refuses it as a wrong parameter, answers nil
// and allocates nothing; the last layer there is still works.
TEST_F(LabelTest, ScriptLayersOutsideTheLabelsLayersAreRefused)
{
    struct Case
    {
        const char* call;
        const char* report;
    };
    // The parameter number counts the label itself as 1. A getter's layer is therefore 2, while a
    // setter's is 3 because the colour or alpha comes before it. The value 64 is the smallest
    // number refused at the upper end.
    const Case cases[] = {
        {"return label:getLayerAlpha(2147483647)", "Parameter 2 is wrong."},
        {"return label:getLayerAlpha(1e9)", "Parameter 2 is wrong."},
        {"return label:getLayerAlpha(-1)", "Parameter 2 is wrong."},
        {"return label:getLayerAlpha(0/0)", "Parameter 2 is wrong."},
        {"return label:getLayerColor(2^31)", "Parameter 2 is wrong."},
        {"return label:getLayerColor(1/0)", "Parameter 2 is wrong."},
        {"return label:getLayerColor(64)", "Parameter 2 is wrong."},
        {"return label:setLayerAlpha(0.5, 2147483647)", "Parameter 3 is wrong."},
        {"return label:setLayerAlpha(0.5, -2^31)", "Parameter 3 is wrong."},
        {"return label:setLayerColor('red', 2147483647)", "Parameter 3 is wrong."},
        {"return label:setLayerColor('red', -1/0)", "Parameter 3 is wrong."},
    };
    LabelLogCapture capture;
    std::vector<std::string>& logged = capture.entries;
    // The key color1 gives the label two entries before the calls start. Each refused call must
    // leave exactly two, which an empty list could not show as well for a write to a low layer.
    make("{class = 'Label', font = testFont, text = 'x', color1 = 'red'}");
    for (const Case& c : cases) {
        logged.clear();
        m_state->forgetRefusedCalls(); // every case is written in full, though all run on one line
        // The wrapper gives true only if the call raised no Lua error and returned nil. A refusal
        // is thus a log entry and a nil answer, and the script carries on.
        const std::string code = std::string("(function() local ok, result = pcall(function() ") + c.call +
                                 " end) return ok and result == nil end)()";
        EXPECT_TRUE(eval(code.c_str()).toBool()) << c.call;
        ASSERT_EQ(logged.size(), 1u) << c.call;
        EXPECT_NE(logged[0].find(c.report), std::string::npos) << c.call << " reported " << logged[0];
        EXPECT_EQ(labels.back()->getLayerColors().size(), 2) << c.call;
    }
    logged.clear();
    // The number is cut to 63, the last layer, so it is accepted. The list grows to MaxLayers
    // entries, and the new entry's alpha is that of white, 1.
    EXPECT_EQ(eval("label:getLayerAlpha(63.9)").toNumber(), 1.0);
    EXPECT_EQ(labels.back()->getLayerColors().size(), Label::MaxLayers);
    EXPECT_TRUE(logged.empty());

    // Markup and native callers are held to the same layers.
    labels.back()->setLayerColor(Color::Red, 2147483647);
    labels.back()->setLayerAlpha(0.5f, Label::MaxLayers);
    // White here shows that the red written above was dropped, not moved to the nearest layer: had
    // both calls been clamped to the last layer, this would read red.
    EXPECT_EQ(labels.back()->getLayerColor(2147483647), Color::White);
    labels.back()->ensureLayers(2147483647);
    EXPECT_EQ(labels.back()->getLayerColors().size(), Label::MaxLayers);
}

// The same layers through an animation step: the step is refused whole, with the log of a bad
// step, and a colour modifier made for such a layer moves nothing.
TEST_F(LabelTest, AnimationStepsOnALayerOutsideTheLabelsLayersAreRefused)
{
    LabelLogCapture capture;
    std::vector<std::string>& logged = capture.entries;
    Label* label = make("{class = 'Label', font = testFont, text = 'x'}");
    run("label:beginAnimation()");
    // Some steps join the bad layer with something valid, such as x = 5, to show that the valid
    // part is refused as well. The layers cover too large, negative and NaN.
    const char* const steps[] = {
        "{layerColor = 'red', layer = 2147483647, duration = 100}",
        "{layerColor = 'red', layer = 1e9, x = 5}",
        "{layerColor = 0xFF00FF00, layer = -1}",
        "{layerColor = {r = 0}, layer = 0/0, duration = 100}",
    };
    for (const char* table : steps) {
        logged.clear();
        run((std::string("label:addSequentialAnimation(3, ") + table + ")").c_str());
        ASSERT_EQ(logged.size(), 1u) << table;
        EXPECT_NE(logged[0].find("Animation sequence 3 may be invalid"), std::string::npos) << logged[0];
    }
    // Time has to pass before the checks, because an attached step would change the label only
    // when the tree runs.
    step(100);
    EXPECT_TRUE(label->getLayerColors().empty());
    EXPECT_EQ(label->getX(), 0.0f) << "nothing of a refused step is attached";

    // This goes around the check made on a step's table and hands the layer to the modifier
    // directly. Two steps of 50 cover its whole duration. It must neither grow the list nor fall
    // back to the label's own colour, which is checked last.
    auto m = std::make_shared<ModifierColor>(100, Color::Red, 2147483647, true);
    m->setClient(label);
    m_tree->atEnd(m);
    step(50);
    step(50);
    EXPECT_TRUE(label->getLayerColors().empty());
    EXPECT_EQ(label->getColor(), Color::White);
}

TEST_F(LabelTest, LayerColoursGrowWithWhiteAndKeepTheirAlpha)
{
    SmartPtr<Label> label(new Label());
    // The alpha of 0.5 is dropped: the new entry starts as white and takes over red, green and
    // blue, so it keeps alpha 1. The packed value must follow, with alpha in its top byte.
    label->setLayerColor(Color(0.5f, 1.0f, 0.0f, 0.0f), 2);
    ASSERT_EQ(label->getLayerColors().size(), 3);
    EXPECT_EQ(label->getLayerColors()[0], Color::White);
    EXPECT_EQ(label->getLayerColors()[1], Color::White);
    EXPECT_EQ(label->getLayerColors()[2], Color(1.0f, 1.0f, 0.0f, 0.0f)) << "red, green, blue only";
    EXPECT_EQ(label->getLayerColors()[2].packed, 0xFFFF0000u);
    EXPECT_EQ(label->getLayerColor(4), Color::White);
    EXPECT_EQ(label->getLayerColors().size(), 5) << "reading a layer grows the list too";
    label->setLayerColor(Color::Red, -1);
    label->setLayerAlpha(0.5f, -1);
    EXPECT_EQ(label->getLayerColors().size(), 5);

    label->setText("ready");
    EXPECT_EQ(label->getText(), "ready");
}

// The layer list grows to hold the layer before the start colour is read, and the label
// keeps each layer's alpha.
TEST_F(LabelTest, ColourModifierOnALayerOfALabelWithFewerLayers)
{
    SmartPtr<Label> label(new Label());
    label->setLayerColor(Color::Green, 0);
    // The target has alpha 0.25, red 0, green 0 and blue 1, the start is white. After 50 of 100
    // red and green are at 0.5 and blue has nowhere to move. Alpha stays 1 throughout, although
    // the target says 0.25.
    auto m = std::make_shared<ModifierColor>(100, Color(0.25f, 0.0f, 0.0f, 1.0f), 2, true);
    m->setClient(label);
    m_tree->atEnd(m);
    step(50);
    ASSERT_EQ(label->getLayerColors().size(), 3);
    EXPECT_EQ(m->getStartColor(), Color::White);
    EXPECT_EQ(label->getLayerColors()[2], Color(1.0f, 0.5f, 0.5f, 1.0f));
    step(50);
    EXPECT_EQ(label->getLayerColors()[2], Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(label->getLayerColors()[0], Color::Green) << "other layers stay";
    EXPECT_EQ(label->getColor(), Color::White) << "the label's own colour stays";
}

TEST_F(LabelTest, AnimationStepsSetTheTextAndMoveALayerColour)
{
    Label* label = make("{class = 'Label', font = testFont, text = 'before'}");
    m_tree->beginAnimation("steps", m_tree);
    // The last argument is the duration. The first colour is halfway after 50, while the second
    // has duration 0 and is at its target after the first step. The third call has neither a
    // usable colour nor a usable text, so it adds nothing and returns false.
    label->addAnimationStep(*m_tree, eval("{text = 'after', layerColor = {r = 0, g = 0}, layer = 1}"), 100);
    label->addAnimationStep(*m_tree, eval("{layerColor = 0xFF00FF00, layer = 2}"), 0);
    EXPECT_FALSE(label->addAnimationStep(*m_tree, eval("{layerColor = true, text = 5}"), 0));
    step(50);
    EXPECT_EQ(label->getText(), "after");
    ASSERT_EQ(label->getLayerColors().size(), 3);
    EXPECT_EQ(label->getLayerColors()[1], Color(1.0f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(label->getLayerColors()[2], Color(1.0f, 0.0f, 1.0f, 0.0f));
    step(50);
    EXPECT_EQ(label->getLayerColors()[1], Color(1.0f, 0.0f, 0.0f, 1.0f));

    // A label that goes before its step runs is not written.
    SmartPtr<Label> short_lived(new Label(0, 0, 0, 0, WrapAuto, font));
    short_lived->addAnimationStep(*m_tree, eval("{text = 'never'}"), 0);
    // This drops the test's only reference while the step is still waiting in the tree. Nothing is
    // checked afterwards; the test passes if the step can run without the label.
    short_lived = SmartPtr<Label>();
    step(16);
}

TEST_F(LabelTest, ResetRestoresEveryDefault)
{
    // Each value is chosen to differ from its default, so that a field which reset() forgets fails
    // its check below. A new property needs an entry both here and in the list of checks.
    Label* label =
        make(R"({class = 'Label', font = testFont, text = 'abc', wrapStyle = 'word', align = 'right',
                            padStyle = 'none', lineHeight = 4, charSpacing = 2, maxWidth = 50, maxHeight = 9,
                            autoFitHeight = false, color1 = 0xFF000000})");
    // The quoted text, the semicolon and the space are 7 bytes, so the match must start 7 bytes
    // before the end. As find gives the first match, the text may not appear earlier in the string
    // either.
    EXPECT_EQ(label->toString().bytes().find("\"abc\"; "), label->toString().byteLength() - 7);
    label->reset();
    EXPECT_FALSE(label->getFont());
    EXPECT_EQ(label->getText(), "");
    EXPECT_EQ(label->getWrapStyle(), WrapAuto);
    EXPECT_EQ(label->getAlignH(), Label::AlignLeft);
    EXPECT_EQ(label->getPadStyle(), Label::PadOffset);
    EXPECT_EQ(label->getLineHeight(), -1.0f);
    EXPECT_EQ(label->getCharSpacing(), 0.0f);
    EXPECT_EQ(label->getMaxWidth(), 0.0f);
    EXPECT_EQ(label->getMaxHeight(), 0.0f);
    EXPECT_TRUE(label->isAutoFitHeight());
    EXPECT_TRUE(label->getLayerColors().empty());
    EXPECT_TRUE(label->getGlyphQuads().empty());
    EXPECT_EQ(label->getLineCount(), 0);
}

// Two layers, each with an image of its own: the outline (layer 1) goes first, every layer in
// its entry's colour or, without one, the font's, tinted by the label's own colour.
class LabelDrawTest : public LabelTest
{
protected:
    // The renderer is initialised before the textures are made. Each layer gets its own image, so
    // the two layers become separate draws that can be told apart by texture. Their paddings
    // differ as well, 1 and 2, which gives them different corners.
    void SetUp() override
    {
        LabelTest::SetUp();
        ASSERT_EQ(renderer->init(), 0);
        fill = std::make_shared<Image>(1, renderer->createTextureData("fill", 1, 16, 16, false));
        outline = std::make_shared<Image>(1, renderer->createTextureData("outline", 1, 16, 16, false));
        Testing::FixedFontSpec spec;
        spec.layers = {{1.0f, Color::Red, fill}, {2.0f, Color::Blue, outline}};
        twoLayers = Testing::makeFixedAdvanceFont(spec);
    }

    struct Drawn
    {
        std::shared_ptr<ImageData> texture;
        std::vector<uint32_t> colors;
        float firstX;
        float firstY;
    };
    // Draws one frame and returns a copy of what the renderer recorded. The old draws are cleared
    // first so that each call reports just its own label, and a colour depth of 0 shows that
    // drawing left no tint on the stack.
    std::vector<Drawn> draw(Label& label)
    {
        renderer->draws.clear();
        std::shared_ptr<Graphics> g = renderer->getScreenGraphics();
        EXPECT_TRUE(g->beginFrame());
        g->reset();
        label.draw(g.get());
        EXPECT_EQ(g->getColorDepth(), 0);
        g->endFrame();
        std::vector<Drawn> drawn;
        VertexBuffer& vb = *renderer->getVertexBuffer();
        vb.lock(Lockable::LockRead);
        for (const DrawEntry& entry : renderer->draws) {
            Drawn d{
                entry.texture, {}, vb.vertices()[entry.firstVertex].x, vb.vertices()[entry.firstVertex].y};
            // Four vertices make one glyph quad, and the colour of the first stands for the quad.
            // The text "AB" thus gives two colours for each layer.
            for (int v = 0; v < entry.vertexCount; v += 4)
                d.colors.push_back(vb.vertices()[entry.firstVertex + v].color);
            drawn.push_back(d);
        }
        vb.unlock();
        return drawn;
    }

    std::shared_ptr<RecordingRenderer> renderer = std::make_shared<RecordingRenderer>();
    std::shared_ptr<Image> fill;
    std::shared_ptr<Image> outline;
    std::shared_ptr<BitmapFont> twoLayers;
};

TEST_F(LabelDrawTest, DrawsTheLayersLastFirstInTheirColoursTintedByTheLabel)
{
    struct Case
    {
        std::function<void(Label&)> colour;
        // A value of 0 means that no draw of the outline is expected, so the list of expected
        // draws then holds the fill alone.
        uint32_t outlineColor;
        uint32_t fillColor;
        const char* what;
    };
    // The label's own colour halves red, green and blue.
    const Case cases[] = {
        {[](Label&) {}, 0xFF000080u, 0xFF800000u, "the font's own colours"},
        {[](Label& l) { l.setLayerColor(Color::Green, 1); }, 0xFF008000u, 0xFF808080u,
         "an entry for layer 1 gives layer 0 a white one"},
        {[](Label& l) { l.setLayerColor(Color::Green, 0); }, 0xFF000080u, 0xFF008000u, "layer 0 alone"},
        {[](Label& l) { l.setLayerAlpha(0.0f, 1); }, 0, 0xFF808080u, "alpha 0 skips the outline"},
    };
    for (const Case& c : cases) {
        SmartPtr<Label> label(new Label(100, 50, 0, 0, WrapAuto, twoLayers));
        // Halving a channel of 255 gives 0x80, so the font's blue outline is expected as
        // 0xFF000080 and a white entry as 0xFF808080. The second case shows why the fill turns
        // grey: colouring layer 1 creates a white entry for layer 0, which replaces the font's
        // red.
        label->setColor(Color(1.0f, 0.5f, 0.5f, 0.5f));
        label->setText("AB");
        c.colour(*label);
        const std::vector<Drawn> drawn = draw(*label);
        std::vector<Drawn> expected;
        if (c.outlineColor)
            expected.push_back({outline->getFrame(0)->getData(), {c.outlineColor, c.outlineColor}, 98, 48});
        // Each layer's cell starts its own padding before the glyph at (100, 50): 1 for the fill
        // gives 99 and 49, 2 for the outline gives 98 and 48.
        expected.push_back({fill->getFrame(0)->getData(), {c.fillColor, c.fillColor}, 99, 49});
        ASSERT_EQ(drawn.size(), expected.size()) << c.what;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i].texture, expected[i].texture) << c.what << " draw " << i;
            EXPECT_EQ(drawn[i].colors, expected[i].colors) << c.what << " draw " << i;
            // The pad offset moves the cells up and left so the glyphs start at (100, 50).
            EXPECT_EQ(drawn[i].firstX, expected[i].firstX) << c.what << " draw " << i;
            EXPECT_EQ(drawn[i].firstY, expected[i].firstY) << c.what << " draw " << i;
        }
    }

    // Without a font, or without glyphs, nothing is drawn, an image of its own neither.
    SmartPtr<Label> empty(new Label(0, 0, 10, 10, WrapAuto, nullptr));
    empty->setImage(fill);
    EXPECT_TRUE(draw(*empty).empty());
    // Now there is a font but still no text, which covers the second way to have nothing to draw;
    // the image set above must not appear in either case.
    empty->setFont(twoLayers);
    EXPECT_TRUE(draw(*empty).empty());
}

} // namespace
} // namespace Ovra
