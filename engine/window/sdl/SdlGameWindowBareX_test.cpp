// The game window on a real X server without a window manager (Xvfb), where a full-screen
// request is never granted: SDL then reports the whole screen while the window keeps its size,
// until the window covers the screen itself.
// The offscreen driver cannot show this, so the test starts its own server and runs its checks
// in a fresh copy of this program pointed at it.
#include "window/sdl/SdlGameWindow.h"

#include "core/DebugLog.h"
#include "core/MessageSender.h"
#include "platform/DisplayLoss.h"
#include "platform/QuitSignals.h"
#include "platform/sdl/XDisplayWatch.h"
#include "platform/sdl/XWindowRequests.h"
#include "platform/sdl/XWindowWait.h"
#include "render/Renderer.h"
#include "render/RendererChoice.h"
#include "render/gl/GlHardwareProbe.h"
#include "testing/FakeClock.h"
#include "testing/XvfbTesting.h"
#include "window/GameWindowSetup.h"
#include "testing/SpawnArguments.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Xlib's macros (None, Status, Bool) stay out of the engine's headers above.
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>

#include "testing/StandInWindowManager.h"

extern char** environ;

namespace Ovra {
namespace {

constexpr const char* BareXReportVariable = "OVRA_BARE_X_REPORT";

// Runs this program's check case against the display; true when it ran, ended with the status
// and passed. A check still running after a minute waits for ever, and is ended.
bool runCheckIn(const std::string& display, const char* check, const std::string& report, int expectedStatus,
                std::string& error)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // The shard variables would filter the one case out of the copy's run.
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("SDL_VIDEODRIVER=", 0) == 0 ||
            entry.rfind("GTEST_", 0) == 0 || entry.rfind("ASAN_OPTIONS=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("SDL_VIDEODRIVER=x11");
    env.push_back(std::string(BareXReportVariable) + "=" + report);
    // The X server's GL driver holds allocations the leak suppressions do not name; leaks
    // are the other tests' business.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
    std::vector<std::string> args = {"/proc/self/exe", std::string("--gtest_filter=SdlGameWindowBareX.") + check,
                                     "--gtest_also_run_disabled_tests"};
    std::vector<char*> argv = Ovra::testing::spawnArray(args);
    std::vector<char*> envp = Ovra::testing::spawnArray(env);
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()) != 0) {
        error = "the check could not start";
        return false;
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    pid_t ended = 0;
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        ::usleep(20000);
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        error = "the check in the bare server never ended";
        return false;
    }
    std::ifstream in(report);
    std::string verdict;
    std::getline(in, verdict);
    if (WIFSIGNALED(status)) {
        error = "the check in the bare server was ended by signal " + std::to_string(WTERMSIG(status));
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != expectedStatus || verdict != "passed") {
        error = "the check in the bare server failed with status " + std::to_string(WEXITSTATUS(status)) +
                " (its output is above)";
        return false;
    }
    return true;
}

// Runs the check case in a copy of this program on a server of its own.
void runOnOwnServer(const char* check, int expectedStatus = 0)
{
    testing::XvfbServer server;
    OVRA_START_XVFB(server, "400x300x24");
    std::string error;
    char report[] = "/tmp/ovra-bare-x-XXXXXX";
    const int fd = ::mkstemp(report);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const bool passed = runCheckIn(server.display, check, report, expectedStatus, error);
    ::unlink(report);
    EXPECT_TRUE(passed) << error;
}

TEST(SdlGameWindowBareX, FullScreenTheServerDidNotGrantKeepsTheGameInTheWindow)
{
    runOnOwnServer("DISABLED_LayoutFollowsTheRealDrawable");
}

// Any X client can send the window drag-and-drop messages, and SDL crashed on an offered type
// the server never made (it asks for the type's name and compares the missing answer). The
// window advertises no drops until it takes files, and neither way does such a message end it.
TEST(SdlGameWindowBareX, DragMessagesOfAnyClientLeaveTheWindowRunning)
{
    runOnOwnServer("DISABLED_DragMessagesOnTheRealServer");
}

// Another program destroying the window while the game closes it made the closing's requests
// fail where SDL had put back Xlib's own error handler, which called exit() in the middle of the
// program's end. The closing goes on, saying what happened once.
TEST(SdlGameWindowBareX, AWindowGoneWhileTheGameClosesItLeavesTheClosingInOrder)
{
    runOnOwnServer("DISABLED_ClosingAWindowAlreadyGone");
}

// Another program destroying the window manager's frame, with the game's window in it, as the
// game closes its window: the window is never unmapped, and SDL waited for ever for its unmap
// (holding the saves' lock after the save). The closing ends, saying once that the window went;
// gone just before, after the save, it ends the game as a quit does, not as a lost display.
TEST(SdlGameWindowBareX, AFrameDestroyedAsTheGameClosesItsWindowLeavesTheClosingInOrder)
{
    runOnOwnServer("DISABLED_FrameDestroyedAsTheGameCloses");
}

// The frame destroyed the instant the window manager makes it, before it maps the window: SDL
// waited for ever for the map. The start ends as for a window destroyed later, status 1.
TEST(SdlGameWindowBareX, AFrameDestroyedAsTheWindowFirstAppearsEndsTheStart)
{
    runOnOwnServer("DISABLED_FrameDestroyedAsTheWindowAppears", 1);
}

