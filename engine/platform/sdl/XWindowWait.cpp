// SDL's waits for a window's map and unmap, ended when the window is gone or the wait is too long;
// Xlib and libxcb are reached through the libraries SDL loaded.
#include "platform/sdl/XWindowWait.h"

#include "platform/QuitSignals.h"
#include "platform/sdl/X11Functions.h"

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

struct _xEvent;

namespace Ovra {

namespace {

using WireConversion = Bool (*)(Display*, XEvent*, _xEvent*);

// Xlib's own conversion of DestroyNotify, which runs first.
WireConversion g_convertDestroyNotify = nullptr;
// The last window whose DestroyNotify came; 0 before.
std::atomic<unsigned long> g_goneWindow{0};
// The window SDL waits on and the event type it waits for; 0 while it waits for nothing.
std::atomic<unsigned long> g_waitWindow{0};
std::atomic<int> g_waitType{0};
// Why the last wait for a map, and for an unmap, ended.
std::atomic<WindowWaitEnd> g_waitEnds[2] = {WindowWaitEnd::NoWaitYet, WindowWaitEnd::NoWaitYet};

// Turns the event into the map or unmap of the window that SDL waits for.
void makeAwaitedEvent(XEvent& event, int type, Window window)
{
    const XEvent before = event;
    std::memset(&event, 0, sizeof event);
    event.type = type;
    event.xany.serial = before.xany.serial;
    event.xany.display = before.xany.display;
    // Both kinds hold the window twice (the window the event is for, and the window itself).
    if (type == MapNotify) {
        event.xmap.event = window;
        event.xmap.window = window;
    } else {
        event.xunmap.event = window;
        event.xunmap.window = window;
    }
}

// Runs inside Xlib with the display locked, for every DestroyNotify read: it may not make a
// request. A window destroyed while SDL waits for its map or unmap never gets one; SDL gets
// the destroy as the event it waits for.
Bool convertDestroyNotify(Display* display, XEvent* event, _xEvent* wire)
{
    if (!g_convertDestroyNotify(display, event, wire))
        return False;
    const Window window = event->xdestroywindow.window;
    if (window == 0)
        return True;
    g_goneWindow = window;
    if (window == g_waitWindow.load())
        makeAwaitedEvent(*event, g_waitType.load(), window);
    return True;
}

// Called by XCheckIfEvent for each queued event; takes none.
Bool noteQueuedDestroy(Display* /*display*/, XEvent* event, XPointer /*argument*/)
{
    if (event->type == DestroyNotify && event->xdestroywindow.window != 0)
        g_goneWindow = event->xdestroywindow.window;
    return False;
}

struct XlibCalls
{
    // Declared among Xlib's internals, which this file leaves out.
    using SetWireToEvent = WireConversion (*)(Display*, int, WireConversion);
    SetWireToEvent setWireToEvent = nullptr;
    decltype(&XCheckIfEvent) checkIfEvent = nullptr;
    decltype(&XPutBackEvent) putBackEvent = nullptr;
    decltype(&XDisplayString) displayName = nullptr;

    bool find()
    {
        return findX11Function(setWireToEvent, "XESetWireToEvent") &&
               findX11Function(checkIfEvent, "XCheckIfEvent") && findX11Function(putBackEvent, "XPutBackEvent") &&
               findX11Function(displayName, "XDisplayString");
    }
};

// Sends the window's creator, SDL's connection, the event it waits for, through a connection of
// its own (libxcb's are safe to use from any thread). A window already gone takes nothing;
// its DestroyNotify ends the wait.
void sendAwaitedEvent(const std::string& displayName, int type, unsigned long window)
{
    decltype(&xcb_connect) connect = nullptr;
    decltype(&xcb_connection_has_error) hasError = nullptr;
    decltype(&xcb_send_event) sendEvent = nullptr;
    decltype(&xcb_disconnect) disconnect = nullptr;
    decltype(&xcb_get_input_focus) getInputFocus = nullptr;
    decltype(&xcb_get_input_focus_reply) getInputFocusReply = nullptr;
    if (!findXcbFunction(connect, "xcb_connect") || !findXcbFunction(hasError, "xcb_connection_has_error") ||
        !findXcbFunction(sendEvent, "xcb_send_event") || !findXcbFunction(disconnect, "xcb_disconnect") ||
        !findXcbFunction(getInputFocus, "xcb_get_input_focus") ||
        !findXcbFunction(getInputFocusReply, "xcb_get_input_focus_reply"))
        return;
    xcb_connection_t* connection = connect(displayName.c_str(), nullptr);
    if (!connection)
        return;
    if (hasError(connection) == 0) {
        // MapNotify and UnmapNotify on the wire: code, pad, sequence, event, window, a flag.
        struct
        {
            uint8_t code;
            uint8_t pad;
            uint16_t sequence;
            uint32_t event;
            uint32_t window;
            uint8_t flag;
            uint8_t rest[19];
        } wire{};
        static_assert(sizeof wire == 32, "an X event is 32 bytes");
        wire.code = static_cast<uint8_t>(type);
        wire.event = static_cast<uint32_t>(window);
        wire.window = static_cast<uint32_t>(window);
        // No event mask: the event goes to the client that made the window.
        sendEvent(connection, 0, static_cast<xcb_window_t>(window), 0, reinterpret_cast<const char*>(&wire));
        // Closed at once, the connection lost its event now and then on a loaded server, and every
        // one sent again after it: the wait went on. The server's answer to a question asked after
        // the event says it has taken the event.
        xcb_generic_error_t* error = nullptr;
        std::free(getInputFocusReply(connection, getInputFocus(connection), &error));
        std::free(error);
    }
    disconnect(connection);
}

// Watches the wait from a thread of its own while the call runs.
class WaitBound
{
public:
    WaitBound(std::string displayName, AwaitedWindowEvent awaited, unsigned long window, iClock& clock)
        : m_clock(clock), m_thread([this, displayName = std::move(displayName), awaited, window] {
              run(displayName, awaited, window);
          })
    {}
    ~WaitBound()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    WaitBound(const WaitBound&) = delete;
    WaitBound& operator=(const WaitBound&) = delete;

