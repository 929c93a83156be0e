// OvThread on std::thread: start, cooperative stop, bounded waits, giving up and joining.
#include "core/OvThread.h"

#include "core/Assert.h"
#include "core/Clock.h"
#include "core/DebugLog.h"
#include "core/ScopedLock.h"
#include "core/SignalStack.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include <pthread.h>

namespace Ovra {

namespace {

int64_t nowMs()
{
    return steadyClock().now();
}

} // namespace

// One start of the body. A body given up on keeps its own, so a later start cannot clear
// the stop it was given.
struct OvThread::Run
{
    std::atomic<bool> stop{false};
    // Under Control::lock: whether the entry has passed its start, and its end.
    bool began = false;
    bool returned = false;
};

struct OvThread::Control
{
    // What pthread_setname_np takes: 15 bytes and the terminator.
    char name[16] = {};
    std::unique_ptr<Mutex> threadMutex = Mutex::create("ThreadMutex");

    mutable std::mutex lock;
    std::condition_variable ended;
    std::shared_ptr<Run> current; // set while running and not given up on
    std::shared_ptr<Run> last;    // the last start's, until its thread is joined
    std::thread::id id;
    int64_t startTime = -1;
    int64_t endTime = -1;

    std::mutex idleLock;
    std::condition_variable idleWake;
    std::atomic<int64_t> idleSleep{0};

    void wakeIdle()
    {
        {
            std::lock_guard<std::mutex> guard(idleLock);
            idleSleep = 0;
        }
        idleWake.notify_all();
    }
};

namespace {

// The run the calling thread is the body of, if any.
struct BodyOfThread
{
    const void* control = nullptr;
    std::atomic<bool>* stop = nullptr;
};
thread_local BodyOfThread t_body;

} // namespace

OvThread::OvThread(const char* name) : m_control(std::make_shared<Control>())
{
    if (name)
        std::snprintf(m_control->name, sizeof(m_control->name), "%s", name);
}

OvThread::~OvThread()
{
    std::unique_lock<std::mutex> lock(m_control->lock);
    const std::shared_ptr<Run> last = m_control->last;
    if (last && !last->began) {
        // It never will: the entry sees it was given up before it began.
        m_control->current.reset();
        m_control->id = std::thread::id();
    } else if (last && !last->returned) {
        lock.unlock();
        assertionFailed("!isRunning()", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                        "OvThread destroyed while its body runs: the destructor of the class that supplies "
                        "run() must call stopAndJoin() first");
        stopAndJoin();
        return;
    }
    std::thread thread = std::move(m_thread);
    m_control->last.reset();
    lock.unlock();
    if (thread.joinable())
        thread.join();
}

void OvThread::stopAndJoin()
{
    if (t_body.control == m_control.get()) {
        assertionFailed("!isCurrentThread()", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                        "a thread body cannot wait for itself");
        return;
    }
    std::thread thread;
    {
        std::lock_guard<std::mutex> guard(m_control->lock);
        if (m_control->last)
            m_control->last->stop = true;
        thread = std::move(m_thread);
        m_control->last.reset();
        if (m_control->current) {
            m_control->current.reset();
            m_control->id = std::thread::id();
            m_control->endTime = nowMs();
        }
    }
    m_control->wakeIdle();
    {
        std::lock_guard<std::mutex> guard(m_control->idleLock);
        m_control->idleWake.notify_all();
    }
    if (thread.joinable())
        thread.join();
}

void OvThread::entry(std::shared_ptr<Control> control, std::shared_ptr<Run> run, OvThread* self)
{
    {
        // start() holds the state lock until the thread is stored, so the body cannot
        // begin before it.
        ScopedLock hold(control->threadMutex.get());
        std::lock_guard<std::mutex> guard(control->lock);
        run->began = true;
        if (control->current != run) {
            run->returned = true;
            return; // given up before it began
        }
        control->startTime = nowMs();
        control->endTime = -1;
    }
    if (control->name[0])
        ::pthread_setname_np(::pthread_self(), control->name);
    // A crash report still runs when the body overflows its stack.
    SignalStack signalStack;
    t_body = {control.get(), &run->stop};
    self->run();
    t_body = {};
    std::lock_guard<std::mutex> guard(control->lock);
    run->returned = true;
    if (control->current == run) {
        control->current.reset();
        control->id = std::thread::id();
        control->endTime = nowMs();
    }
    control->ended.notify_all();
}

bool OvThread::start()
{
    std::lock_guard<std::mutex> guard(m_control->lock);
    if (m_control->current) {
        debugLog("OvThread", "start refused: the thread is already running");
        return false;
    }
    if (m_control->last && !m_control->last->returned) {
        debugLog("OvThread", "start refused: the body given up on has not returned yet");
        return false;
    }
    // The previous body has returned, so this join is short.
    if (m_thread.joinable())
        m_thread.join();
    auto run = std::make_shared<Run>();
    m_control->current = run;
    m_control->last = run;
    m_control->startTime = -1;
    m_control->endTime = -1;
    try {
        m_thread = std::thread(&OvThread::entry, m_control, run, this);
    } catch (const std::system_error& error) {
        m_control->current.reset();
        m_control->last.reset();
        debugLog("OvThread", utf8string("the thread could not be started: ") + error.what());
        return false;
    }
    m_control->id = m_thread.get_id();
    return true;
}

bool OvThread::waitForEnd(int64_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_control->lock);
    std::shared_ptr<Run> run = m_control->current;
    if (run) {
        m_control->wakeIdle();
        auto ended = [&] { return m_control->current != run; };
        if (timeoutMs < 0) {
            m_control->ended.wait(lock, ended);
        } else if (!m_control->ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended)) {
            terminateLocked("did not stop within the wait");
            return false;
        }
        if (!run->returned)
            return false; // given up on meanwhile, by another thread
    }
    // A body that has returned is joined at once; one given up on is left to its owner.
    if (m_thread.joinable() && m_control->last && m_control->last->returned) {
        m_thread.join();
        m_control->last.reset();
    }
    return true;
}

