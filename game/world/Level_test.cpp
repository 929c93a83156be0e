// Tests of the level base: the resource index with its section and "=layer" rules, the plain
// answers subclasses refine, the current level, the counters, the score, the clock and the
// duration, the layers and the tree searches.
#include "world/Level.h"

#include "actors/Character.h"
#include "actors/TaskSystem.h"
#include "level/Event.h"
#include "level/events/TriggerSystem.h"
#include "lua/ObjectFactory.h"
#include "modifiers/ModifierBlink.h"
#include "objects/Object.h"
#include "objects/ObjectController.h"
#include "player/Hints.h"
#include "scene/SceneHost.h"
#include "sprites/Timer.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"
#include "testing/PlayerTesting.h"
#include "world/Area.h"
#include "world/Layer.h"
#include "world/View.h"

#include <gtest/gtest.h>

#include <vector>

namespace Cuv {
namespace {

using Ovra::utf8string;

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
    level->addResource("empty", "=layer");
    level->addResource("tiny", "a=lay");
    struct Case
    {
        const char* name;
        bool allowSection;
        bool found;
    };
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
        Ovra::GameNode::linkAsLastChild(child, parent);
        return child;
    };
    SpriteExt* a = add(layer.get(), new SpriteExt(), "a");
    SpriteExt* innerB = add(a, new Shelf(), "b");
    SpriteExt* b = add(layer.get(), new SpriteExt(), "b");
    SpriteExt* innerA = add(b, new Shelf(), "a");
    SpriteExt* c = add(layer.get(), new SpriteExt(), "c");
    add(c, new Shelf(), "c");
    c->setObsolete(true);

    EXPECT_EQ(level->getSpriteExt("a"), a) << "a parent before its children";
    EXPECT_EQ(level->getSpriteExt("b"), innerB) << "an earlier sibling's subtree first";
    EXPECT_EQ(Level::findFirstByName<Shelf>(layer.get(), "a"), innerA) << "another class hides nothing";
    EXPECT_EQ(level->getSpriteExt("c"), nullptr);
    EXPECT_EQ(Level::findFirstByName<SpriteExt>(a, "a"), nullptr) << "the root is not tested";
}

TEST_F(LevelTest, ResettingTheSelectionUnselectsTheObject)
{
    Object::registerLuaClass(m_state.get());
    level->resetSelectedObject();
    EXPECT_EQ(level->getSelectedObject(), nullptr);
    Ovra::SmartPtr<Object> picked(new Object());
    picked->getController()->setSelectedState(true);
    level->setSelectedObject(picked.get());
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
    level->setDraggedObject(nullptr);
    EXPECT_EQ(level->getDraggedObject(), nullptr);
}

TEST_F(LevelTest, TheCurrentEventHasATableOfItsOwnClass)
{
    Event::registerLuaClass(m_state.get());
    EXPECT_EQ(level->getCurrentEvent(), nullptr);
    auto event = std::make_shared<Event>();
    level->setCurrentEvent(event);
    EXPECT_EQ(level->getCurrentEvent(), event);
    m_state->getGlobal("ev") = event->getLuaObject();
    EXPECT_TRUE(
        eval("getmetatable(ev) == getClass('Event') and getClass('Event').__parent == getClass('LuaObject')")
            .toBool());
    run("ev = nil");
}

