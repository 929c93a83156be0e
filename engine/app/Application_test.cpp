// Tests of the application's start-up: the data-folder search, the Lua start-up, the
// manifest and its components, the engine's qvf functions and the shutdown.
#include "app/Application.h"

#include "app/DataManager.h"
#include "core/Assert.h"
#include "core/DebugLog.h"
#include "core/FileNames.h"
#include "core/Formatting.h"
#include "core/MessageData.h"
#include "core/Random.h"
#include "files/FileSystem.h"
#include "files/PropertyStore.h"
#include "files/SavedTables.h"
#include "input/InputHandler.h"
#include "input/InputMessages.h"
#include "input/iInputListener.h"
#include "loop/TaskManager.h"
#include "lua/LuaHost.h"
#include "lua/LuaInterpreter.h"
#include "lua/LuaState.h"
#include "lua/ObjectFactory.h"
#include "media/ParticleLibrary.h"
#include "modifiers/AnimTree.h"
#include "modifiers/ModifierHost.h"
#include "net/DataGatherer.h"
#include "net/URL.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"
#include "platform/SystemServices.h"
#include "platform/XdgFolders.h"
#include "render/Graphics.h"
#include "render/Renderer.h"
#include "render/gl/OffscreenGLWindow.h"
#include "render/gl/RendererGL.h"
#include "resources/ResourceManager.h"
#include "saves/GameSettings.h"
#include "saves/HighScoreManager.h"
#include "saves/PlayerManager.h"
#include "scene/GameNode.h"
#include "scene/SceneHost.h"
#include "testing/ApplicationTestSupport.h"
#include "testing/ArchiveTestSupport.h"
#include "testing/FakeClock.h"
#include "testing/FakeHardwareProbe.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ScopedHeadlessPlatform.h"
#include "testing/SingleInstanceTestSupport.h"
#include "widgets/Tooltip.h"
#include "window/GameWindow.h"

