// Tests of the styled label around its layout, with a fixed-advance test font (each character
// and the space 10 wide, lines 12 high): colour and font tags, style state that outlives a
// layout, its text setter, description keys, its Lua class and its drawing through a
// recording renderer.
#include "widgets/LabelStyle.h"

#include "lua/LuaSharedHandle.h"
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
#include "testing/ClassBridgeTesting.h"
#include "testing/ScopedResourceHost.h"
#include "testing/StyledTextTesting.h"
#include "testing/TestFonts.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Ovra {
namespace {

using Testing::layoutOf;

// Exercises a styled label from both ends: descriptions evaluated in Lua go through the object
// factory, while plain markup goes straight into a label built in C++. Tests then read back lines,
// runs, sizes and stacks, or the vertices a draw left behind. Font, text and image lookups run
// through host callbacks and a resource manager that SetUp installs, so it must finish before a
// label is made. TearDown unhooks them and releases Lua globals, labels and factory before the
// base fixture ends.
class LabelStyleTest : public Testing::ClassBridgeFixture
{
protected:
    // Font resources found by name through the current resource manager.
    struct ManagerHost : ScopedResourceHost
    {
        ResourceManager* getCurrentResourceManager() const override { return manager; }
        ResourceManager* manager = nullptr;
    };

    void SetUp() override
    {
        // Must come first: the factory and the Lua globals below are built on the inherited
        // m_state.
        ClassBridgeFixture::SetUp();
        m_factory = std::make_unique<ObjectFactory>(m_state.get());
        m_factory->registerFactory("LabelStyle", std::make_shared<LabelStyle::_Factory>());
        font = Testing::makeFixedAdvanceFont();
        // Descriptions can name the font as testFont, so the label gets this very object and
        // layouts keep their round numbers.
        m_state->getGlobal("testFont") = makeSharedHandle(m_state.get(), font);
        SceneHost& scene = sceneHost();
        scene.getText = [](const utf8string& key) {
            return key == "GREETING" ? utf8string("Hello there") : utf8string();
        };
        images["box"] = renderer->createImage("box", 1, 40, 20);
        // The callback captures this fixture, so it must not outlive the test; TearDown resets it.
        scene.findImage = [this](const utf8string& reference) -> std::shared_ptr<Image> {
            const auto it = images.find(reference.bytes());
            return it == images.end() ? nullptr : it->second;
        };
        host.manager = &manager;
        // Registered as "sans" in the section "fonts", which is why both "sans:fonts" and a font
        // key with a separate section key reach it.
        auto resource = std::make_shared<ResourceFont>(renderer);
        resource->setName("sans");
        resource->setFile("sans16.xml");
        resource->setWorkDir(std::string(OVRA_SOURCE_DIR) + "/data/fonts");
        manager.obtainSection("fonts")->add(resource);
    }
    void TearDown() override
    {
        SceneHost& scene = sceneHost();
        scene.getText = nullptr;
        scene.findImage = nullptr;
        // The order matters: script references go first, then the labels, then the factory built
        // on m_state, and the base fixture last.
        m_state->getGlobal("label").setNil();
        m_state->getGlobal("testFont").setNil();
        made.clear();
        m_factory.reset();
        manager.stop();
        ClassBridgeFixture::TearDown();
    }

