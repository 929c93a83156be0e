// Tests of the shift state machine: the close at the level's duration, the wait for guests,
// the end delay, the staff walking out, the exit-all pass, the input rules, the click on the
// kitchen floor, a scripted level, levels missing their room, hero or player, and a whole
// shift stepped frame by frame to a pinned hash.
#include "level/CuvLevel.h"

#include "actors/Customer.h"
#include "actors/ExitAllCharactersTask.h"
#include "actors/StationaryCharacter.h"
#include "actors/WalkToTask.h"
#include "app/EngineFactories.h"
#include "customers/CustomerGroup.h"
#include "customers/OrderBalloon.h"
#include "input/InputMessages.h"
#include "kitchen/Table.h"
#include "kitchen/Tray.h"
#include "level/EndLevelInfo.h"
#include "level/Event.h"
#include "level/events/TriggerSystem.h"
#include "lua/ObjectFactory.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierDelay.h"
#include "objects/Object.h"
#include "objects/TaskSystem.h"
#include "objects/TasksAnimation.h"
#include "scene/SceneHost.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/PlayerTesting.h"
#include "widgets/Button.h"
#include "world/Area.h"
#include "world/Grid.h"
#include "world/Room.h"
#include "world/View.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::LuaVar;
using Ovra::SmartPtr;
using Ovra::utf8string;

// Opens the protected parts a test sets up directly, and notes what the saving step is told.
class ShiftLevel : public CuvLevel
{
public:
    using _Factory = Ovra::NodeFactory<ShiftLevel>;
    // The setters write protected members directly, so a test can set up a level without going
    // through its script fields.
    void setDuration(int ms) { m_levelDuration = ms; }
    void setTarget(int score) { m_targetScore = score; }
    void setStory(int counter) { m_storyCounter = counter; }
    void setTray(const SmartPtr<Tray>& tray) { m_tray = tray; }
    void setHudForTest(const SmartPtr<Ovra::Sprite>& hud) { m_hud = hud; }
    // Replaces the real saving: nothing is stored, and each call leaves its flag in the list. A
    // test can thus check both how often the result was saved and whether it counted.
    void saveEndLevelInfo(bool countResult) override { saved.push_back(countResult); }
    std::vector<bool> saved;
};

// Records the commands the level sends it.
class CommandScene : public Ovra::Scene
{
public:
    using Scene::Scene;
    // Commands are noted and not carried out, so after "nextLevel" the level is still there to be
    // examined.
    void handleCommand(const utf8string& command, Ovra::GameNode* sender) override
    {
        commands.push_back(command.bytes());
        senders.push_back(sender);
    }
    std::vector<std::string> commands;
    std::vector<Ovra::GameNode*> senders;
};

// One room over the whole 8 x 6 grid with an exit at (70, 50), the kitchen in its top left
// quarter, three staff (the hero among them) and a table.
const char* const kShift = R"(
    grid = { class = 'Grid', gridWidth = 8, gridHeight = 6, cellWidth = 10, cellHeight = 10 },
    areas = { { class = 'Room', name = 'dining', areaId = 2, exitList = { { 70, 50 } },
                areas = { { x = 0, y = 0, width = 80, height = 60 } } } },
    objects = {
        { class = 'StationaryCharacter', name = 'hero', x = 5, y = 5 },
        { class = 'StationaryCharacter', name = 'cook', x = 15, y = 5 },
        { class = 'StationaryCharacter', name = 'waiter', x = 25, y = 5 },
        { class = 'Table', name = 'table', x = 50, y = 40, clickable = true },
    },
    view = { class = 'View' },
    areaId = 2,
    kitchenAreaTopLeft = { 0, 0 }, kitchenAreaBottomRight = { 40, 30 },
)";

class CuvLevelShiftTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    // The base class comes first because it makes the Lua state that the factory and the scripts
    // below use.
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        players = std::make_unique<Testing::ScopedPlayerApp>();
        m_factory = std::make_unique<Ovra::ObjectFactory>(m_state.get());
        Ovra::registerEngineFactories(*m_factory, m_state.get());
        // Registered under the game's class name, so a description with class = 'CuvLevel' makes a
        // ShiftLevel.
        registerNode<ShiftLevel>("CuvLevel");
        registerNode<Grid>("Grid");
        registerNode<Area>("Area");
        registerNode<Room>("Room");
        registerNode<View>("View");
        registerNode<Object>("Object");
        registerNode<Table>("Table");
        registerNode<Tray>("Tray");
        registerNode<StationaryCharacter>("StationaryCharacter");
        registerNode<Customer>("Customer");
        registerNode<CustomerGroup>("CustomerGroup");
        registerNode<TriggerSystem>("TriggerSystem");
        m_factory->registerSharedFactory("Event", std::make_shared<Event::_Factory>());
        // The hook captures this fixture, so TearDown has to clear it before the factory goes.
        Ovra::sceneHost().objectFactory = [this] { return m_factory.get(); };
        // The class functions are stubs that keep loading quiet, and difficulty values pass
        // through unchanged. The episode dialog is described as modal on purpose, so a test can
        // see startGame switch that off.
        run("log = {}; local c = getClass('CuvLevel'); c.onLevelInitialized = function() end;"
            "c.onProductsInitialized = function() end;"
            "c.getDifficultyValue = function(self, value) return value end;"
            "dialogs = { shift_start = { class = 'Dialog' }, shift_close = { class = 'Dialog' },"
            "  episode = { class = 'Dialog', modal = true }, menu = { class = 'Dialog' },"
            "  DIALOG_HINT = { class = 'Dialog' } }");
    }
    // Taken down from the top: the level goes while its factory, player and Lua state still exist,
    // then the groups and the scene, and the Lua state last with the base class.
    void TearDown() override
    {
        Level::unloadCurrentLevel();
        groups.clear();
        players->setSceneManager(nullptr);
        Ovra::sceneHost().objectFactory = nullptr;
        scene = nullptr;
        players.reset();
        m_factory.reset();
        ClassBridgeFixture::TearDown();
    }

    template <typename T> void registerNode(const char* name)
    {
        m_factory->registerFactory(name, std::make_shared<typename T::_Factory>());
    }

    // The level of the description, with the task system's callbacks so none is reported.
    SmartPtr<ShiftLevel> build(const std::string& body = kShift)
    {
        // The body is pasted into a table constructor, so a test adds fields by appending text to
        // kShift, whose last entry ends with a comma.
        const LuaVar desc = eval(("{ class = 'CuvLevel', " + body + " }").c_str());
        SmartPtr<ShiftLevel> level = m_factory->createAs<ShiftLevel>(desc);
        if (level) {
            // createAnimation returns nothing here, so startGame finds no pre-shift animation and
            // an automatic start happens at once. The post-shift stub just logs, which leaves a
            // level in ShiftPostShift until a test moves it on.
            run("function taskSystem:createAnimation() end "
                "function taskSystem:onTaskStart() end function taskSystem:onTaskFinish() end "
                "function taskSystem:onTaskCancel() end "
                "function level:createPostShiftAnimation() table.insert(log, 'post') end");
            // A minute of opening time and no end delay are the defaults that the frame counts in
            // the tests build on.
            level->setDuration(60000);
            level->setEndLevelDelay(0);
        }
        return level;
    }

    // A current scene that notes commands and lists dialogs.
    void withScene()
    {
        // The scene manager gets the same Lua state and factory as the level, so dialogs are made
        // from the "dialogs" table of SetUp.
        auto manager = std::make_shared<Ovra::SceneManager>(
            SmartPtr<Ovra::GameNode>(), std::shared_ptr<Ovra::AnimTree>(), m_state.get(), m_factory.get());
        scene = SmartPtr<CommandScene>(new CommandScene(manager.get()));
        manager->addScene(SmartPtr<Ovra::Scene>(scene.get()), "game");
        manager->gotoScene("game");
        manager->run(0);
        // Registered here and not in SetUp, because the dialog factory needs the manager.
        m_factory->registerFactory("Dialog", std::make_shared<Ovra::Dialog::_Factory>(manager.get()));
        players->setSceneManager(manager);
    }

    // A customer below the game layer in a group of that state.
    Customer* guest(CuvLevel& level, const char* state)
    {
        // The customer belongs to the game layer and the group to the fixture, so a test can
        // change the state of a group later through groups, in the order the guests were made.
        SmartPtr<Customer> customer(new Customer());
        level.getGameLayer()->addChild(customer);
        SmartPtr<CustomerGroup> group(new CustomerGroup());
        group->addCustomer(customer.get());
        group->setState(state);
        groups.push_back(group);
        return customer.get();
    }

    // One frame: the level, then each character's tasks (the node tree is not run here).
    void frame(CuvLevel& level, int dt)
    {
        // The level goes first, so tasks it hands out in this frame are already stepped by the
        // loop below.
        level.tick(dt);
        Ovra::OvVector<Character*> characters;
        Level::collectOfClass(level.getGameLayer().get(), characters);
        for (Character* character : characters)
            character->updateTasks(dt);
    }

    // A started task counts and so does one still queued, which is the same view the level takes
    // when it waits for its staff.
    static bool hasTasks(Character* character)
    {
        if (character->getCurrentTask())
            return true;
        TaskSystem* tasks = character->getTaskSystem();
        return tasks &&
               tasks->findPendingTaskFor([character](Task* task) { return task->getActor() == character; });
    }

    std::unique_ptr<Testing::ScopedPlayerApp> players;
    std::unique_ptr<Ovra::ObjectFactory> m_factory;
    SmartPtr<CommandScene> scene;
    std::vector<SmartPtr<CustomerGroup>> groups;
};

