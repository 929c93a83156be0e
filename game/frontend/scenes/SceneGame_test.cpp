// The game scene over fixture level scripts and a fixture "shifts" table: loading, the level
// end's routing with its sounds and saves, the day-end screen and what follows it, the focus,
// menu and quit pauses, the commands, and the "quit" analytics when the scene is hidden.
#include "frontend/scenes/SceneGame.h"

#include "core/MessageData.h"
#include "frontend/DayWon.h"
#include "input/InputMessages.h"
#include "level/CuvLevel.h"
#include "level/EndLevelInfo.h"
#include "lua/LuaHost.h"
#include "lua/ObjectFactory.h"
#include "net/DataGatherer.h"
#include "platform/SystemServices.h"
#include "platform/headless/HeadlessPlatformServices.h"
#include "scene/Sprite.h"
#include "testing/GameSceneTesting.h"
#include "widgets/Button.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// Runs the scene against small level scripts written for each test. start puts the player at a
// place and builds the scene through Lua, endWith supplies a result, and dropScene clears
// everything so that table tests can start afresh within one test.
class SceneGameTest : public Testing::GameSceneFixture
{
protected:
    void SetUp() override
    {
        GameSceneFixture::SetUp();
        // Lets the object factory build the class named in the level descriptions written below.
        m_factory->registerFactory("CuvLevel", std::make_shared<Ovra::NodeFactory<CuvLevel>>());
        // Replaces the level's Lua hooks by empty ones and hands difficulty values back unchanged,
        // so the bare descriptions are enough to make a level.
        run("local c = getClass('CuvLevel'); c.onLevelInitialized = function() end;"
            "c.onProductsInitialized = function() end;"
            "c.getDifficultyValue = function(self, value) return value end");
        run("dofile('" OVRA_TESTDATA_DIR "/game.lua')");
        // Room 1, shift 1 has two scripts, a and b, and the other shifts one each. That pair is
        // what lets a test go on to a next level in place.
        for (const char* name : {"r1s1a", "r1s1b", "r1s2", "r1s3", "r1s4", "r2s1", "r2s2", "r2s3", "r2s4"})
            writeFile(std::string("levels/") + name + ".lua",
                      "levelDesc = { class = 'CuvLevel', name = '" + std::string(name) + "' }");
    }
    void TearDown() override
    {
        // The scene goes first, while the Lua state it uses still exists. The globals are then
        // cleared and collected so that Lua keeps no level objects into the base teardown.
        dropScene();
        run("scene = nil; level = nil; levelDesc = nil; animationsDesc = nil; taskSystem = nil; event = nil; "
            "eventBar = nil; hero = nil; cleaner = nil; entertainer = nil; tray = nil; collectgarbage()");
        GameSceneFixture::TearDown();
    }
    // The scene made by start goes, with its level and whatever it asked to switch to; the
    // sounds played so far are forgotten.
    void dropScene()
    {
        if (game) {
            // Unloading first ends the current level, even if a reference to the scene remains
            // elsewhere.
            game->unloadLevel();
            manager->removeScene(game.get());
        }
        game = nullptr;
        // Cancels a switch that was requested but not yet carried out.
        manager->gotoScene(SmartPtr<Ovra::Scene>());
        // Loops over a copy because removeScene changes the manager's own list. The scene named
        // "a" is kept.
        for (const SmartPtr<Ovra::Scene>& each :
             std::vector<SmartPtr<Ovra::Scene>>(manager->getScenes().begin(), manager->getScenes().end()))
            if (each->getName() != "a")
                manager->removeScene(each.get());
        player().lastEndLevelInfo = nullptr;
        frame();
        // Later calls of played start counting here, so each table case sees its own sounds alone.
        soundsBefore = GameSceneFixture::played().size();
    }
    // Hides the fixture's version and leaves out sounds from before the last dropScene. The min
    // guards against a list that has become shorter than the remembered count.
    std::vector<std::string> played() const
    {
        const std::vector<std::string> all = GameSceneFixture::played();
        return std::vector<std::string>(all.begin() + std::min(soundsBefore, all.size()), all.end());
    }
    size_t soundsBefore = 0;

