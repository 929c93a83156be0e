// The one key table of the SDL back ends: virtual-key numbers and the SDL key symbols that
// stand for them. Key events read it by symbol and the key state by virtual key, through the
// keyboard's layout, so both name the same physical key on any layout.
#pragma once

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_keycode.h>
#include <SDL2/SDL_scancode.h>

#include <cstdint>

namespace Ovra {

// The physical key that types a symbol on the keyboard's layout; SDL_SCANCODE_UNKNOWN when none
// does. SDL_GetScancodeFromKey asks the desktop's layout; tests pass a layout of their own.
using SdlKeyLayout = SDL_Scancode (*)(SDL_Keycode);

constexpr int kMaxScancodesPerVirtualKey = 3;

// The virtual key of a key symbol, 0 for symbols the engine does not name. Either Shift, Control
// or Alt gives the pair's virtual key (16, 17, 18): events tell the side by the scan code.
int sdlKeyToVirtualKey(SDL_Keycode sym);

// The physical keys of a virtual key on the layout (several for Shift, Return and the like);
// returns how many were written to out, 0 for keys without one.
int virtualKeyToScancodes(int virtualKey, SDL_Scancode out[kMaxScancodesPerVirtualKey],
                          SdlKeyLayout layout = SDL_GetScancodeFromKey);

// Whether a key of the virtual key is down in a keyboard state (SDL_GetKeyboardState's array).
bool isVirtualKeyDownIn(int virtualKey, const uint8_t* state, int keyCount,
                        SdlKeyLayout layout = SDL_GetScancodeFromKey);

} // namespace Ovra