// The clock is compared after it has advanced, so the frame that reaches the duration is the one
// that closes.
TEST_F(CuvLevelShiftTest, TheShiftClosesInTheFrameThatReachesItsDuration)
{
    struct Case
    {
        bool timerActive;
        int dt;
        int closingFrame; // 0: never within 200 frames
    };
    // For 60000 ms, frames of 1000 need 60 and frames of 400 need 150. Frames of 7000 need 9, as
    // eight give 56000 and nine give 63000. With the timer off the doors stay open.
    const Case cases[] = {{true, 1000, 60}, {true, 7000, 9}, {true, 400, 150}, {false, 1000, 0}};
    for (const Case& c : cases) {
        const SmartPtr<ShiftLevel> level = build();
        level->setTimerActive(c.timerActive);
        // Called directly to put the level into ShiftRunning without the start dialog.
        level->shiftStartEnd();
        int closedAt = 0;
        // Counts from 1, so closedAt is a number of frames and 0 can mean that the shift never
        // closed.
        for (int i = 1; i <= 200 && closedAt == 0; ++i) {
            level->tick(c.dt);
            if (level->isShiftClosed())
                closedAt = i;
        }
        EXPECT_EQ(closedAt, c.closingFrame) << c.dt;
        EXPECT_EQ(level->getShiftState(), CuvLevel::ShiftRunning) << "the close keeps state 3";
        Level::unloadCurrentLevel();
    }
}