    // A styled label made by the factory, held by the test and also the global "label".
    LabelStyle* make(const std::string& description)
    {
        SmartPtr<LabelStyle> label = m_factory->createAs<LabelStyle>(eval(description.c_str()));
        // An EXPECT with a null return, because the ASSERT macros only work in functions that
        // return void.
        EXPECT_TRUE(label) << description;
        if (!label)
            return nullptr;
        m_state->getGlobal("label") = label->getLuaObject();
        // Keeps the label alive until TearDown, so the raw pointer returned stays valid even after
        // a later call gives the global "label" to another one.
        made.push_back(label);
        return label.get();
    }
    SmartPtr<LabelStyle> styled(const char* markup)
    {
        SmartPtr<LabelStyle> label(new LabelStyle(font, 0, 0, 0, 0, WrapAuto));
        label->setText(markup);
        return label;
    }
    // Flattens the lines in order, so an index counts runs across line breaks: in "one\ntwo" the
    // run "two" is number 1.
    std::vector<SmartPtr<Label>> runsOf(const LabelStyle& label)
    {
        std::vector<SmartPtr<Label>> runs;
        for (const LabelStyle::RunList& line : label.getLines())
            for (const SmartPtr<Label>& run : line)
                runs.push_back(run);
        return runs;
    }

    std::unique_ptr<ObjectFactory> m_factory;
    std::shared_ptr<RecordingRenderer> renderer = std::make_shared<RecordingRenderer>();
    std::shared_ptr<BitmapFont> font;
    std::map<std::string, std::shared_ptr<Image>> images;
    ManagerHost host;
    ResourceManager manager{nullptr};
    // Declared last, so the labels are destroyed before the fonts, images and managers above.
    std::vector<SmartPtr<LabelStyle>> made;
};

TEST_F(LabelStyleTest, ColourTagsGiveRunsTheirRedGreenAndBlue)
{
    struct Case
    {
        const char* markup;
        // The layer colours of each run, empty for the font's own.
        std::vector<std::vector<Color>> layers;
    };
    // Color takes alpha first: (1, 1, 0, 0) is opaque red.
    const Color red(1, 1, 0, 0);
    const Color green(1, 0, 1, 0);
    const Color blue(1, 0, 0, 1);
    // A colour for layer 1 alone also fills layer 0, with white. Nested tags stack: each closing
    // tag brings back the colour outside it, and after the last one the run has no layer colours
    // at all.
    const Case cases[] = {
        {"[color=0xFFFF0000]red[/color] plain", {{red}, {}}},
        // Six digits pack alpha 0, and a colour's alpha is never taken: still opaque.
        {"[color=#00FF00]green", {{green}}},
        {"[color=0x400000FF]blue", {{blue}}},
        {"[color=#0000FF,layer=1]outline", {{Color::White, blue}}},
        {"[color=#FF0000][color=#00FF00]a[/color]b[/color]c", {{green}, {red}, {}}},
        // Text that is no number reads as 0: black.
        {"[color=red]x", {{Color(1, 0, 0, 0)}}},
        {"[color]x", {{Color(1, 0, 0, 0)}}},
    };
    for (const Case& c : cases) {
        SmartPtr<LabelStyle> label = styled(c.markup);
        const std::vector<SmartPtr<Label>> runs = runsOf(*label);
        // Must stop the test on a mismatch, since the loop indexes the expected layers by run.
        ASSERT_EQ(runs.size(), c.layers.size()) << c.markup;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const OvVector<Color>& colors = runs[i]->getLayerColors();
            EXPECT_EQ(std::vector<Color>(colors.begin(), colors.end()), c.layers[i])
                << c.markup << " run " << i;
        }
    }
    // The stack keeps the tag's own alpha; only the runs drop it.
    SmartPtr<LabelStyle> open = styled("[color=#00FF00]x");
    // The tag was never closed, so its entry is still on the stack once the layout is done.
    ASSERT_EQ(open->getColorStack().size(), 1);
    EXPECT_EQ(open->getColorStack()[0].color.a, 0.0f);
    EXPECT_EQ(open->getColorStack()[0].color.packed, 0x0000FF00u);
}

