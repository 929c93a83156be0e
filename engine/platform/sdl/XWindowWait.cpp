// SDL's waits for a window's map and unmap, ended when the window is gone or the wait is too long;
// Xlib and libxcb are reached through the libraries SDL loaded.
#include "platform/sdl/XWindowWait.h"

#include "platform/QuitSignals.h"
#include "platform/sdl/X11Functions.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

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
    using SetWireToEvent = WireConversion (*)(Display*, int, WireConversion);
    using CheckIfEvent = Bool (*)(Display*, XEvent*, Bool (*)(Display*, XEvent*, XPointer), XPointer);
    using PutBackEvent = int (*)(Display*, XEvent*);
    using DisplayName = char* (*)(Display*);
    SetWireToEvent setWireToEvent = nullptr;
    CheckIfEvent checkIfEvent = nullptr;
    PutBackEvent putBackEvent = nullptr;
    DisplayName displayName = nullptr;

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
    void* xcb = ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!xcb)
        return;
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using SendEvent = unsigned (*)(void*, uint8_t, uint32_t, uint32_t, const char*);
    using Disconnect = void (*)(void*);
    // A round trip: the request's sequence number, then its reply (freed with free()).
    struct Cookie
    {
        unsigned int sequence;
    };
    using GetInputFocus = Cookie (*)(void*);
    using GetInputFocusReply = void* (*)(void*, Cookie, void**);
    auto connect = reinterpret_cast<Connect>(::dlsym(xcb, "xcb_connect"));
    auto hasError = reinterpret_cast<HasError>(::dlsym(xcb, "xcb_connection_has_error"));
    auto sendEvent = reinterpret_cast<SendEvent>(::dlsym(xcb, "xcb_send_event"));
    auto disconnect = reinterpret_cast<Disconnect>(::dlsym(xcb, "xcb_disconnect"));
    auto getInputFocus = reinterpret_cast<GetInputFocus>(::dlsym(xcb, "xcb_get_input_focus"));
    auto getInputFocusReply = reinterpret_cast<GetInputFocusReply>(::dlsym(xcb, "xcb_get_input_focus_reply"));
    if (connect && hasError && sendEvent && disconnect && getInputFocus && getInputFocusReply) {
        if (void* connection = connect(displayName.c_str(), nullptr)) {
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
                sendEvent(connection, 0, static_cast<uint32_t>(window), 0, reinterpret_cast<const char*>(&wire));
                // Closed at once, the connection lost its event now and then on a loaded server,
                // and every one sent again after it: the wait went on. The server's answer to a
                // question asked after the event says it has taken the event.
                void* error = nullptr;
                std::free(getInputFocusReply(connection, getInputFocus(connection), &error));
                std::free(error);
            }
            disconnect(connection);
        }
    }
    // libX11 keeps the library loaded; this reference only found it.
    ::dlclose(xcb);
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

namespace {

// The window's X display and id; false off SDL's x11 driver.
bool x11WindowOf(SDL_Window* window, Display*& display, Window& id)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return false;
    display = info.info.x11.display;
    id = info.info.x11.window;
    return true;
}

// The window's attributes as the server has them; nothing (true) off SDL's x11 driver. False when
// the server refused them: the window is gone.
bool readWindowAttributes(SDL_Window* window, XWindowAttributes& attributes, bool& onX)
{
    std::memset(&attributes, 0, sizeof attributes);
    onX = false;
    Display* display = nullptr;
    Window id = 0;
    using GetWindowAttributes = Status (*)(Display*, Window, XWindowAttributes*);
    auto getAttributes = reinterpret_cast<GetWindowAttributes>(x11Function("XGetWindowAttributes"));
    if (!x11WindowOf(window, display, id) || !getAttributes)
        return true;
    onX = true;
    return getAttributes(display, id, &attributes) != 0;
}

} // namespace

bool isWindowViewable(SDL_Window* window)
{
    XWindowAttributes attributes;
    bool onX = false;
    const bool read = readWindowAttributes(window, attributes, onX);
    return !onX || (read && attributes.map_state == IsViewable);
}

bool runWhileViewable(SDL_Window* window, const std::function<void()>& call)
{
    Display* display = nullptr;
    Window id = 0;
    using Request = int (*)(Display*);
    using GetWindowAttributes = Status (*)(Display*, Window, XWindowAttributes*);
    auto grab = reinterpret_cast<Request>(x11Function("XGrabServer"));
    auto ungrab = reinterpret_cast<Request>(x11Function("XUngrabServer"));
    auto flush = reinterpret_cast<Request>(x11Function("XFlush"));
    auto getAttributes = reinterpret_cast<GetWindowAttributes>(x11Function("XGetWindowAttributes"));
    if (!x11WindowOf(window, display, id) || !grab || !ungrab || !flush || !getAttributes) {
        call();
        return true;
    }
    // While grabbed, the server carries out this connection's requests alone; a window manager's
    // unmap waits until the ungrab, and the window stays as it was read.
    grab(display);
    XWindowAttributes attributes;
    std::memset(&attributes, 0, sizeof attributes);
    const bool viewable = getAttributes(display, id, &attributes) != 0 && attributes.map_state == IsViewable;
    if (viewable)
        call();
    ungrab(display);
    flush(display);
    return viewable;
}