// Each case but the first lacks one condition of isDayOfGuestsOver, so each condition is seen to
// hold the doors open by itself.
TEST_F(CuvLevelShiftTest, TheDoorsCloseOnceTheLastGuestIsGoneWithNoneToCome)
{
    struct Case
    {
        const char* name;
        const char* triggers; // the timetable's entries
        int triggerTicks;     // frames the timetable runs, 1 s each
        const char* guest;    // the state of a guest left in the room, or none
        bool eventOpen;       // an event of the level not yet completed
        bool closes;          // within the first frame, long before the clock's end
    };
    // Two seconds of timetable pass the entry at 400 ms but not the one at 9000. A guest who is
    // leaving still holds the doors open, since any customer in the room counts.
    const Case cases[] = {
        {"every guest came and went", "{ trigger = 'group', delay = 400 }", 2, nullptr, false, true},
        {"a group still to come", "{ trigger = 'group', delay = 400 }, { trigger = 'group', delay = 9000 }", 2,
         nullptr, false, false},
        {"the last guest walks out", "{ trigger = 'group', delay = 400 }", 2, "Leaving", false, false},
        {"the last guest still eats", "{ trigger = 'group', delay = 400 }", 2, "Eating", false, false},
        {"the event has an order to come", "{ trigger = 'group', delay = 400 }", 2, nullptr, true, false},
        {"no timetable: the clock decides", "", 2, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SmartPtr<ShiftLevel> level =
            build(std::string(kShift) + "trigger = { class = 'TriggerSystem', triggers = { " + c.triggers + " } },");
        ASSERT_TRUE(level);
        // The timetable calls this when an entry is due; logging the name is enough, as the guests
        // are added by hand.
        run("function level:fireTrigger(name) table.insert(log, name) end");
        level->setTimerActive(true);
        level->shiftStartEnd();
        if (c.guest)
            guest(*level, c.guest);
        // A new event has no completed flag, so the level regards it as open.
        const auto event = c.eventOpen ? std::make_shared<Event>() : nullptr;
        level->setCurrentEvent(event);
        for (int i = 0; i < c.triggerTicks; ++i) {
            // The timetable is stepped by hand after the level, so the level sees an entry that
            // has fired one tick later.
            level->tick(1000);
            level->getTriggerSystem()->tick(1000);
        }
        // One more short frame lets the level act on the timetable's last step while the clock is
        // near 2 s, far from the minute.
        level->tick(16);
        EXPECT_EQ(level->isShiftClosed(), c.closes);
        // The clock still closes the others at its end.
        for (int i = 0; i < 60 && !level->isShiftClosed(); ++i)
            level->tick(1000);
        EXPECT_TRUE(level->isShiftClosed());
        level->setCurrentEvent(nullptr);
        groups.clear();
        Level::unloadCurrentLevel();
    }
}

// Pins the difference between a closed door and a closing shift: the state stays at ShiftRunning
// until each grouped guest is leaving.
TEST_F(CuvLevelShiftTest, AClosedShiftWaitsWhileAnyGuestIsNotLeaving)
{
    const SmartPtr<ShiftLevel> level = build();
    level->shiftStartEnd();
    guest(*level, "Leaving");
    guest(*level, "Seated");
    // A customer without a group does not hold the shift.
    level->getGameLayer()->addChild(SmartPtr<Customer>(new Customer()));
    level->closeShift();
    // Several frames, so a guest who stays is seen to hold the state and not merely to delay it by
    // one frame.
    for (int i = 0; i < 3; ++i)
        level->tick(16);
    EXPECT_EQ(level->getShiftState(), CuvLevel::ShiftRunning);
    // Index 1 is the seated guest, the second one made. With both groups leaving, the next frame
    // moves on although all three customers are still in the room.
    groups[1]->setState("Leaving");
    level->tick(16);
    EXPECT_EQ(level->getShiftState(), CuvLevel::ShiftClosing);
}

// Two rules meet in ShiftClosing: the delay runs out before anything else happens, and one
// particular sub-level is saved as uncounted.
TEST_F(CuvLevelShiftTest, TheEndDelayCountsDownInPlaceAndTheResultIsSavedAfterIt)
{
    struct Case
    {
        int room, shift, subLevel;
        bool counted;
    };
    // The first row is the uncounted one. Each of the next two changes a single number of it,
    // which shows that shift and sub-level both matter, and the last is an ordinary level.
    const Case cases[] = {{5, 7, 1, false}, {5, 7, 2, true}, {5, 6, 1, true}, {1, 1, 1, true}};
    for (const Case& c : cases) {
        players->player->roomId = c.room;
        players->player->shiftId = c.shift;
        players->player->level = c.subLevel;
        const SmartPtr<ShiftLevel> level = build();
        run("function level:onShiftFinishStart() table.insert(log, 'finishStart') end");
        level->setEndLevelDelay(1000);
        // The level is put straight into the state under test, so neither guests nor the clock
        // play a part.
        level->setShiftState(CuvLevel::ShiftClosing);
        // The delay may end below zero: 1000 goes to 600, 200 and -200, and the frame that passes
        // zero still does nothing more.
        for (int left : {600, 200, -200}) {
            level->tick(400);
            EXPECT_EQ(level->getEndLevelDelay(), left);
            EXPECT_EQ(level->getShiftState(), CuvLevel::ShiftClosing);
        }
        EXPECT_TRUE(level->getObject("table")->isClickable());
        // The first frame that starts with a spent delay does the work: objects off, script told,
        // result saved, state changed.
        level->tick(400);
        EXPECT_EQ(level->getShiftState(), CuvLevel::ShiftWaitingForGuests);
        EXPECT_EQ(level->saved, std::vector<bool>{c.counted}) << c.room << c.shift << c.subLevel;
        EXPECT_FALSE(level->getObject("table")->isClickable());
        EXPECT_EQ(eval("log[#log]").toString(), utf8string("finishStart"));
        Level::unloadCurrentLevel();
    }
}

// The cook's task blocks ShiftClosing but not ShiftWaitingForGuests, where the hero, a story and
// the guests are what count.
TEST_F(CuvLevelShiftTest, BusyStaffHoldTheClosingAndTheLastGuestHoldsTheFinish)
{
    const SmartPtr<ShiftLevel> level = build();
    level->setShiftState(CuvLevel::ShiftClosing);
    Character* cook = level->getCharacter("cook");
    cook->addTask(std::make_shared<Task>(-1));
    level->tick(16);
    EXPECT_EQ(level->getShiftState(), CuvLevel::ShiftClosing);
    // Idle staff free the closing. The guest added next is already leaving and is a customer, so
    // neither the staff test nor the state change is held by it.
    level->getTaskSystem()->cancelAllTasksFor(cook, false);
    Customer* last = guest(*level, "Leaving");
    level->tick(16);
    ASSERT_EQ(level->getShiftState(), CuvLevel::ShiftWaitingForGuests);
    EXPECT_FALSE(level->hasShiftFinished()) << "state 6 does not count as finished";
    level->tick(16);
    EXPECT_EQ(level->getShiftState(), CuvLevel::ShiftWaitingForGuests);
    // An obsolete customer is no longer found below the game layer, so the last reason to wait is
    // gone.
    last->setObsolete(true);
    // A fresh task for the cook shows two things at once: it does not hold this state, and it is
    // cancelled before the post-shift script runs.
    cook->addTask(std::make_shared<Task>(-1));
    level->tick(16);
    EXPECT_EQ(level->getShiftState(), CuvLevel::ShiftPostShift);
    EXPECT_FALSE(hasTasks(cook)) << "every character's tasks are cancelled";
    EXPECT_EQ(eval("log[#log]").toString(), utf8string("post"));
}

// Runs the staff step once per case and reads the queued tasks before any character has started
// them.
TEST_F(CuvLevelShiftTest, StaffLeaveHalfASecondApartForTheExitTheScriptChooses)
{
    struct Case
    {
        int score;
        const char* chooser;
        bool won;
        Ovra::PointF exit;
    };
    // The cases are a chooser that names a point, one that returns nothing and so leaves the
    // room's exit at (70, 50), and false, which is not called at all. In the last case the won
    // column is therefore not checked.
    const Case cases[] = {
        // Equal to the target is not won here, though the saved result counts it as won.
        {1000,
         "function(level, c, won) table.insert(log, tostring(won)) return { 15, 25 } end",
         false,
         {15, 25}},
        {1001, "function(level, c, won) table.insert(log, tostring(won)) end", true, {70, 50}},
        {1001, "false", false, {70, 50}},
    };
    for (const Case& c : cases) {
        const SmartPtr<ShiftLevel> level = build();
        // The table outlives a level, so it is emptied for each case; the joined text below must
        // hold this case's calls alone.
        run("log = {}");
        run((std::string("level.getExitPositionForCharacter = ") + c.chooser).c_str());
        level->setTarget(1000);
        level->addScore(c.score, true);
        // Switched off beforehand, so the check below proves that onShiftFinish turns tables on
        // and does not merely leave them alone.
        level->getObject("table")->storeClickable(false);
        level->onShiftFinish();
        ASSERT_EQ(level->getShiftState(), CuvLevel::ShiftStaffLeaving);
        EXPECT_TRUE(level->getObject("table")->isClickable()) << "tables are clickable while staff leave";
        level->tick(16);
        ASSERT_EQ(level->getShiftState(), CuvLevel::ShiftWaitingForStaff);
        EXPECT_FALSE(level->getObject("table")->isClickable());

        const char* const staff[] = {"hero", "cook", "waiter"};
        const auto& pending = level->getTaskSystem()->getPendingTasks();
        // Three staff with two tasks each. They are queued in the order of kShift's objects, so
        // the wait of member i is at 2 * i and the walk right after it.
        ASSERT_EQ(pending.size(), 6);
        for (int i = 0; i < 3; ++i) {
            auto* character = dynamic_cast<StationaryCharacter*>(level->getCharacter(staff[i]));
            EXPECT_FALSE(character->isStationaryActive());
            const Task* wait = pending[2 * i].get();
            const auto* walk = dynamic_cast<const WalkToTask*>(pending[2 * i + 1].get());
            EXPECT_EQ(wait->getActor(), character);
            // The waits are 0, 500 and 1000 ms, which spaces the departures.
            EXPECT_EQ(wait->getDuration(), 500 * i);
            ASSERT_NE(walk, nullptr);
            EXPECT_EQ(walk->getActor(), character);
            EXPECT_TRUE(walk->getPlayDefaultOnFinish());
            EXPECT_EQ(walk->getTarget().getWorldPos(), c.exit) << c.chooser;
        }
        // The chooser is asked once per staff member, so a lost game logs "false false false".
        if (std::string(c.chooser) != "false") {
            const char* const won = c.won ? "true" : "false";
            EXPECT_EQ(eval("table.concat(log, ' ')").toString(),
                      utf8string(std::string(won) + " " + won + " " + won));
        }
        Level::unloadCurrentLevel();
    }
}

// A request made while the level waits for its staff has to lead back to ShiftStaffLeaving and
// then clear itself, or the level would never finish.
TEST_F(CuvLevelShiftTest, AnExitAllDuringTheWaitRunsTheStaffStepOnceMore)
{
    withScene();
    const SmartPtr<ShiftLevel> level = build();
    // With nobody due to leave, the staff step hands out no tasks, so each state can be seen to
    // pass in a single frame.
    for (const char* name : {"hero", "cook", "waiter"})
        level->getCharacter(name)->setNeedsToExitForLevelEnd(false);
    level->onShiftFinish();
    level->tick(16);
    ASSERT_EQ(level->getShiftState(), CuvLevel::ShiftWaitingForStaff);
    // The script's task sets the request as it starts.
    level->getTaskSystem()->startTask(nullptr, std::make_shared<ExitAllCharactersTask>());
    EXPECT_TRUE(level->getExitAllCharactersRequested());
    // The end of the wait meets the request: the state goes back, the request is cleared and
    // "nextLevel" is not sent yet.
    level->tick(16);
    EXPECT_EQ(level->getShiftState(), CuvLevel::ShiftStaffLeaving);
    EXPECT_FALSE(level->getExitAllCharactersRequested());
    EXPECT_TRUE(scene->commands.empty());
    // The second pass runs as the first did, and with no request left the following frame finishes
    // the level.
    level->tick(16);
    EXPECT_EQ(level->getShiftState(), CuvLevel::ShiftWaitingForStaff);
    level->tick(16);
    EXPECT_EQ(level->getShiftState(), CuvLevel::ShiftFinished);
    EXPECT_EQ(scene->commands, std::vector<std::string>{"nextLevel"});
    EXPECT_EQ(scene->senders[0], level.get());
}

// Each condition is broken and then restored before the next, so a refusal has one cause at a
// time.
TEST_F(CuvLevelShiftTest, InputNeedsAHeroARunningShiftNoStoryNoPauseAndOnlyHarmlessDialogs)
{
    withScene();
    const SmartPtr<ShiftLevel> level = build();
    level->shiftStartEnd();
    struct Case
    {
        const char* dialog;
        bool enabled;
    };
    // A hint and the closing card let input through, while the menu blocks it. The null entry is
    // the baseline without a dialog.
    for (const Case& c :
         {Case{nullptr, true}, Case{"DIALOG_HINT", true}, Case{"shift_close", true}, Case{"menu", false}}) {
        if (c.dialog)
            scene->createDialog(c.dialog);
        EXPECT_EQ(level->isInputEnabled(), c.enabled) << (c.dialog ? c.dialog : "none");
        // The script field has to give the same answer as the C++ method.
        EXPECT_EQ(eval("level.inputEnabled").toBool(), c.enabled);
        scene->removeAllDialogs();
    }
    level->setStory(1);
    EXPECT_FALSE(level->isInputEnabled());
    level->setStory(0);
    level->incPaused();
    EXPECT_FALSE(level->isInputEnabled());
    level->decPaused();
    // ShiftStarting is normally closed to input. The override lifts that rule, but it does not
    // stand in for a missing hero.
    level->setShiftState(CuvLevel::ShiftStarting);
    EXPECT_FALSE(level->isInputEnabled());
    level->setInputAlwaysEnabled(true);
    EXPECT_TRUE(level->isInputEnabled());
    level->setHero(SmartPtr<Character>());
    EXPECT_FALSE(level->isInputEnabled());
}

// The kitchen spans (0, 0) to (40, 30) in kShift, and the hero's home lies inside it at (12, 14).
TEST_F(CuvLevelShiftTest, AClickOnTheKitchenFloorSendsTheHeroHome)
{
    const SmartPtr<ShiftLevel> level = build();
    run("level.heroPosition = { 12, 14 }");
    const SmartPtr<Tray> tray(new Tray());
    level->setTray(tray);
    level->shiftStartEnd();
    Character* hero = level->getHero();
    struct Case
    {
        const char* name;
        float x, y;
        bool balloon;
        const char* before;
        bool walks;
    };
    // The far edge is outside: x = 40 fails although y = 29 is within. The script's hook sees the
    // click point and the hero; returning true takes the click away from the level, and false lets
    // the walk happen.
    const Case cases[] = {
        {"inside", 30, 20, false, "nil", true},
        {"outside", 45, 20, false, "nil", false},
        {"on the far edge", 40, 29, false, "nil", false},
        {"balloon on the tray", 30, 20, true, "nil", false},
        {"script takes it", 30, 20, false, "function(p, l, h) return p.x == 30 and h == hero end", false},
        {"script passes", 30, 20, false, "function() return false end", true},
    };
    for (const Case& c : cases) {
        tray->setStartPopup(c.balloon ? SmartPtr<OrderBalloon>(new OrderBalloon(1, 2))
                                      : SmartPtr<OrderBalloon>());
        run((std::string("level.beforeAddWorkTaskOnClick = ") + c.before).c_str());
        const Ovra::MouseMessageData click(c.x, c.y, 1, false);
        // The answer is false whether or not the hero walks, so a caller cannot tell the two apart
        // by it.
        EXPECT_FALSE(level->handleObjectClick(&click));
        const auto& pending = level->getTaskSystem()->getPendingTasks();
        ASSERT_EQ(pending.size(), c.walks ? 1 : 0) << c.name;
        if (c.walks) {
            const auto* walk = dynamic_cast<const WalkToTask*>(pending[0].get());
            ASSERT_NE(walk, nullptr);
            EXPECT_EQ(walk->getActor(), hero);
            EXPECT_EQ(walk->getTarget().getWorldPos(), (Ovra::PointF{12, 14}));
            EXPECT_TRUE(walk->getPlayDefaultOnFinish());
            EXPECT_EQ(LuaVar(pending[0]->getLuaObject()["directionOnFinish"]).toString(), utf8string("down"));
            // Removed so that the next case starts with an empty queue and its count of 0 or 1 is
            // its own.
            level->getTaskSystem()->cancelAllTasksFor(hero, false);
        }
    }
    // Not when the level names no home for the hero: the walk would go to the room's corner.
    run("level.beforeAddWorkTaskOnClick = nil level.heroPosition = nil");
    const Ovra::MouseMessageData click(30, 20, 1, false);
    level->handleObjectClick(&click);
    EXPECT_TRUE(level->getTaskSystem()->getPendingTasks().empty());
    // Nor while the shift is over.
    run("level.heroPosition = { 12, 14 }");
    // The home is set again first, so the state is the one reason left for the hero to stay.
    level->setShiftState(CuvLevel::ShiftClosing);
    level->handleObjectClick(&click);
    EXPECT_TRUE(level->getTaskSystem()->getPendingTasks().empty());
}

// A level that is not a game play level skips the dialogs, the staff's walk and the per-frame
// steps; its script moves it along by calls.
TEST_F(CuvLevelShiftTest, AScriptedLevelStartsAtOnceAndRunsNoSteps)
{
    withScene();
    for (bool autoStart : {true, false}) {
        const SmartPtr<ShiftLevel> level = build(std::string(kShift) + "isGamePlayLevel = false");
        level->setAutoStartShift(autoStart);
        run("level:startGame({ dontShowEpisodeDialog = true })");
        // With the automatic start, startGame runs through shiftStart and shiftStartEnd in one
        // call and ends in state 3. Without it the level rests in state 1.
        EXPECT_EQ(level->getShiftState(), autoStart ? CuvLevel::ShiftRunning : CuvLevel::ShiftGameStarted);
        // For the automatic case this is a start from ShiftRunning, which shiftStart accepts; it
        // refuses a repeat just in ShiftStarting.
        run("level:shiftStart()");
        EXPECT_EQ(level->getShiftState(), CuvLevel::ShiftRunning) << "straight on to 3";
        EXPECT_FALSE(scene->findDialog("shift_start"));
        // No step runs: the time is up, yet the shift stays open.
        level->setDuration(1);
        level->tick(100);
        level->tick(100);
        EXPECT_FALSE(level->isShiftClosed());
        // Goes directly to ShiftFinished, without the staff states in between.
        run("level:onShiftFinish()");
        EXPECT_EQ(level->getShiftState(), CuvLevel::ShiftFinished);
        Level::unloadCurrentLevel();
    }
}

// Follows one start from the score of the previous sub-level to the start dialog, with a pre-shift
// animation of 300 ms in between.
TEST_F(CuvLevelShiftTest, StartingTheGameCarriesTheScoreOverAndWaitsForThePreShiftAnimation)
{
    withScene();
    players->player->lastEndLevelInfo = std::make_shared<EndLevelInfo>(EndLevelInfo{.score = 250});
    // One counter is cleared by the reset and the other is kept, so both are given values that
    // differ from zero.
    players->player->gameStats.nrProductsBurned = 4;
    players->player->gameStats.comboCheckoutChain = 2;
    const SmartPtr<ShiftLevel> level = build();
    const auto preShift = std::make_shared<TasksAnimation>("preShift");
    preShift->add(Ovra::makeModifierDelay(300));
    // Handed to the task system as the script's own animation list would take it.
    level->getTaskSystem()->addAnimation(preShift);
    // Scripts receive the animation through a global, and the replaced createAnimation returns it
    // for "preShift" alone. The log then proves that "initScene" is asked for first.
    m_state->getGlobal("pre") = preShift->getLuaObject();
    run("function taskSystem:createAnimation(name) table.insert(log, name) "
        "if name == 'preShift' then return pre end end");
    run("level:startGame()");
    EXPECT_EQ(level->getScore().value, 250);
    EXPECT_EQ(players->player->lastEndLevelInfo, nullptr);
    EXPECT_EQ(players->player->gameStats.nrProductsBurned, 0);
    EXPECT_EQ(players->player->gameStats.comboCheckoutChain, 2);
    EXPECT_EQ(eval("table.concat(log, ' ')").toString(), utf8string("initScene preShift"));
    EXPECT_EQ(level->getShiftState(), CuvLevel::ShiftGameStarted);
    // Already used up, since the start now hangs on the animation's end.
    EXPECT_FALSE(level->getAutoStartShift());
    const SmartPtr<Ovra::Dialog> episode = scene->findDialog("episode");
    ASSERT_TRUE(episode);
    EXPECT_FALSE(episode->modal);
    // The card opens the shift: the animation waits for it.
    EXPECT_TRUE(level->isPreShiftHeld());
    // A second is far more than the 300 ms of the animation, so an unheld one would have ended
    // here.
    level->tick(1000);
    EXPECT_EQ(level->getShiftState(), CuvLevel::ShiftGameStarted);
    scene->removeDialog(episode.get());
    // The card is gone, so this frame releases the animation and also advances it, by 200 of its
    // 300 ms.
    level->tick(200);
    EXPECT_FALSE(level->isPreShiftHeld());
    EXPECT_EQ(level->getShiftState(), CuvLevel::ShiftGameStarted);
    // 400 ms in all pass the end, and the function hooked there starts the shift.
    level->tick(200);
    EXPECT_EQ(level->getShiftState(), CuvLevel::ShiftStarting) << "the shift starts as the animation ends";
    EXPECT_TRUE(scene->findDialog("shift_start"));
}

// A story told before the shift (its speech a step of the "preShift" animation) stays on its
// first frame while the card that opens the shift is up, and plays once the card has gone; a
// later sub-level of the shift, or a level that asks for no card, plays it at once.
TEST_F(CuvLevelShiftTest, AStoryBeforeTheShiftWaitsForTheOpeningCard)
{
    withScene();
    struct Case
    {
        const char* name;
        int subLevel;
        const char* options;
        bool card;
    };
    // The card needs both sub-level 1 and options that do not refuse it; each of the other rows
    // fails one of the two.
    const Case cases[] = {{"first level", 1, "nil", true},
                          {"second level", 2, "nil", false},
                          {"no card asked", 1, "{ dontShowEpisodeDialog = true }", false}};
    for (const Case& c : cases) {
        players->player->level = c.subLevel;
        // A scripted level, so the end of the story leads on without a start dialog that could be
        // mistaken for the card.
        const SmartPtr<ShiftLevel> level = build(std::string(kShift) + "isGamePlayLevel = false");
        const auto story = std::make_shared<TasksAnimation>("preShift");
        // The speech: a step that starts after 100 ms of the story.
        bool spoke = false;
        // The delay keeps the speech out of reach of the steps of 0 ms that startGame takes to
        // settle the animation.
        story->add(Ovra::makeModifierDelay(100))->add(Ovra::makeModifierFunction([&spoke] { spoke = true; }));
        level->getTaskSystem()->addAnimation(story);
        m_state->getGlobal("pre") = story->getLuaObject();
        run("function taskSystem:createAnimation(name) if name == 'preShift' then return pre end end");
        run((std::string("level:startGame(") + c.options + ")").c_str());
        const SmartPtr<Ovra::Dialog> card = scene->findDialog("episode");
        ASSERT_EQ(card != nullptr, c.card) << c.name;
        // A full second of frames against a delay of 100 ms: without a card the speech must have
        // come, and under the card it must not have.
        for (int frame = 0; frame < 20; ++frame)
            level->tick(50);
        EXPECT_EQ(spoke, !c.card) << c.name << ": the story goes on under the card";
        if (card) {
            scene->removeDialog(card.get());
            // 200 ms once the card has gone, twice what the speech needs.
            for (int frame = 0; frame < 4; ++frame)
                level->tick(50);
            EXPECT_TRUE(spoke) << c.name << ": the story goes on once the card has gone";
        }
        scene->removeAllDialogs();
        Level::unloadCurrentLevel();
    }
    players->player->level = 1;
}

// A table of each state number against the answers derived from it; adding or moving a state means
// extending the rows.
TEST_F(CuvLevelShiftTest, DerivedAnswersOfEachState)
{
    const SmartPtr<ShiftLevel> level = build();
    // state, finished, started, running, active
    const int rows[][5] = {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 1}, {2, 0, 0, 0, 1}, {3, 0, 1, 1, 1},
                           {4, 1, 1, 1, 1}, {5, 1, 1, 1, 1}, {6, 0, 1, 0, 1}, {7, 1, 1, 0, 1},
                           {8, 1, 1, 0, 0}, {9, 1, 1, 0, 1}};
    for (const auto& row : rows) {
        level->setShiftState(row[0]);
        EXPECT_EQ(level->hasShiftFinished(), row[1] != 0) << row[0];
        EXPECT_EQ(eval("level.hasShiftFinished").toBool(), row[1] != 0) << row[0];
        EXPECT_EQ(level->isShiftStarted(), row[2] != 0) << row[0];
        EXPECT_EQ(level->isRunning(), row[3] != 0) << row[0];
        EXPECT_EQ(level->needsToAddLevelTime(), row[3] != 0) << row[0];
        EXPECT_EQ(level->isLevelActive(), row[4] != 0) << row[0];
        EXPECT_EQ(eval("level.shiftstateShiftFinished").toBool(), row[0] == 8) << row[0];
    }
    // A closed shift runs whatever the state; story mode stops it; addLevelTime only the clock.
    level->setShiftState(6);
    level->closeShift();
    EXPECT_TRUE(level->isRunning());
    run("level.addLevelTime = false");
    EXPECT_FALSE(level->needsToAddLevelTime());
    // Story mode overrides the closed flag. The fade then reads 1 in state 6 but 0 in state 2,
    // where the shift has not started.
    level->setStory(1);
    EXPECT_FALSE(level->isRunning());
    EXPECT_FLOAT_EQ(level->getActiveStoryFadeAlpha(), 1.0f);
    level->setShiftState(2);
    EXPECT_FLOAT_EQ(level->getActiveStoryFadeAlpha(), 0.0f);
    run("level.endLevelDelay = 250 level.autoStartShift = false");
    EXPECT_EQ(level->getEndLevelDelay(), 250);
    EXPECT_FALSE(level->getAutoStartShift());
    // Still closed although the state was set back to 2, because setting the state does not touch
    // the flag.
    EXPECT_TRUE(eval("level.isShiftClosed").toBool());
}

