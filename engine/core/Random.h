// The engine's seeded pseudo-random generator (the drand48 linear congruential sequence) and
// the program-wide instance that all game randomness draws from.
#pragma once

#include <cstdint>
#include <memory>

namespace Ovra {

class Rand
{
public:
    // state = (seedHigh << 32 | seedLow) XOR the multiplier, kept to 48 bits.
    Rand(int32_t seedLow, int16_t seedHigh);
    virtual ~Rand() = default;

    uint64_t state() const { return m_state; }
    // Advances the state once and returns it.
    uint64_t step();
    // 64 steps, each writing bits 16 to 47 of the state low byte first.
    void fillBuffer(uint8_t (&buffer)[256]);

protected:
    static constexpr uint64_t kMultiplier = 0x5DEECE66DULL;
    static constexpr uint64_t kAddend = 0xB;
    static constexpr uint64_t kMask = (1ULL << 48) - 1;

    uint64_t m_state;
};

class Random : public Rand
{
public:
    using Rand::Rand;

    // One step; low + (high - low) * u with u in [0, 1).
    float getFloat(float low, float high);
    // low when the bounds are equal (no step); otherwise a value in [low, high) for low < high
    // and in (high, low] for high < low. Bounds go lower first: getInt(0, n) gives 0 to n - 1.
    int getInt(int low, int high);
    // getInt(0, n).
    int getInt(int n) { return getInt(0, n); }
};

// The program-wide generator; one seeded with 0, 0 is made when none is set.
std::shared_ptr<Random> getGlobalRandom();
// Replaces the program-wide generator; an empty pointer releases it.
void setGlobalRandom(std::shared_ptr<Random> random);

} // namespace Ovra
