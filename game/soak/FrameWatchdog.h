// FrameWatchdog: ends the soak run when a frame never returns. The verdict after each frame
// cannot see a frame that loops or blocks for ever; this thread looks at the frame under way
// once a second and reports it once its wall time passes the stall limit.
#pragma once

#include "soak/SoakRecord.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <time.h>

namespace Cuv {

class FrameWatchdog
{
public:
    // Made on the game thread, whose frames it watches; onStuck runs on the watchdog's thread
    // with the report and is expected to end the process.
    FrameWatchdog(const FrameLimits& limits, std::function<void(const std::string&)> onStuck);
    ~FrameWatchdog();

    void frameStarted();
    void frameEnded();

    // The report on a frame still under way, or empty while it may go on: past the wall-time
    // limit it is stuck, in a loop when it has also used more than the CPU limit, else blocked.
    static std::string stuckReport(double cpuMs, double wallMs, const FrameLimits& limits);

private:
    void watch();

    FrameLimits m_limits;
    std::function<void(const std::string&)> m_onStuck;
    clockid_t m_gameThreadClock{};
    // Wall and game-thread CPU time (ms) at the frame's start; the wall time is negative between frames.
    std::atomic<double> m_frameWallMs{-1.0};
    std::atomic<double> m_frameCpuMs{0.0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace Cuv