// Drives a level through to its end with one part lacking each time, so the null branches of the
// shift code are run and not just compiled.
TEST_F(CuvLevelShiftTest, MissingRoomHeroOrPlayerAreSkipped)
{
    withScene();
    struct Case
    {
        const char* name;
        std::string body;
        bool dropPlayer;
    };
    const std::string noRoom =
        "grid = { class = 'Grid', gridWidth = 8, gridHeight = 6, cellWidth = 10, cellHeight = 10 },"
        "objects = { { class = 'StationaryCharacter', name = 'hero', x = 5, y = 5 } },"
        "kitchenAreaTopLeft = { 0, 0 }, kitchenAreaBottomRight = { 40, 30 },";
    // A hero name that no object carries leaves the level without a hero, while the three staff
    // are still there to walk out.
    const std::string noHero = std::string(kShift) + "heroId = 'nobody'";
    const Case cases[] = {
        {"no room", noRoom, false}, {"no hero", noHero, false}, {"no player", kShift, true}};
    for (const Case& c : cases) {
        if (c.dropPlayer)
            players->dropPlayer();
        const SmartPtr<ShiftLevel> level = build(c.body);
        ASSERT_TRUE(level) << c.name;
        // Calls onShiftFinish from inside shiftFinish. That works because shiftFinish sets its own
        // state before it calls the script, so the later state stands.
        run("function level:createPostShiftAnimation() self:onShiftFinish() end");
        level->startGame(LuaVar());
        // build supplies no animation, so the start follows within startGame and waits in
        // ShiftStarting.
        EXPECT_EQ(level->getShiftState(), CuvLevel::ShiftStarting) << c.name;
        level->shiftStartEnd();
        const Ovra::MouseMessageData click(10, 10, 1, false);
        level->handleObjectClick(&click);
        if (!level->getHero()) {
            EXPECT_FALSE(level->isInputEnabled()) << c.name;
        }
        // Without a player the clock stands still: the shift is closed by hand.
        level->closeShift();
        // Up to 10 s of frames. They go through frame and not tick, as the staff have to walk for
        // the last wait to end.
        for (int i = 0; i < 200 && level->getShiftState() != CuvLevel::ShiftFinished; ++i)
            frame(*level, 50);
        EXPECT_EQ(level->getShiftState(), CuvLevel::ShiftFinished) << c.name;
        if (std::string(c.name) == "no room") {
            // The staff walked to (0, 0), as to a room without exits.
            const Character* hero = level->getCharacter("hero");
            ASSERT_NE(hero, nullptr);
            // Within 10 units, the size of one grid cell, since the walk need not end exactly on
            // the point.
            EXPECT_NEAR(hero->getFloorPosition().x, 0, 10) << c.name;
            EXPECT_NEAR(hero->getFloorPosition().y, 0, 10) << c.name;
        }
        Level::unloadCurrentLevel();
    }
}

