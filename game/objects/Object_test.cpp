// Tests of the game object itself: its defaults and controller, the description (callbacks,
// work position, clickable; the order every object owns is tested with the customers), copies,
// destruction, the Lua class with its "cpp_" pairs, and the tick.
#include "objects/Object.h"

#include "lua/LuaTableRef.h"
#include "objects/ObjectController.h"
#include "scene/SceneHost.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/FakeGameWindow.h"
#include "testing/LevelTesting.h"
#include "testing/TaskTesting.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::LuaVar;
using Ovra::PointF;
using Ovra::SmartPtr;

// Opens the object's fields to the test, counts native clicks and records its task updates.
class ProbeObject : public Object
{
public:
    using Object::m_alwaysLock;
    using Object::m_clickable;
    using Object::m_controller;
    using Object::m_cursorRequest;
    using Object::m_doHighlight;
    using Object::m_highlightSound;
    using Object::m_highlightState;
    using Object::m_highlightTargetAlpha;
    using Object::m_highlightValue;
    using Object::m_obstructs;
    using Object::m_order;
    using Object::m_orderMaxHorizontalSlotCount;
    using Object::m_orderMaxSlotCount;
    using Object::m_selected;
    using Object::m_stock;
    using Object::m_workPos;

    ProbeObject() = default;
    // Only the Object part is copied, so a copy starts with its own zero click count and an empty
    // list of updates.
    ProbeObject(const ProbeObject& other) : Object(other) {}

    bool cpp_onClick() override
    {
        // Answers true where a plain Object answers false, so a test can tell from the result
        // alone which of the two took the click.
        ++nativeClicks;
        return true;
    }
    int updateTasks(int dt) override
    {
        // The time is noted before the call goes on to Object, so the list holds exactly what the
        // caller passed in and the normal task handling still runs.
        taskUpdates.push_back(dt);
        return Object::updateTasks(dt);
    }

    int nativeClicks = 0;
    std::vector<int> taskUpdates;
};

class ObjectTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, because both registrations write into its Lua state.
        ClassBridgeFixture::SetUp();
        Object::registerLuaClass(m_state.get());
        Level::registerLuaClass(m_state.get());
    }
    void TearDown() override
    {
        // Objects still asking for a cursor give it back to the window as they go.
        kept.clear();
        currentLevel = nullptr;
        // The host's function reads the window member, so it is taken away before the window is
        // destroyed. The objects were released above while the window could still answer them.
        Ovra::sceneHost().window = nullptr;
        window.reset();
        ClassBridgeFixture::TearDown();
    }

    // A window that keeps the cursor requests, reached as the application's.
    void useWindow()
    {
        window = std::make_unique<Ovra::FakeGameWindow>(nullptr, false);
        // The window is looked up at each call rather than captured. The function holds the
        // fixture's address, so it must not outlive the fixture; TearDown clears it.
        Ovra::sceneHost().window = [this]() -> Ovra::GameWindow* { return window.get(); };
    }

    // An object kept for the test and handed to scripts as the global name.
    template <typename T = Object> T* make(const char* name = "o")
    {
        SmartPtr<T> object(new T());
        // This reference keeps the object alive once the local pointer is gone, so the raw pointer
        // returned below stays valid until TearDown. A second call with the same name moves the
        // Lua global to the new object, but the earlier one lives on.
        kept.push_back(SmartPtr<Object>(object.get()));
        m_state->getGlobal(name) = object->getLuaObject();
        return object.get();
    }
    // The same, set up from a description given as Lua.
    template <typename T = Object> T* made(const char* desc, const char* name = "o")
    {
        // The object becomes the global before the description is evaluated, so setup works on an
        // object that scripts can already reach.
        T* object = make<T>(name);
        object->setup(eval(desc));
        return object;
    }

    std::vector<SmartPtr<Object>> kept;
    std::unique_ptr<Ovra::FakeGameWindow> window;
};

