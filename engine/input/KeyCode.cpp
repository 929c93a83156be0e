// The characters of the engine's keys.
#include "input/KeyCode.h"

#include "platform/KeyCodes.h"

#include <array>

namespace Ovra {

namespace {

// Fills a table indexed by engine key number at compile time, which keyCodeCharacter reads after a
// range check; slots not assigned here stay 0, the answer for a key without a character.
constexpr std::array<unsigned char, kEngineKeyCount> makeCharacters()
{
    std::array<unsigned char, kEngineKeyCount> c{};
    c[KeyBackspace] = 8;
    c[KeyTab] = 9;
    c[KeyDelete] = 127;
    c[KeyReturn] = 10;
    c[KeyEscape] = 27;
    c[KeySpace] = 32;
    for (int i = 0; i < 10; ++i)
        c[KeyPad0 + i] = static_cast<unsigned char>('0' + i);
    c[KeyPadMultiply] = '*';
    c[KeyPadAdd] = '+';
    c[KeyPadSeparator] = 10;
    c[KeyPadSubtract] = '-';
    c[KeyPadDecimal] = '.';
    c[KeyPadDivide] = '/';
    c[KeyPlus] = '+';
    c[KeyComma] = ',';
    c[KeyMinus] = '-';
    c[KeyPeriod] = '.';
    c[KeyEndOfTable] = 13;
    return c;
}

constexpr std::array<unsigned char, kEngineKeyCount> kCharacters = makeCharacters();

} // namespace

int keyCodeCharacter(int keyCode)
{
    // Both bounds are needed because operator[] does not check: -1 would turn into a huge unsigned
    // index.
    if (keyCode < 0 || keyCode >= kEngineKeyCount)
        return 0;
    return kCharacters[keyCode];
}

} // namespace Ovra
