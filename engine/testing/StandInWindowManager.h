// A window manager of a test's own on a bare X server: a client of its own that takes the root's
// redirected requests on a thread, for a case to decide what a desktop does with the game's
// window. Include it after the engine's headers: Xlib's macros (None, Status, Bool) come with it.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <atomic>
#include <thread>
#include <vector>

namespace Ovra::testing {

// Each kind says what it does with an event (handle) and with what a test asked of it since
// (betweenEvents), and stops the thread in its own destructor, before its members go.
class StandInWindowManager
{
public:
    StandInWindowManager(const StandInWindowManager&) = delete;
    StandInWindowManager& operator=(const StandInWindowManager&) = delete;
    virtual ~StandInWindowManager()
    {
        stop();
        if (m_display)
            XCloseDisplay(m_display);
    }

    // Takes the root's map and configure requests from here on; false without a server.
    bool start()
    {
        if (!m_display)
            return false;
        m_wmState = XInternAtom(m_display, "WM_STATE", False);
        m_changeState = XInternAtom(m_display, "WM_CHANGE_STATE", False);
        m_netState = XInternAtom(m_display, "_NET_WM_STATE", False);
        m_hidden = XInternAtom(m_display, "_NET_WM_STATE_HIDDEN", False);
        m_fullscreen = XInternAtom(m_display, "_NET_WM_STATE_FULLSCREEN", False);
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureRedirectMask);
        XSync(m_display, False);
        m_thread = std::thread([this] { run(); });
        return true;
    }

protected:
    StandInWindowManager() = default;

    virtual void handle(const XEvent& e) = 0;
    virtual void betweenEvents() {}

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    // The window's _NET_WM_STATE atoms.
    std::vector<Atom> netStates(Window window)
    {
        std::vector<Atom> states;
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, window, m_netState, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                               &data) == Success &&
            data && format == 32)
            states.assign(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
        if (data)
            XFree(data);
        return states;
    }
    // WM_STATE, and a _NET_WM_STATE hidden while iconic with the window's other states kept (SDL
    // takes a hidden one for minimized), unless this manager keeps no _NET_WM_STATE.
    void setState(Window window, long state)
    {
        long value[2] = {state, 0};
        XChangeProperty(m_display, window, m_wmState, m_wmState, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(value), 2);
        if (!m_keepsNetState)
            return;
        std::vector<Atom> states;
        for (const Atom each : netStates(window))
            if (each != m_hidden)
                states.push_back(each);
        if (state == IconicState)
            states.push_back(m_hidden);
        XChangeProperty(m_display, window, m_netState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(states.data()), static_cast<int>(states.size()));
    }
    // A configure request carried out as asked, place and size.
    void configureAsAsked(const XConfigureRequestEvent& request)
    {
        XWindowChanges changes{};
        changes.x = request.x;
        changes.y = request.y;
        changes.width = request.width;
        changes.height = request.height;
        XConfigureWindow(m_display, request.window, request.value_mask & (CWX | CWY | CWWidth | CWHeight), &changes);
    }
    void coverScreen(Window window)
    {
        XWindowAttributes root{};
        XGetWindowAttributes(m_display, DefaultRootWindow(m_display), &root);
        XMoveResizeWindow(m_display, window, 0, 0, static_cast<unsigned>(root.width),
                          static_cast<unsigned>(root.height));
    }
    // A window shown takes the focus, which it loses as it is iconified; after a round trip, since
    // the server refuses the focus to a window not yet viewable.
    void giveFocus(Window window)
    {
        XSync(m_display, False);
        XSetInputFocus(m_display, window, RevertToPointerRoot, CurrentTime);
    }

    Display* m_display = XOpenDisplay(nullptr);
    Atom m_wmState = 0;
    Atom m_changeState = 0;
    Atom m_netState = 0;
    Atom m_hidden = 0;
    Atom m_fullscreen = 0;
    bool m_keepsNetState = true;

private:
    void run()
    {
        while (!m_stop) {
            while (XPending(m_display)) {
                XEvent e;
                XNextEvent(m_display, &e);
                handle(e);
                XFlush(m_display);
            }
            betweenEvents();
            XFlush(m_display);
            // Woken by the next event at once, or by the test's asking within a millisecond.
            pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&connection, 1, 1);
        }
    }

    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace Ovra::testing
