// The drag-and-drop messages (XDND) that other X clients send the game's window, screened before
// SDL's x11 driver handles them. SDL asks the server for the name of every type a drag source
// offers and compares the answer unchecked: a type the server never made answers no name, and
// SDL crashes on it, whatever client sent it and whether the window asked for drops or not.
#pragma once

struct SDL_Window;

namespace Ovra {

// The atoms of the message types SDL handles and of the file list type, as one X server has
// them; 0 where not known.
struct DragAtoms
{
    unsigned long enter = 0;
    unsigned long position = 0;
    unsigned long leave = 0;
    unsigned long drop = 0;
    unsigned long uriList = 0; // "text/uri-list"
};

// One client message as the screen sees it: its type and its five values.
struct DragMessage
{
    unsigned long type = 0;
    long data[5] = {};
};

// Whether SDL may see the message, which is rewritten in place where it must be. Messages of
// other types pass untouched. A window that takes no drops takes no drag message: it does not
// advertise drops, so only a client that ignores the protocol sends one. A window that takes
// files gets its drag messages, the enter message keeping of its three offered types only the
// file list, which the server is known to have made: SDL never asks for another name (and
// never picks the plain text it would take before a file list that follows it, a drop the game
// does not take). It no longer points SDL at the source's full type list either, which names
// any atoms the source likes; a source whose file list comes after its third type offers no
// drop SDL takes.
bool screenDragMessage(DragMessage& message, const DragAtoms& atoms, bool dropsAccepted);

// Puts the screen into the window's X display, where Xlib turns what the server sends into
// events, once per display: a message it refuses never reaches the event queue. Drag messages
// already queued are dropped. Nothing off SDL's x11 driver.
void screenDragMessages(SDL_Window* window);

// Whether the game takes dropped files; false until it asks.
void setDropsAccepted(bool accepted);

} // namespace Ovra
