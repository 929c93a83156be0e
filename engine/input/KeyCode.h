// KeyCode: the engine's key numbering 0 to 77, and the character each key carries.
#pragma once

namespace Ovra {

enum KeyCode : int
{
    KeyNone = 0,
    KeyBackspace = 1,
    KeyTab = 2,
    KeyInsert = 3,
    KeyDelete = 4,
    KeyReturn = 5,
    KeyShift = 6,
    KeyLeftShift = 7,
    KeyRightShift = 8,
    KeyControl = 9,
    KeyLeftControl = 10,
    KeyRightControl = 11,
    KeyAlt = 12,
    KeyLeftAlt = 13,
    KeyRightAlt = 14,
    KeyPause = 15,
    KeyEscape = 16,
    KeySpace = 17,
    KeyEnd = 18,
    KeyHome = 19,
    KeyLeft = 20,
    KeyUp = 21,
    KeyRight = 22,
    KeyDown = 23,
    KeyPageDown = 24,
    KeyPageUp = 25,
    KeyWindows = 26,
    KeyLeftWindows = 27,
    KeyRightWindows = 28,
    KeyApplications = 29,
    KeyCapsLock = 30,
    KeyNumLock = 31,
    KeyScrollLock = 32,
    KeyPad0 = 33, // to KeyPad0 + 9
    KeyPadMultiply = 43,
    KeyPadAdd = 44,
    KeyPadSeparator = 45,
    KeyPadSubtract = 46,
    KeyPadDecimal = 47,
    KeyPadDivide = 48,
    KeyPlus = 49,
    KeyComma = 50,
    KeyMinus = 51,
    KeyPeriod = 52,
    KeyF1 = 53, // to KeyF1 + 23
    KeyEndOfTable = 77,
};

// The character a key carries (8 for Backspace, '0' for pad 0); 0 for keys without one
// and for codes out of range.
int keyCodeCharacter(int keyCode);

} // namespace Ovra