    CuvPlayer& player() { return *players->player; }
    // The player at that place, then the scene "game" made current and built.
    SceneGame* start(int room, int shift, int level = 1)
    {
        player().setLevel(room, shift, level);
        // The Lua variable is cleared at once so that it does not keep the scene alive after the
        // test drops it.
        run("g = qvf.createScene('game'); qvf.gotoScene(g); g = nil");
        // The switch is only requested until a frame runs; afterwards the new scene is current and
        // built.
        frame();
        // Null if the current scene is of another class, which the callers'
        // ASSERT_TRUE(start(...)) reports.
        game = SmartPtr<SceneGame>(dynamic_cast<SceneGame*>(manager->getCurrentScene()));
        return game.get();
    }
    // Stands in for playing the level to its end. It must follow start, because build clears the
    // record. The tests use a target of 50, with 80 as a win and 20 as a loss.
    void endWith(int room, int shift, int score, int target)
    {
        auto info = std::make_shared<EndLevelInfo>();
        info->room = room;
        info->shift = shift;
        info->score = score;
        info->targetScore = target;
        player().lastEndLevelInfo = info;
    }
    std::string pendingScene() const
    {
        // "none" means that no scene switch is waiting, which the tests tell apart from a named
        // scene.
        const SmartPtr<Ovra::Scene>& next = manager->getPendingScene();
        return next ? next->getName().bytes() : std::string("none");
    }
    std::string levelName() const { return game->getLevel() ? game->getLevel()->getName().bytes() : "none"; }

    SmartPtr<SceneGame> game;
};

TEST_F(SceneGameTest, BuildLoadsThePlayersLevelUnderTheScene)
{
    ASSERT_TRUE(start(1, 2));
    ASSERT_TRUE(game->getLevel());
    EXPECT_EQ(levelName(), "r1s2");
    EXPECT_EQ(currentLevel.get(), game->getLevel());
    // The level must hang under the scene's components node, not directly under the scene.
    EXPECT_EQ(game->getLevel()->getParent(), game->getComponents());
    EXPECT_EQ(eval("levelDesc.levelFileName").toString(), "r1s2");
    EXPECT_EQ(eval("scene.name").toString(), "game");
}

TEST_F(SceneGameTest, AScriptWithoutALevelDescriptionLeavesTheSceneWithoutALevel)
{
    // Overwrites the fixture script with one that runs but sets no levelDesc.
    writeFile("levels/r1s3.lua", "x = 1");
    ASSERT_TRUE(start(1, 3));
    EXPECT_FALSE(game->getLevel());
    EXPECT_FALSE(currentLevel);
    // Every step that needs a level does nothing.
    game->gotoNextLevel();
    frame();
    EXPECT_EQ(pendingScene(), "none");
    // Without a level, gotoNextLevel returns before it reaches the player, so the shift stays 3.
    EXPECT_EQ(player().shiftId, 3);
}

// One row of the level-end table: the place and state before the "nextLevel" command, then what
// must be true after it.
struct EndCase
{
    const char* name;
    int room, shift, level;
    // False leaves the player without a record; score is then unused.
    bool hasInfo;
    int score;
    // Set on the loaded level before the command is given.
    bool gamePlay, endSound;
    // What follows.
    const char* loaded;
    std::vector<std::string> sounds;
    bool dayEnd;
    const char* pending;
    // The player's place afterwards: moved on after a win, unchanged after a loss.
    int roomAfter, shiftAfter, levelAfter;
};

