// Animation steps driven from scripts on the frame runner, 16 ms a frame, with a current
// scene: the node's keys and how steps chain, the sprite's keys, the faults steps reach, the
// scripts' animate helper, and a pinned run of a whole scripted animation.
#include "modifiers/AnimationSteps.h"

#include "modifiers/AnimTree.h"
#include "modifiers/ModifierLocationLine.h"
#include "modifiers/ModifierLocationPolygonicPath.h"
#include "modifiers/ModifierScale.h"
#include "render/Image.h"
#include "render/ImageFrame.h"
#include "scene/Sprite.h"
#include "testing/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Ovra {
namespace {

// A quarter turn in radians. Steps give angles in degrees while Sprite::getRotation answers
// radians, so a step of 90 is expected to end at this value.
constexpr float kHalfPi = 1.5707963f;

// Each test writes steps as Lua source, runs frames and reads the node back through C++. The usual
// path is node() or sprite() to create and begin a sequence, step() to append to it, then
// runFor(). Expected times must allow for the 16 ms grid: runFor(300) runs 19 frames, which is 304
// ms.
class AnimationSteps : public Testing::SceneFixture
{
protected:
    // The base set-up must come first, since run(), m_runner and images belong to it. The stage
    // scene is then made current, and one frame runs before a test adds any step.
    void SetUp() override
    {
        SceneFixture::SetUp();
        run("stage = qvf.createScene({ class = 'Scene', name = 'stage' }); qvf.gotoScene(stage)");
        m_runner->frame();
        // The animate helper the later tests call comes from this script, so it is loaded from the
        // source tree for every test. The path is pasted into a single-quoted Lua string.
        const std::string sprites = std::string(OVRA_SOURCE_DIR) + "/data/engine/sprites.lua";
        run(("dofile('" + sprites + "')").c_str());
        // Six frames of 8 x 8, found as "strip:t".
        std::shared_ptr<Image> base = m_runner->renderer().createImage("strip", 1, 48, 8);
        images["strip:t"] = std::make_shared<Image>(6, base->getFrame(0)->getData());
        // note(text) answers a closure, so a step can hold it as its "call" and the test learns
        // both that it ran and what it was given: note('f') called with nil records "f:nil".
        run("calls = {}\n"
            "function note(text) return function(arg) calls[#calls + 1] = text .. ':' .. tostring(arg) end "
            "end");
    }
    void TearDown() override
    {
        // The script globals are dropped while the runner still exists, so no script variable
        // keeps a node when the base tears down. Globals a test makes beyond these, such as p, t
        // or count, are cleared by that test.
        run("n = nil; s = nil; o = nil; stage = nil; calls = nil; note = nil; animate = nil; seq = nil");
        SceneFixture::TearDown();
    }

