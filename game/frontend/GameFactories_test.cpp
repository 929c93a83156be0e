// Tests of the game's factory table and its registration after the engine's, and of scripts
// that make the game's classes by name.
#include "frontend/GameFactories.h"

#include "actors/Customer.h"
#include "actors/CuvCharacter.h"
#include "actors/ExitAllCharactersTask.h"
#include "actors/ExitTask.h"
#include "actors/FollowCharacter.h"
#include "actors/LuaTask.h"
#include "actors/Queue.h"
#include "actors/QueuePosition.h"
#include "actors/QueueSpot.h"
#include "actors/QueueTask.h"
#include "actors/Station.h"
#include "actors/StationaryCharacter.h"
#include "actors/WaitTask.h"
#include "actors/WalkToTask.h"
#include "app/EngineFactories.h"
#include "customers/BalloonDialog.h"
#include "customers/CustomerGroup.h"
#include "customers/Order.h"
#include "customers/OrderBalloon.h"
#include "customers/Product.h"
#include "customers/Step.h"
#include "frontend/Checkbook.h"
#include "frontend/ChoiceMoment.h"
#include "frontend/DayWon.h"
#include "frontend/DialogHint.h"
#include "frontend/dialogs/CuvDialog.h"
#include "frontend/dialogs/DialogHelp.h"
#include "frontend/dialogs/DialogMenu.h"
#include "frontend/dialogs/DialogNameInput.h"
#include "frontend/dialogs/DialogPlayerSelect.h"
#include "frontend/dialogs/DialogSettings.h"
#include "frontend/dialogs/DialogShiftClose.h"
#include "frontend/dialogs/DialogShiftStart.h"
#include "frontend/dialogs/DialogYesNo.h"
#include "frontend/dialogs/EpisodeDialog.h"
#include "frontend/scenes/CalendarScene.h"
#include "frontend/scenes/CuvScene.h"
#include "frontend/scenes/SceneGame.h"
#include "frontend/scenes/SceneSplash.h"
#include "frontend/scenes/ShopItem.h"
#include "frontend/scenes/ShopScene.h"
#include "kitchen/Chair.h"
#include "kitchen/Counter.h"
#include "kitchen/EntertainTask.h"
#include "kitchen/Hero.h"
#include "kitchen/IngredientButton.h"
#include "kitchen/Table.h"
#include "kitchen/Tray.h"
#include "level/CuvLevel.h"
#include "level/Event.h"
#include "level/events/EventBar.h"
#include "level/events/EventObject.h"
#include "level/events/ShoutAndMakeEvent.h"
#include "level/events/TriggerSystem.h"
#include "lua/ObjectFactory.h"
#include "objects/HintManager.h"
#include "objects/Object.h"
#include "objects/Task.h"
#include "objects/TaskSystem.h"
#include "objects/TasksAnimation.h"
#include "player/CuvPlayer.h"
#include "player/Hints.h"
#include "scene/GameNode.h"
#include "screens/SceneTransitionAlpha.h"
#include "screens/SceneTransitionFadeBlack.h"
#include "sprites/Animation.h"
#include "sprites/SpriteExt.h"
#include "sprites/ThresholdSprite.h"
#include "sprites/Timer.h"
#include "sprites/TypeLabel.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/ScopedHeadlessPlatform.h"
#include "testing/SetupDescriptionTesting.h"
#include "world/Area.h"
#include "world/Grid.h"
#include "world/Level.h"
#include "world/Room.h"
#include "world/View.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::FactoryKind;
using Ovra::LuaVar;

