// The timed modifier that drives a native function.
#include "modifiers/ModifierFractionFunc.h"

#include "core/Assert.h"

namespace Ovra {

ModifierFractionFunc::ModifierFractionFunc(int durationMs, int intervalMs, Callback callback)
    : ModifierFraction(durationMs, 1, EasingStyle()), m_callback(std::move(callback)), m_interval(intervalMs)
{
    // Reported once, when made; the modifier then only keeps time.
    OVRA_ASSERT_OR_RETURN(m_callback, "a fraction function modifier needs a function");
}

int ModifierFractionFunc::update(int dt)
{
    const int result = advance(dt);
    if (!m_callback)
        return result;
    if (m_interval < 1) {
        m_callback(m_fraction);
        return result;
    }
    while (m_lastCallTime + m_interval < m_elapsed) {
        m_lastCallTime += m_interval;
        m_callback(m_fraction);
    }
    return result;
}

void ModifierFractionFunc::onCycleEnd(bool last)
{
    if (!last)
        m_lastCallTime -= m_duration;
}

} // namespace Ovra
