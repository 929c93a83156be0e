// Test helpers for pixel tests.
#include "testing/PixelTesting.h"

#include <cstdio>
#include <cstdlib>

namespace Ovra::Testing {

::testing::AssertionResult nearColor(uint32_t actual, uint32_t expected, int tolerance, int channels)
{
    // Four channels get their own case because shifting a 32-bit value by 32 is undefined; three
    // give 0xFFFFFF.
    const uint32_t mask = channels >= 4 ? 0xFFFFFFFFu : (1u << (8 * channels)) - 1u;
    for (int shift = 0; shift < 8 * channels; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        // The channels are signed ints, so the difference may be negative; one equal to the
        // tolerance still passes.
        if (std::abs(a - e) > tolerance) {
            char text[64];
            // Prints two hex digits a channel, so RGB shows six.
            std::snprintf(text, sizeof text, "0x%0*X is not near 0x%0*X", 2 * channels, actual & mask,
                          2 * channels, expected & mask);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace Ovra::Testing
