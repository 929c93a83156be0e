// The drawable's size: SDL's figures, checked against GLX on X11.
#include "platform/sdl/SdlDrawableSize.h"

#include "platform/sdl/X11Functions.h"

#include <epoxy/glx.h>

#include <cstring>

namespace Ovra {

namespace {

// The GLX drawable's size when the window is X11's and its GLX context is current; one round
// trip to the server. False elsewhere (another video driver, EGL, another thread's context).
bool readGlxDrawableSize(SDL_Window* window, int& width, int& height)
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0)
        return false;
    const X11Window x = x11Window(window);
    if (!x)
        return false;
    // Without a GLX library epoxy would abort on the first GLX call; asked once, as this runs
    // every frame for a while after each switch.
    static const bool hasGlx = epoxy_has_glx(x.display);
    if (!hasGlx || !glXGetCurrentContext() || glXGetCurrentDrawable() != static_cast<GLXDrawable>(x.id))
        return false;
    unsigned w = 0;
    unsigned h = 0;
    glXQueryDrawable(x.display, x.id, GLX_WIDTH, &w);
    glXQueryDrawable(x.display, x.id, GLX_HEIGHT, &h);
    if (w == 0 || h == 0)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

} // namespace

DrawableSize readDrawableSize(SDL_Window* window)
{
    DrawableSize size;
    if (!window)
        return size;
    if (readGlxDrawableSize(window, size.width, size.height)) {
        size.pointWidth = size.width;
        size.pointHeight = size.height;
        return size;
    }
    SDL_GL_GetDrawableSize(window, &size.width, &size.height);
    SDL_GetWindowSize(window, &size.pointWidth, &size.pointHeight);
    return size;
}

} // namespace Ovra
