// Tests of the tooltip component stepped by frames of a fixed time: the show and remove
// delays, the placement inside a 1024 × 768 window, the search that a dialog cuts short, and
// hidden, obsolete and missing nodes. The renderer is a tooltip label in a fixed-advance font
// (every character 10 wide, 12 high).
#include "widgets/Tooltip.h"

#include "loop/TaskManager.h"
#include "lua/LuaSharedHandle.h"
#include "testing/DialogTestSupport.h"
#include "testing/TestFonts.h"
#include "widgets/ToolTipLabel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Ovra {
namespace {

// Drives the component through the whole frame loop: the fixture's factory hook registers each
// tooltip as a task and a global listener, move sets the pointer, and every frame advances the
// delays by 100 ms. The tests then read visibility, text and location from the renderer itself.
// makeTooltip has to come before renderer, shown, text or place, as these go through the tooltip
// it stores. Sprites are made by script and kept in Lua globals, so a test can change them between
// frames.
class TooltipTest : public Testing::DialogFixture
{
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        useWindow(1024, 768);
        font = Testing::makeFixedAdvanceFont();
        // The label's description looks the font up by this global name, so it must be set before
        // makeTooltip evaluates it.
        m_state->getGlobal("testFont") = makeSharedHandle(m_state.get(), font);
        // As the application does: each tooltip runs as a task and hears the pointer first.
        m_factory->registerSharedFactory(
            "Tooltip",
            std::make_shared<Tooltip::_Factory>(&m_runner->root(), [this](const std::shared_ptr<Tooltip>& t) {
                m_runner->taskManager().addTask(t);
                m_runner->input().addGlobalListener(t.get());
            }));
        // The frame counts expected below all rest on this step: a delay of 1000 ms is ten frames.
        m_runner->setStep(100);
    }
    void TearDown() override
    {
        tooltip.reset();
        // The script's references to the nodes and the font are dropped before the base fixture is
        // torn down.
        run("s = nil; t = nil; p = nil; testFont = nil");
        DialogFixture::TearDown();
    }

    // The tooltip with a tooltip label in the test font; the description may add keys.
    Tooltip& makeTooltip(const std::string& keys = "")
    {
        // The extra keys follow a comma; with none given, a trailing comma remains, which Lua
        // accepts in a table.
        tooltip = std::dynamic_pointer_cast<Tooltip>(m_factory->createShared(eval(
            ("{ class = 'Tooltip', renderer = { class = 'ToolTipLabel', font = testFont }, " + keys + " }")
                .c_str())));
        EXPECT_TRUE(tooltip);
        return *tooltip;
    }
    // A sprite below the node in the global (the tree when empty) with a tooltip text.
    void sprite(const char* global, const char* rect, const char* text, const char* parent = "gameTree")
    {
        // The text is put between single quotes in the script, so it must not contain one itself.
        run((std::string(global) + " = " + parent + ":newChild({ class = 'Sprite', " + rect + " }); " +
             global + ".tooltip = '" + text + "'")
                .c_str());
    }
    Sprite& renderer() { return *tooltip->getRenderer(); }
    bool shown() { return renderer().isVisible(); }
    std::string text() { return dynamic_cast<ToolTipLabel&>(renderer()).getText().bytes(); }
    PointF place() { return renderer().getLocation(); }
    // Frames until the renderer shows; the frames it took, -1 when it did not within the limit.
    int framesUntilShown(int limit = 200)
    {
        // Each frame runs before the check, so the answer is at least 1, even when the renderer
        // was already visible at the call.
        for (int n = 1; n <= limit; ++n) {
            frame();
            if (shown())
                return n;
        }
        return -1;
    }

    std::shared_ptr<BitmapFont> font;
    std::shared_ptr<Tooltip> tooltip;
};

TEST_F(TooltipTest, ShowsAfterTheDelayBelowThePointerAndHidesAfterTheRemoveDelayUntilThePointerReturns)
{
    makeTooltip();
    sprite("s", "x = 200, y = 200, width = 100, height = 50", "Hello");
    frame();
    EXPECT_FALSE(renderer().isVisible()) << "hidden under the root from the task's start";
    EXPECT_EQ(renderer().getParent(), &m_runner->root());

    move(250.0f, 220.0f);
    // The first frame finds the sprite, the next ten wait 100 ms each.
    EXPECT_EQ(framesUntilShown(), 11);
    EXPECT_EQ(text(), "Hello");
    EXPECT_EQ(place(), (PointF{250.0f, 244.0f}));
    EXPECT_EQ(m_runner->root().getLastChild(), &renderer());

    // Shown for 10000 ms, then hidden although the pointer rests on the sprite.
    m_runner->frames(99);
    EXPECT_TRUE(shown());
    frame();
    EXPECT_FALSE(shown());
    m_runner->frames(50);
    EXPECT_FALSE(shown());

    // Leaving the sprite clears the current one; without that the spent remove countdown would
    // keep the text hidden on return.
    move(600.0f, 600.0f);
    frame();
    EXPECT_FALSE(tooltip->getCurrent());
    move(250.0f, 220.0f);
    EXPECT_EQ(framesUntilShown(), 11) << "back on the sprite the delay starts again";
}

