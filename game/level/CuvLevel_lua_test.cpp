// Tests of the script interface of "CuvLevel" through a real Lua state: which table holds which
// name, the game level's own answers, the write-only and read-only properties, the callbacks
// under two names, the script adapters, calls without a live level, and a whole shift that a
// level script drives, headless.
#include "level/CuvLevel.h"

#include "actors/Customer.h"
#include "actors/StationaryCharacter.h"
#include "customers/CustomerGroup.h"
#include "kitchen/Counter.h"
#include "level/EndLevelInfo.h"
#include "level/Event.h"
#include "level/events/TriggerSystem.h"
#include "modifiers/ModifierAlpha.h"
#include "objects/Object.h"
#include "objects/TaskSystem.h"
#include "player/CuvPlayer.h"
#include "testing/StoryLevelTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::LuaVar;
using Ovra::SmartPtr;
using Ovra::utf8string;

// Notes what the built-in callbacks and the floater are asked, and opens the story fade.
class ProbeLevel : public CuvLevel
{
public:
    // Counts instead of calling the base, so the built-in introduction does not run in these
    // tests.
    void onShiftStartEnd() override { ++introductions; }
    // Keeps each request as one line of text and shows nothing. std::to_string writes six
    // decimals, so an x of 1.5 is noted as "1.500000".
    void showScoreFloater(int amount, float x, float y, bool immediate, int delay) override
    {
        floaters.push_back(std::to_string(amount) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                           (immediate ? "now" : "later") + " " + std::to_string(delay));
    }
    // Start and end are the same alpha and the duration is 0, so the fade reads as this value
    // without any step.
    void holdStoryFade(float alpha) { m_storyFade = Ovra::makeModifierAlpha({}, alpha, alpha, 0); }

    // Goes up whichever of the two Lua names led to the built-in callback.
    int introductions = 0;
    std::vector<std::string> floaters;
};

// Most tests run short Lua chunks against the global "lv" and then compare what the script sees
// with what the C++ object holds. make() builds the level from a description through the factory,
// for tests that need areas, objects or a hero; probe() gives a bare one that records its
// callbacks.
class CuvLevelLuaTest : public Testing::StoryLevelFixture
{
protected:
    void SetUp() override
    {
        StoryLevelFixture::SetUp();
        // The names given here are those that the "class" fields of the descriptions use.
        registerNode<Object>("Object");
        registerNode<Counter>("Counter");
        registerNode<StationaryCharacter>("StationaryCharacter");
        registerNode<Customer>("Customer");
        registerNode<CustomerGroup>("CustomerGroup");
        registerNode<TriggerSystem>("TriggerSystem");
        m_factory->registerSharedFactory("Event", std::make_shared<Event::_Factory>());
        // A fresh table for each test; script functions append to it and the test compares the
        // joined text, which also checks the order of the calls.
        run("log = {}");
    }
    void TearDown() override
    {
        // The global goes before the base tears down, so that Lua no longer refers to the level at
        // that point.
        run("lv = nil");
        StoryLevelFixture::TearDown();
    }

    // The level the description's body makes ("class" is added), as the global "lv".
    SmartPtr<Testing::StoryGameLevel> make(const std::string& body)
    {
        // The body is pasted behind a comma. An empty body is fine too, since Lua allows a
        // trailing comma in a table.
        const LuaVar desc = eval(("{ class = 'CuvLevel', " + body + " }").c_str());
        SmartPtr<Testing::StoryGameLevel> level = m_factory->createAs<Testing::StoryGameLevel>(desc);
        // If the factory makes nothing, "lv" keeps its former value and the caller gets null, so
        // tests that go on to use the level assert it first.
        if (level)
            m_state->getGlobal("lv") = level->getLuaObject();
        return level;
    }
    // A level made without set-up, as "lv".
    SmartPtr<ProbeLevel> probe()
    {
        SmartPtr<ProbeLevel> level(new ProbeLevel());
        m_state->getGlobal("lv") = level->getLuaObject();
        return level;
    }

