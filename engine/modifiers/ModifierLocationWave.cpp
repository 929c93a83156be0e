// The circling move and its maker.
#include "modifiers/ModifierLocationWave.h"

#include <algorithm>
#include <cmath>

namespace Ovra {

namespace {

// From start to end over time ms, then held at end.
float towards(float start, float end, int elapsed, int time)
{
    // Holds the end value for a part whose time is over while the longer one still runs. It also
    // keeps a time of 0 away from the division below: with elapsed 0 the end is returned at once.
    if (elapsed >= time)
        return end;
    return start + (static_cast<float>(elapsed) / static_cast<float>(time)) * (end - start);
}

} // namespace

// The base class gets the longer time as the cycle's duration, 400 for times of 100 and 400, and
// the centre as its origin.
ModifierLocationWave::ModifierLocationWave(float amplitudeStart, float amplitudeEnd, float angleStart,
                                           float angleEnd, int amplitudeTimeMs, int angleTimeMs,
                                           int repeatCount, PointF centre)
    : ModifierLocation(std::max(amplitudeTimeMs, angleTimeMs), repeatCount, EasingStyle(), centre.x,
                       centre.y),
      m_amplitudeStart(amplitudeStart), m_amplitudeEnd(amplitudeEnd), m_amplitudeTime(amplitudeTimeMs),
      m_angleStart(angleStart), m_angleEnd(angleEnd), m_angleTime(angleTimeMs)
{}

void ModifierLocationWave::writeCurrentLocation()
{
    // Amplitude and angle are each measured against their own time, not the cycle's duration. 250
    // ms into a change from 0 to 100 over 1000 ms the amplitude is 25.
    const float amplitude = towards(m_amplitudeStart, m_amplitudeEnd, m_elapsed, m_amplitudeTime);
    const float angle = towards(m_angleStart, m_angleEnd, m_elapsed, m_angleTime);
    // Angle 0 lies at the centre's x plus the amplitude, and a growing angle turns towards larger
    // y first.
    setLocation(m_originX + amplitude * std::cos(angle), m_originY + amplitude * std::sin(angle));
}

std::shared_ptr<ModifierLocationWave> makeModifierLocationWave(const SmartPtr<GameNode>& client,
                                                               float originX, float amplitudeFrom,
                                                               float amplitudeTo, float angleFrom,
                                                               float angleTo, int amplitudeMs, int angleMs,
                                                               int repeatCount)
{
    auto modifier =
        std::make_shared<ModifierLocationWave>(amplitudeFrom, amplitudeTo, angleFrom, angleTo, amplitudeMs,
                                               angleMs, repeatCount, PointF{originX, 0.0f});
    // With y not applied, the 0 given as the centre's y never reaches the client, which keeps the
    // y it has.
    modifier->setApplyY(false);
    modifier->setClient(client);
    return modifier;
}

} // namespace Ovra