void OvThread::setIdleSleep(int64_t milliseconds)
{
    if (milliseconds <= 0) {
        // The body waits without a timeout: ending its idle needs the wake.
        m_control->wakeIdle();
        return;
    }
    std::lock_guard<std::mutex> guard(m_control->idleLock);
    m_control->idleSleep = milliseconds;
}

void OvThread::wake()
{
    m_control->wakeIdle();
    if (!isCurrentThread())
        std::this_thread::yield();
}

void OvThread::terminate()
{
    std::lock_guard<std::mutex> guard(m_control->lock);
    terminateLocked("terminated");
}

void OvThread::terminateLocked(const char* why)
{
    if (!m_control->current)
        return;
    m_control->current->stop = true;
    m_control->current.reset();
    m_control->id = std::thread::id();
    m_control->endTime = nowMs();
    m_control->wakeIdle();
    m_control->ended.notify_all();
    debugLog("OvThread", utf8string("the body ") + why +
                             "; it was asked to stop and given up on, and is joined before its object goes");
}

void OvThread::requestStop()
{
    {
        std::lock_guard<std::mutex> guard(m_control->lock);
        if (m_control->current)
            m_control->current->stop = true;
    }
    std::lock_guard<std::mutex> guard(m_control->idleLock);
    m_control->idleWake.notify_all();
}

bool OvThread::isRunning() const
{
    std::lock_guard<std::mutex> guard(m_control->lock);
    return m_control->current != nullptr;
}

bool OvThread::isCurrentThread() const
{
    std::lock_guard<std::mutex> guard(m_control->lock);
    return m_control->current && m_control->id == std::this_thread::get_id();
}

Mutex& OvThread::getMutex()
{
    return *m_control->threadMutex;
}

int64_t OvThread::getStartTime() const
{
    std::lock_guard<std::mutex> guard(m_control->lock);
    return m_control->startTime;
}

int64_t OvThread::getEndTime() const
{
    std::lock_guard<std::mutex> guard(m_control->lock);
    return m_control->endTime;
}

bool OvThread::isStopRequested() const
{
    if (t_body.control == m_control.get())
        return t_body.stop->load();
    std::lock_guard<std::mutex> guard(m_control->lock);
    return m_control->current && m_control->current->stop;
}

int64_t OvThread::getIdleSleep() const
{
    return m_control->idleSleep;
}

void OvThread::waitWhileIdle()
{
    if (t_body.control != m_control.get())
        return; // only the body itself sleeps
    // No timeout: every way out (wake, a zero idle sleep, a stop, giving up) notifies under
    // the idle lock, and an idle body that woke on a timer would cost CPU for nothing.
    std::unique_lock<std::mutex> lock(m_control->idleLock);
    m_control->idleWake.wait(lock, [this] { return t_body.stop->load() || m_control->idleSleep <= 0; });
}

} // namespace Ovra
