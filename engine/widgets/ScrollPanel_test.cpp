// Tests of the scroll panel: the scroll area growing with its components, scrolling by fraction,
// the bars at the edges and the size they need, their positions kept or fitted, the wheel handed
// to a step button, and both step buttons moving the content.
#include "widgets/ScrollPanel.h"

#include "input/InputMessages.h"
#include "render/RecordingRenderer.h"
#include "testing/ButtonTesting.h"
#include "widgets/Button.h"
#include "widgets/Slider.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Ovra {
namespace {

// Bars: a 200 x 20 horizontal track, a 16 x 200 vertical one; step buttons 40 x 20; knobs of
// the four-frame strip, 40 x 20.
const char* const HorizontalBar = "scrollbar_horizontal = {class = 'Slider', image = 'track', "
                                  "button = {class = 'Button', image = 'strip4'}, "
                                  "increaseButton = {class = 'Button', image = 'strip1', "
                                  "onScroll = function() table.insert(scrolls, 'h+') end}, "
                                  "decreaseButton = {class = 'Button', image = 'strip1', "
                                  "onScroll = function() table.insert(scrolls, 'h-') end}}";
// The key is in camel case here, while the horizontal bar's has an underscore and
// BarsKeepGivenPositionsOrFitThem writes scrollbar_vertical, so the tests rely on both spellings
// being read.
const char* const VerticalBar = "scrollbarVertical = {class = 'Slider', image = 'vbar', vertical = true, "
                                "button = {class = 'Button', image = 'strip4'}, "
                                "increaseButton = {class = 'Button', image = 'strip1', "
                                "onScroll = function() table.insert(scrolls, 'v+') end}, "
                                "decreaseButton = {class = 'Button', image = 'strip1', "
                                "onScroll = function() table.insert(scrolls, 'v-') end}}";

// Each handler in the bar descriptions appends its tag to the Lua global "scrolls", which is how a
// test sees which step button got the wheel. Panels made in one test stay under the same root, so
// later ones share the screen with earlier ones.
class ScrollPanelTest : public Testing::ButtonFixture
{
protected:
    void SetUp() override
    {
        // The base goes first, because the lines below already use its runner, images and Lua
        // state.
        ButtonFixture::SetUp();
        RecordingRenderer& renderer = m_runner->renderer();
        m_images["track"] =
            std::make_shared<Image>(1, renderer.createTextureData("track", 1, 200, 20, false));
        m_images["vbar"] = std::make_shared<Image>(1, renderer.createTextureData("vbar", 1, 16, 200, false));
        m_images["wide"] = std::make_shared<Image>(1, renderer.createTextureData("wide", 1, 200, 20, false));
        m_images["narrow"] =
            std::make_shared<Image>(1, renderer.createTextureData("narrow", 1, 100, 20, false));
        // The list must exist before any wheel message: table.insert on nil raises an error in
        // Lua.
        run("scrolls = {}");
    }
    void TearDown() override
    {
        // The global is cleared while the fixture can still run Lua, so before the base is torn
        // down.
        run("scrolls = nil");
        ButtonFixture::TearDown();
    }
    // Returns a plain pointer that stays valid because the root adopts the panel before the local
    // reference ends. A failed creation is reported with EXPECT, since ASSERT cannot be used in a
    // function that returns a value, and gives null.
    ScrollPanel* addPanel(const std::string& keys)
    {
        const std::string desc = "{class = 'ScrollPanel', " + keys + "}";
        const SmartPtr<ScrollPanel> panel = m_factory->createAs<ScrollPanel>(eval(desc.c_str()));
        EXPECT_TRUE(panel) << desc;
        if (panel)
            m_runner->root().adoptChild(panel.get());
        return panel.get();
    }
    // The tags in the order they were logged, each followed by a space, so two entries read "h- h+
    // " with the space at the end.
    std::string scrolls()
    {
        std::string out;
        const LuaVar list = eval("scrolls");
        // Lua lists start at 1, so the length itself is the last index.
        for (int i = 1; i <= list.length(); ++i)
            out += list.getAt(i).toString().bytes() + " ";
        return out;
    }
    // Calls the panel directly, past the input handler; the result tells whether the panel took
    // the wheel.
    bool wheel(ScrollPanel* panel, float delta)
    {
        const ScrollMessageData data(delta);
        return panel->onScroll(&data);
    }
};

TEST_F(ScrollPanelTest, ContentScrollsByTheFractionOfWhatDoesNotFit)
{
    struct Case
    {
        const char* what;
        const char* component;
        float areaWidth;
        float fraction;
        float areaX;
    };
    // The expected x is minus the fraction times what does not fit. A sprite at 300 that is 200
    // wide makes the area 500, of which 100 lie outside the visible 400: fraction 1 gives -100 and
    // 0.5 gives -50. The 100-wide sprite leaves nothing outside, so no fraction moves it.
    const Case cases[] = {
        {"narrow content keeps the visible width", "{class = 'Sprite', image = 'narrow'}", 400, 1, 0},
        {"narrow content at another fraction", "{class = 'Sprite', image = 'narrow'}", 400, 0.5f, 0},
        {"300 + 200 at the end", "{class = 'Sprite', x = 300, image = 'wide'}", 500, 1, -100},
        {"300 + 200 half way", "{class = 'Sprite', x = 300, image = 'wide'}", 500, 0.5f, -50},
    };
    for (const Case& c : cases) {
        ScrollPanel* panel =
            addPanel(std::string("width = 400, height = 300, components = {") + c.component + "}");
        Sprite* area = panel->getScrollArea();
        EXPECT_EQ(area->getName(), "Scroll Area");
        EXPECT_EQ(area->getParent(), panel);
        EXPECT_FLOAT_EQ(area->getWidth(), c.areaWidth) << c.what;
        EXPECT_FLOAT_EQ(area->getHeight(), 300.0f) << c.what;
        // These panels have no bars, so this also shows that scrolling works without one.
        panel->scrollHorizontally(c.fraction);
        EXPECT_FLOAT_EQ(area->getX(), c.areaX) << c.what;
        panel->setObsolete(true);
    }
}

TEST_F(ScrollPanelTest, ComponentsOnlyGrowTheArea)
{
    ScrollPanel* panel = addPanel("width = 400, height = 300");
    // The reference is kept in the test so that the parent can still be checked at the end.
    const SmartPtr<GameNode> big =
        m_factory->createAs<GameNode>(eval("{class = 'Sprite', x = 450, y = 320, image = 'wide'}"));
    // The area grows to the sprite's far corner: 450 + 200 = 650 wide and 320 + 20 = 340 high,
    // both beyond the panel's 400 x 300.
    panel->addComponent(big);
    EXPECT_FLOAT_EQ(panel->getScrollArea()->getWidth(), 650.0f);
    EXPECT_FLOAT_EQ(panel->getScrollArea()->getHeight(), 340.0f);
    // None of the next three may change the size: a sprite that already fits, a plain node that is
    // no sprite, and an empty pointer, which has to be accepted quietly.
    panel->addComponent(m_factory->createAs<GameNode>(eval("{class = 'Sprite', image = 'narrow'}")));
    panel->addComponent(m_factory->createAs<GameNode>(eval("{class = 'GameNode'}")));
    panel->addComponent(SmartPtr<GameNode>());
    EXPECT_FLOAT_EQ(panel->getScrollArea()->getWidth(), 650.0f);
    EXPECT_EQ(big->getParent(), panel->getScrollArea());
}

TEST_F(ScrollPanelTest, BarsSitAtTheEdgesAndRaiseTheSize)
{
    ScrollPanel* horizontal = addPanel(std::string("width = 400, height = 300, ") + HorizontalBar);
    ASSERT_NE(horizontal->getHorizontalBar(), nullptr);
    // The 20-high bar ends at the panel's lower edge: 300 - 20 = 280, which is also the height
    // left visible.
    EXPECT_FLOAT_EQ(horizontal->getHorizontalBar()->getY(), 280.0f);
    EXPECT_FLOAT_EQ(horizontal->getHorizontalBar()->getX(), 40.0f) << "its decrease button inside the panel";
    EXPECT_FLOAT_EQ(horizontal->visibleHeight(), 280.0f);
    // The request for 100 is raised to what the bar needs: the 200 track plus two buttons of 40.
    horizontal->setWidth(100);
    EXPECT_FLOAT_EQ(horizontal->getWidth(), 280.0f) << "the bar with its two buttons";

    ScrollPanel* vertical = addPanel(std::string("width = 400, height = 300, ") + VerticalBar);
    ASSERT_NE(vertical->getVerticalBar(), nullptr);
    // The 16-wide bar ends at the right edge, 400 - 16 = 384. Its y of 20 leaves room for the
    // decrease button above the track.
    EXPECT_FLOAT_EQ(vertical->getVerticalBar()->getX(), 384.0f);
    EXPECT_FLOAT_EQ(vertical->getVerticalBar()->getY(), 20.0f);
    EXPECT_FLOAT_EQ(vertical->visibleWidth(), 384.0f);
    EXPECT_FLOAT_EQ(vertical->getScrollArea()->getWidth(), 400.0f)
        << "grown before the bar came; it never shrinks";
    // Raised in the same way along the height: 200 + 20 + 20 = 240.
    vertical->setHeight(50);
    EXPECT_FLOAT_EQ(vertical->getHeight(), 240.0f);
}

TEST_F(ScrollPanelTest, BarsKeepGivenPositionsOrFitThem)
{
    ScrollPanel* fitted = addPanel(std::string("width = 400, height = 300, ") + HorizontalBar);
    // With no ends given, the track is fitted to the 40-wide knob: half of it is left free on
    // either side, so x runs from 20 to 180.
    EXPECT_EQ(fitted->getHorizontalBar()->getMinPos(), (PointF{20, 10}));
    EXPECT_EQ(fitted->getHorizontalBar()->getMaxPos(), (PointF{180, 10}));
    ScrollPanel* kept = addPanel("width = 400, height = 300, scrollbar_vertical = {class = 'Slider', "
                                 "image = 'vbar', vertical = true, maxY = 150, "
                                 "button = {class = 'Button', image = 'strip4'}}");
    // One given end is enough to keep the positions. Fitting would have put the end at (8, 190);
    // here x stays 0 because only maxY was given.
    EXPECT_EQ(kept->getVerticalBar()->getMaxPos(), (PointF{0, 150}));
}

TEST_F(ScrollPanelTest, WheelGoesToAStepButtonsOnScroll)
{
    ScrollPanel* both =
        addPanel(std::string("width = 400, height = 300, ") + HorizontalBar + ", " + VerticalBar);
    // A positive delta goes to the decrease button and a negative one to the increase button. With
    // two bars the horizontal one wins, so no "v" tag shows up.
    EXPECT_TRUE(wheel(both, 120));
    EXPECT_TRUE(wheel(both, -120));
    EXPECT_EQ(scrolls(), "h- h+ ");
    EXPECT_FLOAT_EQ(both->getScrollArea()->getX(), 0.0f) << "the panel does not scroll by itself";

    run("scrolls = {}");
    ScrollPanel* verticalOnly = addPanel(std::string("width = 400, height = 300, ") + VerticalBar);
    EXPECT_TRUE(wheel(verticalOnly, 120));
    EXPECT_EQ(scrolls(), "v- ");

    // Through the input handler, as the window sends it.
    run("scrolls = {}");
    m_runner->input().onMessage(Message(MsgMouseWheel, std::make_shared<ScrollMessageData>(-120.0f)));
    m_runner->frame();
    // Two panels with bars are under the root by now, so the check accepts either one's increase
    // tag.
    EXPECT_NE(scrolls().find("+"), std::string::npos);

    ScrollPanel* bare = addPanel("width = 400, height = 300, scrollbar_horizontal = {class = 'Slider', "
                                 "image = 'track', button = {class = 'Button', image = 'strip4'}}");
    // A bar without step buttons has nowhere to send the wheel, so the message is left unhandled,
    // as it is for a panel with no bars.
    EXPECT_FALSE(wheel(bare, 120));
    EXPECT_FALSE(wheel(addPanel("width = 400, height = 300"), -120));
}

TEST_F(ScrollPanelTest, BothStepButtonsMoveTheContent)
{
    ScrollPanel* panel = addPanel(std::string("width = 400, height = 300, components = {{class = 'Sprite', "
                                              "x = 300, image = 'wide'}}, ") +
                                  HorizontalBar);
    Sprite* area = panel->getScrollArea();
    // The increase button right of the 200-wide bar at x 40, the decrease button left of it.
    for (int i = 0; i < 3; ++i) {
        // The bar lies at (40, 280), so its increase button covers x 240 to 280 and y 280 to 300,
        // and this is its middle. Each click adds a tenth of the range.
        mouse(MsgMouseLeftDown, 260, 290, MouseLeft);
        mouse(MsgMouseLeftUp, 260, 290);
    }
    // Near rather than equal, because 0.3 is the sum of three float steps. The content follows by
    // 0.3 of the 100 that do not fit.
    EXPECT_NEAR(panel->getHorizontalBar()->getValue(), 0.3f, 1e-5f);
    EXPECT_NEAR(area->getX(), -30.0f, 1e-3f);
    mouse(MsgMouseLeftDown, 20, 290, MouseLeft);
    mouse(MsgMouseLeftUp, 20, 290);
    EXPECT_NEAR(panel->getHorizontalBar()->getValue(), 0.2f, 1e-5f);
    EXPECT_NEAR(area->getX(), -20.0f, 1e-3f);
    EXPECT_TRUE(m_backdrop->passed.empty());
}

} // namespace
} // namespace Ovra
