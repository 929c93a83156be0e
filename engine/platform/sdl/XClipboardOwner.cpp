// The clipboard owner's probe, through the libX11 that SDL's x11 driver loaded, found by name.
#include "platform/sdl/XClipboardOwner.h"

#include "core/Clock.h"

#include <SDL2/SDL.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Ovra {

namespace {

// The window SDL last took the clipboard with for the game; None before it ever did.
Window g_gameOwner = None;

struct ClipboardXCalls
{
    Display* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
    Window (*getSelectionOwner)(Display*, Atom) = nullptr;
    Window (*defaultRootWindow)(Display*) = nullptr;
    Window (*createSimpleWindow)(Display*, Window, int, int, unsigned, unsigned, unsigned, unsigned long,
                                 unsigned long) = nullptr;
    int (*convertSelection)(Display*, Atom, Atom, Atom, Window, Time) = nullptr;
    int (*flush)(Display*) = nullptr;
    Bool (*checkTypedWindowEvent)(Display*, Window, int, XEvent*) = nullptr;
};

bool isX11Video()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

bool findClipboardXCalls(ClipboardXCalls& calls)
{
    void* x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11)
        return false;
    auto find = [x11](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(::dlsym(x11, name));
        return slot != nullptr;
    };
    const bool found = find(calls.openDisplay, "XOpenDisplay") && find(calls.closeDisplay, "XCloseDisplay") &&
                       find(calls.internAtom, "XInternAtom") &&
                       find(calls.getSelectionOwner, "XGetSelectionOwner") &&
                       find(calls.defaultRootWindow, "XDefaultRootWindow") &&
                       find(calls.createSimpleWindow, "XCreateSimpleWindow") &&
                       find(calls.convertSelection, "XConvertSelection") && find(calls.flush, "XFlush") &&
                       find(calls.checkTypedWindowEvent, "XCheckTypedWindowEvent");
    // The library stays loaded while SDL uses it; this reference only found it.
    ::dlclose(x11);
    return found;
}

} // namespace

bool x11ClipboardOwnerAnswers(int timeoutMs, iClock& clock)
{
    ClipboardXCalls x;
    if (!isX11Video() || !findClipboardXCalls(x))
        return true;
    Display* display = x.openDisplay(nullptr);
    if (!display)
        return true;
    const Atom clipboard = x.internAtom(display, "CLIPBOARD", False);
    const Window owner = x.getSelectionOwner(display, clipboard);
    bool answers = true;
    if (owner != None && owner != g_gameOwner) {
        const Window probe = x.createSimpleWindow(display, x.defaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        x.convertSelection(display, clipboard, x.internAtom(display, "TARGETS", False),
                           x.internAtom(display, "OVRA_CLIPBOARD_PROBE", False), probe, CurrentTime);
        x.flush(display);
        answers = false;
        XEvent event;
        const uint64_t deadline = clock.now() + static_cast<uint64_t>(timeoutMs);
        while (!(answers = x.checkTypedWindowEvent(display, probe, SelectionNotify, &event)) &&
               clock.now() < deadline)
            clock.sleep(2);
    }
    // Closing the connection destroys the probe's window with it.
    x.closeDisplay(display);
    return answers;
}

void noteGameClipboardOwner()
{
    ClipboardXCalls x;
    if (!isX11Video() || !findClipboardXCalls(x))
        return;
    // SDL's claim may still wait in its connection's buffer, and the owner read would be the
    // one before; a question about the clipboard sends it and waits for the server's answer.
    SDL_HasClipboardText();
    if (Display* display = x.openDisplay(nullptr)) {
        g_gameOwner = x.getSelectionOwner(display, x.internAtom(display, "CLIPBOARD", False));
        x.closeDisplay(display);
    }
}

} // namespace Ovra