TEST_F(TooltipTest, MovingInsideTheSpriteNeitherRestartsTheDelayNorMovesTheText)
{
    makeTooltip();
    sprite("s", "x = 200, y = 200, width = 100, height = 50", "Hello");
    move(210.0f, 210.0f);
    // One frame finds the sprite and five wait, leaving 500 ms; the move stays on the same sprite,
    // so five more frames are enough.
    m_runner->frames(6);
    move(290.0f, 240.0f);
    EXPECT_EQ(framesUntilShown(), 5);
    EXPECT_EQ(place(), (PointF{290.0f, 264.0f})) << "where the pointer was when the delay ran out";
    move(220.0f, 205.0f);
    m_runner->frames(3);
    EXPECT_TRUE(shown());
    EXPECT_EQ(place(), (PointF{290.0f, 264.0f}));
}

TEST_F(TooltipTest, NearTheWindowsEdgesTheTextMovesInside)
{
    // "Hello" is 50 × 12; the placement counts 3 more each way.
    struct Case
    {
        const char* where;
        PointF pointer;
        PointF place;
    };
    // The placement reckons with 53 × 15. On the right, 1024 - 53 gives x = 971. At the bottom
    // right the text already stands beside the pointer at 1016, where 53 more do not fit, so it
    // goes to the left: 1000 - 53 - 2 = 945.
    const Case cases[] = {
        {"free", {250.0f, 220.0f}, {250.0f, 244.0f}},          {"bottom", {250.0f, 740.0f}, {266.0f, 740.0f}},
        {"bottom edge", {250.0f, 760.0f}, {266.0f, 753.0f}},   {"right", {1000.0f, 220.0f}, {971.0f, 244.0f}},
        {"bottom right", {1000.0f, 740.0f}, {945.0f, 740.0f}},
    };
    makeTooltip("showDelay = 100");
    sprite("s", "x = 0, y = 0, width = 1024, height = 768", "Hello");
    for (const Case& c : cases) {
        // A frame without a text makes the tooltip forget the sprite, so each case waits and is
        // placed anew; otherwise the renderer would stay at the place of the case before.
        run("s.tooltip = ''");
        frame();
        run("s.tooltip = 'Hello'");
        move(c.pointer.x, c.pointer.y);
        // One frame finds the sprite, the second uses up the 100 ms.
        ASSERT_EQ(framesUntilShown(), 2) << c.where;
        EXPECT_EQ(place(), c.place) << c.where;
    }
}

TEST_F(TooltipTest, ADialogHidesTheTooltipsOfWhatLiesUnderItButNotItsOwn)
{
    makeTooltip("showDelay = 0");
    sprite("s", "x = 100, y = 100, width = 200, height = 200", "under");
    // The dialog joins the tree after the sprite, so the search passes it later and drops the
    // sprite already found.
    run("d = gameTree:newChild({ class = 'Dialog', x = 600, y = 600, width = 50, height = 50 })");
    move(150.0f, 150.0f);
    m_runner->frames(3);
    EXPECT_FALSE(shown()) << "the dialog is elsewhere, yet it hides the sprite before it";

    // Inside the dialog at 600 the offset of -480 puts this sprite at 120 to 170 both ways, under
    // the pointer at 150. It comes after its dialog in the search, so it is found once the dialog
    // has cleared the rest.
    sprite("t", "x = -480, y = -480, width = 50, height = 50", "inside", "d");
    frame();
    EXPECT_TRUE(shown());
    EXPECT_EQ(text(), "inside");

    run("d.visible = false");
    frame();
    EXPECT_TRUE(shown());
    EXPECT_EQ(text(), "under") << "a hidden dialog hides nothing";
}