    // Where a name is bound in the class's own three tables, as in "gs".
    std::string placesOf(const std::string& name)
    {
        // rawget looks at the class's own tables only. A name inherited from "Level", such as
        // "addScore", therefore gives an empty string although scripts can reach it.
        std::string places;
        if (eval(("type(rawget(getClass('CuvLevel'), '" + name + "')) == 'function'").c_str()).toBool())
            places += "m";
        if (eval(("rawget(getClass('CuvLevel').__getters, '" + name + "') ~= nil").c_str()).toBool())
            places += "g";
        if (eval(("rawget(getClass('CuvLevel').__setters, '" + name + "') ~= nil").c_str()).toBool())
            places += "s";
        return places;
    }
};

TEST_F(CuvLevelLuaTest, EveryNameIsBoundWhereItBelongsAndNowhereElse)
{
    struct Case
    {
        const char* name;
        const char* places;
    };
    const Case cases[] = {
        // The properties; the read-only ones have no setter, the write-only ones no getter.
        {"currentRoom", "g"},
        {"autoStartShift", "gs"},
        {"eventBar", "g"},
        {"customers", "g"},
        {"customerGroups", "g"},
        {"inputEnabled", "g"},
        {"hasShiftFinished", "g"},
        {"score", "g"},
        {"addLevelTime", "gs"},
        {"areIngredientButtonsStockedMaximum", "g"},
        {"possibleProducts", "g"},
        {"cleaner", "gs"},
        {"entertainer", "gs"},
        {"counter", "g"},
        {"isShiftClosed", "g"},
        {"targetScore", "g"},
        {"expertScore", "g"},
        {"endLevelDelay", "gs"},
        {"shiftstateShiftFinished", "g"},
        {"inputAlwaysEnabled", "s"},
        {"maximumScore", "s"},
        {"playEndLevelSound", "s"},
        // The methods.
        {"onSeenPlayedBeforeQuestion", "m"},
        {"getRoom", "m"},
        {"onInitialized", "m"},
        {"mouseTick", "m"},
        {"shiftStart", "m"},
        {"shiftStartEnd", "m"},
        {"shiftFinish", "m"},
        {"UpdateTableGroupSize", "m"},
        {"onShiftStartBegin", "m"},
        {"onShiftStartEnd", "m"},
        {"onShiftClose", "m"},
        {"onShiftFinish", "m"},
        {"onShiftFinishEnd", "m"},
        {"onShiftFinishStart", "m"},
        {"saveEndLevelInfo", "m"},
        {"showClickToContinue", "m"},
        {"hideClickToContinue", "m"},
        {"showSkip", "m"},
        {"hideSkip", "m"},
        {"startGame", "m"},
        {"handleScore", "m"},
        {"isValidProduct", "m"},
        {"isValidProductStart", "m"},
        {"isValidProductOrStart", "m"},
        {"BM_incCombo2Person", "m"},
        {"BM_incCombo3Person", "m"},
        {"BM_mouseScore", "m"},
        {"BM_eventScore", "m"},
        {"OnShiftStartEnd", "m"},
        {"setProductChoice", "m"},
        // The level's own names stay with "Level" and are reached through it.
        {"storyFadeAlpha", ""},
        {"addScore", ""},
    };
    // The whole string is compared, so a binding too many fails like a missing one: a setter added
    // to "score" would give "gs" instead of "g".
    for (const Case& c : cases)
        EXPECT_EQ(placesOf(c.name), c.places) << c.name;
    // The hooks with nothing built in share one function that takes and answers nothing.
    EXPECT_TRUE(eval("rawequal(getClass('CuvLevel').onInitialized, getClass('CuvLevel').onShiftFinishStart)")
                    .toBool());
    // The shared function does not look at its self, so the returned pointer need not be kept for
    // the two calls below.
    probe();
    // select('#') counts the returned values, which tells no result, 0, from a returned nil, 1.
    EXPECT_EQ(eval("select('#', lv:onInitialized(1, 2))").toNumber(), 0);
    EXPECT_EQ(eval("select('#', lv:onShiftFinishStart())").toNumber(), 0);
}

