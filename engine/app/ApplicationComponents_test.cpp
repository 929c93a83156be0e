// Tests of the manifest's components: names, keys and defaults of each entry, the filter on
// every manifest table, the order between entries, and the bundled game's own manifest.
#include "app/Application.h"

#include "app/CheatManager.h"
#include "app/DataManager.h"
#include "core/Random.h"
#include "files/SavedTables.h"
#include "input/InputHandler.h"
#include "loop/TaskManager.h"
#include "lua/LuaState.h"
#include "lua/ObjectFactory.h"
#include "media/ParticleDevice.h"
#include "media/ParticleLibrary.h"
#include "media/ParticleManager.h"
#include "media/Sound.h"
#include "media/SoundManager.h"
#include "media/SoundStream.h"
#include "platform/SingleInstance.h"
#include "render/Image.h"
#include "render/ImageData.h"
#include "render/Renderer.h"
#include "render/gl/OffscreenGLWindow.h"
#include "resources/ResourceFont.h"
#include "resources/ResourceImage.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceShader.h"
#include "saves/GameSettings.h"
#include "saves/HighScoreManager.h"
#include "saves/PlayerManager.h"
#include "scene/AbstractPainter.h"
#include "scene/Dialog.h"
#include "scene/SceneHost.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "testing/ApplicationTestSupport.h"
#include "testing/ArchiveTestSupport.h"
#include "testing/ScopedHeadlessPlatform.h"
#include "window/GameWindow.h"