// Another program destroying the window as soon as it shows, before the renderer starts on it:
// SDL, making the renderer's context, read the attributes the server refused and crashed. The
// start ends as for a window destroyed later, status 1.
TEST(SdlGameWindowBareX, AWindowDestroyedAsItFirstShowsEndsTheStartWithoutACrash)
{
    runOnOwnServer("DISABLED_WindowDestroyedBeforeTheRendererStarts", 1);
}

// Another program destroying the window the instant it is made, while it is still hidden and its
// context is being made: SDL read the attributes the server refused and crashed. Every start,
// wherever the destroy lands in it, ends as for a window destroyed later, status 1.
TEST(SdlGameWindowBareX, AWindowDestroyedAsItIsMadeEndsEveryStartWithoutACrash)
{
    testing::XvfbServer server;
    OVRA_START_XVFB(server, "400x300x24");
    char report[] = "/tmp/ovra-bare-x-XXXXXX";
    const int fd = ::mkstemp(report);
    ASSERT_GE(fd, 0);
    ::close(fd);
    int failed = 0;
    constexpr int kStarts = 8;
    for (int i = 0; i < kStarts; ++i) {
        std::ofstream(report, std::ios::trunc).flush();
        std::string error;
        if (!runCheckIn(server.display, "DISABLED_WindowDestroyedAsItIsMade", report, 1, error)) {
            ADD_FAILURE() << "start " << i << ": " << error;
            ++failed;
        }
    }
    ::unlink(report);
    EXPECT_EQ(failed, 0) << "of " << kStarts << " starts";
}

// Full screen asked for while the window manager keeps the window off the screen (its frame not
// shown): the window covers the display itself only once it shows. SDL changing the border of a
// window not on the screen waited for it without end.
TEST(SdlGameWindowBareX, FullScreenNotGrantedCoversTheDisplayOnlyOnceTheWindowShows)
{
    runOnOwnServer("DISABLED_FullScreenOnAWindowOffTheScreen");
}

// A window manager that never maps the window: a quit signal ends the start's wait for it.
TEST(SdlGameWindowBareX, AQuitSignalEndsTheWaitForAWindowNeverMapped)
{
    runOnOwnServer("DISABLED_QuitSignalWhileTheWindowIsNotMapped");
}

// The log's errors before the game closes its window and after: the closed window's own, however
// many, take none of its lines.
TEST(SdlGameWindowBareX, ErrorsOnTheClosedWindowTakeNoneOfTheLogsLines)
{
    runOnOwnServer("DISABLED_ErrorsAroundTheClosing");
}

// A restore drawn again as SDL's events tell is asked of the server last: a window another client
// hid after the frames (SDL not told yet) is still to be shown, and a failed share's box waits.
TEST(SdlGameWindowBareX, ARestoredWindowHiddenAfterItsFramesIsStillToBeShown)
{
    runOnOwnServer("DISABLED_RestoredWindowHiddenAfterItsFrames");
}

// Handles every event the server made of the window's requests so far: each round trip has
// them read, and what the game asks while handling them is answered by the next. Without a
// window manager nothing else changes the window.
void settle(SdlGameWindow& window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window.getSdlWindow(), &info) && info.subsystem == SDL_SYSWM_X11);
    for (int round = 0; round < 3; ++round) {
        window.pumpEvents();
        XSync(info.info.x11.display, False);
    }
    window.pumpEvents();
}

// Pumps the window's events until it is as asked; false when it is not after the bound, far
// past what a loaded machine takes.
bool pumpUntil(SdlGameWindow& window, const std::function<bool()>& asked)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!asked()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        window.pumpEvents();
        SDL_Delay(5);
    }
    settle(window);
    return true;
}

// The viewport the renderer sets for the window's frame.
std::vector<int> screenViewport(Renderer& renderer)
{
    renderer.setRenderTarget(nullptr);
    renderer.setRenderTarget(renderer.getBackBufferTarget());
    GLint v[4] = {};
    glGetIntegerv(GL_VIEWPORT, v);
    return {v[0], v[1], v[2], v[3]};
}