TEST_F(ObjectTest, FreshObjectHasTheDefaultsAndNoController)
{
    ProbeObject* object = make<ProbeObject>();
    EXPECT_EQ(object->findController(), nullptr);
    EXPECT_EQ(object->m_workPos, PointF{});
    EXPECT_TRUE(object->m_obstructs.empty());
    const DisplayedCounter& stock = object->m_stock;
    EXPECT_EQ(stock.value, 0);
    EXPECT_EQ(stock.displayed, 0);
    EXPECT_TRUE(stock.pending.empty());
    // The lower limit is one above the lowest int, -2147483647, so its negation still fits in an
    // int.
    EXPECT_EQ(stock.minimum, INT_MIN + 1);
    EXPECT_EQ(stock.maximum, INT_MAX);
    EXPECT_FALSE(stock.bounded);
    EXPECT_EQ(object->getStockSprite(), nullptr);
    EXPECT_FALSE(object->m_selected);
    EXPECT_FALSE(object->m_clickable);
    EXPECT_TRUE(object->m_doHighlight);
    EXPECT_FALSE(object->m_cursorRequest.active);
    EXPECT_EQ(object->m_cursorRequest.cursorType, 1);
    // The request names the object it belongs to. The copy test relies on this too, since there
    // the owner has to be the new object.
    EXPECT_EQ(object->m_cursorRequest.owner, object);
    EXPECT_EQ(object->m_highlightState, 0);
    EXPECT_EQ(object->m_highlightValue, 0.0f);
    EXPECT_EQ(object->m_highlightTargetAlpha, 0.0f);
    EXPECT_TRUE(object->m_highlightSound.empty());
    EXPECT_FALSE(object->m_alwaysLock);
    EXPECT_EQ(object->m_order, nullptr);
    EXPECT_EQ(object->m_orderMaxSlotCount, 10);
    EXPECT_EQ(object->m_orderMaxHorizontalSlotCount, 2);
    EXPECT_TRUE(object->isAcceptingTasks());
    EXPECT_TRUE(object->getTasks().empty());
    EXPECT_EQ(object->getTaskSystem(), nullptr);
    EXPECT_EQ(object->getLockable()->getLockCount(), 0);
    // The probe has no Lua class of its own, so its table carries the class table of Object as
    // metatable. The same defaults are now read through the Lua getters, which catches a getter
    // bound to the wrong field.
    EXPECT_TRUE(
        eval("getmetatable(o) == getClass('Object') and o.stock == 0 and o.usesStock == false").toBool());
    EXPECT_TRUE(eval("o.selected == false and o.clickable == false and o.doHighlight == true").toBool());
    EXPECT_TRUE(eval("o.maxStock == 2147483647 and o.displayStock == 0 and o.alwaysLock == false").toBool());
    EXPECT_TRUE(eval("o.highlighted == false and o.isDown == false and o.order == nil").toBool());
}

TEST_F(ObjectTest, FirstUseMakesAControllerWhoseOnlyMemberIsTheObject)
{
    struct Case
    {
        const char* script;
        bool clickable;
        bool selected;
    };
    // Writing false makes a controller just as writing true does: the write counts, not the change
    // of value. The flags are independent, so selecting an object leaves it unclickable.
    const Case cases[] = {
        {"o.clickable = true", true, false},
        {"o.clickable = false", false, false},
        {"o.selected = true", false, true},
        {"o:setup{ clickable = true }", true, false},
        {"o:setup{ clickable = false }", false, false},
    };
    for (const Case& c : cases) {
        // A new object for each case, since a controller left from the case before would hide a
        // script that makes none.
        Object* object = make();
        run(c.script);
        ObjectController* controller = object->findController();
        // Stops the test here on null, because the next checks go through the pointer.
        ASSERT_NE(controller, nullptr) << c.script;
        ASSERT_EQ(controller->getObjects().size(), 1) << c.script;
        EXPECT_EQ(controller->getObjects()[0], object) << c.script;
        EXPECT_EQ(object->isClickable(), c.clickable) << c.script;
        EXPECT_EQ(object->isSelected(), c.selected) << c.script;
        // Once a controller exists, getController hands out that same one instead of making
        // another.
        EXPECT_EQ(object->getController(), controller) << c.script;
    }
    // A description without the key, or with another type, makes none.
    EXPECT_EQ(made("{ x = 3 }")->findController(), nullptr);
    EXPECT_EQ(made("{ clickable = 1 }")->findController(), nullptr);
}

