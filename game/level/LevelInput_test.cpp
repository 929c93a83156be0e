// Tests of the level's pointer routing: the object under the pointer (topmost, clickable,
// named by a task, one per controller), presses and clicks through tasks, the event, the
// level's script and the object's, the selection, triggers and the icon section. The level
// core's routing (world/LevelInput.cpp) is tried here, with the game's own objects, tasks and
// event behind the interfaces it reaches them through.
#include "world/Level.h"

#include "level/Event.h"
#include "objects/Object.h"
#include "objects/ObjectController.h"
#include "objects/Task.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"
#include "testing/TaskTesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;
using Ovra::utf8string;

// An object hit inside its own rectangle, which may join another's controller.
class BoxObject : public Object
{
public:
    BoxObject(float left, float top, float right, float bottom)
        : m_left(left), m_top(top), m_right(right), m_bottom(bottom)
    {
        // An object has to be clickable to come under the pointer, so each box starts that way.
        storeClickable(true);
    }
    bool isInside(float x, float y) const override
    {
        // Half-open: the left and top edges belong to the box, the right and bottom edges do not.
        // Boxes from 0 to 10 and from 10 to 20 share no point, and x = 10 hits only the second.
        return x >= m_left && x < m_right && y >= m_top && y < m_bottom;
    }
    void joinControllerOf(BoxObject& other)
    {
        // The result is dropped on purpose; the call makes sure that other has its controller
        // before the pointer is copied.
        other.getController();
        m_controller = other.m_controller;
        // Sharing the pointer is not enough: the controller must list this object as well, or
        // state set through it would not arrive here. other was there first and stays the object
        // whose scripts are called.
        m_controller->addObject(this);
    }

private:
    float m_left, m_top, m_right, m_bottom;
};

// A sprite hit inside its rectangle: the HUD's event icon.
class BoxSprite : public SpriteExt
{
public:
    explicit BoxSprite(float right) : m_right(right) {}
    // One bound serves both axes, so the icon is a square from the origin, with the same half-open
    // edges as BoxObject.
    bool isInside(float x, float y) const override { return x >= 0 && x < m_right && y >= 0 && y < m_right; }

private:
    float m_right;
};

// A task with fixed answers: whether it takes clicks, and which object it names for the pointer,
// null for none. The count tells a task that declined a click from one that was never asked.
class ScriptedTask : public Task
{
public:
    ScriptedTask(bool takesClick, Object* mouseOver) : m_takesClick(takesClick), m_mouseOver(mouseOver) {}
    bool click(float, float) override
    {
        ++clicks;
        return m_takesClick;
    }
    SmartPtr<Object> getMouseOverObject() const override { return SmartPtr<Object>(m_mouseOver); }
    int clicks = 0;

private:
    bool m_takesClick;
    // Not owned. The object has to stay alive elsewhere, here in the game layer, for as long as
    // the task can be asked.
    Object* m_mouseOver;
};

// Opens m_hud to the tests, so a bare sprite can serve as the HUD without a factory or a
// description.
class RoutingLevel : public Testing::TestLevel
{
public:
    void setHud(const SmartPtr<Ovra::Sprite>& hud) { m_hud = hud; }
};

// Records commands and senders in step: the entry at one index of both lists belongs to the same
// call. The base handler is not called.
class CommandScene : public Ovra::Scene
{
public:
    using Scene::Scene;
    void handleCommand(const utf8string& command, Ovra::GameNode* sender) override
    {
        commands.push_back(command.bytes());
        senders.push_back(sender);
    }
    std::vector<std::string> commands;
    std::vector<Ovra::GameNode*> senders;
};

class LevelInputTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Level::registerLuaClass(m_state.get());
        Object::registerLuaClass(m_state.get());
        Event::registerLuaClass(m_state.get());
        level = SmartPtr<RoutingLevel>(new RoutingLevel());
        layer = SmartPtr<SpriteExt>(new SpriteExt());
        // The pointer search works on this layer; objects added below it by addObject can be
        // found.
        level->setGameLayer(layer);
        tasks = SmartPtr<Testing::FakeTaskSystem>(new Testing::FakeTaskSystem());
        level->setTaskSystem(tasks);
        // Every callback notes itself with the object's name; none takes anything unless
        // the test says so.
        run("log = {}\n"
            "function note(text) log[#log + 1] = text end\n"
            "function nameOf(o) return o and o.name or 'nil' end\n"
            "for _, hook in ipairs({ 'onMouseDown', 'onMouseUp', 'onClick' }) do\n"
            "  level[hook] = function(self, o) note('level ' .. hook .. ' ' .. nameOf(o)) return take == "
            "'level ' .. hook end\n"
            "end");
    }
    void TearDown() override
    {
        // Drops the Lua references, above all scripted, which still names the table of an object
        // or event, before those are released.
        run("log = nil note = nil nameOf = nil take = nil scripted = nil");
        Level::unloadCurrentLevel();
        // These are bare pointers, so the list is emptied before the tree that owns the objects
        // goes away.
        objects.clear();
        level = nullptr;
        tasks = nullptr;
        layer = nullptr;
        event = nullptr;
        ClassBridgeFixture::TearDown();
    }

    // An object under the parent (the game layer when none) whose script notes its pointer
    // callbacks; its onMouseDown / onClick / onMouseUp take the event when "take" names it.
    BoxObject* addObject(const char* name, float left, float top, float right, float bottom,
                         Ovra::GameNode* parent = nullptr)
    {
        // The parent owns the object through the SmartPtr made below. The bare pointer returned to
        // the test is valid while the object stays in the tree.
        auto* object = new BoxObject(left, top, right, bottom);
        object->setName(name);
        (parent ? parent : layer.get())->addChild(SmartPtr<Object>(object));
        objects.push_back(object);
        // One global is reused for every object, which does no harm: the hooks work on self, not
        // on scripted. They read take when they run, so a test can choose later which hook answers
        // true.
        m_state->getGlobal("scripted") = object->getLuaObject();
        run("for _, hook in ipairs({ 'onMouseDown', 'onMouseUp', 'onClick', 'onMouseEnter', 'onMouseLeave' "
            "}) do\n"
            "  scripted[hook] = function(self) note(self.name .. ' ' .. hook) return take == self.name .. ' "
            "' .. hook end\n"
            "end");
        return object;
    }
    // An event whose pointer hooks note themselves; "take" names the one that takes it.
    void addEvent()
    {
        event = std::make_shared<Event>();
        level->setCurrentEvent(event);
        m_state->getGlobal("scripted") = event->getLuaObject();
        run("for _, hook in ipairs({ 'onMouseDown', 'onMouseUp', 'onGuiIconClick' }) do\n"
            "  scripted[hook] = function(self) note('event ' .. hook) return take == 'event ' .. hook end\n"
            "end\n"
            "function scripted:onClick(o) note('event onClick ' .. nameOf(o)) return take == 'event onClick' "
            "end");
    }
    // Returns the notes joined by commas and empties the log, so each call covers what happened
    // since the one before. Tests also call it just to throw away notes of their preparation.
    std::string logText()
    {
        std::string text = eval("table.concat(log, ', ')").toString().bytes();
        run("log = {}");
        return text;
    }
    // The message carries the left button, so even a plain move made with it counts as a move with
    // the button down.
    static Ovra::MouseMessageData at(float x, float y)
    {
        return Ovra::MouseMessageData(x, y, Ovra::MouseLeft, false);
    }
    bool move(float x, float y)
    {
        const Ovra::MouseMessageData mouse = at(x, y);
        return level->onMouseMoved(&mouse);
    }
    bool press(float x, float y)
    {
        const Ovra::MouseMessageData mouse = at(x, y);
        return level->onMouseLeftDown(&mouse);
    }
    bool release(float x, float y)
    {
        const Ovra::MouseMessageData mouse = at(x, y);
        return level->onMouseLeftUp(&mouse);
    }

    SmartPtr<RoutingLevel> level;
    SmartPtr<SpriteExt> layer;
    SmartPtr<Testing::FakeTaskSystem> tasks;
    std::shared_ptr<Event> event;
    std::vector<BoxObject*> objects;
};

