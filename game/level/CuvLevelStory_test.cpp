// Tests of the game level's story mode on screen: the bars and their order, the shared fade,
// nesting, the click-to-continue label and the skip button.
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierDelay.h"
#include "objects/TaskSystem.h"
#include "objects/TasksAnimation.h"
#include "player/Hints.h"
#include "testing/StoryLevelTesting.h"
#include "widgets/Button.h"
#include "widgets/Label.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;
using Testing::StoryGameLevel;

// Builds levels on a test scene and checks, with numbers worked out by hand, what story mode does
// to the bars, the fade, the label, the skip button, the menu and the hints. SetUp fixes the
// globals that give the sizes and times, and a test that needs other values sets them before it
// builds its level. Calls go either to the C++ object or through the Lua global "level", and
// step() then lets the given milliseconds pass before positions and alphas are read. The bars' y
// tells the state: the top one goes from 0 to 60 and the bottom one from 768 to 688.
class CuvLevelStoryTest : public Testing::StoryLevelFixture
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the values below replace whatever it may have left under
        // the same names.
        StoryLevelFixture::SetUp();
        // The heights differ on purpose of the checks: in place, the top bar has y 60 and the
        // bottom one 768 - 80 = 688. The two literals join without a space, so the semicolon after
        // 20 has to stay.
        run("storyBarsTopHeight = 60; storyBarsBottomHeight = 80; storyBarsSkipX = 20;"
            "storyFadeDuration = 1000; storyBarsDuration = 400");
    }
    void TearDown() override
    {
        // Members of this class would otherwise live until the fixture is destroyed, which is
        // after the base TearDown. Dropping them here keeps the nodes from outlasting what that
        // call takes down.
        menu = nullptr;
        hints = nullptr;
        hintNode = nullptr;
        StoryLevelFixture::TearDown();
    }

    // A level with a menu button and one hint node.
    SmartPtr<StoryGameLevel> dressed()
    {
        // The button and the hints are kept in the fixture as well as in the level, so a test can
        // look at them after a story changed them. A second call replaces them with those of the
        // new level.
        SmartPtr<StoryGameLevel> level = build();
        menu = SmartPtr<Ovra::Button>(new Ovra::Button());
        level->setMenuButton(menu);
        hints = SmartPtr<Hints>(new Hints());
        hintNode = SmartPtr<Ovra::GameNode>(new Ovra::GameNode());
        hints->hintNodes.pushBack({hintNode, false});
        level->setHints(hints);
        return level;
    }

    // The names of the live groups on the scene, in order.
    std::vector<std::string> groupNames() const
    {
        std::vector<std::string> names;
        // A modifier that is done but still in the root's list does not count, nor does one
        // without a name.
        for (const Ovra::ModifierPtr& m : scene->getModifierRoot()->getChildren())
            if (!m->isDone() && !m->getName().empty())
                names.push_back(m->getName().bytes());
        return names;
    }

    // Filled by dressed() and null in tests that only call build().
    SmartPtr<Ovra::Button> menu;
    SmartPtr<Hints> hints;
    SmartPtr<Ovra::GameNode> hintNode;
};

TEST_F(CuvLevelStoryTest, TheBarsWaitOffScreenAfterTheGuiLayerWithTheLabelAndButtonOverTheBottomOne)
{
    const SmartPtr<StoryGameLevel> level = build();
    Ovra::Sprite* top = level->getStoryBarTop();
    Ovra::Sprite* bottom = level->getStoryBarBottom();
    Ovra::Label* label = level->getClickToContinueLabel();
    Ovra::Button* skip = level->getSkipButton();
    ASSERT_TRUE(top && bottom && label && skip);

    EXPECT_EQ(top->getSize(), (Ovra::PointF{1024, 60}));
    // The bar's y is its lower edge, so y 0 puts its 60 pixels from -60 to 0, just above the
    // screen, and y 60 shows it whole.
    EXPECT_EQ(top->getLocation(), (Ovra::PointF{0, 0}));
    EXPECT_EQ(top->getTopLeft(), (Ovra::PointF{0, -60})) << "anchored at its bottom";
    EXPECT_EQ(bottom->getSize(), (Ovra::PointF{1024, 80}));
    EXPECT_EQ(bottom->getTopLeft(), (Ovra::PointF{0, 768}));
    EXPECT_EQ(top->getColor().packed, Ovra::Color::Black.packed);
    EXPECT_EQ(bottom->getDrawStyle(), Ovra::GraphicsSettings::DrawColor);

    // The label already sits where the middle of the bottom bar will be: x = 1024 / 2 = 512 and y
    // = 768 - 80 / 2 = 728.
    EXPECT_EQ(label->getLocation(), (Ovra::PointF{512, 728}));
    EXPECT_EQ(label->getText(), "Click to continue");
    EXPECT_FLOAT_EQ(label->getAlpha(), 0.0f);
    // storyBarsSkipX counts from the right edge: 1024 - 20 = 1004.
    EXPECT_EQ(skip->getLocation(), (Ovra::PointF{1004, 728}));
    EXPECT_FALSE(skip->isEnabled());
    EXPECT_FLOAT_EQ(skip->getAlpha(), 0.0f);

    // GUI layer, bottom bar, skip button, label, top bar.
    Ovra::GameNode* node = level->getGuiLayer().get();
    // Each step takes the direct sibling, so a node slipped in between fails the check as much as
    // a wrong order does.
    for (Ovra::GameNode* expected :
         {static_cast<Ovra::GameNode*>(bottom), static_cast<Ovra::GameNode*>(skip),
          static_cast<Ovra::GameNode*>(label), static_cast<Ovra::GameNode*>(top)}) {
        node = node->getSibling();
        EXPECT_EQ(node, expected);
    }
}