// Each row goes through one path of gotoNextLevel. Only the first loads a new level in place; the
// others keep the level and open the day end, or request the calendar when there is no record.
// Winning room 1, shift 4 moves to room 2, shift 1, while room 2, shift 4 is the last place in the
// fixture, so the player stays there.
TEST_F(SceneGameTest, TheLevelEndLoadsTheNextLevelOrOpensTheDayEnd)
{
    const std::vector<std::string> none;
    const EndCase cases[] = {
        {"won, more levels", 1, 1, 1, true, 80, true, true, "r1s1b", none, false, "none", 1, 1, 2},
        {"lost game play",
         1,
         2,
         1,
         true,
         20,
         true,
         true,
         "r1s2",
         {"SOUND_LEVEL_FAILED"},
         true,
         "none",
         1,
         2,
         1},
        {"won shift 2", 1, 2, 1, true, 80, true, true, "r1s2", {"SOUND_LEVEL_WON"}, true, "none", 1, 3, 1},
        {"won room 1 shift 4", 1, 4, 1, true, 80, true, true, "r1s4", none, true, "none", 2, 1, 1},
        {"won room 2 shift 4",
         2,
         4,
         1,
         true,
         80,
         true,
         true,
         "r2s4",
         {"SOUND_RESTAURANT_WON"},
         true,
         "none",
         2,
         4,
         1},
        {"lost room 1 shift 4",
         1,
         4,
         1,
         true,
         20,
         true,
         true,
         "r1s4",
         {"SOUND_LEVEL_FAILED"},
         true,
         "none",
         1,
         4,
         1},
        {"no game play", 1, 2, 1, true, 20, false, true, "r1s2", {"SOUND_LEVEL_WON"}, true, "none", 1, 3, 1},
        {"no record", 1, 2, 1, false, 0, true, true, "r1s2", none, false, "calendar", 1, 3, 1},
        {"no end sound", 1, 2, 1, true, 20, true, false, "r1s2", none, true, "none", 1, 2, 1},
        {"lost, more levels",
         1,
         1,
         1,
         true,
         20,
         true,
         true,
         "r1s1a",
         {"SOUND_LEVEL_FAILED"},
         true,
         "none",
         1,
         1,
         1},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(start(c.room, c.shift, c.level));
        ASSERT_TRUE(game->getLevel());
        // Both flags are overridden after loading, so the rows do not depend on what the level
        // script set.
        game->getLevel()->setIsGamePlayLevel(c.gamePlay);
        game->getLevel()->setPlayEndLevelSound(c.endSound);
        if (c.hasInfo)
            endWith(c.room, c.shift, c.score, 50);
        // Sent as a command rather than called directly, which covers the routing through
        // handleCommand as well.
        game->handleCommand("nextLevel", game->getLevel());
        // The same name as before the command, except when the next level was loaded in place.
        EXPECT_EQ(levelName(), c.loaded);
        EXPECT_EQ(played(), c.sounds);
        EXPECT_EQ(game->getDayEnd() != nullptr, c.dayEnd);
        if (c.dayEnd) {
            // The screen lies over a level that is still loaded but in story mode and without
            // input.
            EXPECT_EQ(game->getDayEnd()->getParent(), game.get());
            EXPECT_TRUE(game->getLevel()->inStoryMode());
            EXPECT_FALSE(game->getLevel()->selfInputActive);
        }
        EXPECT_EQ(pendingScene(), c.pending);
        EXPECT_EQ(player().getCurrentRoom(), c.roomAfter);
        EXPECT_EQ(player().getCurrentShift(), c.shiftAfter);
        EXPECT_EQ(player().level, c.levelAfter);
        dropScene();
    }
}