TEST_F(TooltipTest, HiddenAndObsoleteNodesAndTheirChildrenShowNoTooltip)
{
    makeTooltip("showDelay = 0");
    run("p = gameTree:newChild({ class = 'GameNode', name = 'p' })");
    sprite("s", "x = 100, y = 100, width = 200, height = 200", "child", "p");
    move(150.0f, 150.0f);
    frame();
    ASSERT_TRUE(shown());

    // The sprite itself stays visible here; the search leaves it out because it does not enter a
    // hidden parent.
    run("p.visible = false");
    frame();
    EXPECT_FALSE(shown());
    run("p.visible = true; s.visible = false");
    frame();
    EXPECT_FALSE(shown());
    run("s.visible = true");
    frame();
    ASSERT_TRUE(shown());
    tooltip->getCurrent()->getParent()->setObsolete(true);
    // Run directly and not by a frame, which could purge the obsolete node before the search meets
    // it. The 0 ms show that the hiding comes from the search and not from a delay.
    tooltip->run(0);
    EXPECT_FALSE(shown());
    EXPECT_FALSE(tooltip->getCurrent());
}

TEST_F(TooltipTest, WithoutADelayTheTextShowsAtOnceAtThePointer)
{
    makeTooltip("showDelay = 0, removeDelay = 500");
    EXPECT_EQ(tooltip->getShowDelay(), 0);
    EXPECT_EQ(tooltip->getRemoveDelay(), 500);
    sprite("s", "x = 100, y = 100, width = 100, height = 100", "first");
    sprite("t", "x = 400, y = 400, width = 100, height = 100", "second");
    move(150.0f, 150.0f);
    EXPECT_EQ(framesUntilShown(), 1);
    EXPECT_EQ(place(), (PointF{150.0f, 174.0f}));
    move(450.0f, 420.0f);
    // The renderer is still visible from the first sprite, so the text and the place are what
    // prove the change.
    EXPECT_EQ(framesUntilShown(), 1);
    EXPECT_EQ(text(), "second");
    EXPECT_EQ(place(), (PointF{450.0f, 444.0f})) << "not where the first text stood";
    // The remove countdown was loaded anew for the second sprite: one visible frame is spent, four
    // more use up the 500 ms.
    m_runner->frames(4);
    EXPECT_TRUE(shown());
    frame();
    EXPECT_FALSE(shown()) << "the remove delay still counts";
}

TEST_F(TooltipTest, MovesReachTheListenersAfterTheTooltip)
{
    makeTooltip();
    run("b = gameTree:newChild({ class = 'TestButton', name = 'b', x = 0, y = 0, width = 50, height = 50 })");
    // The tooltip listens ahead of the button, so the button's event shows that the move was not
    // consumed.
    move(20.0f, 20.0f);
    frame();
    EXPECT_EQ(tooltip->getMouse(), (PointF{20.0f, 20.0f}));
    EXPECT_EQ(events, (Testing::EventLog{"b moved"}));
    // The fixture's clean-up does not clear this global.
    run("b = nil");
}

TEST_F(TooltipTest, ANewRendererReplacesTheOldAndWithoutARendererOrARootNothingShows)
{
    Tooltip& made = makeTooltip("showDelay = 0");
    sprite("s", "x = 100, y = 100, width = 100, height = 100", "text");
    const SmartPtr<Sprite> old = made.getRenderer();
    const SmartPtr<Sprite> next(new ToolTipLabel());
    // Without the early return for the same pointer, the renderer in use would be marked obsolete.
    made.setRenderer(old);
    EXPECT_FALSE(old->isObsolete()) << "the same renderer changes nothing";
    made.setRenderer(next);
    EXPECT_TRUE(old->isObsolete());
    EXPECT_EQ(next->getParent(), &m_runner->root());
    EXPECT_FALSE(next->isVisible());

    made.setRenderer(SmartPtr<Sprite>());
    move(150.0f, 150.0f);
    frame();
    // The pointer rests on a sprite with a text, yet without a renderer run does not search at
    // all.
    EXPECT_FALSE(made.getCurrent());
    EXPECT_FALSE(next->getParent()) << "marked obsolete and purged";

    // A tooltip made after its tree went has no root: it shows nothing and breaks nothing.
    SmartPtr<GameNode> tree(new GameNode("tree"));
    Tooltip::_Factory factory(tree.get());
    // The factory's reference is weak, so the tree is gone by the time create locks it and the
    // tooltip gets a null root.
    tree.reset();
    const auto orphan = std::dynamic_pointer_cast<Tooltip>(
        factory.create(eval("{ renderer = { class = 'ToolTipLabel' }, showDelay = 0 }")));
    ASSERT_TRUE(orphan);
    EXPECT_FALSE(orphan->getRoot());
    ASSERT_TRUE(orphan->getRenderer());
    EXPECT_FALSE(orphan->getRenderer()->getParent());
    orphan->start();
    // With no root, start returns before hiding the renderer, so it is this call that hides it.
    orphan->run(100);
    EXPECT_FALSE(orphan->getRenderer()->isVisible());
    EXPECT_FALSE(orphan->getCurrent());
}

} // namespace
} // namespace Ovra