TEST_F(LabelStyleTest, StyleStateOutlivesALayout)
{
    // Unbalanced opening tags leave their state to the next layout; unbalanced closing ones
    // are ignored.
    SmartPtr<LabelStyle> label = styled("[color=#FF0000][alignH=right][tabs=50]x");
    label->setMaxWidth(100);
    label->setText("[/wrapStyle]ab[tab=]cd");
    // The run "ab" ends at 20, the tab moves the pen to the stop at 50 and "cd" ends at 70. The 30
    // left of the limit of 100 shift both runs right: 0 becomes 30 and 50 becomes 80.
    EXPECT_EQ(layoutOf(*label), "ab@30,0 cd@80,0");
    EXPECT_EQ(runsOf(*label)[0]->getLayerColors()[0], Color(1, 1, 0, 0));
    EXPECT_EQ(label->getAlignH(), Label::AlignRight);
    // The closing tags stand before the text, so they already apply to it: "ab" is back at the
    // left and without a colour.
    label->setText("[/alignH][/color]ab");
    EXPECT_EQ(layoutOf(*label), "ab@0,0");
    EXPECT_TRUE(runsOf(*label)[0]->getLayerColors().empty());
    label->setText("[wrapStyle=truncate][alignV=bottom]a");
    EXPECT_EQ(label->getWrapStyle(), WrapTruncate);
    EXPECT_EQ(label->getAlignV(), LabelStyle::AlignBottom);
}

TEST_F(LabelStyleTest, FontTagsSwitchTheFontOfTheRunsThatFollow)
{
    const std::shared_ptr<Font> sans = manager.getFont("sans:fonts");
    ASSERT_TRUE(sans);
    SmartPtr<LabelStyle> label = styled("[font=sans:fonts]ab[/font] cd");
    std::vector<SmartPtr<Label>> runs = runsOf(*label);
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0]->getFont(), sans);
    // Only checked to be positive, since this font's widths come from its data file and not from
    // the fixed advance.
    EXPECT_GT(runs[0]->getWidth(), 0.0f);
    EXPECT_EQ(runs[1]->getFont(), font);

    // A missing font leaves the runs empty and the spaces still.
    label->setText("xy [font=missing]ab cd[/font] ef");
    // "xy" and a space put the pen at 30. Without a font neither "ab" nor the space after it moves
    // the pen, so "cd" is at 30 too. Past the closing tag the space is 10 wide again, which puts
    // "ef" at 40.
    EXPECT_EQ(layoutOf(*label), "xy@0,0 ab@30,0 cd@30,0 ef@40,0");
    runs = runsOf(*label);
    EXPECT_FALSE(runs[1]->getFont());
    EXPECT_EQ(runs[1]->getSize(), (PointF{0, 0}));
    EXPECT_EQ(runs[3]->getFont(), font);
}

TEST_F(LabelStyleTest, SetTextLaysOutOnlyAnotherText)
{
    // The literal holds a backslash and an "n"; the setter stores a real line break in their
    // place, so the call below with a real one counts as the same text.
    SmartPtr<LabelStyle> label = styled("one\\ntwo");
    EXPECT_EQ(label->getText(), "one\ntwo");
    EXPECT_EQ(layoutOf(*label), "one@0,0 / two@0,12");
    // Holding the run keeps its address from being reused, so an equal pointer later proves that
    // no new run was made.
    const SmartPtr<Label> first = label->getLines()[0][0];
    label->setText("one\ntwo");
    EXPECT_EQ(label->getLines()[0][0], first) << "the same text: no layout";

    // An escape reads the same at every layout, and the same escaped text is no new text.
    label->setText("\\[b] c");
    EXPECT_EQ(label->getText(), "\\[b] c");
    const SmartPtr<Label> escaped = label->getLines()[0][0];
    label->setText("\\[b] c");
    EXPECT_EQ(label->getLines()[0][0], escaped);
    // Lays out the stored text a second time. Had the first layout removed the backslash from it,
    // "[b]" would now be read as an unknown tag and only "c" would remain.
    label->update();
    EXPECT_EQ(layoutOf(*label), "[b]@0,0 c@40,0");
}

