// Tests of the frame modifier: passes forward, backward and bouncing, the end of the last
// pass and its left-over time, frame time 0, the sprite going, its description keys and
// text, and the sprite's "frameTime" key that starts and stops endless frame animations.
#include "modifiers/ModifierFrame.h"

#include "render/Image.h"
#include "testing/PropertyModifierTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ovra {
namespace {

// Drives frame modifiers in fixed time steps and compares the frames the sprite shows, the
// finished state and the time handed on. fourFrames() supplies a sprite with frames 0 to 3, and
// framesEvery100() records what it shows until the modifier ends. Probes linked behind a modifier
// log the time they receive, as in "next:20". SetUp() adds the two factories that descriptions in
// scripts need, after the base fixture's own setup.
class ModifierFrameTest : public Testing::PropertyModifierFixture
{
protected:
    void SetUp() override
    {
        PropertyModifierFixture::SetUp();
        m_factory->registerSharedFactory("ModifierFrame", std::make_shared<SharedFactoryOf<ModifierFrame>>());
        m_factory->registerFactory("Sprite", std::make_shared<Sprite::_Factory>());
    }
    void TearDown() override
    {
        // These globals can hold modifiers and sprites, so they are cleared while the base fixture
        // still has its Lua state.
        run("m = nil; s = nil");
        PropertyModifierFixture::TearDown();
    }

    // A sprite showing an image of four frames.
    SmartPtr<Sprite> fourFrames(const char* global = nullptr)
    {
        SmartPtr<Sprite> sprite = makeSprite(global);
        sprite->setImage(std::make_shared<Image>(4, nullptr));
        return sprite;
    }