TEST_F(CuvLevelStoryTest, MissingGlobalsMakeFlatBarsAndAnInstantFade)
{
    run("storyBarsTopHeight = nil; storyBarsBottomHeight = 'tall'; storyFadeDuration = nil");
    const SmartPtr<StoryGameLevel> level = build();
    EXPECT_EQ(level->getStoryBarTop()->getSize(), (Ovra::PointF{1024, 0}));
    level->startStory(true, true);
    // One short step is enough when the fade has no duration; with the 1000 ms of SetUp the alpha
    // would still be 0.99 here.
    step(10);
    EXPECT_FLOAT_EQ(level->getStoryFadeAlpha(), 0.0f);
}

TEST_F(CuvLevelStoryTest, StartingAStoryDressesTheScreenAsAskedAndTheFadeAlwaysTakesItsTime)
{
    struct Case
    {
        bool animated;
        bool withBars;
        bool sound;
        float bottomAt200; // the bottom bar's y after 200 ms
        float bottomAt400;
    };
    // In over 400 ms with 2t - t²: three quarters of the way at half time.
    const Case cases[] = {
        {false, true, false, 688, 688},
        {true, false, true, 768, 768},
        {true, true, true, 708, 688},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.animated << c.withBars);
        // Each case gets a level of its own, so its start is an outermost one and not a nested
        // one.
        const SmartPtr<StoryGameLevel> level = dressed();
        // The list of played sounds grows over the cases, so only the difference counts. As the
        // table shows, the sound goes with the animated flag and not with the bars.
        const size_t soundsBefore = played().size();
        level->startStory(c.animated, c.withBars);
        EXPECT_EQ(played().size() - soundsBefore, c.sound ? 1u : 0u);
        EXPECT_TRUE(level->inStoryMode());
        EXPECT_FALSE(menu->isEnabled());
        EXPECT_FALSE(hintNode->isVisible());
        step(200);
        // Animated, t = 200 / 400 = 0.5 gives 2t - t² = 0.75, so the bar has risen 0.75 * 80 = 60
        // pixels to 768 - 60 = 708. Not animated, it is at 688 already.
        EXPECT_FLOAT_EQ(level->getStoryBarBottom()->getY(), c.bottomAt200);
        // The fade is linear over 1000 ms, 1 - 200 / 1000 = 0.8, and ignores both flags.
        EXPECT_NEAR(level->getStoryFadeAlpha(), 0.8f, 1e-4);
        step(200);
        EXPECT_FLOAT_EQ(level->getStoryBarBottom()->getY(), c.bottomAt400);
        EXPECT_FLOAT_EQ(level->getStoryBarTop()->getY(), c.withBars ? 60.0f : 0.0f);
        // 200 + 200 + 600 reaches the full 1000 ms of the fade.
        step(600);
        EXPECT_FLOAT_EQ(level->getStoryFadeAlpha(), 0.0f);
        EXPECT_FLOAT_EQ(eval("level.storyFadeAlpha").toNumber(), 0.0);
    }
}