    // Why SDL was first sent the event; NoWaitYet while it was not.
    WindowWaitEnd sentFor() const { return m_sentFor; }

private:
    void run(const std::string& displayName, AwaitedWindowEvent awaited, unsigned long window)
    {
        const bool map = awaited == AwaitedWindowEvent::Map;
        const uint64_t deadline = m_clock.now() + static_cast<uint64_t>(map ? kMapWaitMs : kUnmapWaitMs);
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_done) {
            // A quit asked for ends the wait at once: a start's, for a window not there yet, and
            // a closing's alike.
            const bool quit = QuitSignalScope::received();
            const bool ask = quit || m_clock.now() >= deadline;
            // Sent again until the call returns: one sent as SDL begins its wait was seen missed
            // about once in five under load.
            if (ask) {
                if (m_sentFor == WindowWaitEnd::NoWaitYet)
                    m_sentFor = quit ? WindowWaitEnd::QuitSignal : WindowWaitEnd::Bound;
                lock.unlock();
                sendAwaitedEvent(displayName, map ? MapNotify : UnmapNotify, window);
                lock.lock();
                m_changed.wait_for(lock, std::chrono::milliseconds(200));
                continue;
            }
            m_changed.wait_for(lock, std::chrono::milliseconds(20));
        }
    }

    iClock& m_clock;
    std::atomic<WindowWaitEnd> m_sentFor{WindowWaitEnd::NoWaitYet};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    std::thread m_thread;
};

// Whether the server said the window was destroyed.
bool isXWindowKnownGone(unsigned long window)
{
    return window != 0 && g_goneWindow.load() == window;
}

} // namespace

void runWindowWait(SDL_Window* window, AwaitedWindowEvent awaited, const std::function<void()>& call,
                   iClock& clock)
{
    const X11Window x11 = x11Window(window);
    XlibCalls x;
    std::atomic<WindowWaitEnd>& ended = g_waitEnds[awaited == AwaitedWindowEvent::Map ? 0 : 1];
    if (!x11 || !x.find()) {
        call();
        ended = WindowWaitEnd::Came;
        return;
    }
    Display* display = x11.display;
    const Window id = x11.id;
    const int type = awaited == AwaitedWindowEvent::Map ? MapNotify : UnmapNotify;
    const WireConversion before = x.setWireToEvent(display, DestroyNotify, &convertDestroyNotify);
    // A display seen already keeps the conversion found the first time.
    if (before != &convertDestroyNotify)
        g_convertDestroyNotify = before;
    // From here on a DestroyNotify read becomes the awaited event; one read before is looked for
    // in the queue.
    g_waitType = type;
    g_waitWindow = id;
    XEvent unused;
    x.checkIfEvent(display, &unused, &noteQueuedDestroy, nullptr);
    if (isXWindowKnownGone(id)) {
        XEvent awaitedEvent;
        std::memset(&awaitedEvent, 0, sizeof awaitedEvent);
        awaitedEvent.xany.display = display;
        makeAwaitedEvent(awaitedEvent, type, id);
        x.putBackEvent(display, &awaitedEvent);
    }
    WindowWaitEnd sentFor = WindowWaitEnd::NoWaitYet;
    {
        WaitBound bound(x.displayName(display), awaited, id, clock);
        call();
        sentFor = bound.sentFor();
    }
    g_waitWindow = 0;
    if (isXWindowKnownGone(id))
        ended = WindowWaitEnd::WindowGone;
    else
        ended = sentFor == WindowWaitEnd::NoWaitYet ? WindowWaitEnd::Came : sentFor;
}

WindowWaitEnd lastWindowWaitEnd(AwaitedWindowEvent awaited)
{
    return g_waitEnds[awaited == AwaitedWindowEvent::Map ? 0 : 1];
}

} // namespace Ovra