    // A node (or sprite) of that description below the game tree, kept in the global n, its
    // sequence begun.
    GameNode* node(const std::string& description, const char* global = "n")
    {
        // The description is Lua table text pasted into the call. beginAnimation gives the node a
        // sequence of its own, so a loop over cases can start afresh even when the previous case
        // left an endless step behind.
        run((std::string(global) + " = gameTree:newChild(" + description + "); " + global +
             ":beginAnimation()")
                .c_str());
        // The cast gives null when the global holds no node. That is reported with EXPECT because
        // gtest's ASSERT macros cannot be used in a function that returns a value.
        auto* made = dynamic_cast<GameNode*>(eval(global).toCppObject());
        EXPECT_TRUE(made) << description;
        return made;
    }
    Sprite* sprite(const std::string& description = "{ class = 'Sprite' }")
    {
        return dynamic_cast<Sprite*>(node(description));
    }
    // Adds a step table to n's sequence.
    void step(const std::string& table, const char* global = "n")
    {
        // The index is fixed at 1 because it matters only to the text logged for an ignored step.
        // Tests that check that text call addSequentialAnimation themselves with another index.
        run((std::string(global) + ":addSequentialAnimation(1, " + table + ")").c_str());
    }
    // Frames until at least ms have passed.
    void runFor(int ms) { m_runner->runFor(ms); }
    // Answers a reference, so a test that compares the tail before and after a step first copies
    // it into a ModifierPtr of its own.
    const ModifierPtr& tail() const { return m_runner->animTree()->getSequenceTail(); }
    std::string takeCalls() { return SceneFixture::takeCalls(); }
};

TEST_F(AnimationSteps, StraightMovesWriteOnlyTheAxesTheyName)
{
    // One move and where it must end. Relative keys add to the start: dX = 50 from x = 10 ends at
    // 60, while y = 30 in the same step is taken as it stands.
    struct Case
    {
        const char* what;
        float startX, startY;
        const char* table;
        float endX, endY;
        // False when the step names no y. endY is then the value the test writes itself, and
        // finding it unchanged at the end proves that the move left the axis alone.
        bool movesY;
    };
    // A y the step does not move is written by the test once the move runs, and stays.
    const Case cases[] = {
        {"x alone", 0, 0, "{ x = 200, duration = 500 }", 200, -3, false},
        {"dX and an absolute y", 10, 10, "{ dX = 50, y = 30, duration = 200 }", 60, 30, true},
        {"lower-case dy with an absolute x", 10, 10, "{ x = 40, dy = 5, duration = 200 }", 40, 15, true},
        {"dX and dY", 10, 20, "{ dX = -10, dY = 10, duration = 100 }", 0, 30, true},
        {"a number-looking string is no number", 5, 5, "{ x = '100', y = 7, duration = 100 }", 5, 7, true},
    };
    for (const Case& c : cases) {
        GameNode* n = node("{ class = 'GameNode' }");
        n->setLocation(c.startX, c.startY);
        step(c.table);
        // Two frames let the move begin first. A y written before that could be picked up as the
        // move's own start value and would prove nothing.
        m_runner->frames(2);
        if (!c.movesY)
            n->setY(c.endY);
        runFor(600);
        EXPECT_FLOAT_EQ(n->getX(), c.endX) << c.what;
        EXPECT_FLOAT_EQ(n->getY(), c.endY) << c.what;
    }
}

TEST_F(AnimationSteps, StepYOfAnXMoveIsNeverWritten)
{
    GameNode* n = node("{ class = 'GameNode' }");
    step("{ x = 200, duration = 500 }");
    runFor(256);
    // 256 ms is exactly 16 frames, so the expected x needs no rounding to the frame grid: 200 *
    // 256 / 500 = 102.4.
    EXPECT_NEAR(n->getX(), 200.0f * 256 / 500, 0.01f);
    n->setY(77);
    runFor(300);
    EXPECT_FLOAT_EQ(n->getX(), 200);
    EXPECT_FLOAT_EQ(n->getY(), 77);
}

TEST_F(AnimationSteps, NextStepStartsWhenTheLastModifierOfTheStepEnds)
{
    // Two moves: the second waits for the first.
    GameNode* n = node("{ class = 'GameNode' }");
    step("{ x = 100, duration = 300 }");
    step("{ y = 100, duration = 300 }");
    // 18 frames, 12 ms short of the first move's end: x stands at 96 and y has not begun. The 320
    // ms that follow bring the total to 608, past both moves.
    runFor(288);
    EXPECT_GT(n->getX(), 90);
    EXPECT_FLOAT_EQ(n->getY(), 0);
    runFor(320);
    EXPECT_FLOAT_EQ(n->getX(), 100);
    EXPECT_FLOAT_EQ(n->getY(), 100);

    // The step's last key is a sound that ends at once: the next step runs beside the move.
    n = node("{ class = 'GameNode', y = 50 }");
    step("{ x = 100, play = 'no_such_sound', duration = 1000 }");
    step("{ y = 0, duration = 32 }");
    // After three frames the 32 ms move of y is over, while x has covered only 48 of its 1000 ms
    // and stands near 4.8. Had the second step waited for the move, y would still be 50.
    runFor(48);
    EXPECT_FLOAT_EQ(n->getY(), 0);
    EXPECT_GT(n->getX(), 0);
    EXPECT_LT(n->getX(), 10);

    // A delay of 1000 ms comes last: it holds the next step after the 300 ms move.
    n = node("{ class = 'GameNode' }");
    step("{ x = 100, delay = 1000, duration = 300 }");
    step("{ y = 100, duration = 0 }");
    // 62 frames stop 8 ms before the delay runs out, though the move ended long ago. The next
    // frame reaches 1008 ms and releases the y step at once, because that step has no duration.
    runFor(992);
    EXPECT_FLOAT_EQ(n->getX(), 100);
    EXPECT_FLOAT_EQ(n->getY(), 0);
    runFor(16);
    EXPECT_FLOAT_EQ(n->getY(), 100);

    // A call runs when its step starts, with nil, and the next step starts in that frame.
    n = node("{ class = 'GameNode' }");
    step("{ call = note('f') }");
    // A table with a __call metamethod is accepted like a function. Its handler receives the table
    // itself first, so the step's nil arrives as the second parameter.
    step("{ call = setmetatable({}, { __call = function(self, arg) calls[#calls + 1] = 'table:' .. "
         "tostring(arg) end }) }");
    step("{ x = 10, duration = 0 }");
    m_runner->frame();
    EXPECT_EQ(takeCalls(), "f:nil, table:nil");
    EXPECT_FLOAT_EQ(n->getX(), 10);

    // A delay function holds the sequence until it answers false.
    n = node("{ class = 'GameNode' }");
    run("count = 0");
    // The function is asked once a frame: it counts 1 and 2 and answers true, then counts 3 and
    // answers false. The x step therefore acts in the third frame, not in the one after.
    step("{ delay = function() count = count + 1; return count < 3 end }");
    step("{ x = 10, duration = 0 }");
    m_runner->frames(2);
    EXPECT_FLOAT_EQ(n->getX(), 0);
    m_runner->frame();
    EXPECT_FLOAT_EQ(n->getX(), 10);
    run("count = nil");
}

TEST_F(AnimationSteps, PathLoopsStretchTheStepInsideASimultaneousBlock)
{
    GameNode* n = node("{ class = 'GameNode' }");
    run("n:beginSimultaneousAnimation()");
    // The points may be positional or named, and an entry without numbers is dropped, which leaves
    // a path from x = 0 to 100. Three loops turn the step's 1000 ms into 3000.
    step("{ path = { { 0, 0 }, { x = 100, y = 0 }, { 'skipped' } }, smooth = 0, pathLoops = 3, duration = "
         "1000 }");
    run("n:endSimultaneousAnimation()");
    step("{ y = 50, duration = 0 }");
    ASSERT_TRUE(std::dynamic_pointer_cast<ModifierLocationPolygonicPath>(tail()) == nullptr)
        << "the block's marker is the tail";
    // 94 frames are one full walk and 504 ms of the second, so x is near 50.4. The next 1488 ms
    // stop at 2992, just inside the third walk, and 32 more pass its end.
    runFor(1504);
    EXPECT_NEAR(n->getX(), 50, 1) << "the second walk is half way";
    runFor(1488);
    EXPECT_FLOAT_EQ(n->getY(), 0) << "the block lasts the three walks";
    runFor(32);
    EXPECT_FLOAT_EQ(n->getX(), 100);
    EXPECT_FLOAT_EQ(n->getY(), 50);
}

TEST_F(AnimationSteps, SmoothedClosedPathRunsThroughItsPoints)
{
    GameNode* n = node("{ class = 'GameNode' }");
    // With smooth = 4 each of the three open segments gains three points, so 4 + 3 * 3 = 13. The
    // closing segment gains none but is still walked, which is why the node ends back at (0, 0).
    step("{ path = { { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } }, closed = true, smooth = 4, duration = "
         "800 }");
    // The path can be read from the tail because it is the last modifier this step attaches.
    // Another key after it in the attaching order would make this cast null.
    auto path = std::dynamic_pointer_cast<ModifierLocationPolygonicPath>(tail());
    ASSERT_TRUE(path);
    // Three points between each two given ones; the closing segment stays straight.
    EXPECT_EQ(path->getPath()->size(), 13);
    EXPECT_TRUE(path->getPath()->isClosed());
    runFor(816);
    EXPECT_NEAR(n->getX(), 0, 0.01f);
    EXPECT_NEAR(n->getY(), 0, 0.01f);
}

TEST_F(AnimationSteps, InstantNodeKeys)
{
    // "remove" makes the node obsolete whatever its value, false included.
    run("p = gameTree:newChild({ class = 'GameNode' }); n = p:newChild({ class = 'GameNode' }); "
        "n:beginAnimation()");
    // What counts is that the key is present, so false still removes the node. The parent is held
    // in p because the test needs something to ask once n is gone from the tree.
    step("{ remove = false }");
    m_runner->frame();
    EXPECT_TRUE(eval("p:firstChild() == nil").toBool());
    run("p = nil");

    struct Case
    {
        const char* value;
        bool visibleBefore;
        bool visibleAfter;
    };
    // 'flip' and 'invert' negate the current state, and another string such as 'show' makes the
    // node visible. Other values follow Lua truth, where 0 and an empty table count as true and
    // only false hides the node here.
    const Case cases[] = {
        {"'flip'", true, false}, {"'invert'", false, true}, {"'show'", false, true},
        {"0", false, true},      {"false", true, false},    {"{}", false, true},
    };
    for (const Case& c : cases) {
        GameNode* n = node("{ class = 'GameNode' }");
        n->setVisible(c.visibleBefore);
        step(std::string("{ visible = ") + c.value + " }");
        m_runner->frame();
        EXPECT_EQ(n->isVisible(), c.visibleAfter) << c.value;
    }

    GameNode* n = node("{ class = 'GameNode' }");
    step("{ newChild = { class = 'Sprite', name = 'kid' } }");
    m_runner->frame();
    // ASSERT rather than EXPECT, because the next line dereferences the child.
    ASSERT_TRUE(n->getFirstChild());
    EXPECT_EQ(n->getFirstChild()->getName(), utf8string("kid"));
}

TEST_F(AnimationSteps, CommandsGoToTheTargetFromTheNode)
{
    run("t = gameTree:newChild({ class = 'RecordingDialog', name = 't' })");
    node("{ class = 'GameNode', name = 'sender' }");
    step("{ command = 'go', target = t }");
    // A target that is no node is not used, so this command must not reach the dialog. The single
    // event expected below is the one from the first step, with the node named as its sender.
    step("{ command = 'self', target = 'not a node' }");
    m_runner->frame();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "native go from sender");
    run("t = nil");
}