TEST_F(LevelTest, ASecondLevelUnloadsTheFirstAndTakesTheGlobal)
{
    EXPECT_EQ(currentLevel.get(), level.get());
    EXPECT_TRUE(eval("level == nil").toBool() == false);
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
    const Case cases[] = {
        {"iid", 1, true, {true, true, true}},
        {"d", -1, false, {false}},
        {"di", 0, true, {false, true}},
        {"idd", -1, false, {true, false, false}},
    };
    for (const Case& c : cases) {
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
    level->addScore(-50, false);
    EXPECT_EQ(level->getScore().value, 0);
    EXPECT_EQ(level->getScore().displayed, 30);
    ASSERT_EQ(level->getScore().pending.size(), 1);
    EXPECT_EQ(level->getScore().pending[0], -50);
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

TEST_F(LevelTest, TheDurationIsTheCloseDelayAfterTheLastTriggerAndAtLeastOne)
{
    struct Case
    {
        float closeDelay;
        bool triggers;
        int duration;
    };
    TriggerSystem::registerLuaClass(m_state.get());
    for (const Case& c : {Case{0, false, 1}, Case{0, true, 1}, Case{5000, false, 5000},
                          Case{5000, true, 4999}, Case{-300, false, 1}}) {
        level->values["closeDelay"] = c.closeDelay;
        level->setTriggerSystem(c.triggers ? Ovra::SmartPtr<TriggerSystem>(new TriggerSystem()) : nullptr);
        level->computeLevelDuration();
        EXPECT_EQ(level->getLevelDuration(), c.duration) << c.closeDelay << " " << c.triggers;
    }
}

class CountingEvent : public Event
{
public:
    void update(int dt) override { advanced += dt; }
    int advanced = 0;
};

TEST_F(LevelTest, TheClockRunsWithAPlayerWhileTheLevelAddsTimeAndItsTimerIsOn)
{
    Event::registerLuaClass(m_state.get());
    TaskSystem::registerLuaClass(m_state.get());
    Testing::ScopedPlayerApp app;
    struct Case
    {
        const char* what;
        bool timerActive;
        bool story;
        bool player;
        float clock;
        int eventTime;
    };
    const Case cases[] = {
        {"running", true, false, true, 150, 100},
        {"timer off: the event still runs", false, false, true, 0, 100},
        {"story: only the task system and the blink", true, true, true, 0, 0},
        {"no player: no clock", true, false, false, 0, 100},
    };
    for (const Case& c : cases) {
        Ovra::SmartPtr<Testing::TestLevel> fresh(new Testing::TestLevel());
        fresh->values["levelTimeSpeedMultiplier"] = 1.5f;
        auto event = std::make_shared<CountingEvent>();
        fresh->setCurrentEvent(event);
        fresh->createTaskSystem();
        fresh->setTimerActive(c.timerActive);
        if (c.story)
            fresh->startStory(false, false);
        if (!c.player)
            app.dropPlayer();
        fresh->tick(100);
        EXPECT_FLOAT_EQ(fresh->getElapsedTime(), c.clock) << c.what;
        EXPECT_EQ(event->advanced, c.eventTime) << c.what;
        // A third of the way up to 0.6862745: the blink runs in every case.
        EXPECT_NEAR(fresh->getHighlightBlink()->getCurrentAlpha(), 0.2287582f, 1e-5f) << c.what;
        fresh->setCurrentEvent(nullptr);
    }
    Level::unloadCurrentLevel();
    run("taskSystem = nil");
}

TEST_F(LevelTest, TheHeroAndEventGlobalsFollowWhatWasSetOrMade)
{
    Event::registerLuaClass(m_state.get());
    Character::registerLuaClass(m_state.get());
    Ovra::ObjectFactory factory(m_state.get());
    factory.registerSharedFactory("Event", std::make_shared<Event::_Factory>());
    factory.registerSharedFactory("Timer", std::make_shared<Timer::_Factory>());
    Ovra::sceneHost().objectFactory = [&factory] { return &factory; };

    Ovra::SmartPtr<Character> hero(new Character());
    level->setHero(hero);
    EXPECT_TRUE(eval("hero ~= nil").toBool());
    level->setHero(nullptr);
    EXPECT_TRUE(eval("hero == nil").toBool());

    EXPECT_NE(level->createEvent(eval("{ class = 'Event' }")), nullptr);
    EXPECT_TRUE(eval("event ~= nil and getmetatable(event) == getClass('Event')").toBool());
    EXPECT_EQ(level->createEvent(eval("{ class = 'Timer' }")), nullptr);
    EXPECT_EQ(level->getCurrentEvent(), nullptr);
    EXPECT_TRUE(eval("event == nil").toBool());
    Ovra::sceneHost().objectFactory = nullptr;
}

TEST_F(LevelTest, LayersAreMadeInIndexOrderAndTheSystemLayerTakesTheTriggers)
{
    TriggerSystem::registerLuaClass(m_state.get());
    level->createLayers(3);
    ASSERT_EQ(level->getLayers().size(), 3);
    int index = 0;
    for (Ovra::GameNode* child = level->getFirstChild(); child; child = child->getSibling(), ++index) {
        EXPECT_EQ(child, level->getLayers()[index].get());
        EXPECT_EQ(child->getTag(), index);
    }
    EXPECT_EQ(index, 3);
    const Ovra::SmartPtr<TriggerSystem> triggers(new TriggerSystem());
    level->setTriggerSystem(triggers);
    level->setSystemLayer(level->getLayers()[2]);
    EXPECT_EQ(triggers->getParent(), level->getLayers()[2].get());
    EXPECT_EQ(triggers->getName(), "TRIGGERSYSTEM");

    const Ovra::SmartPtr<Layer> old = level->getLayers()[0];
    level->createLayers(0);
    EXPECT_TRUE(old->isObsolete());
    EXPECT_TRUE(level->getLayers().empty());
    EXPECT_EQ(level->getSystemLayer(), nullptr);
}

TEST_F(LevelTest, PartsMadeFromDescriptionsKeepOnlyWhatIsOfTheirClass)
{
    Ovra::ObjectFactory factory(m_state.get());
    factory.registerFactory("Sprite", std::make_shared<Ovra::Sprite::_Factory>());
    factory.registerFactory("Area", std::make_shared<Area::_Factory>());
    factory.registerFactory("View", std::make_shared<View::_Factory>());
    factory.registerFactory("TriggerSystem", std::make_shared<TriggerSystem::_Factory>());
    Ovra::sceneHost().objectFactory = [&factory] { return &factory; };
    const Ovra::SmartPtr<SpriteExt> gui(new SpriteExt());
    level->setGuiLayer(gui);

    const Ovra::SmartPtr<Ovra::Sprite> first = level->createHud(eval("{ class = 'Sprite' }"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getParent(), gui.get());
    const Ovra::SmartPtr<Ovra::Sprite> second = level->createHud(eval("{ class = 'Sprite' }"));
    EXPECT_TRUE(first->isObsolete());
    EXPECT_EQ(level->getHud(), second.get());

    EXPECT_NE(level->createView(eval("{ class = 'View' }")), nullptr);
    EXPECT_EQ(level->createView(eval("{ class = 'Sprite' }")), nullptr);
    EXPECT_EQ(level->getView(), nullptr);
    EXPECT_NE(level->createTriggerSystem(eval("{ class = 'TriggerSystem' }")), nullptr);
    EXPECT_EQ(level->getTriggerSystem()->getLastFireTime(), -1);
    EXPECT_EQ(level->createTriggerSystem(eval("{ class = 'Sprite' }")), nullptr);

    level->createAreas(eval("{ { class = 'Area' }, { class = 'Sprite' } }"));
    EXPECT_EQ(level->getAreaCount(), 1);
    const Ovra::SmartPtr<Area> area(level->getArea(0));
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(level->removeAreas());
    EXPECT_TRUE(area->isObsolete());
    EXPECT_EQ(level->getAreaCount(), 0);
    Ovra::sceneHost().objectFactory = nullptr;
}

TEST_F(LevelTest, TreeCollectionsWalkParentsFirstAndSkipObsoleteSubtrees)
{
    Object::registerLuaClass(m_state.get());
    Character::registerLuaClass(m_state.get());
    // root: a (Object) [ c (Character) ], gone (Object, obsolete) [ hidden (Character) ],
    //       b (SpriteExt, "oven" group) [ d (Object, "oven" group) ]
    Ovra::SmartPtr<SpriteExt> root(new SpriteExt());
    Ovra::SmartPtr<Object> a(new Object());
    Ovra::SmartPtr<Character> c(new Character());
    Ovra::SmartPtr<Object> gone(new Object());
    Ovra::SmartPtr<Character> hidden(new Character());
    Ovra::SmartPtr<SpriteExt> b(new SpriteExt());
    Ovra::SmartPtr<Object> d(new Object());
    root->addChild(a);
    a->addChild(c);
    root->addChild(gone);
    gone->addChild(hidden);
    gone->setObsolete(true);
    root->addChild(b);
    b->addChild(d);
    b->getLuaObject()["upgradeGroup"] = "oven";
    d->getLuaObject()["upgradeGroup"] = "oven";
    hidden->getLuaObject()["upgradeGroup"] = "oven";
    c->getLuaObject()["upgradeGroup"] = 1;

    Ovra::OvVector<Object*> objects;
    EXPECT_EQ(Level::collectOfClass<Object>(root.get(), objects), 3);
    EXPECT_EQ(objects[0], a.get());
    EXPECT_EQ(objects[1], c.get()) << "characters inside objects are collected too";
    EXPECT_EQ(objects[2], d.get());
    Ovra::OvVector<Character*> characters;
    EXPECT_EQ(Level::collectOfClass<Character>(root.get(), characters), 1);
    Ovra::OvVector<SpriteExt*> oven;
    EXPECT_EQ(Level::collectUpgradeGroup(root.get(), oven, "oven"), 2);
    EXPECT_EQ(oven[0], b.get());
    EXPECT_EQ(oven[1], d.get());
    Ovra::OvVector<SpriteExt*> one;
    EXPECT_EQ(Level::collectUpgradeGroup(root.get(), one, "1"), 0) << "the number 1 is not the text 1";
}

TEST_F(LevelTest, ASpriteIsReadFromItsTableAndOtherValuesLeaveTheOutputAlone)
{
    Object::registerLuaClass(m_state.get());
    Ovra::SmartPtr<SpriteExt> sprite(new SpriteExt());
    SpriteExt* out = nullptr;
    EXPECT_TRUE(toSpriteExt(sprite->getLuaObject(), out));
    EXPECT_EQ(out, sprite.get());

    Ovra::SmartPtr<Ovra::GameNode> node(new Ovra::GameNode("plain"));
    EXPECT_FALSE(toSpriteExt(node->getLuaObject(), out));
    EXPECT_EQ(out, nullptr);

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

TEST_F(LevelTest, EventsAreCastFromSharedObjects)
{
    Event::registerLuaClass(m_state.get());
    Timer::registerLuaClass(m_state.get());
    const std::shared_ptr<Ovra::BaseObject> event = std::make_shared<Event>();
    const std::shared_ptr<Ovra::BaseObject> timer = std::make_shared<Timer>();
    EXPECT_EQ(dynamicCastToEvent(event).get(), event.get());
    EXPECT_EQ(dynamicCastToEvent(timer), nullptr);
    EXPECT_EQ(dynamicCastToEvent(nullptr), nullptr);
}

} // namespace
} // namespace Cuv
