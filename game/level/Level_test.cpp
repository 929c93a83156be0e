// Tests of the level base as the game's sprites read it: the resource index with its section
// and "=layer" rules, the plain answers subclasses refine, story mode and the search by name.
#include "level/Level.h"

#include "level/Event.h"
#include "level/LevelTesting.h"
#include "modifiers/ModifierBlink.h"
#include "objects/Object.h"
#include "objects/ObjectController.h"
#include "player/Hints.h"
#include "testing/ClassBridgeTesting.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

using Ovra::utf8string;

// Checks the level base through a TestLevel, which lets a test fill the resource index and set the
// story counter directly. Each test gets a fresh level, made after the Level class is registered,
// and adds the layers, objects or events it needs. Tests that build an Object or an Event register
// that class first. TearDown unloads the current level and releases the fixture's own before the
// base fixture is torn down.
class LevelTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Level::registerLuaClass(m_state.get());
        level = Ovra::SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
    }
    void TearDown() override
    {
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
    level->addResource("fx", "bowl=layer");
    // With the suffix removed this leaves an empty name, which makes "" a resource that can be
    // found.
    level->addResource("empty", "=layer");
    // Too short to carry the "=layer" suffix, so the whole text stays the name.
    level->addResource("tiny", "a=lay");
    struct Case
    {
        const char* name;
        bool allowSection;
        bool found;
    };
    // With sections allowed, the text after the colon must be the section holding the name:
    // "cust1_walk:chars" is found, "cust1_walk:icons" is not. Nothing after the colon accepts any
    // section. With sections off, the colon is part of the name, so "cust1_walk:chars" fails.
    // "bowl=layer" fails because it is indexed as "bowl", and ":chars" fails because the empty
    // name lies in another section.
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
    // "a=lay" neither counts as a layered form of "a" nor makes "a" known.
    EXPECT_FALSE(level->isLayeredResource("a"));
    EXPECT_EQ(level->getLayeredResourceName("cust1_walk"), utf8string());
}

TEST_F(LevelTest, PlainLevelAnswersTheDefaults)
{
    // A plain Level, not the fixture's TestLevel, whose calcValue override would answer from its
    // own map.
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
    // The fixture does not register Sprite itself; Level::registerLuaClass does so when the state
    // lacks it.
    EXPECT_TRUE(
        eval("getmetatable(lv) == getClass('Level') and getClass('Level').__parent == getClass('Sprite')")
            .toBool());
}

TEST_F(LevelTest, StoryModeLastsWhileTheCounterIsAboveZero)
{
    // The negative value shows that the test is "above zero", not "other than zero".
    const int counters[] = {-1, 0, 1, 2};
    for (int counter : counters) {
        level->setStoryCounter(counter);
        EXPECT_EQ(level->inStoryMode(), counter > 0) << counter;
    }
}

// A sprite of its own class, to search by class.
class Shelf : public SpriteExt
{};

// Same names are placed at different depths and in different classes, so each lookup has several
// candidates and only the visiting order, the class or the obsolete mark decides between them.
TEST_F(LevelTest, SearchByNameGoesDepthFirstAndPassesObsoleteSubtrees)
{
    EXPECT_EQ(level->getSpriteExt("a"), nullptr) << "no game layer";
    Ovra::SmartPtr<SpriteExt> layer(new SpriteExt());
    level->setGameLayer(layer);
    // layer: a (SpriteExt) { b (Shelf) }, b (SpriteExt) { a (Shelf) }, c (obsolete) { c (Shelf) }
    auto add = [](Ovra::GameNode* parent, SpriteExt* child, const char* name) {
        child->setName(name);
        Ovra::GameNode::linkAsLastChild(child, parent);
        return child;
    };
    SpriteExt* a = add(layer.get(), new SpriteExt(), "a");
    SpriteExt* innerB = add(a, new Shelf(), "b");
    SpriteExt* b = add(layer.get(), new SpriteExt(), "b");
    SpriteExt* innerA = add(b, new Shelf(), "a");
    SpriteExt* c = add(layer.get(), new SpriteExt(), "c");
    add(c, new Shelf(), "c");
    // Only the parent is marked. Its child "c" is not, so a null result below shows that the whole
    // subtree is skipped.
    c->setObsolete(true);

    EXPECT_EQ(level->getSpriteExt("a"), a) << "a parent before its children";
    // The order of visits is a, inner b, outer b, inner a, so the deeper "b" comes before the one
    // directly under the layer.
    EXPECT_EQ(level->getSpriteExt("b"), innerB) << "an earlier sibling's subtree first";
    // The outer "a" has the right name but is no Shelf; the search goes on past it to the one
    // under "b".
    EXPECT_EQ(Level::findFirstByName<Shelf>(layer.get(), "a"), innerA) << "another class hides nothing";
    EXPECT_EQ(level->getSpriteExt("c"), nullptr);
    // The only node below this root is named "b", so a match could come only from the root itself.
    EXPECT_EQ(Level::findFirstByName<SpriteExt>(a, "a"), nullptr) << "the root is not tested";
}