TEST_F(AnimationSteps, FollowFliesToTheFollowedNodeBentUpwards)
{
    run("o = gameTree:newChild({ class = 'GameNode', x = 300, y = 200 })");
    GameNode* n = node("{ class = 'GameNode' }");
    step("{ follow = { follow = o }, duration = 320 }");
    // Negative y is up, so the highest point of the flight is the smallest y seen. The loop covers
    // the whole 320 ms because the bend shows only on the way, not at the end.
    float highest = 0;
    for (int i = 0; i < 20; ++i) {
        m_runner->frame();
        highest = std::min(highest, n->getY());
    }
    EXPECT_LT(highest, -50) << "the default drift bends the flight towards negative y";
    runFor(32);
    EXPECT_NEAR(n->getX(), 300, 0.01f);
    EXPECT_NEAR(n->getY(), 200, 0.01f);

    // An offset as a number drifts along y only; the target point is added to the end.
    n = node("{ class = 'GameNode' }");
    // The target mixes a positional x with a named y and is added to the followed node's place:
    // (300 + 10, 200 - 5). Without drift, half the time gives half the way, 195 / 2 = 97.5.
    step("{ follow = { follow = o, offset = 0, target = { 10, y = -5 } }, duration = 160 }");
    runFor(80);
    EXPECT_NEAR(n->getY(), 97.5f, 0.5f) << "no drift: a straight flight";
    runFor(96);
    EXPECT_NEAR(n->getX(), 310, 0.01f);
    EXPECT_NEAR(n->getY(), 195, 0.01f);
}

