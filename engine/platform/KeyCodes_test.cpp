// The engine key table both ways.
#include "platform/KeyCodes.h"

#include <gtest/gtest.h>

namespace Ovra {
namespace {

// Checks the key lookups first against fixed pairs, then by mapping codes to virtual keys and
// back.
TEST(KeyCodes, VirtualKeysMapToEngineKeys)
{
    struct Case
    {
        int virtualKey;
        int engineKey;
    };
    // -4 and 1000 fail the range check, while 255 passes it and finds an empty slot.
    const Case cases[] = {{119, 60}, {91, 27}, {92, 28}, {164, 13}, {165, 14}, {187, 49}, {190, 52},
                          {'A', 0},  {'7', 0}, {0, 0},   {255, 0},  {-4, 0},   {1000, 0}, {135, 76}};
    for (const Case& c : cases)
        EXPECT_EQ(virtualKeyToEngineKey(c.virtualKey), c.engineKey) << c.virtualKey;
}

TEST(KeyCodes, EveryCodeButTheDuplicatesRoundTrips)
{
    // Stops at 76, the last code with a virtual key; 77 is in range but maps to 0.
    for (int code = 1; code < 77; ++code) {
        if (code == 26)
            continue; // shares the left Windows key with 27
        EXPECT_EQ(virtualKeyToEngineKey(engineKeyToVirtualKey(code)), code) << code;
    }
    EXPECT_EQ(engineKeyToVirtualKey(0), 0);
    EXPECT_EQ(engineKeyToVirtualKey(77), 0);
    EXPECT_EQ(engineKeyToVirtualKey(78), 0);
    EXPECT_EQ(engineKeyToVirtualKey(26), 91);
}

} // namespace
} // namespace Ovra
