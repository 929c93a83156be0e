// Tests of the level core with the game's own parts, which the level holds by the bases of
// world/: the event and the trigger timetable, the task system, the hero and the objects it
// selects and drags; the clock, the duration, the layers and the tree collections.
#include "world/Level.h"

#include "actors/Character.h"
#include "level/Event.h"
#include "level/events/TriggerSystem.h"
#include "lua/ObjectFactory.h"
#include "modifiers/ModifierBlink.h"
#include "objects/Object.h"
#include "objects/ObjectController.h"
#include "objects/TaskSystem.h"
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

// Runs a level together with the game's own parts against a live Lua state. Every test starts with
// a new TestLevel, and tests register the Lua classes of further parts before making them. They
// then check the C++ getters and, where scripts can see the part, the Lua globals as well. Tests
// that build parts from descriptions lend the scene host a local factory and take it back at their
// end.
class LevelCorePartsTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        // Comes after the base SetUp because it works on the fixture's m_state.
        Level::registerLuaClass(m_state.get());
        level = Ovra::SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
    }
    void TearDown() override
    {
        Level::unloadCurrentLevel();
        level = nullptr;
        // The base goes last, so the level and what it holds are let go while the base fixture is
        // still up.
        ClassBridgeFixture::TearDown();
    }

    Ovra::SmartPtr<Testing::TestLevel> level;
};

class CountingEvent : public Event
{
public:
    // Sums the time the level hands over. The base update is not called, so nothing else of the
    // event runs.
    void update(int dt) override { advanced += dt; }
    int advanced = 0;
};

TEST_F(LevelCorePartsTest, ResettingTheSelectionUnselectsTheObject)
{
    Object::registerLuaClass(m_state.get());
    // Covers the empty selection, where there is no object and so no controller to tell.
    level->resetSelectedObject();
    EXPECT_EQ(level->getSelectedObject(), nullptr);
    Ovra::SmartPtr<Object> picked(new Object());
    picked->getController()->setSelectedState(true);
    level->setSelectedObject(picked.get());
    // The object must be selected at this point, or the false after the reset would prove nothing.
    ASSERT_TRUE(picked->isSelected());
    level->resetSelectedObject();
    EXPECT_FALSE(picked->isSelected());
    EXPECT_EQ(level->getSelectedObject(), nullptr);
}

TEST_F(LevelCorePartsTest, DraggedObjectAndHintsAreHeldUntilReplaced)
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
    // Null is a valid argument here and ends the drag.
    level->setDraggedObject(nullptr);
    EXPECT_EQ(level->getDraggedObject(), nullptr);
}

TEST_F(LevelCorePartsTest, TheCurrentEventHasATableOfItsOwnClass)
{
    Event::registerLuaClass(m_state.get());
    EXPECT_EQ(level->getCurrentEvent(), nullptr);
    auto event = std::make_shared<Event>();
    level->setCurrentEvent(event);
    EXPECT_EQ(level->getCurrentEvent(), event);
    // Published as a global so that the expression below can reach the event's metatable.
    m_state->getGlobal("ev") = event->getLuaObject();
    EXPECT_TRUE(
        eval("getmetatable(ev) == getClass('Event') and getClass('Event').__parent == getClass('LuaObject')")
            .toBool());
    // Lets go of the event's table, which the global would otherwise keep in use after the test.
    run("ev = nil");
}

TEST_F(LevelCorePartsTest, TheDurationIsTheCloseDelayAfterTheLastTriggerAndAtLeastOne)
{
    struct Case
    {
        float closeDelay;
        bool triggers;
        int duration;
    };
    TriggerSystem::registerLuaClass(m_state.get());
    // With a trigger system the delay counts from its last fire time, which is -1 when it has no
    // triggers: -1 + 5000 = 4999. Without one the delay stands alone. Results below 1, such as -1
    // + 0 and -300, become 1.
    for (const Case& c : {Case{0, false, 1}, Case{0, true, 1}, Case{5000, false, 5000},
                          Case{5000, true, 4999}, Case{-300, false, 1}}) {
        level->values["closeDelay"] = c.closeDelay;
        level->setTriggerSystem(c.triggers ? Ovra::SmartPtr<TriggerSystem>(new TriggerSystem()) : nullptr);
        level->computeLevelDuration();
        EXPECT_EQ(level->getLevelDuration(), c.duration) << c.closeDelay << " " << c.triggers;
    }
}