TEST_F(AnimationSteps, StyleEasesTheMove)
{
    GameNode* n = node("{ class = 'GameNode' }");
    step("{ x = 100, duration = 320, style = 'easeIn' }");
    runFor(160);
    // Half of the time is a quarter of the way under this easing: 0.5 squared is 0.25, so x is 25
    // where a linear move would be at 50.
    EXPECT_NEAR(n->getX(), 25, 0.01f);
}

TEST_F(AnimationSteps, StepOfUnknownKeysLeavesTheSequenceAndSaysWhy)
{
    node("{ class = 'GameNode' }");
    step("{ x = 5, duration = 100 }");
    // A copy of the pointer, so that the comparison after the ignored step is against the old tail
    // and not against whatever the tree holds by then.
    const ModifierPtr before = tail();
    logged.clear();
    run("n:addSequentialAnimation(7, { bogus = true, [2] = 'two' })");
    EXPECT_EQ(tail(), before);
    ASSERT_EQ(logged.size(), 1u);
    // Header and entries are searched for separately, as Lua promises no order when a table is
    // walked. The one log message holds them all.
    EXPECT_NE(logged[0].find("Animation sequence 7 may be invalid or have only nil values:\n"),
              std::string::npos);
    EXPECT_NE(logged[0].find("\t\tbogus = (boolean) true\n"), std::string::npos);
    EXPECT_NE(logged[0].find("\t\t2 = (string) two\n"), std::string::npos);

    // Wrong types count as absent too.
    logged.clear();
    // None of these entries counts: a nil in a table constructor leaves no key at all, x is a
    // string that is no number, and call is neither a function nor a callable table.
    run("n:addSequentialAnimation(8, { x = 'far', visible = nil, call = 5 })");
    EXPECT_EQ(tail(), before);
    EXPECT_EQ(countLogged("Animation sequence 8 may be invalid"), 1);
}

TEST_F(AnimationSteps, FaultsStepsReachAreRefusedOrGuarded)
{
    // No sequence begun: the tree refuses each modifier and says so; nothing moves.
    run("n = gameTree:newChild({ class = 'GameNode' })");
    // The tail is cleared by hand and the node is made without node(), which would begin a
    // sequence. The one modifier of the step then has nothing to attach to, and one refusal is
    // logged.
    m_runner->animTree()->setSequenceTail(nullptr);
    logged.clear();
    step("{ x = 50, duration = 0 }");
    EXPECT_EQ(countLogged("Animation step refused: no sequence begun"), 1);
    m_runner->frames(2);
    EXPECT_FLOAT_EQ(eval("n.x").toNumber(), 0);

    // A path without a point builds nothing; the other keys still work.
    GameNode* n = node("{ class = 'GameNode' }");
    const ModifierPtr before = tail();
    logged.clear();
    step("{ path = { {}, { 'a', 'b' } }, duration = 100 }");
    EXPECT_EQ(tail(), before);
    EXPECT_EQ(countLogged("may be invalid"), 1);
    // The empty path is skipped without spoiling the step: x still builds its line, which becomes
    // the tail.
    step("{ path = {}, x = 5, duration = 0 }");
    EXPECT_TRUE(std::dynamic_pointer_cast<ModifierLocationLine>(tail()));
    m_runner->frame();
    EXPECT_FLOAT_EQ(n->getX(), 5);

    // A blink of no time ends at once, passing the step on.
    Sprite* s = sprite();
    step("{ blink = {} }");
    step("{ x = 9, duration = 0 }");
    m_runner->frames(2);
    EXPECT_FLOAT_EQ(s->getX(), 9);
    EXPECT_FLOAT_EQ(s->getAlpha(), 1);

    // A spin without a period holds its start angle for good.
    s = sprite();
    // A start other than 0 makes the spin visible: it writes its own start angle, 0, over the 1
    // set here. The x step behind it must never run, as a spin does not end.
    s->setRotation(1);
    step("{ rotation = 'clockwise' }");
    step("{ x = 9, duration = 0 }");
    runFor(160);
    EXPECT_FLOAT_EQ(s->getRotation(), 0);
    EXPECT_FLOAT_EQ(s->getX(), 0);
}