TEST_F(CuvLevelLuaTest, TheGameLevelsOwnAnswersAndItsWriteOnlyAndReadOnlyProperties)
{
    const SmartPtr<ProbeLevel> level = probe();
    // Not running before the shift: the game level's answer, not the base's.
    EXPECT_TRUE(eval("lv.needsToAddLevelTime == false").toBool());
    // The answer is true only while the shift runs and addLevelTime is on; the line after next
    // switches off the second condition. The comparisons with false also rule out nil, which a
    // missing property would give.
    level->setShiftState(CuvLevel::ShiftRunning);
    EXPECT_TRUE(eval("lv.needsToAddLevelTime").toBool());
    run("lv.addLevelTime = false");
    EXPECT_TRUE(eval("lv.needsToAddLevelTime == false").toBool());
    // 0.25 is exact both as float and as Lua number, so it can be compared without a tolerance.
    level->holdStoryFade(0.25f);
    EXPECT_EQ(eval("lv.storyFadeAlpha").toNumber(), 0.25);

    // Values are converted on the way in: the number 1 counts as true and 7.9 is cut to 7.
    run("lv.inputAlwaysEnabled = 1; lv.maximumScore = 7.9; lv.playEndLevelSound = false");
    EXPECT_TRUE(level->getInputAlwaysEnabled());
    EXPECT_EQ(level->getMaximumScore(), 7);
    EXPECT_FALSE(level->getPlayEndLevelSound());
    // Without a getter the names read as nil. That also shows that the writes went to the setters
    // and left no plain fields on the object.
    EXPECT_TRUE(
        eval("lv.inputAlwaysEnabled == nil and lv.maximumScore == nil and lv.playEndLevelSound == nil")
            .toBool());

    level->addScore(40, true);
    EXPECT_EQ(eval("lv.score").toNumber(), 40);
    // A read-only property written from a script is shadowed by a plain field.
    run("lv.score = 5; lv.isShiftClosed = true");
    EXPECT_EQ(eval("lv.score").toNumber(), 5);
    // The script now sees its own 5 while the level still has 40: a script that writes the score
    // changes nothing in the game and hides the real value from itself.
    EXPECT_EQ(level->getScore().value, 40);
    EXPECT_FALSE(level->isShiftClosed());

    struct Case
    {
        int state;
        bool finished;
        bool shiftstateFinished;
    };
    // hasShiftFinished is true in states 4, 5, 7, 8 and 9 but not in 6, so it cannot be replaced
    // by a comparison such as "4 or more". shiftstateShiftFinished is true in 8 alone.
    const Case cases[] = {{0, false, false}, {3, false, false}, {4, true, false}, {5, true, false},
                          {6, false, false}, {7, true, false},  {8, true, true},  {9, true, false}};
    for (const Case& c : cases) {
        level->setShiftState(c.state);
        // Calls the getter from the class's table directly, where a plain field on the object
        // cannot shadow it.
        EXPECT_EQ(eval("getClass('CuvLevel').__getters.hasShiftFinished(lv)").toBool(), c.finished)
            << c.state;
        EXPECT_EQ(eval("lv.shiftstateShiftFinished").toBool(), c.shiftstateFinished) << c.state;
    }
}

TEST_F(CuvLevelLuaTest, AReplacedCallbackLeavesTheCapitalisedNameOnTheBuiltIn)
{
    const SmartPtr<ProbeLevel> level = probe();
    run("lv:onShiftStartEnd() lv:OnShiftStartEnd()");
    EXPECT_EQ(level->introductions, 2);
    run("function lv:onShiftStartEnd() table.insert(log, 'mine') end");
    run("lv:onShiftStartEnd() lv:OnShiftStartEnd()");
    // Only the capitalised call still reaches the built-in one, so the count goes from 2 to 3 and
    // not to 4.
    EXPECT_EQ(level->introductions, 3);
    // The shift's own step calls the script's.
    run("lv:shiftStartEnd()");
    // One entry comes from the direct call above and one from shiftStartEnd, which looks the name
    // up on the level's table.
    EXPECT_EQ(eval("table.concat(log, ' ')").toString(), utf8string("mine mine"));
    EXPECT_EQ(level->introductions, 3);
}

