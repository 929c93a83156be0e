// The drag message screen, put into the libX11 SDL loaded, found by name.
#include "platform/sdl/XDragMessages.h"

#include "platform/sdl/X11Functions.h"

#include <atomic>
#include <cstring>

struct _xEvent;

namespace Ovra {

namespace {

// Xlib's conversion of one wire event into an XEvent; an answer of False queues nothing.
using WireToEvent = Bool (*)(Display*, XEvent*, _xEvent*);

// Xlib's own conversion of client messages, which the screen runs first.
WireToEvent g_convertClientMessage = nullptr;
// The atoms of the display screened last: the game has one display, and a display opened again
// (SDL's video started anew) may sit on another server.
DragAtoms g_dragAtoms;
std::atomic<bool> g_dropsAccepted{false};

bool isDragMessageType(unsigned long type, const DragAtoms& atoms)
{
    return atoms.enter != 0 &&
           (type == atoms.enter || type == atoms.position || type == atoms.leave || type == atoms.drop);
}

// Runs inside Xlib with the display locked: it may not make a request.
Bool screenClientMessage(Display* display, XEvent* event, _xEvent* wire)
{
    if (!g_convertClientMessage(display, event, wire))
        return False;
    DragMessage message;
    message.type = event->xclient.message_type;
    std::memcpy(message.data, event->xclient.data.l, sizeof message.data);
    if (!screenDragMessage(message, g_dragAtoms, g_dropsAccepted.load(std::memory_order_relaxed)))
        return False;
    std::memcpy(event->xclient.data.l, message.data, sizeof message.data);
    return True;
}

// Called by XCheckIfEvent with the display locked, for each queued event.
Bool isQueuedDragMessage(Display* /*display*/, XEvent* event, XPointer /*argument*/)
{
    return event->type == ClientMessage && isDragMessageType(event->xclient.message_type, g_dragAtoms);
}

} // namespace

bool screenDragMessage(DragMessage& message, const DragAtoms& atoms, bool dropsAccepted)
{
    if (!isDragMessageType(message.type, atoms))
        return true;
    if (!dropsAccepted)
        return false;
    if (message.type == atoms.enter) {
        // Bit 0 sends SDL to the source's type list.
        message.data[1] &= ~1L;
        for (int i = 2; i < 5; ++i)
            if (static_cast<unsigned long>(message.data[i]) != atoms.uriList)
                message.data[i] = None;
    }
    return true;
}

void screenDragMessages(SDL_Window* window)
{
    const X11Window x = x11Window(window);
    // Declared among Xlib's internals, which this file leaves out.
    using SetWireToEvent = WireToEvent (*)(Display*, int, WireToEvent);
    SetWireToEvent setWireToEvent = nullptr;
    decltype(&XInternAtoms) internAtoms = nullptr;
    decltype(&XCheckIfEvent) checkIfEvent = nullptr;
    if (!x || !findX11Function(internAtoms, "XInternAtoms") ||
        !findX11Function(setWireToEvent, "XESetWireToEvent") ||
        !findX11Function(checkIfEvent, "XCheckIfEvent"))
        return;
    Display* display = x.display;
    char enter[] = "XdndEnter", position[] = "XdndPosition", leave[] = "XdndLeave", drop[] = "XdndDrop",
         uriList[] = "text/uri-list";
    char* names[] = {enter, position, leave, drop, uriList};
    Atom atoms[5] = {};
    if (!internAtoms(display, names, 5, False, atoms))
        return;
    g_dragAtoms = {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4]};
    const WireToEvent before = setWireToEvent(display, ClientMessage, &screenClientMessage);
    // A display screened already keeps the conversion found the first time.
    if (before != &screenClientMessage)
        g_convertClientMessage = before;
    // Messages read from the server while SDL made the window came in unscreened.
    XEvent queued;
    while (checkIfEvent(display, &queued, &isQueuedDragMessage, nullptr)) {
    }
}

void setDropsAccepted(bool accepted)
{
    g_dropsAccepted = accepted;
}

} // namespace Ovra