TEST_F(LevelInputTest, OneControllerRaisesNoLeaveOrEnter)
{
    BoxObject* left = addObject("left", 0, 0, 10, 10);
    BoxObject* right = addObject("right", 10, 0, 20, 10);
    // From here on left and right share a controller, so crossing from one box to the other is no
    // change of target.
    right->joinControllerOf(*left);
    BoxObject* other = addObject("other", 20, 0, 30, 10);

    move(5, 5);
    EXPECT_EQ(level->getMouseOverObject(), left);
    EXPECT_EQ(logText(), "left onMouseEnter");
    // The states seen in these tests are 0 for none, 1 for hovered and 2 for pressed.
    EXPECT_EQ(right->getHighlightState(), 1) << "the whole controller lights up";
    move(15, 5);
    EXPECT_EQ(level->getMouseOverObject(), left) << "the same controller keeps the first object";
    EXPECT_EQ(logText(), "");
    move(25, 5);
    EXPECT_EQ(level->getMouseOverObject(), other);
    // The old object hears its leave before the new one hears its enter.
    EXPECT_EQ(logText(), "left onMouseLeave, other onMouseEnter");
    EXPECT_EQ(left->getHighlightState(), 0);
    EXPECT_EQ(right->getHighlightState(), 0);
    EXPECT_EQ(other->getHighlightState(), 1);
    move(50, 50);
    EXPECT_EQ(level->getMouseOverObject(), nullptr);
    EXPECT_EQ(logText(), "other onMouseLeave");
}

// The input handler gathers its listeners by walking the scene's nodes: the level must be one.
TEST_F(LevelInputTest, TheLevelIsFoundAsAnInputListenerInTheNodeTree)
{
    // Asked through the node type, as the input handler would. The listener base may lie at
    // another address inside the level, so the cast brings both sides of the comparison to one
    // type.
    Ovra::GameNode* node = level.get();
    EXPECT_EQ(node->getInputListener(), static_cast<Ovra::iInputListener*>(level.get()));
}

TEST_F(LevelInputTest, TheTopmostClickableVisibleObjectIsUnderThePointer)
{
    BoxObject* lower = addObject("lower", 0, 0, 100, 100);
    BoxObject* upper = addObject("upper", 0, 0, 50, 50);
    BoxObject* child = addObject("child", 0, 0, 20, 20, lower);
    struct Case
    {
        float x, y;
        std::function<void()> change;
        Object* expected;
    };
    // Changes pile up, so the rows must keep their order. Row four hides upper, which uncovers
    // child; row five makes child unclickable, which leaves lower. In row seven upper is visible
    // but not clickable and lower is hidden, so nothing is found.
    const Case cases[] = {
        {30, 30, [] {}, upper},
        {70, 70, [] {}, lower},
        // Children come before their node, but a later sibling's subtree before both.
        {10, 10, [] {}, upper},
        {10, 10, [&] { upper->setVisible(false); }, child},
        {10, 10, [&] { child->storeClickable(false); }, lower},
        {30, 30,
         [&] {
             // Visible again but not clickable: such an object does not block the one below it.
             upper->setVisible(true);
             upper->storeClickable(false);
         },
         lower},
        {10, 10, [&] { lower->setVisible(false); }, nullptr},
        {200, 200, [&] { lower->setVisible(true); }, nullptr},
    };
    for (const Case& c : cases) {
        c.change();
        move(c.x, c.y);
        EXPECT_EQ(level->getMouseOverObject(), c.expected) << c.x << "," << c.y;
    }
    // The last row left the pointer over nothing, so it is moved back onto lower, now also to
    // compare the sprite under the mouse and the script's property.
    move(70, 70);
    EXPECT_EQ(level->getSpriteUnderMouse(), lower);
    EXPECT_TRUE(eval("level.mouseOverObject.name == 'lower'").toBool());
}