TEST_F(CuvLevelStoryTest, OnlyTheOutermostStartAndEndTouchTheScreen)
{
    const SmartPtr<StoryGameLevel> level = dressed();
    // An end without a start changes nothing.
    menu->setEnabled(false);
    // Menu and hint are put by hand into the look they have during a story; an end that restored
    // them without a start would show up as an enabled button or a visible node.
    hintNode->setVisible(false);
    run("level:endStory(true)");
    EXPECT_EQ(level->getStoryCounter(), 0);
    EXPECT_FALSE(menu->isEnabled());
    EXPECT_FALSE(hintNode->isVisible());
    EXPECT_TRUE(groupNames().empty());
    // The start below needs an enabled button to switch off. The hint node stays hidden, and the
    // outermost end shows it nevertheless.
    menu->setEnabled(true);

    run("level:startStory(false, true)");
    step(10);
    EXPECT_FLOAT_EQ(level->getStoryBarTop()->getY(), 60.0f);
    // 5 is a marker that no story move aims at. Had the nested start moved the bars, 500 ms would
    // be enough to bring this one to 60.
    level->getStoryBarTop()->setY(5);
    // A nested start only counts: no sound, no bars, no new group.
    run("level:startStory(true, true)");
    EXPECT_EQ(level->getStoryCounter(), 2);
    // The outermost start was not animated and so silent; the nested one asks for animation and
    // would have been heard.
    EXPECT_TRUE(played().empty());
    step(500);
    EXPECT_FLOAT_EQ(level->getStoryBarTop()->getY(), 5.0f);

    // This end only takes the counter from 2 to 1; its request for animation has no effect. The
    // last end alone decides how the bars leave.
    run("level:endStory(true)");
    EXPECT_EQ(level->getStoryCounter(), 1);
    EXPECT_FALSE(menu->isEnabled());
    EXPECT_FALSE(hintNode->isVisible());
    run("level:endStory(false)");
    EXPECT_EQ(level->getStoryCounter(), 0);
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_TRUE(hintNode->isVisible());
    step(10);
    EXPECT_FLOAT_EQ(level->getStoryBarTop()->getY(), 0.0f) << "not animated: at once";
    EXPECT_FLOAT_EQ(level->getStoryBarBottom()->getY(), 768.0f);
}

TEST_F(CuvLevelStoryTest, AnInterruptedFadeTurnsBackOverTheShareStillToGo)
{
    const SmartPtr<StoryGameLevel> level = dressed();
    level->startStory(true, true);
    step(500);
    EXPECT_NEAR(level->getStoryFadeAlpha(), 0.5f, 1e-4);
    level->endStory(true);
    EXPECT_NEAR(level->getStoryFadeAlpha(), 0.5f, 1e-4) << "from where it stood";
    // The way back to 1 covers the missing 0.5, so it gets 0.5 * 1000 = 500 ms and keeps the speed
    // of the first fade.
    EXPECT_EQ(level->getStoryFade()->getDuration(), 500);
    // Now the fade is at 0.5 + 0.5 * 250 / 500 = 0.75. The bars, which were fully in, are at t =
    // 250 / 400 = 0.625, whose square 0.390625 moves the bottom one 31.25 pixels down from 688.
    step(250);
    EXPECT_NEAR(level->getStoryFadeAlpha(), 0.75f, 1e-4);
    // Out with t²: a quarter of the way at half time.
    EXPECT_FLOAT_EQ(level->getStoryBarBottom()->getY(), 688.0f + 80.0f * 0.390625f);
    step(250);
    EXPECT_FLOAT_EQ(level->getStoryFadeAlpha(), 1.0f);
}

TEST_F(CuvLevelStoryTest, TheLabelFadesInAfterItsDelayAndThenPulses)
{
    struct Case
    {
        int delay;
        int after;
        float alpha;
    };
    // From 0.6: a delay above 300 first fades it out over 300 ms and waits the rest.
    const Case cases[] = {
        {300, 400, 0.8f},   {300, 800, 1.0f},   {1000, 150, 0.3f},
        {1000, 1000, 0.0f}, {1000, 1400, 0.5f}, {300, 5800, 1.0f},
    };
    // The figures come from an 800 ms fade-in. A delay of 300 adds no wait: after 400 ms the label
    // is halfway from 0.6 to 1, at 0.8. With 1000 it is at 0.3 after half of the 300 ms fade-out,
    // and at 0.5 after 1000 + 400 ms.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.delay << " after " << c.after);
        const SmartPtr<StoryGameLevel> level = build();
        Ovra::Label* label = level->getClickToContinueLabel();
        label->setAlpha(0.6f);
        run(("level:showClickToContinue(" + std::to_string(c.delay) + ")").c_str());
        step(c.after);
        EXPECT_NEAR(label->getAlpha(), c.alpha, 1e-4);
    }
    // Five seconds after it is in, it pulses between 1 and 0.5 for good.
    const SmartPtr<StoryGameLevel> pulsing = build();
    Ovra::Label* label = pulsing->getClickToContinueLabel();
    pulsing->showClickToContinue(0);
    // 800 ms of fade-in and 5000 ms at full alpha, so the sampling starts where the pulse does.
    step(5800);
    float low = 1.0f;
    float high = 0.0f;
    // low and high start at the opposite ends, so the samples alone decide them. The window has to
    // hold both turning points, and samples 10 ms apart can miss the exact peak, hence the wider
    // tolerance of 0.01.
    for (int t = 0; t < 6600; t += 10) {
        step(10);
        low = std::min(low, label->getAlpha());
        high = std::max(high, label->getAlpha());
    }
    EXPECT_NEAR(low, 0.5f, 0.01f);
    EXPECT_NEAR(high, 1.0f, 0.01f);
    step(100000);
    EXPECT_GE(label->getAlpha(), 0.5f);

    const SmartPtr<StoryGameLevel> level = build();
    level->getClickToContinueLabel()->setAlpha(1.0f);
    run("level:hideClickToContinue()");
    // Hiding does not start at once: the label is untouched after 200 ms and gone after 500. The
    // skip button below keeps the same times.
    step(200);
    EXPECT_FLOAT_EQ(level->getClickToContinueLabel()->getAlpha(), 1.0f);
    step(300);
    EXPECT_FLOAT_EQ(level->getClickToContinueLabel()->getAlpha(), 0.0f);
}