#include <SDL2/SDL_events.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace Ovra {
namespace {

using testing::ApplicationTest;
using testing::Phases;
using testing::RecordingApp;

// The game's filter: development-only tables are refused.
bool refuseDevOnly(const LuaVar& description)
{
    // Goes by Lua truth: a table without the key is accepted, while `onlyDev = true` and `onlyDev
    // = 1` are both refused.
    return !LuaVar(description["onlyDev"]).toBool();
}

// Names are compared byte for byte with their length. 'HighScoreManager' differs from the row
// "HighscoreManager" in one capital, and 'Application\0' is one byte longer than "Application", so
// neither matches and neither has an effect.
TEST_F(ApplicationTest, EveryNameOfTheVocabularyMatchesOnlyItsExactBytes)
{
    // Three kinds of entry are mixed here: names with a row and no action, names that create
    // something, and near misses or nameless tables. The near misses carry a gameId, so a wrong
    // match would show in the id.
    writeManifest(
        ".", "return {"
             "  { name = 'AppStartCursor' }, { name = 'BetaMetrics' }, { name = 'DebugMenu' },"
             "  { name = 'ComponentMover' }, { name = 'Log' }, { name = 'PhysicsManager' },"
             "  { name = 'iCloud' },"
             "  { name = 'AnimTree' }, { name = 'SceneManager' }, { name = 'activateScene' },"
             "  { name = 'SoundManager' }, { name = 'ParticleManager' },"
             "  { name = 'HighScoreManager' }, { name = 'application', gameId = 'lower' },"
             "  { name = 'Application\\0', gameId = 'zero' }, { name = ' Application', gameId = 'blank' },"
             "  { name = 12 }, { gameId = 'nameless' }, { name = 'Whatever' } }");
    // Copied out of the lambda because the application is gone once runApp returns. Both start
    // with values the checks below refuse, so a run that never reached onStart fails too.
    utf8string gameId;
    bool noScores = false;
    const int status = runApp([&](RecordingApp& app) {
        app.onStart = [&](RecordingApp& self) {
            gameId = self.getGameId();
            noScores = !self.getHighScoreManager();
        };
    });
    EXPECT_EQ(status, 0);
    // The id from before any Application entry. An accepted entry without a gameId would have made
    // it empty instead.
    EXPECT_EQ(gameId, "<untitled>");
    EXPECT_TRUE(noScores);
    // Every component of the vocabulary is built: none is mentioned as skipped.
    EXPECT_EQ(countLogged("Manifest component"), 0);
}

// The order of entries matters: SettingsManager publishes the settings table, the Lua entry's
// script changes it, and SoundManager then copies the volumes. With the sound entry ahead of the
// script it would take the old values.
TEST_F(ApplicationTest, SoundManagerTakesTheSavedVolumesAndRunsBetweenRenderAndPurge)
{
    // The two volumes differ, so a mix-up of music and sound would be noticed.
    writeData("tweak.lua", "qvf.settings.musicvolume = 0.25\nqvf.settings.soundvolume = 0.5");
    writeManifest(".",
                  "return { { name = 'Application', gameId = 'SoundTest' }, { name = 'SettingsManager' },"
                  "  { name = 'Lua', files = { { file = 'tweak.lua' } } }, { name = 'SoundManager' },"
                  "  { name = 'GameTree' }, { name = 'TaskManager' }, { name = 'PlayerManager' } }");
    // Holds names and not tasks, since the list is compared after the application has gone.
    std::vector<std::string> tasks;
    bool started = false;
    runApp(
        [&](RecordingApp& app) {
            app.onStart = [&](RecordingApp& self) {
                started = true;
                const std::shared_ptr<SoundManager> sound = self.getSoundManager();
                ASSERT_TRUE(sound);
                EXPECT_FLOAT_EQ(sound->getMusicVolume(), 0.25f);
                EXPECT_FLOAT_EQ(sound->getSoundVolume(), 0.5f);
                // The entry itself registers no listener, so this shows that the later connecting
                // step did.
                EXPECT_TRUE(self.hasListener(sound.get()));
                for (const auto& task : self.getTaskManager()->getTasks())
                    tasks.push_back(task->getName().bytes());
                // The OpenAL kit, on the null driver the tests run with, and the globals in place.
                EXPECT_TRUE(soundAvailable());
                EXPECT_TRUE(self.lua("return type(loopSound) == 'function' and type(stopLoop) == 'function'"
                                     " and type(stopAllLoops) == 'function'"
                                     " and type(setStreamVolumeTimed) == 'function'")
                                .toBool());
                // The manifest has no ResourceManager entry and no music plays, so these calls run
                // with nothing to find or to fade.
                self.lua(
                    "loopSound('NOTHING') stopLoop('NOTHING') stopAllLoops() setStreamVolumeTimed(1, 10)");
                self.quit();
            };
        },
        [](RecordingApp& app) { EXPECT_EQ(app.getSoundManager(), nullptr); });
    EXPECT_TRUE(started);
    // The order comes from how the components are connected, not from the manifest, where
    // SoundManager stands before TaskManager. Sound runs after the update and before the purge.
    EXPECT_EQ(tasks, (std::vector<std::string>{"UpdateTask", "SoundManager", "PurgeTask", "PlayerManager"}));
    // The log says which back end and device play.
    EXPECT_EQ(countLogged("OpenAL: OpenAL Soft"), 1);
    // The name OpenAL Soft gives the device of its null back end, so the test needs no sound
    // hardware.
    EXPECT_EQ(countLogged("device \"No Output\""), 1);
}

// Written on the audio thread and read on the main thread, hence atomic. These are globals because
// the mark's destructor has no other way to report.
std::atomic<bool> g_streamThreadEnded{false};
std::atomic<int> g_streamFills{0};

// Made on the audio kit's stream thread by its first fill; gone when that thread ends.
struct StreamThreadEndMark
{
    // Runs as the thread that owns the mark ends, because the mark is thread_local. That makes the
    // end of a thread visible that the test has no handle for.
    ~StreamThreadEndMark() { g_streamThreadEnded = true; }
    // Does nothing itself; it gives the fill a real use of the mark.
    void touch() {}
};

// A lost display ends the program with _exit(), without the components' destructors: what
// was read is saved as a quit saves it, the audio kit's stream thread has ended (nothing of the
// engine may still be inside the audio library as the process goes), and the answer says
// whether there was anything to save, for the line the end writes.
TEST_F(ApplicationTest, ALostDisplaySavesWhatWasReadAndStopsTheAudioThread)
{
    struct Case
    {
        const char* gameId;
        const char* components;
        // Expected twice: as the answer of runDisplayLost() and as the stored mark of an orderly
        // end.
        bool saved;
    };
    // The second case has no SettingsManager entry, so there are no settings to save. Each case
    // has a game id of its own, since the registry path is made from it and a record of the first
    // must not answer for the second.
    const Case cases[] = {
        {"LostWithSettings", "{ name = 'SettingsManager' }, { name = 'SoundManager' }", true},
        {"LostBeforeTheSaves", "{ name = 'SoundManager' }", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gameId);
        writeManifest(".", std::string("return { { name = 'Application', gameId = '") + c.gameId + "' }, " +
                               c.components + " }");
        // Reset for each case: the first one leaves the flag true and the count above zero, which
        // would end the wait too early and fail the check that the thread still runs.
        g_streamThreadEnded = false;
        g_streamFills = 0;
        runApp([&](RecordingApp& app) {
            app.onStart = [&](RecordingApp& self) {
                // Taken from the running manager, so the stream made here is fed by the same kit
                // that the lost-display path has to stop.
                const std::shared_ptr<iAudioKit> kit = SoundManager::runningKit();
                ASSERT_TRUE(kit);
                const iAudioKit::Stream stream =
                    kit->createUserStream(1, 22050, 4096, [](void* buffer, int bytes) {
                        // Comes into being at the first fill on this thread and lasts until the
                        // thread ends; later fills find the same one.
                        thread_local StreamThreadEndMark mark;
                        mark.touch();
                        std::memset(buffer, 0, static_cast<size_t>(bytes));
                        // Counted last, so a count above zero tells the main thread that the mark
                        // already exists.
                        ++g_streamFills;
                    });
                ASSERT_NE(stream, 0u);
                ASSERT_GE(kit->playStream(stream), 0);
                // Bounds the wait at 30 seconds, on a clock that does not jump when the system
                // time is set. A stream that is never filled then fails the test instead of
                // hanging it.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (g_streamFills == 0 && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ASSERT_GT(g_streamFills.load(), 0);
                // The thread must still be running here, otherwise the check after
                // runDisplayLost() would prove nothing.
                ASSERT_FALSE(g_streamThreadEnded);

                EXPECT_EQ(self.runDisplayLost(), c.saved);
                EXPECT_TRUE(g_streamThreadEnded);
                // Saved as a quit saves: the next start finds the session ended in order.
                LuaState state;
                // A Lua state of the test's own, so the value comes from what was stored and not
                // from the running application's tables.
                LuaVar stored(&state);
                loadTableFromRegistry(stored, makeRegistryPath(c.gameId), RegistryRoot::CurrentUser);
                // Compares with the boolean true, so a missing key counts as not saved.
                EXPECT_EQ(LuaVar(stored["shutdowncorrect"]) == true, c.saved);
                self.quit();
            };
        });
    }
}

// Settings a script spoiled reach the sound manager held to 0..1: a NaN volume gives the
// default instead of silence.
TEST_F(ApplicationTest, SoundManagerTakesTheSavedVolumesHeldToTheirRange)
{
    // 1e308 is far above the range and does not even fit a float; it is held to 1. In Lua 0/0 is
    // NaN, which no comparison can bring into a range, so it needs the default.
    writeData("tweak.lua", "qvf.settings.musicvolume = 1e308\nqvf.settings.soundvolume = 0/0");
    writeManifest(".",
                  "return { { name = 'Application', gameId = 'SoundTest' }, { name = 'SettingsManager' },"
                  "  { name = 'Lua', files = { { file = 'tweak.lua' } } }, { name = 'SoundManager' } }");
    // Checks inside onStart are silent if onStart never runs; this flag, tested after the run,
    // rules that out.
    bool started = false;
    runApp([&](RecordingApp& app) {
        app.onStart = [&](RecordingApp& self) {
            started = true;
            const std::shared_ptr<SoundManager> sound = self.getSoundManager();
            ASSERT_TRUE(sound);
            EXPECT_FLOAT_EQ(sound->getMusicVolume(), 1.0f);
            EXPECT_FLOAT_EQ(sound->getSoundVolume(), 1.0f);
            self.quit();
        };
    });
    EXPECT_TRUE(started);
}

// An entry without keys still writes its fields. The id becomes empty rather than staying
// "<untitled>", and the two Lua globals are set to nil.
TEST_F(ApplicationTest, ApplicationEntryWithoutKeysTakesTheDefaults)
{
    writeManifest(".",
                  "return { { name = 'Application', suppressAssert = 'yes', widescreenContent = false } }");
    runApp([](RecordingApp& app) {
        app.onStart = [](RecordingApp& self) {
            EXPECT_EQ(self.getGameId(), "");
            EXPECT_FALSE(self.isWidescreenContent());
            // Not a boolean: the switch keeps its default.
            EXPECT_FALSE(self.isSuppressAssert());
            // The missing language leaves the global nil, and getLanguage() then answers with its
            // own default.
            EXPECT_TRUE(self.lua("return isIPhone == nil and language == nil").toBool());
            EXPECT_EQ(getLanguage(), "English");
        };
    });
}

// The seed is cut to a whole number and split: bits 0 to 31 give the low part, bits 32 to 47 the
// high part. For 2^33 + 5 the low part is 5 and the high part 2^33 / 2^32 = 2. For -1 every bit is
// set, so both parts are -1.
TEST_F(ApplicationTest, RandomSeedsFromItsSeedTableOrFromTheClock)
{
    struct Case
    {
        const char* entry;
        int32_t low;
        int16_t high;
        // False where the clock must be used: no seed, a seed of false, or a seed table the filter
        // refuses.
        bool seeded;
    };
    // 7.9 is cut to 7, not rounded to 8. For 2^48 + 3 the shift by 32 leaves 65536, whose lower 16
    // bits are 0, so just the 3 survives.
    const Case cases[] = {
        {"{ name = 'Random', seed = { value = 2^33 + 5 } }", 5, 2, true},
        {"{ name = 'Random', seed = { value = 7.9 } }", 7, 0, true},
        {"{ name = 'Random', seed = { value = -1 } }", -1, -1, true},
        // Bits above 47 are dropped.
        {"{ name = 'Random', seed = { value = 2^48 + 3 } }", 3, 0, true},
        {"{ name = 'Random', seed = { value = 7, onlyDev = true } }", 7, 0, false},
        {"{ name = 'Random', seed = false }", 0, 0, false},
        {"{ name = 'Random' }", 0, 0, false},
    };
    for (const Case& c : cases) {
        writeManifest(".", std::string("return { ") + c.entry + " }");
        uint64_t state = 0;
        runApp([&](RecordingApp& app) {
            // Set before the manifest is read. It lets the Random entry itself through and refuses
            // the seed table marked onlyDev inside it.
            app.accept = refuseDevOnly;
            app.onStart = [&](RecordingApp&) { state = getGlobalRandom()->state(); };
        });
        // A clock seed cannot be foretold, so the unseeded cases check just that the refused value
        // 7 was not used. States are compared, which needs no number drawn from either generator.
        if (c.seeded)
            EXPECT_EQ(state, Random(c.low, c.high).state()) << c.entry;
        else
            EXPECT_NE(state, Random(7, 0).state()) << c.entry;
    }
}

// The same filter is asked about whole entries and about the tables in their lists: archives,
// scripts and resource lists. Each refused item really exists on disk, so its absence comes from
// the filter and not from a missing file.
TEST_F(ApplicationTest, FilterRefusesEntriesAndListEntriesAlike)
{
    writeManifest(
        ".", "return {"
             "  { name = 'Application', gameId = 'dev', onlyDev = true },"
             "  { name = 'Application', gameId = 'Filtered' },"
             "  { name = 'ArchiveManager', archives = { { id = 'extra', path = '%w/extra' },"
             "                                          { id = 'dev', path = '%w/dev', onlyDev = true } } },"
             "  { name = 'Lua', files = { { file = 'a.lua' }, { file = 'dev.lua', onlyDev = 1 } } },"
             "  { name = 'ResourceManager', sku = 5, files = { { file = 'lists/a.lua' },"
             "                                        { file = 'lists/b.lua', onlyDev = true } } },"
             "  { name = 'TaskManager', maxFps = 30, onlyDev = true } }");
    // Each script appends to `ran`, so the final text tells which scripts ran and in what order;
    // "adev" would mean the filter was passed over.
    writeData("a.lua", "ran = (ran or '') .. 'a'");
    writeData("dev.lua", "ran = (ran or '') .. 'dev'");
    // Resource lists are checked as files before they are added, so both must be there for the
    // filter to be what separates them.
    writeData("lists/a.lua", "resourceList = {}");
    writeData("lists/b.lua", "resourceList = {}");
    writeData("extra/one.txt", "1");
    writeData("dev/two.txt", "2");
    bool started = false;
    runApp([&](RecordingApp& app) {
        app.accept = refuseDevOnly;
        app.onStart = [&](RecordingApp& self) {
            started = true;
            EXPECT_EQ(self.getGameId(), "Filtered");
            EXPECT_TRUE(self.hasFile("one.txt"));
            EXPECT_FALSE(self.hasFile("two.txt"));
            EXPECT_EQ(self.lua("return ran").toString(), "a");
            ASSERT_TRUE(self.getResourceManager());
            // The manifest gives the number 5, which is taken in its text form.
            EXPECT_EQ(self.getResourceManager()->getSku(), "5");
            const OvVector<utf8string>& lists = self.getResourceManager()->getResourceListFiles();
            ASSERT_EQ(lists.size(), 1);
            EXPECT_EQ(lists[0], "lists/a.lua");
            // Here the whole entry is refused, so no task manager is made at all, rather than one
            // with default settings.
            EXPECT_FALSE(self.getTaskManager());
        };
    });
    EXPECT_TRUE(started);
    // A refusal is ordinary and leaves no error in the log.
    EXPECT_EQ(countLogged("Error"), 0);
}

// Both managers prefer the keys of their own entry and then part ways: scores fall back on the
// global HIGHSCORES_VERSION, players on the field of that name in `texts`.
TEST_F(ApplicationTest, ScoreAndPlayerVersionsFallBackOnTheirOwnGlobals)
{
    for (const char* script : {"engine/core.lua", "engine/serialize.lua"})
        writeData(script, testing::readWhole(std::string(OVRA_SOURCE_DIR "/data/") + script));
    struct Case
    {
        const char* globals;
        const char* keys;
        const char* scoreVersion;
        const char* onlineName;
        const char* playerVersion;
    };
    // Each place holds a different value, so the result names its source: 'g' is the global, 't'
    // the field in `texts` and 'gn' the online name.
    const char* allGlobals =
        "HIGHSCORES_VERSION = 'g' GAME_HIGHSCORE_NAME = 'gn' texts = { HIGHSCORES_VERSION = 't' }";
    // Numbers are treated differently by place. In an entry's key the number 3 becomes "3", but a
    // global or a `texts` field must be a string, so the numbers 5, 6 and 7 leave the results
    // empty.
    const Case cases[] = {
        {allGlobals, "version = 'k', onlineName = 'kn'", "k", "kn", "k"},
        {allGlobals, "version = 3, onlineName = 4", "3", "4", "3"},
        {allGlobals, "", "g", "gn", "t"},
        // A key of another type is as good as absent.
        {allGlobals, "version = true, onlineName = {}", "g", "gn", "t"},
        {"HIGHSCORES_VERSION = 5 GAME_HIGHSCORE_NAME = 6 texts = { HIGHSCORES_VERSION = 7 }", "", "", "", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        // Run by the Lua entry, which stands before both managers; they read the globals while
        // they are being created.
        writeData("globals.lua", c.globals);
        writeManifest(".", std::string("return { { name = 'Application', gameId = 'Versions' },"
                                       "  { name = 'Lua', files = { { file = 'globals.lua' } } },"
                                       "  { name = 'HighscoreManager', ") +
                               c.keys + " }, { name = 'PlayerManager', " + c.keys + " } }");
        // "unset" tells a value never read from a version that really is empty, which some cases
        // expect.
        utf8string scoreVersion = "unset";
        utf8string onlineName = "unset";
        utf8string playerVersion = "unset";
        runApp([&](RecordingApp& app) {
            app.onStart = [&](RecordingApp& self) {
                ASSERT_TRUE(self.getHighScoreManager());
                ASSERT_TRUE(self.getPlayerManager());
                scoreVersion = self.getHighScoreManager()->getVersion();
                onlineName = self.getHighScoreManager()->getOnlineName();
                playerVersion = self.getPlayerManager()->getVersion();
            };
        });
        const std::string context = std::string(c.globals) + " | " + c.keys;
        EXPECT_EQ(scoreVersion, c.scoreVersion) << context;
        EXPECT_EQ(onlineName, c.onlineName) << context;
        EXPECT_EQ(playerVersion, c.playerVersion) << context;
    }
}

// The particle manager is given the renderer that exists when its own entry is handled. A renderer
// made by a later entry does not reach it, which is what the two orders show.
TEST_F(ApplicationTest, ParticleManagerMakesItsTexturesWithTheRendererMadeBeforeIt)
{
    ScopedHeadlessPlatform platform;
    writeData("fx/dot.particles", testing::readWhole(OVRA_SOURCE_DIR "/data/particles/dot.particles"));
    writeData("list.lua",
              "resourceList = { ['fx/dot.particles'] = { class = 'Pyro', id = 'dot', sections = 'fx' } }");
    // Declared outside the runs because the application is given just its address; it must outlive
    // both of them.
    OffscreenGLWindow window(64, 48, 64, 48);
    OvVector<DisplayMode> modes;
    modes.pushBack({64, 48, 1});
    window.setDisplayModes(modes);
    struct Case
    {
        const char* manifest;
        // Whether the emitter's texture can be made. The particle file itself must load in both
        // orders.
        bool textures;
    };
    const Case cases[] = {
        {"return { { name = 'Renderer' }, { name = 'ParticleManager' },"
         "  { name = 'ResourceManager', files = { { file = 'list.lua' } } } }",
         true},
        // Before the renderer: particle files load, but no texture can be made.
        {"return { { name = 'ParticleManager' }, { name = 'Renderer' },"
         "  { name = 'ResourceManager', files = { { file = 'list.lua' } } } }",
         false},
    };
    for (const Case& c : cases) {
        writeManifest(".", c.manifest);
        bool started = false;
        runApp(
            [&](RecordingApp& app) {
                app.renderWindow = &window;
                app.onStart = [&](RecordingApp& self) {
                    started = true;
                    const std::shared_ptr<ParticleManager> particles = self.getParticleManager();
                    ASSERT_TRUE(particles);
                    ASSERT_TRUE(particles->getDevice());
                    // Found by id and section, as the resource list gives them: id 'dot' in
                    // section 'fx'.
                    const std::shared_ptr<ParticleLibrary> dot =
                        self.getResourceManager()->getParticle("dot:fx");
                    ASSERT_TRUE(dot);
                    // Emitter names come from the file, so they are there with or without a
                    // renderer.
                    EXPECT_EQ(dot->getEmitterName(0), "fairy_dust");
                    EXPECT_EQ(dot->getEmitterName(1), "fairy_trail");
                    // The device names a texture by the library's path, a '#' and the picture's
                    // name. It counts as missing exactly where the renderer came too late.
                    EXPECT_EQ(particles->getDevice()->isTextureMissing(dot->getPath() + "#star_32"),
                              !c.textures);
                };
            },
            [](RecordingApp& app) { EXPECT_FALSE(app.getParticleManager()); });
        EXPECT_TRUE(started) << c.manifest;
    }
    // A texture that cannot be made must not open a message box.
    EXPECT_TRUE(platform->getShownBoxes().empty());
}

// Two runs with one manifest: first with a window, where the renderer starts and its factories are
// registered, then without, where the failed start returns before the registration and ends the
// program.
TEST_F(ApplicationTest, RendererRegistersItsResourceFactoriesOnlyWhenItStarts)
{
    ScopedHeadlessPlatform platform;
    writeManifest(".", "return { { name = 'Renderer' } }");
    OffscreenGLWindow window(64, 48, 64, 48);
    OvVector<DisplayMode> modes;
    modes.pushBack({64, 48, 1});
    window.setDisplayModes(modes);
    bool started = false;
    runApp([&](RecordingApp& app) {
        app.renderWindow = &window;
        app.onStart = [&](RecordingApp& self) {
            started = true;
            ObjectFactory& factory = *self.getObjectFactory();
            // The cast checks the class that was made, not just that something is registered under
            // the name.
            EXPECT_TRUE(std::dynamic_pointer_cast<ResourceImage>(factory.createShared(utf8string("Image"))));
            EXPECT_TRUE(
                std::dynamic_pointer_cast<ResourceShader>(factory.createShared(utf8string("Shader"))));
            EXPECT_TRUE(std::dynamic_pointer_cast<ResourceFont>(factory.createShared(utf8string("Font"))));
        };
    });
    EXPECT_TRUE(started);
    // Also sets the base for the second run, whose boxes are counted from zero.
    EXPECT_TRUE(platform->getShownBoxes().empty());

    // Without a window the renderer cannot start: told to the user, no factories, no run.
    m_phases.clear();
    // All four start as true and are expected to be false, so a callback that never runs cannot
    // pass for a success.
    bool imageKnown = true;
    bool fontKnown = true;
    bool shaderKnown = true;
    bool running = true;
    const int failed = runApp([&](RecordingApp& app) {
        // The look is taken just before the shutdown, because a failed start never reaches onStart
        // while the object factory still exists here.
        app.beforeShutdown = [&](RecordingApp& self) {
            running = self.isRunning();
            const LuaVar names = self.getObjectFactory()->getCppClassNames();
            imageKnown = LuaVar(names["Image"]).toBool();
            fontKnown = LuaVar(names["Font"]).toBool();
            shaderKnown = LuaVar(names["Shader"]).toBool();
            // Asked for on purpose although the name is unknown: it gives null and shows the
            // second of the two boxes counted below.
            EXPECT_FALSE(self.getObjectFactory()->createShared(utf8string("Image")));
        };
    });
    EXPECT_FALSE(running);
    // A failed start must show in the exit status, unlike a program that ends by request.
    EXPECT_NE(failed, 0);
    EXPECT_FALSE(imageKnown);
    EXPECT_FALSE(fontKnown);
    EXPECT_FALSE(shaderKnown);
    // The failure's box, then the one of any unregistered class name.
    ASSERT_EQ(platform->getShownBoxes().size(), 2);
    EXPECT_EQ(platform->getShownBoxes()[0].caption, "Graphics initialization failed");
    EXPECT_EQ(platform->getShownBoxes()[0].text, "No window handle. [3].");
    // rfind with position 0 tests the beginning of the text; what follows the class name is left
    // open.
    EXPECT_TRUE(platform->getShownBoxes()[1].text.bytes().rfind("Type not found: Image", 0) == 0);
    // Counts the second run alone, as the phases were cleared before it.
    EXPECT_EQ(countPhase("start"), 0);
}

TEST_F(ApplicationTest, ICloudEntryAsksForItsTextsAndChangesNothing)
{
    // A texts table that records every key it is asked for.
    writeData("texts.lua", "asked = {}\n"
                           "texts = setmetatable({}, { __index = function(_, key)\n"
                           "    asked[#asked + 1] = key\n"
                           "    if key == 'CTEXT_ENABLE_ICLOUD' then return enabled end\n"
                           "end })");
    struct Case
    {
        const char* before;
        const char* asked;
    };
    // A key with no text is asked for again with _WIN added. With the first text present, the
    // header is asked for too and, being absent, tried in both forms. Without it both forms of the
    // first key fail and the header is never asked for.
    const Case cases[] = {
        {"enabled = 'yes'", "CTEXT_ENABLE_ICLOUD CTEXT_ENABLE_ICLOUD_HEADER CTEXT_ENABLE_ICLOUD_HEADER_WIN "},
        {"enabled = nil", "CTEXT_ENABLE_ICLOUD CTEXT_ENABLE_ICLOUD_WIN "},
    };
    for (const Case& c : cases) {
        // Runs before texts.lua. The lookup function reads `enabled` each time it is called, so
        // the value is in place when the last entry asks.
        writeData("before.lua", c.before);
        // The first entry has no data manager to ask.
        writeManifest(".", "return { { name = 'iCloud' }, { name = 'Lua', files = { { file = 'before.lua' },"
                           "  { file = 'texts.lua' } } }, { name = 'iCloud' } }");
        std::string asked;
        runApp([&](RecordingApp& app) {
            app.onStart = [&](RecordingApp& self) {
                // Puts a space after each key, the last one included, which is why the expected
                // texts end with a space.
                asked = self.lua("local s = '' for _, k in ipairs(asked) do s = s .. k .. ' ' end return s")
                            .toString()
                            .bytes();
            };
        });
        EXPECT_EQ(asked, c.asked) << c.before;
    }
}

// Entries are handled strictly in turn, and each takes what exists at that moment. The first cheat
// console gets no input handler and the first handler neither window nor tree; later entries of
// the same name then replace them.
TEST_F(ApplicationTest, EntriesBeforeTheirPrerequisitesGetEmptyOnesAndLaterEntriesReplace)
{
    // The second InputHandler entry also drops the cheat console, which was registered with the
    // old handler, so a further CheatManager entry has to follow it.
    writeManifest(".", "return { { name = 'CheatManager' }, { name = 'InputHandler' },"
                       "  { name = 'PlayerManager' }, { name = 'Lua', files = { { file = 'texts.lua' } } },"
                       "  { name = 'GameTree' },"
                       "  { name = 'GameWindow', width = 320, height = 240, fullScreen = false },"
                       "  { name = 'InputHandler' }, { name = 'CheatManager' },"
                       "  { name = 'TaskManager', maxFps = 10 }, { name = 'TaskManager', maxFps = 50 },"
                       "  { name = 'GameTree' }, { name = 'GameWindow', width = 200, height = 100 } }");
    writeData("texts.lua", "texts = { HIGHSCORES_VERSION = 'late', GAME_TITLE = 'Ordered' }");
    bool started = false;
    runApp([&](RecordingApp& app) {
        app.onStart = [&](RecordingApp& self) {
            started = true;
            // The texts came after the player manager.
            ASSERT_TRUE(self.getPlayerManager());
            // Nothing goes back to fill the version in once the texts have arrived.
            EXPECT_EQ(self.getPlayerManager()->getVersion(), "");
            ASSERT_TRUE(self.getWindow());
            // The window entries stand after the Lua entry, so the title is already known to them.
            EXPECT_EQ(self.getWindow()->getTitle(), utf8string("Ordered"));
            // The second handler replaced the first; the console listens to it. A later window
            // replaces the first one under it, and the starting cursor went with it.
            ASSERT_TRUE(self.getInputHandler());
            // The last window entry hands the new window to the handler that is already there.
            // Without that the handler would keep pointing at the closed one.
            EXPECT_EQ(self.getInputHandler()->getWindow(), self.getWindow().get());
            EXPECT_EQ(self.getWindow()->getCursorRequestCount(5), 0);
            EXPECT_TRUE(self.getCheatManager());
            ASSERT_TRUE(self.getTaskManager());
            // 1000 ms / 50 = 20 ms. The replaced entry with maxFps = 10 would have given 100 ms.
            EXPECT_EQ(self.getTaskManager()->getMinFrameInterval(), 20);
            self.quit();
        };
    });
    EXPECT_TRUE(started);
}

// A stop during the manifest is an orderly request but no session: the status is 0, nothing is
// connected or saved, and the shutdown still runs once.
TEST_F(ApplicationTest, ExitAppDuringTheManifestSkipsTheRestAndSavesNothing)
{
    writeManifest(".",
                  "return { { name = 'Application', gameId = 'EarlyExit' }, { name = 'SettingsManager' },"
                  "  { name = 'Lua', files = { { file = 'stop.lua' }, { file = 'after.lua' } } },"
                  "  { name = 'GameWindow', width = 320, height = 240 } }");
    writeData("stop.lua", "qvf.exitApp()");
    // The entry itself runs to its end; the manifest stops after it.
    writeData("after.lua", "afterStop = true");
    // Starts as true, the value the check refuses, so the callback must really have run.
    bool windowMade = true;
    bool afterRan = false;
    const int status = runApp([&](RecordingApp& app) {
        // onStart is never reached when the manifest is cut short, so the state is read here,
        // before the components go.
        app.beforeShutdown = [&](RecordingApp& self) {
            windowMade = self.getWindow() != nullptr;
            afterRan = self.lua("return afterStop == true").toBool();
        };
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(windowMade);
    EXPECT_TRUE(afterRan);
    // With the connecting and saving phases left out, the settings made by the second entry are
    // never marked as ended in order.
    EXPECT_EQ(countPhase("connectComponents"), 0);
    EXPECT_EQ(countPhase("saveState"), 0);
    EXPECT_EQ(countPhase("shutdown"), 1);
    // No orderly end was recorded.
    LuaState state;
    LuaVar stored(&state);
    loadTableFromRegistry(stored, makeRegistryPath("EarlyExit"), RegistryRoot::CurrentUser);
    // Holds both when the key was never written and when it was written as false.
    EXPECT_FALSE(LuaVar(stored["shutdowncorrect"]) == true);
}

// Follows one whole session: start from the bundled data, a close request through the event queue,
// one save, and the record of an orderly end read back from the registry.
TEST_F(ApplicationTest, BundledGameRunsUntilItsWindowClosesAndSavesOnTheWay)
{
    testing::TempFolder runtime;
    // Gives the single-instance guard a runtime folder of this test's own, so a game already
    // running on the machine is not the one found there. The setting is static and outlives the
    // application, hence the second call after the run.
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string(runtime.path()));
    utf8string playersPath;
    bool started = false;
    const int status = runApp([&](RecordingApp& app) {
        app.setProgramDir(OVRA_SOURCE_DIR "/data");
        app.realWindow = true;
        // An upper limit, so a close request that is ignored ends in a failed count below and not
        // in an endless run.
        app.maxPasses = 200;
        app.onStart = [&](RecordingApp& self) {
            started = true;
            ASSERT_TRUE(self.getWindow());
            EXPECT_TRUE(self.getRenderer() && self.getRenderer()->isInitialized());
            EXPECT_TRUE(self.getInputHandler());
            EXPECT_TRUE(self.getCheatManager());
            EXPECT_TRUE(self.getTaskManager());
            EXPECT_TRUE(self.getResourceManager());
            EXPECT_TRUE(self.getHighScoreManager());
            ASSERT_TRUE(self.getPlayerManager());
            playersPath = self.getPlayerManager()->getPlayersFilePath();
            // While the game runs the mark of an orderly end is off, so a crash would leave it
            // off; the end of the test finds it on.
            EXPECT_FALSE(self.getSettings()->isShutdownCorrect());
            EXPECT_EQ(self.getWindow()->getTitle(), utf8string("Cuvola"));
            // Goes through SDL's queue as a real close would, so the normal message handling ends
            // the run.
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        };
    });
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string());
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(started);
    // Fewer frames than the limit means that the close request ended the run.
    EXPECT_LT(countPhase("frame"), 200);
    EXPECT_EQ(countPhase("saveState"), 1);
    EXPECT_EQ(countLogged("Error"), 0);
    // The path must begin with the test's own data home, so the run has not touched the players of
    // the user's real installation.
    EXPECT_EQ(playersPath.bytes().rfind(m_dataHome.path(), 0), 0u);
    EXPECT_TRUE(fileExists(playersPath));
    LuaState state;
    LuaVar stored(&state);
    loadTableFromRegistry(stored, makeRegistryPath("Cuvola"), RegistryRoot::CurrentUser);
    EXPECT_TRUE(LuaVar(stored["shutdowncorrect"]) == true);
}

// Looks up every sound by name and section in the bundled data, then starts the music, so a
// renamed or missing file is caught here and not during play.
TEST_F(ApplicationTest, BundledGameHasItsSoundsAndMusic)
{
    testing::TempFolder runtime;
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string(runtime.path()));
    bool started = false;
    runApp([&](RecordingApp& app) {
        app.setProgramDir(OVRA_SOURCE_DIR "/data");
        app.realWindow = true;
        app.maxPasses = 50;
        app.onStart = [&](RecordingApp& self) {
            started = true;
            ASSERT_TRUE(soundAvailable());
            ResourceManager& resources = *self.getResourceManager();
            std::vector<std::string> names = {"SOUND_BUTTON_CLICK", "SOUND_BUTTON_OVER", "SOUND_EVENT_BAD",
                                              "SOUND_CUSTOMER_ORDERS"};
            // Adds sound_stock_sounds1 to sound_stock_sounds9.
            for (int n = 1; n <= 9; ++n)
                names.push_back("sound_stock_sounds" + std::to_string(n));
            for (const std::string& name : names) {
                const std::shared_ptr<Sound> sound = resources.getSound(utf8string(name + ":sound"));
                ASSERT_TRUE(sound && sound->hasSample()) << name;
                // The two bounds catch a sample that loaded empty and a long recording put in
                // place of a short effect.
                EXPECT_GT(sound->getLength(), 0) << name;
                EXPECT_LT(sound->getLength(), 1000) << name;
                // A negative answer would mean that the sound could not be started.
                EXPECT_GE(sound->play(1, 0, 1, false), 0) << name;
            }
            const std::shared_ptr<SoundStream> music = resources.getStream("MUSIC_CUVOLA:music");
            ASSERT_TRUE(music);
            // The levels' music of room 1 and the fade times they switch it with.
            EXPECT_TRUE(resources.getStream("MUSIC_R1:music"));
            // Two speeds and three steps make six globals, from musicFadeOut_slow to
            // musicFadeIn_quick; each must be a number.
            for (const char* speed : {"slow", "quick"})
                for (const char* step : {"musicFadeOut_", "musicFadeDelay_", "musicFadeIn_"}) {
                    const std::string test = std::string("return type(") + step + speed + ") == 'number'";
                    EXPECT_TRUE(self.lua(test.c_str()).toBool()) << step << speed;
                }
            SoundManager& manager = *self.getSoundManager();
            // Starts the stream through the manager, so the checks below cover the path the game
            // uses and not just the loading.
            manager.playMusic(1000, 1, 700, music, 300);
            EXPECT_EQ(manager.getCurrentStream(), music);
            EXPECT_TRUE(music->hasKitStream());
            EXPECT_GE(music->getChannel(), 0);
            self.quit();
        };
    });
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string());
    EXPECT_TRUE(started);
    EXPECT_EQ(countLogged("Error"), 0);
}