// Works on the Lua state of the base fixture and puts an ObjectFactory on it with none of the
// game's classes registered, so each test calls the registration functions it needs. Objects that
// scripts make are owned by the fixture's two lists, while the scripts themselves hold only the
// objects' tables. A test can therefore let a native object go and look at what its table says
// afterwards.
class GameFactoriesTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        // Has to come first: the base provides m_state, which the factory is built on.
        ClassBridgeFixture::SetUp();
        m_factory = std::make_unique<Ovra::ObjectFactory>(m_state.get());
    }
    // Takes things down against the order of their making: first what is reachable through
    // globals, then the objects the test kept, then the factory, and the base fixture last, since
    // the tables of all the others live in its Lua state.
    void TearDown() override
    {
        // A level made by its factory becomes the current one.
        Level::unloadCurrentLevel();
        // The game's hint manager has a table in this test's Lua.
        resetHintManager();
        // Letting a native object go marks its Lua table as deleted, as the timer test shows, so
        // this needs a Lua state that is still there.
        m_made.clear();
        m_nodes.clear();
        // The factory was built on the raw state pointer, so it goes before the base fixture takes
        // the state down.
        m_factory.reset();
        ClassBridgeFixture::TearDown();
    }

    // The global create(desc) makes a shared object by class name and keeps it until
    // dropAll(); it answers the object's table.
    void bindCreate()
    {
        // The lambda captures this, so the script function may be called only while the fixture is
        // alive. The explicit std::function type spells out the signature to wrap: one description
        // in, one Lua value out.
        Ovra::pushWrapper(m_state.get(), std::function<LuaVar(LuaVar)>([this](LuaVar desc) {
                              std::shared_ptr<Ovra::BaseObject> made = m_factory->createShared(desc);
                              // One test covers two cases, because dynamic_cast of a null pointer
                              // is null: nothing was made, or what was made has no Lua side.
                              // Either way the script gets a LuaVar that nothing was assigned to.
                              auto* object = dynamic_cast<Ovra::LuaObject*>(made.get());
                              if (!object)
                                  return LuaVar(m_state.get());
                              // Without this entry the last owner would go when the lambda
                              // returns, and the script would be left with a table marked as
                              // deleted. Entries follow the order of the create calls, which tests
                              // rely on when they index the list.
                              m_made.push_back(made);
                              return object->getLuaObject();
                          }));
        // Stores the function pushed above as the global, so nothing else may be pushed onto the
        // Lua stack between the two statements.
        m_state->getGlobal("create").popAssign();
    }

    // The global createNode(desc) does the same for node classes.
    void bindCreateNode()
    {
        // Takes the node path of the factory. The result is already a GameNode, which has
        // getLuaObject(), so the sideways cast that create needs falls away.
        Ovra::pushWrapper(m_state.get(), std::function<LuaVar(LuaVar)>([this](LuaVar desc) {
                              Ovra::SmartPtr<Ovra::GameNode> made = m_factory->createAs<Ovra::GameNode>(desc);
                              if (!made)
                                  return LuaVar(m_state.get());
                              // Holds the node for the script in the same way as m_made does for
                              // shared objects.
                              m_nodes.push_back(made);
                              return made->getLuaObject();
                          }));
        m_state->getGlobal("createNode").popAssign();
    }

    // Whether the row's factory makes its class, and the Lua base class it registered.
    struct Built
    {
        // Takes the factory and the name as arguments and binds neither, so one static map can
        // serve each test's own factory.
        std::function<bool(Ovra::ObjectFactory&, const char*)> makesIt;
        // The direct parent, not just some ancestor: for "Timer" the test demands that
        // getClass('Timer').__parent is getClass('LuaObject').
        const char* luaBase;
        // The Lua class the factory registers, when it is not named like the row.
        const char* luaClass = nullptr;
    };
    // T is fixed in the lambda's cast, so an entry fails when the factory makes an unrelated class
    // or nothing at all. An object of a class derived from T would pass.
    template <typename T> static Built shared(const char* luaBase)
    {
        return {[](Ovra::ObjectFactory& factory, const char* name) {
                    // Shared classes can be asked for by their bare name; the node entries pass a
                    // description table instead.
                    return std::dynamic_pointer_cast<T>(factory.createShared(name)) != nullptr;
                },
                luaBase};
    }
    template <typename T> static Built node(const char* luaBase, const char* luaClass = nullptr)
    {
        return {[](Ovra::ObjectFactory& factory, const char* name) {
                    // The smallest description there is, with the class name and no other key.
                    // Each node class in the map therefore has to cope with being made from a
                    // description that sets nothing.
                    LuaVar desc = LuaVar::newTable(factory.getState());
                    desc["class"] = name;
                    // The cast makes the lambda answer a bool; without it the lambda would return
                    // the pointer itself. The temporary pointer is dropped at once, as only the
                    // class of the node matters here.
                    return static_cast<bool>(factory.createAs<T>(desc));
                },
                luaBase, luaClass};
    }

    // A row switched on without an entry here fails, so the entry comes with the class.
    const Built* builtClass(const char* name) const
    {
        // Built on the first call and shared by the tests after it, which works because the
        // entries hold no fixture state. Keys are row names, so the two "Object" rows share one
        // entry. The "Character" entry reads oddly but is meant: that row registers the Lua class
        // CuvCharacter, whose parent is the Lua class Character.
        static const std::map<std::string, Built> classes = {
            {"Timer", shared<Timer>("LuaObject")},
            {"Animation", shared<Animation>("LuaObject")},
            {"SpriteExt", node<SpriteExt>("Sprite")},
            {"Object", node<Object>("SpriteExt")},
            {"Station", node<Station>("Object")},
            {"Event", shared<Event>("LuaObject")},
            {"AlphaTransition", node<Ovra::SceneTransitionAlpha>("SceneTransition", "SceneTransitionAlpha")},
            {"FadeBlackTransition",
             node<Ovra::SceneTransitionFadeBlack>("SceneTransition", "SceneTransitionFadeBlack")},
            {"TypeLabel", node<TypeLabel>("Label")},
            {"ThresholdSprite", node<ThresholdSprite>("Sprite")},
            {"Hints", node<Hints>("GameNode")},
            {"CuvPlayer", shared<CuvPlayer>("Player")},
            {"HintManager", shared<HintManager>("LuaObject")},
            {"GameStatistics", shared<GameStatistics>("LuaObject")},
            {"RoomStatistics", shared<RoomStatistics>("LuaObject")},
            {"ShiftStatistics", shared<ShiftStatistics>("LuaObject")},
            {"Level", node<Level>("Sprite")},
            {"CuvLevel", node<CuvLevel>("Level")},
            {"Character", node<CuvCharacter>("Character", "CuvCharacter")},
            {"Customer", node<Customer>("CuvCharacter")},
            {"StationaryCharacter", node<StationaryCharacter>("CuvCharacter")},
            {"Hero", node<Hero>("CuvCharacter")},
            {"FollowCharacter", node<FollowCharacter>("StationaryCharacter")},
            {"Chair", node<Chair>("Station")},
            {"CustomerGroup", node<CustomerGroup>("GameNode")},
            {"Desk", node<Desk>("Station")},
            {"Counter", node<Counter>("Desk")},
            {"Tray", node<Tray>("Object")},
            {"IngredientButton", node<IngredientButton>("Object")},
            {"Table", node<Table>("Object")},
            {"ExitAllCharactersTask", shared<ExitAllCharactersTask>("Task")},
            {"ExitTask", shared<ExitTask>("WorkTask")},
            {"EntertainTask", shared<EntertainTask>("WorkTask")},
            {"WaitTask", shared<WaitTask>("Task")},
            {"LuaTask", shared<LuaTask>("Task")},
            {"TasksAnimation", shared<TasksAnimation>("ModifierGroup")},
            {"Area", node<Area>("Sprite")},
            {"Room", node<Room>("Area")},
            {"View", node<View>("GameNode")},
            {"TriggerSystem", node<TriggerSystem>("SpriteExt")},
            {"EventBar", node<EventBar>("Sprite")},
            {"Grid", node<Grid>("Sprite")},
            {"Task", shared<Task>("Modifier")},
            {"WalkToTask", shared<WalkToTask>("Task")},
            {"WorkTask", shared<WorkTask>("Task")},
            {"QueueTask", shared<QueueTask>("WorkTask")},
            {"Queue", shared<Queue>("LuaObject")},
            {"QueueSpot", shared<QueueSpot>("LuaObject")},
            {"QueuePositiont",
             {[](Ovra::ObjectFactory& factory, const char* name) {
                  // Spelled out by hand because shared() has no parameter for a differing Lua
                  // class name, which this row needs.
                  return std::dynamic_pointer_cast<QueuePosition>(factory.createShared(name)) != nullptr;
              },
              "LuaObject", "QueuePosition"}},
            {"TaskSystem", node<TaskSystem>("GameNode")},
            {"DialogHint", node<DialogHint>("CuvDialog")},
            {"BalloonDialog", node<BalloonDialog>("SpriteExt")},
            {"CuvDialog", node<CuvDialog>("Dialog")},
            {"CuvScene", node<CuvScene>("Scene")},
            {"SceneSplash", node<SceneSplash>("CuvScene")},
            {"CalendarScene", node<CalendarScene>("CuvScene")},
            {"ShopScene", node<ShopScene>("CuvScene")},
            {"Checkbook", node<Checkbook>("Sprite")},
            {"DayWon", node<DayWon>("Sprite")},
            {"ShopItem", node<ShopItem>("Sprite")},
            {"DialogYesNo", node<DialogYesNo>("CuvDialog")},
            {"DialogNameInput", node<DialogNameInput>("CuvDialog")},
            {"DialogPlayerSelect", node<DialogPlayerSelect>("CuvDialog")},
            {"DialogMenu", node<DialogMenu>("CuvDialog")},
            {"DialogSettings", node<DialogSettings>("CuvDialog")},
            {"DialogHelp", node<DialogHelp>("CuvDialog")},
            {"DialogShiftStart", node<DialogShiftStart>("CuvDialog")},
            {"DialogShiftClose", node<DialogShiftClose>("CuvDialog")},
            {"SceneGame", node<SceneGame>("CuvScene")},
            {"ShoutAndMakeEvent", shared<ShoutAndMakeEvent>("Event")},
            {"EventObject", node<EventObject>("Object")},
            {"Order", shared<Order>("LuaObject")},
            {"Step", shared<Step>("LuaObject")},
            {"Product", shared<Product>("LuaObject")},
            {"OrderBalloon", node<OrderBalloon>("SpriteExt")},
            {"EpisodeDialog", node<EpisodeDialog>("CuvDialog")},
            {"ChoiceMoment", node<ChoiceMoment>("SpriteExt")},
        };
        // The name becomes a std::string for the lookup, so it is compared by its text and not by
        // its address.
        const auto it = classes.find(name);
        // The pointer stays valid for the rest of the run, since the map is static and const.
        return it == classes.end() ? nullptr : &it->second;
    }

    // Reads nothing of the row but its name. A name without an entry in the map gives false, just
    // like a factory that makes the wrong class.
    bool createsItsClass(const GameFactoryRow& row)
    {
        const Built* built = builtClass(row.name);
        return built && built->makesIt(*m_factory, row.name);
    }

    // Held by pointer so that it can be built after the base fixture's SetUp and dropped before
    // its TearDown.
    std::unique_ptr<Ovra::ObjectFactory> m_factory;
    std::vector<std::shared_ptr<Ovra::BaseObject>> m_made;
    std::vector<Ovra::SmartPtr<Ovra::GameNode>> m_nodes;
};

