// The size of an SDL window's GL drawable as the window system really has it.
#pragma once

struct SDL_Window;

namespace Ovra {

struct DrawableSize
{
    // In pixels.
    int width = 0;
    int height = 0;
    // In the window's own coordinates, the ones mouse events come in.
    int pointWidth = 0;
    int pointHeight = 0;
};

// SDL's own figures, except on X11 with a GLX context current on the window: SDL keeps the
// size of a full-screen request that no window manager answered (a bare X server, a kiosk)
// although the window never changed, so the drawable's own size wins there; X11 windows
// have no scaled coordinates, so the points are the pixels. Zeros without a window.
DrawableSize readDrawableSize(SDL_Window* window);

} // namespace Ovra