TEST_F(CuvLevelLuaTest, RoomsByNumberNameOrPlace)
{
    // The room fills the left half, x 0 to 40, and has the id 2. The right half is a plain area
    // with the id 5 but the name '2', so looking up the number 2 and the string '2' must lead to
    // different places.
    make(R"(grid = { class = 'Grid', gridWidth = 8, gridHeight = 6, cellWidth = 10, cellHeight = 10 },
        areas = {
            { class = 'Room', name = 'dining', areaId = 2, areas = { { x = 0, y = 0, width = 40, height = 60 } } },
            { class = 'Area', name = '2', areaId = 5, areas = { { x = 40, y = 0, width = 40, height = 60 } } },
        }, areaId = 2)");
    struct Case
    {
        const char* value;
        const char* name;
    };
    // Numbers are cut to whole ids, 2.9 to 2, strings are compared with names only, and a table is
    // a point: x = 55 lies in the right half, x = 5 in the left. An unknown id or name gives nil.
    const Case cases[] = {
        {"2.9", "dining"}, {"2", "dining"},
        {"'2'", "2"},      {"{ x = 55, y = 25 }", "2"},
        {"5", "2"},        {"{ x = 5, y = 5 }", "dining"},
        {"7", nullptr},    {"'nowhere'", nullptr},
    };
    for (const Case& c : cases) {
        const LuaVar found = eval((std::string("lv:getRoom(") + c.value + ")").c_str());
        // An answer of nil carries no C++ object, so the cast gives null and the case compares as
        // "nil".
        const auto* area = dynamic_cast<Area*>(found.toCppObject());
        EXPECT_EQ(area ? area->getName().bytes() : std::string("nil"), c.name ? c.name : "nil") << c.value;
    }
    // Without a current room there is no pay desk.
    EXPECT_TRUE(eval("lv.counter == nil").toBool());
}

TEST_F(CuvLevelLuaTest, CustomersGroupsAndStaffForScripts)
{
    const SmartPtr<Testing::StoryGameLevel> level =
        make("objects = { { class = 'StationaryCharacter', name = 'hero' } }, heroId = 'hero'");
    ASSERT_TRUE(level);
    const SmartPtr<CustomerGroup> three(new CustomerGroup());
    const SmartPtr<CustomerGroup> one(new CustomerGroup());
    std::vector<Customer*> customers;
    // The customers at 0, 2 and 3 belong to "three" and the one at 1 to "one". With the groups
    // mixed this way, the order of customers and the order of groups can be told apart.
    for (CustomerGroup* group : {three.get(), one.get(), three.get(), three.get()}) {
        SmartPtr<Customer> customer(new Customer());
        group->addCustomer(customer.get());
        level->addToGameLayer(customer);
        // Only plain pointers are kept here; the game layer holds the customers after the local
        // pointer is gone.
        customers.push_back(customer.get());
    }
    // The shift's searches: the first customer, and the first whose group is not leaving.
    EXPECT_EQ(Level::findFirstOfClass<Customer>(level->getGameLayer().get()), customers[0]);
    EXPECT_EQ(level->findStayingCustomer(), customers[0]);
    // Leaving is a state of the group and takes out all its customers at once, so the search
    // passes over 0 and stops at 1. When the second group leaves too, it finds none.
    three->setState("Leaving");
    EXPECT_EQ(level->findStayingCustomer(), customers[1]);
    one->setState("Leaving");
    EXPECT_EQ(level->findStayingCustomer(), nullptr);
    EXPECT_EQ(Level::findFirstOfClass<StationaryCharacter>(level->getGameLayer().get()), level->getHero());
    m_state->getGlobal("three") = three->getLuaObject();
    // The list still has all four, although both groups are leaving by now.
    EXPECT_EQ(eval("#lv.customers").toNumber(), 4);
    // Each group is listed once however many of its customers are there, in the order in which its
    // first customer comes.
    EXPECT_TRUE(eval("#lv.customerGroups == 2 and rawequal(lv.customerGroups[1], three)").toBool());
    EXPECT_FALSE(eval("rawequal(lv.customers, lv.customers)").toBool()) << "a new table on every read";

    // The cleaner: only the boolean true in "blockWork" blocks.
    const SmartPtr<StationaryCharacter> cleaner(new StationaryCharacter());
    m_state->getGlobal("c") = cleaner->getLuaObject();
    // With its work active, the character would be held back by blockWork = true, but the string
    // 'true' does not count and the cleaner is still handed out.
    run("lv.cleaner = c; function c:isWorkActive() return true end; c.blockWork = 'true'");
    // Setting the property also sets the Lua global of the same name.
    EXPECT_TRUE(eval("rawequal(lv.cleaner, c) and rawequal(cleaner, c)").toBool());
    run("c.blockWork = true");
    EXPECT_TRUE(eval("lv.cleaner == nil").toBool());
    run("lv.cleaner = 5");
    // 5 is no character, so none is stored and the global becomes nil. The property then falls
    // back to the hero instead of giving nil.
    EXPECT_TRUE(eval("cleaner == nil and rawequal(lv.cleaner, lv:getCharacter('hero'))").toBool());
    run("lv.entertainer = c");
    EXPECT_TRUE(eval("rawequal(lv.entertainer, c) and rawequal(entertainer, c)").toBool());
    // The properties and globals that still refer to the character and the group are cleared
    // before the local pointers go.
    run("lv.entertainer = nil three = nil c = nil");
}

