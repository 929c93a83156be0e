// The kit's colour packing.
#include "media/particles/iDevice.h"

#include <algorithm>

namespace Ovra::Particles {

namespace {

// Packs colour components into one 32-bit value, clamping each and rounding to the nearest byte:
// 0.5 gives 127.5 + 0.5 = 128, or 0x80.
uint32_t channel(float value)
{
    return static_cast<uint32_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

} // namespace

uint32_t kitColour(float red, float green, float blue, float alpha)
{
    return (channel(alpha) << 24) | (channel(blue) << 16) | (channel(green) << 8) | channel(red);
}

} // namespace Ovra::Particles