TEST_F(LevelCorePartsTest, TheClockRunsWithAPlayerWhileTheLevelAddsTimeAndItsTimerIsOn)
{
    Event::registerLuaClass(m_state.get());
    TaskSystem::registerLuaClass(m_state.get());
    Testing::ScopedPlayerApp app;
    // The flags set up one level; clock and eventTime are the totals expected after a single tick
    // of 100.
    struct Case
    {
        const char* what;
        bool timerActive;
        bool story;
        bool player;
        float clock;
        int eventTime;
    };
    // Each row after the first changes one condition. Any of the three changes holds the clock at
    // 0, but only the story also stops the event. The row without a player has to stay last, since
    // dropPlayer acts on the app that the rows share.
    const Case cases[] = {
        {"running", true, false, true, 150, 100},
        {"timer off: the event still runs", false, false, true, 0, 100},
        {"story: only the task system and the blink", true, true, true, 0, 0},
        {"no player: no clock", true, false, false, 0, 100},
    };
    for (const Case& c : cases) {
        // A new level for each row starts the clock and the blink from the beginning again.
        Ovra::SmartPtr<Testing::TestLevel> fresh(new Testing::TestLevel());
        // The multiplier turns the tick of 100 into the 150 of the first row, while the event
        // receives the plain 100.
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
    // The global still refers to the last row's task system; clearing it lets Lua drop that table
    // before teardown.
    run("taskSystem = nil");
}

TEST_F(LevelCorePartsTest, TheHeroAndEventGlobalsFollowWhatWasSetOrMade)
{
    Event::registerLuaClass(m_state.get());
    Character::registerLuaClass(m_state.get());
    Ovra::ObjectFactory factory(m_state.get());
    factory.registerSharedFactory("Event", std::make_shared<Event::_Factory>());
    factory.registerSharedFactory("Timer", std::make_shared<Timer::_Factory>());
    // The callback holds the local factory by reference, so it must be taken off the host before
    // this function returns.
    Ovra::sceneHost().objectFactory = [&factory] { return &factory; };

    Ovra::SmartPtr<Character> hero(new Character());
    level->setHero(hero);
    EXPECT_TRUE(eval("hero ~= nil").toBool());
    // A null hero must clear the global too, or scripts would go on using the old character.
    level->setHero(nullptr);
    EXPECT_TRUE(eval("hero == nil").toBool());

    EXPECT_NE(level->createEvent(eval("{ class = 'Event' }")), nullptr);
    EXPECT_TRUE(eval("event ~= nil and getmetatable(event) == getClass('Event')").toBool());
    // The factory can make a Timer, but it is no Event. The call gives null, and the earlier event
    // and its global are gone as well, not kept.
    EXPECT_EQ(level->createEvent(eval("{ class = 'Timer' }")), nullptr);
    EXPECT_EQ(level->getCurrentEvent(), nullptr);
    EXPECT_TRUE(eval("event == nil").toBool());
    Ovra::sceneHost().objectFactory = nullptr;
}

TEST_F(LevelCorePartsTest, LayersAreMadeInIndexOrderAndTheSystemLayerTakesTheTriggers)
{
    TriggerSystem::registerLuaClass(m_state.get());
    level->createLayers(3);
    ASSERT_EQ(level->getLayers().size(), 3);
    int index = 0;
    // Walks the children and the layer list side by side: the tag of each child is its index in
    // both.
    for (Ovra::GameNode* child = level->getFirstChild(); child; child = child->getSibling(), ++index) {
        EXPECT_EQ(child, level->getLayers()[index].get());
        EXPECT_EQ(child->getTag(), index);
    }
    // The loop alone would pass with too few children, so their number is checked separately.
    EXPECT_EQ(index, 3);
    const Ovra::SmartPtr<TriggerSystem> triggers(new TriggerSystem());
    // Set while there is no system layer yet, so the test shows that the layer adopts a trigger
    // system that was there before it.
    level->setTriggerSystem(triggers);
    level->setSystemLayer(level->getLayers()[2]);
    EXPECT_EQ(triggers->getParent(), level->getLayers()[2].get());
    EXPECT_EQ(triggers->getName(), "TRIGGERSYSTEM");

    // The extra reference keeps the layer alive after the level drops it, so its obsolete mark can
    // still be read.
    const Ovra::SmartPtr<Layer> old = level->getLayers()[0];
    // Zero makes no new layers but still retires the old ones, and the system layer, which was one
    // of them, is forgotten.
    level->createLayers(0);
    EXPECT_TRUE(old->isObsolete());
    EXPECT_TRUE(level->getLayers().empty());
    EXPECT_EQ(level->getSystemLayer(), nullptr);
}

TEST_F(LevelCorePartsTest, PartsMadeFromDescriptionsKeepOnlyWhatIsOfTheirClass)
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
    // A second HUD replaces the first, which is marked obsolete; the local pointer keeps it
    // readable.
    const Ovra::SmartPtr<Ovra::Sprite> second = level->createHud(eval("{ class = 'Sprite' }"));
    EXPECT_TRUE(first->isObsolete());
    EXPECT_EQ(level->getHud(), second.get());

    EXPECT_NE(level->createView(eval("{ class = 'View' }")), nullptr);
    // A Sprite is no View, so the result is null, and the view made just before is dropped with
    // it.
    EXPECT_EQ(level->createView(eval("{ class = 'Sprite' }")), nullptr);
    EXPECT_EQ(level->getView(), nullptr);
    EXPECT_NE(level->createTriggerSystem(eval("{ class = 'TriggerSystem' }")), nullptr);
    // A system without triggers answers -1, the value behind the 4999 in the duration test.
    EXPECT_EQ(level->getTriggerSystem()->getLastFireTime(), -1);
    EXPECT_EQ(level->createTriggerSystem(eval("{ class = 'Sprite' }")), nullptr);

    // The Sprite is left out, so two descriptions give one area, at index 0.
    level->createAreas(eval("{ { class = 'Area' }, { class = 'Sprite' } }"));
    EXPECT_EQ(level->getAreaCount(), 1);
    const Ovra::SmartPtr<Area> area(level->getArea(0));
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(level->removeAreas());
    EXPECT_TRUE(area->isObsolete());
    EXPECT_EQ(level->getAreaCount(), 0);
    Ovra::sceneHost().objectFactory = nullptr;
}