TEST_F(AnimationSteps, SpriteKeysRunSideBySideAndTheLastIsTheResult)
{
    Sprite* s = sprite();
    step("{ alpha = 0, scale = 2, duration = 500 }");
    // Both modifiers start together, but scale is attached after alpha and so is the tail the next
    // step would wait for.
    EXPECT_TRUE(std::dynamic_pointer_cast<ModifierScale>(tail()));
    runFor(256);
    EXPECT_NEAR(s->getAlpha(), 1 - 256.0f / 500, 0.01f);
    EXPECT_NEAR(s->getScaleX(), 1 + 256.0f / 500, 0.01f);
    runFor(256);
    EXPECT_FLOAT_EQ(s->getAlpha(), 0);
    EXPECT_FLOAT_EQ(s->getScaleY(), 2);

    // Without sprite keys the node's result is the step's.
    s = sprite();
    step("{ x = 5, duration = 100 }");
    EXPECT_TRUE(std::dynamic_pointer_cast<ModifierLocationLine>(tail()));
}

TEST_F(AnimationSteps, RotationKeys)
{
    struct Case
    {
        const char* table;
        float start;
        int afterMs;
        float expected;
    };
    // A spin takes the duration as the time of a full turn and ignores the sprite's own angle: 496
    // of 2000 ms is just under a quarter turn. dRotation adds to the angle instead, 1 + 90
    // degrees. At half time easeOut has covered three quarters of the way.
    const Case cases[] = {
        {"{ rotation = 90, duration = 0 }", 0, 16, kHalfPi},
        {"{ rotation = 90, duration = 320 }", 0, 160, kHalfPi / 2},
        {"{ rotation = 90, duration = 300 }", 0, 304, kHalfPi},
        {"{ rotation = 90, duration = 320, style = 'easeOut' }", 0, 160, kHalfPi * 0.75f},
        {"{ rotation = 'clockwise', duration = 2000 }", 1, 496, kHalfPi * 496 / 500},
        {"{ rotation = 'other', duration = 2000 }", 1, 496, -kHalfPi * 496 / 500},
        {"{ dRotation = 90, duration = 320 }", 1, 336, 1 + kHalfPi},
        {"{ drotation = -90 }", 1, 16, 1 - kHalfPi},
    };
    for (const Case& c : cases) {
        Sprite* s = sprite();
        s->setRotation(c.start);
        step(c.table);
        runFor(c.afterMs);
        EXPECT_NEAR(s->getRotation(), c.expected, 1e-4f) << c.table;
    }
    // A spin never ends: what follows it waits.
    Sprite* s = sprite();
    step("{ rotation = 'clockwise', duration = 2000 }");
    step("{ x = 1, duration = 0 }");
    // Two full turns of 2000 ms, to show that completing a turn does not release the next step
    // either.
    runFor(4000);
    EXPECT_FLOAT_EQ(s->getX(), 0);
}

TEST_F(AnimationSteps, ScaleAndSkewWriteOnlyTheAxesTheyName)
{
    struct Case
    {
        const char* table;
        float endScaleX, endScaleY, endSkewX, endSkewY;
        // Whether the step names that y axis, directly or through a key for both axes. Where it
        // does not, the expected end is the value the test writes, 5 or 0.75.
        bool movesScaleY, movesSkewY;
    };
    // Every sprite starts at scale (1, 3) and skew (0.5, 0.25); once the step runs, the test
    // writes 5 into the scale's y and 0.75 into the skew's y where the step does not move them.
    const Case cases[] = {
        {"{ scaleX = 2, duration = 100 }", 2, 5, 0.5f, 0.75f, false, false},
        {"{ scale = 2, duration = 100 }", 2, 2, 0.5f, 0.75f, true, false},
        {"{ scale = 2, scaley = 4, duration = 100 }", 2, 4, 0.5f, 0.75f, true, false},
        {"{ rScaleX = 3, duration = 100 }", 3, 5, 0.5f, 0.75f, false, false},
        {"{ rscale = 2, duration = 100 }", 2, 6, 0.5f, 0.75f, true, false},
        {"{ skewx = 1, duration = 100 }", 1, 5, 1, 0.75f, false, false},
        {"{ skew = 0, duration = 100 }", 1, 5, 0, 0, false, true},
    };
    for (const Case& c : cases) {
        Sprite* s = sprite();
        s->setScaleX(1);
        s->setScaleY(3);
        s->setSkewX(0.5f);
        s->setSkewY(0.25f);
        step(c.table);
        // The step must already be running when the test writes y. A modifier that wrote both axes
        // would then overwrite the value in one of the following frames and be caught.
        m_runner->frame();
        if (!c.movesScaleY)
            s->setScaleY(5);
        if (!c.movesSkewY)
            s->setSkewY(0.75f);
        runFor(112);
        EXPECT_FLOAT_EQ(s->getScaleX(), c.endScaleX) << c.table;
        EXPECT_FLOAT_EQ(s->getScaleY(), c.endScaleY) << c.table;
        EXPECT_FLOAT_EQ(s->getSkewX(), c.endSkewX) << c.table;
        EXPECT_FLOAT_EQ(s->getSkewY(), c.endSkewY) << c.table;
    }
}

