// The two-axis property modifiers' shared behaviour.
#include "modifiers/ModifierXY.h"

#include "core/Formatting.h"

namespace Ovra {

namespace {

// Moves scale or skew from a start to an end pair, using the fraction that the base class
// advances. start() may replace the start pair with the client's values; update() and finish()
// then go through writePair(), which works out each applied axis from the stored pairs. Without a
// live target the capture and the writes do nothing.
utf8string decimal(float value)
{
    return doubleToString(false, value, 2);
}

} // namespace

ModifierXY::ModifierXY(Property property, const EasingStyle& easing, int durationMs, float startX,
                       float startY, float endX, float endY)
    : m_property(property), m_startX(startX), m_startY(startY), m_endX(endX), m_endY(endY)
{
    m_duration = durationMs;
    setEasing(easing);
    // Both end when their client goes.
    m_endsWithClient = true;
}

int ModifierXY::update(int dt)
{
    const int result = advance(dt);
    // The last value is left to finish(), so it is not written here.
    if (!isComplete())
        writePair();
    return result;
}

void ModifierXY::start()
{
    if (hasFlag(StartFromClient) && liveTarget())
        captureStartValue();
}

void ModifierXY::finish()
{
    // Comes first because writePair() reads the fraction that the base settles on finishing.
    ModifierFraction::finish();
    writePair();
}

utf8string ModifierXY::toString() const
{
    utf8string text = ModifierFraction::toString();
    if (m_applyX && m_applyY)
        text += "[" + decimal(m_startX) + "," + decimal(m_startY) + " -> " + decimal(m_endX) + "," +
                decimal(m_endY) + "] ";
    else if (m_applyX)
        text += "[" + decimal(m_startX) + ", -> " + decimal(m_endX) + ",] ";
    else if (m_applyY)
        text += "[," + decimal(m_startY) + " -> ," + decimal(m_endY) + "] ";
    return text;
}

void ModifierXY::captureStartValue()
{
    // Looked up anew on each call, as the client can go between updates.
    GraphicsSettings* target = liveTarget();
    if (!target)
        return;
    const bool scale = m_property == Property::Scale;
    m_startX = scale ? target->getScaleX() : target->getSkewX();
    m_startY = scale ? target->getScaleY() : target->getSkewY();
}

void ModifierXY::writePair()
{
    GraphicsSettings* target = liveTarget();
    if (!target)
        return;
    const bool relative = hasFlag(RelativeEnd);
    const bool scale = m_property == Property::Scale;
    if (m_applyX) {
        // The relative end is worked out on each write and never stored, so repeated updates do
        // not compound it. A start of 1.5 with an end of 2 scales to 3; a skew of 0.2 with an end
        // of 0.1 goes to 0.3.
        const float end = !relative ? m_endX : scale ? m_endX * m_startX : m_endX + m_startX;
        const float x = m_startX + (end - m_startX) * m_fraction;
        if (scale)
            target->setScaleX(x);
        else
            target->setSkewX(x);
    }
    // Independent of x: either axis can be driven alone, with its own start and end.
    if (m_applyY) {
        const float end = !relative ? m_endY : scale ? m_endY * m_startY : m_endY + m_startY;
        const float y = m_startY + (end - m_startY) * m_fraction;
        if (scale)
            target->setScaleY(y);
        else
            target->setSkewY(y);
    }
}

} // namespace Ovra
