// OvThread: a worker thread with its own mutex, start and end times, and a cooperative
// stop. There is no hard kill: a body that does not stop in time is given up on (reported,
// counted as ended) but still waited for before its object goes.
//
// The lifetime rule, for every thread of the engine: run() may use its object's members
// until it returns, so the object outlives its body. The destructor of each class that
// supplies run(), or overrides anything run() calls, calls stopAndJoin() first, before any
// member goes; ~OvThread asserts that no body is still running. So a body must return
// soon after isStopRequested() turns true: its owner's destructor waits for it without limit.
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

    // The name the thread carries in the system (at most 15 bytes are kept): what a crash
    // report, a debugger and the process's task list show for it.
    explicit OvThread(const char* name = "OvThread");
    OvThread(const OvThread&) = delete;
    OvThread& operator=(const OvThread&) = delete;
    // Asserts that the subclass kept the rule above; if it did not, asks the body to stop
    // and waits for it anyway rather than leave it running into freed memory.
    virtual ~OvThread();

    // Starts the body on a new thread; false when it already runs, when a body given up on
    // has not returned yet (one body per object at a time), or when the thread cannot be
    // made. A stop requested from now on reaches the body even before it begins.
    virtual bool start();
    // Wakes the body and waits until it has ended: true when it ended by itself or was
    // not running; false when the timeout passed first and it was given up on (terminate).
    virtual bool waitForEnd(int64_t timeoutMs);
    virtual void setIdleSleep(int64_t milliseconds);
    // Ends an idle sleep at once.
    virtual void wake();
    // Gives up on a running body: asks it to stop and reports it. From then on the object
    // counts as not running; it can be started again once that body has returned, and
    // stopAndJoin still waits for it.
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

    // For the destructor of the class that supplies run(): asks the body to stop (a body
    // given up on earlier too) and waits, without limit, until it has returned.
    void stopAndJoin();

    // For the body: whether it should return now.
    bool isStopRequested() const;
    int64_t getIdleSleep() const;
    // For the body: sleeps while the idle sleep is positive, until woken (wake, a zero idle
    // sleep) or stopped; blocked, not polling, however long.
    void waitWhileIdle();

private:
    struct Run;
    struct Control;

    static void entry(std::shared_ptr<Control> control, std::shared_ptr<Run> run, OvThread* self);
    void terminateLocked(const char* why);

    // Shared with the running body: the thread's own state outlives the object by the few
    // steps the entry takes after run() returns.
    std::shared_ptr<Control> m_control;
    // The thread of the last start, joined before the next start and before the object goes.
    std::thread m_thread;
};

} // namespace Ovra