// Run only by the case above, in a copy of this program on the bare server.
TEST(SdlGameWindowBareX, DISABLED_LayoutFollowsTheRealDrawable)
{
    const char* report = std::getenv(BareXReportVariable);
    ASSERT_NE(report, nullptr) << "run by FullScreenTheServerDidNotGrantKeepsTheGameInTheWindow";
    MessageSender sender;
    GameWindowSetup setup;
    setup.width = setup.unitWidth = setup.builtForWidth = 320;
    setup.height = setup.unitHeight = setup.builtForHeight = 240;
    // The window's clock stands still until the case lets the grace time pass: however long a
    // busy machine takes over the steps, none of its requests is judged before.
    Testing::SharedFakeClock clock;
    auto window = std::dynamic_pointer_cast<SdlGameWindow>(createGameWindow(&sender, setup, clock));
    ASSERT_NE(window, nullptr) << SDL_GetError();
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    std::shared_ptr<Renderer> renderer = createRenderer(window.get(), &sender);
    ASSERT_EQ(renderer->init(), Renderer::StatusNone);
    sender.addListener(renderer.get());
    settle(*window);

    const std::vector<int> whole = {0, 0, 320, 240};
    struct Step
    {
        const char* what;
        bool fullscreen;
    };
    const Step steps[] = {{"first full screen", true}, {"Escape", false}, {"full screen again", true}};
    for (const Step& step : steps) {
        if (step.fullscreen)
            window->requestFullscreen(true);
        else
            window->onEscapePressed();
        settle(*window);
        EXPECT_EQ(window->isFullscreen(), step.fullscreen) << step.what;
        // The window kept its size; the game is laid out in it, not in the screen SDL reports.
        EXPECT_EQ(window->getClientPixelWidth(), 320) << step.what;
        EXPECT_EQ(window->getClientPixelHeight(), 240) << step.what;
        EXPECT_EQ(screenViewport(*renderer), whole) << step.what;
        const PointF corner = window->toGamePixels(319.0f, 239.0f);
        EXPECT_NEAR(corner.x, 319.0f, 0.01f) << step.what;
        EXPECT_NEAR(corner.y, 239.0f, 0.01f) << step.what;
        const PointF origin = window->toGamePixels(0.0f, 0.0f);
        EXPECT_NEAR(origin.x, 0.0f, 0.01f) << step.what;
        EXPECT_NEAR(origin.y, 0.0f, 0.01f) << step.what;
    }
    EXPECT_FALSE(window->isShownFullscreen()) << "asked for, not granted yet";

    // Once the grace time (a second) is over, the window covers the screen itself, without a
    // frame, and the game is laid out in the screen; Escape puts the window back.
    clock.advance(1000);
    const struct
    {
        const char* what;
        bool fullscreen;
        int width;
        int height;
    } covering[] = {{"the window covers the screen", true, 400, 300}, {"Escape from it", false, 320, 240}};
    for (const auto& step : covering) {
        if (!step.fullscreen)
            window->onEscapePressed();
        EXPECT_TRUE(pumpUntil(*window, [&] {
            return window->isShownFullscreen() == step.fullscreen && window->getClientPixelWidth() == step.width &&
                   window->getClientPixelHeight() == step.height;
        })) << step.what << ": not so after 30 s";
        EXPECT_EQ(window->isFullscreen(), step.fullscreen) << step.what;
        EXPECT_EQ(window->isShownFullscreen(), step.fullscreen) << step.what;
        EXPECT_EQ(window->getClientPixelWidth(), step.width) << step.what;
        EXPECT_EQ(window->getClientPixelHeight(), step.height) << step.what;
        EXPECT_EQ(screenViewport(*renderer), (std::vector<int>{0, 0, step.width, step.height})) << step.what;
        const bool framed = !(SDL_GetWindowFlags(window->getSdlWindow()) & SDL_WINDOW_BORDERLESS);
        EXPECT_EQ(framed, !step.fullscreen) << step.what;
    }

    sender.removeListener(renderer.get());
    renderer->detachWindow();
    if (!::testing::Test::HasFailure())
        std::ofstream(report) << "passed\n";
}

// The game window on the display its check case runs on, and its X ids.
struct XGameWindow
{
    MessageSender sender;
    std::shared_ptr<SdlGameWindow> window;
    Display* display = nullptr;
    Window id = 0;

    explicit XGameWindow(iClock& clock = steadyClock())
    {
        GameWindowSetup setup;
        setup.width = setup.unitWidth = setup.builtForWidth = 320;
        setup.height = setup.unitHeight = setup.builtForHeight = 240;
        window = std::dynamic_pointer_cast<SdlGameWindow>(createGameWindow(&sender, setup, clock));
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (window && SDL_GetWindowWMInfo(window->getSdlWindow(), &info) && info.subsystem == SDL_SYSWM_X11) {
            display = info.info.x11.display;
            id = info.info.x11.window;
        }
    }
};

// Another client of the same server, as a file manager or any other program is.
struct OtherClient
{
    Display* display = XOpenDisplay(nullptr);