TEST_F(LevelInputTest, ARunningTaskNamesTheMouseOverObject)
{
    addObject("under", 0, 0, 100, 100);
    BoxObject* named = addObject("named", 200, 200, 210, 210);
    // The first task names no object, so the search must go on to the second.
    tasks->addRunning(std::make_shared<ScriptedTask>(false, nullptr));
    tasks->addRunning(std::make_shared<ScriptedTask>(false, named));
    // The point lies inside under and outside named, so only the task can bring named up.
    move(50, 50);
    EXPECT_EQ(level->getMouseOverObject(), named);
    EXPECT_TRUE(eval("level.mouseOverObject.name == 'named'").toBool());
}

TEST_F(LevelInputTest, AClickTakenByATaskSkipsTheScriptsButStillRefreshesAndReleases)
{
    BoxObject* pot = addObject("pot", 0, 0, 10, 10);
    auto taking = std::make_shared<ScriptedTask>(true, nullptr);
    auto later = std::make_shared<ScriptedTask>(false, nullptr);
    tasks->addRunning(taking);
    tasks->addRunning(later);
    move(5, 5);
    press(5, 5);
    EXPECT_EQ(level->getMouseDownObject(), pot);
    EXPECT_EQ(pot->getHighlightState(), 2);
    // Throws away the notes of the hover and the press; the log below is that of the release
    // alone.
    logText();
    EXPECT_TRUE(release(5, 5));
    EXPECT_EQ(taking->clicks, 1);
    EXPECT_EQ(later->clicks, 1) << "every running task hears the click";
    EXPECT_EQ(logText(), "") << "neither onClick nor onMouseUp";
    EXPECT_EQ(level->getMouseDownObject(), nullptr);
    EXPECT_EQ(pot->getHighlightState(), 1) << "released under the pointer: hovered again";
}

TEST_F(LevelInputTest, PressAndClickGoThroughEventLevelAndObjectInOrder)
{
    addEvent();
    BoxObject* pot = addObject("pot", 0, 0, 10, 10);
    BoxObject* lid = addObject("lid", 20, 0, 30, 10);
    lid->joinControllerOf(*pot);
    // The pointer is over lid, yet the logs name pot: the controller lid joined has pot as its
    // first object.
    move(25, 5);
    logText();
    EXPECT_FALSE(press(25, 5));
    EXPECT_EQ(logText(), "event onMouseDown, level onMouseDown pot, pot onMouseDown")
        << "the primary object speaks";
    // False because take is nil: every hook was asked and none took the click.
    EXPECT_FALSE(release(25, 5));
    EXPECT_EQ(logText(),
              "event onClick pot, level onClick pot, pot onClick, level onMouseUp pot, pot onMouseUp, "
              "event onMouseUp");
    EXPECT_EQ(pot->getHighlightState(), 1) << "still hovered through its controller";

    // Each one that takes the click ends the chain.
    struct Case
    {
        const char* take;
        const char* log;
    };
    // Each log ends with the hook that took the event. The last row shows that a mouse-up can be
    // taken too, after all click hooks declined; pot and the event then hear no mouse-up.
    const Case cases[] = {
        {"event onClick", "event onClick pot"},
        {"level onClick", "event onClick pot, level onClick pot"},
        {"pot onClick", "event onClick pot, level onClick pot, pot onClick"},
        {"level onMouseUp", "event onClick pot, level onClick pot, pot onClick, level onMouseUp pot"},
    };
    for (const Case& c : cases) {
        press(5, 5);
        logText();
        // The part after the press is what counts, so take is set here and cleared again before
        // the next row's press.
        run(("take = '" + std::string(c.take) + "'").c_str());
        EXPECT_TRUE(release(5, 5)) << c.take;
        EXPECT_EQ(logText(), c.log) << c.take;
        run("take = nil");
    }

    // An object that is not clickable gets no click, only the mouse-up.
    press(5, 5);
    logText();
    // Changed between press and release. pot is still the pressed object and hears the mouse-up,
    // but no click hook runs, not even the event's. The refresh after the release no longer finds
    // pot, which gives the leave at the end.
    pot->storeClickable(false);
    release(5, 5);
    EXPECT_EQ(logText(), "level onMouseUp pot, pot onMouseUp, event onMouseUp, pot onMouseLeave");

    // Nothing under the pointer: the level hears of the press and the release with nil.
    move(100, 100);
    logText();
    press(100, 100);
    release(100, 100);
    // No object was pressed, so the click hooks are missing from the log.
    EXPECT_EQ(logText(), "event onMouseDown, level onMouseDown nil, level onMouseUp nil, event onMouseUp");
}

