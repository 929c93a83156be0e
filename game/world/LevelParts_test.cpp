// Tests of the level core with stand-ins for the parts it reaches through the bases and
// interfaces of world/: the event, the trigger timetable, the task system, and the objects
// (pointer targets and their groups) it hovers, clicks, selects and drags. The game's own
// parts are tried in level/LevelCoreParts_test.cpp and level/LevelInput_test.cpp.
#include "world/Level.h"

#include "input/InputMessages.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"
#include "world/LevelEvent.h"
#include "world/LevelTaskSystem.h"
#include "world/LevelTriggers.h"
#include "world/PointerTarget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// Every call a group hears, as a word, in order.
class NotedGroup : public iPointerGroup
{
public:
    SpriteExt* getPrimary() const override { return primary; }
    // The setters note a different word for each argument, so a test can tell from the text which
    // state was asked for.
    void setClickable(bool clickable) override { note(clickable ? "clickable" : "unclickable"); }
    void setSelectedState(bool selected) override { note(selected ? "selected" : "unselected"); }
    void setHighlightState(int state) override { note("highlight" + std::to_string(state)); }
    // The three calls that can be taken pass on note's answer, so a group takes just the call
    // whose word is in takes.
    bool callOnMouseDown() override { return note("down"); }
    bool callOnMouseUp() override { return note("up"); }
    bool callOnClick() override { return note("click"); }
    void callOnMouseEnter(SpriteExt* dragged) override { note(dragged ? "enter dragging" : "enter"); }
    void callOnMouseLeave(SpriteExt* dragged) override { note(dragged ? "leave dragging" : "leave"); }
    void callOnDragUpdate(float x, float y) override
    {
        // The fractions are cut off, which keeps the expected texts short.
        note("drag " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    }

    bool note(const std::string& word)
    {
        heard.push_back(word);
        // With takes left empty no noted word matches, so by default the group hears everything
        // and takes nothing.
        return word == takes;
    }
    std::string said() const
    {
        // Joins the words with single spaces in the order heard; a group that heard nothing gives
        // the empty text.
        std::string text;
        for (const std::string& word : heard)
            text += (text.empty() ? "" : " ") + word;
        return text;
    }

    SpriteExt* primary = nullptr;
    std::string takes;
    // Grows until a test clears it, so tests empty it before a step they want to look at alone.
    std::vector<std::string> heard;
};

// An object as the level core sees it: hit everywhere, of a group of its own unless joined.
class StandInObject : public SpriteExt, public iPointerTarget
{
public:
    // The group points back at the object and group points into it, so neither outlives the
    // object. An object joined to another's group depends on that other one in the same way.
    StandInObject() { ownGroup.primary = this; }
    bool isClickable() const override { return clickable; }
    iPointerGroup* getPointerGroup() override { return group; }
    // Being hit everywhere leaves the order on the layer and clickable to decide which object the
    // pointer finds; the coordinates do not matter.
    bool isInside(float, float) const override { return true; }

    bool clickable = true;
    NotedGroup ownGroup;
    NotedGroup* group = &ownGroup;
};

class StandInEvent : public LevelEvent
{
public:
    StandInEvent() { setLuaClass("LuaObject"); }
    void update(int dt) override { updated += dt; }
    // Counts the move and, as the count is then above 0, answers that it was handled.
    bool handleMouseMoved(float, float, bool) override { return ++moves > 0; }

    int updated = 0;
    int moves = 0;
};

class StandInTriggers : public LevelTriggers
{
public:
    int getLastFireTime() const override { return lastFireTime; }
    // Starts at -1, a value the duration test also uses as a case of its own.
    int lastFireTime = -1;
};

class StandInTasks : public LevelTaskSystem
{
public:
    // Adds the time up, so a test can check the total over several frames.
    void tick(int elapsedMs) override { ticked += elapsedMs; }
    void skipAnimations(bool onlyAutoSkippable) override { skips.push_back(onlyAutoSkippable); }
    // Null until a test names an object, which leaves the choice to the pointer.
    SmartPtr<SpriteExt> getTasksMouseOverObject() const override { return named; }
    bool clickRunningTasks(float, float) override
    {
        // Counted before the answer, so clicks the tasks let pass show up too.
        ++clicks;
        return takesClicks;
    }