#include <SDL2/SDL_events.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Ovra {
namespace {

using testing::ApplicationTest;
using testing::Phases;
using testing::RecordingApp;
using testing::ScopedEnvironment;
using testing::TempFolder;
std::string canonical(const std::string& path)
{
    std::error_code error;
    return std::filesystem::canonical(path, error).string();
}

TEST_F(ApplicationTest, FindsTheManifestInEachCandidateFolder)
{
    struct Case
    {
        const char* manifestIn;  // below a/b/bin
        const char* emptyFolder; // a folder without manifest that exists too, or null
        const char* expected;    // the data folder, below the temporary folder
    };
    const Case cases[] = {
        {".", nullptr, "a/b/bin"},
        {"package", nullptr, "a/b/bin/package"},
        {"../package", nullptr, "a/b/package"},
        {"../../package", nullptr, "a/package"},
        {"data", nullptr, "a/b/bin/data"},
        {"../data", nullptr, "a/b/data"},
        {"../../data", nullptr, "a/data"},
        // An earlier candidate that exists without a manifest does not move the later ones.
        {"../package", "package", "a/b/package"},
        {"../data", "package", "a/b/data"},
        {"../../data", "../package", "a/data"},
    };
    for (const Case& c : cases) {
        m_temp = std::make_unique<TempFolder>();
        writeManifest(c.manifestIn, "return {}");
        if (c.emptyFolder)
            std::filesystem::create_directories(programDir() + "/" + c.emptyFolder);
        utf8string dataFolder;
        utf8string current;
        const int status = runApp({}, [&](RecordingApp& app) {
            dataFolder = app.getDataFolder();
            current = getCurrentDir();
        });
        const std::string expected = *m_temp / c.expected;
        EXPECT_EQ(status, 0) << c.manifestIn;
        EXPECT_EQ(dataFolder.bytes(), expected) << c.manifestIn;
        EXPECT_EQ(canonical(current.bytes()), canonical(expected)) << c.manifestIn;
        EXPECT_EQ(countLogged("Couldn't find"), 0) << c.manifestIn;
    }
}

TEST_F(ApplicationTest, NoManifestLogsOnceEndsWithFailureAndStillShutsDown)
{
    const std::string noManifest = "Error: Couldn't find or failed to parse application manifest file "
                                   "script/Application.lua\n";
    // A program far from any data folder: the one line that says so, and nothing from the engine
    // scripts that are missing too.
    std::filesystem::create_directories(programDir());
    ::testing::internal::CaptureStdout();
    int status = runApp({}, [&](RecordingApp& app) {
        EXPECT_FALSE(app.isRunning());
        EXPECT_EQ(app.getLuaState(), nullptr);
    });
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(m_log, std::vector<std::string>{noManifest});
    EXPECT_EQ(m_phases, (Phases{"findDataFolder", "shutdown"}));

    // A manifest that does not compile is no manifest: the compiler's message comes first.
    m_log.clear();
    m_phases.clear();
    m_temp->write("a/b/data/script/Application.lua", "return {");
    utf8string dataFolder;
    status = runApp({}, [&](RecordingApp& app) { dataFolder = app.getDataFolder(); });
    EXPECT_EQ(status, 1);
    ASSERT_EQ(m_log.size(), 2u);
    EXPECT_TRUE(utf8string(m_log[0]).contains("does not compile")) << m_log[0];
    EXPECT_EQ(m_log[1], noManifest);
    EXPECT_EQ(m_phases, (Phases{"findDataFolder", "shutdown"}));
    EXPECT_EQ(dataFolder.bytes(), *m_temp / "a/data");
}

TEST_F(ApplicationTest, ManifestThatReturnsNoTableEndsTheProgram)
{
    for (const char* manifest : {"error('broken manifest')", "return 42", "local x = 1"}) {
        m_phases.clear();
        m_log.clear();
        writeManifest(".", manifest);
        const int status = runApp();
        EXPECT_NE(status, 0) << manifest;
        EXPECT_EQ(countLogged("did not return a table"), 1) << manifest;
        EXPECT_EQ(m_phases,
                  (Phases{"findDataFolder", "initLua", "registerFactories", "loadManifest", "shutdown"}))
            << manifest;
    }
}

TEST_F(ApplicationTest, PhasesRunInOrderAndStateIsSavedOnce)
{
    writeManifest(".", "return { { name = 'Application', gameId = 'Order' }, { name = 'Random' } }");
    const int status = runApp();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(m_phases,
              (Phases{"findDataFolder", "initLua", "registerFactories", "loadManifest",
                      "component Application", "component Random", "connectComponents",
                      "onComponentsConnected", "start", "mainLoop", "frame", "saveState", "shutdown"}));
    EXPECT_EQ(countPhase("saveState"), 1);
}

TEST_F(ApplicationTest, MainLoopRunsUntilExitApp)
{
    writeManifest(".", "return {}");
    const int status = runApp([](RecordingApp& app) {
        app.onFrame = [](RecordingApp& self, int frame) {
            if (frame == 3)
                self.lua("qvf.exitApp()");
            return true;
        };
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(countPhase("frame"), 3);
    EXPECT_EQ(countPhase("saveState"), 1);
}

// Start-up runs once and is not worth compiling: the compiler waits until the first frame has
// run, and is on for every frame after it.
TEST_F(ApplicationTest, TheCompilerStartsAfterTheFirstFrame)
{
    writeManifest(".", "return { { name = 'Lua', files = { { file = 'probe.lua' } } } }");
    writeData("probe.lua", "atStart = jit and jit.status()");
    std::vector<std::string> seen;
    runApp([&](RecordingApp& app) {
        app.onFrame = [&](RecordingApp& self, int frame) {
            seen.push_back(
                self.lua("return tostring(atStart) .. ' ' .. tostring(jit and jit.status())").toString().bytes());
            if (frame == 3)
                self.lua("qvf.exitApp()");
            return true;
        };
    });
    const std::vector<std::string> expected = LuaInterpreter::isLuaJit()
                                                  ? std::vector<std::string>{"false false", "false true", "false true"}
                                                  : std::vector<std::string>{"nil nil", "nil nil", "nil nil"};
    EXPECT_EQ(seen, expected);
}

TEST_F(ApplicationTest, ExitAppInAComponentStopsTheManifest)
{
    writeManifest(".", "return { { name = 'Lua', files = { { file = 'stop.lua' } } },"
                       "         { name = 'Application', gameId = 'too late' } }");
    writeData("stop.lua", "qvf.exitApp()");
    utf8string gameId;
    const int status = runApp({}, [&](RecordingApp& app) { gameId = app.getGameId(); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(gameId, "<untitled>");
    EXPECT_EQ(m_phases, (Phases{"findDataFolder", "initLua", "registerFactories", "loadManifest",
                                "component Lua", "shutdown"}));
}

TEST_F(ApplicationTest, StartHookCanSkipTheMainLoop)
{
    writeManifest(".", "return {}");
    runApp([](RecordingApp& app) { app.onStart = [](RecordingApp& self) { self.quit(); }; });
    EXPECT_EQ(countPhase("mainLoop"), 0);
    EXPECT_EQ(countPhase("saveState"), 0);
    EXPECT_EQ(countPhase("shutdown"), 1);
}

TEST_F(ApplicationTest, EngineScriptsRunInOrderWithTheEngineFunctions)
{
    writeManifest(".", "return { { name = 'Application', gameId = 'Scripts' } }");
    writeData("engine/core.lua", "order = { 'core' .. tostring(qvf.exitApp ~= nil) }");
    writeData("engine/modifiers.lua", "order[#order + 1] = 'modifiers'");
    Phases order;
    std::vector<std::string> remembered;
    runApp([&](RecordingApp& app) {
        app.onStart = [&](RecordingApp& self) {
            order.push_back(self.lua("return table.concat(order, ',')").toString().bytes());
            for (const RememberedScript& script : self.getLuaState()->rememberedScripts())
                remembered.push_back(script.name.bytes());
        };
    });
    EXPECT_EQ(order, Phases{"coretrue,modifiers"});
    EXPECT_EQ(countLogged("engine/sprites.lua"), 1);
    EXPECT_EQ(remembered, (std::vector<std::string>{"engine/core.lua", "engine/modifiers.lua",
                                                    "script/Application.lua"}));
}

TEST_F(ApplicationTest, ApplicationEntrySetsTheGameAndTheGlobals)
{
    writeManifest(".", "return { { name = 'Application', gameId = 'Test Game', widescreenContent = 0,"
                       "           iPhone = false, language = 'German', suppressAssert = true } }");
    runApp([](RecordingApp& app) {
        app.onStart = [](RecordingApp& self) {
            EXPECT_EQ(self.getGameId(), "Test Game");
            EXPECT_TRUE(self.isWidescreenContent()); // 0 is true in Lua
            EXPECT_TRUE(self.isSuppressAssert());
            EXPECT_TRUE(isAssertSuppressed());
            EXPECT_EQ(self.lua("return tostring(isIPhone)").toString(), "false");
            EXPECT_EQ(getLanguage(), "German");
            const utf8string saved = self.lua("return qvf.getSavedDataDir()").toString();
            EXPECT_TRUE(saved.endsWith("/" + makeSafeFileName("Test Game")));
            EXPECT_TRUE(directoryExists(saved));
            EXPECT_EQ(self.lua("return qvf.getTempDir()").toString(), saved + "/_temp");
        };
    });
    EXPECT_FALSE(isAssertSuppressed());
    EXPECT_EQ(getLanguage(), "English");

    struct Case
    {
        const char* manifest;
        const char* gameId;
    };
    const Case cases[] = {
        {"return {}", "<untitled>"},
        {"return { { name = 'Application' } }", ""},
        {"return { { name = 'Application', gameId = 12 } }", "12"},
    };
    for (const Case& c : cases) {
        writeManifest(".", c.manifest);
        utf8string gameId;
        runApp({}, [&](RecordingApp& app) { gameId = app.getGameId(); });
        EXPECT_EQ(gameId, c.gameId) << c.manifest;
    }
}

TEST_F(ApplicationTest, ComponentNamesMatchExactly)
{
    writeManifest(
        ".", "return { { name = 'HighScoreManager' }, { name = 'Whatever' }, { name = 'Log' },"
             "         { name = 'ParticleManager', width = 800 }, { name = 'application', gameId = 'no' } }");
    utf8string gameId;
    const int status = runApp({}, [&](RecordingApp& app) { gameId = app.getGameId(); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(gameId, "<untitled>");
    // Every component of the vocabulary is built now: none is mentioned as skipped.
    EXPECT_EQ(countLogged("Manifest component"), 0);
}

TEST_F(ApplicationTest, WindowFromTheManifestRunsUntilItIsClosed)
{
    writeManifest(".", "texts = { GAME_TITLE = 'Kitchen' }\n"
                       "return { { name = 'Lua' }, { name = 'GameTree' }, { name = 'TaskManager' },"
                       "         { name = 'GameWindow', width = 320, height = 240, unitWidth = 640,"
                       "           unitHeight = 480, fullScreen = false },"
                       "         { name = 'InputHandler' }, { name = 'Renderer' } }");
    // Closes the window when the first key arrives through the input handler.
    struct Closer : iInputListener
    {
        bool onKeyDown(const KeyboardMessageData* key) override
        {
            characters.push_back(key ? key->character : -1);
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            return true;
        }
        std::vector<int> characters;
    } closer;
    struct CloseCounter : iMessageListener
    {
        int count = 0;
        void onMessage(const Message& m) override { count += m.getId() == MsgCloseRequested ? 1 : 0; }
    } counter;
    Testing::FakeClock clock;
    bool started = false;
    bool inputBeforeUpdate = false;
    const int status = runApp([&](RecordingApp& app) {
        app.setClock(clock);
        app.realWindow = true;
        app.maxPasses = 50;
        app.onStart = [&](RecordingApp& a) {
            const std::shared_ptr<GameWindow>& window = a.getWindow();
            ASSERT_NE(window, nullptr);
            // The renderer draws into the game window.
            ASSERT_NE(a.getRenderer(), nullptr);
            EXPECT_TRUE(a.getRenderer()->isInitialized());
            ASSERT_NE(a.getInputHandler(), nullptr);
            EXPECT_EQ(a.getInputHandler()->getWindow(), window.get());
            const auto& tasks = a.getTaskManager()->getTasks();
            inputBeforeUpdate = tasks.size() >= 2 && tasks[0] == a.getInputHandler();
            EXPECT_EQ(window->getTitle(), utf8string("Kitchen"));
            EXPECT_FALSE(window->isFullscreen());
            EXPECT_FLOAT_EQ(window->getPixelsPerUnit(), 0.5f);
            // The starting cursor is given back once the manifest has been read.
            EXPECT_EQ(window->getCursorRequestCount(5), 0);
            EXPECT_EQ(a.lua("return qvf.screenWidth .. 'x' .. qvf.screenHeight").toString(), "640x480");
            a.addListener(&counter);
            a.getInputHandler()->addGlobalListener(&closer);
            SDL_Event key{};
            key.type = SDL_KEYDOWN;
            key.key.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window->getNativeWindow()));
            key.key.keysym.sym = SDLK_q;
            key.key.keysym.scancode = SDL_SCANCODE_Q;
            SDL_PushEvent(&key);
            started = true;
        };
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(started);
    EXPECT_TRUE(inputBeforeUpdate);
    EXPECT_EQ(closer.characters, std::vector<int>{'Q'});
    EXPECT_EQ(counter.count, 1);
    // The key, a frame that delivers it, the close: the loop ends without reaching the guard.
    EXPECT_LT(countPhase("frame"), 50);
}

TEST_F(ApplicationTest, RendererEntryStartsTheRendererOrStopsWithItsStatus)
{
    ScopedHeadlessPlatform platform;
    writeManifest(".", "return { { name = 'Renderer', vertices = 1200, zBuffer = false } }");
    OffscreenGLWindow window(64, 48, 64, 48);
    OvVector<DisplayMode> modes;
    modes.pushBack({64, 48, 1});
    window.setDisplayModes(modes);
    bool started = false;
    runApp([&](RecordingApp& app) {
        app.renderWindow = &window;
        app.onStart = [&](RecordingApp& running) {
            started = true;
            ASSERT_TRUE(running.getRenderer());
            EXPECT_TRUE(running.getRenderer()->isInitialized());
            EXPECT_EQ(running.getRenderer()->getBatchVertexCount(), 1200);
            EXPECT_TRUE(running.hasListener(running.getRenderer().get()));
        };
    });
    EXPECT_TRUE(started);
    EXPECT_TRUE(platform->getShownBoxes().empty());

    // Without a window the renderer cannot start: the user is told and the program ends.
    m_phases.clear();
    EXPECT_NE(runApp(), 0);
    ASSERT_EQ(platform->getShownBoxes().size(), 1);
    EXPECT_EQ(platform->getShownBoxes()[0].caption, "Graphics initialization failed");
    EXPECT_EQ(platform->getShownBoxes()[0].text, "No window handle. [3].");
    EXPECT_EQ(countPhase("start"), 0);
    EXPECT_EQ(countPhase("shutdown"), 1);
}

TEST_F(ApplicationTest, AWindowThatCannotBeCreatedEndsTheStartWithAFailureStatus)
{
    writeManifest(".", "return { { name = 'GameWindow', width = 64, height = 48 }, { name = 'Log' } }");
    bool windowed = true;
    int status = 0;
    {
        // A video driver SDL does not have: the window cannot be made.
        testing::ScopedEnvironment noDriver("SDL_VIDEODRIVER", "no-such-driver");
        status = runApp({}, [&](RecordingApp& app) { windowed = app.getWindow() != nullptr; });
    }
    ASSERT_FALSE(windowed) << "SDL made a window without a driver";
    EXPECT_NE(status, 0);
    EXPECT_EQ(countLogged("The game window could not be created"), 1);
    EXPECT_EQ(countPhase("component Log"), 0);
    EXPECT_EQ(countPhase("start"), 0);
    EXPECT_EQ(countPhase("shutdown"), 1);
}

// A logout or a closed terminal sends SIGHUP; like SIGTERM it ends the loop, and the game saves
// and shuts down in order.
TEST_F(ApplicationTest, QuitSignalsEndTheLoopAndTheGameSavesInOrder)
{
    for (const int signal : {SIGHUP, SIGTERM, SIGINT}) {
        writeManifest(".", "return { { name = 'SettingsManager' } }");
        m_phases.clear();
        const int status = runApp([&](RecordingApp& app) {
            app.windowed = true;
            app.onFrame = [signal](RecordingApp&, int pass) {
                if (pass == 2)
                    std::raise(signal);
                return pass < 100;
            };
        });
        EXPECT_EQ(status, 0) << signal;
        EXPECT_EQ(countPhase("frame"), 2) << signal;
        EXPECT_EQ(countPhase("saveState"), 1) << signal;
        EXPECT_EQ(countPhase("shutdown"), 1) << signal;
    }
}

// A quit signal during the start is not lost: the game ends after its first frame and saves
// what it loaded, as at any quit.
TEST_F(ApplicationTest, AQuitSignalDuringTheStartEndsTheGameAfterItsFirstFrame)
{
    writeManifest(".", "return { { name = 'Log' }, { name = 'SettingsManager' } }");
    m_phases.clear();
    const int status = runApp([&](RecordingApp& app) {
        app.windowed = true;
        app.accept = [](const LuaVar& description) {
            if (LuaVar(description["name"]).toString() == utf8string("Log"))
                std::raise(SIGTERM);
            return true;
        };
        app.onFrame = [](RecordingApp&, int pass) { return pass < 100; };
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(countPhase("component Log"), 1);
    EXPECT_EQ(countPhase("component SettingsManager"), 1);
    EXPECT_EQ(countPhase("start"), 1);
    EXPECT_EQ(countPhase("frame"), 1);
    EXPECT_EQ(countPhase("saveState"), 1);
    EXPECT_EQ(countPhase("shutdown"), 1);
}

using ApplicationDeathTest = ApplicationTest;

// Once the game has saved at a quit, a quit asked for again ends the process there and then,
// whatever the closing still waits for; the first quit, in a frame, only ends the loop.
TEST_F(ApplicationDeathTest, AQuitAskedForAgainAfterTheSaveEndsTheGameAtOnce)
{
    writeManifest(".", "return { { name = 'SettingsManager' } }");
    const auto quitTwice = [this](RecordingApp& app) {
        app.windowed = true;
        app.onFrame = [](RecordingApp&, int pass) {
            if (pass == 2)
                std::raise(SIGTERM);
            return pass < 100;
        };
        app.beforeShutdown = [this](RecordingApp&) {
            std::fprintf(stderr, "saved %d time(s)\n", countPhase("saveState"));
            std::fflush(stderr);
            std::raise(SIGTERM);
        };
    };
    EXPECT_EXIT(
        {
            runApp(quitTwice);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "saved 1 time");
}

TEST_F(ApplicationTest, WithARendererTheRenderTaskDrawsBetweenUpdateAndPurge)
{
    ScopedHeadlessPlatform platform;
    writeManifest(".", "return { { name = 'GameTree' }, { name = 'TaskManager' }, { name = 'Renderer' } }");
    OffscreenGLWindow window(64, 48, 64, 48);
    OvVector<DisplayMode> modes;
    modes.pushBack({64, 48, 1});
    window.setDisplayModes(modes);
    // A node that fills a rectangle.
    struct FilledNode : GameNode
    {
        void draw(Graphics* g) override
        {
            g->reset();
            g->fillRect(RectF{0, 0, 8, 8});
        }
    };
    std::vector<std::string> names;
    int drawCalls = -1;
    runApp([&](RecordingApp& app) {
        app.renderWindow = &window;
        app.onStart = [&](RecordingApp& running) {
            for (const auto& task : running.getTaskManager()->getTasks())
                names.push_back(task->getName().bytes());
            // One frame of the tasks draws the tree through the screen context and presents it.
            GameNode::linkAsLastChild(new FilledNode(), running.getGameTree().get());
            running.getTaskManager()->runTasks(16);
            auto* gl = dynamic_cast<RendererGL*>(running.getRenderer().get());
            ASSERT_TRUE(gl);
            drawCalls = gl->getDrawCallsLastFrame();
            running.quit();
        };
    });
    EXPECT_EQ(names, (std::vector<std::string>{"UpdateTask", "RenderTask", "PurgeTask"}));
    EXPECT_EQ(drawCalls, 1);
}

TEST_F(ApplicationTest, SettingsChooseFullScreenAndCustomCursors)
{
    // The offscreen desktop is larger than the game, so the settings decide.
    writeData("tweak.lua", "qvf.settings.fullscreen = false\nqvf.settings.customcursors = false");
    writeManifest(
        ".", "return { { name = 'Application', gameId = 'WindowSettingsTest' },"
             "         { name = 'SettingsManager' }, { name = 'Lua', files = { { file = 'tweak.lua' } } },"
             "         { name = 'GameWindow', width = 320, height = 240, fullScreen = true } }");
    bool fullscreen = true;
    bool customCursors = true;
    runApp([&](RecordingApp& app) {
        app.onStart = [&](RecordingApp& a) {
            ASSERT_NE(a.getWindow(), nullptr);
            fullscreen = a.getWindow()->isFullscreen();
            customCursors = a.getWindow()->areCustomCursorsEnabled();
        };
    });
    EXPECT_FALSE(fullscreen);
    EXPECT_FALSE(customCursors);
}

TEST_F(ApplicationTest, RandomEntrySeedsTheGlobalGenerator)
{
    writeManifest(".", "return { { name = 'Random', seed = { value = 2^33 + 5 } } }");
    uint64_t state = 0;
    runApp(
        [&](RecordingApp& app) { app.onStart = [&](RecordingApp&) { state = getGlobalRandom()->state(); }; });
    EXPECT_EQ(state, Random(5, 2).state());
}

TEST_F(ApplicationTest, TextFunctionsComeWithTheConnectedComponents)
{
    writeManifest(".",
                  "return { { name = 'Lua', files = { { file = 'texts.lua' }, { file = 'early.lua' } } } }");
    writeData("texts.lua", "texts = { A = 'x', B_WIN = 'y', C = 5, CTEXT_DIGIT_GROUPING_SYMBOL = '.',"
                           "          CTEXT_FRACTION_SYMBOL = ',' }");
    writeData("early.lua", "earlyGetText = qvf.getText ~= nil");
    runApp([](RecordingApp& app) {
        app.onStart = [](RecordingApp& self) {
            EXPECT_FALSE(self.lua("return earlyGetText").toBool());
            // No "Application" entry: the language is unset.
            EXPECT_TRUE(self.lua("return language == nil").toBool());
            EXPECT_EQ(getLanguage(), "English");
            EXPECT_EQ(self.lua("return qvf.getText('A') .. qvf.getText('B') .. qvf.getText('C')").toString(),
                      "xy");
            EXPECT_EQ(self.lua("return tostring(qvf.hasText('A')) .. tostring(qvf.hasText('C'))").toString(),
                      "truefalse");
            EXPECT_EQ(self.lua("return qvf.toNumberString({1234.5, 1})").toString(), "1.234,5");
            EXPECT_EQ(self.lua("return qvf.getFileNameOnlyWithoutExtension('a/b/c.txt') .. ' ' .."
                               " qvf.getFileNameOnly('a/b/c.txt')")
                          .toString(),
                      "c c.txt");
            ASSERT_NE(self.getDataManager(), nullptr);
            EXPECT_EQ(self.getDataManager()->getText("B"), "y");
        };
    });
    EXPECT_FALSE(hasTextLookup());
}

TEST_F(ApplicationTest, SettingsPlayersAndScoresComeFromTheManifestAndAreSavedAtTheOrderlyExit)
{
    writeManifest(".", "return { { name = 'Application', gameId = 'Keeper' },"
                       "         { name = 'Lua', files = { { file = 'texts.lua' } } },"
                       "         { name = 'SettingsManager' }, { name = 'HighscoreManager' },"
                       "         { name = 'PlayerManager' } }");
    // The saves need the engine's table saver.
    for (const char* script : {"engine/core.lua", "engine/serialize.lua"})
        writeData(script, testing::readWhole(std::string(OVRA_SOURCE_DIR "/data/") + script));
    writeData("texts.lua", "texts = { HIGHSCORES_VERSION = 'players-3' } HIGHSCORES_VERSION = 'scores-2'"
                           " GAME_HIGHSCORE_NAME = 'keeper'");
    utf8string scoresPath;
    utf8string playersPath;
    runApp(
        [&](RecordingApp& app) {
            app.onStart = [&](RecordingApp& self) {
                ASSERT_NE(self.getSettings(), nullptr);
                EXPECT_TRUE(self.lua("return qvf.settings.fullscreen == true").toBool());
                EXPECT_FALSE(self.getSettings()->isShutdownCorrect());
                // The window's full-screen changes reach the settings through the application.
                self.send(Message(GameSettings::FullscreenChangedMessage,
                                  std::make_shared<TemplateMessageData<bool>>(false)));
                EXPECT_TRUE(self.lua("return qvf.settings.fullscreen == false").toBool());

                ASSERT_NE(self.getPlayerManager(), nullptr);
                EXPECT_EQ(self.getPlayerManager()->getVersion(), "players-3");
                playersPath = self.getPlayerManager()->getPlayersFilePath();
                ASSERT_NE(self.getHighScoreManager(), nullptr);
                EXPECT_EQ(self.getHighScoreManager()->getVersion(), "scores-2");
                EXPECT_EQ(self.getHighScoreManager()->getOnlineName(), "keeper");
                scoresPath = self.getHighScoreManager()->getScoresFilePath();
                EXPECT_FALSE(fileExists(scoresPath));
            };
        },
        [](RecordingApp& app) {
            EXPECT_EQ(app.getSettings(), nullptr);
            EXPECT_EQ(app.getPlayerManager(), nullptr);
            EXPECT_EQ(app.getHighScoreManager(), nullptr);
        });
    EXPECT_EQ(scoresPath.bytes().rfind(m_dataHome.path(), 0), 0u);
    EXPECT_TRUE(fileExists(scoresPath));
    EXPECT_TRUE(fileExists(playersPath));

    // The next start finds the orderly exit recorded and the window choice kept.
    LuaState state;
    LuaVar stored(&state);
    loadTableFromRegistry(stored, makeRegistryPath("Keeper"), RegistryRoot::CurrentUser);
    EXPECT_TRUE(LuaVar(stored["shutdowncorrect"]) == true);
    EXPECT_TRUE(LuaVar(stored["fullscreen"]) == false);
}

TEST_F(ApplicationTest, ResourceManagerEntryTakesItsListsAndDropsItsSections)
{
    writeManifest(
        ".",
        "return { { name = 'ResourceManager', sku = 'demo', compiledFile = 'missing.lua',"
        "  files = { { file = 'lists/a.lua' }, { file = 'lists/broken.lua' }, { file = 'lists/b.lua' } },"
        "  preloadSections = { { section = 'menu' } }, loadSections = { { section = 'level1' } } } }");
    writeData("lists/a.lua", "resourceList = {}");
    writeData("lists/b.lua", "resourceList = {}");
    writeData("lists/broken.lua", "resourceList = {");
    bool started = false;
    runApp([&](RecordingApp& app) {
        app.onStart = [&](RecordingApp& running) {
            started = true;
            const std::shared_ptr<ResourceManager>& manager = running.getResourceManager();
            ASSERT_TRUE(manager);
            EXPECT_EQ(manager->getSku(), "demo");
            // A compiled list that does not check falls back to the files that do.
            ASSERT_EQ(manager->getResourceListFiles().size(), 2);
            EXPECT_EQ(manager->getResourceListFiles()[0], "lists/a.lua");
            EXPECT_EQ(manager->getResourceListFiles()[1], "lists/b.lua");
            EXPECT_TRUE(manager->isRunning());
            EXPECT_TRUE(manager->isDoneLoading()); // the sections were not queued
            EXPECT_TRUE(running.hasListener(manager.get()));
            EXPECT_FALSE(running.lua("return qvf.startLoading('menu')").toBool());
        };
    });
    EXPECT_TRUE(started);
    EXPECT_EQ(countPhase("shutdown"), 1);

    // A compiled list that checks is used alone, with its localized companion.
    writeManifest(".", "return { { name = 'ResourceManager', compiledFile = 'lists/a.lua',"
                       "  localizedCompiledFile = 'lists/b.lua', files = { { file = 'lists/b.lua' } } } }");
    runApp([&](RecordingApp& app) {
        app.onStart = [&](RecordingApp& running) {
            ASSERT_TRUE(running.getResourceManager());
            const OvVector<utf8string>& lists = running.getResourceManager()->getResourceListFiles();
            ASSERT_EQ(lists.size(), 2);
            EXPECT_EQ(lists[0], "lists/a.lua");
            EXPECT_EQ(lists[1], "lists/b.lua");
        };
    });
}

TEST_F(ApplicationTest, ShutdownClosesLuaAndEmptiesTheHooks)
{
    writeManifest(".", "return { { name = 'Lua' } }");
    runApp({}, [](RecordingApp& app) {
        EXPECT_EQ(app.getLuaState(), nullptr);
        EXPECT_EQ(app.getDataManager(), nullptr);
        EXPECT_EQ(app.getObjectFactory(), nullptr);
        EXPECT_EQ(luaHost().luaState, nullptr);
        EXPECT_FALSE(luaHost().runScriptFile);
        // The archives live as long as the application, and property files are read through them.
        EXPECT_EQ(PropertyStore::getArchives(), &app);
        EXPECT_TRUE(app.hasFile("script/Application.lua"));
    });
}

TEST_F(ApplicationTest, OpenFileGoesThroughTheApplicationWhenThereIsOne)
{
    writeManifest(".", "return {}");
    writeData("only-in-data.txt", "data");
    const std::string plain = m_temp->write("plain.txt", "plain");
    setCurrentDir(m_temp->path());
    EXPECT_TRUE(openFile(plain));
    EXPECT_FALSE(openFile("only-in-data.txt"));
    runApp({}, [](RecordingApp&) { EXPECT_TRUE(openFile("only-in-data.txt")); });
}

TEST_F(ApplicationTest, RunsTheBundledGame)
{
    utf8string gameId;
    utf8string title;
    const int status = runApp(
        [](RecordingApp& app) {
            app.setProgramDir(OVRA_SOURCE_DIR "/data");
            app.onStart = [](RecordingApp& self) {
                EXPECT_EQ(self.lua("return qvf.getText('GAME_TITLE')").toString(), "Cuvola");
                EXPECT_TRUE(self.getAnimTree());
                EXPECT_EQ(self.lua("return type(serializeToJSON)").toString(), "function");
                // The game's sparkles load from the bundled particle file.
                ASSERT_TRUE(self.getResourceManager());
                const std::shared_ptr<ParticleLibrary> dot =
                    self.getResourceManager()->getParticle("dot:particles");
                ASSERT_TRUE(dot);
                EXPECT_EQ(dot->getEmitterCount(), 7);
                EXPECT_TRUE(dot->hasEmitter("fairy_dust"));
                // So do the petals of the score banners, by the name the HUD asks for.
                const std::shared_ptr<ParticleLibrary> daisies =
                    self.getResourceManager()->getParticle("DAISIES");
                ASSERT_TRUE(daisies);
                EXPECT_TRUE(daisies->hasEmitter("expert_reached"));
                EXPECT_TRUE(daisies->hasEmitter("target_reached"));
            };
        },
        [&](RecordingApp& app) { gameId = app.getGameId(); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(gameId, "Cuvola");
    EXPECT_EQ(countLogged("Error"), 0);
    EXPECT_EQ(countLogged("is missing"), 0);
}

// Until scenes exist the bundled game's tree draws nothing; every frame of its first second
// must still reach the window (message 1794 follows each present).
TEST_F(ApplicationTest, TheBundledGamePresentsEveryFrameOfItsFirstSecond)
{
    ScopedHeadlessPlatform platform;
    testing::TempFolder runtime;
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string(runtime.path()));
    struct PresentCounter : iMessageListener
    {
        void onMessage(const Message& message) override { presents += message.getId() == 1794 ? 1 : 0; }
        int presents = 0;
    } counter;
    Testing::FakeClock clock;
    uint64_t startedAt = 0;
    const int status = runApp([&](RecordingApp& app) {
        app.setProgramDir(OVRA_SOURCE_DIR "/data");
        app.setClock(clock);
        app.realWindow = true;
        app.maxPasses = 500;
        app.onStart = [&](RecordingApp& self) {
            self.addListener(&counter);
            startedAt = clock.current();
        };
        app.onFrame = [&](RecordingApp& self, int) {
            const bool goesOn = self.stepLoop();
            if (clock.current() - startedAt >= 1000)
                self.quit();
            return goesOn;
        };
        app.beforeShutdown = [&](RecordingApp& self) { self.removeListener(&counter); };
    });
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string());
    EXPECT_EQ(status, 0);
    // 60 frames a second at the manifest's "maxFps".
    EXPECT_GE(counter.presents, 58);
    EXPECT_LE(counter.presents, 63);
    EXPECT_TRUE(platform->getShownBoxes().empty());
}

// ----- The node tree, the task manager and the main loop ----------------------------------------

TEST_F(ApplicationTest, GameTreeAndTaskManagerEntriesMakeTheTreeAndTheEngineTasks)
{
    writeManifest(".", "return { { name = 'GameTree' }, { name = 'TaskManager', maxFps = 30 } }");
    runApp(
        [](RecordingApp& app) {
            app.onStart = [](RecordingApp& self) {
                ASSERT_TRUE(self.getGameTree());
                EXPECT_TRUE(self.lua("return gameTree.__cpp ~= nil").toBool());
                ASSERT_TRUE(self.getTaskManager());
                EXPECT_EQ(self.getTaskManager()->getMinFrameInterval(), 33);
                std::string names;
                for (const auto& task : self.getTaskManager()->getTasks())
                    names += task->getName().bytes() + " ";
                EXPECT_EQ(names, "UpdateTask PurgeTask ");
                // Scripts can make nodes by class name.
                EXPECT_TRUE(self.lua("return qvf.getCppClassNames().GameNode == true").toBool());
            };
        },
        [](RecordingApp& app) {
            EXPECT_FALSE(app.getGameTree());
            EXPECT_FALSE(app.getTaskManager());
        });
}

TEST_F(ApplicationTest, TooltipsMadeByNameRunAsTasksAndHearThePointerBeforeTheTree)
{
    writeManifest(".",
                  "return { { name = 'GameTree' }, { name = 'InputHandler' }, { name = 'TaskManager' } }");
    runApp([](RecordingApp& app) {
        app.onStart = [](RecordingApp& self) {
            std::weak_ptr<Tooltip> made =
                std::dynamic_pointer_cast<Tooltip>(self.getObjectFactory()->createShared(
                    self.lua("return { class = 'Tooltip', showDelay = 250 }")));
            ASSERT_TRUE(made.lock()) << "the task manager keeps it";
            EXPECT_EQ(made.lock()->getShowDelay(), 250);
            EXPECT_EQ(made.lock()->getRoot().get(), self.getGameTree().get());
            std::string names;
            for (const auto& task : self.getTaskManager()->getTasks())
                names += task->getName().bytes() + " ";
            EXPECT_EQ(names, "InputHandler UpdateTask PurgeTask Tooltip ");
            self.getInputHandler()->onMessage(
                Message(MsgMouseMoved, std::make_shared<MouseMessageData>(12.0f, 34.0f, 0, false)));
            self.getTaskManager()->runTasks(16);
            EXPECT_EQ(made.lock()->getMouse(), (PointF{12.0f, 34.0f}));
            self.quit();
        };
    });
}

TEST_F(ApplicationTest, AnimTreeEntryMakesTheTreeTheFrameTasksDriveAndNodesTell)
{
    writeManifest(".", "return { { name = 'GameTree' }, { name = 'AnimTree' }, { name = 'TaskManager' } }");
    writeData("engine/core.lua", testing::readWhole(OVRA_SOURCE_DIR "/data/engine/core.lua"));
    runApp(
        [](RecordingApp& app) {
            app.onStart = [](RecordingApp& self) {
                const std::shared_ptr<AnimTree> tree = self.getAnimTree();
                ASSERT_TRUE(tree);
                // The entry's name picks the component; the tree keeps its own.
                EXPECT_EQ(tree->getName(), "Animation Tree");
                EXPECT_EQ(tree->getAnimTree(), tree);
                EXPECT_EQ(modifierHost().animTree.lock(), tree);
                EXPECT_TRUE(self.lua("return qvf.animTree.__cpp ~= nil and qvf.anim.get('Animation Tree') == "
                                     "qvf.animTree")
                                .toBool());
                self.lua("steps = {}\n"
                         "child = gameTree:newChild({ class = 'GameNode' })\n"
                         "qvf.animTree:atEnd({ class = 'Modifier', client = child })\n"
                         "qvf.animTree:atEnd(function(self, dt) steps[#steps + 1] = dt end)");
                self.getTaskManager()->runTasks(16);
                EXPECT_EQ(tree->getFrameCounter(), 1);
                EXPECT_EQ(self.lua("return steps[1]").toNumber(), 16);
                // The node's destruction stops its modifier; the next purge takes it out.
                self.lua("child:removeFromParent(); child = nil");
                self.getTaskManager()->runTasks(16);
                EXPECT_EQ(tree->getChildren().size(), 1);
                self.quit();
            };
        },
        [](RecordingApp& app) {
            EXPECT_FALSE(app.getAnimTree());
            EXPECT_FALSE(modifierHost().animTree.lock());
            EXPECT_FALSE(sceneHost().removeModifiersOf);
        });
}

TEST_F(ApplicationTest, MainLoopHandlesMessagesIdlesAndRunsTimedFrames)
{
    writeManifest(".", "return { { name = 'GameTree' }, { name = 'TaskManager', maxFps = 30 } }");
    Testing::FakeClock clock(7000);
    runApp([&](RecordingApp& app) {
        app.setClock(clock);
        app.windowed = true;
        app.pendingMessages = 2;
        app.usableFromPass = 5;
        app.onStart = [](RecordingApp& self) {
            self.lua("ticks = {}\n"
                     "gameTree.onTick = function(self, ms)\n"
                     "    ticks[#ticks + 1] = ms\n"
                     "    if #ticks == 3 then qvf.exitApp() end\n"
                     "end");
        };
        app.onFrame = [](RecordingApp& self, int) {
            const bool goesOn = self.stepLoop();
            if (!self.isRunning()) {
                EXPECT_EQ(self.lua("return table.concat(ticks, ' ')").toString(), "80 33 33");
            }
            return goesOn;
        };
    });
    EXPECT_EQ(countPhase("message"), 2);
    EXPECT_EQ(countPhase("frame"), 7);
    EXPECT_EQ(clock.sleeps, (std::vector<int64_t>{40, 40, 33, 33}));
}

TEST_F(ApplicationTest, FrameTasksRunInTheEngineOrder)
{
    writeManifest(".",
                  "return { { name = 'GameTree' }, { name = 'TaskManager' }, { name = 'PlayerManager' } }");
    std::vector<std::string> names;
    runApp([&](RecordingApp& app) {
        app.onStart = [&](RecordingApp& self) {
            for (const auto& task : self.getTaskManager()->getTasks())
                names.push_back(task->getName().bytes());
            self.quit();
        };
    });
    EXPECT_EQ(names, (std::vector<std::string>{"UpdateTask", "PurgeTask", "PlayerManager"}));
}

TEST_F(ApplicationTest, MainLoopWithoutAWindowEndsAtOnce)
{
    writeManifest(".", "return { { name = 'GameTree' }, { name = 'TaskManager' } }");
    Testing::FakeClock clock;
    runApp([&](RecordingApp& app) { app.setClock(clock); });
    EXPECT_EQ(countPhase("frame"), 1);
    EXPECT_TRUE(clock.sleeps.empty());
}

// ----- The hardware check and the analytics ---------------------------------------------------

TEST_F(ApplicationTest, HardwareCheckEntryStopsTheProgramWhenTheMachineFails)
{
    ScopedHeadlessPlatform platform;
    const auto failingDraw = [] {
        auto probe = std::make_unique<Testing::FakeHardwareProbe>();
        probe->failures["draw"] = -1;
        return probe;
    };
    writeManifest(".", "texts = { CTEXT_ERROR = 'Sorry', CTEXT_ERROR_HELP = 'Code:',"
                       "          CTEXT_ERROR_WRONG_DRIVER = 'Update your driver.' }\n"
                       "return { { name = 'HardwareCheck', usingBuffering = true }, { name = 'Log' } }");
    const int status = runApp([&](RecordingApp& app) { app.makeProbe = failingDraw; });
    EXPECT_EQ(status, 1) << "a machine the game cannot run on is a failed start";
    ASSERT_EQ(platform->getShownBoxes().size(), 1);
    EXPECT_EQ(platform->getShownBoxes()[0].text, "Update your driver.\n\nCode: WD11");
    EXPECT_EQ(platform->getShownBoxes()[0].caption, "Sorry");
    EXPECT_EQ(countPhase("component Log"), 0) << "the manifest stops after the failed entry";
    EXPECT_EQ(countPhase("start"), 0);

    // Without "usingBuffering" the drawing step is not part of the check.
    writeManifest(".", "return { { name = 'HardwareCheck' } }");
    m_phases.clear();
    EXPECT_EQ(runApp([&](RecordingApp& app) { app.makeProbe = failingDraw; }), 0);
    EXPECT_EQ(platform->getShownBoxes().size(), 1);
    EXPECT_EQ(countPhase("start"), 1);
}

// SDL falls back on its offscreen driver where it finds no display; a run that did not ask
// for it must not go on unseen.
TEST_F(ApplicationTest, WithoutADisplayTheHardwareCheckStopsTheGameWithItsMessage)
{
    ScopedHeadlessPlatform platform;
    ScopedEnvironment noDriver("SDL_VIDEODRIVER", nullptr);
    ScopedEnvironment noX("DISPLAY", nullptr);
    ScopedEnvironment noWayland("WAYLAND_DISPLAY", nullptr);
    writeManifest(".", "texts = { CTEXT_ERROR = 'Sorry', CTEXT_ERROR_HELP = 'Code:',"
                       "          CTEXT_ERROR_NO_DRIVER = 'No display.' }\n"
                       "return { { name = 'HardwareCheck', usingBuffering = true },"
                       "         { name = 'GameWindow', width = 64, height = 48 } }");
    const int status = runApp();
    EXPECT_EQ(status, 1);
    ASSERT_EQ(platform->getShownBoxes().size(), 1);
    EXPECT_EQ(platform->getShownBoxes()[0].text, "No display.\n\nCode: ND");
    EXPECT_EQ(countPhase("component GameWindow"), 0);
    EXPECT_EQ(countPhase("start"), 0);
}

TEST_F(ApplicationTest, AskedForTheOffscreenDriverTheGameRunsHeadless)
{
    ScopedHeadlessPlatform platform;
    ScopedEnvironment offscreen("SDL_VIDEODRIVER", "offscreen");
    writeManifest(".", "return { { name = 'HardwareCheck', usingBuffering = true } }");
    EXPECT_EQ(runApp(), 0);
    EXPECT_TRUE(platform->getShownBoxes().empty());
    EXPECT_EQ(countPhase("start"), 1);
}

TEST_F(ApplicationTest, HardwareCheckEntryPassesOnThisMachinesOpenGl)
{
    ScopedHeadlessPlatform platform;
    writeManifest(".", "return { { name = 'HardwareCheck', usingBuffering = true } }");
    runApp();
    EXPECT_TRUE(platform->getShownBoxes().empty());
    EXPECT_EQ(countPhase("start"), 1);
}

TEST_F(ApplicationTest, DataGathererEntryStartsTheSessionAndRunsAsTheLastEngineTask)
{
    Testing::LoopbackHttpServer server;
    ASSERT_NE(server.port(), 0);
    server.setReply(200, "31");
    writeManifest(".", "function serializeToJSON(t) return t.game_applicationid and 'game' or 'other' end\n"
                       "return { { name = 'Application', gameId = 'analytics.test', language = 'German' },"
                       "         { name = 'GameTree' }, { name = 'TaskManager' }, { name = 'PlayerManager' },"
                       "         { name = 'DataGatherer', datagatherUrl = '" +
                           server.address("/collect") + "', uploadInterval = 90.9 } }");
    utf8string uniqueId;
    runApp([&](RecordingApp& app) {
        app.onStart = [&](RecordingApp& self) {
            ASSERT_TRUE(self.getPlayerManager());
            uniqueId = self.getPlayerManager()->getUniqueId();
            const auto& gatherer = self.getDataGatherer();
            ASSERT_TRUE(gatherer);
            EXPECT_EQ(gatherer->getUploadInterval(), 90);
            EXPECT_TRUE(gatherer->getUploader().waitForEnd(5000));
            EXPECT_EQ(gatherer->getUploader().getSessionId(), 31);
            EXPECT_TRUE(LuaVar(gatherer->getSettingsData()["language"]) == "German");
            EXPECT_TRUE(LuaVar(gatherer->getSettingsData()["ingame"]) == true);
            const LuaVar game = gatherer->getData()["game_data"];
            EXPECT_TRUE(LuaVar(game["game_applicationid"]) == "analytics.test");
            std::string names;
            for (const auto& task : self.getTaskManager()->getTasks())
                names += task->getName().bytes() + " ";
            EXPECT_EQ(names, "UpdateTask PurgeTask PlayerManager DataGatherer ");
        };
    });
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/collect");
    EXPECT_NE(requests[0].body.find("&game_data=game&platform_data=other"), std::string::npos)
        << requests[0].body;
    EXPECT_FALSE(uniqueId.empty());
    const std::string machine =
        "computer_name=" + URL::escape(getComputerName() + ":" + uniqueId).bytes() + "&";
    EXPECT_NE(requests[0].body.find(machine), std::string::npos) << requests[0].body;
}

TEST_F(ApplicationTest, DataGathererReportsTheWindowsFullScreenState)
{
    for (const char* fullScreen : {"true", "false"}) {
        writeManifest(
            ".", std::string("return { { name = 'GameWindow', width = 320, height = 240, fullScreen = ") +
                     fullScreen + " }, { name = 'DataGatherer' } }");
        bool reported = !std::strcmp(fullScreen, "true");
        runApp([&](RecordingApp& app) {
            app.onStart = [&](RecordingApp& self) {
                ASSERT_TRUE(self.getWindow());
                const LuaVar platform = self.getDataGatherer()->getData()["platform_data"];
                reported = LuaVar(platform["Fullscreen"]) == true;
                EXPECT_EQ(self.getWindow()->isFullscreen(), reported) << "the mode the game runs in";
            };
        });
        EXPECT_EQ(reported, !std::strcmp(fullScreen, "true")) << fullScreen;
    }
}

TEST_F(ApplicationTest, DataGathererEntryWithoutKeysSendsNothingAndHasNoInterval)
{
    writeManifest(".", "return { { name = 'DataGatherer' } }");
    runApp(
        [](RecordingApp& app) {
            app.onStart = [](RecordingApp& self) {
                ASSERT_TRUE(self.getDataGatherer());
                EXPECT_EQ(self.getDataGatherer()->getUploadInterval(), 0);
                EXPECT_TRUE(self.getDataGatherer()->getUploader().getBaseAddress().empty());
                EXPECT_FALSE(self.getDataGatherer()->getUploader().isRunning());
                EXPECT_TRUE(LuaVar(self.getDataGatherer()->getSettingsData()["language"]) == "English");
                const LuaVar platform = self.getDataGatherer()->getData()["platform_data"];
                EXPECT_TRUE(LuaVar(platform["Fullscreen"]) == false) << "no window, no full screen";
            };
        },
        [](RecordingApp& app) { EXPECT_FALSE(app.getDataGatherer()) << "released at shutdown"; });
}

} // namespace
} // namespace Ovra

namespace Ovra {

// The folder a game's saves live in, as a running copy names its guard by it and keeps its lock
// there; made as the game makes it.
std::string savesFolder(const std::string& dataHome, const std::string& gameId)
{
    std::error_code error;
    std::filesystem::create_directories(dataHome + "/Quorvane/Games/" + gameId, error);
    return std::filesystem::weakly_canonical(dataHome + "/Quorvane/Games/" + gameId, error).string();
}

TEST_F(ApplicationTest, SecondStartWithTheSameGameIdHandsOverSaysSoAndStops)
{
    testing::TempFolder runtime;
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string(runtime.path()));
    writeManifest(".", "return { { name = 'Application', gameId = 'Twice' }, { name = 'CheckInstance' },"
                       "         { name = 'Application', gameId = 'never read' } }");
    // The running copy of the game, with the same saves.
    SingleInstanceGuard first;
    ASSERT_FALSE(first.checkOtherInstance("Twice", "first", savesFolder(m_dataHome.path(), "Twice")));
    testing::AnsweringInstance answers(first);
    utf8string gameId;
    const int status = runApp({}, [&](RecordingApp& app) { gameId = app.getGameId(); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(gameId, "Twice"); // the manifest stopped after the guard's entry
    EXPECT_EQ(countPhase("mainLoop"), 0);
    std::vector<std::string> lines;
    first.poll([&](const utf8string& line) { lines.push_back(line.bytes()); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(utf8string(lines[0]).contains("app_tests"));
    // One line says which instance and which lock.
    const std::string said = "Twice is running as process " + std::to_string(getpid()) + " (lock " +
                             first.getLockPath().bytes() +
                             "); this start handed it its command line and ends\n";
    EXPECT_EQ(countLogged(said), 1);
    EXPECT_EQ(countLogged("is running"), 1);

    // A copy of the game in another folder shares the saves: it would write its own stale
    // copy of the players over the running one's progress, so it hands over too; so does one
    // that reaches the same saves through a link, or has settings of its own. One started with
    // another runtime folder (another login session, a sandbox) cannot reach the running one to
    // hand over, but meets the lock with the saves and ends all the same. Whatever becomes of
    // the lock file meanwhile, the lock holds; only the running copy's process id may be lost.
    // A copy with saves of its own runs beside it.
    testing::TempFolder links;
    const std::string linked = links / "data-home";
    std::filesystem::create_directory_symlink(m_dataHome.path(), linked);
    testing::TempFolder otherDataHome;
    testing::TempFolder otherRuntime;
    testing::TempFolder otherConfig;
    enum Outcome
    {
        HandsOver,
        EndsUnheard,
        Runs
    };
    enum LockPath
    {
        LockFile,
        Deleted,
        Directory,
        Link,
    };
    struct Case
    {
        const char* what;
        std::string dataHome;
        std::string runtime;
        std::string configHome; // the settings' folder; empty: the test's own
        Outcome outcome;
        LockPath lockPath = LockFile; // what stands at the lock file's path while the first runs
    };
    const Case cases[] = {
        {"same saves", m_dataHome.path(), runtime.path(), "", HandsOver},
        {"same saves through a link", linked, runtime.path(), "", HandsOver},
        {"same saves, other config folder", m_dataHome.path(), runtime.path(), otherConfig.path(), HandsOver},
        {"same saves, other runtime folder", m_dataHome.path(), otherRuntime.path(), "", EndsUnheard},
        {"saves of its own", otherDataHome.path(), runtime.path(), "", Runs},
        {"lock file deleted while the first runs", m_dataHome.path(), runtime.path(), "", HandsOver, Deleted},
        {"lock path is a directory", m_dataHome.path(), runtime.path(), "", HandsOver, Directory},
        {"lock path is a link", m_dataHome.path(), runtime.path(), "", HandsOver, Link},
    };
    const std::string lock = first.getLockPath().bytes();
    const std::string elsewhere = links / "lock";
    std::ofstream(elsewhere) << std::to_string(getpid()) << "\n";
    for (const Case& c : cases) {
        m_log.clear();
        m_phases.clear();
        if (c.lockPath != LockFile)
            std::filesystem::remove_all(lock);
        if (c.lockPath == Directory)
            std::filesystem::create_directory(lock);
        if (c.lockPath == Link)
            std::filesystem::create_symlink(elsewhere, lock);
        // The process id is read from a regular file only, never through a link.
        const std::string lockLine =
            "Twice is running " +
            (c.lockPath == LockFile ? "as process " + std::to_string(getpid()) : "already") + " (lock " +
            lock + "); ";
        testing::ScopedEnvironment dataHome("XDG_DATA_HOME", c.dataHome.c_str());
        SingleInstanceGuard::setRuntimeFolderOverride(utf8string(c.runtime));
        if (!c.configHome.empty())
            setRegistryRootFolder(RegistryRoot::CurrentUser, utf8string(c.configHome));
        m_temp = std::make_unique<TempFolder>(); // another folder, another copy of the game
        writeManifest(".",
                      "return { { name = 'Application', gameId = 'Twice' }, { name = 'CheckInstance' } }");
        // A start that could not hand over is no success: the player has to act.
        EXPECT_EQ(runApp(), c.outcome == EndsUnheard ? 1 : 0) << c.what;
        setRegistryRootFolder(RegistryRoot::CurrentUser, (m_dataHome / "user").c_str());
        EXPECT_EQ(countPhase("start"), c.outcome == Runs ? 1 : 0) << c.what;
        EXPECT_EQ(countLogged("is running"), c.outcome == Runs ? 0 : 1) << c.what;
        if (c.outcome == HandsOver) {
            EXPECT_EQ(countLogged(lockLine + "this start handed it its command line and ends\n"), 1)
                << c.what;
        }
        if (c.outcome == EndsUnheard) {
            EXPECT_EQ(countLogged(lockLine +
                                  "this start could not hand it its command line and ends. Switch to "
                                  "the running game, or end " +
                                  (c.lockPath == LockFile ? "process " + std::to_string(getpid())
                                                          : std::string("the process that holds the lock")) +
                                  " and start again\n"),
                      1)
                << c.what;
        }
        std::vector<std::string> lines;
        first.poll([&](const utf8string& line) { lines.push_back(line.bytes()); });
        EXPECT_EQ(lines.size(), c.outcome == HandsOver ? 1u : 0u) << c.what;
    }
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string());
}

// Saves whose folder cannot be made are never written: the start names the folder that could
// not be made and the system's cause, in one line, and ends as a failed start. (A home that
// cannot be written is a path below a regular file here, which root meets too; the cause a
// read-only home gives, Permission denied, is the FileSystem tests'.)
TEST_F(ApplicationTest, AStartThatCannotMakeItsSavesFolderNamesItAndEnds)
{
    testing::TempFolder runtime;
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string(runtime.path()));
    const std::string file = m_dataHome / "a-file";
    std::ofstream(file) << "not a folder";
    const char* home = std::getenv("HOME");
    const std::string savedHome = home != nullptr ? home : "";
    struct Case
    {
        const char* what;
        const char* dataHome; // XDG_DATA_HOME, none when null
        std::string home;
        std::string saves;
    };
    const Case cases[] = {
        {"a data folder that is a file", file.c_str(), savedHome, file + "/Quorvane/Games/Guarded"},
        {"a home below a file", nullptr, file + "/inside",
         file + "/inside/.local/share/Quorvane/Games/Guarded"},
    };
    writeManifest(".", "return { { name = 'Application', gameId = 'Guarded' }, { name = 'CheckInstance' } }");
    for (const Case& c : cases) {
        m_log.clear();
        m_phases.clear();
        testing::ScopedEnvironment dataHome("XDG_DATA_HOME", c.dataHome);
        testing::ScopedEnvironment home("HOME", c.home.c_str());
        EXPECT_EQ(runApp(), 1) << c.what;
        EXPECT_EQ(countPhase("start"), 0) << c.what;
        EXPECT_EQ(countLogged("Error: Guarded cannot make the folder for its saves, " + c.saves + " (" +
                              file + ": Not a directory); this start ends"),
                  1)
            << c.what;
        EXPECT_EQ(countLogged("No such file or directory"), 0) << c.what;
    }
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string());
}

// A user with no home folder (no HOME, no XDG_DATA_HOME, none in the user database) has no
// place for saves: the start says so in one line and ends, before anything is written, and
// nothing lands in the game's data folder (the working folder), where a saves path relative
// to nothing would have put the players and their scores.
TEST_F(ApplicationTest, AStartWithNoFolderForItsSavesSaysSoAndEnds)
{
    testing::TempFolder runtime;
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string(runtime.path()));
    writeManifest(".", "return { { name = 'Application', gameId = 'Homeless' }, { name = 'CheckInstance' },"
                       "         { name = 'HighscoreManager' }, { name = 'PlayerManager' } }");
    int status = 0;
    {
        testing::ScopedEnvironment noHome("HOME", nullptr);
        testing::ScopedEnvironment noDataHome("XDG_DATA_HOME", nullptr);
        setPasswordDatabaseHomeOverride(utf8string());
        status = runApp();
        setPasswordDatabaseHomeOverride(std::nullopt);
    }
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string());

    EXPECT_EQ(status, 1);
    EXPECT_EQ(countPhase("start"), 0);
    EXPECT_EQ(
        countLogged("Error: Homeless has no folder for its saves (no home folder: HOME and XDG_DATA_HOME "
                    "name none, nor does the user database); this start ends"),
        1);
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_temp->path()))
        if (entry.path().filename().string().starts_with("players"))
            written.push_back(entry.path().string());
    EXPECT_EQ(written, std::vector<std::string>());
}

// A player swaps in a backup while the game runs: the saves folder is moved away, and another
// copy makes a new one at its path, holds it and saves there. The running game's quit saves
// into the folder it holds, where that now is, never over the other copy's players and scores.
TEST_F(ApplicationTest, AGameWhoseSavesFolderIsMovedAwaySavesWhereItHoldsTheGuard)
{
    testing::TempFolder runtime;
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string(runtime.path()));
    const std::string saves = savesFolder(m_dataHome.path(), "Cuvola");
    const std::string moved = saves + ".old";
    SingleInstanceGuard otherCopy;
    const int status = runApp([&](RecordingApp& app) {
        app.setProgramDir(OVRA_SOURCE_DIR "/data");
        app.realWindow = true;
        app.maxPasses = 200;
        app.onStart = [&](RecordingApp&) {
            std::filesystem::rename(saves, moved);
            std::filesystem::create_directories(saves + "/players");
            EXPECT_FALSE(otherCopy.checkOtherInstance("Cuvola", "other copy", utf8string(saves)));
            EXPECT_TRUE(otherCopy.holdsGuard()) << otherCopy.getGuardFailure();
            std::ofstream(saves + "/players.dat") << "the other copy's players";
            std::ofstream(saves + "/players/scores.lua") << "the other copy's scores";
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        };
    });
    otherCopy.release();
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(countPhase("saveState"), 1);
    EXPECT_EQ(testing::readWhole(saves + "/players.dat"), "the other copy's players");
    EXPECT_EQ(testing::readWhole(saves + "/players/scores.lua"), "the other copy's scores");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(saves))
        names.push_back(std::filesystem::relative(entry.path(), saves).string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"Cuvola.lock", "players", "players.dat", "players/scores.lua"}));
    EXPECT_TRUE(fileExists(utf8string(moved + "/players.dat")));
    EXPECT_TRUE(fileExists(utf8string(moved + "/players/scores.lua")));
    EXPECT_EQ(countLogged(saves + " was moved to " + moved + " while the game ran"), 1);
}

// A kill during a save can leave the temporary file of its atomic write beside the players
// file. The next start removes such leftovers once it holds the lock on the saves, and never
// while another copy runs over them (its writes in progress have such files too).
TEST_F(ApplicationTest, LeftoversOfCutSavesAreRemovedOnlyUnderTheLock)
{
    testing::TempFolder runtime;
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string(runtime.path()));
    const std::string saves = savesFolder(m_dataHome.path(), "Saver");
    const std::string leftover = saves + "/players.dat.tmp-0123456789ab";
    const std::string kept[] = {saves + "/players.dat", saves + "/players.dat.tmp-0123456789AB",
                                saves + "/players.dat.tmp-0123456789ab.bak"};
    for (const std::string& path : {leftover, kept[0], kept[1], kept[2]})
        std::ofstream(path) << "bytes";
    // Every folder the saves are written into is swept: the scores' and the settings', by the same
    // rules (never below, never through a link).
    const std::string scores = saves + "/players";
    const std::string settings = (m_dataHome / "user") + "/Software/Quorvane/Games/Saver";
    const std::string outside = (m_dataHome / "outside") + "/scores.lua.tmp-0123456789ab";
    const std::string leftoversElsewhere[] = {scores + "/scores.lua.tmp-0123456789ab",
                                              settings + "/.values.tmp-0123456789ab"};
    const std::string keptElsewhere[] = {scores + "/below/scores.lua.tmp-0123456789ab", outside,
                                         scores + "/link.tmp-0123456789ab"};
    for (const std::string& path :
         {leftoversElsewhere[0], leftoversElsewhere[1], keptElsewhere[0], outside}) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "bytes";
    }
    std::filesystem::create_symlink(outside, keptElsewhere[2]);
    writeManifest(".", "return { { name = 'Application', gameId = 'Saver' }, { name = 'CheckInstance' },"
                       "         { name = 'SettingsManager' }, { name = 'HighscoreManager' },"
                       "         { name = 'PlayerManager' } }");

    SingleInstanceGuard running;
    ASSERT_FALSE(running.checkOtherInstance("Saver", "running", saves));
    std::optional<testing::AnsweringInstance> answers(std::in_place, running);
    EXPECT_EQ(runApp(), 0);
    answers.reset();
    EXPECT_EQ(countLogged("is running"), 1);
    EXPECT_TRUE(std::filesystem::exists(leftover)) << "removed while another copy may be writing it";
    for (const std::string& path : leftoversElsewhere)
        EXPECT_TRUE(std::filesystem::exists(path)) << path << " removed while another copy may be writing it";

    running.release();
    m_log.clear();
    EXPECT_EQ(runApp(), 0);
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_EQ(countLogged("removed players.dat.tmp-0123456789ab, left in " + saves), 1);
    for (const std::string& path : kept)
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    for (const std::string& path : leftoversElsewhere) {
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
        const std::filesystem::path where(path);
        EXPECT_EQ(
            countLogged("removed " + where.filename().string() + ", left in " + where.parent_path().string()),
            1)
            << path;
    }
    for (const std::string& path : keptElsewhere)
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_TRUE(std::filesystem::is_symlink(keptElsewhere[2]));
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string());
}

