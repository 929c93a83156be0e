// SoakClock: the soak's game time. It moves only when the frame limiter sleeps, each sleep
// moving it speed times as far, and keeps nothing per frame: a run of hours holds what a run
// of seconds holds.
#pragma once

#include "core/Clock.h"

namespace Cuv {

class SoakClock : public Ovra::iClock
{
public:
    explicit SoakClock(int speed, uint64_t start = 1000) : m_now(start), m_speed(static_cast<uint64_t>(speed))
    {}

    uint64_t now() override { return m_now; }
    void sleep(int64_t ms) override
    {
        if (ms > 0)
            m_now += static_cast<uint64_t>(ms) * m_speed;
    }

private:
    uint64_t m_now;
    uint64_t m_speed;
};

} // namespace Cuv
