// The game's X window as the server has it, asked through SDL's connection on a server of the
// test's own, each case in a child process: another client stands in for a window manager.
#include "platform/sdl/X11Functions.h"
#include "platform/sdl/XWindowRequests.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// Xlib's macros (None, Status, Bool) after the engine's headers.
#include "testing/SdlWindowOnAServer.h"

namespace Ovra {
namespace {

using testing::failChild;

class XWindowRequestsOnAServer : public testing::SdlWindowOnAServer
{};

// SDL changing the border of a window that is not on the screen waits for it without end: only
// a window mapped with every ancestor mapped (not hidden, not in a frame the window manager has
// not shown or has iconified) is viewable.
TEST_F(XWindowRequestsOnAServer, OnlyAWindowShowingOnTheScreenIsViewable)
{
    expectChildPasses([&] {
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
        const Window frame = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 200, 200, 0, 0, 0);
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
    });
}

// SDL's wait for a viewable window ends at its first look only if nothing unmaps the window
// between the game's look and SDL's: the call runs only on a window shown on the screen, and
// another client's unmap (a window manager iconifying it) is carried out once the call is over.
TEST_F(XWindowRequestsOnAServer, ACallOnAViewableWindowRunsOnlyWhileNothingUnmapsIt)
{
    expectChildPasses([&] {
        Window id = 0;
        SDL_Window* window = openWindow(id);
        int calls = 0;
        if (runWhileViewable(window, [&] { ++calls; }) || calls != 0)
            failChild("the call ran on a window never shown");
        // No window manager: the server maps it at once.
        SDL_ShowWindow(window);
        Display* other = XOpenDisplay(nullptr);
        if (!other)
            failChild("no other client");
        Display* display = x11Window(window).display;
        std::atomic<bool> unmapped{false};
        bool stayedViewable = false;
        std::thread unmapper;
        const bool ran = runWhileViewable(window, [&] {
            unmapper = std::thread([&] {
                XUnmapWindow(other, id);
                XSync(other, False);
                unmapped = true;
            });
            // Time for the other client's unmap to land, were the server not held.
            for (int i = 0; i < 300 && !unmapped; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            XWindowAttributes attributes{};
            stayedViewable = !unmapped && XGetWindowAttributes(display, id, &attributes) &&
                             attributes.map_state == IsViewable;
        });
        if (unmapper.joinable())
            unmapper.join();
        if (!ran || !stayedViewable)
            failChild("another client unmapped the window during the call");
        if (runWhileViewable(window, [&] { ++calls; }) || calls != 0)
            failChild("the call ran on a window another client unmapped");
        std::_Exit(0);
    });
}

} // namespace
} // namespace Ovra
