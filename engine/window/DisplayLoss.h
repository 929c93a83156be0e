// The end of the program when its display goes away under it (the X server ends or drops the
// connection). The window system's libraries cannot go on without it, so the program saves
// what it can and ends at once, from inside the call that found the display gone.
#pragma once

#include <functional>

namespace Ovra {

// What the program does before it ends: the application saves the player's progress and
// stops its threads. Nothing it does may touch the window or GL. Empty: nothing to save.
void setDisplayLostHandler(std::function<void()> handler);

// Runs the handler (once: a display lost again while it runs goes straight on), writes one
// line naming the cause to the log and ends the process with status 1. The ending skips the
// exit handlers: the graphics and window libraries' own would talk to the lost display again.
[[noreturn]] void endForLostDisplay(const char* cause);

} // namespace Ovra
