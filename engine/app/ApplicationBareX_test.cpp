// The application's run on a real X server without a window manager (Xvfb of the test's own),
// each case in a child process: the game's end there is its exit status.
#include "app/Application.h"

#include "core/MessageBoxCodes.h"
#include "platform/PlatformServices.h"
#include "platform/SingleInstance.h"
#include "platform/SystemServices.h"
#include "render/Renderer.h"
#include "testing/ApplicationTestSupport.h"
#include "testing/TempFolder.h"
#include "testing/XvfbTesting.h"
#include "window/GameWindow.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Xlib's macros (None, Status, Bool) after the engine's headers.
#include <SDL2/SDL_syswm.h>

namespace Ovra {
namespace {

using testing::ApplicationTest;
using testing::RecordingApp;

class ApplicationOnAServerDeathTest : public ApplicationTest
{
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        OVRA_START_XVFB(m_server, "400x300x24");
    }

    // In the child: the game's window on the server.
    void useServer()
    {
        ::setenv("DISPLAY", m_server.display.c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
    }

    testing::XvfbServer m_server;
};

// Another program destroying the game's window once the game has saved at its quit (a window
// manager's frame closed, a session ending): the closing's requests on the window end nothing,
// and the game ends as a quit does, not as on a lost display.
TEST_F(ApplicationOnAServerDeathTest, AWindowDestroyedAfterTheSaveEndsTheGameAsAQuitDoes)
{
    writeManifest(".", "return { { name = 'SettingsManager' },"
                       "         { name = 'GameWindow', width = 320, height = 240, fullScreen = false },"
                       "         { name = 'Renderer' } }");
    const auto destroyAfterTheSave = [this](RecordingApp& app) {
        app.realWindow = true;
        app.maxPasses = 3;
        app.beforeShutdown = [this](RecordingApp& running) {
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            auto* window = static_cast<SDL_Window*>(running.getWindow()->getNativeWindow());
            Display* other = XOpenDisplay(nullptr);
            if (countPhase("saveState") != 1 || !other || !SDL_GetWindowWMInfo(window, &info) ||
                info.subsystem != SDL_SYSWM_X11)
                std::_Exit(2);
            XDestroyWindow(other, info.info.x11.window);
            XSync(other, False);
            XCloseDisplay(other);
            // A request of the closing on the window, as some drivers make when the renderer
            // lets go of its context, and its answer read.
            running.getWindow()->setTitle("Closing");
            XSync(info.info.x11.display, False);
        };
    };
    EXPECT_EXIT(
        {
            useServer();
            const int status = runApp(destroyAfterTheSave);
            for (const std::string& line : m_log)
                std::fprintf(stderr, "%s\n", line.c_str());
            std::_Exit(status == 0 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "destroyed the game window as the game closed it; the closing goes on");
}


// A process as /proc tells it: its parent, its group, whether it still runs (not a zombie
// nobody reaped).
struct ProcessEntry
{
    pid_t pid = 0;
    std::string name;
    pid_t parent = 0;
    pid_t group = 0;
    bool running = false;
};

std::vector<ProcessEntry> listProcesses()
{
    std::vector<ProcessEntry> found;
    DIR* proc = opendir("/proc");
    if (!proc)
        return found;
    while (const dirent* entry = readdir(proc)) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t open = text.find('(');
        const std::size_t close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        ProcessEntry each;
        each.pid = pid;
        each.name = text.substr(open + 1, close - open - 1);
        std::istringstream rest(text.substr(close + 2));
        char state = 0;
        rest >> state >> each.parent >> each.group;
        each.running = state != 'Z' && state != 'X';
        found.push_back(each);
    }
    closedir(proc);
    return found;
}

// The box program's process started by that game; 0 while there is none.
pid_t findBox(pid_t game)
{
    for (const ProcessEntry& each : listProcesses())
        if (each.parent == game && each.name == "ovra-messagebox" && each.running)
            return each.pid;
    return 0;
}

// Processes of the group that still run.
int countRunningInGroup(pid_t group)
{
    int count = 0;
    for (const ProcessEntry& each : listProcesses())
        count += each.group == group && each.running ? 1 : 0;
    return count;
}

// The process's open descriptors on that folder or below it.
int countDescriptorsInto(pid_t pid, const std::string& folder)
{
    int count = 0;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* listing = opendir(fds.c_str());
    if (!listing)
        return -1;
    while (const dirent* entry = readdir(listing)) {
        char target[4096];
        const ssize_t length = readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target - 1);
        if (length > 0 && std::string(target, static_cast<std::size_t>(length)).rfind(folder, 0) == 0)
            ++count;
    }
    closedir(listing);
    return count;
}

// Waits for the child's end, at most the time given; its status, or -1 when it still runs.
int waitForEnd(pid_t child, int ms)
{
    int status = 0;
    for (int waited = 0; waited <= ms; waited += 20) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child)
            return status;
        usleep(20000);
    }
    return -1;
}