    ~OtherClient()
    {
        if (display)
            XCloseDisplay(display);
    }
    Atom atom(const char* name) { return XInternAtom(display, name, False); }
    void send(Window to, const char* type, long l0, long l1, long l2, long l3, long l4)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = to;
        e.xclient.message_type = atom(type);
        e.xclient.format = 32;
        const long values[] = {l0, l1, l2, l3, l4};
        for (int i = 0; i < 5; ++i)
            e.xclient.data.l[i] = values[i];
        XSendEvent(display, to, False, NoEventMask, &e);
    }
    // A drag over the window from the source: enter offering the types, a move, and the leave.
    void drag(Window game, Window source, bool typeList, long t0, long t1, long t2)
    {
        send(game, "XdndEnter", long(source), (5L << 24) | (typeList ? 1 : 0), t0, t1, t2);
        send(game, "XdndPosition", long(source), 0, (20L << 16) | 20, CurrentTime, long(atom("XdndActionCopy")));
        send(game, "XdndLeave", long(source), 0, 0, 0, 0);
        XSync(display, False);
    }
    // A window of this client with the types listed as a drag source lists them.
    Window source(std::vector<Atom> types)
    {
        const Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
        XChangeProperty(display, w, atom("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(types.data()), static_cast<int>(types.size()));
        return w;
    }
    // The XdndAware version the window advertises, -1 without one.
    long dropVersion(Window w)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        long version = -1;
        if (XGetWindowProperty(display, w, atom("XdndAware"), 0, 1, False, XA_ATOM, &type, &format, &count, &after,
                               &data) == Success &&
            type == XA_ATOM && count == 1)
            version = long(reinterpret_cast<Atom*>(data)[0]);
        if (data)
            XFree(data);
        return version;
    }
    // The drag status the game answered the source with once it handled the messages sent so
    // far: -1 without one, else whether it would take the drop. This client's round trip has the
    // messages with the server; handle has the game read and handle them and the server take its
    // answers; the next round trip has those read here.
    int status(const std::function<void()>& handle, Window source)
    {
        XSync(display, False);
        handle();
        XSync(display, False);
        int answer = -1;
        XEvent e;
        while (XCheckTypedWindowEvent(display, source, ClientMessage, &e))
            if (e.xclient.message_type == atom("XdndStatus"))
                answer = int(e.xclient.data.l[1] & 1);
        return answer;
    }
};

// Run only by DragMessagesOfAnyClientLeaveTheWindowRunning, in a copy of this program on a bare
// server: a crash in SDL ends the copy, which the case above reports.
TEST(SdlGameWindowBareX, DISABLED_DragMessagesOnTheRealServer)
{
    const char* report = std::getenv(BareXReportVariable);
    ASSERT_NE(report, nullptr) << "run by DragMessagesOfAnyClientLeaveTheWindowRunning";
    static constexpr long unmade = 0x7ffffff0;
    // The drags as other clients send them: from a source already gone, offering three types
    // the server never made, and from a live source whose type list holds such a type first.
    auto dragsOfEveryKind = [](OtherClient& other, Window target, const std::function<void()>& pump,
                                     int expectedStatus) {
        const Window gone = XCreateSimpleWindow(other.display, DefaultRootWindow(other.display), 0, 0, 1, 1, 0, 0, 0);
        XDestroyWindow(other.display, gone);
        other.drag(target, gone, true, 0, 0, 0);
        other.drag(target, gone, false, unmade, unmade + 1, unmade + 2);
        const Window live = other.source({Atom(unmade), other.atom("text/plain")});
        other.drag(target, live, true, 0, 0, 0);
        EXPECT_EQ(other.status(pump, live), expectedStatus) << "a live source listing an unmade type";
        XDestroyWindow(other.display, live);
    };

    // The hardware check's hidden window is the display's first: SDL handles drag messages sent
    // to any of its windows, and the game's window is not there yet.
    {
        GlHardwareProbe probe;
        ASSERT_TRUE(probe.hasDisplayDriver() && probe.loadGraphicsLibrary() && probe.createInstance());
        SDL_Window* hidden = nullptr;
        for (Uint32 id = 1; id < 16 && !hidden; ++id)
            if (SDL_Window* w = SDL_GetWindowFromID(id); w && std::strcmp(SDL_GetWindowTitle(w), "Hardware check") == 0)
                hidden = w;
        ASSERT_NE(hidden, nullptr);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(hidden, &info));
        OtherClient other;
        ASSERT_NE(other.display, nullptr);
        SCOPED_TRACE("the hardware check's window");
        Display* sdl = info.info.x11.display;
        dragsOfEveryKind(
            other, info.info.x11.window,
            [sdl] {
                XSync(sdl, False);
                SDL_PumpEvents();
                XSync(sdl, False);
            },
            -1);
    }

    XGameWindow game;
    ASSERT_NE(game.window, nullptr) << SDL_GetError();
    ASSERT_NE(game.id, 0u);
    settle(*game.window);
    OtherClient other;
    ASSERT_NE(other.display, nullptr);
    const Atom files = other.atom("text/uri-list");
    const Atom image = other.atom("image/png");
    const auto pump = [&game] {
        settle(*game.window);
        XSync(game.display, False);
    };

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "a window taking no drops" : "the window taking no drops again");
        EXPECT_EQ(other.dropVersion(game.id), -1) << "no drops advertised";
        // Never answered: the messages do not reach SDL.
        dragsOfEveryKind(other, game.id, pump, -1);
        game.window->acceptDroppedFiles(true);
        XSync(game.display, False);

        SCOPED_TRACE("a window taking files");
        EXPECT_EQ(other.dropVersion(game.id), 5);
        // Answered, and not taken: the list named no type it takes, and neither does the message.
        dragsOfEveryKind(other, game.id, pump, 0);
        // A list offering files behind an unmade type, the message offering them second: taken.
        const Window offering = other.source({Atom(unmade), image, files});
        other.drag(game.id, offering, true, long(image), long(files), 0);
        EXPECT_EQ(other.status(pump, offering), 1) << "files offered as the second type";
        XDestroyWindow(other.display, offering);
        game.window->acceptDroppedFiles(false);
        XSync(game.display, False);
    }
    EXPECT_EQ(other.dropVersion(game.id), -1);
    if (!::testing::Test::HasFailure())
        std::ofstream(report) << "passed\n";
}