// The countdown needs a clickable object and running level time with the doors open; the first and
// last calls lie outside that span.
TEST_F(CuvLevelShiftTest, AScriptedObjectShowsItselfOnceItsDelayRanOutWhileTimeRuns)
{
    const SmartPtr<ShiftLevel> level = build();
    m_state->getGlobal("obj") = level->getObject("table")->getLuaObject();
    run("obj.showDelay = 100 function obj:doShow() table.insert(log, self.showDelay) end");
    // Not before the shift runs; then counted down, and shown every frame once it ran out.
    run("level.mouseTick(obj, 60)");
    EXPECT_EQ(eval("obj.showDelay").toNumber(), 100);
    level->shiftStartEnd();
    // From 100 the delay goes to 40, -20 and -80. The script logs the last two, which shows that
    // the new value is stored before doShow is called.
    run("level.mouseTick(obj, 60) level.mouseTick(obj, 60) level.mouseTick(obj, 60)");
    EXPECT_EQ(eval("table.concat(log, ' ')").toString(), utf8string("-20 -80"));
    level->closeShift();
    run("level.mouseTick(obj, 60)");
    EXPECT_EQ(eval("obj.showDelay").toNumber(), -80);
    // The global would otherwise go on referring to the object's table after the level is gone.
    run("obj = nil");
}