// The game of each case: a window on the test's server, its saves guarded against a second
// copy, and a box shown from the main loop's second pass, as a script's showMessageBox or a
// failed share shows one.
class ApplicationBoxTest : public ApplicationOnAServerDeathTest
{
protected:
    void SetUp() override
    {
        ApplicationOnAServerDeathTest::SetUp();
        SingleInstanceGuard::setRuntimeFolderOverride(utf8string(m_runtime.path()));
        writeManifest(".", "return { { name = 'Application', gameId = 'Boxed' }, { name = 'CheckInstance' },"
                           "         { name = 'SettingsManager' },"
                           "         { name = 'GameWindow', width = 320, height = 240, fullScreen = false },"
                           "         { name = 'Renderer' } }");
    }
    void TearDown() override
    {
        SingleInstanceGuard::setRuntimeFolderOverride(utf8string());
        ApplicationOnAServerDeathTest::TearDown();
    }

    // The game in a child process; it ends 0 once it saved and ended as a quit does, right
    // after the box, the box answering Cancel (closed).
    pid_t startGame()
    {
        const pid_t child = fork();
        if (child != 0)
            return child;
        useServer();
        setPlatformServices(nullptr); // chosen anew, on the server
        int answer = 0;
        int passesAfterBox = -1;
        const int status = runApp([&](RecordingApp& app) {
            app.realWindow = true;
            app.onFrame = [&](RecordingApp& running, int pass) {
                if (passesAfterBox >= 0)
                    ++passesAfterBox;
                if (pass == 2) {
                    answer = showMessageBox("Sharing did not work", "Sharing", MessageBoxOk);
                    passesAfterBox = 0;
                }
                // Never ended but by the quit.
                return running.stepLoop();
            };
        });
        const bool asAQuit =
            status == 0 && countPhase("saveState") == 1 && answer == MessageBoxResultCancel && passesAfterBox == 0;
        if (!asAQuit) {
            std::fprintf(stderr, "status %d, saved %d times, box answered %d, %d passes after the box\n", status,
                         countPhase("saveState"), answer, passesAfterBox);
            for (const std::string& line : m_log)
                std::fprintf(stderr, "%s\n", line.c_str());
        }
        std::_Exit(asAQuit ? 0 : 3);
    }

    // The box program the game started, once it runs; 0 when none came within 20 s.
    static pid_t awaitBox(pid_t game)
    {
        for (int waited = 0; waited < 20000; waited += 20) {
            if (const pid_t box = findBox(game))
                return box;
            usleep(20000);
        }
        return 0;
    }

    // Ends whatever a failed case left running.
    static void endAll(pid_t game, pid_t box)
    {
        if (box > 0)
            kill(-box, SIGKILL);
        kill(game, SIGKILL);
        waitpid(game, nullptr, 0);
    }

    std::string savesFolder() const
    {
        return std::filesystem::weakly_canonical(m_dataHome.path() + "/Quorvane/Games/Boxed").string();
    }

    testing::TempFolder m_runtime;
};

// A quit signal (a logout, kill) while the box is up closes the box and ends the game as a
// quit does, saved, with status 0, at the pass the box was shown in; nothing of the box stays.
TEST_F(ApplicationBoxTest, AQuitSignalClosesTheBoxAndEndsTheGameAsAQuitDoes)
{
    const pid_t game = startGame();
    ASSERT_GT(game, 0);
    const pid_t box = awaitBox(game);
    if (box == 0)
        endAll(game, 0);
    ASSERT_GT(box, 0) << "the game showed no box";
    ASSERT_GT(countDescriptorsInto(game, savesFolder()), 0) << "the game holds no guard of its saves";
    EXPECT_EQ(countDescriptorsInto(box, savesFolder()), 0) << "the box holds the saves' lock";
    ASSERT_EQ(kill(game, SIGTERM), 0);
    // Generous for a loaded machine; the game needs a few looks at the box.
    const int status = waitForEnd(game, 15000);
    if (status == -1)
        endAll(game, box);
    ASSERT_NE(status, -1) << "the game still ran 15 s after the quit signal";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(countRunningInGroup(box), 0) << "the box outlived the game";
}

// The game killed outright while its box is up: the box goes with it, and nothing holds the
// saves' lock, so the next start is the game.
TEST_F(ApplicationBoxTest, ABoxDiesWithAKilledGameAndHoldsNothingOfIt)
{
    const pid_t game = startGame();
    ASSERT_GT(game, 0);
    const pid_t box = awaitBox(game);
    if (box == 0)
        endAll(game, 0);
    ASSERT_GT(box, 0) << "the game showed no box";
    ASSERT_GT(countDescriptorsInto(game, savesFolder()), 0) << "the game holds no guard of its saves";
    ASSERT_EQ(kill(game, SIGKILL), 0);
    ASSERT_EQ(waitpid(game, nullptr, 0), game);
    int left = countRunningInGroup(box);
    for (int waited = 0; left > 0 && waited < 10000; waited += 20) {
        usleep(20000);
        left = countRunningInGroup(box);
    }
    if (left > 0)
        kill(-box, SIGKILL);
    EXPECT_EQ(left, 0) << "processes of the box outlived the killed game";
    SingleInstanceGuard next;
    EXPECT_FALSE(next.checkOtherInstance("Boxed", "next", utf8string(savesFolder())));
    EXPECT_TRUE(next.holdsGuard()) << next.getGuardFailure();
}

} // namespace
} // namespace Ovra
