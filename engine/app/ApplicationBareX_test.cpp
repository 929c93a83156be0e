// The application's run on a real X server without a window manager (Xvfb of the test's own),
// each case in a child process: the game's end there is its exit status.
#include "app/Application.h"

#include "core/Assert.h"
#include "core/MessageBoxCodes.h"
#include "core/iMessageListener.h"
#include "input/InputMessages.h"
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
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Xlib's macros (None, Status, Bool) after the engine's headers.
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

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
        // The server resets whenever its last client leaves (the hardware check's, a game's),
        // and refuses clients meanwhile: a connection of the test's own keeps it up.
        m_keeper = XOpenDisplay(m_server.display.c_str());
        ASSERT_TRUE(m_keeper) << "the test's server " << m_server.display << " takes no client";
    }
    void TearDown() override
    {
        if (m_keeper)
            XCloseDisplay(m_keeper);
        ApplicationTest::TearDown();
    }

    // In the child: the game's window on the server.
    void useServer()
    {
        ::setenv("DISPLAY", m_server.display.c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
    }

    testing::XvfbServer m_server;
    Display* m_keeper = nullptr;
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
        // Read at once: the process may end meanwhile.
        const int fd =
            ::open((std::string("/proc/") + entry->d_name + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char bytes[1024];
        const ssize_t n = ::read(fd, bytes, sizeof bytes - 1);
        ::close(fd);
        if (n <= 0)
            continue;
        const std::string text(bytes, static_cast<std::size_t>(n));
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

// The top-level window of that name on the server (a box, with no window manager); 0 when none.
Window findNamedWindow(Display* display, const char* name)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* each = nullptr;
        if (XFetchName(display, children[i], &each) && each) {
            if (std::strcmp(each, name) == 0)
                found = children[i];
            XFree(each);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// The process id the window's owner gave it (_NET_WM_PID); 0 without one.
long windowProcess(Display* display, Window window)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data && items == 1)
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

// Runs xdotool with the arguments on the server; whether it succeeded.
bool xdotool(const std::string& display, const std::string& arguments)
{
    const std::string program = testing::findInPath("xdotool");
    if (program.empty())
        return false;
    const std::string command = "DISPLAY=" + display + " " + program + " " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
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
    pid_t startGame(bool assertion = false)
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
                    // A closed assertion dialog answers Debug: the assertion refuses its operation.
                    if (assertion)
                        answer = reportAssertion("Boxed.cpp", "share", "opened", "Sharing did not work", 1)
                                     ? MessageBoxResultCancel
                                     : MessageBoxResultOk;
                    else
                        answer = showMessageBox("Sharing did not work", "Sharing", MessageBoxOk);
                    passesAfterBox = 0;
                }
                // Never ended but by the quit.
                return running.stepLoop();
            };
        });
        const bool asAQuit = status == 0 && countPhase("saveState") == 1 &&
                             answer == MessageBoxResultCancel && passesAfterBox == 0;
        if (!asAQuit) {
            std::fprintf(stderr,
                         "status %d, saved %d times, box answered %d, %d passes after the box (SDL: %s)\n",
                         status, countPhase("saveState"), answer, passesAfterBox, SDL_GetError());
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

    // The game's process as the case left it: whatever still runs of it (a failed case's)
    // ends with the case, its box first.
    struct GameProcess
    {
        pid_t pid = 0;
        bool reaped = false;
        ~GameProcess()
        {
            if (pid <= 0 || reaped)
                return;
            for (pid_t box = findBox(pid); box != 0; box = findBox(pid))
                kill(-box, SIGKILL);
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        // Waits for its end, at most the time given; its status, or -1 when it still runs.
        int waitForEnd(int ms)
        {
            int status = 0;
            for (int waited = 0; waited <= ms; waited += 20) {
                if (waitpid(pid, &status, WNOHANG) == pid) {
                    reaped = true;
                    return status;
                }
                usleep(20000);
            }
            return -1;
        }
    };

    std::string savesFolder() const
    {
        return std::filesystem::weakly_canonical(m_dataHome.path() + "/Quorvane/Games/Boxed").string();
    }

    testing::TempFolder m_runtime;
};

// A quit signal (a logout, kill) while a box is up, a script's or the assertion dialog, closes
// the box and ends the game as a quit does, saved, with status 0, at the pass the box was shown
// in; nothing of the box stays. A second start while the box is up hears the game take its
// command line.
TEST_F(ApplicationBoxTest, AQuitSignalClosesTheBoxAndEndsTheGameAsAQuitDoes)
{
    for (const bool assertion : {false, true}) {
        SCOPED_TRACE(assertion ? "the assertion dialog" : "a script's box");
        GameProcess game{startGame(assertion)};
        ASSERT_GT(game.pid, 0);
        const pid_t box = awaitBox(game.pid);
        ASSERT_GT(box, 0) << "the game showed no box";
        ASSERT_GT(countDescriptorsInto(game.pid, savesFolder()), 0) << "the game holds no guard of its saves";
        EXPECT_EQ(countDescriptorsInto(box, savesFolder()), 0) << "the box holds the saves' lock";
        SingleInstanceGuard second;
        EXPECT_TRUE(second.checkOtherInstance("Boxed", "again", utf8string(savesFolder())));
        EXPECT_TRUE(second.handedOver()) << "the game under its box did not answer a second start";
        ASSERT_EQ(kill(game.pid, SIGTERM), 0);
        // Generous for a loaded machine; the game needs a few looks at the box.
        const int status = game.waitForEnd(15000);
        ASSERT_NE(status, -1) << "the game still ran 15 s after the quit signal";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_EQ(countRunningInGroup(box), 0) << "the box outlived the game";
    }
}

// The game killed outright while its box is up: the box goes with it, and nothing holds the
// saves' lock, so the next start is the game.
TEST_F(ApplicationBoxTest, ABoxDiesWithAKilledGameAndHoldsNothingOfIt)
{
    GameProcess game{startGame()};
    ASSERT_GT(game.pid, 0);
    const pid_t box = awaitBox(game.pid);
    ASSERT_GT(box, 0) << "the game showed no box";
    ASSERT_GT(countDescriptorsInto(game.pid, savesFolder()), 0) << "the game holds no guard of its saves";
    ASSERT_EQ(kill(game.pid, SIGKILL), 0);
    ASSERT_EQ(game.waitForEnd(15000) != -1, true) << "the killed game was not reaped";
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

// What a share button does when the share fails: each click the game hears shows a box. The
// answers go down the pipe, a line each.
class BoxOnEachClick : public iMessageListener
{
public:
    explicit BoxOnEachClick(int pipe) : m_pipe(pipe) {}
    void onMessage(const Message& message) override
    {
        if (message.getId() != MsgMouseLeftUp)
            return;
        const int answer = showMessageBox("Sharing did not work", "Sharing", MessageBoxOk);
        const std::string line = std::to_string(answer) + "\n";
        if (::write(m_pipe, line.data(), line.size()) < 0)
            std::_Exit(4);
    }

private:
    int m_pipe;
};

// Quick clicks on the game, the second and later ones made while the box is up: the box
// belongs to the game's window, its OK answers the first click on it, and the clicks meant
// for it do nothing afterwards: one box, one share.
TEST_F(ApplicationBoxTest, QuickClicksShowOneBoxWhoseOKAnswersItsFirstClick)
{
    if (testing::findInPath("xdotool").empty()) {
        if (std::getenv("CI"))
            FAIL() << "xdotool is missing; scripts/setup-deps installs it (package xdotool)";
        GTEST_SKIP() << "*** xdotool is missing (apt-get install xdotool): the click test did NOT run ***";
    }
    int answers[2];
    ASSERT_EQ(::pipe(answers), 0);
    GameProcess game{fork()};
    ASSERT_GE(game.pid, 0);
    if (game.pid == 0) {
        ::close(answers[0]);
        useServer();
        setPlatformServices(nullptr);
        BoxOnEachClick clicks(answers[1]);
        const int status = runApp([&](RecordingApp& app) {
            app.realWindow = true;
            app.onStart = [&clicks](RecordingApp& running) { running.addListener(&clicks); };
        });
        std::_Exit(status);
    }
    ::close(answers[1]);
    Display* display = m_keeper;
    // A window looked at may go meanwhile (the box's, the game's first): no reason to end.
    struct QuietErrors
    {
        XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        ~QuietErrors() { XSetErrorHandler(previous); }
    } quietErrors;

    // The game's window, once it shows.
    Window gameWindow = 0;
    for (int waited = 0; !gameWindow && waited < 20000; waited += 20) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
            for (unsigned int i = 0; i < count; ++i) {
                XWindowAttributes attributes;
                if (windowProcess(display, children[i]) == game.pid &&
                    XGetWindowAttributes(display, children[i], &attributes) &&
                    attributes.map_state == IsViewable)
                    gameWindow = children[i];
            }
        if (children)
            XFree(children);
        if (!gameWindow)
            usleep(20000);
    }
    ASSERT_TRUE(gameWindow) << "the game's window never showed";
    usleep(300000); // its first passes

    XWindowAttributes where;
    ASSERT_TRUE(XGetWindowAttributes(display, gameWindow, &where));
    // Clear of the box, which comes up over the middle of the game's window.
    ASSERT_TRUE(xdotool(m_server.display, "mousemove " + std::to_string(where.x + 10) + " " +
                                              std::to_string(where.y + 10) +
                                              " click --repeat 5 --delay 100 1"));
    const pid_t box = awaitBox(game.pid);
    ASSERT_GT(box, 0) << "the clicks showed no box";
    // The box, drawn, belongs to the game's window.
    Window boxWindow = 0;
    for (int waited = 0; !boxWindow && waited < 10000; waited += 20) {
        boxWindow = findNamedWindow(display, "Sharing");
        XWindowAttributes shown;
        if (boxWindow && (!XGetWindowAttributes(display, boxWindow, &shown) || shown.map_state != IsViewable))
            boxWindow = 0;
        if (!boxWindow)
            usleep(20000);
    }
    ASSERT_TRUE(boxWindow) << "the box's window never showed";
    Window owner = 0;
    XGetTransientForHint(display, boxWindow, &owner);
    EXPECT_EQ(owner, gameWindow) << "a window manager could keep the box under a full-screen game";

    // One click on OK (the middle of the box's foot).
    usleep(300000);
    XWindowAttributes boxAt;
    ASSERT_TRUE(XGetWindowAttributes(display, boxWindow, &boxAt));
    Window child = 0;
    int x = 0;
    int y = 0;
    XTranslateCoordinates(display, boxWindow, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    ASSERT_TRUE(xdotool(m_server.display, "mousemove " + std::to_string(x + boxAt.width / 2) + " " +
                                              std::to_string(y + boxAt.height - 30) + " click 1"));
    int stillUp = countRunningInGroup(box);
    for (int waited = 0; stillUp > 0 && waited < 5000; waited += 20) {
        usleep(20000);
        stillUp = countRunningInGroup(box);
    }
    EXPECT_EQ(stillUp, 0) << "OK did not answer its first click";
    if (stillUp > 0)
        kill(-box, SIGKILL);
    // Passes of the game go by; whatever box comes up now is one more share.
    int moreBoxes = 0;
    for (int waited = 0; waited < 1500; waited += 20) {
        if (const pid_t another = findBox(game.pid)) {
            ++moreBoxes;
            kill(-another, SIGKILL);
            while (countRunningInGroup(another) > 0)
                usleep(10000);
        }
        usleep(20000);
    }
    ASSERT_EQ(kill(game.pid, SIGTERM), 0);
    const int status = game.waitForEnd(15000);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    std::string told;
    char bytes[256];
    ssize_t n = 0;
    while ((n = ::read(answers[0], bytes, sizeof bytes)) > 0)
        told.append(bytes, static_cast<std::size_t>(n));
    ::close(answers[0]);
    EXPECT_EQ(moreBoxes, 0);
    EXPECT_EQ(told, std::to_string(MessageBoxResultOk) + "\n") << "the boxes' answers, a line each";
}

} // namespace
} // namespace Ovra
