// An SDL window on an X server of the test's own, made in a child process that the case holds to a
// bound: the cases of the X code that SDL's own calls may hold inside Xlib. Include it after the
// engine's headers: Xlib's macros (None, Status, Bool) come with it.
#pragma once

#include "platform/sdl/XDisplayWatch.h"
#include "testing/BoundedChild.h"
#include "testing/XvfbTesting.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace Ovra::testing {

// In the child: the step that went wrong, and its end; from any of its threads, whatever call
// another is held in.
[[noreturn]] inline void failChild(const char* what)
{
    std::fprintf(stderr, "failed: %s\n", what);
    std::fflush(stderr);
    std::_Exit(1);
}

class SdlWindowOnAServer : public ::testing::Test
{
protected:
    // A child's bound, seen from the parent: far past a start of SDL on a loaded machine and the
    // children's own half-minute guards, which end them first with their own words. A child held
    // where no guard of its own reaches (inside Xlib) is killed there, and the case says so.
    static constexpr int kChildBoundSeconds = 90;

    void SetUp() override { OVRA_START_XVFB(m_server, "320x200x24"); }

    // Runs the case's child to its end or its bound; fails the case with the child's words.
    static void expectChildPasses(const std::function<void()>& child)
    {
        const BoundedChildEnd end = runChildWithin(kChildBoundSeconds, child);
        EXPECT_TRUE(end.passed()) << end.describe();
    }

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

    XvfbServer m_server;
};

} // namespace Ovra::testing