// Pins the shape of the table without registering anything. A new row changes the totals, and it
// moves each position checked below it by one.
TEST_F(GameFactoriesTest, TableHoldsEveryRowInRegistrationOrder)
{
    int node = 0;
    int shared = 0;
    std::vector<std::string> names;
    for (const GameFactoryRow& row : gameFactoryRows()) {
        // Kept as std::string so that the checks below compare text; two const char pointers would
        // be compared by address.
        names.push_back(row.name);
        (row.kind == FactoryKind::Node ? node : shared) += 1;
        // A maker of the other kind would never be called.
        EXPECT_TRUE(row.kind == FactoryKind::Node ? !row.makeShared : !row.makeNode) << row.name;
    }
    // The two kinds have to add up to the whole: 54 + 25 = 79.
    EXPECT_EQ(names.size(), 79u);
    EXPECT_EQ(node, 54);
    EXPECT_EQ(shared, 25);
    // Where the rows of this issue stand between their neighbours, and the repeated names.
    const auto at = [&](size_t index) { return names.at(index); };
    // Positions count from zero. The node rows from "AlphaTransition" to "TypeLabel" take 0 to 22,
    // and the shared rows follow in one unbroken block from "CuvPlayer" at 23 to
    // "ShoutAndMakeEvent" at 47.
    EXPECT_EQ(at(0), "AlphaTransition");
    EXPECT_EQ(at(40), "Product");
    EXPECT_EQ(at(41), "Timer");
    EXPECT_EQ(at(42), "Animation");
    EXPECT_EQ(at(43), "Event");
    EXPECT_EQ(at(49), "Object");
    EXPECT_EQ(at(61), "IngredientButton");
    EXPECT_EQ(at(73), "IngredientButton");
    EXPECT_EQ(at(77), "Object");
    // The last position, 79 - 1. Reading past the end through at() throws, so a table that lost
    // rows fails the test and reads no foreign memory.
    EXPECT_EQ(at(78), "ChoiceMoment");
}

