// The virtual-key to scan-code table.
#include "platform/sdl/SdlKeys.h"

namespace Ovra {

namespace {

int one(SDL_Scancode code, SDL_Scancode out[2])
{
    out[0] = code;
    return 1;
}

int two(SDL_Scancode a, SDL_Scancode b, SDL_Scancode out[2])
{
    out[0] = a;
    out[1] = b;
    return 2;
}

} // namespace

int virtualKeyToScancodes(int virtualKey, SDL_Scancode out[2])
{
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return one(static_cast<SDL_Scancode>(SDL_SCANCODE_A + (virtualKey - 'A')), out);
    if (virtualKey >= '1' && virtualKey <= '9')
        return one(static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (virtualKey - '1')), out);
    if (virtualKey == '0')
        return one(SDL_SCANCODE_0, out);
    if (virtualKey >= 97 && virtualKey <= 105) // numeric pad 1 to 9
        return one(static_cast<SDL_Scancode>(SDL_SCANCODE_KP_1 + (virtualKey - 97)), out);
    if (virtualKey >= 112 && virtualKey <= 123) // F1 to F12
        return one(static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + (virtualKey - 112)), out);
    if (virtualKey >= 124 && virtualKey <= 135) // F13 to F24
        return one(static_cast<SDL_Scancode>(SDL_SCANCODE_F13 + (virtualKey - 124)), out);
    switch (virtualKey) {
    case 8:
        return one(SDL_SCANCODE_BACKSPACE, out);
    case 9:
        return one(SDL_SCANCODE_TAB, out);
    case 13:
        return two(SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER, out);
    case 16:
        return two(SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT, out);
    case 17:
        return two(SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL, out);
    case 18:
        return two(SDL_SCANCODE_LALT, SDL_SCANCODE_RALT, out);
    case 19:
        return one(SDL_SCANCODE_PAUSE, out);
    case 20:
        return one(SDL_SCANCODE_CAPSLOCK, out);
    case 27:
        return one(SDL_SCANCODE_ESCAPE, out);
    case 32:
        return one(SDL_SCANCODE_SPACE, out);
    case 33:
        return one(SDL_SCANCODE_PAGEUP, out);
    case 34:
        return one(SDL_SCANCODE_PAGEDOWN, out);
    case 35:
        return one(SDL_SCANCODE_END, out);
    case 36:
        return one(SDL_SCANCODE_HOME, out);
    case 37:
        return one(SDL_SCANCODE_LEFT, out);
    case 38:
        return one(SDL_SCANCODE_UP, out);
    case 39:
        return one(SDL_SCANCODE_RIGHT, out);
    case 40:
        return one(SDL_SCANCODE_DOWN, out);
    case 45:
        return one(SDL_SCANCODE_INSERT, out);
    case 46:
        return one(SDL_SCANCODE_DELETE, out);
    case 91:
        return one(SDL_SCANCODE_LGUI, out);
    case 92:
        return one(SDL_SCANCODE_RGUI, out);
    case 93:
        return one(SDL_SCANCODE_APPLICATION, out);
    case 96:
        return one(SDL_SCANCODE_KP_0, out);
    case 106:
        return one(SDL_SCANCODE_KP_MULTIPLY, out);
    case 107:
        return one(SDL_SCANCODE_KP_PLUS, out);
    case 108:
        return one(SDL_SCANCODE_KP_COMMA, out);
    case 109:
        return one(SDL_SCANCODE_KP_MINUS, out);
    case 110:
        return one(SDL_SCANCODE_KP_PERIOD, out);
    case 111:
        return one(SDL_SCANCODE_KP_DIVIDE, out);
    case 144:
        return one(SDL_SCANCODE_NUMLOCKCLEAR, out);
    case 145:
        return one(SDL_SCANCODE_SCROLLLOCK, out);
    case 160:
        return one(SDL_SCANCODE_LSHIFT, out);
    case 161:
        return one(SDL_SCANCODE_RSHIFT, out);
    case 162:
        return one(SDL_SCANCODE_LCTRL, out);
    case 163:
        return one(SDL_SCANCODE_RCTRL, out);
    case 164:
        return one(SDL_SCANCODE_LALT, out);
    case 165:
        return one(SDL_SCANCODE_RALT, out);
    case 187:
        return one(SDL_SCANCODE_EQUALS, out);
    case 188:
        return one(SDL_SCANCODE_COMMA, out);
    case 189:
        return one(SDL_SCANCODE_MINUS, out);
    case 190:
        return one(SDL_SCANCODE_PERIOD, out);
    default:
        return 0;
    }
}

} // namespace Ovra
