// The table between engine key codes and virtual-key numbers.
#include "platform/KeyCodes.h"

#include <array>

namespace Ovra {

namespace {

// Index: engine key code; value: virtual key.
constexpr std::array<int, kEngineKeyCount> kVirtualKeys = {
    0,   8,   9,   45,  46,  13,  16,  160, 161, 17,  162, 163, 18,  164, 165, 19,  // 0-15
    27,  32,  35,  36,  37,  38,  39,  40,  34,  33,  91,  91,  92,  93,  20,  144, // 16-31
    145, 96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, // 32-47
    111, 187, 188, 189, 190, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, // 48-63
    123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 0,             // 64-77
};

std::array<unsigned char, 256> makeReverse()
{
    std::array<unsigned char, 256> reverse{};
    // Later codes win, so the left Windows key answers 27 rather than 26.
    for (int code = 1; code < kEngineKeyCount; ++code)
        if (kVirtualKeys[code] != 0)
            reverse[kVirtualKeys[code]] = static_cast<unsigned char>(code);
    return reverse;
}

const std::array<unsigned char, 256> kEngineKeys = makeReverse();

} // namespace

int engineKeyToVirtualKey(int engineKey)
{
    if (engineKey < 0 || engineKey >= kEngineKeyCount)
        return 0;
    return kVirtualKeys[engineKey];
}

int virtualKeyToEngineKey(int virtualKey)
{
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    return kEngineKeys[virtualKey];
}

} // namespace Ovra