// Compares the table with the result of registration from three sides: the list of class names,
// the C++ class that comes out, and the parent of the Lua class.
TEST_F(GameFactoriesTest, RegistersTheBuiltClassesAfterTheEngines)
{
    Ovra::registerEngineFactories(*m_factory, m_state.get());
    registerGameFactories(*m_factory);
    const LuaVar names = m_factory->getCppClassNames();
    // GameNode is in no row of the game's table, so finding it shows that the engine's names are
    // still there after the game's registration.
    EXPECT_TRUE(LuaVar(names["GameNode"]).toBool());
    for (const GameFactoryRow& row : gameFactoryRows()) {
        const bool built = row.makeShared || row.makeNode;
        // Checks both directions: a row with a maker must have its name in the list, and a row
        // without one must not. A name that is not there reads as nil, which counts as false.
        EXPECT_EQ(LuaVar(names[row.name]).toBool(), built) << row.name;
        if (built) {
            EXPECT_TRUE(createsItsClass(row)) << row.name;
            const Built* expected = builtClass(row.name);
            // Stops the test before the null pointer is used; a row without an entry has already
            // been reported by the check above.
            ASSERT_NE(expected, nullptr) << row.name;
            const std::string luaClass = expected->luaClass ? expected->luaClass : row.name;
            // Class tables are compared by identity inside Lua. For the "Character" row the text
            // becomes getClass('CuvCharacter').__parent == getClass('Character').
            const std::string parentTest =
                "getClass('" + luaClass + "').__parent == getClass('" + expected->luaBase + "')";
            EXPECT_TRUE(eval(parentTest.c_str()).toBool()) << row.name;
        }
    }
    // Registering again replaces the factories and keeps the classes working.
    registerGameFactories(*m_factory);
    // A handmade row with two null makers is enough, as only its name is looked at.
    EXPECT_TRUE(createsItsClass({"Timer", FactoryKind::Shared, nullptr, nullptr}));
}