TEST_F(AnimationSteps, ColorKeysCarryAlphaOnlyWhenTheyGiveIt)
{
    struct Case
    {
        const char* table;
        uint32_t expected;
    };
    // Every sprite starts white at alpha 0.3 (0x4D).
    const Case cases[] = {
        {"{ color = 0x80FF0000, duration = 1000 }", 0x80FF0000u},
        {"{ color = { red = 1, green = 0, blue = 0 }, duration = 1000 }", 0x4DFF0000u},
        {"{ color = { a = 1, g = 0 }, duration = 1000 }", 0xFFFF00FFu},
        {"{ color = { 1, 0, 0, 1 }, duration = 1000 }", 0xFF0000FFu},
        {"{ color = 'red', duration = 1000 }", 0x4DFF0000u},
        {"{ color = 0x80FF0000 }", 0x80FF0000u},
        {"{ color = { r = 0 } }", 0x4D00FFFFu},
    };
    for (const Case& c : cases) {
        Sprite* s = sprite();
        s->setAlpha(0.3f);
        step(c.table);
        runFor(1008);
        Color color = s->getColor();
        // packed is compared as one number, so it is brought up to date from the colour first.
        // This works on a copy and leaves the sprite alone.
        color.updatePacked();
        EXPECT_EQ(color.packed, c.expected) << c.table << std::hex << " got " << color.packed;
    }
}

TEST_F(AnimationSteps, FrameKeys)
{
    Sprite* s = sprite("{ class = 'Sprite', image = 'strip:t' }");
    ASSERT_EQ(s->getFrameCount(), 6);
    // A fractional frame loses its fraction and is not rounded: 3.7 shows frame 3.
    step("{ frame = 3.7 }");
    m_runner->frame();
    EXPECT_EQ(s->getCurrentFrame(), 3);

    // A ping-pong run between frames 0 and 5 that never ends, in a new sequence (the one
    // before has run out).
    run("n:beginAnimation()");
    step("{ startFrame = 0, endFrame = 5, frameTime = 100, loops = 'forever', type = 'pingpong' }");
    step("{ x = 1, duration = 0 }");
    std::vector<int> seen;
    // 200 frames are 3200 ms, or 32 changes at 100 ms each, hence 33 entries with the first. Only
    // changes are recorded, so an end frame shown twice as long would not appear twice but would
    // make the list shorter than expected.
    for (int i = 0; i < 200; ++i) {
        m_runner->frame();
        if (seen.empty() || seen.back() != s->getCurrentFrame())
            seen.push_back(s->getCurrentFrame());
    }
    const std::vector<int> expected = {0, 1, 2, 3, 4, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 4,
                                       3, 2, 1, 0, 1, 2, 3, 4, 5, 4, 3, 2, 1, 0, 1, 2};
    EXPECT_EQ(seen, expected);
    EXPECT_FLOAT_EQ(s->getX(), 0);

    // Defaults: to the last frame, 40 ms a frame, once, forward; backward runs down.
    s = sprite("{ class = 'Sprite', image = 'strip:t' }");
    step("{ startframe = 2 }");
    step("{ x = 1, duration = 0 }");
    // Frames 2 to 5 at 40 ms last 160 ms. At 144 ms the last frame is showing but its time is not
    // up, so the x step still waits; 176 ms is past it.
    runFor(144);
    EXPECT_EQ(s->getCurrentFrame(), 5);
    EXPECT_FLOAT_EQ(s->getX(), 0);
    runFor(32);
    EXPECT_FLOAT_EQ(s->getX(), 1);
    s = sprite("{ class = 'Sprite', image = 'strip:t' }");
    // Two runs of four frames at 50 ms take 400 ms, well inside the 640 ms the loop covers, so the
    // sprite must have stopped on endFrame.
    step("{ startFrame = 4, endFrame = 1, direction = 'backward', loops = 2, frametime = 50 }");
    seen.clear();
    for (int i = 0; i < 40; ++i) {
        m_runner->frame();
        if (seen.empty() || seen.back() != s->getCurrentFrame())
            seen.push_back(s->getCurrentFrame());
    }
    EXPECT_EQ(seen.back(), 1);

    // frameTime alone: all frames without end.
    s = sprite("{ class = 'Sprite', image = 'strip:t' }");
    step("{ frameTime = 16 }");
    step("{ x = 1, duration = 0 }");
    seen.clear();
    for (int i = 0; i < 8; ++i) {
        m_runner->frame();
        seen.push_back(s->getCurrentFrame());
    }
    // The first entry is 1, not 0, because each reading comes after a frame that has already used
    // up 16 ms. After frame 5 the run wraps to 0.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 0, 1, 2}));
    EXPECT_FLOAT_EQ(s->getX(), 0);
}

