// The virtual-key to SDL key-symbol table and the look-ups both ways.
#include "platform/sdl/SdlKeys.h"

namespace Ovra {

namespace {

// count consecutive virtual keys from virtualKey, typed by count consecutive symbols from sym.
struct KeyRange
{
    int virtualKey;
    SDL_Keycode sym;
    int count = 1;
};

// Looked up first to last: a symbol's first row names its virtual key.
constexpr KeyRange kKeys[] = {
    {'A', SDLK_a, 26},
    {'0', SDLK_0, 10},
    {8, SDLK_BACKSPACE},
    {9, SDLK_TAB},
    {13, SDLK_RETURN},
    {13, SDLK_KP_ENTER},
    {13, SDLK_RETURN2},
    {16, SDLK_LSHIFT},
    {16, SDLK_RSHIFT},
    {17, SDLK_LCTRL},
    {17, SDLK_RCTRL},
    {18, SDLK_LALT},
    {18, SDLK_RALT},
    {19, SDLK_PAUSE},
    {20, SDLK_CAPSLOCK},
    {27, SDLK_ESCAPE},
    {32, SDLK_SPACE},
    {33, SDLK_PAGEUP},
    {34, SDLK_PAGEDOWN},
    {35, SDLK_END},
    {36, SDLK_HOME},
    {37, SDLK_LEFT},
    {38, SDLK_UP},
    {39, SDLK_RIGHT},
    {40, SDLK_DOWN},
    {45, SDLK_INSERT},
    {46, SDLK_DELETE},
    {91, SDLK_LGUI},
    {92, SDLK_RGUI},
    {93, SDLK_APPLICATION},
    {96, SDLK_KP_0},
    {97, SDLK_KP_1, 9},
    {106, SDLK_KP_MULTIPLY},
    {107, SDLK_KP_PLUS},
    {108, SDLK_KP_COMMA},
    {109, SDLK_KP_MINUS},
    {110, SDLK_KP_PERIOD},
    {110, SDLK_KP_DECIMAL},
    {111, SDLK_KP_DIVIDE},
    {112, SDLK_F1, 12},
    {124, SDLK_F13, 12},
    {144, SDLK_NUMLOCKCLEAR},
    {145, SDLK_SCROLLLOCK},
    // The one-sided virtual keys: only the key state is asked for them.
    {160, SDLK_LSHIFT},
    {161, SDLK_RSHIFT},
    {162, SDLK_LCTRL},
    {163, SDLK_RCTRL},
    {164, SDLK_LALT},
    {165, SDLK_RALT},
    {187, SDLK_EQUALS},
    {187, SDLK_PLUS},
    {188, SDLK_COMMA},
    {189, SDLK_MINUS},
    {190, SDLK_PERIOD},
};

} // namespace

int sdlKeyToVirtualKey(SDL_Keycode sym)
{
    for (const KeyRange& range : kKeys)
        if (sym >= range.sym && sym < range.sym + range.count)
            return range.virtualKey + (sym - range.sym);
    return 0;
}

int virtualKeyToScancodes(int virtualKey, SDL_Scancode out[kMaxScancodesPerVirtualKey], SdlKeyLayout layout)
{
    int count = 0;
    for (const KeyRange& range : kKeys) {
        if (virtualKey < range.virtualKey || virtualKey >= range.virtualKey + range.count)
            continue;
        const SDL_Keycode sym = range.sym + (virtualKey - range.virtualKey);
        SDL_Scancode code = layout(sym);
        // Keys that type no character sit in one place on every layout: their symbol holds it.
        if (code == SDL_SCANCODE_UNKNOWN && (sym & SDLK_SCANCODE_MASK))
            code = static_cast<SDL_Scancode>(sym & ~SDLK_SCANCODE_MASK);
        if (code != SDL_SCANCODE_UNKNOWN && count < kMaxScancodesPerVirtualKey)
            out[count++] = code;
    }
    return count;
}

bool isVirtualKeyDownIn(int virtualKey, const uint8_t* state, int keyCount, SdlKeyLayout layout)
{
    SDL_Scancode codes[kMaxScancodesPerVirtualKey];
    const int count = virtualKeyToScancodes(virtualKey, codes, layout);
    for (int i = 0; i < count; ++i)
        if (state && codes[i] < keyCount && state[codes[i]])
            return true;
    return false;
}

} // namespace Ovra