TEST_F(CuvLevelLuaTest, TheScriptedObjectTickShowsOnceItsDelayRanOut)
{
    const SmartPtr<Testing::StoryGameLevel> level =
        make("objects = { { class = 'Object', name = 'lamp', clickable = true } }");
    ASSERT_TRUE(level);
    // doShow notes the delay it finds, so the log tells both how often it was called and when.
    run("obj = lv:getObject('lamp') obj.showDelay = 100 "
        "function obj:doShow() table.insert(log, self.showDelay) end");
    level->setShiftState(CuvLevel::ShiftRunning);
    // The object takes the place of self, hence the dot instead of the colon. The first tick
    // brings the delay from 100 to 0 and shows the object, the second goes on to -100 and shows it
    // again. Both ways to reach the function, through the level and through the class, have to act
    // alike.
    run("lv.mouseTick(obj, 100) getClass('CuvLevel').mouseTick(obj, 100)");
    EXPECT_EQ(eval("table.concat(log, ' ')").toString(), utf8string("0 -100"));
    // A closed shift only ticks the object.
    level->closeShift();
    run("lv.mouseTick(obj, 100)");
    // Had the closed shift still counted down, the delay would be -200.
    EXPECT_EQ(eval("obj.showDelay").toNumber(), -100);
    // A level in the place of the object is no object.
    run("lv:mouseTick(100) obj = nil");
}

TEST_F(CuvLevelLuaTest, CountersAndScoresFromSeparateValues)
{
    const SmartPtr<ProbeLevel> level = probe();
    // Negative amounts are added as they are, and fractions are cut before adding: the event score
    // is -5 + 12 = 7.
    run("lv:BM_mouseScore(-5) lv:BM_eventScore(-5) lv:BM_eventScore(12.7) lv:BM_incCombo2Person()"
        "lv:BM_incCombo3Person() lv:BM_incCombo3Person()");
    EXPECT_EQ(level->getMouseScoreSum(), -5);
    EXPECT_EQ(level->getEventScoreSum(), 7);
    EXPECT_EQ(level->getCombo2PersonCount(), 1);
    EXPECT_EQ(level->getCombo3PersonCount(), 2);
    // Five separate values arrive packed, as the array does.
    run("lv:handleScore(12.9, 1.5, 2.5, true, 300) lv:handleScore({ 12.9, 1.5, 2.5, true, 300 })");
    // Stops the test if a call did not arrive, as the next lines index both entries.
    ASSERT_EQ(level->floaters.size(), 2u);
    EXPECT_EQ(level->floaters[0], "12 1.500000 2.500000 now 300");
    EXPECT_EQ(level->floaters[1], level->floaters[0]);
}