// Covers the choice in leaveDayEnd: the shop with a fade needs a won shift 4 and something
// unlocked beyond it. The second row asks for the calendar and still gets the shop; the last one,
// with shift 3, gets the calendar it asked for.
TEST_F(SceneGameTest, LeavingTheDayEndGoesToTheShopFadingTheScreenAfterANewRoom)
{
    struct Case
    {
        const char* name;
        int unlockedRoom, unlockedShift, shift, score;
        bool toCalendar, fades;
        const char* next;
    };
    const Case cases[] = {
        {"won shift 4, room 2 open", 2, 1, 4, 80, false, true, "shop"},
        {"won shift 4, shift 5 open", 1, 5, 4, 80, true, true, "shop"},
        {"won shift 4, nothing new", 1, 4, 4, 80, false, false, "shop"},
        {"lost shift 4, room 2 open", 2, 1, 4, 20, false, false, "shop"},
        {"won shift 3, room 2 open", 2, 1, 3, 80, false, false, "shop"},
        {"won shift 3, to the calendar", 2, 1, 3, 80, true, false, "calendar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(start(1, c.shift));
        endWith(1, c.shift, c.score, 50);
        game->showDayEnd();
        // Holds the screen itself, because the scene forgets it in leaveDayEnd and the fade is
        // checked afterwards.
        const SmartPtr<Ovra::Sprite> screen(dynamic_cast<Ovra::Sprite*>(game->getDayEnd()));
        ASSERT_TRUE(screen);
        // Set just before leaving, since start and the level end may have their own effect on what
        // is unlocked.
        player().unlockedRoom = c.unlockedRoom;
        player().unlockedShift = c.unlockedShift;
        game->leaveDayEnd(c.toCalendar);
        EXPECT_FALSE(game->getDayEnd());
        EXPECT_EQ(pendingScene(), c.next);
        // Going to the shop or the calendar takes one pause and keeps it.
        EXPECT_EQ(game->getLevel()->getPauseCounter(), 1);
        // The scene still animates until the switch: the screen fades over 500 ms and goes.
        manager->gotoScene(SmartPtr<Ovra::Scene>());
        advance(250);
        // Halfway through the 500 ms the alpha is 0.5; the tolerance allows for the frame steps.
        EXPECT_NEAR(screen->getAlpha(), c.fades ? 0.5f : 1.0f, 0.03f);
        advance(260);
        // 250 and 260 make 510 ms, just past the fade, so the screen must have been removed by
        // then, or still be there if it was not fading.
        EXPECT_EQ(screen->isObsolete() || !screen->getParent(), c.fades);
        dropScene();
    }
}

TEST_F(SceneGameTest, TheDayEndScreenGetsTheRecordContinuesToTheShopAndShowsShareFailures)
{
    m_factory->registerFactory("DayWon", std::make_shared<DayWon::_Factory>());
    // The blueprint is swapped for a real DayWon, since the result and the share failure reach
    // only a screen of that class. The old blueprint is put back at the end.
    run("savedDayEnd = blueprints.day_end; blueprints.day_end = { class = 'DayWon', name = 'day_end' }\n"
        "texts = texts or {}; texts.FACEBOOK_ERROR = 'Failed: %s (100%)'");
    std::vector<std::string> boxes;
    Ovra::LuaHost& host = Ovra::luaHost();
    const auto savedBox = host.showMessageBox;
    // Records the text and the kind of each box instead of showing it.
    host.showMessageBox = [&boxes](const Ovra::utf8string& text, const Ovra::utf8string&, int kind) {
        boxes.push_back(text.bytes() + " " + std::to_string(kind));
        return 1;
    };
    ASSERT_TRUE(start(1, 4));
    endWith(1, 4, 80, 50);
    player().unlockedRoom = 2;
    player().unlockedShift = 1;
    game->showDayEnd();
    const SmartPtr<DayWon> screen(dynamic_cast<DayWon*>(game->getDayEnd()));
    ASSERT_TRUE(screen);

    // Sent to the scene, not the screen, so the forwarding in onMessage is tested too.
    game->onMessage(Ovra::Message(
        2050, std::make_shared<Ovra::TemplateMessageData<Ovra::utf8string>>(Ovra::utf8string("offline"))));
    ASSERT_EQ(boxes.size(), 1u);
    // The failure text replaces %s, while the lone percent sign after 100 comes through unchanged.
    EXPECT_EQ(boxes[0], "Failed: offline (100%) 0");

    // "continue" during the count: the scene leaves the day end in a new group.
    advance(1000);
    screen->onContinue();
    // Continuing does not leave at once: the shop is requested only in the next frame.
    EXPECT_EQ(pendingScene(), "none");
    frame();
    EXPECT_EQ(pendingScene(), "shop");
    EXPECT_FALSE(game->getDayEnd());
    // The scene still animates until the switch: the screen fades over 500 ms.
    manager->gotoScene(SmartPtr<Ovra::Scene>());
    advance(250);
    // About 0.5 is expected after 250 of 500 ms; the looser bound leaves room for the frame in
    // which the fade began.
    EXPECT_LT(screen->getAlpha(), 0.6f);

    // Must be undone before the test ends, because the replacement refers to the local vector
    // boxes.
    host.showMessageBox = savedBox;
    run("blueprints.day_end = savedDayEnd; savedDayEnd = nil");
    dropScene();
}

// Drives one day-end screen through three outcomes of opening the share page. Only a successful
// opening leaves the window minimized; a failure has to reach the player as a box, whether it
// shows at once or later.
TEST_F(SceneGameTest, AShareThatDoesNotOpenBringsTheGameBackAndTheDayEndSaysSo)
{
    using Opening = Ovra::HeadlessPlatformServices::UrlOpening;
    // The headless platform lets a test choose how opening an address turns out.
    auto* platform = dynamic_cast<Ovra::HeadlessPlatformServices*>(Ovra::getPlatformServices().get());
    ASSERT_TRUE(platform);
    m_factory->registerFactory("DayWon", std::make_shared<DayWon::_Factory>());
    run("savedDayEnd = blueprints.day_end; blueprints.day_end = { class = 'DayWon', name = 'day_end' }\n"
        "texts = texts or {}; texts.FACEBOOK_ERROR = 'Failed: %s'; facebookPostURL = 'http://example.com/share'");
    std::vector<std::string> boxes;
    Ovra::LuaHost& host = Ovra::luaHost();
    const auto savedBox = host.showMessageBox;
    host.showMessageBox = [&boxes](const Ovra::utf8string& text, const Ovra::utf8string&, int) {
        boxes.push_back(text.bytes());
        return 1;
    };
    ASSERT_TRUE(start(1, 4));
    endWith(1, 4, 80, 50);
    game->showDayEnd();
    const SmartPtr<DayWon> screen(dynamic_cast<DayWon*>(game->getDayEnd()));
    ASSERT_TRUE(screen);
    // A desktop no larger than the game: full screen is the window's only way.
    focusWindow->setScreen(1024, 768);
    focusWindow->setFullscreenFlag(true);
    ASSERT_TRUE(focusWindow->isFullscreen());

    // One way the opening can end, with the window state and the boxes it must lead to.
    struct Case
    {
        Opening opening;
        bool minimized; // once the main loop heard how it went
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {Opening::Opens, true, {}},
        {Opening::FailsLater, false, {"Failed: the program that opens web addresses reported an error"}},
        {Opening::CannotStart, false, {"Failed: no program to open web addresses could be started"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.opening));
        boxes.clear();
        // The same screen and window serve all the cases, so what the previous one left is reset
        // first.
        focusWindow->setMinimized(false);
        platform->setUrlOpening(c.opening);
        screen->postToFacebook();
        // Delivers the outcome the way the main loop would; the failure boxes are checked only
        // after it.
        Ovra::pollShellOpens(focusWindow.get());
        EXPECT_EQ(focusWindow->isMinimized(), c.minimized);
        EXPECT_EQ(boxes, c.boxes);
    }

    host.showMessageBox = savedBox;
    run("blueprints.day_end = savedDayEnd; savedDayEnd = nil; facebookPostURL = nil");
    dropScene();
}

TEST_F(SceneGameTest, AWindowLosingFocusOpensTheMenuOnceOnlyWhileTheLevelRuns)
{
    ASSERT_TRUE(start(1, 2));
    CuvLevel* level = game->getLevel();
    // The automatic menu needs a running level, so the state is set by hand instead of playing the
    // start board.
    level->setShiftState(CuvLevel::ShiftRunning);
    frame();
    EXPECT_FALSE(game->findDialog("ingame_menu"));
    focusWindow->setActiveFlag(false);
    // Several frames, so that a menu or a pause added on every tick would show up in the counts
    // below.
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_TRUE(game->findDialog("ingame_menu"));
    EXPECT_EQ(game->getDialogs().size(), 1);
    EXPECT_EQ(level->getPauseCounter(), 1);
    game->closeDialogNamed("ingame_menu");
    frame();
    // Still inactive: the pause stays and no second menu opens while the level is paused.
    EXPECT_EQ(level->getPauseCounter(), 1);
    EXPECT_FALSE(game->findDialog("ingame_menu"));
    focusWindow->setActiveFlag(true);
    frame();
    // The window is active and no menu is open, so tick gives back the one focus pause.
    EXPECT_EQ(level->getPauseCounter(), 0);
    EXPECT_FALSE(game->isFocusPaused());

    // Paused by something else: losing the focus opens nothing.
    level->incPaused();
    // The level now has a foreign pause, so it does not count as running and the scene must add
    // nothing of its own.
    focusWindow->setActiveFlag(false);
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_FALSE(game->findDialog("ingame_menu"));
    EXPECT_EQ(level->getPauseCounter(), 1);
    EXPECT_FALSE(game->isFocusPaused());
    focusWindow->setActiveFlag(true);
}

TEST_F(SceneGameTest, TheMenuCommandOpensTheMenuEvenWhilePausedAndAgainAfterItCloses)
{
    ASSERT_TRUE(start(1, 2));
    CuvLevel* level = game->getLevel();
    // Stands for a pause held by something else: 1 now, 2 once the menu adds its own.
    level->incPaused();
    game->handleCommand("menu", nullptr);
    frame();
    EXPECT_TRUE(game->findDialog("ingame_menu"));
    EXPECT_EQ(level->getPauseCounter(), 2);
    // Asked for while the menu is open, so it stays pending and must not open a second dialog.
    game->handleCommand("menu", nullptr);
    frame();
    EXPECT_EQ(game->getDialogs().size(), 1);
    game->closeDialogNamed("ingame_menu");
    frame();
    // The second request opens the menu again; the one focus pause stays held.
    EXPECT_TRUE(game->findDialog("ingame_menu"));
    EXPECT_EQ(level->getPauseCounter(), 2);
    game->closeDialogNamed("ingame_menu");
    frame();
    // No request is left, so the menu's pause is released and the foreign one remains.
    EXPECT_EQ(level->getPauseCounter(), 1);
}

// Checks that a message sets a wish and opens nothing by itself. The pause key needs an enabled
// menu button, and being activated again asks for nothing.
TEST_F(SceneGameTest, WindowMessagesOnlyAskForTheAutomaticPause)
{
    struct Case
    {
        const char* name;
        int32_t id;
        std::shared_ptr<Ovra::Interface> data;
        bool withEnabledButton;
        bool wanted;
    };
    const Case cases[] = {
        {"pause key, menu button enabled", Ovra::MsgPausePressed, nullptr, true, true},
        {"pause key, no menu button", Ovra::MsgPausePressed, nullptr, false, false},
        {"display change", Ovra::MsgFullscreenChanged, nullptr, false, true},
        {"deactivated", Ovra::MsgActivationChanged, std::make_shared<Ovra::TemplateMessageData<bool>>(false),
         false, true},
        {"activated", Ovra::MsgActivationChanged, std::make_shared<Ovra::TemplateMessageData<bool>>(true),
         false, false},
        {"share result without a day end", 2050, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(start(1, 2));
        if (c.withEnabledButton) {
            const SmartPtr<Ovra::Button> button(new Ovra::Button());
            // The name onMessage searches for; under another name the key would be ignored.
            button->setName("menu_button_round");
            game->addChild(SmartPtr<Ovra::GameNode>(button.get()));
        }
        game->onMessage(Ovra::Message(c.id, c.data));
        // Read before the next frame, as an active window makes tick clear the wish.
        EXPECT_EQ(game->isAutoPauseWanted(), c.wanted);
        // The next frame reads the window again: it is active, so no menu opens.
        frame();
        EXPECT_FALSE(game->findDialog("ingame_menu"));
        dropScene();
    }
}

TEST_F(SceneGameTest, TheCloseButtonPausesOnceUntilTheQuitQuestionIsGone)
{
    ASSERT_TRUE(start(1, 2));
    CuvLevel* level = game->getLevel();
    EXPECT_TRUE(game->onCloseRequest());
    EXPECT_TRUE(game->onCloseRequest());
    EXPECT_EQ(level->getPauseCounter(), 1);
    // Opened by hand under "quit" and later found by its own name. No frame may run before this,
    // because a tick that finds no question would release the pause.
    game->openDialog(SmartPtr<Ovra::Dialog>(game->createDialog("quit")));
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(level->getPauseCounter(), 1);
    EXPECT_TRUE(game->isQuitPaused());
    // Once the question has gone, the next tick gives back the single pause the two close requests
    // took.
    game->closeDialogNamed("CTEXT_QUESTION_QUIT");
    frame();
    EXPECT_EQ(level->getPauseCounter(), 0);
    EXPECT_FALSE(game->isQuitPaused());
}

// A different case or a trailing space makes a command unknown, and an unknown command must leave
// both the menu request and the scene alone.
TEST_F(SceneGameTest, OnlyTheThreeCommandsSpelledExactlyDoAnything)
{
    const std::pair<const char*, bool> cases[] = {
        {"calendar", true}, {"menu", true}, {"nextLevel", true},  {"Calendar", false},
        {"menu ", false},   {"", false},    {"nextlevel", false},
    };
    for (const auto& [command, known] : cases) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(start(1, 2));
        EXPECT_EQ(game->runCommand(command), known);
        // Checked without a frame in between: the command sets the request and the dialog would
        // come later.
        EXPECT_EQ(game->isMenuRequested(), std::string(command) == "menu");
        // "nextLevel" also ends at the calendar here, because no record was set and the shift has
        // no further level.
        EXPECT_EQ(pendingScene(), std::string(command) == "calendar" || std::string(command) == "nextLevel"
                                      ? "calendar"
                                      : "none");
        dropScene();
    }
}

TEST_F(SceneGameTest, HidingTheSceneQuitsTheLevelAndRemovesTheScene)
{
    ASSERT_TRUE(start(1, 2));
    auto gatherer = std::make_shared<Ovra::DataGatherer>(m_state.get(), 0, Ovra::utf8string());
    players->setDataGatherer(gatherer);
    // Opens a record for this level, so that the test can see the quit report close it.
    gatherer->openSessionRecord("level", game->getLevel());
    // Only the address is kept, as a key for the lookup below; the scene drops the level when it
    // is hidden.
    const void* level = game->getLevel();
    game->hide();
    EXPECT_FALSE(gatherer->findOpenSessionRecord("level", level).isTable());
    const Ovra::LuaVar record = gatherer->getSessionData("level").getAt(1);
    ASSERT_TRUE(record.isTable());
    // A level that was quit is recorded without an outcome.
    EXPECT_TRUE(record["Outcome"].isNil());
    EXPECT_FALSE(game->getLevel());
    EXPECT_FALSE(currentLevel);
    EXPECT_FALSE(manager->getScene("game"));
    players->setDataGatherer(nullptr);
}

TEST_F(SceneGameTest, RetryStartsANewGameSceneForTheSameShift)
{
    ASSERT_TRUE(start(1, 2));
    player().level = 1;
    game->retryLevel();
    EXPECT_EQ(pendingScene(), "game");
    // The pending scene bears the same name but must be a new object, since a retry builds the
    // scene afresh.
    EXPECT_NE(manager->getPendingScene().get(), game.get());
    EXPECT_TRUE(game->isSuspended());
    EXPECT_EQ(player().getCurrentShift(), 2);
    // The old level keeps the pause startLevel took and is never resumed.
    EXPECT_EQ(game->getLevel()->getPauseCounter(), 1);
}

// Runs the shift's opening and closing boards over time, checking that the phase changes with the
// board's removal.
TEST_F(SceneGameTest, AFixtureLevelRunsItsStartBoardAndItsCloseBoard)
{
    run("dofile('" OVRA_TESTDATA_DIR "/../../dialogs/testdata/shift_boards.lua')");
    ASSERT_TRUE(start(1, 2));
    CuvLevel* level = game->getLevel();
    elapsed = 0;
    level->shiftStart();
    ASSERT_TRUE(game->findDialog("shift_start"));
    EXPECT_EQ(level->getShiftState(), CuvLevel::ShiftStarting);
    // 10 ms short of the board's 2750 ms, so the level must still be starting; the next 10 ms
    // complete it.
    advance(2740);
    EXPECT_EQ(level->getShiftState(), CuvLevel::ShiftStarting);
    // The board's removal is its destruction: the level leaves the start phase in that frame.
    advance(10);
    EXPECT_FALSE(game->findDialog("shift_start"));
    EXPECT_EQ(level->getShiftState(), CuvLevel::ShiftRunning);
    level->closeShift();
    EXPECT_TRUE(game->findDialog("shift_close"));
    // The closing board is gone after the same 2750 ms.
    advance(2750);
    EXPECT_FALSE(game->findDialog("shift_close"));
}

} // namespace
} // namespace Cuv