TEST_F(GameFactoriesTest, NamesThatDifferFromTheirClassesMakeTheRowsClassAndOnlyThat)
{
    // Has to be in place before the creations that fail, because it collects the message boxes
    // they raise for the test to read back.
    Ovra::ScopedHeadlessPlatform platform;
    Ovra::registerEngineFactories(*m_factory, m_state.get());
    registerGameFactories(*m_factory);
    // Gives each creation a new table, so nothing that one creation writes into its description
    // can reach the next.
    const auto describe = [this](const char* name) {
        LuaVar desc = LuaVar::newTable(m_state.get());
        desc["class"] = name;
        return desc;
    };
    EXPECT_TRUE(m_factory->createAs<CuvCharacter>(describe("Character")));
    EXPECT_TRUE(m_factory->createAs<Ovra::SceneTransitionAlpha>(describe("AlphaTransition")));
    EXPECT_TRUE(m_factory->createAs<Ovra::SceneTransitionFadeBlack>(describe("FadeBlackTransition")));
    for (const char* name : {"QueuePositiont", "QueuePosition"})
        EXPECT_NE(std::dynamic_pointer_cast<QueuePosition>(m_factory->createShared(describe(name))), nullptr)
            << name;
    // The five creations above must not have raised a box, or the counting below would not start
    // at zero.
    ASSERT_TRUE(platform->getShownBoxes().empty());

    // Lua class names that no row registers: nothing is made through a base's factory.
    const char* const unregistered[] = {"CuvCharacter", "SceneTransitionAlpha", "SceneTransitionFadeBlack"};
    for (const char* name : unregistered) {
        EXPECT_FALSE(m_factory->create(describe(name))) << name;
        // Has to be an ASSERT, since the next check calls back(), which is undefined on an empty
        // list.
        ASSERT_FALSE(platform->getShownBoxes().empty()) << name;
        EXPECT_TRUE(
            platform->getShownBoxes().back().text.bytes().starts_with(std::string("Type not found: ") + name))
            << platform->getShownBoxes().back().text.bytes();
    }
    // Three names and three boxes, so each failure was reported once. This is counted before the
    // attempts with the wrong kind below, so that nothing they raise enters the sum.
    EXPECT_EQ(platform->getShownBoxes().size(), std::size(unregistered));

    // The two kinds live apart: a shared name is no node class and a node name no shared one.
    EXPECT_FALSE(m_factory->create(describe("Timer")));
    EXPECT_EQ(m_factory->createShared(describe("SpriteExt")), nullptr);

    // A class written in Lua on a native class without a factory still goes through the
    // nearest ancestor that has one.
    run("createClass('Waiter', 'CuvCharacter')");
    // The way up leads from Waiter to CuvCharacter, a name without a factory, and on to its Lua
    // parent Character, which is registered. That row makes a CuvCharacter, so the cast succeeds.
    EXPECT_TRUE(m_factory->createAs<CuvCharacter>(describe("Waiter")));
}

// Registers the game's classes without the engine's. That works because registering a class also
// brings in a Lua base class that is not there yet.
TEST_F(GameFactoriesTest, SharedObjectsKnowTheirOwnSharedPointer)
{
    registerGameFactories(*m_factory);
    for (const GameFactoryRow& row : gameFactoryRows()) {
        if (!row.makeShared)
            continue;
        const std::shared_ptr<Ovra::BaseObject> made = m_factory->createShared(row.name);
        ASSERT_NE(made, nullptr) << row.name;
        // The weak pointer is filled only when a shared_ptr takes ownership of the object, and is
        // empty otherwise. Getting the same pointer back shows that the object can hand out
        // further owners that share one count.
        EXPECT_EQ(made->weak_from_this().lock(), made) << row.name;
    }
}

