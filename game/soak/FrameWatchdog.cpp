// FrameWatchdog: the thread that looks at the frame under way.
#include "soak/FrameWatchdog.h"

#include <chrono>
#include <pthread.h>

namespace Cuv {

namespace {

// Times the game thread's current frame from a second thread that wakes once a second. A frame's
// start passes between the threads in two atomics, so marking a frame takes no lock; a negative
// wall time tells watch() that no frame is under way. The mutex and condition variable serve the
// stop flag, which lets the destructor end the wait early.
double wallMilliseconds()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double clockMilliseconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

} // namespace

FrameWatchdog::FrameWatchdog(const FrameLimits& limits, std::function<void(const std::string&)> onStuck)
    : m_limits(limits), m_onStuck(std::move(onStuck))
{
    if (pthread_getcpuclockid(pthread_self(), &m_gameThreadClock) != 0)
        m_gameThreadClock = CLOCK_THREAD_CPUTIME_ID;
    m_thread = std::thread([this] {
        pthread_setname_np(pthread_self(), "soak-watchdog");
        watch();
    });
}

FrameWatchdog::~FrameWatchdog()
{
    {
        // Set under the lock, or the flag could change between the watcher's check and its sleep
        // and the wake-up be lost for a second.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void FrameWatchdog::frameStarted()
{
    // CPU time goes first: once the watcher sees the new wall time, the CPU time belonging to it
    // is already stored.
    m_frameCpuMs = threadCpuMilliseconds();
    m_frameWallMs = wallMilliseconds();
}

void FrameWatchdog::frameEnded()
{
    m_frameWallMs = -1.0;
}

std::string FrameWatchdog::stuckReport(double cpuMs, double wallMs, const FrameLimits& limits)
{
    if (wallMs <= limits.wallMs)
        return {};
    const std::string times = std::to_string(static_cast<long>(wallMs)) + " ms of wall time and " +
                              std::to_string(static_cast<long>(cpuMs)) + " ms of CPU";
    // With limits of 1000 ms CPU and 30000 ms wall, 31000 ms of wall time is a loop at 1001 ms of
    // CPU and a block at 1000.
    return cpuMs > limits.cpuMs ? "a frame has run " + times + " without returning: an endless loop"
                                : "a frame has waited " + times + " without returning: blocked";
}

void FrameWatchdog::watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A timeout returns false and runs the body; m_stop returns true and ends the loop. The lock
    // is held in the body, so the destructor waits for a running onStuck.
    while (!m_wake.wait_for(lock, std::chrono::seconds(1), [this] { return m_stop; })) {
        const double startWall = m_frameWallMs;
        if (startWall < 0)
            continue;
        const double cpu = clockMilliseconds(m_gameThreadClock) - m_frameCpuMs;
        const std::string report = stuckReport(cpu, wallMilliseconds() - startWall, m_limits);
        // The frame may have ended meanwhile; then its own verdict counts.
        if (!report.empty() && m_frameWallMs == startWall && m_onStuck)
            m_onStuck(report);
    }
}

} // namespace Cuv
