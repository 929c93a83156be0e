// Tests of the game level's construction and initialisation: the layers and the view, the
// grid from its "cells", the scores, a scripted level, the tray and GUI switches, the
// animation settings, the hooks in order, the record "level", the staff, the rooms and
// customers scripts ask for, the bracket rule, and the bundled first level built headlessly.
#include "level/CuvLevel.h"

#include "actors/Customer.h"
#include "actors/CuvCharacter.h"
#include "actors/LuaTask.h"
#include "actors/StationaryCharacter.h"
#include "actors/WalkToTask.h"
#include "app/EngineFactories.h"
#include "customers/CustomerGroup.h"
#include "input/InputMessages.h"
#include "kitchen/Chair.h"
#include "kitchen/Counter.h"
#include "kitchen/Hero.h"
#include "kitchen/IngredientButton.h"
#include "kitchen/Table.h"
#include "kitchen/Tray.h"
#include "level/Event.h"
#include "level/FloaterLayer.h"
#include "level/events/EventBar.h"
#include "level/events/TriggerSystem.h"
#include "lua/LuaCall.h"
#include "lua/ObjectFactory.h"
#include "modifiers/AnimTree.h"
#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierHost.h"
#include "net/DataGatherer.h"
#include "objects/Object.h"
#include "objects/ObjectController.h"
#include "objects/TaskSystem.h"
#include "objects/TasksAnimation.h"
#include "objects/WorkTask.h"
#include "render/RecordingRenderer.h"
#include "resources/ResourceImage.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceSection.h"
#include "scene/SceneHost.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "sprites/ThresholdSprite.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/PlayerTesting.h"
#include "testing/ScopedResourceHost.h"
#include "world/Area.h"
#include "world/Grid.h"
#include "world/Room.h"
#include "world/View.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::LuaVar;
using Ovra::utf8string;

// A grid of 8 x 6 cells of 10 pixels, one room (id 2) over the left half and an area (id 3)
// over the right half, a hero, a counter and a view.
// What a script value's "__cpp" names for the object.
Ovra::Interface* cppOf(const Ovra::LuaObject* object)
{
    return const_cast<Ovra::LuaObject*>(object);
}

const char* const kWorld = R"(
    grid = { class = 'Grid', gridWidth = 8, gridHeight = 6, cellWidth = 10, cellHeight = 10 },
    areas = {
        { class = 'Room', name = 'dining', areaId = 2, queueOut = 'counter',
          areas = { { x = 0, y = 0, width = 40, height = 60 } } },
        { class = 'Area', name = 'yard', areaId = 3, areas = { { x = 40, y = 0, width = 40, height = 60 } } },
    },
    objects = {
        { class = 'StationaryCharacter', name = 'hero', x = 5, y = 5 },
        { class = 'Counter', name = 'counter', x = 20, y = 20 },
    },
    view = { class = 'View' },
    areaId = 2,
)";

class CuvLevelTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        players = std::make_unique<Testing::ScopedPlayerApp>();
        m_factory = std::make_unique<Ovra::ObjectFactory>(m_state.get());
        Ovra::registerEngineFactories(*m_factory, m_state.get());
        registerNode<CuvLevel>("CuvLevel");
        registerNode<Grid>("Grid");
        registerNode<Area>("Area");
        registerNode<Room>("Room");
        registerNode<View>("View");
        registerNode<TriggerSystem>("TriggerSystem");
        registerNode<Object>("Object");
        registerNode<Tray>("Tray");
        registerNode<Counter>("Counter");
        registerNode<IngredientButton>("IngredientButton");
        registerNode<StationaryCharacter>("StationaryCharacter");
        registerNode<Hero>("Hero");
        registerNode<Customer>("Customer");
        registerNode<CustomerGroup>("CustomerGroup");
        m_factory->registerSharedFactory("Event", std::make_shared<Event::_Factory>());
        Ovra::sceneHost().objectFactory = [this] { return m_factory.get(); };
        // Every level calls these two; the class's empty ones keep the tests quiet.
        // Values pass through the script's difficulty function unchanged.
        run("log = {}; getClass('CuvLevel').onLevelInitialized = function() end;"
            "getClass('CuvLevel').onProductsInitialized = function() end;"
            "getClass('CuvLevel').getDifficultyValue = function(self, value) return value end");
    }
    void TearDown() override
    {
        Level::unloadCurrentLevel();
        players->setSceneManager(nullptr);
        players->setDataGatherer(nullptr);
        Ovra::sceneHost().objectFactory = nullptr;
        m_scene = nullptr;
        players.reset();
        m_desc = LuaVar();
        m_factory.reset();
        ClassBridgeFixture::TearDown();
    }

    template <typename T> void registerNode(const char* name)
    {
        m_factory->registerFactory(name, std::make_shared<typename T::_Factory>());
    }

    // The level the description's body makes ("class" is added).
    Ovra::SmartPtr<CuvLevel> build(const std::string& body)
    {
        m_desc = eval(("{ class = 'CuvLevel', " + body + " }").c_str());
        return m_factory->createAs<CuvLevel>(m_desc);
    }

    // A current scene whose table's "gui" is the HUD description, holding a tray.
    void
    sceneWithHud(const char* hud = "{ class = 'Sprite', children = { { class = 'Tray', name = 'TRAY' } } }")
    {
        auto manager = std::make_shared<Ovra::SceneManager>(Ovra::SmartPtr<Ovra::GameNode>(),
                                                            std::shared_ptr<Ovra::AnimTree>(), m_state.get(),
                                                            m_factory.get());
        m_scene = Ovra::SmartPtr<Ovra::Scene>(new Ovra::Scene(manager.get()));
        manager->addScene(m_scene, "game");
        manager->gotoScene(m_scene);
        manager->run(0);
        m_scene->getLuaObject()["gui"] = eval(hud);
        players->setSceneManager(manager);
    }

    std::unique_ptr<Testing::ScopedPlayerApp> players;
    std::unique_ptr<Ovra::ObjectFactory> m_factory;
    Ovra::SmartPtr<Ovra::Scene> m_scene;
    LuaVar m_desc;
};

TEST_F(CuvLevelTest, TenLayersWithTheirNamesRolesAndTheViewsOrder)
{
    const Ovra::SmartPtr<CuvLevel> level = build(kWorld);
    ASSERT_TRUE(level);
    const auto& layers = level->getLayers();
    ASSERT_EQ(layers.size(), 10);
    const char* const names[] = {nullptr,         "Game layer", "Area layer",   "Grid layer",    "GUI layer",
                                 "Floater layer", "Drag layer", "System layer", "Balloon layer", "Top layer"};
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(layers[i]->getName(), utf8string(names[i])) << i;
    EXPECT_NE(layers[0]->getName(), utf8string("Game layer"));
    EXPECT_NE(dynamic_cast<FloaterLayer*>(layers[5].get()), nullptr);
    EXPECT_EQ(level->getGameLayer().get(), layers[1].get());
    EXPECT_EQ(level->getGridLayer(), layers[3].get());
    EXPECT_EQ(level->getGuiLayer().get(), layers[4].get());
    EXPECT_EQ(level->getFloaterLayer(), layers[5].get());
    EXPECT_EQ(level->getDragLayer(), layers[6].get());
    EXPECT_EQ(level->getSystemLayer(), layers[7].get());
    EXPECT_EQ(level->getBalloonLayer(), layers[8].get());
    EXPECT_EQ(level->getTopLayer(), layers[9].get());
    EXPECT_EQ(level->getGrid()->getParent(), layers[3].get());

    ASSERT_NE(level->getView(), nullptr);
    const int viewOrder[] = {1, 2, 6, 3, 5, 8};
    auto& moved = level->getView()->getLayers();
    ASSERT_EQ(moved.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(moved[i].lock().get(), layers[viewOrder[i]].get()) << i;

    // Areas hang under the area layer; the current room is shown, the others dimmed.
    Room* room = level->getCurrentRoom();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->getAreaId(), 2);
    EXPECT_EQ(room->getParent(), layers[2].get());
    EXPECT_FLOAT_EQ(room->getVisibility(), 1.0f);
    EXPECT_EQ(level->getArea(3)->getParent(), layers[2].get());
    // The extent is the grid's size; the hero is the node named "hero".
    EXPECT_FLOAT_EQ(level->getExtent().width, 80.0f);
    EXPECT_FLOAT_EQ(level->getExtent().height, 60.0f);
    ASSERT_NE(level->getHero(), nullptr);
    EXPECT_EQ(level->getHero()->getName(), utf8string("hero"));
    EXPECT_EQ(eval("hero").toCppObject(), cppOf(level->getHero()));
    EXPECT_FLOAT_EQ(level->getStoryFade()->getEndAlpha(), 1.0f);
}

TEST_F(CuvLevelTest, GridCellsWidenTheGridAndLockTheirWalls)
{
    struct Case
    {
        const char* grid;
        int width;
        int height;
        int locks;
    };
    const Case cases[] = {
        // No "cells": the description's sizes, nothing locked.
        {"{ class = 'Grid', gridWidth = 4, gridHeight = 3, cellWidth = 10, cellHeight = 10 }", 4, 3, 0},
        // Rows longer than the width widen it (counted in code points); the height stays, so
        // the third row is ignored.
        {"{ class = 'Grid', gridWidth = 2, gridHeight = 2, cellWidth = 10, cellHeight = 10,"
         "  cells = { '#..X', '\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9#', '#####' } }",
         5, 2, 3},
        // Without a width the longest row sets it.
        {"{ class = 'Grid', gridHeight = 1, cellWidth = 10, cellHeight = 10, cells = { '.#.' } }", 3, 1, 1},
    };
    for (const Case& c : cases) {
        const Ovra::SmartPtr<CuvLevel> level = build(std::string("grid = ") + c.grid);
        ASSERT_NE(level->getGrid(), nullptr) << c.grid;
        EXPECT_EQ(level->getGrid()->getGridWidth(), c.width) << c.grid;
        EXPECT_EQ(level->getGrid()->getGridHeight(), c.height) << c.grid;
        EXPECT_EQ(level->getGridLocks().size(), c.locks) << c.grid;
        if (c.locks > 0) {
            EXPECT_EQ(LuaVar(m_desc["grid"]["gridWidth"]).toNumber(), c.width);
            EXPECT_EQ(LuaVar(m_desc["grid"]["gridHeight"]).toNumber(), c.height);
        }
    }
}