TEST_F(AnimationSteps, CountedBlinkLastsItsCycles)
{
    Sprite* s = sprite();
    // One cycle is 100 + 100 + 50 = 250 ms, so three last 750. At 128 ms the first 100 ms change
    // is done and the 50 ms hold is running; 736 ms is still inside the last cycle and 768 is past
    // it.
    step("{ blink = { 1, 0, 100, 100, 50, loops = 3 } }");
    step("{ x = 1, duration = 0 }");
    runFor(128);
    EXPECT_FLOAT_EQ(s->getAlpha(), 0) << "held at the blink alpha";
    runFor(608);
    EXPECT_FLOAT_EQ(s->getX(), 0) << "736 ms";
    runFor(32);
    EXPECT_FLOAT_EQ(s->getX(), 1) << "768 ms";
    EXPECT_FLOAT_EQ(s->getAlpha(), 1);

    // The sixth element holds instead; named keys win over positions.
    s = sprite();
    run("n:beginSimultaneousAnimation()");
    // The sixth element replaces the hold of 50 with 10, so a cycle is 210 ms and two take 420.
    // startAlpha = 0.5 beats the 1 in first position, which the final alpha confirms. The block
    // makes the x step wait for the blink too, whichever modifier was attached last.
    step("{ blink = { 1, 0, 100, 100, 50, 10, startAlpha = 0.5, loops = 2 }, "
         "blinkColor = { { r = 0 }, 'red', 16, 16, loops = 1 } }");
    run("n:endSimultaneousAnimation()");
    step("{ x = 1, duration = 0 }");
    runFor(400);
    EXPECT_FLOAT_EQ(s->getX(), 0) << "the blink stretched the block to 420 ms";
    runFor(32);
    EXPECT_FLOAT_EQ(s->getX(), 1);
    EXPECT_FLOAT_EQ(s->getAlpha(), 0.5f);
}

TEST_F(AnimationSteps, WaveMovesOnlyTheAxesItNames)
{
    Sprite* s = sprite();
    s->setY(33);
    step("{ wave = { x = 10, amplitudeEnd = 20 }, duration = 320 }");
    // A relative step on purpose: y ends at 34 only if it was still 33 when the wave finished.
    step("{ dY = 1, duration = 0 }");
    std::vector<float> xs;
    // 19 frames are 304 ms, so every reading falls inside the wave's 320 ms. Two readings of x
    // that differ show that it moves while y is checked in each frame.
    for (int i = 0; i < 19; ++i) {
        m_runner->frame();
        xs.push_back(s->getX());
        EXPECT_FLOAT_EQ(s->getY(), 33) << i;
    }
    EXPECT_NE(xs[5], xs[10]);
    runFor(32);
    EXPECT_FLOAT_EQ(s->getY(), 34) << "the wave lasted its 320 ms";

    // Positions, and loops stretching the step.
    s = sprite();
    // The two cycle times, 100 and 200 ms, are followed by the loop count 2. The longer one
    // decides the length: 2 * 200 = 400 ms, between the 384 and 416 ms checked below.
    step("{ wave = { 0, 5, 0, 10, 0, 3.14, 100, 200, 2 } }");
    step("{ x = 77, duration = 0 }");
    runFor(384);
    EXPECT_NE(s->getX(), 77) << "two cycles of the longer 200 ms";
    runFor(32);
    EXPECT_FLOAT_EQ(s->getX(), 77);
}