// Run only by AWindowGoneWhileTheGameClosesItLeavesTheClosingInOrder, in a copy of this program:
// Xlib's own error handler would end the copy with status 1 as SDL closes the display.
TEST(SdlGameWindowBareX, DISABLED_ClosingAWindowAlreadyGone)
{
    const char* report = std::getenv(BareXReportVariable);
    ASSERT_NE(report, nullptr) << "run by AWindowGoneWhileTheGameClosesItLeavesTheClosingInOrder";
    std::vector<std::string> lines;
    setDebugLogSink([&lines](const utf8string& entry) { lines.push_back(entry.bytes()); });
    Window closed = 0;
    {
        XGameWindow game;
        ASSERT_NE(game.window, nullptr) << SDL_GetError();
        ASSERT_NE(game.id, 0u);
        settle(*game.window);
        closed = game.id;
        // The game closes its window; requests of the closing still on their way meet it gone,
        // as when another program destroyed it first. Their errors come in as SDL closes the
        // display, with the window.
        game.window->destroyWindow();
        XMapWindow(game.display, closed);
        XUnmapWindow(game.display, closed);
    }
    setDebugLogSink({});
    std::vector<std::string> aboutX;
    for (const std::string& line : lines)
        if (line.find("X error") != std::string::npos)
            aboutX.push_back(line);
    // Said once, for the first request that met it (MapWindow is request 8).
    char said[200];
    std::snprintf(said, sizeof said,
                  "X error %d on request 8.0 (resource 0x%lx): another program destroyed the game window as the "
                  "game closed it; the closing goes on",
                  BadWindow, closed);
    EXPECT_EQ(aboutX, std::vector<std::string>{said});
    if (!::testing::Test::HasFailure())
        std::ofstream(report) << "passed\n";
}

// The lines of the log about X errors.
std::vector<std::string> xErrorLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> about;
    for (const std::string& line : lines)
        if (line.find("X error") != std::string::npos || line.find("More X errors") != std::string::npos)
            about.push_back(line);
    return about;
}

// A frame of another client around the game's window, as a window manager makes one.
Window frameAround(OtherClient& other, Window game)
{
    const Window frame = XCreateSimpleWindow(other.display, DefaultRootWindow(other.display), 0, 0, 330, 260, 0, 0, 0);
    XMapWindow(other.display, frame);
    XReparentWindow(other.display, game, frame, 5, 15);
    XSync(other.display, False);
    return frame;
}

// Destroys the frame once the game's next request has been answered: the game's closing has
// then just read the window as there and mapped.
struct FrameDestroyer
{
    Display* display = nullptr;
    Window frame = 0;
    bool done = false;
};
FrameDestroyer g_frameDestroyer;

int destroyFrameAfterRequest(Display* /*game*/)
{
    if (!g_frameDestroyer.done) {
        g_frameDestroyer.done = true;
        XDestroyWindow(g_frameDestroyer.display, g_frameDestroyer.frame);
        XSync(g_frameDestroyer.display, False);
    }
    return 0;
}

// Run only by AFrameDestroyedAsTheGameClosesItsWindowLeavesTheClosingInOrder, in a copy of this
// program; the case above ends a copy that waits for ever.
TEST(SdlGameWindowBareX, DISABLED_FrameDestroyedAsTheGameCloses)
{
    const char* report = std::getenv(BareXReportVariable);
    ASSERT_NE(report, nullptr) << "run by AFrameDestroyedAsTheGameClosesItsWindowLeavesTheClosingInOrder";
    std::vector<std::string> lines;
    setDebugLogSink([&lines](const utf8string& entry) { lines.push_back(entry.bytes()); });
    {
        XGameWindow game;
        ASSERT_NE(game.window, nullptr) << SDL_GetError();
        ASSERT_NE(game.id, 0u);
        OtherClient other;
        ASSERT_NE(other.display, nullptr);
        const Window frame = frameAround(other, game.id);
        settle(*game.window);
        XWindowAttributes attributes{};
        ASSERT_TRUE(XGetWindowAttributes(other.display, game.id, &attributes));
        ASSERT_EQ(attributes.map_state, IsViewable) << "the window shows in its frame";
        g_frameDestroyer = {other.display, frame, false};
        XSetAfterFunction(game.display, &destroyFrameAfterRequest);
        game.window->destroyWindow();
        XSetAfterFunction(game.display, nullptr);
        EXPECT_TRUE(g_frameDestroyer.done) << "the closing made no request";
    }
    // The frame destroyed once the game has saved and begun its closing, before the window goes:
    // the requests on the window by then (the renderer letting go of its context) end nothing.
    {
        XGameWindow game;
        ASSERT_NE(game.window, nullptr) << SDL_GetError();
        OtherClient other;
        ASSERT_NE(other.display, nullptr);
        const Window frame = frameAround(other, game.id);
        settle(*game.window);
        game.window->beginClosing();
        XDestroyWindow(other.display, frame);
        XSync(other.display, False);
        game.window->setTitle("Cuvola");
        XSync(game.display, False);
        game.window->destroyWindow();
    }
    setDebugLogSink({});
    const std::vector<std::string> about = xErrorLines(lines);
    ASSERT_EQ(about.size(), 2u) << ::testing::PrintToString(about);
    for (const std::string& line : about)
        EXPECT_NE(line.find("another program destroyed the game window as the game closed it"), std::string::npos)
            << line;
    if (!::testing::Test::HasFailure())
        std::ofstream(report) << "passed\n";
}

