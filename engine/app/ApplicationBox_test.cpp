// The game's boxes (a script's, the assertion dialog, a failed share's) on a real X server: the
// box program's process, what it holds, a quit or a kill while it is up, and quick clicks on a
// share, a click once a box has gone. Each case's game runs in a child process.
#include "app/Application.h"

#include "core/Assert.h"
#include "core/MessageBoxCodes.h"
#include "core/iMessageListener.h"
#include "input/InputHandler.h"
#include "input/InputMessages.h"
#include "input/iInputListener.h"
#include "platform/PlatformServices.h"
#include "platform/SingleInstance.h"
#include "platform/SystemServices.h"
#include "platform/sdl/BoxProgram.h"
#include "render/Renderer.h"
#include "testing/ProcessListing.h"
#include "testing/TempFolder.h"
#include "window/GameWindow.h"

#include <SDL2/SDL.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

// Xlib's macros (None, Status, Bool) after the engine's headers.
#include "testing/ApplicationOnAServer.h"
#include "testing/XClientTesting.h"

namespace Ovra {
namespace {

using testing::ApplicationOnAServerDeathTest;
using testing::QuietXErrors;
using testing::RecordingApp;
using testing::awaitGameWindow;
using testing::awaitGroupEnd;
using testing::awaitShownWindow;
using testing::countRunningInGroup;
using testing::listProcesses;
using testing::ProcessEntry;
using testing::pixelAt;
using testing::xdotool;

// The cases that click on the game skip without xdotool, said loudly, and fail without it in CI,
// which installs it. A macro: skipping ends the case's own body.
#define REQUIRE_XDOTOOL()                                                                                    \
    do {                                                                                                     \
        if (testing::findInPath("xdotool").empty()) {                                                        \
            if (std::getenv("CI"))                                                                           \
                FAIL() << "xdotool is missing; scripts/setup-deps installs it (package xdotool)";            \
            GTEST_SKIP()                                                                                     \
                << "*** xdotool is missing (apt-get install xdotool): the click test did NOT run ***";       \
        }                                                                                                    \
    } while (false)

// How long one step of the game or of its box may take before the case fails: a game's first
// pass, a click's way to the game or to the box, the box's end after OK. Steps that take a second
// took more than 20 s now and then at a load above 100.
constexpr int kStepBoundMs = 60000;

// The box program's process started by that game; 0 while there is none.
pid_t findBox(pid_t game)
{
    for (const ProcessEntry& each : listProcesses())
        if (each.parent == game && each.name == "ovra-messagebox" && each.running)
            return each.pid;
    return 0;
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

// All a pipe holds until its writers have all gone; closes it.
std::string readToEnd(int pipe)
{
    std::string all;
    char bytes[256];
    ssize_t n = 0;
    while ((n = ::read(pipe, bytes, sizeof bytes)) > 0)
        all.append(bytes, static_cast<std::size_t>(n));
    ::close(pipe);
    return all;
}

// One click on a box's OK (the middle of its foot), once the box has drawn its button there: it
// differs from the box's ground at its corner. False when it never did within the step's bound.
bool clickOK(Display* display, const std::string& server, Window box)
{
    XWindowAttributes boxAt;
    if (!XGetWindowAttributes(display, box, &boxAt))
        return false;
    const int okX = boxAt.width / 2;
    const int okY = boxAt.height - 30;
    bool drawn = false;
    for (int waited = 0; !drawn && waited < kStepBoundMs; waited += 20) {
        const unsigned long ground = pixelAt(display, box, 1, 1);
        const unsigned long ok = pixelAt(display, box, okX, okY);
        drawn = ground != ~0ul && ok != ~0ul && ok != ground;
        if (!drawn)
            usleep(20000);
    }
    if (!drawn)
        return false;
    Window child = 0;
    int x = 0;
    int y = 0;
    XTranslateCoordinates(display, box, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return xdotool(server, "mousemove " + std::to_string(x + okX) + " " + std::to_string(y + okY) + " click 1");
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

    // Where the clicks go: inside the game's window by its corner, clear of the box, which comes
    // up over the middle; a window of 0 when the game's never showed.
    struct ClickSpot
    {
        Window window = 0;
        int x = 0;
        int y = 0;
    };
    ClickSpot awaitClickSpot(pid_t game)
    {
        const Window window = awaitGameWindow(m_keeper, game);
        XWindowAttributes where;
        if (!window || !XGetWindowAttributes(m_keeper, window, &where))
            return {};
        return {window, where.x + 10, where.y + 10};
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

    // The box program the game started, once it runs; 0 when none came within the step's bound.
    static pid_t awaitBox(pid_t game)
    {
        for (int waited = 0; waited < kStepBoundMs; waited += 20) {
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

    // The game of a case that clicks on it, with an input handler: the game's start puts its
    // listener in (onStart, in the child), and the case goes on once a pass of the game's main
    // loop has run; false when none ran within the step's bound.
    static constexpr const char* kManifestWithInput =
        "return { { name = 'Application', gameId = 'Boxed' }, { name = 'CheckInstance' },"
        "         { name = 'SettingsManager' }, { name = 'GameTree' }, { name = 'TaskManager' },"
        "         { name = 'GameWindow', width = 320, height = 240, fullScreen = false },"
        "         { name = 'InputHandler' }, { name = 'Renderer' } }";
    bool startListeningGame(GameProcess& game, const std::function<void(RecordingApp&)>& onStart)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return false;
        game.pid = fork();
        if (game.pid == 0) {
            ::close(ready[0]);
            useServer();
            setPlatformServices(nullptr);
            const int status = runApp([&](RecordingApp& app) {
                app.realWindow = true;
                app.onStart = onStart;
                app.onFrame = [&](RecordingApp& running, int pass) {
                    const bool goOn = running.stepLoop();
                    if (pass == 1 && ::write(ready[1], "r", 1) != 1)
                        std::_Exit(4);
                    return goOn;
                };
            });
            std::_Exit(status);
        }
        ::close(ready[1]);
        pollfd readiness{ready[0], POLLIN, 0};
        const bool ran = game.pid > 0 && ::poll(&readiness, 1, kStepBoundMs) == 1;
        ::close(ready[0]);
        return ran;
    }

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
        const int status = game.waitForEnd(kStepBoundMs);
        ASSERT_NE(status, -1) << "the game still ran 60 s after the quit signal";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        const int left = awaitGroupEnd(box);
        if (left > 0)
            kill(-box, SIGKILL);
        EXPECT_EQ(left, 0) << "the box outlived the game";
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
    ASSERT_EQ(game.waitForEnd(kStepBoundMs) != -1, true) << "the killed game was not reaped in 60 s";
    const int left = awaitGroupEnd(box);
    if (left > 0)
        kill(-box, SIGKILL);
    EXPECT_EQ(left, 0) << "processes of the box outlived the killed game";
    SingleInstanceGuard next;
    EXPECT_FALSE(next.checkOtherInstance("Boxed", "next", utf8string(savesFolder())));
    EXPECT_TRUE(next.holdsGuard()) << next.getGuardFailure();
}

// A share button whose address does not open (no program to open it is found): each click the
// game's input handler delivers to it shares once, and the failure shows a box at once. The
// answers go down the pipe, a line each.
class ShareOnEachClick : public iInputListener
{
public:
    ShareOnEachClick(int pipe) : m_pipe(pipe) {}
    bool onMouseLeftUp(const MouseMessageData*) override
    {
        shellOpen(nullptr, "https://example.com/", "", "", [this](const utf8string&) {
            const int answer = showMessageBox("Sharing did not work", "Sharing", MessageBoxOk);
            answered = true;
            const std::string line = std::to_string(answer) + "\n";
            if (::write(m_pipe, line.data(), line.size()) < 0)
                std::_Exit(4);
        });
        return true;
    }
    bool answered = false;

private:
    int m_pipe;
};

// Quick clicks on a share button, all of them in the game's queues before it acts on the first
// (a busy game takes them in one pass, and its input handler holds the rest while the first one's
// box is up): one share, one box, and the clicks behind the first act on nothing once it closed.
TEST_F(ApplicationBoxTest, ClicksQueuedBeforeTheFirstShareIsActedOnShowOneBox)
{
    REQUIRE_XDOTOOL();
    writeManifest(".", kManifestWithInput);
    const std::string noOpener = *m_temp / "no-opener";
    m_temp->write("no-opener/.keep", "");
    constexpr int Clicks = 5;
    int answers[2];
    ASSERT_EQ(::pipe(answers), 0);
    // The game says it is ready for the clicks: anything it took before its first pass would
    // act on them as they came.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    GameProcess game{fork()};
    ASSERT_GE(game.pid, 0);
    if (game.pid == 0) {
        ::close(answers[0]);
        ::close(ready[0]);
        useServer();
        ::setenv("PATH", noOpener.c_str(), 1);
        setPlatformServices(nullptr);
        ShareOnEachClick share(answers[1]);
        int passesAfterBox = 0;
        const int status = runApp([&](RecordingApp& app) {
            app.realWindow = true;
            app.onStart = [&share](RecordingApp& running) {
                if (!running.getInputHandler())
                    std::_Exit(5);
                running.getInputHandler()->addGlobalListener(&share);
            };
            app.onFrame = [&](RecordingApp& running, int pass) {
                if (pass == 1) {
                    // Every click in SDL's queue before the first pass takes them.
                    if (::write(ready[1], "r", 1) != 1)
                        std::_Exit(4);
                    int queued = 0;
                    for (int waited = 0; queued < Clicks; waited += 5) {
                        if (waited > kStepBoundMs) {
                            std::fprintf(stderr, "%d of the clicks reached the game in 60 s\n", queued);
                            std::_Exit(6);
                        }
                        usleep(5000);
                        SDL_PumpEvents();
                        queued = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_MOUSEBUTTONUP, SDL_MOUSEBUTTONUP);
                    }
                }
                // The clicks behind the box act, if at all, in the pass of the box or the next.
                if (share.answered && ++passesAfterBox > 3)
                    return false;
                return running.stepLoop();
            };
        });
        std::_Exit(status);
    }
    ::close(answers[1]);
    ::close(ready[1]);
    pollfd readiness{ready[0], POLLIN, 0};
    ASSERT_EQ(::poll(&readiness, 1, kStepBoundMs), 1) << "the game did not come to its first pass in 60 s";
    ::close(ready[0]);
    Display* display = m_keeper;
    QuietXErrors quietErrors;
    const ClickSpot spot = awaitClickSpot(game.pid);
    ASSERT_TRUE(spot.window) << "the game's window never showed";
    ASSERT_TRUE(xdotool(m_server.display, "mousemove " + std::to_string(spot.x) + " " +
                                              std::to_string(spot.y) + " click --repeat " +
                                              std::to_string(Clicks) + " --delay 100 1"));
    const pid_t box = awaitBox(game.pid);
    ASSERT_GT(box, 0) << "the clicks showed no box";
    const Window boxWindow = awaitShownWindow(display, "Sharing");
    ASSERT_TRUE(boxWindow) << "the box's window never showed";
    ASSERT_TRUE(clickOK(display, m_server.display, boxWindow));
    // Until the game ends: every further box is one more share.
    int moreBoxes = 0;
    int status = -1;
    for (int waited = 0; status == -1 && waited < kStepBoundMs; waited += 20) {
        const pid_t another = findBox(game.pid);
        if (another != 0 && another != box) {
            ++moreBoxes;
            kill(-another, SIGKILL);
            while (countRunningInGroup(another) > 0)
                usleep(10000);
        }
        status = game.waitForEnd(0);
        if (status == -1)
            usleep(20000);
    }
    ASSERT_NE(status, -1) << "the game still ran 60 s after its box";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(moreBoxes, 0);
    EXPECT_EQ(readToEnd(answers[0]), std::to_string(MessageBoxResultOk) + "\n") << "the boxes' answers, a line each";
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
    REQUIRE_XDOTOOL();
    int answers[2];
    ASSERT_EQ(::pipe(answers), 0);
    GameProcess game;
    BoxOnEachClick clicks(answers[1]);
    ASSERT_TRUE(startListeningGame(game, [&clicks](RecordingApp& running) { running.addListener(&clicks); }))
        << "the game never ran a pass";
    ::close(answers[1]);
    Display* display = m_keeper;
    QuietXErrors quietErrors;

    const ClickSpot spot = awaitClickSpot(game.pid);
    const Window gameWindow = spot.window;
    ASSERT_TRUE(gameWindow) << "the game's window never showed";
    ASSERT_TRUE(xdotool(m_server.display, "mousemove " + std::to_string(spot.x) + " " + std::to_string(spot.y) +
                                              " click --repeat 5 --delay 100 1"));
    const pid_t box = awaitBox(game.pid);
    ASSERT_GT(box, 0) << "the clicks showed no box";
    // The box, drawn, belongs to the game's window.
    const Window boxWindow = awaitShownWindow(display, "Sharing");
    ASSERT_TRUE(boxWindow) << "the box's window never showed";
    Window owner = 0;
    XGetTransientForHint(display, boxWindow, &owner);
    EXPECT_EQ(owner, gameWindow) << "a window manager could keep the box under a full-screen game";

    ASSERT_TRUE(clickOK(display, m_server.display, boxWindow));
    const int stillUp = awaitGroupEnd(box);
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
    const int status = game.waitForEnd(kStepBoundMs);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(moreBoxes, 0);
    EXPECT_EQ(readToEnd(answers[0]), std::to_string(MessageBoxResultOk) + "\n") << "the boxes' answers, a line each";
}

// The player's click made with XTest (the library xdotool uses), at once: a program started for it
// would come tens of milliseconds late. False without the library or its extension.
bool clickAt(Display* display, int x, int y)
{
    using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
    using FakeButton = int (*)(Display*, unsigned int, Bool, unsigned long);
    static void* xtst = ::dlopen("libXtst.so.6", RTLD_NOW);
    if (!xtst)
        return false;
    auto motion = reinterpret_cast<FakeMotion>(::dlsym(xtst, "XTestFakeMotionEvent"));
    auto button = reinterpret_cast<FakeButton>(::dlsym(xtst, "XTestFakeButtonEvent"));
    if (!motion || !button)
        return false;
    const bool sent =
        motion(display, -1, x, y, 0) && button(display, 1, True, 0) && button(display, 1, False, 0);
    // Made once the server answers: the game's connection has the click from then on.
    XSync(display, False);
    return sent;
}

// Whether the window's unmap or destroy came to the display, which hears of its structure, within
// the step's bound.
bool awaitWindowGone(Display* display, Window window)
{
    for (int waited = 0; waited < kStepBoundMs; waited += 1) {
        XEvent event;
        while (XCheckWindowEvent(display, window, StructureNotifyMask, &event))
            if (event.type == UnmapNotify || event.type == DestroyNotify)
                return true;
        pollfd readable{ConnectionNumber(display), POLLIN, 0};
        ::poll(&readable, 1, 1);
    }
    return false;
}

// A share button that fails and a Back button side by side, as the game's input handler delivers
// their clicks: a click shows a box when the last one did not, and is a Back otherwise. What each
// did goes down the pipe, a line each.
class BoxThenBack : public iInputListener
{
public:
    explicit BoxThenBack(int pipe) : m_pipe(pipe) {}
    bool onMouseLeftUp(const MouseMessageData*) override
    {
        m_showsBox = !m_showsBox;
        std::string line = "back\n";
        if (m_showsBox)
            line = "box " + std::to_string(showMessageBox("Sharing did not work", "Sharing", MessageBoxOk)) +
                   "\n";
        if (::write(m_pipe, line.data(), line.size()) < 0)
            std::_Exit(4);
        return true;
    }

private:
    int m_pipe;
    bool m_showsBox = false;
};

// The player clicks OK, then Back on the game: at once as the box's window goes, and 50 ms after.
// The box's window gone, the click is the player's answer to the game, not to the box, and acts,
// however long the game took to see its box program end: here the box program ends only once
// the click is made, as on a machine too busy to run the game meanwhile.
TEST_F(ApplicationBoxTest, AClickMadeOnceTheBoxHasGoneActs)
{
    REQUIRE_XDOTOOL();
    writeManifest(".", kManifestWithInput);
    const std::string boxProgram = findBoxProgram();
    ASSERT_FALSE(boxProgram.empty()) << "the build made no box program";
    // The box program, held once its box has gone until the test says the click was made.
    const std::string clicked = *m_temp / "clicked";
    ASSERT_EQ(::mkfifo(clicked.c_str(), 0600), 0);
    const std::string heldBox =
        m_temp->write("held-box", "#!/bin/bash\n'" + boxProgram + "' \"$@\"\nstatus=$?\nexec 3<>'" + clicked +
                                      "'\nread -t 60 -u 3 line\nexit $status\n");
    ::chmod(heldBox.c_str(), 0700);
    // Open for both ends: the line waits there for a box program that has not opened it yet.
    const int toBox = ::open(clicked.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(toBox, 0);
    int lines[2];
    ASSERT_EQ(::pipe(lines), 0);
    GameProcess game;
    BoxThenBack buttons(lines[1]);
    ASSERT_TRUE(startListeningGame(game, [&](RecordingApp& running) {
        setBoxProgramOverride(heldBox);
        if (!running.getInputHandler())
            std::_Exit(5);
        running.getInputHandler()->addGlobalListener(&buttons);
    })) << "the game never ran a pass";
    ::close(lines[1]);
    Display* display = m_keeper;
    QuietXErrors quietErrors;
    const ClickSpot spot = awaitClickSpot(game.pid);
    ASSERT_TRUE(spot.window) << "the game's window never showed";
    const int x = spot.x;
    const int y = spot.y;

    std::string told;
    // The next line the game tells, waiting at most the step's bound; empty when none came.
    auto nextLine = [&]() {
        for (int waited = 0; told.find('\n') == std::string::npos && waited < kStepBoundMs; waited += 20) {
            pollfd readable{lines[0], POLLIN, 0};
            char bytes[64];
            if (::poll(&readable, 1, 20) == 1) {
                const ssize_t n = ::read(lines[0], bytes, sizeof bytes);
                if (n <= 0)
                    break;
                told.append(bytes, static_cast<std::size_t>(n));
            }
        }
        const std::size_t end = told.find('\n');
        if (end == std::string::npos)
            return std::string();
        const std::string line = told.substr(0, end);
        told.erase(0, end + 1);
        return line;
    };
    for (const int afterMs : {0, 50}) {
        SCOPED_TRACE("Back clicked " + std::to_string(afterMs) + " ms after the box's window went");
        ASSERT_TRUE(clickAt(display, x, y)) << "XTest is missing: libXtst.so.6 or the server's extension";
        const Window boxWindow = awaitShownWindow(display, "Sharing");
        ASSERT_TRUE(boxWindow) << "the click showed no box";
        XSelectInput(display, boxWindow, StructureNotifyMask);
        // The focus goes to the box and back to the game once it has gone, as a window manager
        // gives it: the game reads its return with the click behind it.
        XSetInputFocus(display, boxWindow, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
        ASSERT_TRUE(clickOK(display, m_server.display, boxWindow));
        ASSERT_TRUE(awaitWindowGone(display, boxWindow)) << "the box's window stayed 60 s after OK";
        XSetInputFocus(display, spot.window, RevertToPointerRoot, CurrentTime);
        if (afterMs > 0)
            usleep(afterMs * 1000);
        ASSERT_TRUE(clickAt(display, x, y));
        ASSERT_EQ(::write(toBox, "\n", 1), 1);
        EXPECT_EQ(nextLine(), "box " + std::to_string(MessageBoxResultOk));
        EXPECT_EQ(nextLine(), "back") << "the click made once the box had gone did nothing";
    }
    ASSERT_EQ(kill(game.pid, SIGTERM), 0);
    const int status = game.waitForEnd(kStepBoundMs);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ::close(lines[0]);
    ::close(toBox);
}

} // namespace
} // namespace Ovra