    int ticked = 0;
    std::vector<bool> skips;
    SmartPtr<SpriteExt> named;
    int clicks = 0;
    bool takesClicks = false;
};

class LevelPartsTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        // The class is registered before the level is made, and the level before the script below,
        // which reaches it through the global "level".
        Level::registerLuaClass(m_state.get());
        level = SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        layer = SmartPtr<SpriteExt>(new SpriteExt());
        level->setGameLayer(layer);
        tasks = SmartPtr<StandInTasks>(new StandInTasks());
        level->setTaskSystem(tasks);
        // The level's script takes nothing and notes nothing: the objects' groups answer.
        run("for _, hook in ipairs({ 'onMouseDown', 'onMouseUp', 'onClick' }) do\n"
            "  level[hook] = function() return false end\n"
            "end");
    }
    void TearDown() override
    {
        // The current level is unloaded first, then the fixture's references are dropped, and last
        // the base fixture goes.
        Level::unloadCurrentLevel();
        level = nullptr;
        layer = nullptr;
        tasks = nullptr;
        ClassBridgeFixture::TearDown();
    }
    StandInObject* addObject()
    {
        auto* object = new StandInObject();
        // The layer keeps the object alive, so the plain pointer returned is good as long as the
        // object stays on the layer.
        layer->addChild(SmartPtr<SpriteExt>(object));
        return object;
    }
    bool release(float x, float y)
    {
        // The release names the left button, while move below passes 0 for no button.
        const Ovra::MouseMessageData mouse(x, y, Ovra::MouseLeft, false);
        return level->onMouseLeftUp(&mouse);
    }
    bool move(float x, float y)
    {
        const Ovra::MouseMessageData mouse(x, y, 0, false);
        return level->onMouseMoved(&mouse);
    }

    SmartPtr<Testing::TestLevel> level;
    SmartPtr<SpriteExt> layer;
    SmartPtr<StandInTasks> tasks;
};

TEST_F(LevelPartsTest, TheFrameStepsTheTasksAndTheEventThroughTheirBases)
{
    const auto event = std::make_shared<StandInEvent>();
    level->setCurrentEvent(event);
    level->tick(40);
    EXPECT_EQ(tasks->ticked, 40);
    EXPECT_EQ(event->updated, 40);
    // In story mode the tick of 10 takes the tasks from 40 to 50, while the event stays at 40.
    level->startStory(false, false);
    level->tick(10);
    EXPECT_EQ(tasks->ticked, 50) << "the tasks' animations run in story mode";
    EXPECT_EQ(event->updated, 40) << "the event only while the level adds time";
    level->finishTaskAnimations();
    // A single entry of false: the call was made once and was not limited to animations that skip
    // by themselves.
    EXPECT_EQ(tasks->skips, std::vector<bool>{false});
    EXPECT_EQ(level->getCurrentEvent<StandInEvent>(), event);
    m_state->getGlobal("ev") = event->getLuaObject();
    EXPECT_TRUE(eval("ev ~= nil and level.event == ev").toBool());
    // Drops the script's hold on the event before the level lets go of it.
    run("ev = nil");
    level->setCurrentEvent(nullptr);
    EXPECT_TRUE(eval("level.event == nil").toBool());
}

TEST_F(LevelPartsTest, TheDurationEndsAtTheTriggersLastFireTime)
{
    struct Case
    {
        float closeDelay;
        int lastFireTime;
        bool triggers;
        int duration;
    };
    // The duration is the last fire time plus the close delay, and at least 1: 60000 + 2000 gives
    // 62000, -1 + 2000 gives 1999, and 0 + 0 is raised to 1. Without triggers the delay stands
    // alone.
    const Case cases[] = {{2000, 60000, true, 62000},
                          {2000, -1, true, 1999},
                          {0, 0, true, 1},
                          {500, 0, false, 500},
                          {0, 0, false, 1}};
    for (const Case& c : cases) {
        level->values["closeDelay"] = c.closeDelay;
        SmartPtr<StandInTriggers> triggers;
        if (c.triggers) {
            triggers = SmartPtr<StandInTriggers>(new StandInTriggers());
            triggers->lastFireTime = c.lastFireTime;
        }
        // Passing null also takes away the triggers of the case before, which the last two rows
        // depend on.
        level->setTriggerSystem(triggers);
        level->computeLevelDuration();
        EXPECT_EQ(level->getLevelDuration(), c.duration) << c.closeDelay << " " << c.lastFireTime;
    }
}