// A window manager of the test's own: it takes the map requests of the root's windows and either
// leaves them unanswered or puts the window into a frame and destroys the frame at once, never
// mapping either. The configure requests of a window it did not destroy it refuses, telling the
// window where it stays.
class FrameMaker final : public testing::StandInWindowManager
{
public:
    enum Answer
    {
        Withhold,      // the map request is left unanswered
        DestroyFrame,  // the window goes into a frame destroyed at once
        UnshownFrame,  // the window is mapped in a frame that is never mapped
    };
    explicit FrameMaker(bool destroyFrames) : m_answer(destroyFrames ? DestroyFrame : Withhold) {}
    explicit FrameMaker(Answer answer) : m_answer(answer) {}
    ~FrameMaker() override { stop(); }
    int mapRequests() const { return m_mapRequests; }

private:
    void handle(const XEvent& e) override
    {
        if (e.type == ConfigureRequest && m_answer != DestroyFrame)
            tellPlace(e.xconfigurerequest.window);
        if (e.type != MapRequest)
            return;
        ++m_mapRequests;
        if (m_answer == Withhold)
            return;
        if (m_answer == DestroyFrame) {
            // Gone the instant it is made: nothing between the reparenting and the destroy.
            const Window frame =
                XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 330, 260, 0, 0, 0);
            XReparentWindow(m_display, e.xmaprequest.window, frame, 5, 15);
            XDestroyWindow(m_display, frame);
        } else {
            putInFrame(e.xmaprequest.window, 0, 0, 330, 260, 5, 15, 0);
            XMapWindow(m_display, e.xmaprequest.window);
        }
        XSync(m_display, False);
    }

    Answer m_answer;
    std::atomic<int> m_mapRequests{0};
};

// Run only by AFrameDestroyedAsTheWindowFirstAppearsEndsTheStart, in a copy of this program: the
// window gone, the game ends as on a lost display (status 1) once its start goes on.
TEST(SdlGameWindowBareX, DISABLED_FrameDestroyedAsTheWindowAppears)
{
    static const char* report = std::getenv(BareXReportVariable);
    ASSERT_NE(report, nullptr) << "run by AFrameDestroyedAsTheWindowFirstAppearsEndsTheStart";
    static FrameMaker manager(true);
    ASSERT_TRUE(manager.start());
    // Wherever the start meets the window gone (in the window's making or after), it ends there.
    setDisplayLostHandler([] {
        if (manager.mapRequests() == 1)
            std::ofstream(report) << "passed\n";
        return false;
    });
    XGameWindow game;
    ASSERT_NE(game.window, nullptr) << SDL_GetError();
    // The start goes on with the window: its first request on it finds it gone.
    game.window->setTitle("Cuvola");
    XSync(game.display, False);
    ADD_FAILURE() << "the window gone at the start did not end the game";
}

// Run only by AWindowDestroyedAsItFirstShowsEndsTheStartWithoutACrash, in a copy of this program.
TEST(SdlGameWindowBareX, DISABLED_WindowDestroyedBeforeTheRendererStarts)
{
    static const char* report = std::getenv(BareXReportVariable);
    ASSERT_NE(report, nullptr) << "run by AWindowDestroyedAsItFirstShowsEndsTheStartWithoutACrash";
    setDisplayLostHandler([] {
        std::ofstream(report) << "passed\n";
        return false;
    });
    // As in the game, the hardware check's context is left for the window.
    {
        GlHardwareProbe probe;
        AdapterCaps caps;
        ASSERT_TRUE(probe.hasDisplayDriver() && probe.loadGraphicsLibrary() && probe.createInstance() &&
                    probe.getAdapterCaps(0, caps) && probe.createDevice(0));
        probe.handOverToGame();
        ASSERT_TRUE(SdlGLContext::hasLeftContext());
    }
    XGameWindow game;
    ASSERT_NE(game.window, nullptr) << SDL_GetError();
    ASSERT_NE(game.id, 0u);
    OtherClient other;
    ASSERT_NE(other.display, nullptr);
    XDestroyWindow(other.display, game.id);
    XSync(other.display, False);
    std::shared_ptr<Renderer> renderer = createRenderer(game.window.get(), &game.sender);
    renderer->init();
    // The first frame shown finds the window gone.
    game.window->swapBuffers();
    XSync(game.display, False);
    ADD_FAILURE() << "the window gone at the start did not end the game";
}

