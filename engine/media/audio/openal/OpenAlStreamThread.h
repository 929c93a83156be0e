// OpenAlStreamThread: the thread that keeps the kit's streams fed. It takes a turn every few
// milliseconds, and at once when a stream starts; it stops cooperatively.
#pragma once

#include "core/OvThread.h"

#include <condition_variable>
#include <functional>
#include <mutex>

namespace Ovra {

class OpenAlStreamThread : public OvThread
{
public:
    OpenAlStreamThread(std::function<void()> turn, int periodMs);
    // Ends the turns and waits for the one under way.
    ~OpenAlStreamThread() override;
    OpenAlStreamThread(const OpenAlStreamThread&) = delete;
    OpenAlStreamThread& operator=(const OpenAlStreamThread&) = delete;

    // Takes the next turn now rather than at the end of the period.
    void nudge();
    // Ends the turns for good and waits for the one under way; later nudges do nothing.
    // Not from the thread itself, which cannot wait for its own end.
    void stop();

protected:
    int run() override;

private:
    std::function<void()> m_turn;
    int m_periodMs;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_nudged = false;
    bool m_stopping = false;
};

} // namespace Ovra
