// Tests of the game's application run over a small manifest in a temporary folder: the first
// profile, the developer-only entries, the default volumes, the hint manager, the Lua
// functions, the start without a splash, the shutdown and the quit question; and of the game
// scenes' base as the application drives it.
#include "frontend/CuvApp.h"

#include "app/DataManager.h"
#include "core/MessageData.h"
#include "files/FileSystem.h"
#include "frontend/dialogs/DialogYesNo.h"
#include "frontend/scenes/CalendarScene.h"
#include "frontend/scenes/CuvScene.h"
#include "input/InputMessages.h"
#include "loop/TaskManager.h"
#include "lua/LuaState.h"
#include "objects/HintManager.h"
#include "objects/Object.h"
#include "objects/ObjectOrder.h"
#include "objects/TaskSystem.h"
#include "player/CuvPlayer.h"
#include "saves/GameSettings.h"
#include "saves/HighScoreManager.h"
#include "saves/PlayerManager.h"
#include "screens/SceneManager.h"
#include "testing/ApplicationTestSupport.h"
#include "testing/FakeClock.h"
#include "testing/ScopedHeadlessPlatform.h"
#include "widgets/Button.h"
#include "widgets/Label.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Cuv {
namespace {

using Ovra::LuaVar;
using Ovra::utf8string;

// The game's application with only the window loop replaced: run() still goes through the real
// start and shutdown. Tests get in through afterStart and look at the remains through runGame's
// inspect.
class TestCuvApp : public CuvApp
{
public:
    // Called at the very end of start(). The profile and the hint manager exist by then, but the
    // switch to "splash" is only requested: a test that needs the scene runs frames(1) first.
    std::function<void(TestCuvApp&)> afterStart;
    bool loopEntered = false;
    // Where the players file is, noted at the start.
    std::string* playersPath = nullptr;

    // Runs code and hands back what it returns. Nothing is checked here, so a test notices a chunk
    // that went wrong only by the value it gets.
    LuaVar lua(const char* code)
    {
        LuaVar out(getLuaState().get());
        getLuaState()->runString(code, out);
        return out;
    }
    // One frame of every task.
    void frames(int count, int ms = 16)
    {
        // Needs the "TaskManager" component, which DefaultComponents leaves out. The milliseconds
        // go to the tasks; the quit deadline follows the clock, which the tests advance
        // themselves.
        for (int i = 0; i < count; ++i)
            getTaskManager()->runTasks(ms);
    }
    Ovra::Scene* currentScene() const { return getSceneManager()->getCurrentScene(); }

protected:
    void start() override
    {
        // The base goes first, since it makes the profile and requests the splash that the hook
        // then looks at.
        CuvApp::start();
        // The path is copied out because the application is deleted at the end of runGame, while a
        // test may want to remove the file between two runs. It is noted before the hook, which
        // may already read it.
        if (playersPath && getPlayerManager())
            *playersPath = getPlayerManager()->getPlayersFilePath().bytes();
        if (afterStart)
            afterStart(*this);
    }
    // No window: the loop is only noted.
    void mainLoop() override { loopEntered = true; }
};

// The components that every test loads. The text ends in a comma, so a test can append entries of
// its own or put some in front. "TaskManager" is missing on purpose: some tests run without it.
const char* const DefaultComponents = "{ name = 'Application', gameId = 'CuvAppTest' },"
                                      "{ name = 'GameTree' }, { name = 'AnimTree' },"
                                      "{ name = 'Lua', files = { { file = 'texts.lua' },"
                                      "  { file = 'script/dialogs.lua' }, { file = 'script/scenes.lua' } } },"
                                      "{ name = 'SceneManager' }, { name = 'SettingsManager' },"
                                      "{ name = 'PlayerManager', version = '1' },";

// Gives each test a data folder with the scripts and a manifest that a run needs. The folders last
// for the whole test, so a second runGame finds the players and settings that the first one
// stored.
class CuvAppTest : public Ovra::testing::ApplicationTest
{
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        // The run reads its scripts from the temporary data folder, so the engine's real ones are
        // copied there.
        for (const char* script : {"engine/core.lua", "engine/serialize.lua"})
            writeData(script, Ovra::testing::readWhole(std::string(OVRA_SOURCE_DIR "/data/") + script));
        writeData("script/dialogs.lua",
                  Ovra::testing::readWhole(OVRA_SOURCE_DIR "/game/frontend/dialogs/testdata/yes_no.lua"));
        // Each text differs from its id, so a dialog that showed the bare id would not pass for
        // one that looked the text up. "NOTE_HEADER" supplies the header of the message "NOTE".
        writeData("texts.lua", "texts = { CTEXT_QUESTION_QUIT = 'Quit?', CTEXT_QUIT_HEADER = 'Quit',"
                               " NOTE = 'A note', NOTE_HEADER = 'Note' }");
        // The splash notes its hide in the current profile, which the shutdown saves.
        writeData("script/scenes.lua", "scenes = {"
                                       " splash = { class = 'CuvScene',"
                                       "   onHide = function() player:setNeverShowHint('hidden') end },"
                                       " calendar = { class = 'CuvScene' } }");
        // The manifest for tests that do not write their own. A later call of manifest() replaces
        // it whole, so such a test must add "TaskManager" itself if it needs frames.
        manifest("", DefaultComponents + std::string("{ name = 'TaskManager' },"));
    }

