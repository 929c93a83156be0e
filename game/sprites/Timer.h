// Timer: the game's millisecond countdown. Holders embed timers by value and advance them once
// per frame; scripts read the same timers, or make free ones by class name, through their
// Lua tables. Nothing advances a timer but update.
#pragma once

#include "core/Interface.h"
#include "lua/LuaObject.h"
#include "lua/ObjectFactory.h"

namespace Cuv {

class Timer : public Ovra::BaseObject, public Ovra::LuaObject
{
public:
    // Made by class name it starts with duration 0, active.
    using _Factory = Ovra::SharedFactoryOf<Timer>;

    // A negative duration is infinite: the timer never expires.
    explicit Timer(int duration = 0, bool active = true);
    // A copy goes on from the same time and flags with a Lua table of its own.
    Timer(const Timer& other);
    // Assignment takes the values and keeps the timer's own table.
    Timer& operator=(const Timer& other) = default;
    ~Timer() override;

    // Adds dt (not checked: a negative dt moves the time back) and answers true only on the
    // call that carries the time from below the duration to it or beyond, so a holder acts
    // once. An inactive or infinite timer neither moves nor reports.
    bool update(int dt);
    // The time back to 0; duration and active flag stay.
    void reset() { m_time = 0; }
    void setInfinite() { m_duration = -1; }
    // For holders that carry a remainder over, as a restock does.
    void setTime(int time) { m_time = time; }

    int getDuration() const { return m_duration; }
    void setDuration(int duration) { m_duration = duration; }
    int getTime() const { return m_time; }
    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }

    // Answered from the stored values alone: an inactive timer can be expired.
    bool expired() const { return m_duration >= 0 && m_time >= m_duration; }
    bool infinite() const { return m_duration < 0; }
    // Active and finite; expiry does not matter.
    bool running() const { return m_active && m_duration >= 0; }
    // time / duration, 1 without a positive duration; the clamped forms clamp only from
    // above, so a negative time passes through.
    float fraction() const;
    float clampedFraction() const;
    int clampedTime() const;
    // 0 for an infinite timer; negative once past the duration.
    int timeLeft() const;
    int clampedTimeLeft() const;

    // "Timer" on "LuaObject".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    int m_duration;
    int m_time = 0;
    bool m_active;
};

} // namespace Cuv
