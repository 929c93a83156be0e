// The in-game menu in a game scene with a fixture level, with fixture blueprints and its buttons'
// click handlers: missing and non-button entries, settings and help over it, one calendar
// question at a time, NO back to a working menu, YES of the retry starting a new game, resume
// fading it out, and an answer given in another scene.
#include "frontend/dialogs/DialogMenu.h"

#include "frontend/dialogs/DialogHelp.h"
#include "frontend/dialogs/DialogSettings.h"
#include "frontend/dialogs/DialogYesNo.h"
#include "frontend/scenes/SceneGame.h"
#include "level/CuvLevel.h"
#include "lua/ObjectFactory.h"
#include "player/Player.h"
#include "screens/Scene.h"
#include "testing/GameSceneTesting.h"
#include "testing/SceneTestSupport.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// Builds a small game around a one-file level, enters its game scene and drives the menu through
// stored click handlers. SetUp registers the factories before the scripts name their classes, and
// sets the player's room and shift before the scene is entered. Tests open the menu in whichever
// scene is current, click by node name and let frames pass for fades and transitions. The member
// game keeps the first game scene, so that a test can tell whether the scene has changed.
class DialogMenuTest : public Testing::GameSceneFixture
{
protected:
    void SetUp() override
    {
        GameSceneFixture::SetUp();
        Ovra::SceneManager* m = manager.get();
        m_factory->registerFactory("CuvLevel", std::make_shared<Ovra::NodeFactory<CuvLevel>>());
        m_factory->registerFactory("DialogYesNo", std::make_shared<DialogYesNo::_Factory>(m));
        m_factory->registerFactory("DialogMenu", std::make_shared<DialogMenu::_Factory>(m));
        m_factory->registerFactory("DialogSettings", std::make_shared<DialogSettings::_Factory>(m));
        m_factory->registerFactory("DialogHelp", std::make_shared<DialogHelp::_Factory>(m));
        // The level class gets empty callbacks and a difficulty function that returns its
        // argument, so the fixture level needs no game scripts.
        run("local c = getClass('CuvLevel'); c.onLevelInitialized = function() end;"
            "c.onProductsInitialized = function() end;"
            "c.getDifficultyValue = function(self, value) return value end");
        // The file must exist by the time the game scene loads the level that the shifts table
        // names.
        writeFile("levels/shift.lua", "levelDesc = { class = 'CuvLevel', name = 'shift' }");
        // The same one-level shift is used throughout: room 1 has one shift and room 2 has three.
        // The logging wrapper records calls, which takeCalls returns as text.
        run("dofile('" OVRA_TESTDATA_DIR "/yes_no.lua'); dofile('" OVRA_TESTDATA_DIR "/menu.lua')\n"
            "scenes.game = { class = 'SceneGame' }\n"
            "scenes.calendar = logging({ class = 'Scene', name = 'calendar' })\n"
            "scenes.ingameTransition = logging({ class = 'SceneTransition', name = 'ingame' })\n"
            "scenes.defaultTransition = logging({ class = 'SceneTransition', name = 'default' })\n"
            "DIALOG_FADE_TIME = 100\n"
            "local s = { { 'levels/shift.lua' } }\n"
            "shifts = { { s }, { s, s, s } }");
        // With a fade time of 100, two frames cover a fade; the waits of four or five frames leave
        // room to spare.
        m_runner->setStep(50);
        // Room 2, shift 3 is within the table above, and differs from a fresh start, so a retry
        // that lost the place would show.
        player()->setLevel(2, 3, 1);
        ASSERT_EQ(player()->getCurrentShift(), 3);
        gotoScene("game");
        game = manager->getCurrentScene();
        ASSERT_TRUE(dynamic_cast<SceneGame*>(game));
    }
    void TearDown() override
    {
        menu.reset();
        // The globals may hold the last references to dialogs or their handlers; collecting now
        // releases them while the scene still exists.
        run("handler = nil; DIALOG_FADE_TIME = nil; onCloseRan = nil; scene = nil; level = nil; "
            "collectgarbage()");
        // Asks the manager and does not use game, because a retry has put another game scene in
        // its place.
        if (auto* current = dynamic_cast<SceneGame*>(manager->getCurrentScene()))
            current->unloadLevel();
        GameSceneFixture::TearDown();
    }
    Player* player() { return players->player.get(); }
    void gotoScene(const char* name)
    {
        manager->gotoScene(SmartPtr<Ovra::Scene>(manager->createScene(name, "")));
        // Lets the switch take effect before the caller reads the current scene.
        m_runner->frames(3);
    }
    DialogMenu* open(const char* blueprint = "ingame_menu")
    {
        // Taken anew on each call, so that a menu can also be opened after a move to the calendar.
        Ovra::Scene* scene = manager->getCurrentScene();
        menu = SmartPtr<DialogMenu>(dynamic_cast<DialogMenu*>(scene->createDialog(blueprint)));
        if (!menu)
            return nullptr;
        scene->openDialog(SmartPtr<Ovra::Dialog>(menu.get()));
        // Four frames outlast the show fade, after which the menu takes input.
        m_runner->frames(4);
        return menu.get();
    }
    // Runs the stored click handler of the named node in the dialog.
    void click(Ovra::GameNode* dialog, const char* name)
    {
        // Accepts a null dialog, so a failed dialogNamed lookup ends in the assertion with the
        // node's name.
        Ovra::GameNode* node = dialog ? dialog->findChild(name, true) : nullptr;
        ASSERT_TRUE(node) << name;
        m_state->getGlobal("handler") = node->getCommandCallback().toLuaVar();
        // A handler stored from C++ may be a userdata that can be called, so both types count.
        ASSERT_TRUE(eval("type(handler) == 'function' or type(handler) == 'userdata'").toBool()) << name;
        run("handler()");
    }
    bool hasHandler(const char* name)
    {
        // Needs an open menu; a missing node and a node without a handler both give false.
        Ovra::GameNode* node = menu->findChild(name, true);
        return node && !node->getCommandCallback().toLuaVar().isNil();
    }
    Ovra::Dialog* dialogNamed(const char* name) { return manager->getCurrentScene()->findDialog(name).get(); }
    int dialogCount() { return static_cast<int>(manager->getCurrentScene()->getDialogs().size()); }

