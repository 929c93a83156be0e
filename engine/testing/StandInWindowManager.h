// A window manager of a test's own on a bare X server: a client of its own that takes the root's
// redirected requests on a thread, for a case to decide what a desktop does with the game's
// window. Include it after the engine's headers: Xlib's macros (None, Status, Bool) come with it.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

namespace Ovra::testing {

// Each kind says what it does with an event (handle) and with what a test asked of it since
// (betweenEvents), and stops the thread in its own destructor, before its members go. What every
// desktop does alike (a frame, an iconify, a show, telling a client where its frame put it) is
// done here, one way for all.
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
        XSelectInput(m_display, DefaultRootWindow(m_display), m_rootEvents);
        XSync(m_display, False);
        m_thread = std::thread([this] { run(); });
        return true;
    }

    // Shows the window it holds iconified again, as a player picking it on the desktop; asked
    // from the test's thread, done on the manager's.
    void showAgain() { m_showAgain = true; }
    // Whether it holds a window iconified, how often it iconified one and how often it showed
    // one again for the test.
    bool hasIconic() const { return m_iconic != 0; }
    int iconified() const { return m_iconified; }
    int shownAgain() const { return m_shownAgain; }
    // The synthetic ConfigureNotify events it sent its clients.
    int placesTold() const { return m_placesTold; }
    // Iconifies as some desktops do: the window marked iconic and hidden (SDL says minimized) while
    // it is still mapped, the unmap only once the client asks it raised (a restore's XMapRaised of
    // the window still shown, which maps nothing) or unmapLaterMs later by this manager's clock,
    // whichever comes first. Chosen before start().
    void marksBeforeUnmapping(int unmapLaterMs = UnmapLaterMs)
    {
        m_marksFirst = true;
        m_unmapLaterMs = unmapLaterMs;
    }
    static constexpr int UnmapLaterMs = 200;