TEST_F(CuvLevelLuaTest, CallsWithoutALiveGameLevelTouchNone)
{
    SmartPtr<ProbeLevel> level = probe();
    // Called with a dot, the functions get 5, a table or nothing at all where the level should be.
    // They must return without falling back on the current level, which the untouched sums and
    // state show.
    run("lv.BM_mouseScore(5) lv.shiftStart() lv.handleScore({ 1 }) lv.startGame()");
    EXPECT_EQ(level->getMouseScoreSum(), 0);
    EXPECT_EQ(level->getShiftState(), CuvLevel::ShiftNew);
    EXPECT_TRUE(level->floaters.empty());
    run("C = getClass('CuvLevel')");
    EXPECT_TRUE(eval("C.__getters.score(5) == nil and C.__getters.targetScore() == nil and "
                     "lv.getRoom(2) == nil and lv.isValidProduct('x', true) == nil")
                    .toBool());

    // The level goes once the current-level slot and the local pointer have let go of it. Its Lua
    // table stays reachable through "dead", which is the case a script meets when it keeps a level
    // too long.
    Level::unloadCurrentLevel();
    run("dead = lv lv = nil");
    level = nullptr;
    // The table outlives the object and is marked, so that a script can ask before it uses it.
    EXPECT_TRUE(eval("dead.__deleted").toBool());
    // Methods and setters called on the dead table do nothing, and the getters below answer nil
    // instead of reading a destroyed object.
    run("C.shiftStart(dead) C.BM_incCombo2Person(dead) C.__setters.autoStartShift(dead, false)");
    EXPECT_TRUE(eval("C.__getters.score(dead) == nil and C.__getters.customers(dead) == nil and "
                     "C.getRoom(dead, 2) == nil and C.__getters.hasShiftFinished(dead) == nil")
                    .toBool());
    run("dead = nil C = nil");
}

// A level script as the game's data writes them: the game starts from "onLevelInitialized",
// "fireTrigger" hands each trigger to its handler by name, and the post-shift animation ends
// with onShiftFinish. Everything the shift does goes through the level's script interface.
const char* const kShiftScript = R"(
shiftLevel = {
    class = 'CuvLevel', layoutId = 'diner', areaId = 2, heroId = 'hero',
    grid = { class = 'Grid', gridWidth = 8, gridHeight = 6, cellWidth = 10, cellHeight = 10 },
    areas = { { class = 'Room', name = 'dining', areaId = 2, queueOut = 'counter', exitList = { { 70, 50 } },
                areas = { { x = 0, y = 0, width = 80, height = 60 } } } },
    objects = {
        { class = 'StationaryCharacter', name = 'hero', x = 5, y = 5 },
        { class = 'Counter', name = 'counter', x = 20, y = 20 },
    },
    view = { class = 'View' },
    trigger = { class = 'TriggerSystem', triggers = {
        { trigger = 'tip', delay = 400, amount = 60 },
        { trigger = 'rush', delay = 400, amount = 80 },
        { trigger = 'nobody', delay = 400 },
    } },
    storyTargetScores = { [1] = { [1] = { target = 100, expert = 200 } } },
    values = { closeDelay = 800, walkSpeed = 200 },
}

local handlers = {}
function handlers.tip(level, params)
    level:handleScore({ params.amount, 10, 10, true, 0 })
    level:BM_eventScore(params.amount)
end
function handlers.rush(level, params)
    level:addScore(params.amount, true)
    level:BM_mouseScore(params.amount)
    level:BM_incCombo2Person()
end

function shiftLevel:getDifficultyValue(entry)
    return entry
end

function shiftLevel:fireTrigger(name, params)
    local handler = handlers[name]
    if handler then
        handler(self, params)
    end
    table.insert(log, name .. '@' .. self.score)
end

