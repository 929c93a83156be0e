// OvThread: a worker thread with its own mutex, start and end times, and a cooperative
// stop. There is no hard kill: a body that does not stop in time is left running
// detached, and that is reported in the debug log.
#pragma once

#include "core/Mutex.h"

#include <cstdint>
#include <memory>
#include <thread>

namespace Ovra {

class OvThread
{
public:
    // waitForEnd without a limit.
    static constexpr int64_t kNoTimeout = -1;

    OvThread();
    OvThread(const OvThread&) = delete;
    OvThread& operator=(const OvThread&) = delete;
    // A subclass must stop its body in its own destructor; this one can only ask the
    // body to stop, wait a little and then leave it detached.
    virtual ~OvThread();

    // Starts the body on a new thread; false when it already runs or the thread cannot
    // be made. A stop requested from now on reaches the body even before it begins.
    virtual bool start();
    // Wakes the body and waits until it has ended: true when it ended by itself or was
    // not running; false when the timeout passed first and it was detached (terminate).
    virtual bool waitForEnd(int64_t timeoutMs);
    virtual void setIdleSleep(int64_t milliseconds);
    // Ends an idle sleep at once.
    virtual void wake();
    // Gives up on a running body: asks it to stop, detaches it and reports it. From
    // then on the object counts as not running and may be started again.
    virtual void terminate();
    virtual void requestStop();
    virtual bool isRunning() const;
    virtual bool isCurrentThread() const;

    // "ThreadMutex": a body takes it before any other mutex. The thread's own state is
    // kept apart, so a body holding it never blocks waitForEnd or terminate.
    Mutex& getMutex();
    // Steady-clock milliseconds; -1 when not set.
    int64_t getStartTime() const;
    int64_t getEndTime() const;

protected:
    // The body; its result is the thread's exit code.
    virtual int run() = 0;

    // For the body: whether it should return now.
    bool isStopRequested() const;
    int64_t getIdleSleep() const;
    // For the body: sleeps in steps of the idle sleep while it is positive, until woken
    // or stopped.
    void waitWhileIdle();

private:
    struct Run;
    struct Control;

    static void entry(std::shared_ptr<Control> control, std::shared_ptr<Run> run, OvThread* self);
    void terminateLocked(const char* why);

    // Shared with the running body, so a detached body never touches freed state.
    std::shared_ptr<Control> m_control;
    std::thread m_thread;
};

} // namespace Ovra