    Ovra::Scene* game = nullptr;
    SmartPtr<DialogMenu> menu;
};

TEST_F(DialogMenuTest, MissingAndNonButtonEntriesAreLeftOut)
{
    // This blueprint has a sprite named BUTTON_RETRY and no BUTTON_HELP, the two ways an entry can
    // be unfit for binding.
    ASSERT_TRUE(open("menu_partial"));
    EXPECT_TRUE(hasHandler("BUTTON_RESUME"));
    EXPECT_FALSE(hasHandler("BUTTON_RETRY")) << "a sprite is no button";
    EXPECT_FALSE(menu->findChild("BUTTON_HELP", true));
}

TEST_F(DialogMenuTest, SettingsAndHelpOpenOverTheMenu)
{
    ASSERT_TRUE(open());
    click(menu.get(), "BUTTON_SETTINGS");
    click(menu.get(), "BUTTON_HELP");
    const auto& dialogs = game->getDialogs();
    // The list runs from the bottom up, so the indexes also check the order in which the dialogs
    // lie.
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(dialogs[0].get(), menu.get()) << "the menu stays beneath";
    EXPECT_TRUE(dynamic_cast<DialogSettings*>(dialogs[1].get()));
    EXPECT_TRUE(dynamic_cast<DialogHelp*>(dialogs[2].get()));
}

TEST_F(DialogMenuTest, AskingForTheCalendarTwiceLeavesOneQuestion)
{
    ASSERT_TRUE(open());
    click(menu.get(), "BUTTON_CALENDAR");
    // The second click comes with no frame in between, while the first question is still there.
    click(menu.get(), "BUTTON_CALENDAR");
    int questions = 0;
    // The question bears its text id as its name, and each match adds 1.
    for (const auto& each : game->getDialogs())
        questions += each->getName() == "TEXT_GOTO_CALENDAR";
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(dialogCount(), 2);
}

TEST_F(DialogMenuTest, NoReturnsToAWorkingMenu)
{
    ASSERT_TRUE(open());
    click(menu.get(), "BUTTON_CALENDAR");
    // Waits out the question's show fade before the answer, and the wait after it covers the
    // closing fade.
    m_runner->frames(4);
    click(dialogNamed("TEXT_GOTO_CALENDAR"), "BUTTON_NO");
    m_runner->frames(4);
    EXPECT_FALSE(dialogNamed("TEXT_GOTO_CALENDAR"));
    EXPECT_EQ(manager->getCurrentScene(), game);
    ASSERT_EQ(dialogCount(), 1);
    EXPECT_TRUE(menu->selfInputActive) << "not closed";
    // A second question shows that the menu's handlers still work after a NO.
    click(menu.get(), "BUTTON_RETRY");
    EXPECT_TRUE(dialogNamed("TEXT_RETRY_LEVEL"));
}