TEST_F(CuvLevelStoryTest, TheSkipButtonFadesWithItsStateAndFinishesTheRunningAnimations)
{
    const SmartPtr<StoryGameLevel> level = build();
    Ovra::Button* skip = level->getSkipButton();
    run("level:showSkip()");
    EXPECT_TRUE(skip->isEnabled());
    step(300);
    EXPECT_FLOAT_EQ(skip->getAlpha(), 1.0f);

    bool ended = false;
    const auto story = std::make_shared<TasksAnimation>("story");
    // The flag is set by a step behind a 10 second delay, so it tells a finish that runs the
    // remaining steps from a mere removal of the animation.
    story->add(Ovra::makeModifierDelay(10000))->add(Ovra::makeModifierFunction([&ended] { ended = true; }));
    level->getTaskSystem()->addAnimation(story);
    // There is no step() before the checks: the animation has to be finished within the click
    // itself.
    skip->fire();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(story->hasEnded());

    run("level:hideSkip()");
    // The state changes at once while the picture lags behind, so a button that is still visible
    // cannot be pressed any more.
    EXPECT_FALSE(skip->isEnabled());
    step(200);
    EXPECT_FLOAT_EQ(skip->getAlpha(), 1.0f);
    step(300);
    EXPECT_FLOAT_EQ(skip->getAlpha(), 0.0f);
}

TEST_F(CuvLevelStoryTest, TheBundledGameHasTheStorysArtFontSoundTextsAndGlobals)
{
    // The globals from SetUp are cleared before Application.lua runs; otherwise the check for
    // values above 0 would pass on the test's own numbers.
    run("dofile('" OVRA_SOURCE_DIR "/data/resources/resources.lua');"
        "dofile('" OVRA_SOURCE_DIR "/data/localization/English.lproj/texts.lua');"
        "storyBarsTopHeight = nil; storyBarsBottomHeight = nil; storyBarsSkipX = nil;"
        "storyFadeDuration = nil; storyBarsDuration = nil;"
        "dofile('" OVRA_SOURCE_DIR "/data/script/Application.lua')");
    struct Case
    {
        const char* id;
        const char* section;
    };
    const Case cases[] = {{"SKIP_MOVIE_BUTTON", "gamescene"},
                          {"unlock_animaton", "gamescene"},
                          {"font_iphone_big", "default"},
                          {"SOUND_START_STORY", "sound"}};
    for (const Case& c : cases) {
        // Clearing "found" first keeps the result of the previous case from standing in for a
        // missing id. An entry without a file of its own uses its key in the list as the path.
        run((std::string("found = nil; for path, r in pairs(resourceList) do if r.id == '") + c.id +
             "' then found = { section = r.sections, file = r.file or path } end end")
                .c_str());
        // This has to stop the test, since the next lines index the table.
        ASSERT_TRUE(eval("found").isTable()) << c.id;
        EXPECT_EQ(eval("found.section").toString(), c.section) << c.id;
        const std::string file = eval("found.file").toString().bytes();
        EXPECT_TRUE(std::ifstream(std::string(OVRA_SOURCE_DIR "/data/") + file).good()) << file;
    }
    for (const char* text : {"CTEXT_CLICK_TO_CONTINUE", "BIGGER_TRAY", "NEW_STYLE"})
        EXPECT_TRUE(eval((std::string("texts.") + text).c_str()).isString()) << text;
    for (const char* global : {"storyBarsTopHeight", "storyBarsBottomHeight", "storyBarsSkipX",
                               "storyFadeDuration", "storyBarsDuration"})
        EXPECT_GT(eval(global).toNumber(), 0.0) << global;
    run("resourceList = nil; found = nil; texts = nil; pathSettings = nil");
}

} // namespace
} // namespace Cuv
