// The end of the program when its display goes away under it (the X server ends or drops the
// connection). The window system's libraries cannot go on without it, so the program saves
// what it can and ends at once, from inside the call that found the display gone.
#pragma once

#include <functional>

namespace Ovra {

// What the program does before it ends: the application saves the player's progress and
// stops its threads, and answers whether it had anything to save. Nothing it does may touch
// the window or GL. Empty: nothing to save.
void setDisplayLostHandler(std::function<bool()> handler);

// Runs the handler (once: a display lost again while it runs goes straight on), writes one
// line naming the cause to the log and ends the process with status 1. The ending skips the
// exit handlers: the graphics and window libraries' own would talk to the lost display again.
[[noreturn]] void endForLostDisplay(const char* cause);

// A graphics library that finds the display gone in the middle of its own work may crash on
// the answer it did not get instead of reporting the loss. The window system's watch gives the
// check that tells such a crash apart: it answers the cause while the display is known gone,
// else null, and must be safe to call from a signal handler.
using DisplayGoneCheck = const char* (*)();
void setDisplayGoneCheck(DisplayGoneCheck check);
// The check's answer; null without one. Safe in a signal handler.
const char* displayGoneCause();

// The end for such a crash, from its signal handler: the same line and status without the
// save, which cannot run on a signal stack in a thread stopped anywhere. Only write() and
// _exit() run.
[[noreturn]] void endForDisplayLostInCrash(const char* cause);

} // namespace Ovra