// Builds each painter from its blueprint, has it paint a 200 by 120 image and keeps the centre
// pixel, which is compared after the run.
TEST_F(ApplicationTest, BundledPaintersComposeTheirBlueprintsFromTheBundledImages)
{
    testing::TempFolder runtime;
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string(runtime.path()));
    // Filled in the order of the loop below: index 0 is panel_painter, index 1 framed_painter.
    std::vector<uint32_t> centres;
    runApp([&](RecordingApp& app) {
        app.setProgramDir(OVRA_SOURCE_DIR "/data");
        app.realWindow = true;
        app.maxPasses = 50;
        app.onStart = [&](RecordingApp& self) {
            // The painters paint at the window's scale, builtFor over unit: 1 for the bundled game.
            EXPECT_EQ(hostWindow(), self.getWindow().get());
            EXPECT_EQ(hostRenderer(), self.getRenderer().get());
            EXPECT_FLOAT_EQ(AbstractPainter::windowScale(), 1.0f);
            for (const char* name : {"panel_painter", "framed_painter"}) {
                const LuaVar blueprint = self.lua((std::string("return blueprints.") + name).c_str());
                // The cast gives null if the blueprint names a class that is not a painter, and
                // the ASSERT then names the blueprint.
                const auto painter = std::dynamic_pointer_cast<AbstractPainter>(
                    self.getObjectFactory()->createShared(blueprint));
                ASSERT_TRUE(painter) << name;
                // A painter is put together from nine pieces, numbered 0 to 8; the message tells
                // which picture is missing.
                for (int i = 0; i < 9; ++i)
                    EXPECT_TRUE(painter->getPiece(i)) << name << " piece " << i;
                const std::shared_ptr<Image> image = painter->createImage(200, 120);
                ASSERT_TRUE(image) << name;
                const std::shared_ptr<ImageFrame> frame = image->getFrame(0);
                ASSERT_TRUE(painter->paint(frame)) << name;
                // Pixels may be read just between lock and unlock, so the colour is copied out
                // before the unlock.
                ASSERT_TRUE(frame->getData()->lock(Lockable::LockRead));
                // The middle of the 200 by 120 image, far from the border pieces.
                centres.push_back(*frame->pixelAddress(100, 60));
                frame->getData()->unlock();
            }
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        };
    });
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string());
    // Stops here when a painter failed earlier, because the lines below index both entries.
    ASSERT_EQ(centres.size(), 2u);
    EXPECT_EQ(centres[0], 0xFFFAF0D7u) << "the panel's card";
    // The top byte is alpha, so this asks for an opaque centre and leaves the colour open.
    EXPECT_EQ(centres[1] >> 24, 0xFFu) << "the framed picture";
    EXPECT_EQ(countLogged("Painter"), 0);
}