// Run only by AWindowDestroyedAsItIsMadeEndsEveryStartWithoutACrash, in a copy of this program:
// another client destroys the game's window as soon as the server tells it the window was made.
TEST(SdlGameWindowBareX, DISABLED_WindowDestroyedAsItIsMade)
{
    static const char* report = std::getenv(BareXReportVariable);
    ASSERT_NE(report, nullptr) << "run by AWindowDestroyedAsItIsMadeEndsEveryStartWithoutACrash";
    setDisplayLostHandler([] {
        std::ofstream(report) << "passed\n";
        return false;
    });
    // As in the game, the hardware check's context is left for the window.
    {
        GlHardwareProbe probe;
        AdapterCaps caps;
        ASSERT_TRUE(probe.hasDisplayDriver() && probe.loadGraphicsLibrary() && probe.createInstance() &&
                    probe.getAdapterCaps(0, caps) && probe.createDevice(0));
        probe.handOverToGame();
    }
    static OtherClient other;
    ASSERT_NE(other.display, nullptr);
    XSelectInput(other.display, DefaultRootWindow(other.display), SubstructureNotifyMask);
    XSync(other.display, False);
    // The destroyer says down the pipe once the server has carried its destroy out.
    static int destroyed[2];
    ASSERT_EQ(::pipe(destroyed), 0);
    std::thread destroyer([] {
        for (;;) {
            XEvent e;
            XNextEvent(other.display, &e);
            // The game's window, by its size; the hardware check's is gone by now.
            if (e.type == CreateNotify && e.xcreatewindow.width == 320 && e.xcreatewindow.height == 240) {
                XDestroyWindow(other.display, e.xcreatewindow.window);
                XSync(other.display, False);
                const char made = 1;
                if (::write(destroyed[1], &made, 1) != 1)
                    std::_Exit(4);
                return;
            }
        }
    });
    destroyer.detach();
    XGameWindow game;
    ASSERT_NE(game.window, nullptr) << SDL_GetError();
    std::shared_ptr<Renderer> renderer = createRenderer(game.window.get(), &game.sender);
    renderer->init();
    // Wherever the destroy lands, once it is made the start's next request on the window finds
    // it gone. Half a minute is far past any loaded machine's delay.
    pollfd done{destroyed[0], POLLIN, 0};
    ASSERT_EQ(::poll(&done, 1, 30000), 1) << "the other client never destroyed the window";
    game.window->setTitle("Cuvola");
    game.window->swapBuffers();
    XSync(game.display, False);
    ADD_FAILURE() << "the window gone at the start did not end the game";
}

