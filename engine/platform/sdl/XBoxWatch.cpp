// The box's window watched on the game's X connection, and SDL's queue cut where it went; Xlib
// is reached through the library SDL loaded.
#include "platform/sdl/XBoxWatch.h"

#include "platform/sdl/X11Functions.h"

#include <X11/Xutil.h>

#include <algorithm>

namespace Ovra {

struct XBoxWatch::Calls
{
    decltype(&XCheckIfEvent) checkIfEvent = nullptr;
    decltype(&XGetWindowAttributes) getAttributes = nullptr;
    decltype(&XSelectInput) selectInput = nullptr;
    decltype(&XGetTransientForHint) getTransientFor = nullptr;
    decltype(&XSync) sync = nullptr;
    decltype(&XSetErrorHandler) setErrorHandler = nullptr;

    bool find()
    {
        return findX11Function(checkIfEvent, "XCheckIfEvent") &&
               findX11Function(getAttributes, "XGetWindowAttributes") &&
               findX11Function(selectInput, "XSelectInput") &&
               findX11Function(getTransientFor, "XGetTransientForHint") && findX11Function(sync, "XSync") &&
               findX11Function(setErrorHandler, "XSetErrorHandler");
    }
};

namespace {

// Called by XCheckIfEvent for each queued event: takes a window made on the root (SDL has no use
// for them), leaving the rest in their order.
Bool isMadeOnRoot(Display* /*display*/, XEvent* event, XPointer root)
{
    return event->type == CreateNotify && event->xcreatewindow.parent == reinterpret_cast<Window>(root);
}

struct BoxCut
{
    const std::vector<unsigned long>* boxWindows = nullptr;
    bool boxGone = false;
    // SDL's X events were asked for by the cut alone, and go with it.
    bool ownXEvents = true;
};

int keepAllButFocusAndInputBeforeTheBoxWent(void* data, SDL_Event* event)
{
    BoxCut& cut = *static_cast<BoxCut*>(data);
    switch (event->type) {
    case SDL_SYSWMEVENT: {
        // SDL puts each X event's own before the events it makes of it.
        const XEvent& x = event->syswm.msg->msg.x11.event;
        const Window gone = x.type == UnmapNotify     ? x.xunmap.window
                            : x.type == DestroyNotify ? x.xdestroywindow.window
                                                      : 0;
        if (gone != 0 &&
            std::find(cut.boxWindows->begin(), cut.boxWindows->end(), gone) != cut.boxWindows->end())
            cut.boxGone = true;
        return cut.ownXEvents ? 0 : 1;
    }
    case SDL_WINDOWEVENT:
        return !(event->window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                 event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
        return cut.boxGone ? 1 : 0;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        return 0;
    default:
        return 1;
    }
}

} // namespace

XBoxWatch::XBoxWatch(unsigned long owner) : m_owner(owner)
{
    // SDL's connection to the server.
    Display* display = owner != 0 ? x11Window(firstSdlWindow()).display : nullptr;
    auto* calls = new Calls;
    XWindowAttributes root;
    if (!display || !calls->find() || !calls->getAttributes(display, DefaultRootWindow(display), &root)) {
        delete calls;
        return;
    }
    m_calls = calls;
    m_display = display;
    m_root = DefaultRootWindow(display);
    m_rootMask = root.your_event_mask;
    // Heard of before the box program can make its window: the request goes out with the look.
    m_calls->selectInput(display, m_root, m_rootMask | SubstructureNotifyMask);
    m_calls->sync(display, False);
}

XBoxWatch::~XBoxWatch()
{
    if (m_calls)
        m_calls->selectInput(static_cast<Display*>(m_display), m_root, m_rootMask);
    delete m_calls;
}

void XBoxWatch::takeMadeWindows()
{
    XEvent made;
    while (m_calls->checkIfEvent(static_cast<Display*>(m_display), &made, &isMadeOnRoot,
                                 reinterpret_cast<XPointer>(m_root)))
        m_made.push_back(made.xcreatewindow.window);
}

void XBoxWatch::look()
{
    if (!m_calls || m_box != 0)
        return;
    takeMadeWindows();
    // A window made meanwhile may be gone by the time it is asked about: those errors are the
    // look's own, heard before the game's handler is back, and not the game's to log.
    Display* display = static_cast<Display*>(m_display);
    m_calls->sync(display, False);
    const XErrorHandler gameHandler = m_calls->setErrorHandler([](Display*, XErrorEvent*) { return 0; });
    for (const unsigned long window : m_made) {
        // SDL's box names its owner before it maps.
        Window owner = 0;
        if (m_calls->getTransientFor(display, window, &owner) && owner == m_owner) {
            m_box = window;
            // Its own unmap, heard inside a window manager's frame as well.
            m_calls->selectInput(display, window, StructureNotifyMask);
            break;
        }
    }
    m_calls->sync(display, False);
    m_calls->setErrorHandler(gameHandler);
}

std::vector<unsigned long> XBoxWatch::finish()
{
    if (!m_calls)
        return {};
    // The box program ended after its window went; the server sent the game the unmap before
    // it answers this.
    m_calls->sync(static_cast<Display*>(m_display), False);
    if (m_box != 0)
        return {m_box};
    takeMadeWindows();
    return m_made;
}

void forgetEventsTakenByBox(const std::vector<unsigned long>& boxWindows)
{
    BoxCut cut;
    cut.boxWindows = &boxWindows;
    const Uint8 wasAsked = SDL_EventState(SDL_SYSWMEVENT, SDL_QUERY);
    cut.ownXEvents = wasAsked != SDL_ENABLE;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_PumpEvents();
    SDL_FilterEvents(&keepAllButFocusAndInputBeforeTheBoxWent, &cut);
    SDL_EventState(SDL_SYSWMEVENT, wasAsked);
}

} // namespace Ovra
