// The game on a real X server that goes away in the middle of a day: the bundled game, started
// from the calendar into day 1 on an Xvfb of the test's own, loses its display once the shift
// runs, the server killed or the game's window destroyed by another program. It must save as a
// quit does, stop its audio, say why in one line and end with status 1, never abort. The
// offscreen driver has no server to lose, so each run is a fresh copy of this program pointed at
// a server the test then takes away.
#include "testing/ScriptedRunTesting.h"

#include "files/ScrambleFile.h"
#include "frontend/scenes/SceneGame.h"
#include "level/CuvLevel.h"
#include "player/CuvPlayer.h"
#include "testing/FakeClock.h"
#include "testing/ScopedHeadlessPlatform.h"
#include "testing/SpawnArguments.h"
#include "testing/TempFolder.h"
#include "testing/XvfbServer.h"

#include <SDL2/SDL_syswm.h>
#include <SDL2/SDL_video.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace Cuv {
namespace {

using namespace Cuv::Testing;

// The pipe's end the copy writes its profile's name and its window's X id to once the shift runs.
constexpr const char* ReadyFdVariable = "CUV_LOST_DISPLAY_READY_FD";

// How the display goes away, and the line the game then writes.
enum class DisplayEnd
{
    ServerKilled,
    WindowDestroyed,
};

std::string lostLine(DisplayEnd end)
{
    return std::string("The display was lost (") +
           (end == DisplayEnd::ServerKilled ? "X server connection closed"
                                            : "the game window was destroyed") +
           "): progress saved, the game ends";
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The day's start leaves its mark on the profile: the opening animation is seen.
constexpr const char* DayStartMark = "_dayStart_1_1_1";

struct LostDisplayRun
{
    int status = -1;           // the exit status, when it exited
    int signal = 0;            // the signal that ended it, when one did
    std::string readyProgress; // the profile the copy played, once its day's start was marked
    std::string log;           // its standard error
};

// Another client destroying the window, as a window manager's or a user's tool can.
bool destroyWindow(const std::string& xdotool, const std::string& display, const std::string& window)
{
    std::vector<std::string> args = {xdotool, "windowclose", window};
    std::vector<std::string> env = {"DISPLAY=" + display, "PATH=/usr/bin:/bin"};
    std::vector<char*> argv = Ovra::testing::spawnArray(args);
    std::vector<char*> envp = Ovra::testing::spawnArray(env);
    pid_t pid = 0;
    if (posix_spawn(&pid, xdotool.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One copy of this program playing into day 1 on a server of its own, which goes away as end
// says once the shift runs. Its folders are all below folder.
LostDisplayRun playUntilTheDisplayGoes(const std::string& xvfb, const std::string& folder, DisplayEnd end,
                                       const std::string& xdotool)
{
    LostDisplayRun run;
    Ovra::testing::XvfbServer server;
    std::string error;
    if (!server.start(xvfb, "1024x768x24", error)) {
        ADD_FAILURE() << error;
        return run;
    }
    for (const char* sub : {"home", "data", "config", "runtime"})
        std::filesystem::create_directories(folder + "/" + sub);
    std::filesystem::permissions(folder + "/runtime", std::filesystem::perms::owner_all);
    int ready[2];
    if (::pipe(ready) != 0) {
        ADD_FAILURE() << "no pipe";
        return run;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        static const char* const replaced[] = {"DISPLAY=", "SDL_VIDEODRIVER=", "ALSOFT_DRIVERS=", "GTEST_",
                                               "ASAN_OPTIONS=", "HOME=", "XDG_"};
        bool keep = true;
        for (const char* prefix : replaced)
            keep = keep && entry.rfind(prefix, 0) != 0;
        if (keep)
            env.push_back(entry);
    }
    env.push_back("DISPLAY=" + server.display);
    env.push_back("SDL_VIDEODRIVER=x11");
    env.push_back("ALSOFT_DRIVERS=null");
    env.push_back("HOME=" + folder + "/home");
    env.push_back("XDG_DATA_HOME=" + folder + "/data");
    env.push_back("XDG_CONFIG_HOME=" + folder + "/config");
    env.push_back("XDG_RUNTIME_DIR=" + folder + "/runtime");
    env.push_back(std::string(ReadyFdVariable) + "=" + std::to_string(ready[1]));
    // The X server's GL driver holds allocations the leak suppressions do not name.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
    std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=LostDisplayRun.DISABLED_DayUntilTheDisplayGoes",
                                     "--gtest_also_run_disabled_tests"};
    std::vector<char*> argv = Ovra::testing::spawnArray(args);
    std::vector<char*> envp = Ovra::testing::spawnArray(env);
    const std::string logPath = folder + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    if (spawned != 0) {
        ::close(ready[0]);
        ADD_FAILURE() << "the copy could not start";
        return run;
    }
    // The name and the window arrive once the shift runs; a copy that ends first closes the pipe.
    // Bounds far past a loaded machine's (or the sanitizers') delay: a copy that has not reached
    // the shift in five minutes, or still runs a minute after its display went, waits for ever.
    std::string line;
    char c = 0;
    pollfd readable{ready[0], POLLIN, 0};
    bool cameLate = false;
    while (!(cameLate = ::poll(&readable, 1, 300000) != 1) && ::read(ready[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(ready[0]);
    const size_t space = line.rfind(' ');
    run.readyProgress = line.substr(0, space == std::string::npos ? 0 : space);
    if (cameLate)
        ADD_FAILURE() << "the copy did not reach the running shift in five minutes";
    else if (end == DisplayEnd::WindowDestroyed && space != std::string::npos)
        EXPECT_TRUE(destroyWindow(xdotool, server.display, line.substr(space + 1)));
    else
        server.kill(SIGKILL);
    int status = 0;
    pid_t ended = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!cameLate && (ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        ::usleep(20000);
    if (ended != pid) {
        if (!cameLate)
            ADD_FAILURE() << "the copy still ran a minute after its display went";
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    if (WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    run.log = readFile(logPath);
    return run;
}

TEST(LostDisplayRun, KilledServerOrDestroyedWindowMidDaySavesStopsAndEndsWithOneLine)
{
    const std::string xvfb = Ovra::testing::findInPath("Xvfb");
    const std::string xdotool = Ovra::testing::findInPath("xdotool");
    for (const auto& [tool, package] : {std::pair{xvfb, "xvfb"}, std::pair{xdotool, "xdotool"}}) {
        if (!tool.empty())
            continue;
        if (std::getenv("CI"))
            FAIL() << package << " is missing; scripts/setup-deps installs it";
        GTEST_SKIP() << "*** " << package << " is missing (apt-get install " << package
                     << "): the lost display test did NOT run ***";
    }
    Ovra::testing::TempFolder temp;
    // A few runs of each: the abort this guards against came in about a quarter of the runs. The
    // sanitizer build plays several times slower and checks other things: one run there.
#if defined(__SANITIZE_ADDRESS__)
    const std::pair<DisplayEnd, int> ends[] = {{DisplayEnd::ServerKilled, 1},
                                               {DisplayEnd::WindowDestroyed, 1}};
#else
    const std::pair<DisplayEnd, int> ends[] = {{DisplayEnd::ServerKilled, 3},
                                               {DisplayEnd::WindowDestroyed, 2}};
#endif
    for (const auto& [end, runs] : ends) {
        for (int i = 0; i < runs; ++i) {
            const std::string folder =
                temp / ("run" + std::to_string(static_cast<int>(end)) + std::to_string(i));
            const LostDisplayRun run = playUntilTheDisplayGoes(xvfb, folder, end, xdotool);
            SCOPED_TRACE("run " + std::to_string(i) + " ending with: " + lostLine(end) + ", its log:\n" +
                         run.log);
            ASSERT_FALSE(run.readyProgress.empty()) << "the copy never reached the running shift";
            EXPECT_EQ(run.signal, 0);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.log.find("crash:"), std::string::npos);
            // Ours, and none of Xlib's own ("XIO: fatal IO error", "X connection to :1 broken").
            std::istringstream lines(run.log);
            std::vector<std::string> about;
            for (std::string line; std::getline(lines, line);)
                if (line.find("isplay") != std::string::npos || line.find("XIO") != std::string::npos ||
                    line.find("X connection") != std::string::npos)
                    about.push_back(line);
            EXPECT_EQ(about, std::vector<std::string>{lostLine(end)});
            // Saved as a quit saves: a next start finds the last session ended in order.
            const std::string settings = readFile(folder + "/config/Software/Quorvane/Games/Cuvola/.values");
            EXPECT_NE(settings.find("shutdowncorrect=boolean:true"), std::string::npos) << settings;
            // The players file holds the profile as the day started; the start's own save of the
            // new profile came before the day and has no mark of it.
            const std::string plain = folder + "/players.txt";
            std::filesystem::copy_file(folder + "/data/Quorvane/Games/Cuvola/players.dat", plain);
            ASSERT_TRUE(Ovra::scrambleFileInPlace(plain));
            const std::string players = readFile(plain);
            EXPECT_NE(players.find("currentPlayer = \"" + run.readyProgress + "\""), std::string::npos)
                << players;
            EXPECT_NE(players.find(std::string("\"") + DayStartMark + "\""), std::string::npos) << players;
        }
    }
}

// Run only by the case above, in a copy of this program on a server of its own.
TEST(LostDisplayRun, DISABLED_DayUntilTheDisplayGoes)
{
    const char* readyFd = std::getenv(ReadyFdVariable);
    ASSERT_NE(readyFd, nullptr) << "run by KilledServerOrDestroyedWindowMidDaySavesStopsAndEndsWithOneLine";
    const int ready = std::atoi(readyFd);
    Ovra::ScopedHeadlessPlatform platform;
    Ovra::Testing::FakeClock clock;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const RunOutcome outcome = runBundledGame(runtime, clock, INT_MAX, [&](ScriptedCuvApp& app) {
        const RunView run(app);
        auto game = [run] { return dynamic_cast<SceneGame*>(run.current()); };
        auto level = [game]() -> CuvLevel* { return game() ? game()->getLevel() : nullptr; };
        return std::vector<Step>{
            {"the calendar's first question",
             [run] { return run.currentIs("calendar") && run.shownDialog("NEW_PLAYER"); },
             [run] { clickAt(run.partOf("NEW_PLAYER", "BUTTON_NO")); }},
            {"the first day", [run] { return run.currentIs("calendar") && run.current()->getDialogs().empty(); },
             [run] {
                 Ovra::GameNode* first = run.partOf("day1_1");
                 clickAt(first ? first->findChild("play", true) : nullptr);
             }},
            {"the game scene with its level", [run, level] { return run.currentIs("game") && level(); },
             [level, &app] {
                 if (level()->getShiftState() == CuvLevel::ShiftNew) {
                     Ovra::LuaVar ignored;
                     app.getLuaState()->runString("level:startGame()", ignored);
                 }
             }},
            {"the shift running",
             [level] { return level() && level()->getShiftState() == CuvLevel::ShiftRunning; },
             [ready] {
                 const auto* player = dynamic_cast<CuvPlayer*>(Player::getCurrent());
                 ASSERT_TRUE(player);
                 ASSERT_EQ(player->seenAnimations.count(DayStartMark), 1u);
                 // The game window is the one its GL context is current on.
                 SDL_SysWMinfo info;
                 SDL_VERSION(&info.version);
                 SDL_Window* window = SDL_GL_GetCurrentWindow();
                 ASSERT_TRUE(window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11);
                 const std::string line = player->getName().bytes() + " " +
                                          std::to_string(static_cast<unsigned long>(info.info.x11.window)) +
                                          "\n";
                 EXPECT_EQ(::write(ready, line.data(), line.size()), static_cast<ssize_t>(line.size()));
             }},
            // Frames go on until the killed server ends the program.
            {"the display gone", [] { return false; }, {}},
        };
    });
    ADD_FAILURE() << "the run ended by itself (status " << outcome.status << ", waiting for "
                  << outcome.failedAt << ")";
}

} // namespace
} // namespace Cuv
