// SDL's x11 driver waits in Xlib, with no bound, for the MapNotify of a window it shows and the
// UnmapNotify of one it hides (as SDL_DestroyWindow does first). Another program that destroys
// the window (a window manager's frame destroyed with the window in it) means the event never
// comes, and the game would wait for ever holding its saves' lock. These waits are ended here.
#pragma once

#include "core/Clock.h"

#include <functional>

struct SDL_Window;

namespace Ovra {

enum class AwaitedWindowEvent
{
    Map,   // SDL_ShowWindow
    Unmap, // SDL_HideWindow, SDL_DestroyWindow
};

// How long SDL may wait for the event before it is handed one; the server makes an UnmapNotify
// at once, a MapNotify once the window manager maps the window. A start whose window manager
// withholds the map shows nothing for that long.
inline constexpr int kMapWaitMs = 5000;
inline constexpr int kUnmapWaitMs = 1000;

// Runs call, a call of SDL on the window that may wait for the event. The wait ends at once
// when the window is gone (its DestroyNotify came before the call or comes during it): SDL is
// handed the event it waits for. Otherwise, with the window there, a window manager that
// withholds the map makes SDL wait until the bound above, on the clock given, or a quit signal
// (a quit waits for neither): SDL is then sent the event through a connection of its own. Just
// call() off SDL's x11 driver.
void runWindowWait(SDL_Window* window, AwaitedWindowEvent awaited, const std::function<void()>& call,
                   iClock& clock = steadyClock());

// Why the last wait for that event ended: the event came (off SDL's x11 driver, the call simply
// returned), the window was gone, or SDL was handed the event at the bound or on a quit signal;
// NoWaitYet before any wait (not None, which Xlib takes for a macro).
enum class WindowWaitEnd
{
    NoWaitYet,
    Came,
    WindowGone,
    Bound,
    QuitSignal,
};
WindowWaitEnd lastWindowWaitEnd(AwaitedWindowEvent awaited);

} // namespace Ovra