TEST_F(ObjectTest, WorkPositionComesFromTheDescriptionElseFromTheWorldPosition)
{
    struct Case
    {
        const char* desc;
        PointF workPos;
    };
    // Any table given as workPos wins over x and y, even one at the origin, and a coordinate it
    // lacks counts as 0, so { y = 9 } gives (0, 9). A string or a boolean is no position, and the
    // object's own (120, 340) is used. With no position at all the result is (0, 0).
    const Case cases[] = {
        {"{ x = 120, y = 340 }", {120.0f, 340.0f}},
        {"{ x = 120, y = 340, workPos = { x = 0, y = 0 } }", {0.0f, 0.0f}},
        {"{ x = 120, y = 340, workPos = { 5, 6 } }", {5.0f, 6.0f}},
        {"{ x = 120, y = 340, workPos = { y = 9 } }", {0.0f, 9.0f}},
        {"{ x = 120, y = 340, workPos = 'door' }", {120.0f, 340.0f}},
        {"{ x = 120, y = 340, workPos = false }", {120.0f, 340.0f}},
        {"{}", {0.0f, 0.0f}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(made(c.desc)->getWorkPos(), c.workPos) << c.desc;

    // A position set before setup stays.
    Object* object = make();
    object->setWorkPos({7.0f, 8.0f});
    // The description has x and y but no workPos, so for a fresh object the fallback would give
    // (120, 340). The position set by hand must not be overwritten by it.
    object->setup(eval("{ x = 120, y = 340 }"));
    EXPECT_EQ(object->getWorkPos(), (PointF{7.0f, 8.0f}));
}

TEST_F(ObjectTest, DescriptionCallbacksAreCopiedAndTextsEvaluatedOnce)
{
    // The counter rises each time the text 'makeHandler()' is evaluated, not when the handler it
    // returns is called. That is how the test tells evaluation at setup from evaluation at every
    // event.
    run("evaluations = 0 "
        "function makeHandler() evaluations = evaluations + 1 return function() return 'made' end end "
        "named = function() return 'named' end");
    // A function is copied as it is. A text is evaluated as an expression, and its value is kept
    // only if it can be called: 'named' gives a global function and 'function(self) ...' a new
    // one, while '42' gives a number and 'nosuch' gives nil, so those two leave nothing behind.
    Object* object = made("{ onClick = function() return 'fn' end, onMouseUp = 'makeHandler()',"
                          "  onWorkUpdate = 'named', onDragEnd = '42', onMouseDown = 'nosuch',"
                          "  onTaskFinish = 'function(self) return self.name end', name = 'stove' }");
    const LuaVar& table = object->getLuaObject();
    struct Case
    {
        const char* key;
        const char* expected; // nil when nothing was copied
    };
    const Case cases[] = {
        {"onClick", "fn"},      {"onMouseUp", "made"},    {"onWorkUpdate", "named"},
        {"onDragEnd", nullptr}, {"onMouseDown", nullptr}, {"onTaskFinish", "stove"},
    };
    for (const Case& c : cases) {
        // The raw read skips the metatable. An ordinary read would find the class's binding for a
        // missing key and make it look like a copied handler.
        const LuaVar own = table.rawGet(c.key);
        if (!c.expected) {
            EXPECT_TRUE(own.isNil()) << c.key;
            continue;
        }
        ASSERT_TRUE(own.isCallable()) << c.key;
        // The object's table is passed as self, which lets the onTaskFinish text return the name
        // 'stove' from its own object.
        EXPECT_EQ(own.call(table).toString(), Ovra::utf8string(c.expected)) << c.key;
    }
    // Still 1 after the handler has been called above, so the text ran at setup and only its
    // result is kept.
    EXPECT_EQ(eval("evaluations").toNumber(), 1.0);
    // Without an own function the class binding answers.
    EXPECT_TRUE(eval("o:onMouseDown() == false and o.onDragEnd == getClass('Object').onDragEnd").toBool());
}

TEST_F(ObjectTest, ObstructedOffsetsAreReadFromTheDescriptionAndTheSetter)
{
    // An offset can be written by position or by name, and a missing second number counts as 0, so
    // { 2 } becomes (2, 0).
    Object* object = made("{ obstructs = { { 0, 0 }, { x = 1, y = -1 }, { 2 } } }");
    ASSERT_EQ(object->getObstructs().size(), 3);
    EXPECT_EQ(object->getObstructs()[1], (Ovra::PointI{1, -1}));
    EXPECT_EQ(object->getObstructs()[2], (Ovra::PointI{2, 0}));
    // Assigning replaces the list instead of adding to it: three offsets become one.
    run("o.obstructs = { { 4, 5 } }");
    ASSERT_EQ(object->getObstructs().size(), 1);
    EXPECT_EQ(object->getObstructs()[0], (Ovra::PointI{4, 5}));
    // A value that is not a table clears the list rather than leaving the old offsets in place.
    run("o.obstructs = 'none'");
    EXPECT_TRUE(object->getObstructs().empty());
}

TEST_F(ObjectTest, CopyKeepsTheStateAndResetsTheRest)
{
    ProbeObject* source = made<ProbeObject>("{ x = 10, y = 20, workPos = { 5, 6 }, obstructs = { { 1, 2 } },"
                                            "  clickable = true, name = 'stove' }");
    // Value 7, displayed 6, one pending change, limits 0 and 9, bounded. The values set by hand
    // from here on differ from a fresh object's defaults, so each check below can tell a copied
    // field from a reset one.
    source->m_stock = {7, 6, {1}, 0, 9, true};
    source->m_selected = true;
    source->m_doHighlight = false;
    source->m_highlightState = 2;
    source->m_highlightValue = 0.5f;
    source->m_highlightTargetAlpha = 0.3f;
    source->m_highlightSound = "ding";
    source->m_alwaysLock = true;
    source->m_orderMaxSlotCount = 4;
    source->m_orderMaxHorizontalSlotCount = 3;
    source->setCursorTypeIndex(4);
    source->setAcceptingTasks(false);

    // The copy is not added to the kept objects; this local pointer owns it, and it is gone before
    // TearDown runs.
    const SmartPtr<ProbeObject> copy(new ProbeObject(*source));
    EXPECT_EQ(copy->getName(), Ovra::utf8string("stove"));
    EXPECT_EQ(copy->getGroundX(), 10.0f);
    EXPECT_EQ(copy->m_workPos, (PointF{5.0f, 6.0f}));
    ASSERT_EQ(copy->m_obstructs.size(), 1);
    EXPECT_EQ(copy->m_obstructs[0], (Ovra::PointI{1, 2}));
    EXPECT_EQ(copy->m_stock.value, 7);
    EXPECT_EQ(copy->m_stock.displayed, 6);
    EXPECT_EQ(copy->m_stock.minimum, 0);
    EXPECT_EQ(copy->m_stock.maximum, 9);
    EXPECT_TRUE(copy->m_stock.bounded);
    EXPECT_TRUE(copy->m_selected);
    EXPECT_TRUE(copy->m_clickable);
    EXPECT_FALSE(copy->m_doHighlight);
    EXPECT_EQ(copy->m_highlightState, 2);
    EXPECT_EQ(copy->m_highlightValue, 0.5f);
    EXPECT_EQ(copy->m_highlightTargetAlpha, 0.3f);
    EXPECT_EQ(copy->m_highlightSound, Ovra::utf8string("ding"));

    // Not copied: the pending changes, controller, count sprite, order, lock flag, cursor
    // type and order sizes; and the actor is a new one.
    EXPECT_TRUE(copy->m_stock.pending.empty());
    // The source does have a controller, made when its description set clickable. The copy takes
    // over the clickable flag but not the membership.
    EXPECT_EQ(copy->findController(), nullptr);
    EXPECT_EQ(copy->getStockSprite(), nullptr);
    EXPECT_EQ(copy->m_order, nullptr);
    EXPECT_FALSE(copy->m_alwaysLock);
    EXPECT_EQ(copy->m_cursorRequest.cursorType, 1);
    EXPECT_FALSE(copy->m_cursorRequest.active);
    // An owner copied along with the rest would still point at the source, and the copy would ask
    // for its cursor in the source's name.
    EXPECT_EQ(copy->m_cursorRequest.owner, copy.get());
    EXPECT_EQ(copy->m_orderMaxSlotCount, 10);
    EXPECT_EQ(copy->m_orderMaxHorizontalSlotCount, 2);
    EXPECT_TRUE(copy->isAcceptingTasks());
    // Each object has its own lockable, so the two are told apart when one of them is locked.
    EXPECT_NE(copy->getLockable(), source->getLockable());

    // The copy has its own Lua table of the same class, and the copied work position can be read
    // through it.
    m_state->getGlobal("c") = copy->getLuaObject();
    EXPECT_TRUE(eval("c ~= o and getmetatable(c) == getClass('Object') and c.workPos.x == 5").toBool());
}

TEST_F(ObjectTest, LuaClassHasEveryNameOfTheObjectAndTheActor)
{
    struct Names
    {
        const char* table;
        std::vector<const char*> names;
    };
    // Properties and methods live in different tables of the class: reads go through __getters,
    // writes through __setters. Many names are in both, but workTarget is listed only for reading
    // and cursorType only for writing.
    const Names lists[] = {
        {"__getters",
         {"workPos", "workTarget", "selected", "clickable", "doHighlight", "highlighted", "isDown", "stock",
          "maxStock", "displayStock", "usesStock", "pendingWorkTaskCount", "pendingWorkTaskWithCount",
          "alwaysLock", "highlightTargetAlpha", "order"}},
        {"__setters",
         {"acceptingTasks", "selected", "isInside", "clickable", "doHighlight", "workPos", "positionLock",
          "obstructs", "highlighted", "isDown", "highlightSound", "stock", "maxStock", "cursorType",
          "alwaysLock", "highlightTargetAlpha", "orderMaxSlotCount", "orderMaxHorizontalSlotCount"}},
        {"",
         {"acceptsTask",
          "onTaskAssigned",
          "onTaskStart",
          "default_onTaskUpdate",
          "onTaskFinishing",
          "onTaskFinished",
          "onTaskCancel",
          "cancelTasks",
          "onCreate",
          "onLink",
          "onMouseDown",
          "onMouseUp",
          "onMouseEnter",
          "onMouseLeave",
          "onClick",
          "cpp_onClick",
          "onMessageClick",
          "acceptsDrop",
          "onObjectDrop",
          "onDragStart",
          "onDragUpdate",
          "onDragEnd",
          "cpp_onWorkStart",
          "onWorkStart",
          "default_onWorkUpdate",
          "cpp_onWorkFinish",
          "onWorkFinish",
          "cpp_onWorkCancel",
          "onWorkCancel",
          "cpp_onWorkClick",
          "onWorkClick",
          "cpp_getWorkCharacter",
          "handleTrigger",
          "updateAppearance",
          "calcMessagePosition",
          "incStock",
          "decStock",
          "incDisplayStock",
          "decDisplayStock",
          "resetStock",
          "onStockChange",
          "createOrder",
          "updateOrderOverhead"}},
    };
    for (const Names& list : lists) {
        for (const char* name : list.names) {
            // Builds a Lua test such as type(rawget(getClass('Object').__getters, 'stock')) ==
            // 'function'. A list without a table name looks in the class table itself. The raw
            // read makes sure the name is bound there and not found through a metatable.
            const std::string where = *list.table
                                          ? "rawget(getClass('Object')." + std::string(list.table) + ", '"
                                          : "rawget(getClass('Object'), '";
            const std::string test = "type(" + where + name + "')) == 'function'";
            EXPECT_TRUE(eval(test.c_str()).toBool()) << list.table << " " << name;
        }
    }
    // Getters only where the list has none: the order sizes are written, never read.
    EXPECT_TRUE(eval("rawget(getClass('Object').__getters, 'orderMaxSlotCount') == nil").toBool());
    // Scripts can read order, as the list above requires, but cannot assign it.
    EXPECT_TRUE(eval("rawget(getClass('Object').__setters, 'order') == nil").toBool());
}

TEST_F(ObjectTest, ScriptOverridesStillReachTheNativeBehaviourUnderTheCppName)
{
    // Each pair is one bound function under both names.
    const char* const pairs[] = {"onClick", "onWorkStart", "onWorkFinish", "onWorkCancel", "onWorkClick"};
    for (const char* name : pairs) {
        // For onClick the text reads getClass('Object').onClick == getClass('Object').cpp_onClick.
        // Lua compares functions by identity, so binding the same native method twice as separate
        // functions would fail here.
        const std::string test =
            "getClass('Object')." + std::string(name) + " == getClass('Object').cpp_" + name;
        EXPECT_TRUE(eval(test.c_str()).toBool()) << name;
    }
    // Two names stand outside the pairs: the work character is asked for under its cpp_ name, and
    // the class leaves onWorkUpdate nil, having default_onWorkUpdate instead.
    EXPECT_TRUE(
        eval("getClass('Object').cpp_getWorkCharacter ~= nil and getClass('Object').onWorkUpdate == nil")
            .toBool());

    // A subclass's own click is what self:cpp_onClick() reaches from a script's onClick.
    ProbeObject* object = make<ProbeObject>();
    // The function is stored in the object's own table and hides the class's onClick there.
    // Calling self:onClick() inside it would call itself again, so the native click needs its
    // second name.
    run("scriptClicks = 0 "
        "function o:onClick() scriptClicks = scriptClicks + 1 return self:cpp_onClick() end");
    const LuaVar answer = Ovra::LuaTableRef(object->getLuaObject(), "onClick").callMethod();
    EXPECT_TRUE(answer.toBool());
    // The bound function calls the virtual method, so the click arrives in the probe and not in
    // Object; the true returned above comes from there as well.
    EXPECT_EQ(object->nativeClicks, 1);
    EXPECT_EQ(eval("scriptClicks").toNumber(), 1.0);

    // A plain object's click is not taken.
    make("plain");
    EXPECT_TRUE(eval("plain:onClick() == false and plain:cpp_onClick() == false").toBool());
}

TEST_F(ObjectTest, DestructionTakesListedBalloonsOutOfTheTreeAndGivesBackTheCursor)
{
    // The window has to be in place before the object asks for its cursor, or there would be
    // nothing to count the request.
    useWindow();
    // These pointers keep the balloons alive after they leave the tree, so their state can still
    // be read at the end.
    const SmartPtr<SpriteExt> parent(new SpriteExt());
    const SmartPtr<SpriteExt> first(new SpriteExt());
    const SmartPtr<SpriteExt> second(new SpriteExt());
    const SmartPtr<SpriteExt> unlisted(new SpriteExt());
    for (const SmartPtr<SpriteExt>& balloon : {first, second, unlisted})
        parent->adoptChild(balloon.get());
    m_state->getGlobal("first") = first->getLuaObject();
    m_state->getGlobal("second") = second->getLuaObject();

    // Not made with make(), whose kept reference would hold the object alive past the assignment
    // of null below.
    SmartPtr<Object> object(new Object());
    m_state->getGlobal("o") = object->getLuaObject();
    // The list mixes positions and a named key, and holds a number and a text that destruction has
    // to pass over. Clickable and highlighted together make the object request its cursor.
    run("o.messageDialogs = { first, 5, talk = second, 'text' } o.clickable = true o.highlighted = true");
    EXPECT_EQ(window->getCursorRequestCount(1), 1);
    // Drops the last native reference. The Lua global does not keep the object alive.
    object = nullptr;

    EXPECT_TRUE(first->isObsolete());
    EXPECT_TRUE(second->isObsolete());
    // It hangs under the same parent as the others but is not in messageDialogs, so it stays.
    EXPECT_FALSE(unlisted->isObsolete());
    EXPECT_EQ(window->getCursorRequestCount(1), 0);
    // The Lua table outlives the object, and the mark tells scripts that still hold it that the
    // native side is gone.
    EXPECT_TRUE(eval("o.__deleted == true").toBool());
}

TEST_F(ObjectTest, CursorIsRequestedWhileClickableAndHoveredOrPressed)
{
    useWindow();
    Object* object = make();
    struct Change
    {
        const char* script;
        int hand;
        int wait;
    };
    // The steps run on one object, each from the state the last one left. Pressing while hovered
    // keeps a single request, and a new cursor type moves it from one count to the other.
    // Releasing drops it, because pressed had replaced hovered and neither is left. A type set
    // while there is no request asks for nothing, and losing clickable withdraws the request
    // though the object is still hovered.
    const Change changes[] = {
        {"o.highlighted = true", 0, 0}, // not clickable yet
        {"o.clickable = true", 1, 0},    {"o.isDown = true", 1, 0},      {"o.cursorType = 'wait'", 0, 1},
        {"o.cursorType = 'Wait'", 0, 1}, {"o.cursorType = 4", 0, 1},     {"o.isDown = false", 0, 0},
        {"o.cursorType = 'hand'", 0, 0}, {"o.highlighted = true", 1, 0}, {"o.clickable = false", 0, 0},
    };
    for (const Change& change : changes) {
        run(change.script);
        EXPECT_EQ(window->getCursorRequestCount(1), change.hand) << change.script;
        EXPECT_EQ(window->getCursorRequestCount(4), change.wait) << change.script;
    }
    // One number holds both conditions, so state 2 reads as pressed and not as highlighted.
    object->setHighlightState(2);
    EXPECT_TRUE(eval("o.isDown and not o.highlighted").toBool());
}

TEST_F(ObjectTest, TickRunsTheObjectsOwnTasksWithTheSameTime)
{
    ProbeObject* object = make<ProbeObject>();
    object->tick(16);
    object->tick(40);
    EXPECT_EQ(object->taskUpdates, (std::vector<int>{16, 40}));
    // The qualified call goes past both overrides, so nothing is recorded. With no tasks to spend
    // it on, the whole time comes back: 25 for 25.
    EXPECT_EQ(object->Actor::updateTasks(25), 25);
}

} // namespace
} // namespace Cuv
