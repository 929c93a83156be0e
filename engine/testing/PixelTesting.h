// Test helpers for pixel tests: read-back colours compared channel by channel with a small
// tolerance, since software GL may round a blend differently.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

namespace Ovra::Testing {

// Whether every channel of the lowest `channels` bytes (3: RGB, 4: ARGB) is within tolerance.
::testing::AssertionResult nearColor(uint32_t actual, uint32_t expected, int tolerance, int channels);

inline ::testing::AssertionResult nearRGB(uint32_t actual, uint32_t expected, int tolerance = 3)
{
    return nearColor(actual, expected, tolerance, 3);
}

inline ::testing::AssertionResult nearARGB(uint32_t actual, uint32_t expected, int tolerance = 2)
{
    return nearColor(actual, expected, tolerance, 4);
}

} // namespace Ovra::Testing