TEST_F(LevelInputTest, APressTakenByTheEventStillSetsTheMouseDownObject)
{
    addEvent();
    BoxObject* pot = addObject("pot", 0, 0, 10, 10);
    move(5, 5);
    logText();
    // The event stops the press before the level's and pot's hooks, but the pressed object must be
    // recorded all the same.
    run("take = 'event onMouseDown'");
    EXPECT_TRUE(press(5, 5));
    EXPECT_EQ(logText(), "event onMouseDown");
    EXPECT_EQ(level->getMouseDownObject(), pot);
    EXPECT_TRUE(eval("level.mouseDownObject.name == 'pot'").toBool());
    run("take = nil");
    // With take cleared, the release runs the full click chain, which it can do because the press
    // recorded pot.
    release(5, 5);
    EXPECT_EQ(logText(),
              "event onClick pot, level onClick pot, pot onClick, level onMouseUp pot, pot onMouseUp, "
              "event onMouseUp");
}

TEST_F(LevelInputTest, MovesReachTheDraggedObjectTheScriptAndTheEvent)
{
    addEvent();
    BoxObject* pot = addObject("pot", 0, 0, 10, 10);
    BoxObject* lid = addObject("lid", 20, 0, 30, 10);
    lid->joinControllerOf(*pot);
    m_state->getGlobal("scripted") = pot->getLuaObject();
    run("function scripted:onDragUpdate(x, y) note('drag ' .. x .. ' ' .. y) end\n"
        "function level:onMouseMoved(x, y) note('level moved ' .. x .. ' ' .. y) return true end");
    // addEvent gives the event no move hook, so one is added through this global; the last line of
    // the test clears it.
    m_state->getGlobal("event") = event->getLuaObject();
    run("function event:onMouseMoved(x, y, down) note('event moved ' .. tostring(down)) return take == "
        "'move' end");
    level->setDraggedObject(lid);
    EXPECT_FALSE(move(5, 6)) << "the level script's answer is ignored";
    EXPECT_EQ(logText(), "drag 0 0, pot onMouseEnter, level moved 5 6, event moved true")
        << "without a grid the drag is at (0, 0); the controller's first object hears it";
    run("take = 'move'");
    // Button code 0 means that no button is held, which reaches the event's hook as false.
    const Ovra::MouseMessageData up(7, 8, 0, false);
    // The pointer is still on pot, so the log has no second enter. The result is true because the
    // event's hook now takes the move.
    EXPECT_TRUE(level->onMouseMoved(&up));
    EXPECT_EQ(logText(), "drag 0 0, level moved 7 8, event moved false");
    run("event = nil");
}

