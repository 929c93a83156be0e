// SDL's waits for a window's map on a server of the test's own, each case in a child process: a
// window manager that never maps the window is another connection that takes the map requests.
#include "platform/sdl/XWindowWait.h"

#include "platform/QuitSignals.h"
#include "platform/sdl/X11Functions.h"
#include "testing/FakeClock.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>

// Xlib's macros (None, Status, Bool) after the engine's headers.
#include "testing/SdlWindowOnAServer.h"

namespace Ovra {
namespace {

using testing::failChild;

class XWindowWaitOnAServer : public testing::SdlWindowOnAServer
{};

// In the child: a wait whose event never comes (a window manager that never maps the window, a
// window that is never unmapped), on a clock of the test's. Fails when the wait ends before the
// clock reaches the bound, or goes on after it. Each failure ends the child from the thread that
// steps the clock: a wait that goes on is held inside Xlib, where nothing else ends it.
void waitForAnEventNeverMade(SDL_Window* window, AwaitedWindowEvent awaited,
                             const std::function<void()>& call, uint64_t bound)
{
    Testing::SharedFakeClock clock;
    std::atomic<bool> ended{false};
    // Until the wait has read the clock that many times more, or has ended; a wait that does
    // neither in half a minute, far past a loaded machine's delay, has stopped looking.
    const auto readsMore = [&](int count) {
        const int target = clock.reads() + count;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (clock.reads() < target && !ended && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return clock.reads() >= target;
    };
    std::thread steps([&] {
        if (!readsMore(2))
            failChild(ended ? "the wait ended before it read its clock"
                            : "the wait never read its clock in 30 s");
        clock.advance(bound - 1);
        const bool looked = readsMore(3);
        if (ended)
            failChild("the wait ended before its bound");
        if (!looked)
            failChild("the wait stopped reading its clock for 30 s before its bound");
        clock.advance(1);
        // At its bound the wait sends itself the event until SDL has it, however long a loaded
        // machine takes: one that does not end in half a minute does not know its bound.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!ended && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!ended)
            failChild("the wait went on 30 s past its bound");
    });
    runWindowWait(window, awaited, call, clock);
    ended = true;
    steps.join();
    if (lastWindowWaitEnd(awaited) != WindowWaitEnd::Bound)
        failChild("the wait's record does not say it ended at its bound");
}

// Whether the event is the UnmapNotify of the window the argument points to, as SDL waits for it.
Bool isUnmapOf(Display* /*display*/, XEvent* event, XPointer window)
{
    return event->type == UnmapNotify && event->xunmap.window == *reinterpret_cast<Window*>(window);
}

// In the child: what starts SDL's wait for an event never made: the window shown under a window
// manager that takes the map requests and never maps it, or SDL's own wait for an unmap of a window
// never unmapped.
std::function<void()> callNeverAnswered(SDL_Window* window, Window id, AwaitedWindowEvent awaited)
{
    Display* manager = XOpenDisplay(nullptr);
    if (!manager)
        failChild("no window manager");
    XSelectInput(manager, DefaultRootWindow(manager), SubstructureRedirectMask);
    XSync(manager, False);
    if (awaited == AwaitedWindowEvent::Map)
        return [window] { SDL_ShowWindow(window); };
    Display* display = x11Window(window).display;
    return [display, id]() mutable {
        XEvent event;
        XIfEvent(display, &event, &isUnmapOf, reinterpret_cast<XPointer>(&id));
    };
}

// A wait that never ends by itself holds up the start (nothing on the screen) or the game's end
// (its saves' lock held): each ends at its bound on the clock it is given, not before and not
// later, however many times it looks.
TEST_F(XWindowWaitOnAServer, AWaitForAnEventNeverMadeEndsAtItsBound)
{
    EXPECT_LE(kMapWaitMs, 5000) << "a start that shows nothing for longer looks hung";
    EXPECT_LE(kUnmapWaitMs, 1000) << "a closing that waits longer holds the saves' lock";
    struct Case
    {
        const char* name;
        AwaitedWindowEvent awaited;
        uint64_t bound;
    };
    const Case cases[] = {{"a map a window manager withholds", AwaitedWindowEvent::Map, 5000},
                          {"an unmap that never comes", AwaitedWindowEvent::Unmap, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectChildPasses([&] {
            Window id = 0;
            SDL_Window* window = openWindow(id);
            waitForAnEventNeverMade(window, c.awaited, callNeverAnswered(window, id, c.awaited), c.bound);
            std::_Exit(0);
        });
    }
}

// A quit signal ends a wait whose event never comes at once, whatever its clock says: the start's
// wait for a map a window manager withholds, and the closing's for an unmap, so that the game ends
// as a quit does wherever in a frame the signal finds it.
TEST_F(XWindowWaitOnAServer, AQuitSignalEndsAWaitForAnEventNeverMade)
{
    struct Case
    {
        const char* name;
        AwaitedWindowEvent awaited;
    };
    const Case cases[] = {{"a map a window manager withholds", AwaitedWindowEvent::Map},
                          {"an unmap that never comes", AwaitedWindowEvent::Unmap}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectChildPasses([&] {
            Window id = 0;
            SDL_Window* window = openWindow(id);
            const std::function<void()> call = callNeverAnswered(window, id, c.awaited);
            // A clock that never reaches the bound.
            Testing::SharedFakeClock clock;
            QuitSignalScope quitSignals;
            std::atomic<bool> ended{false};
            std::thread signal([&] {
                for (int i = 0; i < 5000 && clock.reads() < 2; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ::kill(::getpid(), SIGTERM);
                // The clock stands still: a wait the signal does not end never ends. Half a
                // minute is far past what a loaded machine takes to end it.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (!ended && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (!ended)
                    failChild("the wait went on 30 s after a quit signal");
            });
            runWindowWait(window, c.awaited, call, clock);
            ended = true;
            signal.join();
            if (lastWindowWaitEnd(c.awaited) != WindowWaitEnd::QuitSignal)
                failChild("the wait's record does not say the quit signal ended it");
            std::_Exit(0);
        });
    }
}

// In the child: the window destroyed by another client, its DestroyNotify read into SDL's queue
// before the wait, then SDL's wait for its unmap. Fails when the wait did not end on it.
void waitOnAWindowDestroyedBefore(SDL_Window* window, Window id)
{
    Display* display = x11Window(window).display;
    Display* other = XOpenDisplay(nullptr);
    if (!other)
        failChild("no other client");
    // A window of SDL's connection that the test may change to wake a wait that went on.
    const Window waker = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, waker, StructureNotifyMask);
    XDestroyWindow(other, id);
    XSync(other, False);
    // Read into the queue, not handled.
    XSync(display, False);

    Testing::SharedFakeClock clock;
    std::atomic<bool> ended{false};
    std::atomic<bool> woken{false};
    // The wait's clock never moves: only the test ends a wait that went on, after 10 s, far past
    // what ending at once takes on a loaded machine.
    std::thread rescue([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ended && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (ended)
            return;
        woken = true;
        XMoveWindow(other, waker, 1, 1);
        XSync(other, False);
    });
    // SDL's own wait for the unmap, which the test can wake.
    std::pair<Window, std::atomic<bool>*> waiting{id, &woken};
    const auto unmapOrWoken = [](Display*, XEvent* e, XPointer argument) -> Bool {
        const auto* w = reinterpret_cast<std::pair<Window, std::atomic<bool>*>*>(argument);
        return (e->type == UnmapNotify && e->xunmap.window == w->first) || w->second->load();
    };
    runWindowWait(
        window, AwaitedWindowEvent::Unmap,
        [display, &waiting, unmapOrWoken] {
            XEvent event;
            XIfEvent(display, &event, unmapOrWoken, reinterpret_cast<XPointer>(&waiting));
        },
        clock);
    ended = true;
    rescue.join();
    if (woken)
        failChild("the wait went on for the destroyed window's unmap");
    if (lastWindowWaitEnd(AwaitedWindowEvent::Unmap) != WindowWaitEnd::WindowGone)
        failChild("the wait's record does not say the window was gone");
}

// A window another program destroyed before the wait began, its DestroyNotify already read into
// SDL's queue: the wait ends on it at once, without the bound, as for one destroyed during it.
TEST_F(XWindowWaitOnAServer, AWindowDestroyedBeforeTheWaitEndsItAtOnce)
{
    expectChildPasses([&] {
        Window id = 0;
        SDL_Window* window = openWindow(id);
        waitOnAWindowDestroyedBefore(window, id);
        std::_Exit(0);
    });
}

} // namespace
} // namespace Ovra