// A running game with a guard of its own runtime folder and a fake clock; second starts are
// played from inside its frames.
class SecondStartTest : public ApplicationTest
{
protected:
    SecondStartTest() { SingleInstanceGuard::setRuntimeFolderOverride(utf8string(m_runtime.path())); }
    ~SecondStartTest() override { SingleInstanceGuard::setRuntimeFolderOverride(utf8string()); }

    // Runs the game named gameId until pass lastPass; beforePass runs before each pass of
    // the loop and afterPass after it, whileLoading in the loading of the component after the
    // guard. Answers the command lines the game received as message 1028.
    std::vector<std::string> runGame(const char* gameId, const char* taskManager,
                                     const std::function<void(RecordingApp&, int pass)>& beforePass,
                                     const std::function<void(RecordingApp&, int pass)>& afterPass,
                                     int lastPass, const std::function<void()>& whileLoading = {})
    {
        writeManifest(".", "return { { name = 'Application', gameId = '" + std::string(gameId) +
                               "' }, { name = 'CheckInstance' }, { name = 'GameTree' }, " + taskManager +
                               " }");
        struct Catcher : iMessageListener
        {
            void onMessage(const Message& message) override
            {
                if (auto* data = message.getDataAs<TemplateMessageData<utf8string>>())
                    if (message.getId() == 1028)
                        lines.push_back(data->value.bytes());
            }
            std::vector<std::string> lines;
        } catcher;
        runApp([&](RecordingApp& app) {
            app.setClock(m_clock);
            app.windowed = true;
            // Listening from before the guard is taken, it hears a line the game gets as it loads.
            app.onComponent = [&](RecordingApp& self, const std::string& name) {
                if (name == "CheckInstance")
                    self.addListener(&catcher);
                if (name == "GameTree" && whileLoading)
                    whileLoading();
            };
            app.onFrame = [&](RecordingApp& self, int pass) {
                beforePass(self, pass);
                const bool goesOn = self.stepLoop();
                if (afterPass)
                    afterPass(self, pass);
                if (pass == lastPass)
                    self.quit();
                return goesOn;
            };
        });
        return catcher.lines;
    }

