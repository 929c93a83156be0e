// Questions and requests about the game's X window, through the libX11 SDL loaded.
#include "platform/sdl/XWindowRequests.h"

#include "platform/sdl/X11Functions.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstring>

namespace Ovra {

namespace {

// The window's attributes as the server has them; nothing (true) off SDL's x11 driver. False when
// the server refused them: the window is gone.
bool readWindowAttributes(SDL_Window* window, XWindowAttributes& attributes, bool& onX)
{
    std::memset(&attributes, 0, sizeof attributes);
    onX = false;
    const X11Window x = x11Window(window);
    decltype(&XGetWindowAttributes) getAttributes = nullptr;
    if (!x || !findX11Function(getAttributes, "XGetWindowAttributes"))
        return true;
    onX = true;
    return getAttributes(x.display, x.id, &attributes) != 0;
}

// The atom of that name on the window's display; 0 when it cannot be had.
Atom internAtom(Display* display, const char* name)
{
    decltype(&XInternAtom) intern = nullptr;
    return findX11Function(intern, "XInternAtom") ? intern(display, name, False) : 0;
}

// Whether the server shows the window; offX answers for a window not on SDL's x11 driver.
bool viewableOr(SDL_Window* window, bool offX)
{
    XWindowAttributes attributes;
    bool onX = false;
    const bool read = readWindowAttributes(window, attributes, onX);
    return onX ? read && attributes.map_state == IsViewable : offX;
}

} // namespace

bool isWindowViewable(SDL_Window* window)
{
    return viewableOr(window, true);
}

bool isWindowViewableOnX(SDL_Window* window)
{
    return viewableOr(window, false);
}

bool runWhileViewable(SDL_Window* window, const std::function<void()>& call)
{
    const X11Window x = x11Window(window);
    decltype(&XGrabServer) grab = nullptr;
    decltype(&XUngrabServer) ungrab = nullptr;
    decltype(&XFlush) flush = nullptr;
    decltype(&XGetWindowAttributes) getAttributes = nullptr;
    if (!x || !findX11Function(grab, "XGrabServer") || !findX11Function(ungrab, "XUngrabServer") ||
        !findX11Function(flush, "XFlush") || !findX11Function(getAttributes, "XGetWindowAttributes")) {
        call();
        return true;
    }
    // While grabbed, the server carries out this connection's requests alone; a window manager's
    // unmap waits until the ungrab, and the window stays as it was read.
    grab(x.display);
    XWindowAttributes attributes;
    std::memset(&attributes, 0, sizeof attributes);
    const bool viewable =
        getAttributes(x.display, x.id, &attributes) != 0 && attributes.map_state == IsViewable;
    if (viewable)
        call();
    ungrab(x.display);
    flush(x.display);
    return viewable;
}

bool readWindowPlace(SDL_Window* window, int& x, int& y, int& width, int& height)
{
    XWindowAttributes attributes;
    bool onX = false;
    const X11Window xWindow = x11Window(window);
    decltype(&XTranslateCoordinates) translate = nullptr;
    if (!readWindowAttributes(window, attributes, onX) || !onX ||
        !findX11Function(translate, "XTranslateCoordinates") || !xWindow)
        return false;
    Window child = 0;
    if (!translate(xWindow.display, xWindow.id, attributes.root, 0, 0, &x, &y, &child))
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

bool mapWindowRaised(SDL_Window* window)
{
    const X11Window x = x11Window(window);
    decltype(&XMapRaised) mapRaised = nullptr;
    decltype(&XFlush) flush = nullptr;
    if (!x || !findX11Function(mapRaised, "XMapRaised") || !findX11Function(flush, "XFlush"))
        return false;
    mapRaised(x.display, x.id);
    flush(x.display);
    return true;
}

bool askWindowPlace(SDL_Window* window, int x, int y, int width, int height)
{
    const X11Window xWindow = x11Window(window);
    decltype(&XAllocSizeHints) allocHints = nullptr;
    decltype(&XGetWMNormalHints) getHints = nullptr;
    decltype(&XSetWMNormalHints) setHints = nullptr;
    decltype(&XMoveResizeWindow) moveResize = nullptr;
    decltype(&XFree) freeData = nullptr;
    decltype(&XFlush) flush = nullptr;
    if (!xWindow || !findX11Function(allocHints, "XAllocSizeHints") ||
        !findX11Function(getHints, "XGetWMNormalHints") || !findX11Function(setHints, "XSetWMNormalHints") ||
        !findX11Function(moveResize, "XMoveResizeWindow") || !findX11Function(freeData, "XFree") ||
        !findX11Function(flush, "XFlush") || width <= 0 || height <= 0)
        return false;
    // A window of a fixed size says so in its hints, which a window manager holds a resize to: the
    // new size is the one it may have. The place is the user's, so that it is not moved elsewhere.
    if (XSizeHints* hints = allocHints()) {
        long supplied = 0;
        if (!getHints(xWindow.display, xWindow.id, hints, &supplied))
            hints->flags = 0;
        if (hints->flags & (PMinSize | PMaxSize)) {
            hints->min_width = hints->max_width = width;
            hints->min_height = hints->max_height = height;
        }
        hints->flags |= USPosition | USSize;
        hints->x = x;
        hints->y = y;
        hints->width = width;
        hints->height = height;
        setHints(xWindow.display, xWindow.id, hints);
        freeData(hints);
    }
    moveResize(xWindow.display, xWindow.id, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    flush(xWindow.display);
    return true;
}

bool askFullscreenState(SDL_Window* window, bool fullscreen)
{
    const X11Window x = x11Window(window);
    decltype(&XSendEvent) sendEvent = nullptr;
    decltype(&XFlush) flush = nullptr;
    decltype(&XRootWindow) rootOf = nullptr;
    decltype(&XDefaultScreen) defaultScreen = nullptr;
    if (!x || !findX11Function(sendEvent, "XSendEvent") || !findX11Function(flush, "XFlush") ||
        !findX11Function(rootOf, "XRootWindow") || !findX11Function(defaultScreen, "XDefaultScreen"))
        return false;
    const Atom state = internAtom(x.display, "_NET_WM_STATE");
    const Atom full = internAtom(x.display, "_NET_WM_STATE_FULLSCREEN");
    if (state == 0 || full == 0)
        return false;
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = x.id;
    event.xclient.message_type = state;
    event.xclient.format = 32;
    event.xclient.data.l[0] = fullscreen ? 1 : 0; // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
    event.xclient.data.l[1] = static_cast<long>(full);
    event.xclient.data.l[3] = 1; // from an application
    sendEvent(x.display, rootOf(x.display, defaultScreen(x.display)), False,
              SubstructureNotifyMask | SubstructureRedirectMask, &event);
    flush(x.display);
    return true;
}

bool readFullscreenState(SDL_Window* window)
{
    const X11Window x = x11Window(window);
    decltype(&XGetWindowProperty) getProperty = nullptr;
    decltype(&XFree) release = nullptr;
    if (!x || !findX11Function(getProperty, "XGetWindowProperty") || !findX11Function(release, "XFree"))
        return false;
    const Atom state = internAtom(x.display, "_NET_WM_STATE");
    const Atom full = internAtom(x.display, "_NET_WM_STATE_FULLSCREEN");
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (state != 0 && full != 0 &&
        getProperty(x.display, x.id, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data && format == 32)
        for (unsigned long i = 0; i < count && !found; ++i)
            found = reinterpret_cast<const Atom*>(data)[i] == full;
    if (data)
        release(data);
    return found;
}

bool isWindowThere(SDL_Window* window)
{
    XWindowAttributes attributes;
    bool onX = false;
    return readWindowAttributes(window, attributes, onX);
}

} // namespace Ovra
