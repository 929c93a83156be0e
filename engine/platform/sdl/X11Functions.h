// The X server as SDL's x11 driver reaches it: an SDL window's X display and window, and the
// functions of the libX11 and libxcb that SDL loaded, found by name: the engine links no X library
// of its own, and off the x11 driver there is none to find. Brings Xlib's macros (None, Status,
// Bool): for files built alone.
#pragma once

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>

namespace Ovra {

// A function of a library SDL's x11 driver loaded, by name; null without one.
inline void* loadedFunction(const char* library, const char* name)
{
    void* loaded = ::dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (!loaded)
        return nullptr;
    void* function = ::dlsym(loaded, name);
    // The library stays loaded while SDL uses it; this reference only found it.
    ::dlclose(loaded);
    return function;
}

// Sets the slot to the function of that name in SDL's libX11; whether there was one. A slot
// declared as decltype(&XName) holds the function to Xlib's own declaration. Looked up at each
// use: SDL unloads the library when its video ends, and may load it elsewhere when it starts again.
template <class Function> bool findX11Function(Function& slot, const char* name)
{
    slot = reinterpret_cast<Function>(loadedFunction("libX11.so.6", name));
    return slot != nullptr;
}

// The same in the libxcb that libX11 loaded: its connections may be used from any thread.
template <class Function> bool findXcbFunction(Function& slot, const char* name)
{
    slot = reinterpret_cast<Function>(loadedFunction("libxcb.so.1", name));
    return slot != nullptr;
}

// An SDL window as the X server knows it: SDL's connection and the window's id.
struct X11Window
{
    Display* display = nullptr;
    Window id = 0;

    // False off SDL's x11 driver and without a window.
    explicit operator bool() const { return display != nullptr; }
};

inline X11Window x11Window(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display)
        return {};
    return {info.info.x11.display, info.info.x11.window};
}

// The first of the game's SDL windows; null while there is none. Window ids count up from 1 in a
// process, and the game makes few.
inline SDL_Window* firstSdlWindow()
{
    for (Uint32 id = 1; id <= 64; ++id)
        if (SDL_Window* window = SDL_GetWindowFromID(id))
            return window;
    return nullptr;
}

} // namespace Ovra