    testing::TempFolder m_runtime;
    Testing::FakeClock m_clock;
};

TEST_F(SecondStartTest, SecondStartsReachTheRunningGameAsMessage1028)
{
    const auto lines = runGame(
        "Running", "{ name = 'TaskManager' }",
        [this](RecordingApp&, int pass) {
            if (pass == 2) {
                // The game answers as it does under a message box: it takes the line now and
                // acts on it at its next pass.
                SingleInstanceGuard::setWhileAwaitingAnswer([] { runMessageBoxWaitTask(); });
                SingleInstanceGuard second;
                EXPECT_TRUE(second.checkOtherInstance("Running", "cuvola --again",
                                                     savesFolder(m_dataHome.path(), "Running")));
                EXPECT_TRUE(second.handedOver());
                SingleInstanceGuard::setWhileAwaitingAnswer({});
            }
        },
        {}, 4);
    EXPECT_EQ(lines, std::vector<std::string>{"cuvola --again"});
}

// A player starts the game twice in quick succession on a slow machine: the second start comes
// while the first still loads, here held in the loading of the component after its guard. It
// hears at once that its line was taken, while the game's thread is held and never looks at
// the socket, and the game gets the line as message 1028 as it loads on.
TEST_F(SecondStartTest, ASecondStartWhileTheGameStillLoadsIsAnsweredAndReachesIt)
{
    int secondStarts = 0;
    bool met = false;
    SingleInstanceGuard::Handover handover = SingleInstanceGuard::Handover::Unreached;
    const auto lines = runGame(
        "Loading", "{ name = 'TaskManager' }", [](RecordingApp&, int) {}, {}, 2, [&] {
            ++secondStarts;
            // On a thread of its own, with its wait bounded by the steady clock: it ends,
            // answered or not, while the game waits for it here.
            std::thread second([&] {
                SingleInstanceGuard guard;
                met = guard.checkOtherInstance("Loading", "cuvola --early",
                                               savesFolder(m_dataHome.path(), "Loading"));
                handover = guard.getHandover();
            });
            second.join();
        });
    EXPECT_EQ(secondStarts, 1);
    EXPECT_TRUE(met);
    EXPECT_EQ(handover, SingleInstanceGuard::Handover::Delivered)
        << "handover " << static_cast<int>(handover) << ": the loading game did not answer";
    EXPECT_EQ(lines, std::vector<std::string>{"cuvola --early"});
}

