// SDL's waits for a window's map on a server of the test's own, each case in a child process: a
// window manager that never maps the window is another connection that takes the map requests.
#include "platform/sdl/XWindowWait.h"

#include "platform/sdl/XDisplayWatch.h"
#include "testing/FakeClock.h"
#include "testing/XvfbTesting.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

// Xlib's macros (None, Status, Bool) after the engine's headers.
#include <SDL2/SDL_syswm.h>

namespace Ovra {
namespace {

// In the child: the step that went wrong, and its end.
[[noreturn]] void failChild(const char* what)
{
    std::fprintf(stderr, "failed: %s\n", what);
    std::fflush(stderr);
    std::_Exit(1);
}

class XWindowWaitOnAServer : public ::testing::Test
{
protected:
    void SetUp() override { OVRA_START_XVFB(m_server, "320x200x24"); }

    // In the child: SDL's video on the server, as the game starts it, and a hidden window.
    SDL_Window* openWindow(Window& id)
    {
        ::setenv("DISPLAY", m_server.display.c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        if (!startWatchedVideo())
            failChild("SDL's video did not start");
        SDL_Window* window = SDL_CreateWindow("wait", 0, 0, 100, 100, SDL_WINDOW_HIDDEN);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
            failChild("no X window");
        id = info.info.x11.window;
        return window;
    }

    testing::XvfbServer m_server;
};

// SDL changing the border of a window that is not on the screen waits for it without end: only
// a window mapped with every ancestor mapped (not hidden, not in a frame the window manager has
// not shown or has iconified) is viewable.
TEST_F(XWindowWaitOnAServer, OnlyAWindowShowingOnTheScreenIsViewable)
{
    EXPECT_EXIT(
        {
            Window id = 0;
            SDL_Window* window = openWindow(id);
            if (isWindowViewable(window))
                failChild("a window never shown");
            // No window manager: the server maps it at once.
            SDL_ShowWindow(window);
            if (!isWindowViewable(window))
                failChild("the window shown");
            Display* other = XOpenDisplay(nullptr);
            if (!other)
                failChild("no other client");
            const Window frame =
                XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 200, 200, 0, 0, 0);
            XReparentWindow(other, id, frame, 5, 15);
            XSync(other, False);
            if (isWindowViewable(window))
                failChild("the window mapped in a frame not shown");
            XMapWindow(other, frame);
            XSync(other, False);
            if (!isWindowViewable(window))
                failChild("the window in its frame shown");
            XUnmapWindow(other, frame);
            XSync(other, False);
            if (isWindowViewable(window))
                failChild("the window in its frame iconified");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// In the child: a window manager that never maps the window, and the wait for the map on a
// clock of the test's. Fails when the wait ends before the clock reaches its bound, or goes on
// after it.
void waitForAMapNeverMade(SDL_Window* window)
{
    Display* manager = XOpenDisplay(nullptr);
    if (!manager)
        failChild("no window manager");
    XSelectInput(manager, DefaultRootWindow(manager), SubstructureRedirectMask);
    XSync(manager, False);

    Testing::SharedFakeClock clock;
    std::atomic<bool> ended{false};
    const char* failure = nullptr;
    // Until the wait has read the clock that many times more, or has ended.
    const auto readsMore = [&](int count) {
        const int target = clock.reads() + count;
        for (int i = 0; i < 5000 && clock.reads() < target && !ended; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return clock.reads() >= target;
    };
    std::thread steps([&] {
        if (!readsMore(2))
            failure = "the wait never read its clock";
        clock.advance(kMapWaitMs - 1);
        if (!readsMore(3) || ended)
            failure = "the wait ended before its bound";
        clock.advance(1);
        readsMore(20);
        if (!ended && !failure)
            failure = "the wait went on past its bound";
        // Whatever the bound, the wait ends.
        clock.advance(1000u * 1000u * 1000u);
    });
    runWindowWait(window, AwaitedWindowEvent::Map, [window] { SDL_ShowWindow(window); }, clock);
    ended = true;
    steps.join();
    if (failure)
        failChild(failure);
}

// A window manager that never maps the window holds up the start, with nothing on the screen,
// for the map wait's bound: a few seconds at most. The wait ends at that bound on the clock it is
// given, not before and not later, however many times it looks.
TEST_F(XWindowWaitOnAServer, TheWaitForAMapNeverMadeEndsAtItsBound)
{
    EXPECT_LE(kMapWaitMs, 5000) << "a start that shows nothing for longer looks hung";
    EXPECT_EXIT(
        {
            Window id = 0;
            waitForAMapNeverMade(openWindow(id));
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace Ovra
