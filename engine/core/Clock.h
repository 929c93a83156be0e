// Clock: the time and the sleeping of the frame loop behind an interface, so the loop runs
// on the steady clock in the program and on a fake one in tests.
#pragma once

#include <cstdint>

namespace Ovra {

class iClock
{
public:
    virtual ~iClock() = default;
    // Milliseconds since an arbitrary fixed start.
    virtual uint64_t now() = 0;
    // Gives the processor back for that many milliseconds; nothing for 0 or less.
    virtual void sleep(int64_t ms) = 0;
};

// std::chrono::steady_clock and std::this_thread::sleep_for.
class SteadyClock : public iClock
{
public:
    uint64_t now() override;
    void sleep(int64_t ms) override;
};

// The program's clock, shared by whoever does not inject another.
iClock& steadyClock();

} // namespace Ovra