    void manifest(const std::string& globals, const std::string& components)
    {
        // The manifest is a Lua chunk: the globals are set by ordinary statements, then the
        // component list is returned. With "defaultMusicVolume = 0.5" the global is there before
        // any component is read.
        writeManifest(".", globals + "\nreturn {" + components + "}");
    }

    // Runs a TestCuvApp as the entry point does; inspect runs after the run, before it is destroyed.
    int runGame(const std::function<void(TestCuvApp&)>& prepare = {},
                const std::function<void(TestCuvApp&)>& inspect = {})
    {
        // The order matters. The application is published before run(), as the game's code looks
        // it up there, and it stays published through the delete, because the destructor shuts
        // down once more. Only then is the pointer cleared for the next run.
        auto* app = new TestCuvApp();
        app->setProgramDir(programDir());
        app->setClock(m_clock);
        Ovra::theApplication = app;
        // Nothing has started yet, so prepare can do little more than set afterStart. Whatever
        // needs Lua or the managers belongs in that hook.
        if (prepare)
            prepare(*app);
        app->playersPath = &m_playersPath;
        const int status = app->run();
        // run() has returned, so the shutdown is over but the destructor has not run. A test can
        // tell here what the shutdown itself let go.
        if (inspect)
            inspect(*app);
        delete app;
        Ovra::theApplication = nullptr;
        return status;
    }

    // The profiles the next start finds, by name.
    std::vector<std::string> savedPlayers()
    {
        // Reads the names through a complete further run with its own start and shutdown, not from
        // the file. The names are copied because the players go with that application.
        std::vector<std::string> names;
        runGame([&](TestCuvApp& app) {
            app.afterStart = [&](TestCuvApp& self) {
                for (const auto& player : self.getPlayerManager()->getPlayers())
                    names.push_back(player->getName().bytes());
            };
        });
        return names;
    }
    // Stored volumes would win over the globals of the manifest. A folder that does not exist yet
    // is no error.
    void forgetStoredSettings() { std::filesystem::remove_all(m_dataHome.path() + "/user"); }

    // The runs follow this object: advancing it inside afterStart moves the time of the running
    // application, and assigning a new clock before runGame sets the time at which the run begins.
    Ovra::Testing::FakeClock m_clock;
    std::string m_playersPath;
};

