// A test as another client of an X server: how the game's window shows there, which top-level
// windows there are and whose, their pixels, and xdotool's clicks. Include it after the engine's
// headers: Xlib's macros (None, Status, Bool) come with it.
#pragma once

#include "testing/XvfbServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace Ovra::testing {

// X errors ignored while it lives: a window looked at may go meanwhile (a box's, the game's
// first), no reason to end.
struct QuietXErrors
{
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    ~QuietXErrors() { XSetErrorHandler(previous); }
};

// How a window shows as another client of the server sees it.
struct WindowShown
{
    bool viewable = false;
    bool iconic = false;
};

inline WindowShown windowShown(Display* probe, Window window)
{
    WindowShown shown;
    XWindowAttributes attributes{};
    shown.viewable = XGetWindowAttributes(probe, window, &attributes) && attributes.map_state == IsViewable;
    const Atom wmState = XInternAtom(probe, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(probe, window, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data) ==
            Success &&
        data && count >= 1)
        shown.iconic = reinterpret_cast<long*>(data)[0] == IconicState;
    if (data)
        XFree(data);
    return shown;
}

// Whether the window covers the screen, as the server has it.
inline bool coversScreen(Display* probe, Window window)
{
    XWindowAttributes attributes{};
    XWindowAttributes root{};
    int x = 0;
    int y = 0;
    Window child = 0;
    return XGetWindowAttributes(probe, window, &attributes) &&
           XGetWindowAttributes(probe, DefaultRootWindow(probe), &root) &&
           XTranslateCoordinates(probe, window, DefaultRootWindow(probe), 0, 0, &x, &y, &child) && x <= 0 && y <= 0 &&
           x + attributes.width >= root.width && y + attributes.height >= root.height;
}

// The pixel the server shows at a point of the window; ~0 when it cannot be read.
inline unsigned long pixelAt(Display* display, Window window, int x, int y)
{
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return ~0ul;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel;
}

// The top-level window of that name on the server (a box, with no window manager); 0 when none.
inline Window findNamedWindow(Display* display, const char* name)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* each = nullptr;
        if (XFetchName(display, children[i], &each) && each) {
            if (std::strcmp(each, name) == 0)
                found = children[i];
            XFree(each);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// The process id the window's owner gave it (_NET_WM_PID); 0 without one.
inline long windowProcess(Display* display, Window window)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data && items == 1)
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

// The top-level window of that name once the server shows it (a box's, with no window manager);
// 0 when none showed within 10 s.
inline Window awaitShownWindow(Display* display, const char* name)
{
    for (int waited = 0; waited < 10000; waited += 20) {
        const Window found = findNamedWindow(display, name);
        XWindowAttributes shown;
        if (found && XGetWindowAttributes(display, found, &shown) && shown.map_state == IsViewable)
            return found;
        ::usleep(20000);
    }
    return 0;
}

// The game's top-level window once the server shows it; 0 when none showed within 20 s.
inline Window awaitGameWindow(Display* display, pid_t game)
{
    for (int waited = 0; waited < 20000; waited += 20) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
            for (unsigned int i = 0; i < count; ++i) {
                XWindowAttributes attributes;
                if (windowProcess(display, children[i]) == game &&
                    XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                    found = children[i];
            }
        if (children)
            XFree(children);
        if (found)
            return found;
        ::usleep(20000);
    }
    return 0;
}

// Runs xdotool with the arguments on the server; whether it succeeded.
inline bool xdotool(const std::string& display, const std::string& arguments)
{
    const std::string program = findInPath("xdotool");
    if (program.empty())
        return false;
    const std::string command = "DISPLAY=" + display + " " + program + " " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

} // namespace Ovra::testing