protected:
    StandInWindowManager() = default;

    virtual void handle(const XEvent& e) = 0;
    virtual void betweenEvents() {}
    // A window about to be shown again for the test, put back as this manager held it.
    virtual void beforeShowAgain(Window) {}
    // The window's _NET_WM_STATE as this manager writes it, hidden left out: the states the
    // client wrote there, unless the manager keeps them itself.
    virtual std::vector<Atom> keptNetStates(Window window)
    {
        std::vector<Atom> states;
        for (const Atom each : netStates(window))
            if (each != m_hidden)
                states.push_back(each);
        return states;
    }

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
        std::vector<Atom> states = keptNetStates(window);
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

    // Puts the client in a frame of this manager's at the place and size given, the client at
    // (left, top) in it, and tells the client where that put it. The frame takes the client's
    // map requests as the root does.
    Window putInFrame(Window client, int x, int y, unsigned width, unsigned height, int left, int top,
                      unsigned long background)
    {
        const Window frame = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), x, y, width, height,
                                                 0, 0, background);
        XSelectInput(m_display, frame, SubstructureRedirectMask);
        XAddToSaveSet(m_display, client);
        XReparentWindow(m_display, client, frame, left, top);
        m_frames[client] = frame;
        tellPlace(client);
        return frame;
    }
    // The frame of a client withdrawn (its window put back on the root, as a manager lets a window
    // go) or destroyed, destroyed and forgotten.
    void dropFrame(Window client, bool destroyed)
    {
        const auto found = m_frames.find(client);
        if (found == m_frames.end())
            return;
        if (!destroyed)
            XReparentWindow(m_display, client, DefaultRootWindow(m_display), 0, 0);
        XDestroyWindow(m_display, found->second);
        m_frames.erase(found);
    }
    // The client's frame; 0 for a window this manager did not frame.
    Window frameOf(Window client) const
    {
        const auto found = m_frames.find(client);
        return found == m_frames.end() ? 0 : found->second;
    }
    // ICCCM's word to a client whose frame this manager moved without resizing the client, or
    // whose configure request it carried out otherwise than asked (or only as a move): a
    // synthetic ConfigureNotify with the client's place in root coordinates. The server's own
    // ConfigureNotify comes only for a change of the client window itself, relative to its frame,
    // and says nothing of the frame's move. A manager that does not tell (m_tellsMoves false)
    // sends nothing.
    void tellPlace(Window client)
    {
        if (!m_tellsMoves)
            return;
        XWindowAttributes attributes{};
        int x = 0;
        int y = 0;
        Window child = 0;
        if (!XGetWindowAttributes(m_display, client, &attributes) ||
            !XTranslateCoordinates(m_display, client, DefaultRootWindow(m_display), 0, 0, &x, &y, &child))
            return;
        XEvent e{};
        e.xconfigure.type = ConfigureNotify;
        e.xconfigure.event = client;
        e.xconfigure.window = client;
        e.xconfigure.x = x;
        e.xconfigure.y = y;
        e.xconfigure.width = attributes.width;
        e.xconfigure.height = attributes.height;
        e.xconfigure.border_width = 0;
        e.xconfigure.above = None;
        e.xconfigure.override_redirect = False;
        XSendEvent(m_display, client, False, StructureNotifyMask, &e);
        ++m_placesTold;
    }
    // Iconifies the window: unmapped with its frame first, and at once (the client's requests race
    // this), then WM_STATE iconic and _NET_WM_STATE hidden; or, for a manager that marks first,
    // the other way round with the unmap later.
    void iconify(Window window)
    {
        if (m_marksFirst) {
            setState(window, IconicState);
            XFlush(m_display);
            m_unmapLater = window;
            m_unmapAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_unmapLaterMs);
        } else {
            unmap(window);
            setState(window, IconicState);
        }
        m_iconic = window;
        ++m_iconified;
    }
    // Shows the window: WM_STATE normal, mapped with its frame raised, and the focus given.
    void show(Window window)
    {
        if (m_unmapLater == window)
            m_unmapLater = 0;
        setState(window, NormalState);
        XMapWindow(m_display, window);
        if (const Window frame = frameOf(window))
            XMapRaised(m_display, frame);
        if (m_iconic == window)
            m_iconic = 0;
        giveFocus(window);
    }

    Display* m_display = XOpenDisplay(nullptr);
    Atom m_wmState = 0;
    Atom m_changeState = 0;
    Atom m_netState = 0;
    Atom m_hidden = 0;
    Atom m_fullscreen = 0;
    bool m_keepsNetState = true;
    // As a compliant manager does; chosen before start().
    bool m_tellsMoves = true;
    // What this manager hears of the root's windows; chosen before start().
    long m_rootEvents = SubstructureRedirectMask;
    // The window held iconified, and the counts the test reads.
    std::atomic<Window> m_iconic{0};
    std::atomic<int> m_iconified{0};

private:
    void unmap(Window window)
    {
        XUnmapWindow(m_display, window);
        if (const Window frame = frameOf(window))
            XUnmapWindow(m_display, frame);
        XFlush(m_display);
    }
    // The unmap of a window marked iconic, once the client asked it raised or its time came.
    void unmapMarked(const XEvent* e)
    {
        if (m_unmapLater == 0)
            return;
        const bool raised = e && e->type == ConfigureRequest && e->xconfigurerequest.window == m_unmapLater &&
                            (e->xconfigurerequest.value_mask & CWStackMode) != 0;
        if (raised || std::chrono::steady_clock::now() >= m_unmapAt) {
            unmap(m_unmapLater);
            m_unmapLater = 0;
        }
    }
    void run()
    {
        while (!m_stop) {
            while (XPending(m_display)) {
                XEvent e;
                XNextEvent(m_display, &e);
                unmapMarked(&e);
                handle(e);
                XFlush(m_display);
            }
            unmapMarked(nullptr);
            if (m_showAgain.exchange(false) && m_iconic != 0) {
                const Window window = m_iconic;
                beforeShowAgain(window);
                show(window);
                ++m_shownAgain;
            }
            betweenEvents();
            XFlush(m_display);
            // Woken by the next event at once, or by the test's asking within a millisecond.
            pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&connection, 1, 1);
        }
    }

    std::map<Window, Window> m_frames;
    // A window marked iconic whose unmap waits, and when it is due.
    bool m_marksFirst = false;
    int m_unmapLaterMs = UnmapLaterMs;
    Window m_unmapLater = 0;
    std::chrono::steady_clock::time_point m_unmapAt;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_showAgain{false};
    std::atomic<int> m_shownAgain{0};
    std::atomic<int> m_placesTold{0};
    std::thread m_thread;
};

} // namespace Ovra::testing