TEST_F(CuvAppTest, TheFirstStartMakesOneTestProfileAtTheFirstLevelAndSavesIt)
{
    // Lives outside the run, to be compared with the name that the second start finds.
    std::string firstName;
    const int status = runGame([&](TestCuvApp& app) {
        app.afterStart = [&](TestCuvApp& self) {
            const auto& players = self.getPlayerManager()->getPlayers();
            // A failed ASSERT inside the lambda leaves only the lambda and the test goes on. The
            // check of firstName after the run catches a hook that stopped early or was never
            // called.
            ASSERT_EQ(players.size(), 1);
            auto* player = dynamic_cast<CuvPlayer*>(players[0].get());
            ASSERT_NE(player, nullptr);
            EXPECT_EQ(self.getPlayerManager()->getCurrentPlayer(), players[0]);
            firstName = player->getName().bytes();
            ASSERT_TRUE(firstName.starts_with("Test ")) << firstName;
            // Skips the five characters of "Test ". Turning the number back into text shows that
            // nothing else follows and that it has no leading zeros: "Test 0042" would give "42",
            // which is not "0042".
            const int number = std::stoi(firstName.substr(5));
            EXPECT_GE(number, 0);
            EXPECT_LE(number, 32767);
            EXPECT_EQ(std::to_string(number), firstName.substr(5));
            EXPECT_EQ(player->getCurrentRoom(), 1);
            EXPECT_EQ(player->getCurrentShift(), 1);
            EXPECT_EQ(player->level, 1);
            // The file is there by the end of the start, so a new profile does not wait for the
            // shutdown to be saved.
            EXPECT_TRUE(Ovra::fileExists(utf8string(m_playersPath)));
        };
    });
    EXPECT_EQ(status, 0);
    ASSERT_FALSE(firstName.empty());

    // The next start finds the profile and makes none.
    runGame([&](TestCuvApp& app) {
        app.afterStart = [&](TestCuvApp& self) {
            const auto& players = self.getPlayerManager()->getPlayers();
            ASSERT_EQ(players.size(), 1);
            EXPECT_EQ(players[0]->getName(), firstName);
        };
    });
}

TEST_F(CuvAppTest, ASeededRunNamesTheFirstProfileTheSameEveryTime)
{
    // The number in a first profile's name is random, and a fixed seed makes it repeat. The seed's
    // value does not matter, only that both runs use the same one.
    manifest("", "{ name = 'Random', seed = { value = 4242 } }," + std::string(DefaultComponents));
    std::vector<std::string> names;
    for (int run = 0; run < 2; ++run) {
        // Without this the second run would load the first one's profile and the names would agree
        // whatever the seed did. The path is still empty before the first run, when there is
        // nothing to remove.
        if (!m_playersPath.empty())
            std::filesystem::remove(m_playersPath);
        runGame([&](TestCuvApp& app) {
            app.afterStart = [&](TestCuvApp& self) {
                names.push_back(self.getPlayerManager()->getCurrentPlayer()->getName().bytes());
            };
        });
    }
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], names[1]);
}

TEST_F(CuvAppTest, DeveloperOnlyEntriesAreSkipped)
{
    // Only a real Lua true skips the entry. The number 1 counts as true in a Lua condition but
    // does not skip it here, and an entry without the field is loaded.
    const struct
    {
        const char* onlyDev;
        bool created;
    } cases[] = {{"true", false}, {"false", true}, {"nil", true}, {"1", false}};
    for (const auto& c : cases) {
        manifest("", DefaultComponents + std::string("{ name = 'HighscoreManager', onlyDev = ") + c.onlyDev + " },");
        // Starts as the opposite of the expected value, so a hook that never ran fails the case.
        bool created = !c.created;
        runGame([&](TestCuvApp& app) {
            app.afterStart = [&](TestCuvApp& self) { created = self.getHighScoreManager() != nullptr; };
        });
        EXPECT_EQ(created, c.created) << c.onlyDev;
    }
}