TEST_F(GameFactoriesTest, RepeatedRowsLeaveOneWorkingFactoryPerName)
{
    Ovra::registerEngineFactories(*m_factory, m_state.get());
    registerGameFactories(*m_factory);
    // The twice-registered names make their class through the factory that replaced the first.
    bindCreateNode();
    run("o = createNode{ class = 'Object' } b = createNode{ class = 'IngredientButton' }");
    // This looks at the Lua side, where the metatable tells the class; the cast below checks the
    // native side of the same node.
    EXPECT_TRUE(
        eval("getmetatable(o) == getClass('Object') and getmetatable(b) == getClass('IngredientButton')")
            .toBool());
    // Guards the index in the next line. The script makes o first and b second, so b is entry 1.
    ASSERT_EQ(m_nodes.size(), 2u);
    EXPECT_NE(dynamic_cast<IngredientButton*>(m_nodes[1].get()), nullptr);
    // The scene base's Lua class is there once the scenes are registered.
    EXPECT_TRUE(eval("getClass('CuvScene').__parent == getClass('Scene')").toBool());
    run("o = nil b = nil");
}

TEST_F(GameFactoriesTest, ScriptsMakeAndDriveTimersByClassName)
{
    registerGameFactories(*m_factory);
    bindCreate();
    // Table fields are evaluated from left to right, so each t.time in zero is read after the
    // update before it: 16.9 adds 16, and 10 more make 26. The list fresh is filled first, while
    // no update has run.
    run("t = create{ class = 'Timer' }"
        "fresh = { t.expired, t.fraction, t.clampedFraction, t.running, t.duration, t.active }"
        "zero = { t:update(16.9), t.time, t:update(10), t.time }"
        "u = create{ class = 'Timer', duration = 1000, active = false }");
    // A duration of zero counts as run out from the start, with both fractions at 1, although the
    // timer is also running.
    EXPECT_TRUE(eval("fresh[1] == true and fresh[2] == 1 and fresh[3] == 1 and fresh[4] == true").toBool());
    EXPECT_TRUE(eval("fresh[5] == 0 and fresh[6] == true").toBool());
    // A fractional dt is truncated; a zero duration never reports while the time grows.
    EXPECT_TRUE(eval("zero[1] == false and zero[2] == 16 and zero[3] == false and zero[4] == 26").toBool());
    // An inactive timer answers false even for a step of 2000 against a duration of 1000.
    EXPECT_TRUE(eval("u.duration == 1000 and u.active == false and u:update(2000) == false").toBool());
    run("u.active = true");
    // Shows as well that the inactive step was not counted: from 0, a step of 999 stays below
    // 1000, and 1 more reaches it exactly. Reaching the duration is enough to report true.
    EXPECT_TRUE(eval("u:update(999) == false and u:update(1) == true and u.expired").toBool());
    ASSERT_EQ(m_made.size(), 2u);
    EXPECT_EQ(std::dynamic_pointer_cast<Timer>(m_made[1])->getTime(), 1000);

    // Once the native timer is gone its table says so and reaches nothing.
    m_made.clear();
    EXPECT_TRUE(eval("t.__deleted == true and t.__cpp == '<deleted>' and t.update == nil").toBool());
    // The script still holds the table, but its metatable is gone, so class methods are no longer
    // found through it and cannot reach the released object.
    EXPECT_TRUE(eval("getmetatable(u) == nil and u.__deleted").toBool());
}

TEST_F(GameFactoriesTest, QueuePositionsAreMadeUnderEitherSpelling)
{
    registerGameFactories(*m_factory);
    for (const char* name : {"QueuePositiont", "QueuePosition"}) {
        LuaVar desc = LuaVar::newTable(m_state.get());
        desc["class"] = name;
        const auto made = std::dynamic_pointer_cast<QueuePosition>(m_factory->createShared(desc));
        ASSERT_NE(made, nullptr) << name;
        // A position made on its own belongs to no queue.
        EXPECT_EQ(made->getQueue(), nullptr);
    }
    bindCreate();
    // The positions are nested two deep, so q.positions[1][1][2] in the check is the 2 of the
    // innermost pair.
    run("q = create{ class = 'Queue', autoSort = true, positions = { { { 1, 2 } } } }");
    EXPECT_TRUE(eval("getmetatable(q) == getClass('Queue') and q.positions[1][1][2] == 2").toBool());
    const auto* queue = dynamic_cast<Queue*>(m_made.back().get());
    ASSERT_NE(queue, nullptr);
    EXPECT_TRUE(queue->getAutoSort());
    run("q = nil");
}