// Run only by FullScreenNotGrantedCoversTheDisplayOnlyOnceTheWindowShows, in a copy of this
// program: another client sees whether the game took its window's border away, which SDL follows
// with its endless wait.
TEST(SdlGameWindowBareX, DISABLED_FullScreenOnAWindowOffTheScreen)
{
    const char* report = std::getenv(BareXReportVariable);
    ASSERT_NE(report, nullptr) << "run by FullScreenNotGrantedCoversTheDisplayOnlyOnceTheWindowShows";
    FrameMaker manager(FrameMaker::UnshownFrame);
    ASSERT_TRUE(manager.start());
    XGameWindow game;
    ASSERT_NE(game.window, nullptr) << SDL_GetError();
    ASSERT_FALSE(isWindowViewable(game.window->getSdlWindow()));
    static OtherClient other;
    ASSERT_NE(other.display, nullptr);
    static Window watched = game.id;
    const auto borderTaken = [] {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(other.display, watched, other.atom("_MOTIF_WM_HINTS"), 0, 5, False, AnyPropertyType,
                           &type, &format, &count, &after, &data);
        if (data)
            XFree(data);
        return type != None;
    };
    std::atomic<bool> done{false};
    std::thread watch([&done, borderTaken] {
        while (!done) {
            if (borderTaken()) {
                std::fprintf(stderr, "the game took the border of a window not on the screen away\n");
                std::_Exit(3);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    game.window->requestFullscreen(true);
    // Frames until the game's clock is well past the grace time a full-screen request has (a
    // second), and its requests are with the server.
    const Uint32 asked = SDL_GetTicks();
    while (SDL_GetTicks() - asked < 1500) {
        game.window->pumpEvents();
        SDL_Delay(20);
    }
    settle(*game.window);
    done = true;
    watch.join();
    EXPECT_FALSE(borderTaken()) << "the game took the border of a window not on the screen away";
    EXPECT_TRUE(game.window->isFullscreen());
    EXPECT_FALSE(game.window->isShownFullscreen());
    if (!::testing::Test::HasFailure())
        std::ofstream(report) << "passed\n";
}

// Run only by AQuitSignalEndsTheWaitForAWindowNeverMapped, in a copy of this program. The window's
// clock stands still, so the map's wait has no bound: only the quit can end it, and the window's
// own record says what did. A wait the quit does not end is ended with the copy, after a minute.
TEST(SdlGameWindowBareX, DISABLED_QuitSignalWhileTheWindowIsNotMapped)
{
    const char* report = std::getenv(BareXReportVariable);
    ASSERT_NE(report, nullptr) << "run by AQuitSignalEndsTheWaitForAWindowNeverMapped";
    FrameMaker manager(false);
    ASSERT_TRUE(manager.start());
    QuitSignalScope quitSignals;
    // The signal once the window manager holds the window's map request: the start then waits
    // for the map. Half a minute on is far past what a loaded machine takes to end the wait.
    std::atomic<bool> started{false};
    std::thread quit([&manager, &started] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (manager.mapRequests() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::kill(::getpid(), SIGTERM);
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!started && std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!started) {
            std::fprintf(stderr, "the start still waited for the map 30 s after the quit signal\n");
            std::_Exit(3);
        }
    });
    Testing::SharedFakeClock clock;
    {
        XGameWindow game(clock);
        started = true;
        quit.join();
        ASSERT_NE(game.window, nullptr) << SDL_GetError();
        EXPECT_EQ(manager.mapRequests(), 1) << "no map request in 30 s";
        EXPECT_TRUE(QuitSignalScope::received());
        EXPECT_EQ(lastWindowWaitEnd(AwaitedWindowEvent::Map), WindowWaitEnd::QuitSignal)
            << "the map's wait ended otherwise (1 the map came, 2 the window went, 3 the bound)";
        // Its closing does not wait for the window either.
        game.window->destroyWindow();
    }
    if (!::testing::Test::HasFailure())
        std::ofstream(report) << "passed\n";
}

// Run only by ErrorsOnTheClosedWindowTakeNoneOfTheLogsLines, in a copy of this program: 19
// errors logged, the window closed and gone, its errors, then a different error is the 20th line
// and the next one's line says more follow.
TEST(SdlGameWindowBareX, DISABLED_ErrorsAroundTheClosing)
{
    const char* report = std::getenv(BareXReportVariable);
    ASSERT_NE(report, nullptr) << "run by ErrorsOnTheClosedWindowTakeNoneOfTheLogsLines";
    std::vector<std::string> lines;
    setDebugLogSink([&lines](const utf8string& entry) { lines.push_back(entry.bytes()); });
    constexpr Window nowhere = 0x1fffff0;
    constexpr Atom unmade = 0x7ffffff0;
    Window closed = 0;
    {
        XGameWindow game;
        ASSERT_NE(game.window, nullptr) << SDL_GetError();
        settle(*game.window);
        closed = game.id;
        for (int i = 1; i < kMaxXErrorsLogged; ++i)
            XMapWindow(game.display, nowhere);
        XSync(game.display, False);
        game.window->destroyWindow();
        for (int i = 0; i < 5; ++i)
            XMapWindow(game.display, closed);
        XSync(game.display, False);
        for (int i = 0; i < 2; ++i)
            XFree(XGetAtomName(game.display, unmade));
    }
    setDebugLogSink({});
    std::vector<std::string> expected;
    char line[200];
    std::snprintf(line, sizeof line, "X error %d on request 8.0 (resource 0x%lx): the game goes on", BadWindow,
                  nowhere);
    expected.assign(kMaxXErrorsLogged - 1, line);
    std::snprintf(line, sizeof line,
                  "X error %d on request 8.0 (resource 0x%lx): another program destroyed the game window as the "
                  "game closed it; the closing goes on",
                  BadWindow, closed);
    expected.push_back(line);
    std::snprintf(line, sizeof line,
                  "X error %d on request 17.0 (resource 0x%lx) as the game closed its window: the closing goes on",
                  BadAtom, unmade);
    expected.push_back(line);
    expected.push_back("More X errors follow; they are not logged");
    EXPECT_EQ(xErrorLines(lines), expected);
    if (!::testing::Test::HasFailure())
        std::ofstream(report) << "passed\n";
}

// Run only by ARestoredWindowHiddenAfterItsFramesIsStillToBeShown, in a copy of this program. The
// window's clock stands still: no bound ends the restore's wait.
TEST(SdlGameWindowBareX, DISABLED_RestoredWindowHiddenAfterItsFrames)
{
    const char* report = std::getenv(BareXReportVariable);
    ASSERT_NE(report, nullptr) << "run by ARestoredWindowHiddenAfterItsFramesIsStillToBeShown";
    Testing::SharedFakeClock clock;
    XGameWindow game(clock);
    ASSERT_NE(game.window, nullptr) << SDL_GetError();
    ASSERT_NE(game.display, nullptr);
    settle(*game.window);
    // A minimize and a restore of the game's own, the minimize told as a window manager would.
    game.window->setMinimized(true);
    game.window->setMinimized(false);
    const auto tell = [&game](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = game.window->getWindowId();
        e.window.event = what;
        SDL_PushEvent(&e);
        game.window->pumpEvents();
    };
    tell(SDL_WINDOWEVENT_MINIMIZED);
    tell(SDL_WINDOWEVENT_EXPOSED);
    game.window->swapBuffers();
    EXPECT_TRUE(game.window->isRestorePending()) << "one frame drawn counted as shown again";
    game.window->swapBuffers();
    EXPECT_FALSE(game.window->isRestorePending()) << "shown and drawn twice, still to be shown";
    OtherClient other;
    ASSERT_NE(other.display, nullptr);
    XUnmapWindow(other.display, game.id);
    XSync(other.display, False);
    EXPECT_TRUE(game.window->isRestorePending())
        << "a window the server hid after its frames, SDL not told yet, counted as shown";
    if (!::testing::Test::HasFailure())
        std::ofstream(report) << "passed\n";
}

} // namespace
} // namespace Ovra