function shiftLevel:onLevelInitialized()
    function taskSystem:createAnimation(name) end
    function taskSystem:onTaskStart() end
    function taskSystem:onTaskFinish() end
    function taskSystem:onTaskCancel() end
    table.insert(log, 'room ' .. self.currentRoom.name .. ' target ' .. self.targetScore)
    self:startGame({ dontShowEpisodeDialog = true })
end

function shiftLevel:onProductsInitialized()
end

-- No start dialog in this room: straight into the shift.
function shiftLevel:onShiftStartBegin()
    table.insert(log, 'begin')
    self:shiftStartEnd()
end

function shiftLevel:onShiftStartEnd()
    table.insert(log, 'open')
    self:OnShiftStartEnd()
end

function shiftLevel:onShiftClose()
    table.insert(log, 'close ' .. tostring(self.isShiftClosed))
end

function shiftLevel:onShiftFinishStart()
    table.insert(log, 'closing')
end

function shiftLevel:createPostShiftAnimation()
    table.insert(log, 'post ' .. tostring(self.hasShiftFinished))
    self:onShiftFinish()
end
)";

TEST_F(CuvLevelLuaTest, ALevelScriptDrivesAWholeShiftHeadless)
{
    registerNode<TaskSystem>("TaskSystem");
    // Room 1 and shift 1 select the entry [1][1] of storyTargetScores: a target of 100 and an
    // expert score of 200.
    players->player->roomId = 1;
    players->player->shiftId = 1;
    run(kShiftScript);
    // Creation already runs the script far into the shift: onLevelInitialized calls startGame,
    // onShiftStartBegin goes straight on to shiftStartEnd, and onShiftStartEnd passes control to
    // the built-in step. That is why the level is running when it is returned.
    const SmartPtr<Testing::StoryGameLevel> level = m_factory->createAs<Testing::StoryGameLevel>(eval("shiftLevel"));
    ASSERT_TRUE(level);
    EXPECT_EQ(level->getShiftState(), CuvLevel::ShiftRunning) << "started by its own script";

    std::vector<int> states{level->getShiftState()};
    // At most 400 frames of 50 ms, 20 seconds of game time: a shift that gets stuck fails the
    // comparison of states instead of hanging the test.
    for (int frame = 0; frame < 400 && level->getShiftState() != CuvLevel::ShiftFinished; ++frame) {
        Ovra::GameNode::updateNodeTree(level.get(), 50);
        step(50, 50);
        // A state is noted only when it differs from the last one, and only once per frame, so one
        // that begins and ends within a frame does not appear in the list.
        if (level->getShiftState() != states.back())
            states.push_back(level->getShiftState());
    }
    // The post-shift state passes within its own call: the script ends it at once.
    EXPECT_EQ(states, (std::vector<int>{3, 4, 6, 5, 9, 8}));
    // The score after the @ is read after the handler ran: tip brings 60, rush adds 80 to make
    // 140, and nobody has no handler and leaves it there.
    EXPECT_EQ(eval("table.concat(log, ', ')").toString(),
              utf8string("room dining target 100, begin, open, tip@60, rush@140, nobody@140, close true, "
                         "closing, post true"));
    // The counters hold what the handlers passed to them, 60 from tip and 80 from rush, and are
    // kept apart from the score itself.
    EXPECT_EQ(level->getEventScoreSum(), 60);
    EXPECT_EQ(level->getMouseScoreSum(), 80);
    EXPECT_EQ(level->getCombo2PersonCount(), 1);
    const auto& saved = players->player->lastEndLevelInfo;
    ASSERT_TRUE(saved);
    // 60 + 80 = 140 passes the target of 100 but not the expert score of 200, so the shift is
    // completed without being expert.
    EXPECT_EQ(saved->score, 140);
    EXPECT_TRUE(saved->isCompleted());
    EXPECT_FALSE(saved->isExpert());
    // The hero walked out of the room's exit.
    const Ovra::PointF at = level->getHero()->getFloorPosition();
    // The exit is at (70, 50) and the hero began at (5, 5). The tolerance is one grid cell of 10.
    EXPECT_NEAR(at.x, 70, 10);
    EXPECT_NEAR(at.y, 50, 10);
}

} // namespace
} // namespace Cuv