// Numbers scripts hand the level turn into ints by saturating: NaN reads 0, what lies past the
// int range its nearest end, fractions are cut off (a hold duration is rounded), and a count
// down from an end stays there rather than wrapping round.
TEST_F(CuvLevelShiftTest, HostileScriptNumbersSaturateInsteadOfOverflowing)
{
    const SmartPtr<ShiftLevel> level = build();
    m_state->getGlobal("obj") = level->getObject("table")->getLuaObject();
    run("obj.shown = 0 function obj:doShow() self.shown = self.shown + 1 end "
        "level.animationDescs = { held = { holdCycleDuration = { 1 } } }");
    level->shiftStartEnd();
    struct Case
    {
        const char* number;
        int whole;
        double countedDown; // the delay after a tick of 60 ms
    };
    // The expected delay is the whole number less 60, held at the lower end: INT_MIN stays
    // INT_MIN. 0.5 serves the cut and the rounding alike, since the half goes to the even 0.
    const Case cases[] = {
        {"0/0", 0, -60},
        {"1/0", INT_MAX, INT_MAX - 60.0},
        {"-1/0", INT_MIN, INT_MIN},
        {"2^31", INT_MAX, INT_MAX - 60.0},
        {"-2^31", INT_MIN, INT_MIN},
        {"2^53", INT_MAX, INT_MAX - 60.0},
        {"-1", -1, -61},
        {"0.5", 0, -60},
    };
    for (const Case& c : cases) {
        const std::string number = c.number;
        const LuaVar value = eval(number.c_str());
        Room* room = dynamic_cast<Room*>(level->getArea(c.whole));
        EXPECT_EQ(level->getRoom(value), room) << c.number;
        // Scripts hand back the object as an Interface pointer, so the room is converted through
        // LuaObject before the two addresses are compared.
        Ovra::Interface* const roomObject = room ? static_cast<Ovra::LuaObject*>(room) : nullptr;
        EXPECT_EQ(eval(("level:getRoom(" + number + ")").c_str()).toCppObject(), roomObject) << c.number;

        run(("function getInterpolatedValue(points, r) return " + number + " end").c_str());
        EXPECT_EQ(level->getAnimationHoldCycleDuration("held"), c.whole) << c.number;

        // The count is set to 0 again, so it says whether this one tick called doShow: yes for a
        // delay at or below zero, no for those near INT_MAX.
        run(("obj.shown = 0 obj.showDelay = " + number + " level.mouseTick(obj, 60)").c_str());
        EXPECT_EQ(eval("obj.showDelay").toNumber(), c.countedDown) << c.number;
        EXPECT_EQ(eval("obj.shown").toNumber(), c.countedDown <= 0 ? 1 : 0) << c.number;
    }
    run("obj = nil getInterpolatedValue = nil");
}

