// OpenAlStreamThread: turns every period or when nudged, until stopped.
#include "media/audio/openal/OpenAlStreamThread.h"

#include <chrono>

namespace Ovra {

// Calls the turn once at the start and again after each wait, holding the mutex only for the two
// flags, so a turn runs unlocked.
OpenAlStreamThread::OpenAlStreamThread(std::function<void()> turn, int periodMs)
    : OvThread("ovra-audio"), m_turn(std::move(turn)), m_periodMs(periodMs)
{}

OpenAlStreamThread::~OpenAlStreamThread()
{
    // Joined here, while the members that run() uses still exist.
    stop();
}

void OpenAlStreamThread::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    stopAndJoin();
}

void OpenAlStreamThread::nudge()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nudged = true;
    }
    m_wake.notify_all();
}

int OpenAlStreamThread::run()
{
    for (;;) {
        m_turn();
        std::unique_lock<std::mutex> lock(m_mutex);
        // A nudge made during a turn ends this wait at once; several merge into one turn.
        m_wake.wait_for(lock, std::chrono::milliseconds(m_periodMs),
                        [this] { return m_nudged || m_stopping; });
        m_nudged = false;
        if (m_stopping || isStopRequested())
            return 0;
    }
}

} // namespace Ovra