TEST_F(CuvLevelTest, DestroyingTheLevelUnlocksItsWalls)
{
    Ovra::SmartPtr<CuvLevel> level = build(
        "grid = { class = 'Grid', gridHeight = 1, cellWidth = 10, cellHeight = 10, cells = { '#.X' } }");
    const Ovra::SmartPtr<Grid> grid(level->getGrid());
    EXPECT_EQ(grid->getNode(0, 0)->lockCount, 1);
    EXPECT_EQ(grid->getNode(1, 0)->lockCount, 0);
    EXPECT_EQ(grid->getNode(2, 0)->lockCount, 1);
    Level::unloadCurrentLevel();
    level = nullptr;
    EXPECT_EQ(grid->getNode(0, 0)->lockCount, 0);
    EXPECT_EQ(grid->getNode(2, 0)->lockCount, 0);
}

TEST_F(CuvLevelTest, TargetAndExpertScoresOfTheRoomAndShift)
{
    players->player->roomId = 2;
    players->player->shiftId = 3;
    struct Case
    {
        const char* desc;
        const char* helper;
        int target;
        int expert;
        int maximum;
    };
    const Case cases[] = {
        {"storyTargetScores = { [2] = { [3] = { target = 1000, expert = 2000 } } }", "", 1000, 2000, 2200},
        // 1235 x 1.1f is 1358.5 in single precision, truncated.
        {"storyTargetScores = { [2] = { [3] = { target = 10, expert = 1235 } } }", "", 10, 1235, 1358},
        // A larger maximum from the description stays.
        {"maximumScore = 5000, storyTargetScores = { [2] = { [3] = { target = 1000, expert = 2000 } } }", "",
         1000, 2000, 5000},
        // The restocker's table only when it has one for the room and shift.
        {"storyTargetScores = { [2] = { [3] = { target = 1000, expert = 2000 } } },"
         "storyTargetScores_restocker = { [2] = { [2] = { target = 1, expert = 2 } } }",
         "restocker", 1000, 2000, 2200},
        {"storyTargetScores = { [2] = { [3] = { target = 1000, expert = 2000 } } },"
         "storyTargetScores_restocker = { [2] = { [3] = { target = 700, expert = 900 } } }",
         "restocker", 700, 900, 990},
        // The value tables apply to both.
        {"values = { targetScore = 50 }, valueMultipliers = { expertScore = 2 },"
         "storyTargetScores = { [2] = { [3] = { target = 1000, expert = 2000 } } }",
         "", 50, 4000, 4400},
        {"", "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        players->player->upgrades["room2_helper_type"].selection = c.helper;
        const Ovra::SmartPtr<CuvLevel> level = build(c.desc);
        EXPECT_EQ(level->getTargetScore(), c.target) << c.desc;
        EXPECT_EQ(level->getExpertScore(), c.expert) << c.desc;
        EXPECT_EQ(level->getMaximumScore(), c.maximum) << c.desc;
    }
}

TEST_F(CuvLevelTest, AScriptedLevelHasNoScoresNoDurationAndNoTray)
{
    sceneWithHud();
    players->setDataGatherer(std::make_shared<Ovra::DataGatherer>(m_state.get(), 0, utf8string()));
    const char* const scores = "storyTargetScores = { [1] = { [1] = { target = 1000, expert = 2000 } } }, "
                               "values = { closeDelay = 5000 }, ";
    const Ovra::SmartPtr<CuvLevel> played = build(scores);
    EXPECT_EQ(played->getTargetScore(), 1000);
    EXPECT_EQ(played->getLevelDuration(), 5000);
    ASSERT_NE(played->getTray(), nullptr);
    EXPECT_TRUE(eval("tray ~= nil").toBool());

    run("tray = nil");
    const Ovra::SmartPtr<CuvLevel> scripted = build(std::string(scores) + "isGamePlayLevel = false");
    EXPECT_EQ(scripted->getTargetScore(), 0);
    EXPECT_EQ(scripted->getExpertScore(), 0);
    EXPECT_EQ(scripted->getLevelDuration(), 0);
    EXPECT_EQ(scripted->getTray(), nullptr);
    ASSERT_NE(scripted->getHud()->getFirstChild(), nullptr);
    EXPECT_TRUE(scripted->getHud()->getFirstChild()->isObsolete());
    EXPECT_TRUE(eval("tray == nil").toBool());
    const LuaVar record =
        Ovra::theApplication->getDataGatherer()->findOpenSessionRecord("level", scripted.get());
    EXPECT_EQ(LuaVar(record["GamePlay"]).toString(), utf8string("false"));
}

TEST_F(CuvLevelTest, OnlyFalseHidesTheTrayAndOnlyTrueHidesTheGui)
{
    sceneWithHud();
    struct Case
    {
        const char* desc;
        bool trayShown;
        bool guiShown;
    };
    const Case cases[] = {
        {"", true, true},
        {"showTray = false", false, true},
        {"showTray = 0, hideGUI = 1", true, true},
        {"hideGUI = 'true'", true, true},
        {"hideGUI = true", true, false},
    };
    for (const Case& c : cases) {
        const Ovra::SmartPtr<CuvLevel> level = build(c.desc);
        ASSERT_NE(level->getTray(), nullptr) << c.desc;
        EXPECT_EQ(level->getTray()->isVisible(), c.trayShown) << c.desc;
        EXPECT_EQ(level->getGuiLayer()->isVisible(), c.guiShown) << c.desc;
        // The HUD hangs under the GUI layer.
        EXPECT_EQ(level->getHud()->getParent(), level->getGuiLayer().get());
    }
}

TEST_F(CuvLevelTest, TheTraysSizeComesFromTheLevelsValues)
{
    sceneWithHud();
    EXPECT_EQ(build("")->getTray()->getMaxSize(), 0);
    EXPECT_EQ(build("values = { maxTraySize = 4 }")->getTray()->getMaxSize(), 4);
    EXPECT_EQ(LuaVar(eval("tray.maxSize")).toNumber(), 4);
}

TEST_F(CuvLevelTest, ABoughtTraySizeReachesTheTray)
{
    // The upgrades are folded in before the tray is sized, so the bought place counts.
    sceneWithHud();
    run("shopDesc = { [1] = { { upgradeGroup = 'tray', valueAdders = { maxTraySize = { value = 2 } } } } }");
    EXPECT_EQ(build("values = { maxTraySize = 3 }")->getTray()->getMaxSize(), 3);
    players->player->selectUpgrade("tray", "big", false);
    EXPECT_EQ(build("values = { maxTraySize = 3 }")->getTray()->getMaxSize(), 5);
    // A scripted level applies none: its value stays as the description has it.
    const Ovra::SmartPtr<CuvLevel> scripted = build("values = { maxTraySize = 3 }, isGamePlayLevel = false");
    EXPECT_EQ(scripted->calcValueI("maxTraySize", 0, nullptr), 3);
    run("shopDesc = nil");
}

TEST_F(CuvLevelTest, AnimationSettingsComeFromAnimationDescs)
{
    run(R"(
        function getInterpolatedValue(points, r)
            log[#log + 1] = r
            return points[1]
        end)");
    const Ovra::SmartPtr<CuvLevel> level = build(R"(animationDescs = {
        walk = { sound = 'STEP:level', holdCycleDuration = { 2.5 } },
        wave = { holdCycleDuration = { 3.5 }, shouldPlayInStoryMode = false },
        idle = { sound = 7, holdCycleDuration = 'slow', shouldPlayInStoryMode = 0 },
        odd = { holdCycleDuration = { 3.5000001 } },
        plain = 'text',
    })");
    struct Case
    {
        const char* animation;
        const char* sound;
        int hold;
        bool inStory;
    };
    const Case cases[] = {
        {"walk", "STEP:level", 2, true}, {"wave", "", 4, false},
        {"idle", "", 0, true},           {"odd", "", 4, true},
        {"plain", "", 0, true},          {"missing", "", 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(level->getAnimationSound(c.animation), utf8string(c.sound)) << c.animation;
        EXPECT_EQ(level->getAnimationHoldCycleDuration(c.animation), c.hold) << c.animation;
        EXPECT_EQ(level->shouldPlayInStoryMode(c.animation), c.inStory) << c.animation;
    }
    // One draw in [0, 1) per table of points.
    ASSERT_EQ(eval("#log").toNumber(), 3);
    for (int i = 1; i <= 3; ++i) {
        const double r = LuaVar(eval("log")[i]).toNumber();
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, 1.0);
    }
}

TEST_F(CuvLevelTest, TheBundledInterpolationReadsBetweenItsPoints)
{
    run("dofile('" OVRA_SOURCE_DIR "/data/script/interpolation.lua')");
    struct Case
    {
        const char* call;
        double value;
    };
    const Case cases[] = {
        {"getInterpolatedValue({ { 0, 100 }, { 1, 300 } }, 0.25)", 150},
        {"getInterpolatedValue({ { 0.5, 100 }, { 1, 300 } }, 0.25)", 100},
        {"getInterpolatedValue({ { 0, 100 }, { 0.5, 300 } }, 0.75)", 300},
        {"getInterpolatedValue({ { 0, 0 }, { 0.5, 10 }, { 1, 30 } }, 0.75)", 20},
        {"getInterpolatedValue({ { 0.5, 1 }, { 0.5, 9 } }, 0.5)", 1},
        {"getInterpolatedValue(250, 0.3)", 250},
        {"getInterpolatedValue({}, 0.3)", 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(eval(c.call).toNumber(), c.value) << c.call;
}

TEST_F(CuvLevelTest, HooksRunInTheirOrderAndMissingUnprobedOnesAreReported)
{
    run(R"(
        function note(name) return function(self) log[#log + 1] = name .. ':' .. tostring(self.tag_) end end
        hooked = {
            class = 'CuvLevel', tag_ = 'level',
            initializeMultipliersAndAdders = note('multipliers'),
            defaultOnInitialized = note('default'),
            onLevelInitialized = note('initialized'),
            onProductsInitialized = note('products'),
            eventDesc = { class = 'Event', tag_ = 'event', onInitialized = note('event initialized'),
                          onProductsInitialized = setmetatable({}, { __call = function(t, self)
                              log[#log + 1] = 'event products:' .. tostring(self.tag_) end }) },
        })");
    m_factory->createAs<CuvLevel>(eval("hooked"));
    const char* const expected[] = {"multipliers:level",       "default:level",  "initialized:level",
                                    "event initialized:event", "products:level", "event products:event"};
    ASSERT_EQ(eval("#log").toNumber(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(LuaVar(eval("log")[i + 1]).toString(), utf8string(expected[i])) << i;

    // Without any hooks the probed ones are passed over; the two the level always calls are
    // reported as script errors, and the set-up goes on.
    run("getClass('CuvLevel').onLevelInitialized = nil; getClass('CuvLevel').onProductsInitialized = nil");
    ::testing::internal::CaptureStdout();
    const Ovra::SmartPtr<CuvLevel> bare =
        build("initializeMultipliersAndAdders = 1, eventDesc = { class = 'Event' }");
    const std::string printed = ::testing::internal::GetCapturedStdout();
    size_t reports = 0;
    for (size_t at = printed.find("attempt to call"); at != std::string::npos;
         at = printed.find("attempt to call", at + 1))
        ++reports;
    EXPECT_EQ(reports, 3u) << printed;
    EXPECT_NE(bare->getCurrentEvent(), nullptr);
}

TEST_F(CuvLevelTest, TheLevelRecordHoldsTheLevelsIdentity)
{
    players->player->roomId = 2;
    players->player->shiftId = 3;
    players->player->unlockedRoom = 3;
    players->player->unlockedShift = 5;
    players->player->levelFile = "script/levels/room2.lua";
    players->player->level = 2;
    players->setDataGatherer(std::make_shared<Ovra::DataGatherer>(m_state.get(), 0, utf8string()));
    const Ovra::SmartPtr<CuvLevel> level =
        build("storyTargetScores = { [2] = { [3] = { target = 1000, expert = 2000 } } }");
    const LuaVar record =
        Ovra::theApplication->getDataGatherer()->findOpenSessionRecord("level", level.get());
    ASSERT_TRUE(record.isTable());
    // The gatherer's own three (start time, requester, closed) and the level's nine.
    EXPECT_EQ(record.countEntries(), 12);
    struct Case
    {
        const char* key;
        double number;
    };
    const Case numbers[] = {{"Room", 2},          {"Shift", 3},          {"UnlockedRoom", 3},
                            {"UnlockedShift", 5}, {"TargetScore", 1000}, {"ExpertScore", 2000},
                            {"SubLevel", 2}};
    for (const Case& c : numbers) {
        EXPECT_TRUE(LuaVar(record[c.key]).isNumber()) << c.key;
        EXPECT_EQ(LuaVar(record[c.key]).toNumber(), c.number) << c.key;
    }
    EXPECT_EQ(LuaVar(record["GamePlay"]).toString(), utf8string("true"));
    EXPECT_EQ(LuaVar(record["LevelFile"]).toString(), utf8string("script/levels/room2.lua"));
}

TEST_F(CuvLevelTest, TheCleanerWorksWhileItsScriptSaysSo)
{
    const Ovra::SmartPtr<CuvLevel> level = build(kWorld);
    Character* hero = level->getHero();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(level->cleaner(), hero);

    const Ovra::SmartPtr<StationaryCharacter> cleaner(new StationaryCharacter());
    level->setCleaner(cleaner);
    m_state->getGlobal("c") = cleaner->getLuaObject();
    EXPECT_TRUE(eval("rawequal(cleaner, c)").toBool());
    struct Case
    {
        const char* script;
        Character* expected;
    };
    const Case cases[] = {
        {"c.blockWork = true; c.isWorkActive = function() return true end", nullptr},
        {"c.blockWork = 1; c.isWorkActive = function() return true end", cleaner.get()},
        {"c.blockWork = nil; c.isWorkActive = function() return false end", hero},
        {"c.isWorkActive = function() return 0 end", cleaner.get()},
    };
    for (const Case& c : cases) {
        run(c.script);
        EXPECT_EQ(level->cleaner(), c.expected) << c.script;
    }
    level->setCleaner(nullptr);
    EXPECT_TRUE(eval("cleaner == nil").toBool());
    level->setEntertainer(cleaner);
    EXPECT_TRUE(eval("rawequal(entertainer, c)").toBool());
}

TEST_F(CuvLevelTest, RoomsAreFoundByIdNameOrPlace)
{
    const Ovra::SmartPtr<CuvLevel> level = build(kWorld);
    m_state->getGlobal("lv") = level->getLuaObject();
    Area* dining = level->getArea(2);
    Area* yard = level->getArea(3);
    struct Case
    {
        const char* value;
        Area* area;
    };
    const Case cases[] = {
        {"2.9", dining},
        {"2", dining},
        {"'2'", nullptr},
        {"'yard'", yard},
        {"3", yard},
        {"{ x = 15, y = 25 }", dining},
        {"{ x = 55, y = 25 }", yard},
        {"7", nullptr},
    };
    for (const Case& c : cases) {
        const LuaVar value = eval(c.value);
        EXPECT_EQ(level->findArea(value), c.area) << c.value;
        const LuaVar fromScript = eval((std::string("lv:getRoom(") + c.value + ")").c_str());
        EXPECT_EQ(fromScript.toCppObject(), cppOf(c.area)) << c.value;
    }
    // The native answer is a room or nothing.
    EXPECT_EQ(level->getRoom(eval("2")), dining);
    EXPECT_EQ(level->getRoom(eval("3")), nullptr);
}

TEST_F(CuvLevelTest, TheCounterIsTheRoomsPayDeskBelowTheGameLayer)
{
    // A plain object named like the pay desk hides nothing below it.
    const Ovra::SmartPtr<CuvLevel> level = build(R"(
        areas = { { class = 'Room', areaId = 1, queueOut = 'till' } }, areaId = 1,
        objects = {
            { class = 'Counter', name = 'other' },
            { class = 'Object', name = 'till', children = { { class = 'Counter', name = 'till' } } },
        })");
    Counter* found = level->counter();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getName(), utf8string("till"));
    EXPECT_NE(found->getParent(), level->getGameLayer().get());
    EXPECT_EQ(build("")->counter(), nullptr);
}

TEST_F(CuvLevelTest, CustomersAndTheirGroupsInTreeOrder)
{
    const Ovra::SmartPtr<CuvLevel> level = build("");
    const Ovra::SmartPtr<CustomerGroup> first(new CustomerGroup());
    const Ovra::SmartPtr<CustomerGroup> second(new CustomerGroup());
    Ovra::SmartPtr<CustomerGroup> gone(new CustomerGroup());
    Ovra::OvVector<Ovra::SmartPtr<Customer>> customers;
    CustomerGroup* const groups[] = {second.get(), first.get(), second.get(), gone.get(), nullptr};
    for (CustomerGroup* group : groups) {
        Ovra::SmartPtr<Customer> customer(new Customer());
        if (group)
            group->addCustomer(customer.get());
        level->addToGameLayer(customer);
        customers.pushBack(customer);
    }
    gone = nullptr;
    m_state->getGlobal("lv") = level->getLuaObject();
    run("cs = lv.customers; gs = lv.customerGroups");
    // The gone group's customer went obsolete with it and is passed over.
    EXPECT_EQ(eval("#cs").toNumber(), 4);
    EXPECT_EQ(eval("#gs").toNumber(), 2);
    EXPECT_EQ(LuaVar(eval("gs")[1]).toCppObject(), cppOf(second.get()));
    EXPECT_EQ(LuaVar(eval("gs")[2]).toCppObject(), cppOf(first.get()));
    EXPECT_EQ(second->getSize(), 2);
    EXPECT_EQ(second->getMain(), customers[0].get());
    EXPECT_EQ(eval("#lv.possibleProducts").toNumber(), 0);
}

TEST_F(CuvLevelTest, HandleScoreHandsItsArrayToTheFloater)
{
    struct ScoreLevel : CuvLevel
    {
        void showScoreFloater(int amount, float x, float y, bool immediate, int delay) override
        {
            shown.push_back(std::to_string(amount) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                            (immediate ? "now" : "later") + " " + std::to_string(delay));
        }
        std::vector<std::string> shown;
    };
    const Ovra::SmartPtr<ScoreLevel> level(new ScoreLevel());
    m_state->getGlobal("lv") = level->getLuaObject();
    run("lv:handleScore({ 12.9, 1.5, 2.5, true, 300 }); lv:handleScore({ -5 })");
    ASSERT_EQ(level->shown.size(), 2u);
    EXPECT_EQ(level->shown[0], "12 1.500000 2.500000 now 300");
    EXPECT_EQ(level->shown[1], "-5 0.000000 0.000000 later 0");
}

TEST(RemoveBracketedText, TakesOutEveryBracketedPart)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"A[x]B[y]", "AB"}, {"A[x", "A"}, {"[no end", ""},
        {"plain", "plain"}, {"", ""},     {"\xC3\xA9[\xC3\xA9]\xC3\xA9]", "\xC3\xA9\xC3\xA9]"},
        {"[[x]]y", "]y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(removeBracketedText(c.text), utf8string(c.expected)) << c.text;
}

TEST_F(CuvLevelTest, VariableBlinkBlinksTheSprite)
{
    const Ovra::SmartPtr<Ovra::Sprite> sprite(new Ovra::Sprite());
    std::shared_ptr<Ovra::ModifierVariableBlink> out;
    const auto made =
        makeModifierVariableBlink(out, sprite.get(), 1.0f, 0.0f, {100, 100}, {100, 100}, {0, 0}, {0, 0});
    ASSERT_TRUE(made);
    EXPECT_EQ(made, out);
    made->update(100);
    EXPECT_LT(sprite->getAlpha(), 1.0f);
}

TEST_F(CuvLevelTest, TheBundledFirstLevelBuildsHeadlessly)
{
    sceneWithHud();
    run("dofile('" OVRA_SOURCE_DIR "/data/script/interpolation.lua')");
    run("dofile('" OVRA_SOURCE_DIR "/data/script/kitchen.lua')");
    run("dofile('" OVRA_SOURCE_DIR "/data/script/levels/room1.lua')");
    run("dofile('" OVRA_SOURCE_DIR "/data/script/animations/room1_animations.lua')");
    ::testing::internal::CaptureStdout();
    const Ovra::SmartPtr<CuvLevel> level = m_factory->createAs<CuvLevel>(eval("levelDesc"));
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(level);
    EXPECT_EQ(printed.find("error"), std::string::npos) << printed;
    ASSERT_NE(level->getCurrentRoom(), nullptr);
    EXPECT_FALSE(level->getCurrentRoom()->getEntrances().empty());
    EXPECT_FALSE(level->getCurrentRoom()->getExits().empty());
    ASSERT_NE(level->getHero(), nullptr);
    EXPECT_NE(level->counter(), nullptr);
    EXPECT_GT(level->getGridLocks().size(), 0);
    EXPECT_FLOAT_EQ(level->getExtent().width, 1024.0f);
    EXPECT_FLOAT_EQ(level->getExtent().height, 768.0f);
    EXPECT_EQ(level->getTargetScore(), 300);
    EXPECT_EQ(level->getExpertScore(), 500);
    EXPECT_GT(level->getLevelDuration(), 60000);
    EXPECT_NE(level->getTriggerSystem(), nullptr);
    EXPECT_EQ(level->getTray()->getMaxSize(), 3);
    EXPECT_FALSE(level->shouldPlayInStoryMode("counter_bell"));
    const int hold = level->getAnimationHoldCycleDuration("hero_idle");
    EXPECT_GE(hold, 1500);
    EXPECT_LE(hold, 4000);
}

TEST_F(CuvLevelTest, TheBundledLevelShowsThreeTrayPlacesInTheBundledHud)
{
    registerNode<EventBar>("EventBar");
    registerNode<ThresholdSprite>("ThresholdSprite");
    run("dofile('" OVRA_SOURCE_DIR "/data/script/blueprints.lua')");
    sceneWithHud("gameHud");
    run("dofile('" OVRA_SOURCE_DIR "/data/script/interpolation.lua')");
    run("dofile('" OVRA_SOURCE_DIR "/data/script/kitchen.lua')");
    run("dofile('" OVRA_SOURCE_DIR "/data/script/levels/room1.lua')");
    run("dofile('" OVRA_SOURCE_DIR "/data/script/animations/room1_animations.lua')");
    const Ovra::SmartPtr<CuvLevel> level = m_factory->createAs<CuvLevel>(eval("levelDesc"));
    ASSERT_TRUE(level);
    for (int frame = 0; frame < 10; ++frame)
        level->tick(16);
    Tray* tray = level->getTray();
    ASSERT_NE(tray, nullptr);
    ASSERT_NE(tray->getIconsNode(), nullptr);
    EXPECT_EQ(tray->getMaxSize(), 3);
    EXPECT_EQ(tray->getQueueSlots().size(), 3);
    for (const Ovra::SmartPtr<Ovra::Sprite>& slot : tray->getQueueSlots())
        EXPECT_EQ(slot->getParent(), tray->getIconsNode());
    run("blueprints = nil; gameHud = nil");
}

TEST_F(CuvLevelTest, TheBundledHeroFidgetsAfterStandingStillForAWhile)
{
    sceneWithHud();
    registerNode<TaskSystem>("TaskSystem");
    m_factory->registerSharedFactory("LuaTask", std::make_shared<LuaTask::_Factory>());
    m_factory->registerSharedFactory("TasksAnimation", std::make_shared<TasksAnimation::_Factory>());
    Ovra::modifierHost().objectFactory = m_factory.get();
    run("dofile('" OVRA_SOURCE_DIR "/data/script/interpolation.lua')");
    run("dofile('" OVRA_SOURCE_DIR "/data/script/characters.lua')");
    run("dofile('" OVRA_SOURCE_DIR "/data/script/levels/room1.lua')");
    run("dofile('" OVRA_SOURCE_DIR "/data/script/animations/room1_animations.lua')");
    // Each of the hero's fidgets is noted with the time it came (the staff fidget too).
    run("now = 0; fidgets = {}; local fidget = getClass('CuvCharacter').playIdleAnimation; "
        "getClass('CuvCharacter').playIdleAnimation = function(self) "
        "if self.name == 'hero' then fidgets[#fidgets + 1] = now end; fidget(self) end");
    const Ovra::SmartPtr<CuvLevel> level = m_factory->createAs<CuvLevel>(eval("levelDesc"));
    ASSERT_TRUE(level);
    auto* hero = dynamic_cast<CuvCharacter*>(level->getHero());
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->getBaseAnimation(), utf8string("hero"));
    EXPECT_FLOAT_EQ(hero->calcValue("tableClipHeight", 0.0f), 30.0f);
    m_state->getGlobal("level") = level->getLuaObject();
    run("level:startGame()");
    ::testing::internal::CaptureStdout();
    for (int now = 16; now <= 30000; now += 16) {
        m_state->getGlobal("now") = now;
        Ovra::GameNode::updateNodeTree(level.get(), 16);
    }
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.find("error"), std::string::npos) << printed;
    // The hero's pause is 6 to 12 seconds, drawn anew after each fidget.
    const int count = eval("#fidgets").toNumber();
    EXPECT_GE(count, 2);
    EXPECT_LE(count, 5);
    EXPECT_GE(eval("fidgets[1]").toNumber(), 6000);
    EXPECT_LE(eval("fidgets[1]").toNumber(), 12016);
    run("level = nil; now = nil; fidgets = nil; getClass('CuvCharacter').playIdleAnimation = nil");
    Ovra::modifierHost().objectFactory = nullptr;
}

TEST_F(CuvLevelTest, TheBundledPeopleHaveEveryPictureTheirScriptsAskFor)
{
    run("dofile('" OVRA_SOURCE_DIR "/data/resources/resources.lua')");
    run("dofile('" OVRA_SOURCE_DIR "/data/script/levels/room1.lua')");
    // Standing, fidgeting and seated, in the section the default type gives.
    run("missing = ''; local ids = {}; "
        "for path, r in pairs(resourceList) do if type(path) == 'string' and r.sections == 'chars' then "
        "ids[r.id] = path end end; "
        "for name, t in pairs(levelDesc.characterTypes) do if t.baseAnimation then "
        "for _, part in ipairs({ 'down', 'up', 'left', 'right', 'fidget_down', 'sit_left', 'sit_right' }) do "
        "local id = t.baseAnimation .. '_' .. part; if not ids[id] then missing = missing .. id .. ' ' end "
        "end end end");
    EXPECT_EQ(eval("missing").toString(), "");
    EXPECT_EQ(eval("levelDesc.characterTypes.default.defaultSection").toString(), "chars");
    EXPECT_TRUE(
        eval("levelDesc.characterTypes.hero ~= nil and levelDesc.characterTypes.cust1 ~= nil").toBool());
    run("missing = nil; resourceList = nil");
}

TEST_F(CuvLevelTest, TheBundledFirstLevelStartsTheShiftAfterItsPreShiftScene)
{
    sceneWithHud();
    registerNode<TaskSystem>("TaskSystem");
    m_factory->registerSharedFactory("LuaTask", std::make_shared<LuaTask::_Factory>());
    m_factory->registerSharedFactory("TasksAnimation", std::make_shared<TasksAnimation::_Factory>());
    Ovra::modifierHost().objectFactory = m_factory.get();
    run("dofile('" OVRA_SOURCE_DIR "/data/script/interpolation.lua')");
    run("dofile('" OVRA_SOURCE_DIR "/data/script/kitchen.lua')");
    run("dofile('" OVRA_SOURCE_DIR "/data/script/levels/room1.lua')");
    run("dofile('" OVRA_SOURCE_DIR "/data/script/animations/room1_animations.lua')");
    const Ovra::SmartPtr<CuvLevel> level = m_factory->createAs<CuvLevel>(eval("levelDesc"));
    ASSERT_TRUE(level);
    TaskSystem* tasks = level->getTaskSystem();
    ASSERT_NE(tasks, nullptr);
    EXPECT_EQ(tasks->createAnimation("initScene"), nullptr);
    m_state->getGlobal("level") = level->getLuaObject();
    run("level:startGame()");
    ASSERT_EQ(tasks->getAnimations().size(), 1);
    EXPECT_EQ(tasks->getAnimations().front()->getName(), utf8string("preShift"));
    for (int elapsed = 0; elapsed < 480; elapsed += 16)
        level->tick(16);
    EXPECT_EQ(level->getShiftState(), CuvLevel::ShiftGameStarted);
    level->tick(40);
    EXPECT_EQ(level->getShiftState(), CuvLevel::ShiftStarting) << "the shift starts as the scene ends";
    EXPECT_TRUE(tasks->getAnimations().empty());
    run("level = nil");
    Ovra::modifierHost().objectFactory = nullptr;
}

TEST_F(CuvLevelTest, TheBundledKitchenBrewsCoffeeAndRefillsItsCakes)
{
    sceneWithHud();
    run("dofile('" OVRA_SOURCE_DIR "/data/script/interpolation.lua')");
    run("dofile('" OVRA_SOURCE_DIR "/data/script/kitchen.lua')");
    run("dofile('" OVRA_SOURCE_DIR "/data/script/levels/room1.lua')");
    run("dofile('" OVRA_SOURCE_DIR "/data/script/animations/room1_animations.lua')");
    run("dofile('" OVRA_SOURCE_DIR "/data/resources/resources.lua')");
    const Ovra::SmartPtr<CuvLevel> level = m_factory->createAs<CuvLevel>(eval("levelDesc"));
    ASSERT_TRUE(level);
    auto* coffee = dynamic_cast<IngredientButton*>(level->findChild("coffee", true));
    auto* cakes = dynamic_cast<IngredientButton*>(level->findChild("cakes", true));
    ASSERT_NE(coffee, nullptr);
    ASSERT_NE(cakes, nullptr);
    m_state->getGlobal("coffee") = coffee->getLuaObject();
    m_state->getGlobal("cakes") = cakes->getLuaObject();
    // What they supply, and sounds the game has under those names.
    EXPECT_EQ(coffee->listPossibleIngredients().front(), "#coffee");
    EXPECT_EQ(cakes->listPossibleIngredients().front(), "#cake");
    run("listed = {} for _, entry in pairs(resourceList) do listed[entry.id .. ':' .. entry.sections] = true "
        "end");
    EXPECT_TRUE(
        eval("listed[coffee.prepareLoop] and listed[coffee.availableSound] and listed[coffee.decaySound]"
             " and listed['COFFEE_MACHINE:gamescene'] and listed['CAKE_DISPLAY:gamescene']"
             " and listed['SOUND_FOOD_TO_TRAY:sound'] and listed['SOUND_FOOD_ON_TRAY:sound']")
            .toBool());

    level->setShiftState(CuvLevel::ShiftRunning);
    const auto run = [&](int ms) {
        for (int elapsed = 0; elapsed < ms; elapsed += 50)
            Ovra::GameNode::updateNodeTree(level.get(), 50);
    };
    // The machine starts brewing; the states follow one another with their frames.
    EXPECT_STREQ(coffee->getStateName(), "prepare");
    EXPECT_FALSE(coffee->isClickable());
    run(4000);
    EXPECT_STREQ(coffee->getStateName(), "available");
    EXPECT_TRUE(coffee->isClickable());
    run(12000);
    EXPECT_STREQ(coffee->getStateName(), "decay");
    run(5000);
    EXPECT_STREQ(coffee->getStateName(), "inactive");
    EXPECT_FALSE(coffee->isVisible());
    // A click on the switched-off machine brews again, and the machine bounces to say so.
    this->run("coffee:onClick()");
    EXPECT_STREQ(coffee->getStateName(), "prepare");
    bool bounces = false;
    for (const Ovra::ModifierPtr& group : m_scene->getModifierRoot()->getChildren())
        bounces = bounces || (group->getName() == utf8string("Pop coffee") && !group->isDone());
    EXPECT_TRUE(bounces);

    // The display starts full; two cakes taken come back one per restock interval.
    EXPECT_EQ(cakes->getStock().displayed, 5);
    EXPECT_FALSE(cakes->isRestockActive());
    // Two cakes fetched: the hero's work at the display ends twice.
    this->run("cakes:onWorkFinish() cakes:onWorkFinish()");
    EXPECT_EQ(cakes->getStock().value, 3);
    EXPECT_EQ(cakes->getStock().displayed, 3);
    EXPECT_TRUE(cakes->isRestockActive());
    run(6050);
    EXPECT_EQ(cakes->getStock().displayed, 4);
    run(6000);
    EXPECT_EQ(cakes->getStock().displayed, 5);
    EXPECT_FALSE(cakes->isRestockActive()) << "the oven rests when the display is full";
    this->run("coffee = nil; cakes = nil; listed = nil; resourceList = nil");
}

// The data folder's archives, with a resource manager holding the first room's product icons
// and the tray's puff, loaded from their files on first use.
class KitchenArt : public Ovra::ScopedResourceHost
{
public:
    explicit KitchenArt(Ovra::LuaState* state) : resources(state)
    {
        addArchive("data", OVRA_SOURCE_DIR "/data", false);
        add("room1_icons", "product#coffee", "images/kitchen/product_coffee.png");
        add("room1_icons", "product#cake", "images/kitchen/product_cake.png");
    }
    Ovra::ResourceManager* getCurrentResourceManager() const override
    {
        return const_cast<Ovra::ResourceManager*>(&resources);
    }
    void add(const char* section, const char* name, const char* file)
    {
        auto image = std::make_shared<Ovra::ResourceImage>(renderer);
        image->setName(name);
        image->setFile(file);
        resources.obtainSection(section)->add(image);
    }

    std::shared_ptr<Ovra::RecordingRenderer> renderer = std::make_shared<Ovra::RecordingRenderer>();
    Ovra::ResourceManager resources;
};

TEST_F(CuvLevelTest, TheBundledCoffeeGoesOnTheTrayWhenTheHeroFetchesItAndAClickThrowsItAway)
{
    KitchenArt art(m_state.get());
    ASSERT_EQ(art.renderer->init(), 0);
    sceneWithHud();
    registerNode<TaskSystem>("TaskSystem");
    registerNode<IngredientButton>("IngredientButton");
    m_factory->registerSharedFactory("LuaTask", std::make_shared<LuaTask::_Factory>());
    m_factory->registerSharedFactory("TasksAnimation", std::make_shared<TasksAnimation::_Factory>());
    m_factory->registerSharedFactory("WorkTask", std::make_shared<WorkTask::_Factory>());
    m_factory->registerSharedFactory("WalkToTask", std::make_shared<WalkToTask::_Factory>());
    Ovra::modifierHost().objectFactory = m_factory.get();
    IngredientButton::registerLuaClass(m_state.get());
    for (const char* script : {"interpolation.lua", "characters.lua", "kitchen.lua", "levels/room1.lua",
                               "animations/room1_animations.lua"})
        run((std::string("dofile('" OVRA_SOURCE_DIR "/data/script/") + script + "')").c_str());
    const Ovra::SmartPtr<CuvLevel> level = m_factory->createAs<CuvLevel>(eval("levelDesc"));
    ASSERT_TRUE(level);
    auto* hero = dynamic_cast<Hero*>(level->getHero());
    ASSERT_NE(hero, nullptr);
    Tray* tray = level->getTray();
    ASSERT_NE(tray, nullptr);
    auto* coffee = dynamic_cast<IngredientButton*>(level->findChild("coffee", true));
    ASSERT_NE(coffee, nullptr);
    EXPECT_TRUE(level->isValidProduct("#coffee", true));
    EXPECT_EQ(eval("throwDuration").toNumber(), 500);
    m_state->getGlobal("level") = level->getLuaObject();
    run("level:startGame()");

    int frameKey = 0;
    const auto frames = [&](int ms, const std::function<bool()>& until) {
        for (int t = 0; t < ms; t += 16) {
            Ovra::GameNode::updateNodeTree(level.get(), 16);
            m_scene->getModifierRoot()->updateChildren(16, ++frameKey);
            Ovra::AnimTree::purge(m_scene->getModifierRoot().get());
            if (until && until())
                return true;
        }
        return false;
    };
    // The shift starts (the player closes its opening dialog) and the first pot brews.
    ASSERT_TRUE(frames(2000, [&] { return level->getShiftState() == CuvLevel::ShiftStarting; }));
    level->shiftStartEnd();
    const bool brewed = frames(20000, [&] { return coffee->getState() == IngredientButton::Available; });
    ASSERT_TRUE(brewed) << "shift state " << level->getShiftState() << ", coffee " << coffee->getStateName()
                        << ", timer " << coffee->getStateTimer().getTime() << "/"
                        << coffee->getStateTimer().getDuration();
    EXPECT_TRUE(tray->getProducts().empty());
    EXPECT_TRUE(coffee->getController()->callOnClick());
    EXPECT_EQ(level->getTaskSystem()->countTasks([](Task*) { return true; }), 1);
    // The hero walks over, takes the coffee, and the cup flies onto the tray.
    ASSERT_TRUE(frames(10000, [&] { return !tray->getProducts().empty(); }));
    EXPECT_EQ(tray->getProducts().front()->getName(), utf8string("#coffee"));
    EXPECT_EQ(coffee->getState(), IngredientButton::Inactive);
    frames(16, nullptr);
    EXPECT_TRUE(hero->carriesPlate());
    frames(600, nullptr);
    // A click on the cup throws it away; the hero's hands are empty again.
    const Ovra::PointF at = tray->getProducts().front()->getFirstChild()->getScreenLocation();
    EXPECT_TRUE(tray->removeProductAt(at.x, at.y));
    EXPECT_TRUE(tray->getProducts().empty());
    frames(16, nullptr);
    EXPECT_FALSE(hero->carriesPlate());
    run("level = nil");
    Ovra::modifierHost().objectFactory = nullptr;
}

// The tray has three places and takes a product past them (it stands beside the tray): the
// kitchen sends the hero for no more products than there are places, counting those he is
// already on his way to fetch, and a click past that shakes the tray. Five clicks on the juice
// tap, 2.5 s apart or all at once, give three glasses.
TEST_F(CuvLevelTest, TheBundledKitchenFetchesNoMoreProductsThanTheTrayHasPlaces)
{
    KitchenArt art(m_state.get());
    art.add("room1_icons", "product#juice", "images/kitchen/product_juice.png");
    ASSERT_EQ(art.renderer->init(), 0);
    sceneWithHud();
    registerNode<TaskSystem>("TaskSystem");
    m_factory->registerSharedFactory("LuaTask", std::make_shared<LuaTask::_Factory>());
    m_factory->registerSharedFactory("TasksAnimation", std::make_shared<TasksAnimation::_Factory>());
    m_factory->registerSharedFactory("WorkTask", std::make_shared<WorkTask::_Factory>());
    m_factory->registerSharedFactory("WalkToTask", std::make_shared<WalkToTask::_Factory>());
    Ovra::modifierHost().objectFactory = m_factory.get();
    IngredientButton::registerLuaClass(m_state.get());
    for (const char* script : {"interpolation.lua", "characters.lua", "kitchen.lua", "levels/room1.lua",
                               "animations/room1_animations.lua"})
        run((std::string("dofile('" OVRA_SOURCE_DIR "/data/script/") + script + "')").c_str());
    // The juice tap where the later days have it, its glass a product of the room.
    run("table.insert(levelDesc.objects, { class = 'JuiceTap', name = 'juice', x = 480, y = 104, "
        "workPos = { x = 512, y = 188 } })");
    const Ovra::SmartPtr<CuvLevel> level = m_factory->createAs<CuvLevel>(eval("levelDesc"));
    ASSERT_TRUE(level);
    Tray* tray = level->getTray();
    ASSERT_NE(tray, nullptr);
    ASSERT_EQ(tray->getMaxSize(), 3);
    auto* juice = dynamic_cast<IngredientButton*>(level->findChild("juice", true));
    ASSERT_NE(juice, nullptr);
    m_state->getGlobal("level") = level->getLuaObject();
    m_state->getGlobal("juice") = juice->getLuaObject();
    run("level:startGame()");
    int frameKey = 0;
    const auto frames = [&](int ms, const std::function<bool()>& until) {
        for (int t = 0; t < ms; t += 16) {
            Ovra::GameNode::updateNodeTree(level.get(), 16);
            m_scene->getModifierRoot()->updateChildren(16, ++frameKey);
            Ovra::AnimTree::purge(m_scene->getModifierRoot().get());
            if (until && until())
                return true;
        }
        return false;
    };
    ASSERT_TRUE(frames(2000, [&] { return level->getShiftState() == CuvLevel::ShiftStarting; }));
    level->shiftStartEnd();
    // Each round starts from an empty tray.
    for (const int apartMs : {2500, 0}) {
        SCOPED_TRACE(apartMs);
        std::vector<bool> taken;
        std::vector<bool> shook;
        for (int click = 0; click < 5; ++click) {
            if (click > 0)
                frames(apartMs, nullptr);
            taken.push_back(eval("juice:onClick()").toBool());
            shook.push_back(tray->isShaking());
        }
        frames(10000, nullptr);
        EXPECT_EQ(taken, (std::vector<bool>{true, true, true, false, false}));
        EXPECT_EQ(shook, (std::vector<bool>{false, false, false, true, true}));
        EXPECT_EQ(tray->getProducts().size(), 3);
        EXPECT_EQ(juice->pendingWorkTaskCount(), 0);
        run("tray:removeProductsToTarget(tray.products, nil)");
        frames(1000, nullptr);
    }
    run("level = nil juice = nil");
    Ovra::modifierHost().objectFactory = nullptr;
}

// The bundled room with the later days' kitchen (the oven, the cream and berry bowls and the
// juice tap where the plan puts them), its shift under way; frames() steps the level and the
// scene's animations 16 ms at a time until the condition holds.
class CuvKitchenTest : public CuvLevelTest
{
protected:
    void SetUp() override
    {
        CuvLevelTest::SetUp();
        art = std::make_unique<KitchenArt>(m_state.get());
        for (const char* product : {"juice", "pie", "pie#cream#berries"})
            art->add("room1_icons", (std::string("product#") + product).c_str(),
                     (std::string("images/kitchen/product_") + product + ".png").c_str());
        ASSERT_EQ(art->renderer->init(), 0);
        sceneWithHud();
        registerNode<TaskSystem>("TaskSystem");
        m_factory->registerSharedFactory("LuaTask", std::make_shared<LuaTask::_Factory>());
        m_factory->registerSharedFactory("TasksAnimation", std::make_shared<TasksAnimation::_Factory>());
        m_factory->registerSharedFactory("WorkTask", std::make_shared<WorkTask::_Factory>());
        m_factory->registerSharedFactory("WalkToTask", std::make_shared<WalkToTask::_Factory>());
        Ovra::modifierHost().objectFactory = m_factory.get();
        IngredientButton::registerLuaClass(m_state.get());
        registerNode<Table>("Table");
        registerNode<Chair>("Chair");
        Table::registerLuaClass(m_state.get());
        Chair::registerLuaClass(m_state.get());
        for (const char* script : {"interpolation.lua", "characters.lua", "kitchen.lua", "levels/room1.lua",
                                   "animations/room1_animations.lua"})
            run((std::string("dofile('" OVRA_SOURCE_DIR "/data/script/") + script + "')").c_str());
        run("for _, button in ipairs({"
            "  { class = 'Oven', name = 'oven', x = 224, y = 104, workPos = { x = 272, y = 188 } },"
            "  { class = 'CreamBowl', name = 'cream', x = 320, y = 112, workPos = { x = 348, y = 188 } },"
            "  { class = 'BerryBowl', name = 'berries', x = 400, y = 112, workPos = { x = 428, y = 188 } },"
            "  { class = 'JuiceTap', name = 'juice', x = 480, y = 104, workPos = { x = 512, y = 188 } },"
            "}) do table.insert(levelDesc.objects, button) end");
        level = m_factory->createAs<CuvLevel>(eval("levelDesc"));
        ASSERT_TRUE(level);
        tray = level->getTray();
        ASSERT_NE(tray, nullptr);
        m_state->getGlobal("level") = level->getLuaObject();
        for (const char* name : {"oven", "cream", "berries", "juice", "coffee", "cakes"}) {
            auto* button = dynamic_cast<IngredientButton*>(level->findChild(name, true));
            ASSERT_NE(button, nullptr) << name;
            m_state->getGlobal(name) = button->getLuaObject();
        }
        run("level:startGame()");
        ASSERT_TRUE(frames(2000, [&] { return level->getShiftState() == CuvLevel::ShiftStarting; }));
        level->shiftStartEnd();
    }
    void TearDown() override
    {
        run("level = nil oven = nil cream = nil berries = nil juice = nil coffee = nil cakes = nil;"
            "getClass('Object').allowWork = nil");
        Ovra::modifierHost().objectFactory = nullptr;
        tray = nullptr;
        level = nullptr;
        art.reset();
        CuvLevelTest::TearDown();
    }

    bool frames(int ms, const std::function<bool()>& until)
    {
        for (int t = 0; t < ms; t += 16) {
            Ovra::GameNode::updateNodeTree(level.get(), 16);
            m_scene->getModifierRoot()->updateChildren(16, ++m_frameKey);
            Ovra::AnimTree::purge(m_scene->getModifierRoot().get());
            if (until && until())
                return true;
        }
        return false;
    }

    // Waits until the machine has one ready, starting it again when it went cold or burnt.
    bool ready(const char* machine)
    {
        const std::string state = std::string(machine) + ".state";
        const std::string restart =
            "if " + state + " == 'inactive' or " + state + " == 'decay' then " + machine + ":onClick() end";
        run(restart.c_str());
        return frames(20000, [&] { return eval(state.c_str()).toString() == utf8string("available"); });
    }

    // The hero fetches a pie and stands idle at the oven, the tray empty, the next pie baked.
    void heroIdleAtTheOvenWithAPie()
    {
        ASSERT_TRUE(ready("oven"));
        ASSERT_TRUE(eval("oven:onClick()").toBool());
        ASSERT_TRUE(frames(10000, [&] { return !tray->getProducts().empty() && noTasks(); }));
        emptyTray();
        ASSERT_TRUE(ready("oven"));
    }

    bool noTasks() const
    {
        return level->getTaskSystem()->countTasks([](Task*) { return true; }) == 0;
    }

    void emptyTray()
    {
        run("tray:removeProductsToTarget(tray.products, nil)");
        frames(1000, nullptr);
    }

    // What the tray holds, oldest first.
    std::vector<std::string> productNames() const
    {
        std::vector<std::string> names;
        for (const auto& product : tray->getProducts())
            names.push_back(product->getName().bytes());
        return names;
    }

    std::unique_ptr<KitchenArt> art;
    Ovra::SmartPtr<CuvLevel> level;
    Tray* tray = nullptr;

private:
    int m_frameKey = 0;
};

// A pie topped with cream and berries takes one of the tray's three places: the toppings asked
// for after it take none, and while it waits on the tray's stack for them it holds its place
// against any other product. Two glasses, a pie and its toppings asked for at once are all
// taken; a third glass asked for while the pie waits is refused with a shake.
TEST_F(CuvKitchenTest, APieBeingToppedHoldsOnePlaceAndItsToppingsTakeNone)
{
    const bool baked =
        frames(20000, [&] { return eval("oven.state").toString() == utf8string("available"); });
    ASSERT_TRUE(baked) << eval("oven.state").toString().bytes();
    std::vector<bool> taken;
    for (const char* button : {"juice", "juice", "oven", "cream", "berries"})
        taken.push_back(eval((std::string(button) + ":onClick()").c_str()).toBool());
    EXPECT_EQ(taken, std::vector<bool>(5, true));
    EXPECT_FALSE(tray->isShaking());

    // The glasses are on the tray and the pie waits on the stack for its cream.
    const bool waiting = frames(
        20000, [&] { return tray->getProducts().size() == 2 && !tray->getCurrentIngredients().empty(); });
    ASSERT_TRUE(waiting) << testing::PrintToString(productNames());
    EXPECT_EQ(tray->getCurrentIngredientsName(), utf8string("#pie"));
    EXPECT_FALSE(eval("juice:onClick()").toBool());
    EXPECT_TRUE(tray->isShaking());

    frames(15000, nullptr);
    EXPECT_EQ(productNames(), (std::vector<std::string>{"#juice", "#juice", "#pie#cream#berries"}));
    EXPECT_TRUE(tray->getCurrentIngredients().empty());
    EXPECT_EQ(level->getTaskSystem()->countTasks([](Task*) { return true; }), 0);
}

// With the hero idle at the oven, a pie lands on the tray a few frames after the oven's click.
// Cream and berries clicked on the frame before it lands top it; clicked on the frame it lands,
// or 31 frames (half a second) after the oven's click, there is no pie left for them: they are
// refused at the click with a shake, nothing is fetched, and the pie stays plain on the tray.
TEST_F(CuvKitchenTest, AToppingClickedOnceThePieHasLandedIsRefusedWithAShake)
{
    heroIdleAtTheOvenWithAPie();
    ASSERT_TRUE(eval("oven:onClick()").toBool());
    int landing = 0;
    while (tray->getProducts().empty() && landing < 200) {
        frames(16, nullptr);
        ++landing;
    }
    ASSERT_GT(landing, 1);
    ASSERT_LT(landing, 31);
    frames(10000, nullptr);
    emptyTray();

    struct Case
    {
        const char* when;
        int frames;
        bool topped;
    };
    for (const Case& c : {Case{"the frame before the pie lands", landing - 1, true},
                          Case{"the frame the pie lands", landing, false},
                          Case{"half a second after the oven's click", 31, false}}) {
        SCOPED_TRACE(c.when);
        heroIdleAtTheOvenWithAPie();
        const Ovra::PointF atOven = level->getHero()->getLocation();
        ASSERT_TRUE(eval("oven:onClick()").toBool());
        frames(16 * c.frames, nullptr);
        EXPECT_EQ(tray->getProducts().size(), c.topped ? 0u : 1u);
        EXPECT_FALSE(tray->isShaking());
        const std::vector<bool> taken{eval("cream:onClick()").toBool(), eval("berries:onClick()").toBool()};
        EXPECT_EQ(taken, std::vector<bool>(2, c.topped));
        EXPECT_EQ(tray->isShaking(), !c.topped);
        EXPECT_EQ(eval("cream.pendingWorkTaskCount + berries.pendingWorkTaskCount").toNumber(),
                  c.topped ? 2 : 0);

        frames(10000, nullptr);
        EXPECT_EQ(productNames(), std::vector<std::string>{c.topped ? "#pie#cream#berries" : "#pie"});
        EXPECT_TRUE(tray->getCurrentIngredients().empty());
        EXPECT_TRUE(noTasks());
        if (!c.topped) {
            EXPECT_FLOAT_EQ(level->getHero()->getLocation().x, atOven.x);
            EXPECT_FLOAT_EQ(level->getHero()->getLocation().y, atOven.y);
        }
        emptyTray();
    }

    // A fetch that gets past the clicks (a script's own) still lands with a sign: the cream,
    // with no pie under it, is thrown away as the tray shakes.
    run("taskSystem:addTask({ class = 'WorkTask', actor = hero, target = cream, duration = 300 })");
    ASSERT_TRUE(frames(10000, [&] { return noTasks(); }));
    EXPECT_TRUE(tray->isShaking());
    EXPECT_TRUE(tray->getCurrentIngredients().empty());
    EXPECT_TRUE(tray->getProducts().empty());
}

// The oven and the coffee pot hold one each, the cake display as many as it shows: a click for
// one already spoken for by a fetch under way is refused with a shake. Queued, the fetch would
// bring nothing, yet the tray counted what it names as still to come: after a second oven click,
// cream and berries clicked once the pie had landed were fetched for that pie and thrown away.
TEST_F(CuvKitchenTest, AClickForWhatAFetchUnderWayHasSpokenForIsRefusedWithAShake)
{
    heroIdleAtTheOvenWithAPie();
    run("cakes.restockInterval = 0 cakes.stock = 1");
    struct Case
    {
        const char* button;
        const char* product;
    };
    for (const Case& c : {Case{"oven", "#pie"}, Case{"coffee", "#coffee"}, Case{"cakes", "#cake"}}) {
        SCOPED_TRACE(c.button);
        if (c.button != std::string("cakes")) {
            ASSERT_TRUE(ready(c.button));
        }
        const std::string click = std::string(c.button) + ":onClick()";
        const std::vector<bool> taken{eval(click.c_str()).toBool(), eval(click.c_str()).toBool()};
        EXPECT_EQ(taken, (std::vector<bool>{true, false}));
        EXPECT_TRUE(tray->isShaking());
        EXPECT_EQ(eval((std::string(c.button) + ".pendingWorkTaskCount").c_str()).toNumber(), 1);

        ASSERT_TRUE(frames(10000, [&] { return !tray->getProducts().empty(); }));
        const std::vector<bool> toppings{eval("cream:onClick()").toBool(),
                                         eval("berries:onClick()").toBool()};
        EXPECT_EQ(toppings, std::vector<bool>(2, false));
        frames(10000, nullptr);
        EXPECT_EQ(productNames(), std::vector<std::string>{c.product});
        EXPECT_TRUE(tray->getCurrentIngredients().empty());
        EXPECT_TRUE(noTasks());
        emptyTray();
    }
}

// A refused click is answered by the tray's shake and sends nobody anywhere: as a click on the
// kitchen floor it sent the hero home, beside the oven, as if for its pie, which burnt while he
// stood there. So is a click that reaches the room while a tip's box pauses it (the box fading
// in or out takes no clicks): one on something of the room shakes the tray. Once the room runs,
// the hero sent for the pie with the oven's time all but out still brings it: the oven waits
// for a fetch under way.
TEST_F(CuvKitchenTest, ARefusedClickAndOneWhileATipPausesTheRoomSendNobody)
{
    ASSERT_TRUE(ready("oven"));
    // The room where the game's window shows it: its points are the screen's.
    level->getGameLayer()->setLocation(0.0f, 0.0f);
    const auto click = [&](Ovra::PointF at) {
        const Ovra::MouseMessageData mouse(at.x, at.y, Ovra::MouseLeft, false);
        level->onMouseMoved(&mouse);
        level->onMouseLeftDown(&mouse);
        level->onMouseLeftUp(&mouse);
    };
    const auto centreOf = [&](const char* name) { return level->findChild(name, true)->getGlobalCenter(); };
    struct Case
    {
        const char* what;
        bool paused;
        Ovra::PointF at;
        bool shakes;
    };
    const Case cases[] = {
        {"the cream with no pie", false, centreOf("cream"), true},
        {"the ready oven under a tip", true, centreOf("oven"), true},
        {"the cream under a tip", true, centreOf("cream"), true},
        {"the kitchen floor under a tip", true, {700.0f, 240.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(level->isInputEnabled());
        if (c.paused)
            level->incPaused();
        click(c.at);
        EXPECT_TRUE(noTasks());
        EXPECT_EQ(tray->isShaking(), c.shakes);
        frames(400, nullptr);
        if (c.paused)
            level->decPaused();
        EXPECT_TRUE(noTasks());
    }

    ASSERT_TRUE(frames(30000, [&] { return eval("oven.timer.timeLeft").toNumber() < 400; }));
    ASSERT_EQ(eval("oven.state").toString(), utf8string("available"));
    click(centreOf("oven"));
    EXPECT_FALSE(tray->isShaking());
    ASSERT_TRUE(frames(10000, [&] { return noTasks(); }));
    EXPECT_EQ(productNames(), std::vector<std::string>{"#pie"});
}

// One rule for a click on a machine: it takes the click, or the tray refuses it with its shake
// and nobody is sent anywhere. A machine still at work (the oven baking) or out of what it gives
// (the cake display empty) refused nothing and sent the hero home as from the kitchen floor; a
// click on the kitchen while the opening board stands over it showed no sign at all. A burnt pot
// takes its click though it is no button to fetch from: it brews again.
TEST_F(CuvKitchenTest, AClickOnAMachineIsTakenOrRefusedWithAShakeNeverAWalkHome)
{
    level->getGameLayer()->setLocation(0.0f, 0.0f);
    const auto click = [&](const char* name) {
        const Ovra::PointF at = level->findChild(name, true)->getGlobalCenter();
        const Ovra::MouseMessageData mouse(at.x, at.y, Ovra::MouseLeft, false);
        level->onMouseMoved(&mouse);
        level->onMouseLeftDown(&mouse);
        level->onMouseLeftUp(&mouse);
    };
    struct Case
    {
        const char* what;
        const char* setUp;
        bool opening;
        const char* clicked;
        bool shakes;
        const char* after;
    };
    const Case cases[] = {
        {"the oven baking", "oven.state = 'prepare'", false, "oven", true, "oven.state == 'prepare'"},
        {"the cake display empty", "cakes.restockInterval = 0 cakes.stock = 0", false, "cakes", true,
         "cakes.stock == 0"},
        {"the cream under the opening board", "", true, "cream", true, "cream.pendingWorkTaskCount == 0"},
        {"the oven baking under the opening board", "oven.state = 'prepare'", true, "oven", true,
         "oven.state == 'prepare'"},
        {"the burnt coffee pot", "coffee.state = 'decay'", false, "coffee", false, "coffee.state == 'prepare'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(frames(1000, [&] { return !tray->isShaking() && noTasks(); }));
        run(c.setUp);
        if (c.opening)
            level->setShiftState(CuvLevel::ShiftStarting);
        const int refusals = tray->getRefusalCount();
        click(c.clicked);
        EXPECT_TRUE(noTasks());
        EXPECT_EQ(tray->isShaking(), c.shakes);
        EXPECT_EQ(tray->getRefusalCount() - refusals, c.shakes ? 1 : 0);
        EXPECT_TRUE(eval(c.after).toBool());
        if (c.opening)
            level->setShiftState(CuvLevel::ShiftRunning);
    }
    // The kitchen floor under the board is no refusal, and no walk either.
    level->setShiftState(CuvLevel::ShiftStarting);
    const Ovra::MouseMessageData floor(700.0f, 240.0f, Ovra::MouseLeft, false);
    level->onMouseMoved(&floor);
    level->onMouseLeftDown(&floor);
    level->onMouseLeftUp(&floor);
    EXPECT_TRUE(noTasks());
    EXPECT_FALSE(tray->isShaking());
    level->setShiftState(CuvLevel::ShiftRunning);
}

// One rule for a click on a guest who takes nothing now: the tray refuses it with its shake and
// nobody is sent anywhere. One eating (or reading the menu) at the table clicks the table, whose
// script sent the hero there, to be refused only once he arrived; one leaving along the
// kitchen's strip, where a click sends him home, sent him home; one under the opening board
// showed nothing. A guest at the table who orders has the hero come to serve her. The rule is
// the hero's: a selected entertainer is sent to a table of guests eating or reading the menu.
TEST_F(CuvKitchenTest, AClickOnAGuestWhoTakesNothingIsRefusedWithAShakeNeverAWalk)
{
    level->getGameLayer()->setLocation(0.0f, 0.0f);
    auto* table = dynamic_cast<Table*>(level->getObject("T"));
    ASSERT_TRUE(table);
    run("dofile('" OVRA_SOURCE_DIR "/data/script/objects.lua')");
    const Ovra::SmartPtr<StationaryCharacter> entertainer(new StationaryCharacter());
    level->setEntertainer(entertainer);
    const auto tasksOf = [&](const Actor* actor) {
        return level->getTaskSystem()->countTasks([actor](Task* task) { return task->getActor() == actor; });
    };
    // A guest of a group of one, hit within 10 pixels of where she stands (she has no pictures
    // here).
    const auto guestOf = [&](const char* place, float x, float y) {
        const Ovra::SmartPtr<CustomerGroup> group = m_factory->createAs<CustomerGroup>(
            eval(("{ class = 'CustomerGroup', place = '" + std::string(place) +
                  "', customers = { { class = 'Customer', base = 'cust1', x = " + std::to_string(x) +
                  ", y = " + std::to_string(y) + ", walkSpeed = 400 } } }")
                     .c_str()));
        level->getGameLayer()->adoptChild(group.get());
        m_state->getGlobal("g") = group->getLuaObject();
        m_state->getGlobal("c") = group->getMain()->getLuaObject();
        return group;
    };
    const auto hitAroundItsPlace = [&](Customer* guest) {
        const Ovra::PointF at = guest->getScreenLocation();
        run(("c.isInside = function(self, x, y) return math.abs(x - " + std::to_string(at.x) +
             ") < 10 and math.abs(y - " + std::to_string(at.y) + ") < 10 end")
                .c_str());
        return at;
    };
    const auto click = [&](Ovra::PointF at) {
        const Ovra::MouseMessageData mouse(at.x, at.y, Ovra::MouseLeft, false);
        level->onMouseMoved(&mouse);
        level->onMouseLeftDown(&mouse);
        level->onMouseLeftUp(&mouse);
    };

    // Seated at the table.
    const Ovra::SmartPtr<CustomerGroup> seated = guestOf("table", 600.0f, 480.0f);
    seated->assignTable(table);
    run("g.state = 'WalkingToTable'");
    ASSERT_TRUE(frames(10000, [&] { return seated->getState() == "Thinking"; }));
    const Ovra::PointF atTheTable = hitAroundItsPlace(seated->getMain());
    // On her way out along the lower edge of the kitchen's strip.
    const Ovra::SmartPtr<CustomerGroup> leaving = guestOf("counter", 700.0f, 240.0f);
    run("g.state = 'Leaving'");
    const Ovra::PointF leavingAt = hitAroundItsPlace(leaving->getMain());
    tray->addProduct("#juice", LuaVar());

    struct Case
    {
        const char* what;
        CustomerGroup* group;
        const char* state;
        bool opening;
        Ovra::PointF at;
        bool entertainerSelected;
        bool shakes;
        int heroTasks, entertainerTasks;
    };
    const Case cases[] = {
        {"a guest eating", seated.get(), "Eating", false, atTheTable, false, true, 0, 0},
        {"a guest reading the menu", seated.get(), "Thinking", false, atTheTable, false, true, 0, 0},
        {"a guest leaving", leaving.get(), "Leaving", false, leavingAt, false, true, 0, 0},
        {"a guest leaving under the opening board", leaving.get(), "Leaving", true, leavingAt, false, true, 0, 0},
        {"a guest ordering at the table", seated.get(), "Ordering", false, atTheTable, false, false, 1, 0},
        {"a guest reading the menu, the entertainer selected", seated.get(), "Thinking", false, atTheTable, true,
         false, 0, 1},
        {"a guest eating, the entertainer selected", seated.get(), "Eating", false, atTheTable, true, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(frames(1000, [&] { return !tray->isShaking(); }));
        level->getTaskSystem()->cancelAllTasksFor(level->getHero(), false);
        level->getTaskSystem()->cancelAllTasksFor(entertainer.get(), false);
        if (c.group->getState() != c.state)
            c.group->setState(c.state);
        entertainer->setSelectedState(c.entertainerSelected);
        if (c.opening)
            level->setShiftState(CuvLevel::ShiftStarting);
        const int refusals = tray->getRefusalCount();
        click(c.at);
        EXPECT_EQ(tray->getRefusalCount() - refusals, c.shakes ? 1 : 0);
        EXPECT_EQ(tasksOf(level->getHero()), c.heroTasks);
        EXPECT_EQ(tasksOf(entertainer.get()), c.entertainerTasks);
        if (c.opening)
            level->setShiftState(CuvLevel::ShiftRunning);
    }
    level->getTaskSystem()->cancelAllTasksFor(level->getHero(), false);
    level->getTaskSystem()->cancelAllTasksFor(entertainer.get(), false);
    entertainer->setSelectedState(false);
    level->setEntertainer(nullptr);
    run("g = nil c = nil");
}

// A press made while the room takes no input (under a tip's box that the click closes) finds
// nothing under the pointer; the release once the room runs again acts on what is there then:
// the ready oven's pie is fetched, not refused.
TEST_F(CuvKitchenTest, AReleaseAfterAPressUnderAPauseActsOnWhatIsUnderThePointerThen)
{
    ASSERT_TRUE(ready("oven"));
    level->getGameLayer()->setLocation(0.0f, 0.0f);
    const Ovra::PointF at = level->findChild("oven", true)->getGlobalCenter();
    const Ovra::MouseMessageData mouse(at.x, at.y, Ovra::MouseLeft, false);
    level->incPaused();
    level->onMouseMoved(&mouse);
    level->onMouseLeftDown(&mouse);
    level->decPaused();
    const int refusals = tray->getRefusalCount();
    level->onMouseLeftUp(&mouse);
    EXPECT_EQ(tray->getRefusalCount(), refusals);
    EXPECT_EQ(eval("oven.pendingWorkTaskCount").toNumber(), 1);
    ASSERT_TRUE(frames(10000, [&] { return noTasks(); }));
    EXPECT_EQ(productNames(), std::vector<std::string>{"#pie"});
}

TEST_F(CuvLevelTest, TheBundledRoomCashesItsGuestsWithTipsByMoodAndFinesAnAngryGroup)
{
    sceneWithHud();
    registerNode<SpriteExt>("SpriteExt");
    for (const char* script : {"script/interpolation.lua", "script/kitchen.lua", "script/levels/room1.lua",
                               "script/animations/room1_animations.lua", "resources/resources.lua",
                               "localization/English.lproj/texts.lua"})
        run((std::string("dofile('" OVRA_SOURCE_DIR "/data/") + script + "')").c_str());
    // The art, sounds and texts of the payment are bundled.
    run("listed = {} for _, entry in pairs(resourceList) do listed[entry.id .. ':' .. entry.sections] = "
        "entry end");
    EXPECT_TRUE(eval("listed['pay_icon:icons'].cols == 4 and listed['counter_bag:room1'] ~= nil"
                     " and listed['SOUND_COINSTOBAR:sound'] and listed['SOUND_CUSTOMER_ANNOYED:sound']"
                     " and listed['SOUND_CUSTOMER_ANGRY:sound'] and listed['SOUND_CUSTOMER_HAPPY:sound']"
                     " and listed['SOUND_SERVE_FOOD_TO_COUNTER_CUSTOMER:sound']"
                     " and listed['SOUND_SERVE_FOOD_TO_TABLE_CUSTOMER:sound']")
                    .toBool());
    EXPECT_TRUE(eval("texts.TEXT_MONEY_FULL_ORDER_AT_ONCE and texts.TEXT_MONEY_CUSTOMER_CHAIN"
                     " and texts.TEXT_MONEY_QUICK_BONUS")
                    .toBool());

    const Ovra::SmartPtr<CuvLevel> level = m_factory->createAs<CuvLevel>(eval("levelDesc"));
    ASSERT_TRUE(level);
    Counter* counter = level->counter();
    ASSERT_NE(counter, nullptr);
    ASSERT_EQ(counter->getBags().size(), 1);
    EXPECT_FLOAT_EQ(counter->getBags()[0]->getAlpha(), 0.0f);
    EXPECT_EQ(level->calcValueI("moneyPerProduct", 0, nullptr), 10);
    EXPECT_GT(level->calcValueI("moodDropTime", 0, nullptr), 0);

    // Two guests at the counter: one delighted, one at the end of its patience.
    const auto guest = [&](const char* name, int mood, const char* state) {
        Ovra::SmartPtr<CustomerGroup> group(new CustomerGroup());
        Ovra::SmartPtr<Customer> customer(new Customer());
        customer->setName(name);
        level->addToGameLayer(customer);
        level->adoptChild(group.get());
        group->addCustomer(customer.get());
        group->setMood(mood);
        group->setState(state);
        return std::make_pair(group, customer);
    };
    const auto happy = guest("ann", 4, "Paying");
    const auto angry = guest("bob", 0, "Ordering");
    m_state->getGlobal("level") = level->getLuaObject();
    m_state->getGlobal("c") = happy.second->getLuaObject();
    const int before = level->getScore().value;
    // A click on the paying guest cashes the group: no products, the delighted tip.
    EXPECT_TRUE(eval("level:onClick(c)").toBool());
    EXPECT_EQ(level->getScore().value - before, level->calcValueI("tipExstatic", 0, nullptr));
    EXPECT_EQ(level->getCheckoutEcstaticCount(), 1);
    EXPECT_EQ(happy.first->getState(), "Leaving");
    // The other group's patience runs out.
    angry.first->changeMood(-1);
    EXPECT_EQ(level->getAngryLeaveCount(), 1);
    EXPECT_EQ(angry.first->getState(), "Leaving");
    EXPECT_EQ(level->getScore().value - before,
              level->calcValueI("tipExstatic", 0, nullptr) +
                  level->calcValueI("moneyAngryCustomerLeaves", 0, nullptr));
    run("level = nil; c = nil; listed = nil; resourceList = nil; texts = nil");
}

} // namespace
} // namespace Cuv