TEST_F(GameFactoriesTest, ScriptsMakeAndReadAnimationsByClassName)
{
    registerGameFactories(*m_factory);
    bindCreate();
    // The same values can come by place or by name: b fills animation, cycles, frameTime,
    // whenFinished, reversed and playDuringStory in that order. In c the named whenFinished is
    // false, so the value at place 4 is taken. Its playDuringStory of 0 becomes true, because in
    // Lua only nil and false count as false.
    run("a = create{ class = 'Animation' }"
        "b = create{ class = 'Animation', 'walk', 3, 100, 'default', true, false }"
        "c = create{ class = 'Animation', whenFinished = false, [4] = 'rewind', playDuringStory = 0 }");
    EXPECT_TRUE(eval("a.animation == '' and a.cycles == 0 and a.frameTime == -99999").toBool());
    // playDuringStory has three states, and nil means that it was not set; b below has false,
    // which is not the same.
    EXPECT_TRUE(
        eval("a.whenFinished == 'stay' and a.reversed == false and a.playDuringStory == nil").toBool());
    EXPECT_TRUE(eval("b.animation == 'walk' and b.cycles == 3 and b.frameTime == 100").toBool());
    EXPECT_TRUE(
        eval("b.whenFinished == 'default' and b.reversed == true and b.playDuringStory == false").toBool());
    EXPECT_TRUE(eval("c.whenFinished == 'rewind' and c.playDuringStory == true").toBool());
    // Setting nil from a script brings the unset state back, and setInfinite() shows up as -1
    // cycles.
    run("b:setInfinite() b.playDuringStory = nil");
    EXPECT_TRUE(eval("b.cycles == -1 and b.playDuringStory == nil").toBool());
    m_made.clear();
    EXPECT_TRUE(eval("b.__deleted == true and b.cycles == nil").toBool());
}

TEST_F(GameFactoriesTest, ScriptsMakeExtendedSpritesByClassNameAndReadThem)
{
    Ovra::registerEngineFactories(*m_factory, m_state.get());
    registerGameFactories(*m_factory);
    bindCreateNode();
    // Sets one key of each sort and reads them back below. The floater's place comes out as 40 + 3
    // = 43 and 60 - 20 = 40.
    run("s = createNode{ class = 'SpriteExt', name = 'stove', x = 40, y = 60, defaultSection = 'kitchen',"
        "  defaultAnimation = 'idle', defaultFrameTime = 80, defaultCycles = -1, hintId = 'h_stove',"
        "  additionalScale = 1.5, hitMaskThreshold = 0.25, floaterPosition = { 3, -20 },"
        "  valueMultipliers = { speed = 2 } }");
    EXPECT_TRUE(eval("s.name == 'stove' and s.x == 40 and s.y == 60 and s.frame == 0").toBool());
    // With no other section given, calcSection falls back to the default one.
    EXPECT_TRUE(eval("s.defaultSection == 'kitchen' and s.calcSection == 'kitchen'").toBool());
    EXPECT_TRUE(
        eval("s.defaultAnimation == 'idle' and s.defaultFrameTime == 80 and s.defaultCycles == -1").toBool());
    // A default animation in the description starts nothing by itself: the sprite is not playing
    // and its current animation is empty.
    EXPECT_TRUE(
        eval("s.baseAnimation == '' and s.currentAnimation == '' and not s.isPlayingAnimation").toBool());
    EXPECT_TRUE(
        eval("s.hintId == 'h_stove' and s.additionalScale == 1.5 and s.hitMaskThreshold == 0.25").toBool());
    EXPECT_TRUE(eval("s.hintArrowWaitDuration == 1700 and s.overhead == nil and s.effect == nil").toBool());
    // Braces after a method name pass a table as the single argument. The string form answers 0
    // and the table form 1, so the two ways of asking cannot be swapped.
    EXPECT_TRUE(
        eval("s.valueMultipliers.speed == 2 and s:calcValue('speed') == 0 and s:calcValue{'speed'} == 1")
            .toBool());
    // The floater offset is kept; the position it gives is the screen place plus the offset.
    EXPECT_TRUE(eval("s.floaterPosition.x == 43 and s.floaterPosition.y == 40").toBool());
    EXPECT_TRUE(eval("getmetatable(s) == getClass('SpriteExt') and s.setAppearance ~= nil").toBool());
    ASSERT_EQ(m_nodes.size(), 1u);
    EXPECT_NE(dynamic_cast<SpriteExt*>(m_nodes[0].get()), nullptr);
}

