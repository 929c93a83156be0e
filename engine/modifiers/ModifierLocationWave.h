// ModifierLocationWave: circles its client around a centre, the radius (amplitude) and the
// angle each moving linearly from a start to an end value over a time of its own; a cycle
// lasts the longer of the two. With the maker the game's effects use.
#pragma once

#include "core/Point.h"
#include "modifiers/ModifierLocation.h"

namespace Ovra {

class ModifierLocationWave : public ModifierLocation
{
public:
    // Angles in radians, times in ms. Each repetition starts again from the start values.
    ModifierLocationWave(float amplitudeStart, float amplitudeEnd, float angleStart, float angleEnd,
                         int amplitudeTimeMs, int angleTimeMs, int repeatCount, PointF centre);

    // Reads the time of the current cycle; the fraction and the easing play no part.
    void writeCurrentLocation() override;

    float getAmplitudeStart() const { return m_amplitudeStart; }
    float getAmplitudeEnd() const { return m_amplitudeEnd; }
    float getAngleStart() const { return m_angleStart; }
    float getAngleEnd() const { return m_angleEnd; }

private:
    float m_amplitudeStart;
    float m_amplitudeEnd;
    int m_amplitudeTime;
    float m_angleStart;
    float m_angleEnd;
    int m_angleTime;
};

// Moves only x, around (originX, 0); a repeat count of -1 repeats without end. Its client is
// set; it is added to no tree.
std::shared_ptr<ModifierLocationWave> makeModifierLocationWave(const SmartPtr<GameNode>& client,
                                                               float originX, float amplitudeFrom,
                                                               float amplitudeTo, float angleFrom,
                                                               float angleTo, int amplitudeMs, int angleMs,
                                                               int repeatCount);

} // namespace Ovra
