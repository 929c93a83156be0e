// The clipboard owner's probe, through the libX11 that SDL's x11 driver loaded, found by name.
#include "platform/sdl/XClipboardOwner.h"

#include "core/Clock.h"
#include "platform/sdl/X11Functions.h"

#include <cstdint>
#include <cstring>

namespace Ovra {

namespace {

// The window SDL last took the clipboard with for the game; None before it ever did.
Window g_gameOwner = None;

struct ClipboardXCalls
{
    decltype(&XOpenDisplay) openDisplay = nullptr;
    decltype(&XCloseDisplay) closeDisplay = nullptr;
    decltype(&XInternAtom) internAtom = nullptr;
    decltype(&XGetSelectionOwner) getSelectionOwner = nullptr;
    decltype(&XDefaultRootWindow) defaultRootWindow = nullptr;
    decltype(&XCreateSimpleWindow) createSimpleWindow = nullptr;
    decltype(&XConvertSelection) convertSelection = nullptr;
    decltype(&XFlush) flush = nullptr;
    decltype(&XCheckTypedWindowEvent) checkTypedWindowEvent = nullptr;
};

bool isX11Video()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

bool findClipboardXCalls(ClipboardXCalls& calls)
{
    return findX11Function(calls.openDisplay, "XOpenDisplay") &&
           findX11Function(calls.closeDisplay, "XCloseDisplay") &&
           findX11Function(calls.internAtom, "XInternAtom") &&
           findX11Function(calls.getSelectionOwner, "XGetSelectionOwner") &&
           findX11Function(calls.defaultRootWindow, "XDefaultRootWindow") &&
           findX11Function(calls.createSimpleWindow, "XCreateSimpleWindow") &&
           findX11Function(calls.convertSelection, "XConvertSelection") &&
           findX11Function(calls.flush, "XFlush") &&
           findX11Function(calls.checkTypedWindowEvent, "XCheckTypedWindowEvent");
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