TEST_F(GameFactoriesTest, ScriptsMakeObjectsByClassNameAndTheirCallbacksRun)
{
    Ovra::registerEngineFactories(*m_factory, m_state.get());
    registerGameFactories(*m_factory);
    bindCreateNode();
    // Gives callbacks in three forms: a function, the source text of a function in long brackets,
    // and a word that is neither code nor the name of a handler. The function calls cpp_onClick()
    // to reach the native method that it stands in front of.
    run("log = {}"
        "o = createNode{ class = 'Object', name = 'stove', x = 120, y = 340, clickable = true,"
        "  onClick = function(self) log[#log + 1] = 'click ' .. self.name return self:cpp_onClick() end,"
        "  onWorkUpdate = [[function(self, task, dt) log[#log + 1] = 'work ' .. dt return dt > 10 end]],"
        "  onMouseDown = 'nosuchhandler' }");
    // The source text was turned into a working function: a dt of 5 gives false for dt > 10, and
    // 50 gives true.
    run("clicked = o:onClick() first = o:onWorkUpdate(nil, 5) second = o:onWorkUpdate(nil, 50)");
    EXPECT_TRUE(eval("table.concat(log, ',') == 'click stove,work 5,work 50'").toBool());
    EXPECT_TRUE(eval("clicked == false and first == false and second == true").toBool());
    // The unknown handler name leaves onMouseDown callable, and it answers false. No workPos was
    // given, so it follows the object's own place of 120, 340.
    EXPECT_TRUE(eval("o.clickable and o.workPos.x == 120 and o.workPos.y == 340 and o:onMouseDown() == false")
                    .toBool());
    EXPECT_TRUE(
        eval("getmetatable(o) == getClass('Object') and o.order.currentStep.numProducts == 0").toBool());

    // A class written in Lua on top of Object is made through it and keeps its own methods.
    run("local Stove = createClass('Stove', 'Object') function Stove:onClick() return 'stove class' end "
        "s = createNode{ class = 'Stove', workPos = { 1, 2 } }");
    // The script's onClick wins over the native one, which stays reachable as cpp_onClick. Here
    // workPos was given, so its y is 2.
    EXPECT_TRUE(
        eval("s:onClick() == 'stove class' and s:cpp_onClick() == false and s.workPos.y == 2").toBool());
    ASSERT_EQ(m_nodes.size(), 2u);
    // Stove exists in Lua only, so its native side is a plain Object.
    EXPECT_NE(dynamic_cast<Object*>(m_nodes[1].get()), nullptr);
}

// The game's classes with keys of their own hand copySetupTable and init the description the
// object is made from, and what it inherits through its metatable reaches the object; each
// row's own key keeps its rule (a callback given as text does not land in the table as it is,
// a read-only centre is not written, a balloon's text callback does not shadow the method).
TEST_F(GameFactoriesTest, CopySetupTableAndInitGetTheDescriptionItselfAndOwnKeysKeepTheirRule)
{
    Ovra::registerEngineFactories(*m_factory, m_state.get());
    registerGameFactories(*m_factory);
    // In the checks, made is the new object and desc its description. rawget looks past the
    // metatable, so it sees only what lies in the object's own table. rawequal compares identity,
    // so the Queue case demands the description's very own positions table and not an equal copy.
    const Ovra::Testing::SetupDescriptionCase cases[] = {
        {"SpriteExt", "{ class = 'SpriteExt', defaultSection = 'kitchen' }", "made.defaultSection == 'kitchen'"},
        {"Object", "{ class = 'Object', onMouseDown = 'nosuchhandler' }",
         "type(rawget(made, 'onMouseDown')) ~= 'string'"},
        {"Station", "{ class = 'Station', exitPos = { 5, 6 } }", "made.exitPos.x == 5 and made.exitPos.y == 6"},
        {"Queue", "{ class = 'Queue', positions = {} }", "rawequal(rawget(made, 'positions'), desc.positions)",
         true},
        {"Area", "{ class = 'Area', center = 5 }", "type(made.center) == 'table'"},
        {"Grid", "{ class = 'Grid', gridWidth = 4, gridHeight = 2, cellWidth = 8, cellHeight = 8 }",
         "made.gridWidth == 4"},
        {"BalloonDialog", "{ class = 'BalloonDialog', onShow = 'later' }", "rawget(made, 'onShow') == nil"},
    };
    // All cases run on the same state and factory, so a class made for one case must not disturb
    // those after it.
    for (const Ovra::Testing::SetupDescriptionCase& row : cases)
        Ovra::Testing::expectSetupGetsTheDescription(*m_state, *m_factory, row);
}

} // namespace
} // namespace Cuv