TEST_F(LevelPartsTest, OnlyPointerTargetsAreSelectedOrDragged)
{
    StandInObject* object = addObject();
    const SmartPtr<SpriteExt> plain(new SpriteExt());
    // A plain sprite has no pointer group to speak to, so the level ignores it here and in the
    // dragging below.
    level->setSelectedObject(plain.get());
    EXPECT_EQ(level->getSelectedObject<SpriteExt>(), nullptr) << "a sprite that is no object";
    level->setSelectedObject(object);
    EXPECT_EQ(level->getSelectedObject<StandInObject>(), object);
    level->resetSelectedObject();
    // The one word heard comes from the reset; selecting the object noted nothing.
    EXPECT_EQ(object->ownGroup.said(), "unselected");
    EXPECT_EQ(level->getSelectedObject<SpriteExt>(), nullptr);

    level->setDraggedObject(plain.get());
    EXPECT_EQ(level->getDraggedObject<SpriteExt>(), nullptr);
    level->setDraggedObject(object);
    EXPECT_EQ(level->getDraggedObject<StandInObject>(), object);
    // Removes the "unselected" from above, so that the text below holds the move alone.
    object->ownGroup.heard.clear();
    move(7, 8);
    // The order matters: the drag is reported first, then the object under the pointer is entered,
    // with the dragged sprite passed along, and highlighted.
    EXPECT_EQ(object->ownGroup.said(), "drag 0,0 enter dragging highlight1")
        << "no grid: the drag is at (0, 0)";
}

TEST_F(LevelPartsTest, ThePointerReachesObjectsThroughTheirGroups)
{
    StandInObject* lower = addObject();
    StandInObject* upper = addObject();
    // The object added last is the first to be hit, so making it unclickable lets the pointer
    // through to the lower one.
    upper->clickable = false;
    level->updateMouseOver(1, 1);
    EXPECT_EQ(level->getMouseOverObject<StandInObject>(), lower) << "an unclickable object is passed";
    EXPECT_EQ(lower->ownGroup.said(), "enter highlight1");

    // A joined object speaks through the group's first member and raises no leave or enter.
    upper->clickable = true;
    // Both objects now answer with the same group, whose primary is still the lower one, so the
    // hovered object does not change and no leave or enter is sent.
    upper->group = &lower->ownGroup;
    lower->ownGroup.heard.clear();
    level->updateMouseOver(1, 1);
    EXPECT_EQ(level->getMouseOverObject<StandInObject>(), lower);
    EXPECT_EQ(lower->ownGroup.said(), "");
    // Makes the group take the click, which is what release reports as handled.
    lower->ownGroup.takes = "click";
    EXPECT_TRUE(release(1, 1));
    EXPECT_EQ(lower->ownGroup.said(), "click highlight1");
    // The tasks were asked and let the click pass, as takesClicks is still false.
    EXPECT_EQ(tasks->clicks, 1) << "the running tasks hear the click first";

    tasks->takesClicks = true;
    lower->ownGroup.heard.clear();
    // The release still counts as handled, this time by the tasks, though the group hears nothing.
    EXPECT_TRUE(release(1, 1));
    EXPECT_EQ(lower->ownGroup.said(), "") << "a click a task took reaches no object";

    // A task may name the object under the pointer, whatever the pointer hits.
    const SmartPtr<StandInObject> named(new StandInObject());
    // This object is not on the layer, so only the name given by the tasks can lead the level to
    // it.
    tasks->named = named;
    level->updateMouseOver(1, 1);
    EXPECT_EQ(level->getMouseOverObject<StandInObject>(), named.get());
    // Its group differs from the one hovered before, so this time the enter and the highlight are
    // sent.
    EXPECT_EQ(named->ownGroup.said(), "enter highlight1");
}

} // namespace
} // namespace Cuv