bool readWindowPlace(SDL_Window* window, int& x, int& y, int& width, int& height)
{
    XWindowAttributes attributes;
    bool onX = false;
    Display* display = nullptr;
    Window id = 0;
    using TranslateCoordinates = Bool (*)(Display*, Window, Window, int, int, int*, int*, Window*);
    auto translate = reinterpret_cast<TranslateCoordinates>(x11Function("XTranslateCoordinates"));
    if (!readWindowAttributes(window, attributes, onX) || !onX || !translate ||
        !x11WindowOf(window, display, id))
        return false;
    Window child = 0;
    if (!translate(display, id, attributes.root, 0, 0, &x, &y, &child))
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

bool mapWindowRaised(SDL_Window* window)
{
    Display* display = nullptr;
    Window id = 0;
    using MapRaised = int (*)(Display*, Window);
    using Flush = int (*)(Display*);
    auto mapRaised = reinterpret_cast<MapRaised>(x11Function("XMapRaised"));
    auto flush = reinterpret_cast<Flush>(x11Function("XFlush"));
    if (!x11WindowOf(window, display, id) || !mapRaised || !flush)
        return false;
    mapRaised(display, id);
    flush(display);
    return true;
}

bool askWindowPlace(SDL_Window* window, int x, int y, int width, int height)
{
    Display* display = nullptr;
    Window id = 0;
    XSizeHints* (*allocHints)() = nullptr;
    Status (*getHints)(Display*, Window, XSizeHints*, long*) = nullptr;
    void (*setHints)(Display*, Window, XSizeHints*) = nullptr;
    int (*moveResize)(Display*, Window, int, int, unsigned, unsigned) = nullptr;
    int (*freeData)(void*) = nullptr;
    int (*flush)(Display*) = nullptr;
    if (!x11WindowOf(window, display, id) || !findX11Function(allocHints, "XAllocSizeHints") ||
        !findX11Function(getHints, "XGetWMNormalHints") || !findX11Function(setHints, "XSetWMNormalHints") ||
        !findX11Function(moveResize, "XMoveResizeWindow") || !findX11Function(freeData, "XFree") ||
        !findX11Function(flush, "XFlush") || width <= 0 || height <= 0)
        return false;
    // A window of a fixed size says so in its hints, which a window manager holds a resize to: the
    // new size is the one it may have. The place is the user's, so that it is not moved elsewhere.
    if (XSizeHints* hints = allocHints()) {
        long supplied = 0;
        if (!getHints(display, id, hints, &supplied))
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
        setHints(display, id, hints);
        freeData(hints);
    }
    moveResize(display, id, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    flush(display);
    return true;
}

namespace {

// The atom of that name on the window's display; 0 when it cannot be had.
Atom internAtom(Display* display, const char* name)
{
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    auto intern = reinterpret_cast<InternAtom>(x11Function("XInternAtom"));
    return intern ? intern(display, name, False) : 0;
}

} // namespace

bool askFullscreenState(SDL_Window* window, bool fullscreen)
{
    Display* display = nullptr;
    Window id = 0;
    using SendEvent = Status (*)(Display*, Window, Bool, long, XEvent*);
    using Flush = int (*)(Display*);
    using RootOf = Window (*)(Display*, int);
    using DefaultScreenOf = int (*)(Display*);
    auto sendEvent = reinterpret_cast<SendEvent>(x11Function("XSendEvent"));
    auto flush = reinterpret_cast<Flush>(x11Function("XFlush"));
    auto rootOf = reinterpret_cast<RootOf>(x11Function("XRootWindow"));
    auto defaultScreen = reinterpret_cast<DefaultScreenOf>(x11Function("XDefaultScreen"));
    if (!x11WindowOf(window, display, id) || !sendEvent || !flush || !rootOf || !defaultScreen)
        return false;
    const Atom state = internAtom(display, "_NET_WM_STATE");
    const Atom full = internAtom(display, "_NET_WM_STATE_FULLSCREEN");
    if (state == 0 || full == 0)
        return false;
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = state;
    event.xclient.format = 32;
    event.xclient.data.l[0] = fullscreen ? 1 : 0; // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
    event.xclient.data.l[1] = static_cast<long>(full);
    event.xclient.data.l[3] = 1; // from an application
    sendEvent(display, rootOf(display, defaultScreen(display)), False,
              SubstructureNotifyMask | SubstructureRedirectMask, &event);
    flush(display);
    return true;
}

bool readFullscreenState(SDL_Window* window)
{
    Display* display = nullptr;
    Window id = 0;
    using GetWindowProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                                      unsigned long*, unsigned char**);
    using Free = int (*)(void*);
    auto getProperty = reinterpret_cast<GetWindowProperty>(x11Function("XGetWindowProperty"));
    auto release = reinterpret_cast<Free>(x11Function("XFree"));
    if (!x11WindowOf(window, display, id) || !getProperty || !release)
        return false;
    const Atom state = internAtom(display, "_NET_WM_STATE");
    const Atom full = internAtom(display, "_NET_WM_STATE_FULLSCREEN");
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (state != 0 && full != 0 &&
        getProperty(display, id, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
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

void runWindowWait(SDL_Window* window, AwaitedWindowEvent awaited, const std::function<void()>& call,
                   iClock& clock)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    XlibCalls x;
    std::atomic<WindowWaitEnd>& ended = g_waitEnds[awaited == AwaitedWindowEvent::Map ? 0 : 1];
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display || !x.find()) {
        call();
        ended = WindowWaitEnd::Came;
        return;
    }
    Display* display = info.info.x11.display;
    const Window id = info.info.x11.window;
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
