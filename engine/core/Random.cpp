// The drand48-style generator: 48-bit state, multiplier 0x5DEECE66D, addend 11.
#include "core/Random.h"

#include <utility>

namespace Ovra {

// Steps a 48-bit linear congruential state, from which Random draws numbers and fillBuffer fills
// bytes; one shared instance is made on demand. The seed halves pass through unsigned types, as a
// negative half would otherwise spread its sign over the higher bits.
Rand::Rand(int32_t seedLow, int16_t seedHigh)
    : m_state(((static_cast<uint64_t>(static_cast<uint16_t>(seedHigh)) << 32) |
               static_cast<uint64_t>(static_cast<uint32_t>(seedLow))) ^
              kMultiplier)
{
    m_state &= kMask;
}

uint64_t Rand::step()
{
    m_state = (m_state * kMultiplier + kAddend) & kMask;
    return m_state;
}

void Rand::fillBuffer(uint8_t (&buffer)[256])
{
    for (int i = 0; i < 64; ++i) {
        const uint32_t bits = static_cast<uint32_t>(step() >> 16);
        for (int b = 0; b < 4; ++b)
            buffer[i * 4 + b] = static_cast<uint8_t>(bits >> (8 * b));
    }
}

float Random::getFloat(float low, float high)
{
    // The top 24 bits of the state fit a float exactly, so u stays below 1.
    const float u = static_cast<float>(step() >> 24) / static_cast<float>(1 << 24);
    return low + (high - low) * u;
}

int Random::getInt(int low, int high)
{
    if (low == high)
        return low;
    const int64_t v = static_cast<int32_t>(static_cast<uint32_t>(step() >> 16));
    // In 64 bits, so bounds far apart cannot overflow the span.
    const int64_t span = static_cast<int64_t>(high) - low;
    int64_t r = v % span;
    // The remainder takes the sign of v; this moves it to the side of span. For getInt(0, 100), v
    // = -35 gives -35, then 65.
    if (r != 0 && (r < 0) != (span < 0))
        r += span;
    return static_cast<int>(low + r);
}

namespace {

std::shared_ptr<Random>& globalRandom()
{
    static std::shared_ptr<Random> random;
    return random;
}

} // namespace

std::shared_ptr<Random> getGlobalRandom()
{
    std::shared_ptr<Random>& random = globalRandom();
    if (!random)
        random = std::make_shared<Random>(0, 0);
    return random;
}

void setGlobalRandom(std::shared_ptr<Random> random)
{
    globalRandom() = std::move(random);
}

} // namespace Ovra