TEST_F(LevelTest, ResettingTheSelectionUnselectsTheObject)
{
    Object::registerLuaClass(m_state.get());
    // Resetting with nothing selected is allowed and leaves the selection null.
    level->resetSelectedObject();
    EXPECT_EQ(level->getSelectedObject(), nullptr);
    Ovra::SmartPtr<Object> picked(new Object());
    // The object's selected state lives in its controller and is set apart from the level's
    // pointer; the reset has to clear both.
    picked->getController()->setSelectedState(true);
    level->setSelectedObject(picked.get());
    // Stops here if the object was never selected, as the check after the reset would then prove
    // nothing.
    ASSERT_TRUE(picked->isSelected());
    level->resetSelectedObject();
    EXPECT_FALSE(picked->isSelected());
    EXPECT_EQ(level->getSelectedObject(), nullptr);
}

TEST_F(LevelTest, TheHighlightBlinkPulsesWithTheLevelsTick)
{
    // Up to 0.6862745 in 300 ms, back to 0 in 300 ms, without holds and without end.
    const float expected[] = {0.0f, 0.3431373f, 0.6862745f, 0.3431373f, 0.0f, 0.3431373f, 0.6862745f};
    ASSERT_NE(level->getHighlightBlink(), nullptr);
    EXPECT_FLOAT_EQ(level->getHighlightBlink()->getCurrentAlpha(), 0.0f);
    // Six ticks of 150 ms make 900 ms, one and a half pulses of 600 ms. Step 2 is the peak, step 4
    // is back at 0, and steps 5 and 6 rise again, which shows the repeat. Index 0 was checked
    // before the first tick.
    for (int step = 1; step < 7; ++step) {
        level->tick(150);
        EXPECT_NEAR(level->getHighlightBlink()->getCurrentAlpha(), expected[step], 1e-5f) << step;
    }
}

TEST_F(LevelTest, DraggedObjectAndHintsAreHeldUntilReplaced)
{
    Object::registerLuaClass(m_state.get());
    EXPECT_EQ(level->getDraggedObject(), nullptr);
    EXPECT_EQ(level->getHints(), nullptr);
    Ovra::SmartPtr<Object> dragged(new Object());
    level->setDraggedObject(dragged.get());
    Ovra::SmartPtr<Hints> hints(new Hints());
    level->setHints(hints);
    EXPECT_EQ(level->getDraggedObject(), dragged.get());
    EXPECT_EQ(level->getHints(), hints.get());
    // Null is a valid value and ends the drag.
    level->setDraggedObject(nullptr);
    EXPECT_EQ(level->getDraggedObject(), nullptr);
}

TEST_F(LevelTest, TheCurrentEventHasATableOfItsOwnClass)
{
    Event::registerLuaClass(m_state.get());
    EXPECT_EQ(level->getCurrentEvent(), nullptr);
    // Created after its class is registered, so that its table can get the Event metatable
    // compared below.
    auto event = std::make_shared<Event>();
    level->setCurrentEvent(event);
    EXPECT_EQ(level->getCurrentEvent(), event);
    m_state->getGlobal("ev") = event->getLuaObject();
    EXPECT_TRUE(eval("getmetatable(ev) == getClass('Event') and getClass('Event').__parent == getClass('LuaObject')").toBool());
    // Drops the script's reference to the event's table before the test ends.
    run("ev = nil");
}

} // namespace
} // namespace Cuv