TEST_F(ApplicationTest, BundledPanelDialogOpensCentredWithItsPaintedBackground)
{
    testing::TempFolder runtime;
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string(runtime.path()));
    // Kept outside the callbacks because onStart creates the dialog and a later frame examines it.
    // It has to be released before the shutdown.
    SmartPtr<Dialog> panel;
    uint32_t centre = 0;
    PointF middle;
    runApp([&](RecordingApp& app) {
        app.setProgramDir(OVRA_SOURCE_DIR "/data");
        app.realWindow = true;
        app.maxPasses = 50;
        app.onStart = [&](RecordingApp& self) {
            // The scene manager registers the factory once there is one.
            self.getObjectFactory()->registerFactory("Dialog", std::make_shared<Dialog::_Factory>());
            panel = self.getDataManager()->createFrom<Dialog>("dialogs", "panel");
            ASSERT_TRUE(panel);
            // Without a scene there is nothing to hold the dialog, so it is hung directly into the
            // game tree; as the last child it comes after what is already there.
            GameNode::linkAsLastChild(panel.get(), self.getGameTree().get());
            panel->show();
        };
        app.onFrame = [&](RecordingApp& self, int pass) {
            // The frame is run first and the dialog examined afterwards, so pass 3 sees the result
            // of that pass.
            const bool going = self.stepLoop();
            // A few passes are let go by so that the dialog has been laid out and painted.
            if (pass == 3 && panel) {
                middle =
                    PointF{panel->getX() + panel->getWidth() / 2, panel->getY() + panel->getHeight() / 2};
                const std::shared_ptr<Image> image = panel->getImage();
                if (image && image->getFrame(0)->getData()->lock(Lockable::LockRead)) {
                    const std::shared_ptr<ImageFrame> frame = image->getFrame(0);
                    // Half the width and height of the frame's own rectangle, so the test does not
                    // depend on the size the blueprint gives.
                    centre = *frame->pixelAddress(frame->getRect().width / 2, frame->getRect().height / 2);
                    frame->getData()->unlock();
                }
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
            }
            return going;
        };
        // Drops the test's reference while the application and its tree still exist; otherwise the
        // dialog would outlive them.
        app.beforeShutdown = [&](RecordingApp&) { panel = SmartPtr<Dialog>(); };
    });
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string());
    EXPECT_EQ(centre, 0xFFFAF0D7u) << "the panel's card, painted at the dialog's size";
    // Position plus half the size. 512 and 384 are the middle of a 1024 by 768 area, so the dialog
    // is centred whatever its own size.
    EXPECT_FLOAT_EQ(middle.x, 512.0f);
    EXPECT_FLOAT_EQ(middle.y, 384.0f);
    EXPECT_EQ(countLogged("Painter"), 0);
}

