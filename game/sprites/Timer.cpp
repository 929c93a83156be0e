// Timer: counting, the derived readings and the script face.
#include "sprites/Timer.h"

#include "lua/LuaClass.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace Cuv {

namespace {

// Sums and differences of times stop at the ends of the int range instead of wrapping, which
// would turn a long-expired timer into one that expires again.
int saturate(int64_t value)
{
    // The callers widen to 64 bits before they add or subtract, so the exact result arrives here
    // and the cast after the clamp cannot lose anything.
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

} // namespace

Timer::Timer(int duration, bool active) : m_duration(duration), m_active(active)
{
    setLuaClass("Timer");
}

// Going through the ordinary constructor gives the copy fresh base objects, so it does not share
// the other's Lua table. The time is no constructor argument and follows separately.
Timer::Timer(const Timer& other) : Timer(other.m_duration, other.m_active)
{
    m_time = other.m_time;
}

Timer::~Timer() = default;

bool Timer::update(int dt)
{
    if (!m_active || m_duration < 0)
        return false;
    const int before = m_time;
    m_time = saturate(int64_t{m_time} + dt);
    // Both halves are needed. With duration 1000, a step from 900 to 1150 reports, and the next
    // one to 1151 does not, because it starts beyond the duration. With duration 0 the time starts
    // at the duration, so a forward step reports nothing.
    return before < m_duration && m_time >= m_duration;
}

float Timer::fraction() const
{
    return m_duration > 0 ? static_cast<float>(m_time) / static_cast<float>(m_duration) : 1.0f;
}

float Timer::clampedFraction() const
{
    return m_duration > 0 ? static_cast<float>(clampedTime()) / static_cast<float>(m_duration) : 1.0f;
}

int Timer::clampedTime() const
{
    // An infinite timer has no upper limit; taking the minimum would answer with its negative
    // duration.
    return m_duration < 0 ? m_time : std::min(m_time, m_duration);
}

int Timer::timeLeft() const
{
    return m_duration < 0 ? 0 : saturate(int64_t{m_duration} - m_time);
}

int Timer::clampedTimeLeft() const
{
    // The clamped time never exceeds the duration, so 1010 of 1000 leaves 0 and not -10. A far
    // negative time can still overflow, hence the saturation.
    return m_duration < 0 ? 0 : saturate(int64_t{m_duration} - clampedTime());
}

void Timer::registerLuaClass(Ovra::LuaState* state)
{
    using namespace Ovra;
    // The parent class has to exist before Timer can name it.
    if (!hasLuaClass("LuaObject", state))
        LuaObject::registerLuaClass(state);
    LuaVar cls = createLuaClass("Timer", state, "LuaObject");
    if (cls.isNil())
        return;
    bindGetter(cls, "duration", nullptr, &Timer::getDuration);
    // With the second name scripts can also call t:setDuration(...) besides assigning the
    // property.
    bindSetter(cls, "duration", "setDuration", &Timer::setDuration);
    bindGetter(cls, "active", nullptr, &Timer::isActive);
    bindSetter(cls, "active", "setActive", &Timer::setActive);

    // Read-only properties: writing one reports and changes nothing.
    const auto readOnly = [&cls](const char* property, auto getter) {
        bindGetter(cls, property, nullptr, getter);
        bindReadOnly(cls, property);
    };
    readOnly("expired", &Timer::expired);
    readOnly("fraction", &Timer::fraction);
    readOnly("clampedFraction", &Timer::clampedFraction);
    readOnly("time", &Timer::getTime);
    readOnly("clampedTime", &Timer::clampedTime);
    readOnly("timeLeft", &Timer::timeLeft);
    readOnly("clampedTimeLeft", &Timer::clampedTimeLeft);
    readOnly("running", &Timer::running);
    readOnly("infinite", &Timer::infinite);

    bindMethod(cls, "update", &Timer::update);
    bindMethod(cls, "reset", &Timer::reset);
    bindMethod(cls, "setInfinite", &Timer::setInfinite);
}

} // namespace Cuv