// A function set on the level's table hides the class's one, which remains reachable through
// getClass.
TEST_F(CuvLevelShiftTest, ScriptsReplaceTheCallbacksAndStillReachTheBuiltInOnes)
{
    withScene();
    const SmartPtr<ShiftLevel> level = build();
    run("function level:onShiftStartBegin() table.insert(log, 'mine') end");
    // The second call finds state 2 and returns before the script is asked, so the log holds a
    // single entry and no dialog was opened.
    run("level:shiftStart() level:shiftStart()");
    EXPECT_EQ(eval("table.concat(log, ' ')").toString(), utf8string("mine")) << "ignored in state 2";
    EXPECT_FALSE(scene->findDialog("shift_start"));
    run("getClass('CuvLevel').onShiftStartBegin(level)");
    EXPECT_TRUE(scene->findDialog("shift_start"));
    // Two open ones are both closed before the new one opens.
    scene->createDialog("shift_start");
    run("getClass('CuvLevel').onShiftStartBegin(level)");
    int open = 0;
    for (const auto& dialog : scene->getDialogs())
        open += dialog->getName() == utf8string("shift_start") ? 1 : 0;
    EXPECT_EQ(open, 1);
    // Both spellings of the end callback must exist, as a missing one would stop the script with
    // an error.
    run("level:onShiftFinishStart() level:OnShiftStartEnd() level:onShiftStartEnd()");
    run("level:onShiftFinishEnd()");
    EXPECT_FALSE(scene->findDialog("shift_start"));
    EXPECT_EQ(level->getShiftState(), CuvLevel::ShiftFinished);
}