TEST_F(LabelStyleTest, DescriptionKeys)
{
    struct Case
    {
        const char* keys;
        const char* layout;
        PointF size;
    };
    // Heights are the last line's bottom plus a cell: 12 + 12 for one line, 24 + 12 for two. The
    // width is that of the runs, not of maxWidth, unless a larger width is given. A textID that is
    // a string wins over text; a number as textID is passed over, and a number as text leaves the
    // label empty.
    const Case cases[] = {
        {"text = 'ab cd'", "ab@0,0 cd@30,0", {50, 24}},
        {"text = 'ab cd', maxWidth = 100, align = 'right'", "ab@50,0 cd@80,0", {50, 24}},
        {"text = 'ab cd', maxWidth = 101, alignH = 'center'", "ab@25,0 cd@55,0", {50, 24}},
        {"text = 'ab cd', align = 'middle', maxWidth = 100", "ab@0,0 cd@30,0", {50, 24}},
        {"text = 'ab cd ef', wrapStyle = 'word', maxWidth = 55", "ab@0,0 cd@30,0 / ef@0,12", {50, 36}},
        // A number names no wrap style.
        {"text = 'ab cd ef', wrapStyle = 1, maxWidth = 55", "ab@0,0 cd@30,0 ef@60,0", {80, 24}},
        {"text = 'x\\\\ny', width = 200, height = 50", "x@0,0 / y@0,12", {200, 50}},
        {"textID = 'GREETING', text = 'plain'", "Hello@0,0 there@60,0", {110, 24}},
        {"textId = 'GREETING'", "Hello@0,0 there@60,0", {110, 24}},
        {"textID = 5, text = 'plain'", "plain@0,0", {50, 24}},
        {"text = 5", "", {0, 0}},
    };
    for (const Case& c : cases) {
        // The keys pass through C++ and then Lua quoting, so four backslashes in the table reach
        // the label as one.
        LabelStyle* label = make(std::string("{class = 'LabelStyle', font = testFont, ") + c.keys + "}");
        ASSERT_TRUE(label);
        EXPECT_EQ(layoutOf(*label), c.layout) << c.keys;
        EXPECT_EQ(label->getSize(), c.size) << c.keys;
    }

    // Reading a description again with the same text changes the style for a later layout only.
    LabelStyle* label = make("{class = 'LabelStyle', font = testFont, text = 'ab', maxWidth = 100}");
    label->setup(eval("{text = 'ab', align = 'right', wrapStyle = 'truncate'}"));
    EXPECT_EQ(layoutOf(*label), "ab@0,0");
    EXPECT_EQ(label->getWrapStyle(), WrapTruncate);
    // A new text does lay out, with the alignment from the second description and the limit from
    // the first: 100 - 20 = 80.
    label->setup(eval("{text = 'cd'}"));
    EXPECT_EQ(layoutOf(*label), "cd@80,0");
}

TEST_F(LabelStyleTest, FontKeyTakesFontsAndNamesOnly)
{
    const std::shared_ptr<Font> sans = manager.getFont("sans:fonts");
    LabelStyle* label = make("{class = 'LabelStyle', font = 'sans', section = 'fonts', text = 'Hi'}");
    EXPECT_EQ(label->getFont(), sans);
    EXPECT_EQ(make("{class = 'LabelStyle', font = 'sans:fonts'}")->getFont(), sans);
    EXPECT_FALSE(make("{class = 'LabelStyle', font = 'sans', section = 'other'}")->getFont());

    // Another kind of native object is ignored; one that is gone leaves no font.
    m_state->getGlobal("other") = made.front()->getLuaObject();
    label->setup(eval("{font = other}"));
    EXPECT_EQ(label->getFont(), sans);
    LabelStyle* styledLabel = make("{class = 'LabelStyle', font = testFont}");
    SmartPtr<LabelStyle> gone(new LabelStyle());
    m_state->getGlobal("gone") = gone->getLuaObject();
    // Releases the only C++ reference, while the Lua global still holds the object's script side.
    gone = SmartPtr<LabelStyle>();
    styledLabel->setup(eval("{font = gone}"));
    EXPECT_FALSE(styledLabel->getFont());
    styledLabel->setup(eval("{font = 12}"));
    EXPECT_FALSE(styledLabel->getFont());
    // TearDown clears only "label" and "testFont", so these two are dropped here.
    m_state->getGlobal("other").setNil();
    m_state->getGlobal("gone").setNil();
}

