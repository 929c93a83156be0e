// The steady clock.
#include "core/Clock.h"

#include <chrono>
#include <thread>

namespace Ovra {

uint64_t SteadyClock::now()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SteadyClock::sleep(int64_t ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

iClock& steadyClock()
{
    // Never destroyed: threads still running while exit() runs the static destructors (an
    // audio stream thread being stopped by its exit hook) read it to the end.
    static SteadyClock* const clock = new SteadyClock;
    return *clock;
}

} // namespace Ovra