TEST_F(LevelCorePartsTest, TreeCollectionsWalkParentsFirstAndSkipObsoleteSubtrees)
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
    // Only gone is marked. hidden keeps its own state, so its absence below shows that the walk
    // skips the whole subtree.
    gone->setObsolete(true);
    root->addChild(b);
    b->addChild(d);
    b->getLuaObject()["upgradeGroup"] = "oven";
    d->getLuaObject()["upgradeGroup"] = "oven";
    hidden->getLuaObject()["upgradeGroup"] = "oven";
    // A number instead of a string, for the last check: the group name is not compared after
    // conversion.
    c->getLuaObject()["upgradeGroup"] = 1;

    Ovra::OvVector<Object*> objects;
    // The result is the number collected: a, c and d. A Character counts as an Object, while b is
    // passed over but its child d is still reached.
    EXPECT_EQ(Level::collectOfClass<Object>(root.get(), objects), 3);
    EXPECT_EQ(objects[0], a.get());
    EXPECT_EQ(objects[1], c.get()) << "characters inside objects are collected too";
    EXPECT_EQ(objects[2], d.get());
    Ovra::OvVector<Character*> characters;
    EXPECT_EQ(Level::collectOfClass<Character>(root.get(), characters), 1);
    Ovra::OvVector<SpriteExt*> oven;
    // b comes before its child d, and a match does not stop the walk from going deeper.
    EXPECT_EQ(Level::collectUpgradeGroup(root.get(), oven, "oven"), 2);
    EXPECT_EQ(oven[0], b.get());
    EXPECT_EQ(oven[1], d.get());
    Ovra::OvVector<SpriteExt*> one;
    EXPECT_EQ(Level::collectUpgradeGroup(root.get(), one, "1"), 0) << "the number 1 is not the text 1";
}

TEST_F(LevelCorePartsTest, EventsAreCastFromSharedObjects)
{
    Event::registerLuaClass(m_state.get());
    Timer::registerLuaClass(m_state.get());
    const std::shared_ptr<Ovra::BaseObject> event = std::make_shared<Event>();
    const std::shared_ptr<Ovra::BaseObject> timer = std::make_shared<Timer>();
    // The addresses are compared, so the cast must give the same event and not a copy.
    EXPECT_EQ(dynamicCastToEvent(event).get(), event.get());
    EXPECT_EQ(dynamicCastToEvent(timer), nullptr);
    EXPECT_EQ(dynamicCastToEvent(nullptr), nullptr);
}

} // namespace
} // namespace Cuv
