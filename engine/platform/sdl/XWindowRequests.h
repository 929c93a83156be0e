// The game's X window as the server has it (whether it shows, where it stands, whether its window
// manager holds it in full screen, whether it is there at all), and requests SDL has no call for (a
// raised map, a window manager's full screen, the server held during a call of SDL's), made on
// SDL's own connection. Each answers as it says off SDL's x11 driver.
#pragma once

#include <functional>

struct SDL_Window;

namespace Ovra {

// Whether the window shows on the screen, as the server has it; true off SDL's x11 driver. SDL
// changing a shown window's border waits, with no bound, until the server says it is viewable.
bool isWindowViewable(SDL_Window* window);
// The same, false off SDL's x11 driver: whether the server still shows it.
bool isWindowViewableOnX(SDL_Window* window);

// Runs call, a call of SDL that waits without end until the window is viewable (a border change
// or restore of a window SDL takes for shown), only if the window is viewable, with the server
// held for SDL's connection alone from the look to the call's end: a window manager cannot iconify
// the window in between, and SDL's wait ends at its first look. Answers whether call ran; off
// SDL's x11 driver it runs, and true.
bool runWhileViewable(SDL_Window* window, const std::function<void()>& call);

// Where the window stands on the screen, in the root window's coordinates, as the server has it;
// false off SDL's x11 driver or for a window gone. SDL keeps a full-screen window's place to
// itself, and takes a window manager's moves after the map for its own.
bool readWindowPlace(SDL_Window* window, int& x, int& y, int& width, int& height);

// Asks for the window to be shown again, raised (as ICCCM has an iconified window restored),
// without waiting: SDL hears the map as its own event and reports the window restored. SDL's
// restore waits for that map itself and keeps it, leaving its window state minimized, so its next
// minimize does nothing. False off SDL's x11 driver, where nothing was asked.
bool mapWindowRaised(SDL_Window* window);

// Asks for the window to stand at x, y of the root window with that size, on SDL's own connection
// and without waiting, as one request. SDL's own move waits a tenth of a second for the window
// manager and takes what it read then for the place, and its resize of a window of a fixed size
// moves the window again to that place: under a busy window manager the two asked different places.
// False off SDL's x11 driver, where nothing was asked.
bool askWindowPlace(SDL_Window* window, int x, int y, int width, int height);

// Asks the window manager, as EWMH has a client change the state of a window it manages (mapped or
// iconified), to put the window in or out of full screen; no wait. False off SDL's x11 driver.
bool askFullscreenState(SDL_Window* window, bool fullscreen);

// Whether the window's _NET_WM_STATE, as its window manager keeps it, says full screen; false off
// SDL's x11 driver, for a window gone, or without the property.
bool readFullscreenState(SDL_Window* window);

// Whether the window is still there, asked of the server; true off SDL's x11 driver. SDL making a
// GL context reads the window's attributes without looking at the answer, and crashes on one
// another program has destroyed. The game's own window, once watched (watchGameWindow), found gone
// ends the game here as on a lost display.
bool isWindowThere(SDL_Window* window);

} // namespace Ovra