// Needs the whole chain at work: the scene manager's factories, a scene made from Lua, the dialog
// it opens on activation, and the close request that the running scene lets through.
TEST_F(ApplicationTest, BundledGameShowsItsPanelOverASceneAndClosesOnRequest)
{
    testing::TempFolder runtime;
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string(runtime.path()));
    std::vector<std::string> tasks;
    std::string shown;
    bool panelOpen = false;
    // -1 stands for not closed yet; the first pass that finds the application stopped is stored.
    int closedAt = -1;
    runApp([&](RecordingApp& app) {
        app.setProgramDir(OVRA_SOURCE_DIR "/data");
        app.realWindow = true;
        app.maxPasses = 50;
        app.onStart = [&](RecordingApp& self) {
            for (const auto& task : self.getTaskManager()->getTasks())
                tasks.push_back(task->getName().bytes());
            // The manager's factories make objects that keep it.
            const LuaVar known = self.getObjectFactory()->getCppClassNames();
            for (const char* name : {"Dialog", "Scene", "SceneTransition"})
                EXPECT_TRUE(LuaVar(known[name]).toBool()) << name;
            const SmartPtr<Scene> made =
                self.getObjectFactory()->createAs<Scene>(self.lua("return { class = 'SceneTransition' }"));
            ASSERT_TRUE(made);
            // An object made by name through the factory must already know its manager, since the
            // description passes none.
            EXPECT_EQ(made->getSceneManager(), self.getSceneManager().get());
            // The bundled manifest names no first scene, and the game's own scenes need the
            // game's classes: a plain scene opens the bundled panel.
            self.lua("local s = qvf.createScene({ class = 'Scene', name = 'host',"
                     " onActivate = function(self) self:openDialog(self:createDialog('panel')) end })"
                     " qvf.gotoScene(s)");
        };
        app.onFrame = [&](RecordingApp& self, int pass) {
            const bool going = self.stepLoop();
            if (pass == 2) {
                const std::shared_ptr<SceneManager>& manager = self.getSceneManager();
                // Null when there is no manager or no current scene; the tests below then leave
                // `shown` empty and `panelOpen` false.
                Scene* scene = manager ? manager->getCurrentScene() : nullptr;
                // The name is noted just for a scene that is active and visible, so one still on
                // its way in does not count.
                if (scene && scene->getState() == Scene::StateActive && scene->isVisible())
                    shown = scene->getName().bytes();
                const SmartPtr<Dialog> panel = scene ? scene->findDialog("panel") : SmartPtr<Dialog>();
                // The dialog must hang directly under the scene that opened it, not elsewhere in
                // the tree.
                panelOpen = panel && panel->getParent() == scene && panel->isVisible();
                // The window's close, which a plain scene does not refuse.
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                // Pushed after this pass has been stepped, so the loop meets it on a following
                // pass.
                SDL_PushEvent(&quit);
            }
            // The second condition keeps the first such pass and stops later ones from overwriting
            // it.
            if (!self.isRunning() && closedAt < 0)
                closedAt = pass;
            return going;
        };
    });
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string());
    ASSERT_FALSE(tasks.empty());
    // The scene manager must be the first task of each frame, ahead of the update.
    EXPECT_EQ(tasks.front(), "SceneManager");
    EXPECT_EQ(shown, "host");
    EXPECT_TRUE(panelOpen);
    // The close is requested in pass 2, so an earlier end would have another cause. Less than 10,
    // well under the limit of 50 passes, shows that the request ended the run.
    EXPECT_GE(closedAt, 2);
    EXPECT_LT(closedAt, 10);
}

} // namespace
} // namespace Ovra