TEST_F(AnimationSteps, AnimateRunsAListOfStepsWithSimultaneousBlocks)
{
    GameNode* n = node("{ class = 'GameNode' }");
    // The block starts in the frame that ends the first move, at 160 ms, and lasts as long as its
    // longest step, until 480. At 464 ms 'after' has not been called; at 496 it has.
    run("seq = animate(n, { { x = 100, duration = 160 }, { simultaneous = { { y = 50, duration = 320 }, "
        "{ call = note('together') } } }, { call = note('after') } }, 'entrance')");
    // The name given to animate goes to the first entry inside the sequence it answers, while the
    // sequence itself stays unnamed.
    EXPECT_TRUE(eval("seq.name == '' and seq:getContent(0).name == 'entrance'").toBool());
    runFor(160);
    EXPECT_FLOAT_EQ(n->getX(), 100);
    EXPECT_EQ(takeCalls(), "together:nil");
    runFor(304);
    EXPECT_EQ(takeCalls(), "");
    runFor(32);
    EXPECT_FLOAT_EQ(n->getY(), 50);
    EXPECT_EQ(takeCalls(), "after:nil");

    // Running the script again changes nothing; without a scene nothing is added.
    const std::string sprites = std::string(OVRA_SOURCE_DIR) + "/data/engine/sprites.lua";
    run(("dofile('" + sprites + "')").c_str());
    // The runner is told to let go of the scene manager before the fixture destroys it. animate
    // must then answer nil quietly, without a log entry.
    m_runner->setSceneManager(nullptr);
    manager.reset();
    logged.clear();
    EXPECT_TRUE(eval("animate(n, { { x = 1 } }) == nil").toBool());
    EXPECT_TRUE(logged.empty());
}

// FNV-1a over the text.
uint64_t hashOf(const std::string& text)
{
    uint64_t hash = 14695981039346656037ull;
    // Going through unsigned char keeps bytes above 127 positive. A signed char would be
    // sign-extended and change the hash from one platform to another.
    for (unsigned char c : text) {
        // The order is part of the algorithm: FNV-1a mixes the byte in before multiplying. The
        // product wraps modulo 2^64, which is well defined for unsigned numbers.
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Guards the interplay of many keys at once: three sprites run their own sequences side by side,
// and their final state and the order of the calls are reduced to one hash. Any change in timing,
// easing or attaching order that reaches the printed digits fails the test.
TEST_F(AnimationSteps, ScriptedAnimationEndsInThePinnedState)
{
    run("a = gameTree:newChild({ class = 'Sprite', name = 'a', image = 'strip:t' })\n"
        "b = gameTree:newChild({ class = 'Sprite', name = 'b', x = 40, y = 40 })\n"
        "c = gameTree:newChild({ class = 'Sprite', name = 'c', x = 400 })\n"
        "animate(a, {\n"
        "  { x = 120, y = 60, alpha = 0.5, duration = 700, style = 'easeInOut' },\n"
        "  { call = note('a moved') },\n"
        "  { path = { { 120, 60 }, { 200, 10 }, { 260, 90 }, { 180, 150 } }, smooth = 6, duration = 900 },\n"
        "  { simultaneous = { { blink = { 1, 0.2, 80, 120, 40, loops = 4 } }, { rotation = 45, duration = "
        "600 },\n"
        "                     { call = note('a block') } } },\n"
        "  { startFrame = 0, endFrame = 5, frameTime = 70, loops = 3, type = 'pingpong' },\n"
        "  { call = note('a done'), dX = -30, dY = 15, duration = 400 },\n"
        "})\n"
        "animate(b, {\n"
        "  { scale = 1.5, rotation = 'clockwise', duration = 1600 },\n"
        "}, 'spin')\n"
        "animate(c, {\n"
        "  { delay = 250 }, { call = note('c woke') },\n"
        "  { wave = { x = 400, y = 0, amplitudeStart = 0, amplitudeEnd = 30, loops = 2 }, duration = 500 },\n"
        "  { simultaneous = { { color = { r = 0.2, g = 0.6, b = 1 }, duration = 300 }, { dRotation = -30, "
        "duration = 300 } } },\n"
        "  { call = note('c done'), visible = 'flip' },\n"
        "})");
    // 313 frames, 5008 ms. The spin of b has no end and is caught in mid-turn, so the pinned text
    // depends on this run time and on the frame length.
    runFor(5000);
    std::string state;
    char line[256];
    for (const char* name : {"a", "b", "c"}) {
        auto* s = dynamic_cast<Sprite*>(eval(name).toCppObject());
        ASSERT_TRUE(s) << name;
        Color color = s->getColor();
        color.updatePacked();
        // Values are printed with a fixed number of decimals, so differences in the last bits of a
        // float seldom reach the hash. Changing the format changes the hash as surely as changing
        // the behaviour.
        std::snprintf(line, sizeof line,
                      "%s x=%.3f y=%.3f alpha=%.3f rot=%.4f scale=%.3f,%.3f frame=%d argb=%08X vis=%d\n",
                      name, s->getX(), s->getY(), s->getAlpha(), s->getRotation(), s->getScaleX(),
                      s->getScaleY(), s->getCurrentFrame(), color.packed, s->isVisible() ? 1 : 0);
        state += line;
    }
    // The recorded calls are appended last, so their order across the three sequences is pinned as
    // well.
    state += takeCalls();
    // The hash tells only that something differs. The state text printed on failure is what to
    // compare when looking for the sprite or call that changed.
    EXPECT_EQ(hashOf(state), 17018360376544177047ull) << state;
    run("a = nil; b = nil; c = nil");
}

} // namespace
} // namespace Ovra