TEST_F(LevelInputTest, StartingAStoryRefreshesTheMouseOverObject)
{
    addObject("pot", 0, 0, 10, 10);
    // No further move follows, so the leave in the log can come only from the refresh that
    // startStory makes.
    move(5, 5);
    EXPECT_NE(level->getMouseOverObject(), nullptr);
    // No input handler: the pointer is off the field, as before the first move.
    level->startStory(false, false);
    EXPECT_EQ(level->getMouseOverObject(), nullptr);
    EXPECT_EQ(logText(), "pot onMouseEnter, pot onMouseLeave");
}

TEST_F(LevelInputTest, APausedLevelClearsTheMouseOverObject)
{
    BoxObject* pot = addObject("pot", 0, 0, 10, 10);
    move(5, 5);
    logText();
    level->incPaused();
    // The same point as before: the pointer has not left pot, but while the level is paused the
    // move clears the hover and pot hears a leave.
    move(5, 5);
    EXPECT_EQ(level->getMouseOverObject(), nullptr);
    EXPECT_EQ(level->getSpriteUnderMouse(), nullptr);
    EXPECT_EQ(pot->getHighlightState(), 0);
    EXPECT_EQ(logText(), "pot onMouseLeave");
    // Balances the incPaused above; the same move then finds pot again.
    level->decPaused();
    move(5, 5);
    EXPECT_EQ(level->getMouseOverObject(), pot);
}

TEST_F(LevelInputTest, AHiddenGameLayerTakesNothingAndChangesNothing)
{
    addEvent();
    addObject("pot", 0, 0, 10, 10);
    // The event is no part of this layer, yet it hears nothing either: the handlers stop before
    // any script is called.
    layer->setVisible(false);
    const Ovra::MouseMessageData mouse = at(5, 5);
    EXPECT_FALSE(move(5, 5));
    EXPECT_FALSE(press(5, 5));
    EXPECT_FALSE(release(5, 5));
    EXPECT_FALSE(level->onMouseRightDown(&mouse));
    EXPECT_EQ(level->getMouseOverObject(), nullptr);
    EXPECT_EQ(logText(), "");
    layer->setVisible(true);
    EXPECT_FALSE(level->onMouseRightDown(&mouse)) << "never handled";
    // With the layer visible the right press still answers false, but it now refreshes the object
    // under the pointer.
    EXPECT_NE(level->getMouseOverObject(), nullptr);
}

TEST_F(LevelInputTest, AnUntakenClickOnTheEventIconReachesTheEvent)
{
    addEvent();
    // There was no press before this, so only the mouse-up hooks run.
    release(5, 5);
    EXPECT_EQ(logText(), "level onMouseUp nil, event onMouseUp") << "no HUD: no icon test";

    SmartPtr<SpriteExt> hud(new SpriteExt());
    level->setHud(hud);
    release(5, 5);
    EXPECT_EQ(logText(), "level onMouseUp nil, event onMouseUp") << "a HUD without the icon";

    // The icon goes below a panel, so it has to be found by name deeper in the HUD and not just
    // among its direct children.
    SmartPtr<SpriteExt> panel(new SpriteExt());
    hud->addChild(panel);
    SmartPtr<BoxSprite> icon(new BoxSprite(10));
    icon->setName("EVENT_ICON");
    panel->addChild(icon);
    EXPECT_FALSE(release(5, 5));
    EXPECT_EQ(logText(), "level onMouseUp nil, event onMouseUp, event onGuiIconClick");
    release(50, 50);
    EXPECT_EQ(logText(), "level onMouseUp nil, event onMouseUp") << "off the icon";
    // A mouse-up taken by the event ends the chain before the icon is tested.
    run("take = 'event onMouseUp'");
    release(5, 5);
    EXPECT_EQ(logText(), "level onMouseUp nil, event onMouseUp");
    run("take = 'event onGuiIconClick'");
    EXPECT_TRUE(release(5, 5));
    EXPECT_EQ(logText(), "level onMouseUp nil, event onMouseUp, event onGuiIconClick");
}