TEST_F(DialogMenuTest, YesToTheRetryStartsANewGameOfTheSameShift)
{
    ASSERT_TRUE(open());
    click(menu.get(), "BUTTON_RETRY");
    m_runner->frames(4);
    // Throws away what was logged on the way in, so the text read later holds only the retry's
    // calls.
    takeCalls();
    click(dialogNamed("TEXT_RETRY_LEVEL"), "BUTTON_YES");
    // Twenty frames are 1000, enough for the closing fade and the transition to the new scene.
    m_runner->frames(20);
    const std::string calls = takeCalls();
    // The transition writes its own name, which shows that the retry went through the in-game one.
    EXPECT_NE(calls.find("ingame "), std::string::npos) << calls;
    Ovra::Scene* now = manager->getCurrentScene();
    ASSERT_TRUE(dynamic_cast<SceneGame*>(now));
    EXPECT_NE(now, game) << "a new game scene";
    EXPECT_EQ(now->getName(), "game");
    EXPECT_EQ(player()->getCurrentRoom(), 2);
    EXPECT_EQ(player()->getCurrentShift(), 3);
}

TEST_F(DialogMenuTest, YesToTheCalendarLeavesForTheCalendar)
{
    ASSERT_TRUE(open());
    click(menu.get(), "BUTTON_CALENDAR");
    m_runner->frames(4);
    click(dialogNamed("TEXT_GOTO_CALENDAR"), "BUTTON_YES");
    m_runner->frames(20);
    ASSERT_TRUE(manager->getCurrentScene());
    EXPECT_EQ(manager->getCurrentScene()->getName(), "calendar");
}

TEST_F(DialogMenuTest, ResumeRunsOnCloseAndFadesTheMenuOutAndTheSceneLetsTheLevelGo)
{
    // Added to the blueprint before the menu is made from it.
    run("dialogs.ingame_menu.onClose = function() onCloseRan = true end");
    auto* scene = dynamic_cast<SceneGame*>(game);
    ASSERT_TRUE(scene->getLevel());
    // Compared as a difference, so the level may already be paused for other reasons.
    const int pausesBefore = scene->getLevel()->getPauseCounter();
    // Opened by the scene's own command and not by open(), because the scene then takes the pause
    // that this test follows.
    scene->handleCommand("menu", nullptr);
    m_runner->frames(4);
    menu = SmartPtr<DialogMenu>(dynamic_cast<DialogMenu*>(game->findDialog("ingame_menu").get()));
    ASSERT_TRUE(menu);
    EXPECT_EQ(scene->getLevel()->getPauseCounter(), pausesBefore + 1);
    click(menu.get(), "BUTTON_RESUME");
    EXPECT_TRUE(eval("onCloseRan").toBool());
    EXPECT_FALSE(menu->selfInputActive) << "fading out";
    EXPECT_EQ(scene->getLevel()->getPauseCounter(), pausesBefore + 1) << "held while the menu fades";
    // The pause is given back only once the menu is gone, which five frames of 50 ensure with a
    // fade of 100.
    m_runner->frames(5);
    EXPECT_FALSE(dialogNamed("ingame_menu"));
    EXPECT_EQ(dialogCount(), 0);
    EXPECT_EQ(scene->getLevel()->getPauseCounter(), pausesBefore);
}

TEST_F(DialogMenuTest, AYesAnsweredInAnotherSceneDoesNothing)
{
    ASSERT_TRUE(open());
    click(menu.get(), "BUTTON_RETRY");
    // Taken out while the question is still open, since after the move to the calendar it could no
    // longer be found by name.
    m_state->getGlobal("handler") =
        dynamic_cast<DialogYesNo*>(dialogNamed("TEXT_RETRY_LEVEL"))->yes().toLuaVar();
    run("yesHandler = handler");
    gotoScene("calendar");
    Ovra::Scene* calendar = manager->getCurrentScene();
    // Whether the old scene has been freed or merely left, the handler's checks stop it before the
    // retry.
    run("yesHandler(); yesHandler = nil");
    m_runner->frames(10);
    EXPECT_EQ(manager->getCurrentScene(), calendar);

    // A menu opened outside a game scene asks, and its YES does nothing either.
    ASSERT_TRUE(open());
    // The calendar is a plain Scene, so the cast to SceneGame gives null at YES and the scene
    // stays.
    click(menu.get(), "BUTTON_CALENDAR");
    click(dialogNamed("TEXT_GOTO_CALENDAR"), "BUTTON_YES");
    m_runner->frames(10);
    EXPECT_EQ(manager->getCurrentScene(), calendar);
}

} // namespace
} // namespace Cuv
