// Tests of the level base: the resource index with its section and "=layer" rules, the plain
// answers subclasses refine, the current level, the counters, the score and the tree
// searches. The level with the game's own parts (event, triggers, tasks, hero, objects) is
// tried in level/LevelCoreParts_test.cpp.
#include "world/Level.h"

#include "modifiers/ModifierBlink.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"
#include "world/Layer.h"

#include <gtest/gtest.h>

#include <vector>

namespace Cuv {
namespace {

using Ovra::utf8string;

// Each test starts with a TestLevel that is already the current level, because constructing one
// makes it current. A test that makes another level therefore unloads this one, and the member
// then only keeps the obsolete object alive.
class LevelTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        // The class is registered before the first level is made, since the tests expect the
        // level's table to carry getClass('Level') as its metatable.
        Level::registerLuaClass(m_state.get());
        level = Ovra::SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse, with the base fixture last. A test may already have unloaded
        // its level: without a current level this call does nothing.
        Level::unloadCurrentLevel();
        level = nullptr;
        ClassBridgeFixture::TearDown();
    }

    Ovra::SmartPtr<Testing::TestLevel> level;
};

TEST_F(LevelTest, ResourceIndexAnswersByNameAndBySection)
{
    level->addResource("chars", "cust1_walk");
    level->addResource("icons", "happy");
    // The "=layer" ending is cut off for the index, so this one is found as "bowl" and not as
    // "bowl=layer". getLayeredResourceName gives the full name back.
    level->addResource("fx", "bowl=layer");
    // Nothing is left once the ending is cut, so the empty name becomes a resource of its own.
    // That is why looking up "" succeeds below.
    level->addResource("empty", "=layer");
    // "=lay" is not the whole ending, so the name is kept as it stands: "a=lay" is found, and "a"
    // is no layered resource.
    level->addResource("tiny", "a=lay");
    struct Case
    {
        const char* name;
        bool allowSection;
        bool found;
    };
    // A colon separates name and section only when allowSection is true; with false,
    // "cust1_walk:chars" is looked up as one name and missed. An empty section accepts whichever
    // section holds the name, so "happy:" is found in icons. ":chars" asks for the empty name in
    // chars and fails, because that name was added under "empty".
    const Case cases[] = {
        {"cust1_walk", false, true},
        {"cust1_walk", true, true},
        {"cust1_walk:chars", true, true},
        {"cust1_walk:chars", false, false},
        {"cust1_walk:icons", true, false},
        {"cust1_walk:nosuch", true, false},
        {"cust1_walk:", true, true},
        {"happy:", true, true},
        {"missing:chars", true, false},
        {"missing", true, false},
        {"bowl", false, true},
        {"bowl:fx", true, true},
        {"bowl=layer", true, false},
        {"", false, true},
        {"a=lay", false, true},
        {":chars", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(level->hasResource(c.name, c.allowSection), c.found) << c.name << " " << c.allowSection;

    EXPECT_TRUE(level->isLayeredResource("bowl"));
    EXPECT_EQ(level->getLayeredResourceName("bowl"), utf8string("bowl=layer"));
    EXPECT_TRUE(level->isLayeredResource(""));
    EXPECT_EQ(level->getLayeredResourceName(""), utf8string("=layer"));
    EXPECT_FALSE(level->isLayeredResource("cust1_walk"));
    EXPECT_FALSE(level->isLayeredResource("a"));
    EXPECT_EQ(level->getLayeredResourceName("cust1_walk"), utf8string());
}

TEST_F(LevelTest, PlainLevelAnswersTheDefaults)
{
    // A bare Level instead of the fixture's TestLevel, so that the base class's own answers are
    // seen. TestLevel, for one, answers calcValue from its values map.
    Ovra::SmartPtr<Level> plain(new Level());
    EXPECT_FLOAT_EQ(plain->calcValue("speed", 2.5f, nullptr), 2.5f);
    EXPECT_FLOAT_EQ(plain->getStoryFadeAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(plain->getActiveStoryFadeAlpha(), 1.0f);
    EXPECT_EQ(plain->getAnimationSound("walk"), utf8string());
    EXPECT_EQ(plain->getAnimationHoldCycleDuration("walk"), 0);
    EXPECT_TRUE(plain->shouldPlayInStoryMode("walk"));
    EXPECT_FALSE(plain->hasResource("walk", true));
    EXPECT_FALSE(plain->getGameLayer());
    EXPECT_FALSE(plain->inStoryMode());
    // The level's table has its class, so scripts reach the sprite's members through it.
    m_state->getGlobal("lv") = plain->getLuaObject();
    EXPECT_TRUE(
        eval("getmetatable(lv) == getClass('Level') and getClass('Level').__parent == getClass('Sprite')")
            .toBool());
}

TEST_F(LevelTest, StoryModeLastsWhileTheCounterIsAboveZero)
{
    // endStory stops at zero, so -1 has to be set directly. It pins the rule as "above zero" and
    // not merely "other than zero".
    const int counters[] = {-1, 0, 1, 2};
    for (int counter : counters) {
        level->setStoryCounter(counter);
        EXPECT_EQ(level->inStoryMode(), counter > 0) << counter;
    }
}

// A sprite of its own class, to search by class.
class Shelf : public SpriteExt
{};

TEST_F(LevelTest, SearchByNameGoesDepthFirstAndPassesObsoleteSubtrees)
{
    EXPECT_EQ(level->getSpriteExt("a"), nullptr) << "no game layer";
    Ovra::SmartPtr<SpriteExt> layer(new SpriteExt());
    level->setGameLayer(layer);
    // layer: a (SpriteExt) { b (Shelf) }, b (SpriteExt) { a (Shelf) }, c (obsolete) { c (Shelf) }
    auto add = [](Ovra::GameNode* parent, SpriteExt* child, const char* name) {
        child->setName(name);
        // Children keep the order of the calls below, and the expected search results depend on
        // that order.
        Ovra::GameNode::linkAsLastChild(child, parent);
        return child;
    };
    SpriteExt* a = add(layer.get(), new SpriteExt(), "a");
    SpriteExt* innerB = add(a, new Shelf(), "b");
    SpriteExt* b = add(layer.get(), new SpriteExt(), "b");
    SpriteExt* innerA = add(b, new Shelf(), "a");
    SpriteExt* c = add(layer.get(), new SpriteExt(), "c");
    add(c, new Shelf(), "c");
    // Only the outer c is marked, yet the Shelf named c beneath it must stay hidden too: the
    // search does not enter an obsolete sprite's subtree.
    c->setObsolete(true);

    EXPECT_EQ(level->getSpriteExt("a"), a) << "a parent before its children";
    EXPECT_EQ(level->getSpriteExt("b"), innerB) << "an earlier sibling's subtree first";
    // The SpriteExt named a is reached first but is no Shelf, so the search goes on through its
    // subtree and then into b, where the match lies.
    EXPECT_EQ(Level::findFirstByName<Shelf>(layer.get(), "a"), innerA) << "another class hides nothing";
    EXPECT_EQ(level->getSpriteExt("c"), nullptr);
    EXPECT_EQ(Level::findFirstByName<SpriteExt>(a, "a"), nullptr) << "the root is not tested";
}

TEST_F(LevelTest, TheHighlightBlinkPulsesWithTheLevelsTick)
{
    // Up to 0.6862745 in 300 ms, back to 0 in 300 ms, without holds and without end.
    const float expected[] = {0.0f, 0.3431373f, 0.6862745f, 0.3431373f, 0.0f, 0.3431373f, 0.6862745f};
    ASSERT_NE(level->getHighlightBlink(), nullptr);
    EXPECT_FLOAT_EQ(level->getHighlightBlink()->getCurrentAlpha(), 0.0f);
    // Index 0 was checked before any tick, so the loop starts at 1. One tick is half a ramp: 150
    // of 300 ms gives 0.6862745 / 2 = 0.3431373. Step 5, at 750 ms, is 150 ms into the second
    // pulse and gives the same value.
    for (int step = 1; step < 7; ++step) {
        level->tick(150);
        EXPECT_NEAR(level->getHighlightBlink()->getCurrentAlpha(), expected[step], 1e-5f) << step;
    }
}

TEST_F(LevelTest, ASecondLevelUnloadsTheFirstAndTakesTheGlobal)
{
    EXPECT_EQ(currentLevel.get(), level.get());
    EXPECT_TRUE(eval("level == nil").toBool() == false);
    // The next level takes over the global "level", so the first one's table is kept under another
    // name for the comparison below.
    m_state->getGlobal("first") = level->getLuaObject();
    Ovra::SmartPtr<Testing::TestLevel> second(new Testing::TestLevel());
    EXPECT_EQ(level->unloads, 1);
    EXPECT_TRUE(level->isObsolete());
    EXPECT_EQ(currentLevel.get(), second.get());
    EXPECT_EQ(second->unloads, 0);
    EXPECT_FALSE(second->isObsolete());
    EXPECT_TRUE(eval("level ~= first and getmetatable(level) == getClass('Level')").toBool());
    // Input reaches the level and its children; it does not hold the input to itself.
    EXPECT_TRUE(second->selfInputActive && second->childrenInputActive && !second->modal);
    EXPECT_TRUE(eval("level.selfInputActive and level.childrenInputActive").toBool());
    Level::unloadCurrentLevel();
    EXPECT_EQ(second->unloads, 1);
    EXPECT_EQ(currentLevel, nullptr);
    Level::unloadCurrentLevel();
    EXPECT_EQ(second->unloads, 1);
    // Both globals still refer to the tables of unloaded levels; clearing them keeps those tables
    // from staying reachable during teardown.
    run("first = nil; level = nil");
}

TEST_F(LevelTest, PausesNestAndOneTooManyLeavesTheCounterNegative)
{
    struct Case
    {
        const char* steps; // i: incPaused, d: decPaused
        int counter;
        bool suspended;
        std::vector<bool> told;
    };
    // The last column has one entry per step. incPaused reports true even when the counter only
    // climbs back to 0, as in "di", while decPaused reports true only if the counter is still
    // above 0. So the counter alone does not tell the state: 0 is suspended after "di" but not
    // after the second step of "idd".
    const Case cases[] = {
        {"iid", 1, true, {true, true, true}},
        {"d", -1, false, {false}},
        {"di", 0, true, {false, true}},
        {"idd", -1, false, {true, false, false}},
    };
    for (const Case& c : cases) {
        // A new level per case starts with a zero counter and an empty record, and making it
        // unloads the level of the case before.
        Ovra::SmartPtr<Testing::TestLevel> fresh(new Testing::TestLevel());
        for (const char* step = c.steps; *step; ++step)
            *step == 'i' ? fresh->incPaused() : fresh->decPaused();
        EXPECT_EQ(fresh->getPauseCounter(), c.counter) << c.steps;
        EXPECT_EQ(fresh->isSuspended(), c.suspended) << c.steps;
        EXPECT_EQ(fresh->isInputEnabled(), !c.suspended) << c.steps;
        EXPECT_EQ(fresh->pauseChanges, c.told) << c.steps;
        // Pausing is not leaving the game: only story mode stops the level running.
        EXPECT_TRUE(fresh->isRunning()) << c.steps;
    }
}

TEST_F(LevelTest, StoryModeNestsAndNeverGoesBelowZero)
{
    struct Case
    {
        const char* steps; // s: startStory, e: endStory
        int counter;
    };
    // Unlike the pause counter, this one ignores an end without a start: "eess" stays at 0 twice
    // and then climbs to 2, where the same pattern of pauses would only return to 0.
    for (const Case& c : {Case{"e", 0}, Case{"sse", 1}, Case{"see", 0}, Case{"eess", 2}}) {
        Ovra::SmartPtr<Testing::TestLevel> fresh(new Testing::TestLevel());
        for (const char* step = c.steps; *step; ++step)
            *step == 's' ? fresh->startStory(false, false) : fresh->endStory(false);
        EXPECT_EQ(fresh->getStoryCounter(), c.counter) << c.steps;
        EXPECT_EQ(fresh->inStoryMode(), c.counter > 0) << c.steps;
        EXPECT_EQ(fresh->isRunning(), c.counter == 0) << c.steps;
        EXPECT_EQ(fresh->needsToAddLevelTime(), c.counter == 0) << c.steps;
    }
}

TEST_F(LevelTest, TheScoreIsClampedAtZeroAndItsDisplayCatchesUp)
{
    EXPECT_EQ(level->getScore().minimum, 0);
    EXPECT_TRUE(level->getScore().bounded);
    level->addScore(30, true);
    // 30 - 50 would be -20, so the value is clamped to 0. The false keeps the display at 30 and
    // queues the amount as it was given, -50, not the 30 points really lost.
    level->addScore(-50, false);
    EXPECT_EQ(level->getScore().value, 0);
    EXPECT_EQ(level->getScore().displayed, 30);
    ASSERT_EQ(level->getScore().pending.size(), 1);
    EXPECT_EQ(level->getScore().pending[0], -50);
    // The amount is matched with the waiting one, which leaves the list, and the display is
    // clamped as well: 30 - 50 shows 0.
    level->addDisplayedScore(-50);
    EXPECT_EQ(level->getScore().displayed, 0);
    EXPECT_TRUE(level->getScore().pending.empty());
    // An amount nobody waits for still moves the display and leaves the waiting ones.
    level->addScore(5, false);
    level->addDisplayedScore(7);
    EXPECT_EQ(level->getScore().displayed, 7);
    ASSERT_EQ(level->getScore().pending.size(), 1);
    EXPECT_EQ(level->getScore().pending[0], 5);
}

TEST_F(LevelTest, ASpriteIsReadFromItsTableAndOtherValuesLeaveTheOutputAlone)
{
    SpriteExt::registerLuaClass(m_state.get());
    Ovra::SmartPtr<SpriteExt> sprite(new SpriteExt());
    SpriteExt* out = nullptr;
    EXPECT_TRUE(toSpriteExt(sprite->getLuaObject(), out));
    EXPECT_EQ(out, sprite.get());

    // A live object of another class also fails, but it sets the output to null, whereas the
    // values tried further down do not touch it.
    Ovra::SmartPtr<Ovra::GameNode> node(new Ovra::GameNode("plain"));
    EXPECT_FALSE(toSpriteExt(node->getLuaObject(), out));
    EXPECT_EQ(out, nullptr);

    // The output is null by now, so a non-null marker is needed to tell an untouched output from a
    // cleared one.
    SpriteExt* const marker = sprite.get();
    struct Case
    {
        const char* what;
        const char* value;
    };
    for (const Case& c : {Case{"a destroyed object's table", "{ __cpp = 'destroyed' }"}, Case{"nil", "nil"},
                          Case{"a number", "5"}, Case{"a plain table", "{}"}}) {
        out = marker;
        EXPECT_FALSE(toSpriteExt(eval(c.value), out)) << c.what;
        EXPECT_EQ(out, marker) << c.what;
    }
    // Lua equality: no conversion between types.
    EXPECT_FALSE(eval("1") == "1");
    EXPECT_FALSE(eval("nil") == false);
    EXPECT_TRUE(eval("false") == false);
    EXPECT_TRUE(eval("'1'") == "1");
}

} // namespace
} // namespace Cuv
