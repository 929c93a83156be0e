// A clock for tests: time moves only when a test advances it or something sleeps, and every
// sleep is recorded.
#pragma once

#include "core/Clock.h"

#include <atomic>
#include <functional>
#include <vector>

namespace Ovra::Testing {

class FakeClock : public iClock
{
public:
    explicit FakeClock(uint64_t start = 1000) : m_now(start) {}

    uint64_t now() override
    {
        ++reads;
        return m_now;
    }
    void sleep(int64_t ms) override
    {
        sleeps.push_back(ms);
        if (ms > 0)
            m_now += static_cast<uint64_t>(ms);
        if (onSleep)
            onSleep(ms);
    }

    void advance(uint64_t ms) { m_now += ms; }
    uint64_t current() const { return m_now; }

    std::vector<int64_t> sleeps;
    int reads = 0;
    std::function<void(int64_t)> onSleep;

private:
    uint64_t m_now;
};

// A clock for tests whose time other threads read too: it moves only when the test advances it,
// and it counts the reads, so a test can tell that a thread has looked at it since.
class SharedFakeClock : public iClock
{
public:
    explicit SharedFakeClock(uint64_t start = 1000) : m_now(start) {}

    uint64_t now() override
    {
        ++m_reads;
        return m_now.load();
    }
    void sleep(int64_t) override {}
    void advance(uint64_t ms) { m_now += ms; }
    int reads() const { return m_reads.load(); }

private:
    std::atomic<uint64_t> m_now;
    std::atomic<int> m_reads{0};
};

} // namespace Ovra::Testing