    // The frame after each step of 100 ms until the modifier finished.
    std::vector<int> framesEvery100(const SmartPtr<Sprite>& sprite, const ModifierPtr& m)
    {
        std::vector<int> frames;
        // The limit of 20 steps keeps an animation that does not end from hanging the test.
        for (int i = 0; i < 20 && !m->isFinished(); ++i) {
            step(100);
            // The step that ends the modifier is recorded as well, which is why the expected lists
            // show the end frame twice at their close.
            frames.push_back(sprite->getCurrentFrame());
        }
        return frames;
    }
};

TEST_F(ModifierFrameTest, PassesRunForwardBackwardOrBouncingAndEndOnTheEndFrame)
{
    struct Case
    {
        const char* name;
        int start, end, loops, backward;
        bool bounce;
        std::vector<int> frames;
    };
    // The lists begin with the second frame, because the first step of 100 ms shows the start
    // frame and moves on within the same update. In the bouncing row, frame 3 turns the range into
    // 3..0 and lowers the loop count to 1, so the run goes 2, 1, 0 and the seventh step ends it on
    // 0.
    const Case cases[] = {
        {"0..3 twice", 0, 3, 2, 0, false, {1, 2, 3, 0, 1, 2, 3, 3}},
        {"0..3 twice bouncing", 0, 3, 2, 0, true, {1, 2, 3, 2, 1, 0, 0}},
        {"1..2 three times", 1, 2, 3, 0, false, {2, 1, 2, 1, 2, 2}},
        {"3..1 backward", 3, 1, 1, 1, false, {2, 1, 1}},
    };
    for (const Case& c : cases) {
        SmartPtr<Sprite> sprite = fourFrames();
        auto m = ModifierFrame::create(sprite, 100, c.start, c.end, c.loops, c.backward, c.bounce);
        m_tree->atEnd(m);
        EXPECT_EQ(framesEvery100(sprite, m), c.frames) << c.name;
        EXPECT_TRUE(m->isFinished()) << c.name;
    }
}

// Frames 0, 1, 2, 3, 0, 1, 2, 3 each for 100 ms: the end comes at 800 ms, and a step beyond
// it hands on what is left.
TEST_F(ModifierFrameTest, TheLastPassEndsAt800MsAndHandsOnTheRest)
{
    SmartPtr<Sprite> sprite = fourFrames();
    // Two passes forward; without a given range start() makes it 0..3.
    auto m = ModifierFrame::create(sprite, 100, 2, 0);
    m->atEnd(Testing::makeProbe("next", 1000, &m_log));
    m_tree->atEnd(m);
    // One long step makes seven frame changes, 1, 2, 3, 0, 1, 2, 3, and leaves 90 ms.
    step(790);
    EXPECT_EQ(sprite->getCurrentFrame(), 3);
    EXPECT_FALSE(m->isFinished());
    // 90 + 30 = 120 ms: 100 complete the last frame, and the 20 left reach the probe within the
    // same step.
    step(30);
    EXPECT_TRUE(m->isFinished());
    EXPECT_EQ(sprite->getCurrentFrame(), 3);
    EXPECT_EQ(m_log, std::vector<std::string>{"next:20"});
}

TEST_F(ModifierFrameTest, WholeRangeBackwardRunsFromTheLastFrameDown)
{
    SmartPtr<Sprite> sprite = fourFrames();
    auto m = ModifierFrame::create(sprite, 100, 1, 1);
    m_tree->atEnd(m);
    // Half a frame time is too short for a change, so the start frame itself can be seen, and
    // start() has already turned the range to 3..0.
    step(50);
    EXPECT_EQ(sprite->getCurrentFrame(), 3);
    EXPECT_EQ(m->getStartFrame(), 3);
    EXPECT_EQ(m->getEndFrame(), 0);
    std::vector<int> frames;
    // The 50 ms carried over make each step 150 ms, enough for one change with 50 left again. The
    // fourth step finds the end frame and finishes.
    for (int i = 0; i < 4; ++i) {
        step(100);
        frames.push_back(sprite->getCurrentFrame());
    }
    EXPECT_EQ(frames, (std::vector<int>{2, 1, 0, 0}));
    EXPECT_TRUE(m->isFinished());
}

// The start frame is shown and the modifier ends at once, the whole step left over. A
// negative frame time would never use up the elapsed time: it counts as 0.
TEST_F(ModifierFrameTest, FrameTimeZeroOrBelowShowsTheStartFrameAndEnds)
{
    struct Case
    {
        int frameTime, start, end;
        int frame;
    };
    // Each row holds frame time, start, end and the expected frame. The range 2..3 shows that the
    // end frame is not written, and a start of -1 selects the whole range, which begins at 0.
    const Case cases[] = {{0, 1, 1, 1}, {0, 2, 3, 2}, {-40, 2, 3, 2}, {-40, -1, -1, 0}};
    for (const Case& c : cases) {
        m_log.clear();
        SmartPtr<Sprite> sprite = fourFrames();
        auto m = c.start == -1 ? ModifierFrame::create(sprite, c.frameTime, 1, 0)
                               : ModifierFrame::create(sprite, c.frameTime, c.start, c.end, 1, 0, false);
        // The probe lasts just this one step; one that ran on would log again in the next case.
        m->atEnd(Testing::makeProbe("next", 16, &m_log));
        m_tree->atEnd(m);
        step(16);
        EXPECT_TRUE(m->isFinished()) << c.frameTime << " " << c.start;
        EXPECT_EQ(sprite->getCurrentFrame(), c.frame) << c.frameTime << " " << c.start;
        EXPECT_EQ(m_log, std::vector<std::string>{"next:16"}) << c.frameTime << " " << c.start;
    }
    SmartPtr<Sprite> sprite = fourFrames();
    auto showFirst = ModifierFrame::create(sprite);
    m_tree->atEnd(showFirst);
    step(16);
    EXPECT_TRUE(showFirst->isFinished());
    EXPECT_EQ(sprite->getCurrentFrame(), 1);
}

TEST_F(ModifierFrameTest, TheSpriteGoingEndsTheAnimation)
{
    SmartPtr<Sprite> sprite = fourFrames();
    auto inTree = ModifierFrame::create(sprite, 100, -1, 0);
    m_tree->atEnd(inTree);
    // Not in the tree: nothing tells it, and its next update finds no sprite.
    auto alone = ModifierFrame::create(sprite, 100, -1, 0);
    step(100);
    // Neither modifier keeps the sprite alive, so dropping this reference destroys it.
    sprite = nullptr;
    EXPECT_TRUE(inTree->getDoneFlag());
    EXPECT_FALSE(inTree->getClient());
    // With no sprite to animate, the whole step is handed back.
    EXPECT_EQ(alone->update(16), 16);
    EXPECT_TRUE(alone->isFinished());
}

TEST_F(ModifierFrameTest, ScriptsMakeItByClassWithItsThreeKeys)
{
    SmartPtr<Sprite> sprite = fourFrames("s");
    run("m = tree:atEnd({ class = 'ModifierFrame', client = s, frameTime = 50, loopCount = 1, "
        "frameDirection = 'backward' })");
    auto* m = dynamic_cast<ModifierFrame*>(modifierAt("m"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getFrameTime(), 50);
    EXPECT_EQ(m->getLoopCount(), 1);
    EXPECT_EQ(m->getBackward(), 1);
    EXPECT_EQ(m->getClient(), sprite);
    EXPECT_TRUE(eval("tostring(m):find('ModifierFrame') ~= nil").toBool());
    // Three changes lead from frame 3 through 2 and 1 to 0.
    steps(3, 50);
    EXPECT_EQ(sprite->getCurrentFrame(), 0);

    // Unusable values leave the defaults in place: 'sideways' is no known direction, '7' is a
    // string and not a number, and the loop count is not given.
    run("m = tree:atEnd({ class = 'ModifierFrame', frameDirection = 'sideways', frameTime = '7' })");
    m = dynamic_cast<ModifierFrame*>(modifierAt("m"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getBackward(), 0);
    EXPECT_EQ(m->getFrameTime(), 100);
    EXPECT_EQ(m->getLoopCount(), -1);
}

TEST_F(ModifierFrameTest, TextShowsTheRangeTheLoopsAndTheDirection)
{
    SmartPtr<Sprite> sprite = fourFrames();
    struct Case
    {
        std::shared_ptr<ModifierFrame> m;
        const char* ending;
    };
    // None of these has been started. The second row therefore shows its undecided range as 0 to 3
    // although it will run downward, the single pass of the third adds no loop text, and its
    // bounce is not shown.
    const Case cases[] = {
        {ModifierFrame::create(sprite, 100, 0, 3, 2, 0, false), "[0 -> 3]x2 forward"},
        {ModifierFrame::create(sprite, 100, -1, 1), "[0 -> 3] looped backward"},
        {ModifierFrame::create(sprite, 100, 1, 2, 1, 0, true), "[1 -> 2] forward"},
        {std::make_shared<ModifierFrame>(), "[?? -> ??] looped forward"},
    };
    for (const Case& c : cases) {
        const std::string text = c.m->toString().bytes();
        const std::string ending = c.ending;
        // Checked first because a shorter text would make the unsigned subtraction below wrap
        // round and substr() throw.
        ASSERT_GE(text.size(), ending.size()) << text;
        EXPECT_EQ(text.substr(text.size() - ending.size()), ending) << text;
    }
}

// The sprite's description key: a number stops the running animation; above 0 it starts
// an endless one in the tree, in the direction "frameDirection" names.
TEST_F(ModifierFrameTest, SpriteFrameTimeKeyStartsAndStopsEndlessAnimations)
{
    SmartPtr<Sprite> sprite = fourFrames("s");
    run("s:setup({ frameTime = 100, frameDirection = 'backward' })");
    auto first = std::dynamic_pointer_cast<ModifierFrame>(sprite->getFrameAnimation());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getLoopCount(), -1);
    EXPECT_EQ(first->getSprite(), sprite.get());
    steps(3, 100);
    EXPECT_EQ(sprite->getCurrentFrame(), 0);
    // Twenty steps are five more full passes over the four frames, which a counted run would not
    // survive with a small count.
    steps(20, 100);
    EXPECT_FALSE(first->isFinished());

    run("s:setup({ frameTime = 50 })");
    auto second = std::dynamic_pointer_cast<ModifierFrame>(sprite->getFrameAnimation());
    ASSERT_TRUE(second);
    EXPECT_TRUE(first->getDoneFlag());
    // The direction of the first description is not carried over to the new animation.
    EXPECT_EQ(second->getBackward(), 0);

    run("s:setup({ frameTime = 0 })");
    EXPECT_FALSE(sprite->getFrameAnimation());
    EXPECT_TRUE(second->getDoneFlag());
    // Noted so that the next 500 ms can show that nothing moves the frame any more.
    const int frame = sprite->getCurrentFrame();
    steps(5, 100);
    EXPECT_EQ(sprite->getCurrentFrame(), frame);

    run("s:setup({ frameTime = 'fast' })");
    EXPECT_FALSE(sprite->getFrameAnimation());
    run("s:setup({ frameTime = 80 })");
    auto third = std::dynamic_pointer_cast<ModifierFrame>(sprite->getFrameAnimation());
    ASSERT_TRUE(third);
    // A reset cancels the running animation just as a new frame time does.
    sprite->reset();
    EXPECT_TRUE(third->getDoneFlag());
    EXPECT_FALSE(sprite->getFrameAnimation());
}

} // namespace
} // namespace Ovra
