// Functions of the libX11 that SDL's x11 driver loaded, found by name: the engine links no Xlib of
// its own, and off the x11 driver there is none to find.
#pragma once

#include <dlfcn.h>

namespace Ovra {

// A function of the libX11 SDL loaded, by name; null without one.
inline void* x11Function(const char* name)
{
    void* x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11)
        return nullptr;
    void* function = ::dlsym(x11, name);
    // The library stays loaded while SDL uses it; this reference only found it.
    ::dlclose(x11);
    return function;
}

// Sets the slot to the function of that name; whether there was one.
template <class Function>
bool findX11Function(Function& slot, const char* name)
{
    slot = reinterpret_cast<Function>(x11Function(name));
    return slot != nullptr;
}

} // namespace Ovra
