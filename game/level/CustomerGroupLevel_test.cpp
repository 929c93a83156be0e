// Tests of a customer group's visit in a game level, which drives its shift and counts its day:
// a small room (an entry queue of two lines, a counter, two tables of three chairs, three exits,
// a hero) whose level script logs every hook, with the program's generator seeded and frames
// stepped by hand: the state change, the counter and table runs, the walks, the dirty tables,
// eating, paying, leaving and the hints; and groups in the bundled room.
#include "customers/CustomerGroup.h"

#include "actors/Customer.h"
#include "actors/ExitTask.h"
#include "actors/LuaTask.h"
#include "actors/Queue.h"
#include "actors/QueuePosition.h"
#include "actors/QueueSpot.h"
#include "actors/QueueTask.h"
#include "actors/WaitTask.h"
#include "actors/WalkToTask.h"
#include "core/Random.h"
#include "customers/Order.h"
#include "customers/OrderBalloon.h"
#include "customers/Step.h"
#include "kitchen/Chair.h"
#include "kitchen/Counter.h"
#include "kitchen/Desk.h"
#include "kitchen/Hero.h"
#include "kitchen/IngredientButton.h"
#include "kitchen/Table.h"
#include "kitchen/Tray.h"
#include "level/CuvLevel.h"
#include "level/Event.h"
#include "level/events/TriggerSystem.h"
#include "media/MediaResources.h"
#include "modifiers/ModifierHost.h"
#include "objects/HintManager.h"
#include "objects/TaskSystem.h"
#include "objects/TasksAnimation.h"
#include "objects/WorkTask.h"
#include "render/Quad.h"
#include "resources/ResourceFactories.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceSection.h"
#include "scene/SceneHost.h"
#include "testing/BundledRoomTesting.h"
#include "testing/HintDialogTesting.h"
#include "testing/PlayerTesting.h"
#include "testing/ShownNodesTesting.h"
#include "testing/SpriteExtChildrenTesting.h"
#include "world/Area.h"
#include "world/Grid.h"
#include "world/Room.h"
#include "world/View.h"

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace Cuv {
namespace {

using Ovra::PointF;
using Ovra::SmartPtr;

// A Lua script describes a small room. Each test builds it through the object factories, adds
// groups to its game layer and steps simulated time until a state is reached. The script's hooks
// append to the Lua table log, so a test can compare the order of hook calls as one string.
// Scripts drive the newest group through the Lua global g, while C++ pointers read back the
// results. A second fixture does the same with the scripts and pictures under data/. Both register
// factories and Lua classes before a level is built, and both clear the global hooks and the level
// again in TearDown.
constexpr const char* RoomScript = R"(
log = {}
function note(text) log[#log + 1] = text end
orderSteps = { { '#pie' } }
testLevel = {
    class = 'CuvLevel', areaId = 1, heroId = 'hero',
    grid = { class = 'Grid', gridWidth = 16, gridHeight = 12, cellWidth = 64, cellHeight = 64 },
    areas = { {
        class = 'Room', name = 'dining', areaId = 1,
        areas = { { x = 0, y = 0, width = 1024, height = 768 } },
        queueIn = 'entry', queueOut = 'counter',
        exitList = { { x = 992, y = 352 }, { x = 992, y = 600 }, { x = 32, y = 700 } },
    } },
    objects = {
        { class = 'Hero', name = 'hero', x = 320, y = 160 },
        { class = 'Counter', name = 'counter', x = 128, y = 224,
          queueDesc = { class = 'Queue', positions = { { { x = 224, y = 320 }, { x = 288, y = 320 },
                                                         { x = 352, y = 320 } } } },
          workPositions = { { x = 128, y = 160 } } },
        { class = 'Desk', name = 'entry', x = 160, y = 480,
          queueDesc = { class = 'Queue', positions = {
              { { x = 224, y = 416 }, { x = 160, y = 416 }, { x = 96, y = 416 } },
              { { x = 224, y = 544 }, { x = 160, y = 544 } } } },
          workPositions = { { x = 288, y = 416 }, { x = 288, y = 544 } } },
        { class = 'Table', name = 'T', x = 640, y = 512, workPos = { x = 640, y = 576 } },
        { class = 'Chair', name = 'T_chair1', x = 576, y = 512, direction = 'right' },
        { class = 'Chair', name = 'T_chair2', x = 704, y = 512, direction = 'left' },
        { class = 'Chair', name = 'T_chair3', x = 640, y = 448, direction = 'down' },
        { class = 'Table', name = 'U', x = 640, y = 256, workPos = { x = 640, y = 320 } },
        { class = 'Chair', name = 'U_chair1', x = 576, y = 256, direction = 'right' },
        { class = 'Chair', name = 'U_chair2', x = 704, y = 256, direction = 'left' },
        { class = 'Chair', name = 'U_chair3', x = 640, y = 192, direction = 'down' },
    },
    view = { class = 'View' },
    values = { thinkTime = 1000, eatTime = 2000, waitAtDirtyTableTime = 3000, moodDropTime = 1000000 },
}
function testLevel:getDifficultyValue(value) return value end
function testLevel:onLevelInitialized()
    self.currentRoom:onLevelInitialized()
    for _, name in ipairs({ 'counter', 'entry', 'T', 'U' }) do self:getObject(name):onLevelInitialized() end
    function taskSystem:onTaskStart() end
    function taskSystem:onTaskFinish() end
    function taskSystem:onTaskCancel() end
end
function testLevel:onProductsInitialized() end
function testLevel:createOrder() return { steps = orderSteps } end
function testLevel:fireTrigger() end
function testLevel:onCustomerGroupStateLeave(group, state) note('leave ' .. state) end
function testLevel:onCustomerGroupStateEnter(group, state) note('enter ' .. state) end
function testLevel:onCustomerGroupStateEntered(group, state) note('entered ' .. state) end
function testLevel:onCustomerGroupStepDone(step, group) note('stepDone ' .. tostring(step ~= nil)) end
local customer = getClass('Customer')
function customer:enterRoom(index, count, position)
    note('enterRoom ' .. self.name .. ' ' .. index .. '/' .. count)
    taskSystem:addTask({ class = 'WalkToTask', actor = self, target = position })
end
function customer:leaveRoom(index, exit) note('leaveRoom ' .. self.name .. ' ' .. index .. ' ' .. exit) end
getClass('CuvCharacter').playIdleAnimation = function() end
)";

// Holds one freshly built room per test. The room's times are fixed by the script: 1000 ms to
// think, 2000 to eat, 3000 to wait at a dirty table. Moods drop after 1000000 ms, far beyond what
// a test runs, so a mood changes by the clock only where a test shortens that timer. The
// customers' leaveRoom hook just logs, so a leaving guest does not walk to an exit here.
class CustomerGroupStatesTest : public Testing::SpriteExtChildrenFixture
{
protected:
    // The order matters: the generator and the factories come first, then the Lua classes, then
    // the script, then the level. The script adds hooks to the tables getClass returns, and
    // createAs needs a factory for the class names in the description.
    void SetUp() override
    {
        SpriteExtChildrenFixture::SetUp();
        players = std::make_unique<Testing::ScopedPlayerApp>();
        createHintManager();
        // A fixed seed makes the random choices, such as the exit a group takes, the same in every
        // run of a test.
        Ovra::setGlobalRandom(std::make_shared<Ovra::Random>(1234, 5));
        Ovra::sceneHost().objectFactory = [this] { return m_factory.get(); };
        Ovra::modifierHost().objectFactory = m_factory.get();
        registerNode<CuvLevel>("CuvLevel");
        registerNode<Grid>("Grid");
        registerNode<Area>("Area");
        registerNode<Room>("Room");
        registerNode<View>("View");
        registerNode<TriggerSystem>("TriggerSystem");
        registerNode<TaskSystem>("TaskSystem");
        registerNode<Object>("Object");
        registerNode<Tray>("Tray");
        registerNode<Desk>("Desk");
        registerNode<Counter>("Counter");
        registerNode<Table>("Table");
        registerNode<Chair>("Chair");
        registerNode<Hero>("Hero");
        registerNode<Customer>("Customer");
        registerNode<CustomerGroup>("CustomerGroup");
        registerShared<Event>("Event");
        registerShared<Queue>("Queue");
        registerShared<Order>("Order");
        registerShared<WorkTask>("WorkTask");
        registerShared<WalkToTask>("WalkToTask");
        registerShared<QueueTask>("QueueTask");
        registerShared<LuaTask>("LuaTask");
        registerShared<TasksAnimation>("TasksAnimation");
        registerShared<WaitTask>("WaitTask");
        // These calls come before RoomScript runs, because the script fetches the Customer class
        // while loading and puts its own enterRoom and leaveRoom on it.
        for (auto registerClass :
             {&CuvLevel::registerLuaClass, &Counter::registerLuaClass, &Table::registerLuaClass,
              &Chair::registerLuaClass, &Tray::registerLuaClass, &TaskSystem::registerLuaClass,
              &QueueSpot::registerLuaClass, &QueuePosition::registerLuaClass, &Customer::registerLuaClass,
              &CustomerGroup::registerLuaClass, &Desk::registerLuaClass})
            registerClass(m_state.get());
        run(RoomScript);
        built = m_factory->createAs<CuvLevel>(eval("testLevel"));
        ASSERT_TRUE(built);
        m_runner->root().adoptChild(built.get());
        // Scripts in the tests reach the level through this global, for example to remove a table
        // or replace one of its methods.
        m_state->getGlobal("level") = built->getLuaObject();
        // Both pointers are borrowed from the level. A missing object or one of another class
        // gives null here, which the assertion below stops on.
        tableT = dynamic_cast<Table*>(built->getObject("T"));
        tableU = dynamic_cast<Table*>(built->getObject("U"));
        ASSERT_TRUE(tableT && tableU);
        // Later tests index T's chairs 0 to 2, so all three T_chair descriptions must have ended
        // up at the table.
        ASSERT_EQ(tableT->getNumChairs(), 3);
    }
    // Undoes SetUp roughly from the inside out: script globals and class hooks, the groups, the
    // level, then the generator and the player, and last the base fixture that owns the Lua state
    // and the factory.
    void TearDown() override
    {
        // The hooks sit on class tables, not on the level, so dropping the level would leave them
        // in place. They are set to nil while the Lua state still exists.
        run("log = nil; note = nil; orderSteps = nil; testLevel = nil; level = nil; g = nil;"
            "getClass('CuvCharacter').playIdleAnimation = nil;"
            "getClass('Customer').enterRoom = nil; getClass('Customer').leaveRoom = nil");
        // The fixture's own references to the groups go before the level they are linked under.
        groups.clear();
        if (built)
            built->setObsolete(true);
        built = nullptr;
        Ovra::sceneHost().renderer = nullptr;
        Level::unloadCurrentLevel();
        resetHintManager();
        Ovra::setGlobalRandom(nullptr);
        players.reset();
        SpriteExtChildrenFixture::TearDown();
    }
    // For classes that live in the scene tree. Tasks, queues, orders and events go through
    // registerShared instead, which uses the factory's separate shared registration.
    template <typename T> void registerNode(const char* name)
    {
        m_factory->registerFactory(name, std::make_shared<typename T::_Factory>());
    }
    template <typename T> void registerShared(const char* name)
    {
        m_factory->registerSharedFactory(name, std::make_shared<typename T::_Factory>());
    }

    // A group of that kind and size made by the factory and linked under the game layer, known
    // to Lua as "g"; its customers stand near the door.
    CustomerGroup* makeGroup(const char* place, int size, const std::string& extra = "")
    {
        // Builds the customers as Lua text. They are named from c1 and stand 20 apart: for size 3
        // the x values are 40, 60 and 80, all at y 480.
        std::string customers;
        for (int i = 0; i < size; ++i)
            customers += "{ class = 'Customer', name = 'c" + std::to_string(i + 1) +
                         "', x = " + std::to_string(40 + 20 * i) + ", y = 480, walkSpeed = 400 },";
        // extra is pasted in as further fields of the group, so "startMood = 1" becomes part of
        // its description. An empty extra leaves just the place and the customers.
        const std::string desc = "{ class = 'CustomerGroup', place = '" + std::string(place) +
                                 "', customers = { " + customers + " }, " + extra + " }";
        SmartPtr<CustomerGroup> group = m_factory->createAs<CustomerGroup>(eval(desc.c_str()));
        if (!group)
            return nullptr;
        // The layer and the groups vector both hold the group, so the raw pointer returned stays
        // usable until the vector is cleared, even if the group leaves the layer before that.
        built->getGameLayer()->adoptChild(group.get());
        // Each call overwrites g. A later run("g:leave()") therefore speaks to the group made
        // last, not to an earlier one.
        m_state->getGlobal("g") = group->getLuaObject();
        groups.push_back(group);
        return group.get();
    }
    // Joins the whole log into one line, so an expected text checks the calls and their order
    // together. An empty log gives an empty string.
    std::string logged() { return eval("table.concat(log, ', ')").toString().bytes(); }
    void clearLog() { run("log = {}"); }
    // Looks the customer up through g, so it answers for the group made last. i counts from 0 and
    // Lua from 1: i = 0 reads g.customers[1]. A missing entry gives null through the cast.
    Customer* customer(CustomerGroup* group, int i)
    {
        return dynamic_cast<Customer*>(
            eval(("g.customers[" + std::to_string(i + 1) + "]").c_str()).toCppObject());
        (void)group;
    }
    // Steps frames until the group is in the state, at most ms milliseconds; whether it got there.
    bool runUntil(CustomerGroup* group, const char* state, int ms = 20000)
    {
        // The state is looked at before each step of 10 ms, so a group already there costs no
        // time. With ms = 1500 at most 150 steps are made, and the last one is still judged by the
        // return below.
        for (int t = 0; t < ms && group->getState() != state; t += 10)
            runMs(10);
        return group->getState() == state;
    }
    // A table group of the size seated at T and thinking.
    CustomerGroup* seatedAtT(int size, const std::string& extra = "")
    {
        // No time passes in here: the group has been given T and initialized, but still has to
        // walk. Callers go on with runUntil to the state they need.
        CustomerGroup* group = makeGroup("table", size, extra);
        group->assignTable(tableT);
        // Takes U out of play, so that T is the one table the group can use even when T turns
        // dirty.
        tableU->setUsedInGameplay(false);
        run("g:onInitialized()");
        return group;
    }
    int hintRequests(const char* id)
    {
        // Counts the requests the hint manager recorded for this id, whether or not the hint was
        // shown. Acceptance is a separate field of the call. The flags and the dialog are checked
        // with EXPECT, so a mismatch fails the test without cutting the count short.
        int count = 0;
        for (const HintManager::OpenCall& call : hintManager()->openCalls())
            if (call.hintId == id) {
                EXPECT_EQ(call.flags, 319u);
                EXPECT_EQ(call.dialogId, "hint");
                ++count;
            }
        return count;
    }

    std::unique_ptr<Testing::ScopedPlayerApp> players;
    // Owns the level for the length of a test. TearDown marks it obsolete before letting go.
    SmartPtr<CuvLevel> built;
    // Borrowed from the level. A test that removes the table sets this to null itself, since the
    // pointer would dangle.
    Table* tableT = nullptr;
    Table* tableU = nullptr;
    // Keeps every group made by makeGroup alive, including one that has left or been discarded, so
    // tests can still ask it for its state.
    std::vector<SmartPtr<CustomerGroup>> groups;
};

// Setting the state a group already has must be a no-op. The first change also shows that a new
// group starts in "Entered" and that a change logs leave, enter and entered in that order.
TEST_F(CustomerGroupStatesTest, TheSameStateTwiceCallsNoHookAndLeavesTheTimer)
{
    CustomerGroup* group = makeGroup("disco", 1);
    ASSERT_TRUE(group);
    run("g.state = 'Paying'");
    EXPECT_EQ(logged(), "leave Entered, enter Paying, entered Paying");
    clearLog();
    // The timer is stopped at 300 of 700, values a restart would disturb: after the repeated state
    // it must still be stopped and still read 300.
    group->getStateTimer().setActive(false);
    group->getStateTimer().setDuration(700);
    group->getStateTimer().setTime(300);
    run("g.state = 'Paying'");
    EXPECT_EQ(logged(), "");
    EXPECT_FALSE(group->getStateTimer().isActive());
    EXPECT_EQ(group->getStateTimer().getTime(), 300);
    // Another state makes the timer run again; any text is taken.
    run("g.state = 'Dancing'");
    EXPECT_TRUE(group->getStateTimer().isActive());
    EXPECT_EQ(group->getState(), "Dancing");
}

// Follows one counter guest from the entry to the exit and compares the full hook log at the end.
// Payment is set by script, since no delivery is made here.
TEST_F(CustomerGroupStatesTest, ACounterGroupQueuesThinksOrdersPaysAndLeaves)
{
    CustomerGroup* group = makeGroup("counter", 1);
    ASSERT_TRUE(group);
    run("g:onInitialized()");
    Customer* main = group->getMain();
    ASSERT_TRUE(main);
    // onInitialized places the guest at once, before any frame has run. The first frame then
    // already sends it on, because the counter's line is free.
    EXPECT_TRUE(main->getQueueSpot() || main->getQueuePosition()) << "placed in the entry queue";
    runMs(10);
    EXPECT_EQ(group->getState(), "WalkingToCounter");
    // This point is the counter's single entry in workPositions, so the position comes from the
    // counter and not from the entry desk where the guest first stood.
    ASSERT_TRUE(runUntil(group, "Thinking"));
    // Where the hero serves it: in front of its line at the counter.
    EXPECT_EQ(main->getWorkPos(), (PointF{128, 160}));
    // Thinking lasts 1000 ms in this room, so 1500 leaves room for it to end but not for a much
    // longer wait.
    ASSERT_TRUE(runUntil(group, "Ordering", 1500));
    EXPECT_TRUE(main->isClickable());
    // The guest can be clicked while ordering. The script's jump to "Paying" switches that off in
    // the same call.
    run("g.state = 'Paying'");
    EXPECT_FALSE(main->isClickable());
    run("g:leave()");
    EXPECT_EQ(group->getState(), "Leaving");
    // The exit drawn is any of the three.
    run("for i, text in ipairs(log) do log[i] = text:gsub('^(leaveRoom c1 0) %d$', '%1 X') end");
    // The log fixes the order inside a change too. enterRoom comes between "enter Lookout" and
    // "entered Lookout", so guests are let in while that state is being entered. leaveRoom comes
    // before "leave Paying", so guests are sent off before the group's own state changes. The exit
    // digit was replaced by X above because the exit is drawn at random.
    EXPECT_EQ(logged(), "leave Entered, enter Lookout, enterRoom c1 0/1, entered Lookout, "
                        "leave Lookout, enter WalkingToCounter, entered WalkingToCounter, "
                        "leave WalkingToCounter, enter InQueueAtCounter, entered InQueueAtCounter, "
                        "leave InQueueAtCounter, enter Thinking, entered Thinking, "
                        "leave Thinking, enter Ordering, entered Ordering, "
                        "leave Ordering, enter Paying, entered Paying, "
                        "leaveRoom c1 0 X, leave Paying, enter Leaving, entered Leaving");
}

// A pair needs two neighbouring places in the counter's line. Until it can have them it stays in
// the entry's line as a whole, so one guest does not run ahead alone.
TEST_F(CustomerGroupStatesTest, ACounterPairComesToTheCounterTogetherOrWaitsForTwoPlacesInARow)
{
    // The counter's line of three; "x" a place someone else holds.
    struct Case
    {
        const char* line;
        bool goes;
        int mainAt, otherAt;
    };
    // In "..." the pair takes places 0 and 1, in "x.." places 1 and 2. In ".x." two places are
    // free but not side by side, and in "xx." just one is free, so in both the pair has to wait.
    const Case cases[] = {
        {"...", true, 0, 1},
        {"x..", true, 1, 2},
        {".x.", false, -1, -1},
        {"xx.", false, -1, -1},
    };
    Queue* counter = dynamic_cast<Desk*>(built->getObject("counter"))->getQueue();
    Queue* entry = dynamic_cast<Desk*>(built->getObject("entry"))->getQueue();
    ASSERT_TRUE(counter && entry && counter->getNumLines() == 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<SmartPtr<Customer>> others;
        for (int i = 0; i < 3; ++i) {
            if (c.line[i] != 'x')
                continue;
            // The vector holds these blockers. Clearing it later is what empties their places, so
            // the guests need no walk and no visit of their own.
            others.push_back(m_factory->createAs<Customer>(eval("{ class = 'Customer', x = 600, y = 600 }")));
            others.back()->setQueuePosition(counter->getLines()[0][i]);
        }
        CustomerGroup* group = makeGroup("counter", 2);
        // The other one gets to the line first.
        run("g.customers[2].walkSpeed = 4000");
        run("g:onInitialized()");
        Customer* main = customer(group, 0);
        Customer* other = customer(group, 1);
        // Three steps are enough for the decision to go or to stay, and too few for anyone to
        // reach the counter at normal speed.
        runMs(30);
        if (!c.goes) {
            // Both wait in the entry's line until two places in a row are free.
            EXPECT_EQ(group->getState(), "Lookout");
            EXPECT_TRUE(entry->holdsCharacter(main));
            EXPECT_TRUE(entry->holdsCharacter(other));
            // With the blockers gone the line is empty, so a pair that had to wait now takes
            // places 0 and 1, whatever the case's layout was.
            others.clear();
            runMs(30);
        }
        EXPECT_EQ(group->getState(), "WalkingToCounter");
        EXPECT_FALSE(entry->holdsCharacter(main));
        EXPECT_FALSE(entry->holdsCharacter(other));
        // The main customer gets the lower index of the two in each case, although the other one
        // walks ten times as fast.
        EXPECT_EQ(counter->indexInLine(main->getQueuePosition().get()), c.goes ? c.mainAt : 0);
        EXPECT_EQ(counter->indexInLine(other->getQueuePosition().get()), c.goes ? c.otherAt : 1);
        // The group is served once the main customer is in line, whoever arrives first.
        ASSERT_TRUE(runUntil(group, "Thinking"));
        EXPECT_TRUE(main->isQueueSpotOccupied());
        // The cases share one level. The pair leaves, gives up its places in line and is removed,
        // because a place still held would change the layout the next case describes.
        run("g:leave()");
        others.clear();
        groups.clear();
        runMs(10);
        main->resetQueueSpot();
        other->resetQueueSpot();
        main->setObsolete(true);
        other->setObsolete(true);
        runMs(10);
    }
}

// Guests start one after another: the first at once, the second about 500 ms later, the third
// about 1000 ms later. With U out of play the group finds T by itself, without assignTable.
TEST_F(CustomerGroupStatesTest, ATableGroupOfThreeSetsOffHalfASecondApartAndSitsDownToThink)
{
    CustomerGroup* group = makeGroup("table", 3);
    ASSERT_TRUE(group);
    tableU->setUsedInGameplay(false);
    run("g:onInitialized()");
    runMs(10);
    ASSERT_EQ(group->getState(), "WalkingToTable");
    EXPECT_EQ(group->getTable(), tableT);
    EXPECT_EQ(tableT->getGroup(), group);
    // Entry queue spots are dropped once the group leaves "Lookout".
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(customer(group, i)->getQueueSpot()) << i;
    // Start points are taken once the group is in "WalkingToTable", so the walk to the entry queue
    // does not count as setting off.
    PointF start[3];
    for (int i = 0; i < 3; ++i)
        start[i] = customer(group, i)->getFloorPosition();
    const auto moved = [&](int i) { return customer(group, i)->getFloorPosition() != start[i]; };
    // The checks fall between the starts: after 250 ms just the first has moved, after 750 ms the
    // second as well, and after 1250 ms the third.
    runMs(250);
    EXPECT_TRUE(moved(0));
    EXPECT_FALSE(moved(1));
    EXPECT_FALSE(moved(2));
    runMs(500);
    EXPECT_TRUE(moved(1));
    EXPECT_FALSE(moved(2));
    runMs(500);
    EXPECT_TRUE(moved(2));
    ASSERT_TRUE(runUntil(group, "Thinking"));
    // Each on the chair it walked to, the one numbered after it.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tableT->getChairOfOccupant(customer(group, i)), tableT->getChairByIndex(i)) << i;
}

// Both rounds dirty T under way. With U in play the group swaps to it and lets T go; without it
// the group keeps T, walks on and waits there.
TEST_F(CustomerGroupStatesTest, ATableThatGetsDirtyOnTheWaySendsTheGroupToAnotherCleanOneWhenThereIsOne)
{
    for (const bool otherFree : {true, false}) {
        SCOPED_TRACE(otherFree);
        tableU->setUsedInGameplay(otherFree);
        CustomerGroup* group = makeGroup("table", 2);
        // T is assigned by hand so that the group sets out for T even in the round where U is free
        // as well.
        group->assignTable(tableT);
        run("g:onInitialized()");
        runMs(10);
        ASSERT_EQ(group->getState(), "WalkingToTable");
        tableT->updatePlate(Table::PlatesDirty);
        runMs(10);
        EXPECT_EQ(group->getTable(), otherFree ? tableU : tableT);
        if (otherFree) {
            EXPECT_EQ(tableT->getGroup(), nullptr);
            EXPECT_TRUE(runUntil(group, "Thinking"));
        } else {
            EXPECT_TRUE(runUntil(group, "WaitingAtDirtyTable"));
        }
        // The second round uses the same tables, so the group has to leave and both tables need
        // empty plates first.
        run("g:leave()");
        tableT->updatePlate(Table::PlatesEmpty);
        tableU->updatePlate(Table::PlatesEmpty);
    }
}

// The wait runs for 3000 ms, but time during which the hero has work planned at the table does not
// count against the guests.
TEST_F(CustomerGroupStatesTest, TheDirtyTableWaitPausesWhileTheHeroCleansAndEndsWhenTheTableIsClean)
{
    tableT->updatePlate(Table::PlatesDirty);
    CustomerGroup* group = seatedAtT(2);
    ASSERT_TRUE(runUntil(group, "WaitingAtDirtyTable"));
    EXPECT_EQ(group->getStateTimer().getDuration(), 3000);
    runMs(500);
    // Taken after about 500 ms of waiting, as the mark against which the paused time is measured.
    const int waited = group->getStateTimer().getTime();
    EXPECT_GT(waited, 0);
    // Cleaning planned for the hero: the wait stands still.
    auto cleaning = std::make_shared<WorkTask>();
    cleaning->setWorkObject(tableT);
    built->getHero()->addTask(cleaning);
    runMs(500);
    EXPECT_FALSE(group->getStateTimer().isActive());
    // Cancelling the hero's work makes the wait go on from where it stood, not from zero and not
    // from where it would have been without the pause.
    built->getTaskSystem()->cancelAllTasksFor(built->getHero(), false);
    runMs(100);
    EXPECT_TRUE(group->getStateTimer().isActive());
    // About 100 ms have counted since the cancel, so the time is near waited + 100. Had the 500 ms
    // of planned cleaning counted too, it would be near waited + 600 and miss this limit.
    EXPECT_LT(group->getStateTimer().getTime(), waited + 200);
    tableT->updatePlate(Table::PlatesEmpty);
    // One step is enough for the waiting group to notice the clean plates, sit down and start to
    // think, each guest on the chair of its own index.
    runMs(10);
    EXPECT_EQ(group->getState(), "Thinking");
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(tableT->getChairOfOccupant(customer(group, i)), tableT->getChairByIndex(i)) << i;
}

// No hint dialog is set up in this test, so the request is recorded but nothing opens. The group
// then gets no extra time: it leaves at the first expiry, is counted once and frees the table.
TEST_F(CustomerGroupStatesTest, AnExpiredDirtyTableWaitCountsAndLeavesWhenTheHintCannotShow)
{
    tableT->updatePlate(Table::PlatesDirty);
    CustomerGroup* group = seatedAtT(1);
    ASSERT_TRUE(runUntil(group, "WaitingAtDirtyTable"));
    clearLog();
    // The wait lasts 3000 ms, so 4000 covers one expiry.
    ASSERT_TRUE(runUntil(group, "Leaving", 4000));
    EXPECT_EQ(built->getTableWaitLeaveCount(), 1);
    EXPECT_EQ(hintRequests("DirtyTables"), 1);
    EXPECT_EQ(tableT->getGroup(), nullptr);
}

// A group that starts with mood 1 turns round when it is complete at the table: it asks for the
// "NoTables" hint, frees T and does not get to "Thinking".
TEST_F(CustomerGroupStatesTest, TheLastArrivalInABadMoodMakesTheGroupLeave)
{
    CustomerGroup* group = seatedAtT(2, "startMood = 1");
    ASSERT_TRUE(runUntil(group, "Leaving"));
    EXPECT_EQ(hintRequests("NoTables"), 1);
    EXPECT_EQ(tableT->getGroup(), nullptr);
    EXPECT_NE(logged().find("enter WaitingAtDirtyTable"), 0u);
    EXPECT_EQ(logged().find("enter Thinking"), std::string::npos);
}

// After a course the group goes on only if the order has a further step and the mood is at least
// 2. Otherwise it looks for a place to pay.
TEST_F(CustomerGroupStatesTest, EatingLeadsToAnotherCourseOnlyWithAnotherStepAndAGoodMood)
{
    struct Case
    {
        const char* steps;
        int mood;
        const char* next;
    };
    // The first three cases have a second step and differ in mood: 3 and 2 go on, 1 pays. The last
    // has the mood but no second step, so it pays too.
    const Case cases[] = {
        {"{ { '#pie' }, { '#tea' } }", 3, "Thinking"},
        {"{ { '#pie' }, { '#tea' } }", 2, "Thinking"},
        {"{ { '#pie' }, { '#tea' } }", 1, "LookingForCounterPositionToPay"},
        {"{ { '#pie' } }", 4, "LookingForCounterPositionToPay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.steps) + " " + std::to_string(c.mood));
        // The script's createOrder returns this table, so it has to be set before the group is
        // made and gets its order.
        run(("orderSteps = " + std::string(c.steps)).c_str());
        CustomerGroup* group = makeGroup("table", 1);
        group->assignTable(tableT);
        group->setMood(c.mood);
        run("g.state = 'Eating'");
        EXPECT_EQ(tableT->getPlateState(), Table::PlatesFull);
        EXPECT_EQ(group->getStateTimer().getDuration(), 2000);
        clearLog();
        // Eating takes 2000 ms, so 2010 ends it and leaves at most one step for what follows.
        runMs(2010);
        // Going to pay, the group sets off for the counter in the same frame.
        EXPECT_NE(logged().find(std::string("stepDone true, leave Eating, enter ") + c.next),
                  std::string::npos)
            << logged();
        // The finished step is reported before the state is left, so the hook runs while the group
        // is still eating. rfind with position 0 tests that the log begins with this text.
        EXPECT_EQ(logged().rfind("stepDone true", 0), 0u) << logged();
        // The step index moves to 1 when another course follows and stays at 0 when the group goes
        // to pay.
        EXPECT_EQ(group->getOrder()->getCurrentStepIndex(), std::string(c.next) == "Thinking" ? 1 : 0);
        run("g:leave()");
        tableT->updatePlate(Table::PlatesEmpty);
    }
}

// Going to pay leaves dirty plates in both cases. A single guest gives the table up on the way to
// the counter; of a pair somebody may still sit there, so the group holds it until it leaves.
TEST_F(CustomerGroupStatesTest, AGroupOfOneLetsItsTableGoToPayALargerOneKeepsItDirty)
{
    for (const int size : {1, 2}) {
        SCOPED_TRACE(size);
        CustomerGroup* group = makeGroup("table", size);
        group->assignTable(tableT);
        run("g.state = 'Eating'");
        // The plates turn dirty in the state change itself, before a frame has run. The walk to
        // the counter then begins with the next step.
        run("g.state = 'LookingForCounterPositionToPay'");
        EXPECT_EQ(tableT->getPlateState(), Table::PlatesDirty);
        runMs(10);
        EXPECT_EQ(group->getState(), "WalkingToCounter");
        EXPECT_EQ(group->getTable(), size == 1 ? nullptr : tableT);
        EXPECT_EQ(tableT->getPlateState(), Table::PlatesDirty);
        ASSERT_TRUE(runUntil(group, "Paying"));
        run("g:leave()");
        EXPECT_EQ(tableT->getGroup(), nullptr);
        tableT->updatePlate(Table::PlatesEmpty);
    }
}

// The exit is drawn for the group and not for each guest. Six rounds are played because a single
// one could agree by chance: three separate draws among three exits match in 3 of 27 cases.
TEST_F(CustomerGroupStatesTest, LeavingSendsEveryCustomerThroughOneExit)
{
    for (int round = 0; round < 6; ++round) {
        CustomerGroup* group = makeGroup("counter", 3);
        clearLog();
        run("g:leave()");
        EXPECT_EQ(group->getState(), "Leaving");
        // Collects the exit digits of the leaveRoom lines as keys of a table, so equal exits fall
        // together, and returns the number of different ones. One exit for everybody gives "1".
        const std::string exits =
            eval("(function() local seen = {} for _, t in ipairs(log) do"
                 "  local e = t:match('^leaveRoom %S+ %d (%d)$') if e then seen[e] = true end end "
                 "local n = 0 for _ in pairs(seen) do n = n + 1 end return tostring(n) end)()")
                .toString()
                .bytes();
        EXPECT_EQ(exits, "1");
        // Guests carry a state of their own, written in lower case, next to the group's "Leaving".
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(customer(group, i)->getState(), "leaving");
    }
}

// The entry has one line of three places and one of two. The single guest takes the line of three,
// the pair takes the line of two, and the group of three finds neither and becomes obsolete.
TEST_F(CustomerGroupStatesTest, WithoutAFreeEntryLineTheGroupIsDiscarded)
{
    // Three guests fit the first line only; a group of one holds it.
    CustomerGroup* first = makeGroup("counter", 1);
    first->setGroupKind(CustomerGroup::KindDisco);
    run("g:onInitialized()");
    CustomerGroup* second = makeGroup("disco", 2);
    run("g:onInitialized()");
    EXPECT_FALSE(second->isObsolete());
    CustomerGroup* third = makeGroup("disco", 3);
    clearLog();
    run("g:onInitialized()");
    EXPECT_TRUE(third->isObsolete());
    // The missing "entered Lookout" and enterRoom lines show that the group is dropped while it
    // enters the state, before any guest is let in.
    EXPECT_EQ(logged(), "leave Entered, enter Lookout");
}

// A script may put a group into states that belong to a table it does not have. Each such state
// has to run through, its timer included, without a table being taken or its plates changed.
TEST_F(CustomerGroupStatesTest, ACounterGroupPutIntoTableStatesTouchesNoTable)
{
    CustomerGroup* group = makeGroup("counter", 2);
    for (const char* state :
         {"WalkingToTable", "WaitingAtDirtyTable", "Eating", "LookingForCounterPositionToPay"}) {
        SCOPED_TRACE(state);
        run(("g.state = '" + std::string(state) + "'").c_str());
        // Longer than the longest of these waits, 3000 ms at a dirty table, so every timed state
        // also reaches its expiry.
        runMs(3100);
        EXPECT_EQ(group->getTable(), nullptr);
    }
    // The second half makes it a table group that has no table, which is the other way into the
    // same states.
    group->setGroupKind(CustomerGroup::KindTable);
    run("g.state = 'Eating'");
    runMs(2100);
    run("g.state = 'LookingForCounterPositionToPay'");
    runMs(20);
    EXPECT_EQ(group->getState(), "WalkingToCounter");
    EXPECT_EQ(tableT->getGroup(), nullptr);
    EXPECT_EQ(tableT->getPlateState(), Table::PlatesEmpty);
}

// With a hint that can open, the first expiry counts but gives the group 1000 ms more. The second
// expiry counts again and sends it away.
TEST_F(CustomerGroupStatesTest, AShownDirtyTableHintBuysOneMoreSecondAndCountsAgain)
{
    Testing::registerHintDialogDouble(*m_factory, manager.get());
    // The dialog needs a class, given by the double registered above, and a text, looked up as
    // HINT_ plus the hint's id. Together with the running shift this is what the test of the hint
    // that cannot show leaves out.
    run("texts = { HINT_DirtyTables = 'Clean the tables!' }; dialogs.hint = { class = 'HintDialogDouble', "
        "name = 'DIALOG_HINT' }");
    players->useTextsOf(m_state.get());
    built->setShiftState(CuvLevel::ShiftRunning);
    tableT->updatePlate(Table::PlatesDirty);
    CustomerGroup* group = seatedAtT(1);
    ASSERT_TRUE(runUntil(group, "WaitingAtDirtyTable"));
    // The whole wait of 3000 ms passes after the state was reached, which brings the group exactly
    // to its first expiry.
    runMs(3000);
    ASSERT_EQ(hintRequests("DirtyTables"), 1);
    EXPECT_TRUE(hintManager()->openCalls().back().accepted);
    EXPECT_EQ(built->getTableWaitLeaveCount(), 1);
    EXPECT_EQ(group->getState(), "WaitingAtDirtyTable");
    EXPECT_EQ(group->getStateTimer().getDuration(), 1000);
    // The hint closed, the second expiry counts again; the hint, seen once, does not show
    // again, so the group goes.
    manager->getCurrentScene()->removeAllDialogs();
    // The extra time is 1000 ms, so 1500 covers the second expiry and would be too short for
    // another full wait of 3000.
    ASSERT_TRUE(runUntil(group, "Leaving", 1500));
    EXPECT_EQ(built->getTableWaitLeaveCount(), 2);
    run("texts = nil");
}

// The buttons of a compound product are found by "#" + key, then with ".ready", then by the
// piece's own name; the first gets the arrow, each later one hangs on the one before.
TEST_F(CustomerGroupStatesTest, TheCompoundHintChainsTheIngredientButtonsOfAProduct)
{
    IngredientButton::registerLuaClass(m_state.get());
    std::vector<SmartPtr<IngredientButton>> buttons;
    // The three names match the three ways a button is found: "#cup" directly, "dough" through the
    // name with ".ready", and "choc.x" as a piece's own name.
    for (const auto& [name, x] :
         std::vector<std::pair<const char*, float>>{{"#cup", 100}, {"dough", 200}, {"choc.x", 300}}) {
        SmartPtr<IngredientButton> button(new IngredientButton());
        button->setName(name);
        button->setLocation(x, 50);
        built->getGameLayer()->adoptChild(button.get());
        buttons.push_back(button);
    }
    run("function testLevel_buttons(name) end "
        "level.getIngredientButton = function(self, name) note('get ' .. name) "
        "  if name == '#cup' then return self:getObject('#cup') end "
        "  if name == '#dough.ready' then return self:getObject('dough') end end "
        "function doCompoundArrow(name, button, x, y, kind) note('arrow ' .. name .. ' ' .. button.name .. ' "
        "' .. x"
        "  .. ' ' .. y .. ' ' .. kind) end "
        "function switch_onCustomerGroupLeave(group, name) note('switch ' .. tostring(group == g) .. ' ' .. "
        "name) end");
    struct Case
    {
        const char* product;
        bool withPlayer;
        const char* log;
    };
    // Case one finds all three pieces, the last by its own name without a further lookup. In case
    // two "nut" is unknown, so the chain ends there and "#dough" is not asked for, but the switch
    // is still set. A product of one piece, or no player, does nothing.
    const Case cases[] = {
        {"#cup#dough.ready#choc.x", true,
         "get #cup, arrow #cup#dough.ready#choc.x #cup 100 50 down, get #dough, get #dough.ready, get #choc, "
         "get #choc.ready, switch true #cup#dough.ready#choc.x"},
        {"#cup#nut#dough", true,
         "get #cup, arrow #cup#nut#dough #cup 100 50 down, get #nut, get #nut.ready, "
         "switch true #cup#nut#dough"},
        {"#cup", true, ""},
        {"#cup#dough.ready", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        // The player is not put back afterwards, so the case without one has to stay last in the
        // list.
        if (!c.withPlayer)
            players->dropPlayer();
        // The buttons are shared by the cases and keep their chain in nextHint. It is cleared so
        // that a link from the case before cannot be taken for a new one.
        for (const SmartPtr<IngredientButton>& button : buttons)
            button->getLuaObject()["nextHint"] = Ovra::LuaVar();
        clearLog();
        CustomerGroup* group = makeGroup("counter", 1);
        group->showCompoundHint(c.product);
        EXPECT_EQ(logged(), c.log);
        // The links are looked at for the first case alone, the one in which all three buttons are
        // chained.
        if (&c != &cases[0])
            continue;
        // The dough button hangs on the cup's, the chocolate's on the dough's.
        EXPECT_EQ(
            eval("(function() local n = level:getObject('#cup').nextHint return n.id .. ' ' .. n.object.name"
                 "  .. ' ' .. n.x .. ' ' .. n.y .. ' ' .. n.type end)()")
                .toString(),
            "#cup#dough.ready#choc.x_next dough 200 50 down");
        // The chain runs cup, dough, choc.x and stops: the last button has no nextHint.
        EXPECT_EQ(eval("level:getObject('dough').nextHint.object.name").toString(), "choc.x");
        EXPECT_TRUE(eval("level:getObject('choc.x').nextHint == nil").toBool());
    }
    run("level.getIngredientButton = nil; doCompoundArrow = nil; switch_onCustomerGroupLeave = nil");
}

// receiveDelivery is called with no product taken off the order. The group keeps ordering and
// shows a fresh balloon, and leaving removes the balloon and stops its timer.
TEST_F(CustomerGroupStatesTest, OrderingShowsTheBalloonAndADeliveryOfNothingKeepsItWanting)
{
    CustomerGroup* group = makeGroup("counter", 1);
    run("g.state = 'Ordering'");
    Customer* main = group->getMain();
    ASSERT_TRUE(main->getOverhead());
    const SpriteExt* balloon = main->getOverhead().get();
    group->receiveDelivery();
    EXPECT_EQ(group->getState(), "Ordering");
    EXPECT_NE(main->getOverhead().get(), balloon) << "a new balloon for what is still wanted";
    run("g:leave()");
    EXPECT_FALSE(main->getOverhead());
    EXPECT_FALSE(group->getOverheadTimer().isActive());
}

// The order balloons drawn anywhere under the node.
void collectShownBalloons(Ovra::GameNode* node, std::vector<OrderBalloon*>& shown)
{
    Testing::collectShown(node, shown);
}

// One product of a group's two delivered, and the balloon past any pop: the group still
// orders, and the one balloon shown under room is its owner's, with one slot. Null (the test
// failed) otherwise.
OrderBalloon* balloonAfterAPartDelivery(CustomerGroup* group, const char* delivered, Ovra::GameNode* room,
                                        const std::function<void(int)>& waitMs)
{
    // The object that carries the balloon is fetched before the delivery. It stays the same
    // afterwards, while the balloon hanging on it may be a new one.
    SpriteExt* over = group->getOverheadObject();
    // removeProduct returns false if the step does not want the product. The helper then gives up,
    // as the rest would check a delivery that did not happen.
    if (!group->getOrder()->getCurrentStep()->removeProduct(delivered, true)) {
        ADD_FAILURE() << delivered << " was not wanted";
        return nullptr;
    }
    group->receiveDelivery();
    EXPECT_EQ(group->getState(), "Ordering");
    // waitMs lends this free function the fixture's time stepping. A second gives an old balloon
    // time to disappear before the count.
    waitMs(1000);
    std::vector<OrderBalloon*> shown;
    collectShownBalloons(room, shown);
    // More than one means the old balloon stayed beside the new one; none means nothing was shown
    // for what is still wanted.
    if (shown.size() != 1u) {
        ADD_FAILURE() << shown.size() << " balloons shown";
        return nullptr;
    }
    EXPECT_EQ(shown[0], over->getOverhead().get());
    EXPECT_EQ(shown[0]->getSlots().size(), 1);
    return shown[0];
}

// Runs the same check for a table and for a counter guest, since the balloon hangs on different
// objects and is laid out in a different number of columns.
TEST_F(CustomerGroupStatesTest, APartDeliveryLeavesOneBalloonThatFitsWhatIsStillWanted)
{
    // Two columns at a table, six at the counter: one product less narrows either balloon.
    for (const char* place : {"table", "counter"}) {
        SCOPED_TRACE(place);
        run("orderSteps = { { '#pie', '#tea' } }");
        CustomerGroup* group = std::string(place) == "table" ? seatedAtT(1) : makeGroup(place, 1);
        // The state is set straight away, so the table group orders without having walked to its
        // chair.
        run("g.state = 'Ordering'");
        SpriteExt* over = group->getOverheadObject();
        ASSERT_TRUE(over && over->getOverhead());
        runMs(1000);
        const auto* first = dynamic_cast<const OrderBalloon*>(over->getOverhead().get());
        ASSERT_TRUE(first);
        // The width is copied now, because the delivery replaces this balloon and the pointer is
        // not an owner.
        const int fullWidth = first->getFrameWidth();

        const OrderBalloon* left =
            balloonAfterAPartDelivery(group, "#pie", built.get(), [this](int ms) { runMs(ms); });
        ASSERT_TRUE(left);
        EXPECT_LT(left->getFrameWidth(), fullWidth);
        EXPECT_EQ(left->getFrameWidth(), 2 * left->getMarginX());
        run("g:leave()");
        runMs(1000);
    }
}

// A script removes the table a group holds while the group is in one of the states below; the
// group goes on as one without a table (run under the sanitizers, a dangling table shows).
struct RemovedTableCase
{
    // The state in which the table is taken away. It also names the test case.
    const char* state;
    // Reached by the visit itself (from a dirty table for the wait), or set by the script.
    bool reached;
    // Whether T gets dirty plates before the group comes, without which "WaitingAtDirtyTable"
    // would not be reached.
    bool dirty;
    // Where the group stands once the visit ran on for ten seconds.
    const char* after;
};

// Reuses the small room and adds just the parameter, so each case starts from a newly built level
// whose table T is in place.
class RemovedTableTest : public CustomerGroupStatesTest,
                         public ::testing::WithParamInterface<RemovedTableCase>
{};

// The group must not keep a pointer to a table it does not own. After the removal it has neither a
// table nor an object for balloons, and its visit still has to come to an end state of its own.
TEST_P(RemovedTableTest, ARemovedTableIsNoTableInEveryState)
{
    const RemovedTableCase& c = GetParam();
    if (c.dirty)
        tableT->updatePlate(Table::PlatesDirty);
    CustomerGroup* group = seatedAtT(2);
    ASSERT_TRUE(group);
    if (c.reached)
        ASSERT_TRUE(runUntil(group, c.state));
    else
        run(("g.state = '" + std::string(c.state) + "'").c_str());
    // The case means something only if the group really holds T at this moment.
    ASSERT_EQ(group->getTable(), tableT);
    // Mood drops ask the table for its multiplier.
    group->getMoodTimer().setDuration(6000);
    // The room's own drop time is too long to fall into this test. With 6000 ms a mood drop comes
    // within the ten seconds run below, after the table has gone.
    group->getMoodTimer().reset();

    // The weak reference tells whether the table is destroyed without keeping it alive. The
    // fixture's raw pointer is cleared because it would dangle.
    const Ovra::WeakRef<Table> watch(tableT);
    tableT = nullptr;
    run("level:getObject('T'):removeFromParent()");
    runMs(10);
    ASSERT_TRUE(watch.expired()) << "the table is gone";
    EXPECT_EQ(group->getTable(), nullptr);
    EXPECT_EQ(group->getOverheadObject(), nullptr);

    runMs(10000);
    EXPECT_EQ(group->getState(), c.after);
    EXPECT_EQ(group->getTable(), nullptr);
    run("g:leave()");
    runMs(100);
}

// The two flags are reached and dirty. "Eating" and the search for a place to pay are set by
// script, as no delivery is made. Groups without their table that had not ordered yet and were
// walking or waiting leave; one that was thinking goes on to order and stays there.
INSTANTIATE_TEST_SUITE_P(
    States, RemovedTableTest,
    ::testing::Values(RemovedTableCase{"WalkingToTable", true, false, "Leaving"},
                      RemovedTableCase{"WaitingAtDirtyTable", true, true, "Leaving"},
                      RemovedTableCase{"Thinking", true, false, "Ordering"},
                      RemovedTableCase{"Ordering", true, false, "Ordering"},
                      RemovedTableCase{"Eating", false, false, "Paying"},
                      RemovedTableCase{"LookingForCounterPositionToPay", false, false, "Paying"}),
    [](const ::testing::TestParamInfo<RemovedTableCase>& info) { return std::string(info.param.state); });

// ----- The bundled level -----------------------------------------------------------------------

class BundledGroupsTest : public Testing::SpriteExtChildrenFixture
{
protected:
    // Prepares what the bundled scripts need before they run: classes, then resource factories,
    // then the archive and the resource list, and last the scripts. The level itself is built
    // later by each test.
    void SetUp() override
    {
        SpriteExtChildrenFixture::SetUp();
        players = std::make_unique<Testing::ScopedPlayerApp>();
        Ovra::sceneHost().objectFactory = [this] { return m_factory.get(); };
        Ovra::modifierHost().objectFactory = m_factory.get();
        Testing::registerBundledRoomClasses(*m_factory, m_state.get());
        registerShared<Order>("Order");
        registerShared<QueueTask>("QueueTask");
        registerShared<ExitTask>("ExitTask");
        registerShared<WaitTask>("WaitTask");
        for (auto registerClass :
             {&Customer::registerLuaClass, &CustomerGroup::registerLuaClass, &Desk::registerLuaClass})
            registerClass(m_state.get());
        Ovra::registerRendererResourceFactories(*m_factory, renderer);
        Ovra::registerMediaResourceFactories(*m_factory);
        // The resource manager's host gets the factory and the data folder as an archive, so that
        // the relative path in loadResourceList below can be resolved.
        host->factory = m_factory.get();
        host->addArchive("data", OVRA_SOURCE_DIR "/data", false);
        run("dofile('" OVRA_SOURCE_DIR "/data/resources/resources.lua')");
        resources->loadResourceList("resources/resources.lua");
        // Image references of scene objects are answered from the loaded list.
        Ovra::sceneHost().findImage = [this](const Ovra::utf8string& reference) {
            return resources->getImage(reference);
        };
        for (const char* script : {"interpolation.lua", "objects.lua", "characters.lua", "levels/room1.lua",
                                   "animations/room1_animations.lua"})
            run(("dofile('" OVRA_SOURCE_DIR "/data/script/" + std::string(script) + "')").c_str());
    }
    // Clears what the room's scripts and the tests put into globals and class tables, then the
    // level, and detaches the data gatherer before the player is destroyed.
    void TearDown() override
    {
        run("level = nil; moodStrings = nil; getClass('Object').allowWork = nil;"
            "getClass('CuvCharacter').playIdleAnimation = nil;"
            "getClass('Customer').enterRoom = nil; getClass('Customer').leaveRoom = nil");
        if (built)
            built->setObsolete(true);
        built = nullptr;
        Ovra::sceneHost().renderer = nullptr;
        Level::unloadCurrentLevel();
        players->setDataGatherer(nullptr);
        players.reset();
        SpriteExtChildrenFixture::TearDown();
    }
    template <typename T> void registerNode(const char* name)
    {
        m_factory->registerFactory(name, std::make_shared<typename T::_Factory>());
    }
    template <typename T> void registerShared(const char* name)
    {
        m_factory->registerSharedFactory(name, std::make_shared<typename T::_Factory>());
    }
    // The bundled room's level built and its shift running; with painted balloons, the balloon
    // painter makes its frame pictures through the host's renderer.
    void buildRunningLevel(bool paintedBalloons = false)
    {
        // The renderer is handed to the scene host before the level exists, so that the first
        // balloon is already painted. TearDown takes it away again; tests that look at no balloon
        // pictures leave it unset.
        if (paintedBalloons)
            Ovra::sceneHost().renderer = [this]() -> Ovra::Renderer* { return renderer.get(); };
        built = m_factory->createAs<CuvLevel>(eval("levelDesc"));
        ASSERT_TRUE(built);
        m_runner->root().adoptChild(built.get());
        m_state->getGlobal("level") = built->getLuaObject();
        // The shift is started by hand. The tests that just measure settings or chairs build the
        // level themselves and leave out this step.
        built->setShiftState(CuvLevel::ShiftRunning);
    }
    // The first group to come, once it orders; null (and the test failed) if it never does.
    CustomerGroup* firstGroupOrdering()
    {
        // Two limits in simulated time: 20 seconds for a group to arrive and 30 more for it to
        // order. The list is read anew on each pass because groups join the layer over time.
        for (int waited = 0; groups().empty() && waited < 20000; waited += 10)
            runMs(10);
        if (groups().empty()) {
            ADD_FAILURE() << "no group came";
            return nullptr;
        }
        CustomerGroup* group = groups().front();
        for (int waited = 0; group->getState() != "Ordering" && waited < 30000; waited += 10)
            runMs(10);
        if (group->getState() != "Ordering") {
            ADD_FAILURE() << "the first group is " << group->getState().bytes() << ", not ordering";
            return nullptr;
        }
        return group;
    }
    // Collects the groups now under the game layer, so one that has been removed no longer
    // appears. The pointers are borrowed: a test that uses a group long after it may have left
    // holds a SmartPtr of its own.
    std::vector<CustomerGroup*> groups() const
    {
        Ovra::OvVector<CustomerGroup*> found;
        Level::collectOfClass(built->getGameLayer().get(), found);
        return std::vector<CustomerGroup*>(found.begin(), found.end());
    }

    std::unique_ptr<Testing::ScopedPlayerApp> players;
    SmartPtr<CuvLevel> built;
};

// Checks arrival for all three triggers, then follows the first group to its order and to the
// hero's task.
TEST_F(BundledGroupsTest, EachTriggerBringsACounterGroupToTheDoorThatQueuesAndOrders)
{
    buildRunningLevel();
    EXPECT_TRUE(groups().empty());

    // The room's three triggers, each some seconds after the one before: groups of 1, 2 and 1
    // at the door, each guest with its mood icon over its head.
    const int sizes[] = {1, 2, 1};
    for (int t = 0; t < 3; ++t) {
        SCOPED_TRACE(t);
        // Waits while the count is still t, which means until one more group has come. The
        // assertion after it also catches two arriving in the same step.
        for (int waited = 0; static_cast<int>(groups().size()) == t && waited < 20000; waited += 10)
            runMs(10);
        ASSERT_EQ(static_cast<int>(groups().size()), t + 1);
        CustomerGroup* group = groups().back();
        EXPECT_EQ(group->getGroupKind(), CustomerGroup::KindCounter);
        EXPECT_EQ(group->getSize(), sizes[t]);
        EXPECT_NE(group->getState(), "Entered") << "it looks out once in place";
        m_state->getGlobal("grp") = group->getLuaObject();
        // Lua lists start at 1, hence the shifted loop. Each guest must be within 20 of the door
        // at (32, 352) and carry its own mood icon as a child.
        for (int i = 1; i <= sizes[t]; ++i) {
            auto* guest = dynamic_cast<Customer*>(
                eval(("grp.customers[" + std::to_string(i) + "]").c_str()).toCppObject());
            ASSERT_TRUE(guest);
            EXPECT_NEAR(guest->getFloorPosition().x, 32.0f, 20.0f);
            EXPECT_NEAR(guest->getFloorPosition().y, 352.0f, 20.0f);
            ASSERT_TRUE(guest->getMoodIcon());
            EXPECT_EQ(guest->getMoodIcon()->getParent(), guest);
        }
    }

    // The first group queued at the counter, thought and orders in a balloon over its guest.
    CustomerGroup* first = groups().front();
    for (int waited = 0; first->getState() != "Ordering" && waited < 30000; waited += 10)
        runMs(10);
    ASSERT_EQ(first->getState(), "Ordering");
    Customer* guest = first->getMain();
    EXPECT_TRUE(guest->getOverhead());
    EXPECT_TRUE(guest->isClickable());
    // A click on it sends the hero to serve it.
    m_state->getGlobal("guest") = guest->getLuaObject();
    EXPECT_TRUE(eval("level:onClick(guest)").toBool());
    // The click may have put the task among the pending ones or started it already, so both lists
    // are searched. It has to be work on this guest and belong to the hero, since other actors
    // have tasks too.
    const auto heroServes = [&] {
        for (const std::shared_ptr<Task>& task : built->getTaskSystem()->getPendingTasks())
            if (TaskSystem::isWorkTaskOnObject(task.get(), guest) && task->getActor() == built->getHero())
                return true;
        for (const std::shared_ptr<Task>& task : built->getTaskSystem()->getRunningTasks())
            if (TaskSystem::isWorkTaskOnObject(task.get(), guest) && task->getActor() == built->getHero())
                return true;
        return false;
    };
    EXPECT_TRUE(heroServes());
    run("guest = nil; grp = nil");
}

// Repeats the part delivery with painted balloons and the room's pictures, then serves the rest
// and takes the payment.
TEST_F(BundledGroupsTest, APartDeliveryLeavesOneBalloonWithTheRoomsPictures)
{
    buildRunningLevel(true);
    CustomerGroup* group = firstGroupOrdering();
    ASSERT_TRUE(group);
    m_state->getGlobal("grp") = group->getLuaObject();
    // The order the group came with is replaced by a known one of two products, and the balloon is
    // shown anew because the present one was made for the old order.
    run("grp.order = { steps = { { '#coffee', '#juice' } } }");
    group->showOrderBalloon();
    runMs(1000);
    SpriteExt* over = group->getOverheadObject();
    // A strong reference, so that after the delivery the replaced balloon can still be asked for
    // its parent, which must be gone.
    const SmartPtr<OrderBalloon> first(dynamic_cast<OrderBalloon*>(over->getOverhead().get()));
    ASSERT_TRUE(first && first->getImage());
    const float fullWidth = first->getWidth();

    const OrderBalloon* left =
        balloonAfterAPartDelivery(group, "#coffee", built.get(), [this](int ms) { runMs(ms); });
    ASSERT_TRUE(left);
    EXPECT_LT(left->getWidth(), fullWidth);
    EXPECT_EQ(first->getParent(), nullptr) << first->isObsolete() << first->isVisible();

    // Served and paid: the pay icon goes with the guest, no frame stays behind.
    ASSERT_TRUE(group->getOrder()->getCurrentStep()->removeProduct("#juice", true));
    group->receiveDelivery();
    ASSERT_EQ(group->getState(), "Paying");
    runMs(1000);
    m_state->getGlobal("guest") = group->getMain()->getLuaObject();
    // For a paying guest the click takes the money. The two seconds after it give the pay icon
    // time to go.
    EXPECT_TRUE(eval("level:onClick(guest)").toBool());
    run("guest = nil");
    runMs(2000);
    std::vector<OrderBalloon*> shown;
    collectShownBalloons(built.get(), shown);
    // Balloons of groups that came later may be shown by now, so the list need not be empty; it is
    // the slot count that must differ.
    for (OrderBalloon* stays : shown)
        EXPECT_NE(stays->getCount(), 1) << "a balloon of one slot stays: " << stays->getWidth();
    run("grp = nil");
}

// Guests served now and then, paying ones cashed a while later: no balloon stays shown once
// no guest or table owns it.
TEST_F(BundledGroupsTest, ServedGuestsWhoPayAndLeaveLeaveNoBalloonBehind)
{
    buildRunningLevel(true);
    // Lives outside the loop because it carries over, from one look to the next, how long each
    // balloon has been without an owner.
    Testing::UnownedWatch unowned;
    int paid = 0;
    // Plays 90 seconds in 900 steps of 100 ms and looks for left-over balloons after each step.
    for (int now = 0; now < 90000; now += 100) {
        runMs(100);
        for (CustomerGroup* group : groups()) {
            // Every 3 seconds each ordering group gets one product, so a group that wants two is
            // served over two such moments and goes through a part delivery.
            if (now % 3000 == 0 && group->getState() == "Ordering" && group->getOrder() && group->getOrder()->getCurrentStep()) {
                Step* step = group->getOrder()->getCurrentStep();
                // Taken as a list of its own before the removal changes what the step wants. An
                // empty list still leads to a delivery, just with nothing taken off.
                const Ovra::OvVector<Ovra::utf8string> wanted = step->getProductNames();
                if (!wanted.empty())
                    step->removeProduct(wanted[0], true);
                group->receiveDelivery();
            } else if (now % 7000 == 0 && group->getState() == "Paying" && group->getMain()) {
                m_state->getGlobal("guest") = group->getMain()->getLuaObject();
                if (eval("level:onClick(guest)").toBool())
                    ++paid;
                run("guest = nil");
            }
        }
        std::vector<OrderBalloon*> shown;
        collectShownBalloons(built.get(), shown);
        // A balloon may outlive its owner for less than a second, which leaves time for it to
        // vanish. The message gives place, width and slots to tell which one stayed.
        for (const auto& [balloon, ms] : unowned.look(shown, Testing::overheadOwners(built.get()), now))
            EXPECT_LT(ms, 1000) << "a balloon of no one stays at " << balloon->getScreenLocation().x << ","
                                << balloon->getScreenLocation().y << " width " << balloon->getWidth() << " count "
                                << balloon->getCount() << " after " << paid << " paid";
        // Stops at the first failed step, since the same balloon would be reported again at each
        // following one.
        if (::testing::Test::HasFailure())
            break;
    }
    // At least two payments must have gone through, otherwise the loop would have watched no guest
    // pay and leave.
    EXPECT_GT(paid, 1);
}

// A guest can be taken out of the room while something still refers to her. Her pay icon must then
// go because she is gone from the room, not because her object is destroyed.
TEST_F(BundledGroupsTest, APayingGuestWhoIsGoneWhileStillHeldTakesHerPayIconAlong)
{
    buildRunningLevel(true);
    CustomerGroup* group = firstGroupOrdering();
    ASSERT_TRUE(group);
    m_state->getGlobal("grp") = group->getLuaObject();
    // An order of one product, so a single delivery leads straight to paying.
    run("grp.order = { steps = { { '#coffee' } } }");
    ASSERT_TRUE(group->getOrder()->getCurrentStep()->removeProduct("#coffee", true));
    group->receiveDelivery();
    ASSERT_EQ(group->getState(), "Paying");
    runMs(1000);
    // A task or a script may hold the guest past the moment she is taken out of the room.
    const SmartPtr<Customer> guest(group->getMain());
    // Held as well, so that the icon's parent can be read after it should have been taken off.
    const SmartPtr<SpriteExt> payIcon = guest->getOverhead();
    ASSERT_TRUE(dynamic_cast<OrderBalloon*>(payIcon.get()));
    ASSERT_TRUE(payIcon->getParent());
    guest->setObsolete(true);
    runMs(1000);
    EXPECT_EQ(payIcon->getParent(), nullptr) << payIcon->isVisible() << " " << payIcon->getScaleX();
    std::vector<OrderBalloon*> shown;
    collectShownBalloons(built.get(), shown);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), payIcon.get()), 0);
    run("grp = nil");
}

// Checks the money for a served group, then lets the following groups wait until one of them goes
// away angry.
TEST_F(BundledGroupsTest, AServedGroupTipsByItsMoodAndAGroupLeftWaitingLeavesAngry)
{
    // The counter's bag is a plain sprite of the level.
    registerNode<SpriteExt>("SpriteExt");
    buildRunningLevel();
    // Held for the whole test: the group leaves long before the last loop, which still compares
    // against it.
    const SmartPtr<CustomerGroup> first(firstGroupOrdering());
    ASSERT_TRUE(first);

    // Everything it wanted handed over in one go: it pays at the counter, its bag there.
    Step* step = first->getOrder()->getCurrentStep();
    ASSERT_NE(step, nullptr);
    // The names are copied first, because each removal changes the step. The size of the copy is
    // used again for the price.
    const Ovra::OvVector<Ovra::utf8string> wanted = step->getProductNames();
    for (const Ovra::utf8string& name : wanted)
        step->removeProduct(name, true);
    first->onOrderDelivered(true);
    EXPECT_EQ(first->getState(), "Paying");
    ASSERT_NE(built->counter(), nullptr);
    ASSERT_EQ(built->counter()->getBags().size(), 1);
    EXPECT_EQ(built->counter()->getBags()[0]->getTag(), 1);
    // Mood and score are read before the click, which pays and makes the group leave.
    const int mood = first->getMood();
    // Indexed by mood. Moods 0 and 1 give no tip and have empty keys that are not looked up; mood
    // 3, for example, reads "tipHappy".
    const char* const tipKeys[] = {"", "", "tipNormal", "tipHappy", "tipExstatic"};
    const int tip = mood >= 2 ? built->calcValueI(tipKeys[mood], 0, nullptr) : 0;
    const int before = built->getScore().value;
    m_state->getGlobal("guest") = first->getMain()->getLuaObject();
    EXPECT_TRUE(eval("level:onClick(guest)").toBool());
    // The gain is the price per product times the products wanted, plus one tip for the group. Two
    // products at mood 4 give 2 * moneyPerProduct + tipExstatic.
    EXPECT_EQ(built->getScore().value - before,
              built->calcValueI("moneyPerProduct", 0, nullptr) * wanted.size() + tip);
    EXPECT_EQ(first->getState(), "Leaving");

    // The next guests are left waiting until one group runs out of patience.
    for (int waited = 0; built->getAngryLeaveCount() == 0 && waited < 120000; waited += 10)
        runMs(10);
    EXPECT_EQ(built->getAngryLeaveCount(), 1);
    int leaving = 0;
    for (CustomerGroup* group : groups())
        leaving += group != first.get() && group->getState() == "Leaving";
    EXPECT_EQ(leaving, 1);
    run("guest = nil");
}

// The guest types the room's triggers bring in.
constexpr const char* BundledGuestTypes[] = {"cust1", "cust2"};

// Every guest type thinks, eats and waits at a dirty table for a few seconds (none of it in
// one frame), and has frame times for its seated strips, which play only with one; every
// product the room's kitchen makes names how it is taken, a strip each guest type has.
TEST_F(BundledGroupsTest, EveryGuestTypeTakesItsTimeAndEveryProductHasAConsumeStrip)
{
    // The level is built without starting the shift, since only settings and pictures are looked
    // at here.
    built = m_factory->createAs<CuvLevel>(eval("levelDesc"));
    ASSERT_TRUE(built);
    m_runner->root().adoptChild(built.get());
    m_state->getGlobal("level") = built->getLuaObject();
    struct Range
    {
        const char* key;
        float least, most;
    };
    // Limits in milliseconds, both ends included. A key that is missing falls back to the default
    // 0 given to calcValue, which lies below every lower limit, so it fails as well.
    const Range ranges[] = {{"thinkTime", 1000, 10000},     {"eatTime", 2000, 15000},
                            {"waitAtDirtyTableTime", 3000, 30000}, {"readFrameTime", 100, 2000},
                            {"orderFrameTime", 100, 2000},  {"drinkFrameTime", 100, 2000}};
    for (const char* type : BundledGuestTypes) {
        const SmartPtr<Customer> guest = m_factory->createAs<Customer>(
            eval(("{ class = 'Customer', base = '" + std::string(type) + "', x = 32, y = 352 }").c_str()));
        ASSERT_TRUE(guest) << type;
        built->getGameLayer()->adoptChild(guest.get());
        for (const Range& range : ranges) {
            const float value = guest->calcValue(range.key, 0.0f);
            EXPECT_GE(value, range.least) << type << " " << range.key;
            EXPECT_LE(value, range.most) << type << " " << range.key;
        }
        guest->setObsolete(true);
    }

    const std::shared_ptr<Ovra::ResourceSection> icons = resources->findSection("room1_icons");
    ASSERT_TRUE(icons);
    int products = 0;
    for (const std::shared_ptr<Ovra::ResourceObject>& resource : icons->getResources()) {
        // The section holds other icons too; just the names that begin with "product#" count as
        // products.
        const std::string name = resource->getName().bytes();
        if (name.rfind("product#", 0) != 0)
            continue;
        ++products;
        // Cuts off the 7 characters of "product" and keeps the "#", so "product#coffee" becomes
        // "#coffee", the key used in productSettings.
        const std::string product = name.substr(std::string("product").size());
        // The chain of "and" yields nil where the settings or the product are missing. That fails
        // the string check below with the product's name instead of raising a Lua error.
        const Ovra::LuaVar strip =
            eval(("level.productSettings and level.productSettings['" + product + "'] and "
                  "level.productSettings['" + product + "'].consumeAnimation")
                     .c_str());
        ASSERT_TRUE(strip.isString()) << product;
        // Each strip needs a picture for every guest type and both sides, named in the form
        // cust1_STRIP_left:chars.
        for (const char* type : BundledGuestTypes)
            for (const char* side : {"left", "right"})
                EXPECT_TRUE(resources->getImage(std::string(type) + "_" + strip.toString().bytes() + "_" + side +
                                                ":chars"))
                    << product << " " << type << " " << side;
    }
    // Without a lower limit the test would pass on a section in which no product was found.
    EXPECT_GE(products, 4);
}

// A guest seated on either chair of the room's table sits on it: its feet between the seat and
// the chair's foot, its middle over the chair. The chairs stand behind the table, which draws
// its guests' upper halves over their chairs' backs.
TEST_F(BundledGroupsTest, AGuestSeatedAtTheTableSitsOnItsChair)
{
    built = m_factory->createAs<CuvLevel>(eval("levelDesc"));
    ASSERT_TRUE(built);
    m_runner->root().adoptChild(built.get());
    m_state->getGlobal("level") = built->getLuaObject();
    auto* table = dynamic_cast<Table*>(built->getObject("T"));
    ASSERT_TRUE(table);
    ASSERT_EQ(table->getChairs().size(), 2);
    // Turns a sprite's local bounds into a rectangle on the screen by converting two opposite
    // corners, so a guest placed as a child of the chair can be compared with the chair itself.
    const auto pictureOf = [](const Ovra::Sprite& sprite) {
        const Ovra::RectF& local = sprite.getQuad()->getBoundingRect();
        const PointF topLeft = sprite.toGlobal(local.x, local.y);
        const PointF bottomRight = sprite.toGlobal(local.x + local.width, local.y + local.height);
        return Ovra::RectF{topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
    };
    for (const SmartPtr<Chair>& chair : table->getChairs()) {
        SCOPED_TRACE(chair->getName().bytes());
        const SmartPtr<Customer> guest = m_factory->createAs<Customer>(
            eval("{ class = 'Customer', base = 'cust1', x = 32, y = 352 }"));
        ASSERT_TRUE(guest);
        built->getGameLayer()->adoptChild(guest.get());
        // Placing makes the chair the guest's parent, so its screen position follows from the
        // chair and no longer from the x and y in its description.
        chair->place(guest.get());
        ASSERT_EQ(guest->getParent(), chair.get());
        ASSERT_TRUE(guest->getQuad() && chair->getQuad());
        const Ovra::RectF seat = pictureOf(*chair);
        const Ovra::RectF body = pictureOf(*guest);
        // y grows downwards, so the lower edge of the picture is where the feet are.
        const float feet = body.y + body.height;
        EXPECT_LE(feet, seat.y + seat.height);
        // For a chair picture from y 300 to 380 the feet must lie between 340 and 380, in its
        // lower half.
        EXPECT_GE(feet, seat.y + seat.height / 2.0f);
        EXPECT_GE(body.x + body.width / 2.0f, seat.x);
        EXPECT_LE(body.x + body.width / 2.0f, seat.x + seat.width);
        // A smaller floor value means further back: the chair has to be drawn before the table.
        EXPECT_LT(chair->getWorldFloor(), table->getWorldFloor());
        // The guest stands up before it is removed, so the chair is left empty.
        chair->standUp();
        guest->setObsolete(true);
    }
}

} // namespace
} // namespace Cuv
