// The particle kit's random numbers come from a source the caller hands in, so a seed fixes
// every emitter's particles.
#pragma once

#include "core/Random.h"

#include <cstdint>

namespace Ovra::Particles {

class iRandomSource
{
public:
    virtual ~iRandomSource() = default;
    // A number in [0, 1).
    virtual float next() = 0;
};

// The engine's seeded generator as a source.
class SeededRandom : public iRandomSource
{
public:
    explicit SeededRandom(int32_t seedLow, int16_t seedHigh = 0) : m_random(seedLow, seedHigh) {}
    float next() override { return m_random.getFloat(0.0f, 1.0f); }

private:
    Random m_random;
};

} // namespace Ovra::Particles
