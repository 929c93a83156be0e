// Virtual-key numbers on SDL's keyboard: the scan codes of the physical keys.
#pragma once

#include <SDL2/SDL_scancode.h>

namespace Ovra {

// The scan codes of a virtual key (two for the keys that have a left and a right one,
// such as Shift); returns how many were written to out, 0 for keys without one.
int virtualKeyToScancodes(int virtualKey, SDL_Scancode out[2]);

} // namespace Ovra