TEST_F(LevelInputTest, SelectionOperations)
{
    BoxObject* pot = addObject("pot", 0, 0, 10, 10);
    BoxObject* lid = addObject("lid", 20, 0, 30, 10);
    lid->joinControllerOf(*pot);
    m_state->getGlobal("scripted") = lid->getLuaObject();
    // Assigning an object's table from Lua must select the native object behind it.
    run("level.selectedObject = scripted");
    EXPECT_EQ(level->getSelectedObject(), lid);
    EXPECT_TRUE(eval("level.selectedObject.name == 'lid'").toBool());
    run("level.selectedObject = 5");
    EXPECT_EQ(level->getSelectedObject(), nullptr) << "no object clears it";

    // Set on the controller that pot and lid share, so resetting the selection of lid has to reach
    // pot as well.
    pot->getController()->setSelectedState(true);
    pot->getController()->setClickable(false);
    level->setSelectedObject(lid);
    run("level:resetSelectedObject()");
    EXPECT_EQ(level->getSelectedObject(), nullptr);
    EXPECT_FALSE(pot->isSelected());
    EXPECT_FALSE(lid->isClickable()) << "reset leaves clickability alone";

    // Both objects are still unclickable from the first half, so the true answers below show that
    // cancel restores what reset left alone.
    pot->getController()->setSelectedState(true);
    level->setSelectedObject(lid);
    run("level:cancelSelectedObject()");
    EXPECT_EQ(level->getSelectedObject(), nullptr);
    EXPECT_FALSE(lid->isSelected());
    EXPECT_TRUE(pot->isClickable());
    EXPECT_TRUE(lid->isClickable());
    // Both calls must also work with nothing selected.
    run("level:cancelSelectedObject() level:resetSelectedObject()");
}

TEST_F(LevelInputTest, NextLevelReachesTheCurrentScene)
{
    auto manager =
        std::make_shared<Ovra::SceneManager>(SmartPtr<Ovra::GameNode>(), nullptr, m_state.get(), nullptr);
    SmartPtr<CommandScene> scene(new CommandScene(manager.get()));
    manager->addScene(SmartPtr<Ovra::Scene>(scene.get()), "game");
    manager->gotoScene("game");
    // A run of length 0 comes before the check, so the scene is current without any time passing.
    manager->run(0);
    ASSERT_EQ(manager->getCurrentScene(), scene.get());

    // The trigger answers false even though the scene receives the command.
    EXPECT_TRUE(eval("level:handleTrigger('nextLevel', {}) == false").toBool());
    EXPECT_FALSE(level->handleTrigger("other", Ovra::LuaVar()));
    // A single entry shows that "other" sent nothing. It is an assertion because the next line
    // reads senders at index 0.
    ASSERT_EQ(scene->commands, std::vector<std::string>{"nextLevel"});
    EXPECT_EQ(scene->senders[0], level.get());
    manager->removeScene(scene.get());
}

TEST_F(LevelInputTest, NativeDefaultsAndTheIconSection)
{
    // The fixture put script hooks on the level; without them the calls below reach the native
    // defaults.
    run("level.onMouseDown = nil level.onMouseUp = nil level.onClick = nil");
    EXPECT_TRUE(
        eval("level:onMouseDown(nil) == false and level:onMouseUp() == false and level:onClick() == false "
             "and level:onObjectDrop() == false and level:onMessageClick('a', 'b', nil) == false")
            .toBool());
    // With no resource section set, the icon section is empty and not a bare "_icons".
    EXPECT_EQ(level->iconSection(), utf8string());
    run("level.resourceSection = 'diner'");
    EXPECT_EQ(level->resourceSection(), utf8string("diner"));
    EXPECT_TRUE(eval("level.iconSection == 'diner_icons'").toBool());
    run("level:addShowObjectKeyword('xmas') level:addShowObjectKeyword('xmas')");
    EXPECT_EQ(level->getShowObjectKeywords().size(), 2) << "no duplicate check";
}

} // namespace
} // namespace Cuv