TEST_F(LabelStyleTest, LuaClassIsASpriteWithoutMembersOfItsOwn)
{
    make("{class = 'LabelStyle', font = testFont, x = 7, y = 9, text = 'ab'}");
    EXPECT_TRUE(hasLuaClass("LabelStyle", m_state.get()));
    EXPECT_EQ(eval("label.x").toNumber(), 7.0);
    EXPECT_EQ(eval("label:getY()").toNumber(), 9.0);
    EXPECT_EQ(made.back()->getLocation(), (PointF{7, 9}));
    // The class adds nothing: a text written by a script is a plain field.
    run("label.text = 'cd'");
    EXPECT_EQ(layoutOf(*made.back()), "ab@0,0");
}

// Runs and images drawn under the styled label's transform and colour: a red run, a plain run
// and an image, the image last.
TEST_F(LabelStyleTest, DrawsRunsThenImagesUnderItsOwnTransformAndColour)
{
    ASSERT_EQ(renderer->init(), 0);
    auto atlas = std::make_shared<Image>(1, renderer->createTextureData("atlas", 1, 16, 16, false));
    Testing::FixedFontSpec spec;
    // The glyph layer gets its own texture, which lets the recorded draws tell glyphs from the
    // image.
    spec.layers = {{0.0f, Color::White, atlas}};
    SmartPtr<LabelStyle> label(new LabelStyle(Testing::makeFixedAdvanceFont(spec), 100, 50, 0, 0, WrapAuto));
    label->setText("[color=#FF0000]A[/color] B[img=box]");
    label->setScale(2.0f);
    label->setColor(Color(1.0f, 1.0f, 0.5f, 0.5f));

    renderer->draws.clear();
    std::shared_ptr<Graphics> g = renderer->getScreenGraphics();
    ASSERT_TRUE(g->beginFrame());
    g->reset();
    label->draw(g.get());
    // Both stacks must be back at zero: whatever draw pushes, it has to pop.
    EXPECT_EQ(g->getColorDepth(), 0);
    EXPECT_EQ(g->getTransformDepth(), 0);
    g->endFrame();

    struct Drawn
    {
        std::shared_ptr<ImageData> texture;
        float x;
        float y;
        uint32_t color;
        // Lets the vectors be compared whole; textures are equal only if they are the same object.
        bool operator==(const Drawn&) const = default;
    };
    std::vector<Drawn> drawn;
    VertexBuffer& vb = *renderer->getVertexBuffer();
    vb.lock(Lockable::LockRead);
    for (const DrawEntry& entry : renderer->draws)
        for (int v = 0; v < entry.vertexCount; v += 4) {
            const auto& vertex = vb.vertices()[entry.firstVertex + v];
            drawn.push_back({entry.texture, vertex.x, vertex.y, vertex.color});
        }
    vb.unlock();
    const std::shared_ptr<ImageData> glyphs = atlas->getFrame(0)->getData();
    const std::shared_ptr<ImageData> box = images["box"]->getFrame(0)->getData();
    // Layout positions 0, 20 and 30 are doubled by the scale and moved by 100, giving 100, 140 and
    // 160. The label's colour halves green and blue, so white becomes 0xFFFF8080, while red has
    // neither and stays as it is.
    const std::vector<Drawn> expected = {
        {glyphs, 100, 50, 0xFFFF0000u},
        {glyphs, 140, 50, 0xFFFF8080u},
        {box, 160, 50, 0xFFFF8080u},
    };
    EXPECT_EQ(drawn, expected);
}

} // namespace
} // namespace Ovra