TEST_F(CuvAppTest, TheDefaultVolumesComeFromTheGlobalsUnlessSomethingIsStored)
{
    // A string that reads as a number is taken, so '0.25' gives 0.25. A table or a missing global
    // gives 0.
    const struct
    {
        const char* globals;
        float music, sound;
    } cases[] = {
        {"defaultMusicVolume = 0.5 defaultSoundVolume = 0.75", 0.5f, 0.75f},
        {"defaultMusicVolume = '0.25' defaultSoundVolume = {}", 0.25f, 0.0f},
        {"", 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        // Each case is a run of its own that may leave settings behind, and those would hide the
        // next case's globals.
        forgetStoredSettings();
        manifest(c.globals, DefaultComponents);
        // No case expects -1, so it shows when the hook did not run.
        float music = -1, sound = -1;
        runGame([&](TestCuvApp& app) {
            app.afterStart = [&](TestCuvApp& self) {
                music = self.getSettings()->getMusicVolume();
                sound = self.getSettings()->getSoundVolume();
            };
        });
        EXPECT_FLOAT_EQ(music, c.music) << c.globals;
        EXPECT_FLOAT_EQ(sound, c.sound) << c.globals;
    }

    // A stored volume wins over the game's default.
    forgetStoredSettings();
    // The default of 0.5 stays in the manifest for both runs. The first run sets 0.125, and the
    // second must start with that instead of 0.5.
    manifest("defaultMusicVolume = 0.5", DefaultComponents);
    runGame([&](TestCuvApp& app) {
        app.afterStart = [](TestCuvApp& self) { self.getSettings()->setMusicVolume(0.125f); };
    });
    float music = -1;
    runGame([&](TestCuvApp& app) {
        app.afterStart = [&](TestCuvApp& self) { music = self.getSettings()->getMusicVolume(); };
    });
    EXPECT_FLOAT_EQ(music, 0.125f);
}

TEST_F(CuvAppTest, TheHintManagerIsATaskAndTheScriptsGlobalUntilTheShutdown)
{
    // The hint manager must be made, published to Lua and released again even when there is no
    // task manager to run it.
    for (const bool withTasks : {true, false}) {
        manifest("", DefaultComponents + std::string(withTasks ? "{ name = 'TaskManager' }," : ""));
        // A weak pointer does not keep the hint manager alive, so it tells after the run whether
        // any owner was left.
        std::weak_ptr<HintManager> made;
        runGame(
            [&](TestCuvApp& app) {
                app.afterStart = [&](TestCuvApp& self) {
                    made = self.getHintManager();
                    ASSERT_NE(self.getHintManager(), nullptr);
                    EXPECT_EQ(hintManager(), self.getHintManager().get());
                    // The metatable is the class itself, so scripts can call the class's methods
                    // on the global.
                    EXPECT_TRUE(self.lua("return getmetatable(hintManager) == getClass('HintManager')").toBool());
                    EXPECT_EQ(self.lua("return useOldHints").toBool(), true);
                    EXPECT_EQ(self.getTaskManager() != nullptr, withTasks);
                };
            },
            [&](TestCuvApp& self) {
                // This runs before the application is destroyed, so it is the shutdown that
                // cleared both the member and the global access, not the destructor.
                EXPECT_EQ(self.getHintManager(), nullptr);
                EXPECT_EQ(hintManager(), nullptr);
            });
        // Gone with the shutdown, while its Lua table could still go with it.
        EXPECT_TRUE(made.expired()) << withTasks;
    }
}

TEST_F(CuvAppTest, ObjectsOwnTheCustomersOrdersFromTheStartWithTheirClassRegistered)
{
    // As a program that had not filled in the objects' hooks before.
    const ObjectOrders saved = std::exchange(objectOrders(), ObjectOrders{});
    bool ordered = false;
    runGame([&](TestCuvApp& app) {
        app.afterStart = [&](TestCuvApp& self) {
            ordered = true;
            EXPECT_TRUE(self.lua("return getClass('Order') ~= nil and getClass('Object') ~= nil").toBool());
            const Ovra::SmartPtr<Object> object(new Object());
            // An empty description is enough: the order comes from the hooks that the start filled
            // in, not from anything the description says.
            object->setup(self.lua("return {}"));
            ASSERT_NE(object->getOrder(), nullptr);
            EXPECT_TRUE(object->getOrder()->getLuaObject().getMetatable() ==
                        self.lua("return getClass('Order')"));
        };
    });
    // The hooks are shared by the whole program, so the earlier ones are put back for the tests
    // that follow. The result is checked only after that, outside the run.
    objectOrders() = saved;
    EXPECT_TRUE(ordered);
}

TEST_F(CuvAppTest, TaskSystemsStartWithTheGamesWalkFromTheStart)
{
    // As a program that had not filled in the task systems' walk before.
    TaskSystem::WalkFactory saved = std::exchange(TaskSystem::defaultWalkFactory(), {});
    bool walking = false;
    runGame([&](TestCuvApp& app) {
        app.afterStart = [&](TestCuvApp&) {
            // Both functions must be set, the one that makes a walk and the one that recognises
            // it.
            walking = TaskSystem::defaultWalkFactory().make && TaskSystem::defaultWalkFactory().isWalk;
        };
    });
    // The walk factory is shared by the whole program too, and later tests must find it as it was.
    TaskSystem::defaultWalkFactory() = std::move(saved);
    EXPECT_TRUE(walking);
}

TEST_F(CuvAppTest, GetShiftFilesListsTheFolderOnDiskByPrefix)
{
    // One file matches "shift". The others differ by case, by having the prefix in the middle of
    // the name, and by lying in a sub-folder whose own name matches but which is neither listed
    // nor entered.
    writeData("levels/shift1.lua", "");
    writeData("levels/Shift2.lua", "");
    writeData("levels/xshift3.lua", "");
    writeData("levels/shift4/inner.lua", "");
    runGame([&](TestCuvApp& app) {
        app.afterStart = [](TestCuvApp& self) {
            const auto listed = [&self](const char* call) {
                std::vector<std::string> paths;
                const LuaVar result = self.lua(call);
                EXPECT_TRUE(result.isTable()) << call;
                // A Lua list starts at 1 and ends at the first nil.
                for (int i = 1; !result.getAt(i).isNil(); ++i)
                    paths.push_back(result.getAt(i).toString().bytes());
                // The system lists files in no fixed order, so both sides are compared sorted.
                // Capitals come first in byte order, which puts "Shift2.lua" before "shift1.lua".
                std::sort(paths.begin(), paths.end());
                return paths;
            };
            using Paths = std::vector<std::string>;
            EXPECT_EQ(listed("return qvf.getShiftFiles('shift', 'levels')"), Paths{"levels/shift1.lua"});
            // A slash at the end of the folder name is not doubled in the paths.
            EXPECT_EQ(listed("return qvf.getShiftFiles('shift', 'levels/')"), Paths{"levels/shift1.lua"});
            EXPECT_EQ(listed("return qvf.getShiftFiles('', 'levels')"),
                      (Paths{"levels/Shift2.lua", "levels/shift1.lua", "levels/xshift3.lua"}));
            EXPECT_EQ(listed("return qvf.getShiftFiles('shift', 'nowhere')"), Paths{});
            // The empty folder name is the data folder itself, never the root.
            EXPECT_EQ(listed("return qvf.getShiftFiles('Application', '')"), Paths{});
            // The folder holds only "inner.lua". The prefix is compared with the file name alone,
            // so "shift4" in the path does not make it match.
            EXPECT_EQ(listed("return qvf.getShiftFiles('shift', 'levels/shift4')"), Paths{});
        };
    });
}

TEST_F(CuvAppTest, TheLuaFunctionsArePublishedAndKeepTheScriptsOwnEffects)
{
    // The script's table exists before the game registers its floaters, so the registration has to
    // add to it. A fresh table would lose effects.mine.
    manifest("effects = { mine = 1 }", DefaultComponents);
    runGame([&](TestCuvApp& app) {
        app.afterStart = [](TestCuvApp& self) {
            EXPECT_TRUE(self.lua("return effects.mine == 1 and type(effects.createScoreFloater) == 'function'"
                                 " and type(effects.createDefaultFloater) == 'function'")
                            .toBool());
            EXPECT_TRUE(self.lua("return type(qvf.showQuitMessage) == 'function'"
                                 " and type(qvf.getShiftFiles) == 'function'")
                            .toBool());
            // No window: the origin.
            EXPECT_TRUE(self.lua("local p = qvf.getMouseCursorPos() return p.x == 0 and p.y == 0").toBool());
            // Without the floater's blueprint nothing is made, and nothing breaks.
            EXPECT_TRUE(self.lua("return effects.createScoreFloater(nil, { 'x', 1, 2 }) == nil").toBool());
        };
    });
}

TEST_F(CuvAppTest, WithoutASplashTheMainLoopIsSkippedAndTheShutdownStillSaves)
{
    // The scene cannot be created without a description, so the start fails to open it. The run
    // then leaves out the loop but still ends with status 0.
    writeData("script/scenes.lua", "scenes = {}");
    // Starts as true, so only the noted value of a loop that was not entered can make it false.
    bool loop = true;
    const int status = runGame({}, [&](TestCuvApp& app) { loop = app.loopEntered; });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(loop);
    const std::vector<std::string> saved = savedPlayers();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(saved[0].starts_with("Test "));
}

TEST_F(CuvAppTest, TheShutdownHidesTheScenesBeforeItSaves)
{
    // The frame makes the splash the current scene; before it there would be no scene to hide. The
    // hide marks the hint 'hidden' in the profile, and a save made before the hide would lose that
    // mark.
    bool loop = false;
    runGame([&](TestCuvApp& app) { app.afterStart = [](TestCuvApp& self) { self.frames(1); }; },
            [&](TestCuvApp& app) { loop = app.loopEntered; });
    EXPECT_TRUE(loop);
    // The splash's onHide marked the profile; the saved profile has the mark.
    bool marked = false;
    // A second run reads the profile back. A hint marked as never to be shown answers false to
    // mayShowHint, hence the negation.
    runGame([&](TestCuvApp& app) {
        app.afterStart = [&](TestCuvApp& self) { marked = !self.lua("return player:mayShowHint('hidden')").toBool(); };
    });
    EXPECT_TRUE(marked);
    EXPECT_EQ(Ovra::theApplication, nullptr);
}

TEST_F(CuvAppTest, TheQuitQuestionOpensWaitsThreeSecondsAndAsksAgainAfterNo)
{
    // The clock also wraps within the three seconds.
    for (const uint64_t start : {uint64_t{1000}, uint64_t{0xFFFFFFFFull - 1000}}) {
        // The first start puts the deadline at 1000 + 3000 = 4000. The second starts at
        // 4294966295, and adding 3000 passes 2^32, so the deadline in 32 bits is 1999 and lies
        // below the time of the request.
        m_clock = Ovra::Testing::FakeClock(start);
        runGame([&](TestCuvApp& app) {
            app.afterStart = [&](TestCuvApp& self) {
                // Carries out the switch to the splash. Without a current scene the first request
                // would stop the application instead of asking.
                self.frames(1);
                Ovra::Scene* scene = self.currentScene();
                ASSERT_NE(dynamic_cast<CuvScene*>(scene), nullptr);
                self.showQuitMessage();
                // The dialog is found by its message id. The pointer also keeps it alive after it
                // closes, so its answers can still be called and its address cannot be reused by
                // the second question.
                const Ovra::SmartPtr<Ovra::Dialog> question = scene->findDialog("CTEXT_QUESTION_QUIT");
                ASSERT_TRUE(question);
                EXPECT_TRUE(question->isVisible());
                EXPECT_EQ(self.getQuitDeadline(), static_cast<uint32_t>(start + 3000));

                // Within the three seconds a request changes nothing.
                m_clock.advance(3000);
                // The clock stands exactly on the deadline, 4000 in the first round, which still
                // counts as waiting: no stop and no second dialog.
                self.showQuitMessage();
                EXPECT_TRUE(self.isRunning());
                EXPECT_EQ(scene->getDialogs().size(), 1);
                // After them it stops without an answer.
                m_clock.advance(1);
                // One millisecond past the deadline, 4001 in the first round and 2000 after the
                // wrap in the second, is enough to stop.
                self.showQuitMessage();
                EXPECT_FALSE(self.isRunning()) << start;
                // Undoes the stop, so that the answers can be tried in the same run.
                self.setRunning(true);

                // "No" closes the question; the next request asks again.
                auto* yesNo = dynamic_cast<DialogYesNo*>(question.get());
                ASSERT_NE(yesNo, nullptr);
                // Calls the answer directly in place of a click. The deadline is cleared at once,
                // while the dialog leaves the scene during the next frames.
                yesNo->getNo().call();
                EXPECT_EQ(self.getQuitDeadline(), 0u);
                self.frames(3);
                EXPECT_FALSE(scene->findDialog("CTEXT_QUESTION_QUIT"));
                // The clock still stands past the old deadline. Had the "no" left that deadline in
                // place, this request would have stopped the application instead of asking again.
                self.showQuitMessage();
                EXPECT_TRUE(self.isRunning());
                const Ovra::SmartPtr<Ovra::Dialog> again = scene->findDialog("CTEXT_QUESTION_QUIT");
                ASSERT_TRUE(again);
                EXPECT_NE(again.get(), question.get());
                // "Yes" ends the game.
                dynamic_cast<DialogYesNo*>(again.get())->getYes().call();
                EXPECT_FALSE(self.isRunning());
                // Running again, so that the rest of the run goes on as usual after the hook.
                self.setRunning(true);
            };
        });
    }
}

TEST_F(CuvAppTest, WithoutACurrentSceneAQuitRequestStops)
{
    writeData("script/scenes.lua", "scenes = { splash = { class = 'CuvScene' } }");
    runGame([&](TestCuvApp& app) {
        app.afterStart = [](TestCuvApp& self) {
            // The switch to the splash has not happened yet.
            self.showQuitMessage();
            EXPECT_FALSE(self.isRunning());
        };
    });
}

// ----- The game scenes' base -----------------------------------------------------------------

TEST_F(CuvAppTest, TheWindowsCloseOnAGameSceneAsksInsteadOfClosing)
{
    runGame([&](TestCuvApp& app) {
        app.afterStart = [](TestCuvApp& self) {
            self.frames(1);
            // Shared with the message, so the test can read after the send whether a receiver
            // cancelled the request.
            auto request = std::make_shared<Ovra::CancelMessage>();
            // Stands in for the window's close button. A cancelled request tells the sender to
            // leave the window open, and the scene asks the quit question instead.
            self.send(Ovra::Message(Ovra::MsgCloseRequested, request));
            EXPECT_TRUE(request->cancelled);
            EXPECT_TRUE(self.isRunning());
            EXPECT_TRUE(self.currentScene()->findDialog("CTEXT_QUESTION_QUIT"));
        };
    });
}

TEST_F(CuvAppTest, TheCalendarsExitAsksTheQuitQuestion)
{
    // The application opens its first scene by the name "splash", so the calendar is put under
    // that name to become the current scene.
    writeData("script/scenes.lua", "scenes = { splash = { class = 'CalendarScene' } }");
    runGame([&](TestCuvApp& app) {
        app.afterStart = [](TestCuvApp& self) {
            self.frames(1);
            auto* calendar = dynamic_cast<CalendarScene*>(self.currentScene());
            ASSERT_NE(calendar, nullptr);
            // Gives the command directly, without a button. The application keeps running, because
            // the exit only asks.
            calendar->handleCommand("exit", nullptr);
            EXPECT_TRUE(self.isRunning());
            EXPECT_TRUE(calendar->findDialog("CTEXT_QUESTION_QUIT"));
        };
    });
}

TEST_F(CuvAppTest, AGameSceneLeftForAnotherIsGoneByName)
{
    runGame([&](TestCuvApp& app) {
        app.afterStart = [](TestCuvApp& self) {
            self.frames(1);
            Ovra::SceneManager& scenes = *self.getSceneManager();
            ASSERT_TRUE(scenes.getScene("splash"));
            // The new scene is made first and held by a smart pointer while the switch waits for
            // the next frame. That frame makes it current and drops the splash, which is then no
            // longer found by name.
            scenes.gotoScene(Ovra::SmartPtr<Ovra::Scene>(scenes.createScene("calendar", "")));
            self.frames(1);
            EXPECT_EQ(self.currentScene()->getName(), "calendar");
            EXPECT_FALSE(scenes.getScene("splash"));
            // Entering it again makes a new one.
            EXPECT_NE(scenes.createScene("splash", ""), nullptr);
        };
    });
}

TEST_F(CuvAppTest, CreateMessageDialogMakesAOneButtonBoxFromASmallDescription)
{
    runGame([&](TestCuvApp& app) {
        app.afterStart = [](TestCuvApp& self) {
            self.frames(1);
            // The scripts' global scene is the current scene, so this needs the frame above. Both
            // names are globals because each call of lua() runs a chunk of its own, and locals
            // would not last until the next.
            self.lua("log = {} s = scene");
            // A callback is looked for under several keys. A value that is not a function is
            // passed over, so yes = 5 leaves the choice to entry 4. The named message wins over
            // the first entry, and a key written as 'yes|ok' wins over a plain 'yes'.
            const struct
            {
                const char* call;
                const char* yesCalls; // what the confirming callback leaves in log[1], or nil
            } cases[] = {
                {"return s:createMessageDialog{ 'NOTE' }", nullptr},
                {"return s:createMessageDialog{ 'NOTE', ok = function() log[1] = 'ok' end }", "ok"},
                {"return s:createMessageDialog{ 'NOTE', yes = 5, [4] = function() log[1] = 'four' end }", "four"},
                {"return s:createMessageDialog{ message = 'NOTE', 'IGNORED',"
                 "  ['yes|ok'] = function() log[1] = 'whole' end, yes = function() log[1] = 'yes' end }",
                 "whole"},
            };
            for (const auto& c : cases) {
                // A fresh table for each case, so that a mark left by the previous callback cannot
                // pass for this one's.
                self.lua("log = {}");
                const LuaVar made = self.lua(c.call);
                auto* dialog = dynamic_cast<DialogYesNo*>(made.toCppObject());
                ASSERT_NE(dialog, nullptr) << c.call;
                EXPECT_EQ(dialog->getName(), "NOTE") << c.call;
                EXPECT_EQ(dialog->getParent(), nullptr) << "made, not opened: " << c.call;
                ASSERT_NE(dialog->getHeaderLabel(), nullptr);
                EXPECT_EQ(dialog->getHeaderLabel()->getText(), "Note") << c.call;
                EXPECT_EQ(dialog->getMessageLabel()->getText(), "A note") << c.call;
                // The box is the yes/no dialog with its "no" button hidden, so the button still
                // exists and can be asked.
                EXPECT_FALSE(dialog->getNoButton()->isVisible()) << c.call;
                if (c.yesCalls) {
                    // Cases without a callback are left out, as they have nothing to record.
                    dialog->getYes().call();
                    EXPECT_EQ(self.lua("return log[1]").toString(), c.yesCalls) << c.call;
                }
            }
            // The same id again replaces the earlier box: one in the scene.
            int named = 0;
            // The boxes were never opened and have no parent, yet the scene lists them among its
            // dialogs. Four calls with the same id must leave one.
            for (const auto& dialog : self.currentScene()->getDialogs())
                named += dialog->getName() == "NOTE" ? 1 : 0;
            EXPECT_EQ(named, 1);
            // A blueprint that does not exist makes nothing.
            EXPECT_TRUE(self.lua("return s:createMessageDialog{ 'NOTE', setup = 'nothing' } == nil").toBool());
            // The globals are cleared so that Lua does not hold on to the scene and the callbacks'
            // table after the test.
            self.lua("s = nil log = nil");
        };
    });
}

} // namespace
} // namespace Cuv