// Covers the parts of tick that serve the screen, outside the state steps.
TEST_F(CuvLevelShiftTest, TheFrameSwitchesTheHudsButtonsTheTraysAlphaAndNotesTheEventsEnd)
{
    withScene();
    const SmartPtr<ShiftLevel> level = build();
    // The menu button comes from the HUD by name; the skip button is given.
    const SmartPtr<Ovra::Sprite> hud(new Ovra::Sprite());
    const SmartPtr<Ovra::Button> menu(new Ovra::Button());
    menu->setName("menu_button_round");
    // Buttons start disabled, so an enabled one later is the level's doing.
    menu->setEnabled(false);
    hud->addChild(menu);
    level->setHudForTest(hud);
    const SmartPtr<Ovra::Button> skip(new Ovra::Button());
    skip->setEnabled(false);
    level->setSkipButton(skip);
    const SmartPtr<Tray> tray(new Tray());
    level->setTray(tray);
    const auto event = std::make_shared<Event>();
    level->setCurrentEvent(event);

    // In state 0 the tray is hidden whatever the story fade says; after the start it takes the
    // fade's value.
    level->tick(16);
    EXPECT_FLOAT_EQ(tray->getAlpha(), 0.0f) << "no tray before the game starts";
    run("level:shiftStart()");
    EXPECT_TRUE(menu->isEnabled());
    level->tick(16);
    EXPECT_FLOAT_EQ(tray->getAlpha(), 1.0f);

    // The skip button shows only in a story that may be skipped with a skippable animation.
    const auto story = std::make_shared<TasksAnimation>("story");
    story->add(Ovra::makeModifierDelay(10000));
    level->getTaskSystem()->addAnimation(story);
    // Past the animation's delay before a skip.
    level->tick(1000);
    // The animation could be skipped by now, but without story mode there is nothing to offer.
    EXPECT_FALSE(skip->isEnabled());
    level->setStory(1);
    level->tick(16);
    EXPECT_TRUE(skip->isEnabled());
    // Taking the permission away hides the button in the next frame, with the story still playing.
    level->setAllowSkipStory(false);
    level->tick(16);
    EXPECT_FALSE(skip->isEnabled());

    // The clock runs from state 3; the event's completion is noted once.
    level->setStory(0);
    level->shiftStartEnd();
    // The earlier frames ran in states 0 and 2 and left the clock at zero, so this one brings it
    // to 100.
    level->tick(100);
    // The flag is seen at the end of the next frame, when the clock reads 200. The frame after
    // that must not move the noted time.
    LuaVar(event->getLuaObject())["completed"] = true;
    level->tick(100);
    EXPECT_FLOAT_EQ(level->getEventCompletedTime(), 200.0f);
    level->tick(100);
    EXPECT_FLOAT_EQ(level->getEventCompletedTime(), 200.0f);
    level->setCurrentEvent(nullptr);

    run("level:onShiftFinishEnd()");
    EXPECT_FALSE(menu->isEnabled());
}

// FNV-1a over the text.
std::uint64_t hashOf(const std::string& text)
{
    std::uint64_t hash = 1469598103934665603ull;
    // Read as unsigned, so a byte above 127 is not sign-extended into the upper bits of the hash.
    for (unsigned char c : text) {
        hash ^= c;
        // Unsigned multiplication wraps, so the result is the same on every platform with this
        // text.
        hash *= 1099511628211ull;
    }
    return hash;
}

// The states, the log, the commands and the final positions are checked by name first; the hash
// then pins the exact frame of each change.
TEST_F(CuvLevelShiftTest, AWholeScriptedShiftRunsThroughEveryStateToTheNextLevel)
{
    withScene();
    const SmartPtr<ShiftLevel> level = build();
    for (const char* name : {"hero", "cook", "waiter"})
        level->getCharacter(name)->setCurWalkSpeed(100.0f);
    // At 50 ms a frame the doors close in the 60th frame and the end delay takes 10 frames.
    level->setDuration(3000);
    level->setEndLevelDelay(500);
    level->setTarget(100);
    // The script starts the shift itself, ends the start dialog in the next frame, and its
    // post-shift animation lasts one frame.
    run("level.autoStartShift = false "
        "function level:onShiftStartBegin() table.insert(log, 'begin') pending = 'shiftStartEnd' end "
        "function level:onShiftClose() table.insert(log, 'close') end "
        "function level:createPostShiftAnimation() table.insert(log, 'post') pending = 'onShiftFinish' end");
    Customer* early = guest(*level, "Seated");
    Customer* late = guest(*level, "Seated");

    std::vector<int> states{level->getShiftState()};
    std::string trace;
    // Called after the script step as well as after the frame: state 5 is set by the step and left
    // again within the same frame, so a single look per frame would miss it.
    const auto note = [&] {
        if (level->getShiftState() != states.back())
            states.push_back(level->getShiftState());
    };
    run("level:startGame({ dontShowEpisodeDialog = true })");
    note();
    run("level:shiftStart()");
    note();
    bool closedSeen = false;
    for (int i = 0; i < 400 && level->getShiftState() != CuvLevel::ShiftFinished; ++i) {
        // The name is cleared before the step runs, because the step itself may leave a new one.
        run("if pending then local step = pending pending = nil level[step](level) end");
        note();
        // 150 against a target of 100 makes this a won game.
        if (i == 20)
            level->addScore(150, true);
        // The doors closed at i = 59, so the level has waited since then, and this frame moves it
        // to ShiftClosing.
        if (i == 70) {
            groups[0]->setState("Leaving");
            groups[1]->setState("Leaving");
        }
        if (i == 75)
            early->setObsolete(true);
        // The end delay is over by then, so this last guest is what holds ShiftWaitingForGuests
        // until now.
        if (i == 90)
            late->setObsolete(true);
        frame(*level, 50);
        if (level->isShiftClosed() && !closedSeen) {
            closedSeen = true;
            trace += "closed@" + std::to_string(i) + " ";
        }
        note();
        // One digit per frame, so a step that comes a frame early or late changes the text and
        // with it the hash.
        trace += std::to_string(level->getShiftState());
    }
    EXPECT_TRUE(closedSeen);
    EXPECT_EQ(states, (std::vector<int>{0, 1, 2, 3, 4, 6, 7, 5, 9, 8}));
    EXPECT_EQ(eval("table.concat(log, ' ')").toString(), utf8string("begin close post"));
    EXPECT_EQ(scene->commands, std::vector<std::string>{"nextLevel"});
    EXPECT_EQ(level->saved, std::vector<bool>{true});
    // Rounded to whole units, which keeps small differences in float arithmetic out of the hash.
    for (const char* name : {"hero", "cook", "waiter"}) {
        const Ovra::PointF at = level->getCharacter(name)->getFloorPosition();
        trace += " " + std::to_string(std::lround(at.x)) + "," + std::to_string(std::lround(at.y));
    }
    trace += " t" + std::to_string(std::lround(level->getElapsedTime()));
    // The states frame by frame, the staff at the exit and the clock: 60 frames open, 11
    // waiting for the guests, 11 of end delay and idle staff, the post-shift frame, then the
    // walk out.
    EXPECT_EQ(hashOf(trace), 3624520832606395370ull) << trace;
}

} // namespace
} // namespace Cuv