TEST_F(SecondStartTest, SlowAndSilentSecondStartsDoNotHoldUpFrames)
{
    // From the second pass on, one peer sends nothing and the other one byte per frame,
    // on this same thread: a loop that waited on either would stall here.
    const std::string line = "cuvola --drip";
    int silent = -1;
    int drip = -1;
    std::size_t sent = 0;
    uint64_t connectedAt = 0;
    uint64_t silentDroppedAt = 0;
    int64_t frames = 0;
    constexpr int kPasses = 80;
    const auto lines = runGame(
        "Dripping", "{ name = 'TaskManager', maxFps = 50 }",
        [&](RecordingApp&, int pass) {
            if (pass == 2) {
                silent = testing::connectToInstance(m_runtime.path(), "Dripping");
                drip = testing::connectToInstance(m_runtime.path(), "Dripping");
                connectedAt = m_clock.current();
            } else if (drip >= 0 && sent < line.size()) {
                EXPECT_EQ(send(drip, &line[sent++], 1, MSG_NOSIGNAL), 1);
            } else if (drip >= 0) {
                close(drip);
                drip = -1;
            }
        },
        [&](RecordingApp& self, int pass) {
            if (silent >= 0 && !silentDroppedAt && testing::peerHasClosed(silent))
                silentDroppedAt = m_clock.current();
            if (pass == kPasses)
                frames = self.getTaskManager()->getFrameCount();
        },
        kPasses);
    EXPECT_EQ(lines, std::vector<std::string>{line});
    EXPECT_GE(silent, 0);
    // Every pass ran its frame, 20 ms apart on the loop's clock, and the silent peer was let
    // go after a second of it.
    EXPECT_EQ(frames, kPasses);
    EXPECT_GE(silentDroppedAt - connectedAt, SingleInstanceGuard::PeerSilenceMs);
    EXPECT_LE(silentDroppedAt - connectedAt, SingleInstanceGuard::PeerSilenceMs + 2 * 20);
    close(silent);
}

} // namespace Ovra
