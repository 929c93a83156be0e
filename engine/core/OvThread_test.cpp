// Threads and mutexes: start, stop, restart, giving up on a body, lifetimes, recursive locks.
#include "core/OvThread.h"

#include "core/Assert.h"
#include "core/DebugLog.h"
#include "core/ScopedLock.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace Ovra {
namespace {

// Runs until asked to stop, idling in between.
class IdleWorker : public OvThread
{
public:
    ~IdleWorker() override { stopAndJoin(); }

    std::atomic<int> passes{0};
    std::atomic<bool> sawStopAtStart{false};
    std::atomic<bool> wasCurrentThread{false};
    std::atomic<long> threadId{0};

protected:
    int run() override
    {
        threadId = static_cast<long>(syscall(SYS_gettid));
        sawStopAtStart = isStopRequested();
        wasCurrentThread = isCurrentThread();
        while (!isStopRequested()) {
            ++passes;
            setIdleSleep(60000);
            waitWhileIdle();
        }
        return 0;
    }
};

// Ignores stop until its gate opens; records, per start, the stop flag it saw at its end.
class StubbornWorker : public OvThread
{
public:
    ~StubbornWorker() override { stopAndJoin(); }

    std::atomic<bool> gateOpen{false};
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::atomic<bool> stopSeen[2] = {false, false};

protected:
    int run() override
    {
        int index = started++;
        while (!gateOpen)
            std::this_thread::yield();
        if (index < 2)
            stopSeen[index] = isStopRequested();
        ++finished;
        return 0;
    }
};

// Spins until the condition holds, however long a busy machine keeps the other thread from it:
// a wait for what never comes is ended by the test run's own limit, and a slow machine is not
// mistaken for a fault. Ends of bodies are waited for the same way (waitForEnd without a limit).
template <typename Condition> void waitUntil(Condition condition)
{
    while (!condition())
        std::this_thread::yield();
}

// The system call a thread of this process is blocked in, as the kernel shows it: its number and
// its six arguments; empty while the thread runs or when the kernel does not tell.
std::vector<unsigned long long> blockedSystemCall(long threadId)
{
    std::ifstream file("/proc/self/task/" + std::to_string(threadId) + "/syscall");
    std::string line;
    if (!std::getline(file, line) || line.empty() || line[0] < '0' || line[0] > '9')
        return {};
    std::istringstream fields(line);
    std::vector<unsigned long long> call;
    std::string field;
    while (call.size() < 7 && fields >> field)
        call.push_back(std::stoull(field, nullptr, 0));
    return call.size() == 7 ? call : std::vector<unsigned long long>{};
}

class OvThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setDebugLogSink([this](const utf8string& entry) { m_log.push_back(entry); });
        setAssertionDialog([this](const AssertionReport& report) {
            m_assertions.push_back(report);
            return AssertDebug;
        });
    }
    void TearDown() override
    {
        setDebugLogSink(nullptr);
        setAssertionDialog(nullptr);
    }

    std::vector<utf8string> m_log;
    std::vector<AssertionReport> m_assertions;
};

// Records the name its thread carries in the system and whether it has a signal stack.
class NamedWorker : public OvThread
{
public:
    using OvThread::OvThread;
    ~NamedWorker() override { stopAndJoin(); }

    char seenName[32] = {};
    bool hadSignalStack = false;

protected:
    int run() override
    {
        pthread_getname_np(pthread_self(), seenName, sizeof(seenName));
        stack_t stack{};
        hadSignalStack = sigaltstack(nullptr, &stack) == 0 && !(stack.ss_flags & SS_DISABLE);
        return 0;
    }
};

TEST_F(OvThreadTest, BodyRunsUnderTheThreadsNameWithASignalStack)
{
    struct Case
    {
        const char* given;
        const char* seen;
    };
    // The system keeps 15 bytes of a name.
    const Case cases[] = {{"ovra-resources", "ovra-resources"},
                          {"a-name-longer-than-fifteen", "a-name-longer-t"},
                          {nullptr, "OvThread"}};
    for (const Case& c : cases) {
        std::unique_ptr<NamedWorker> worker =
            c.given ? std::make_unique<NamedWorker>(c.given) : std::make_unique<NamedWorker>();
        ASSERT_TRUE(worker->start());
        ASSERT_TRUE(worker->waitForEnd(OvThread::kNoTimeout));
        EXPECT_STREQ(worker->seenName, c.seen);
        // So that a crash report still runs when the body overflows its stack.
        EXPECT_TRUE(worker->hadSignalStack) << c.seen;
    }
}

TEST_F(OvThreadTest, NeverStartedThreadEndsAtOnce)
{
    IdleWorker worker;
    EXPECT_FALSE(worker.isRunning());
    EXPECT_TRUE(worker.waitForEnd(0));
    worker.terminate(); // not running: changes nothing
    EXPECT_EQ(worker.getStartTime(), -1);
    EXPECT_EQ(worker.getEndTime(), -1);
    EXPECT_FALSE(worker.isCurrentThread());
}

TEST_F(OvThreadTest, StartStopAndRestart)
{
    IdleWorker worker;
    for (int round = 0; round < 2; ++round) {
        worker.passes = 0;
        ASSERT_TRUE(worker.start()) << round;
        EXPECT_TRUE(worker.isRunning());
        EXPECT_FALSE(worker.start()); // already running
        waitUntil([&] { return worker.passes > 0; });
        EXPECT_FALSE(worker.isCurrentThread());
        worker.requestStop();
        EXPECT_TRUE(worker.waitForEnd(OvThread::kNoTimeout)) << round;
        EXPECT_FALSE(worker.isRunning());
        EXPECT_FALSE(worker.sawStopAtStart);
        EXPECT_TRUE(worker.wasCurrentThread);
        EXPECT_NE(worker.getStartTime(), -1);
        EXPECT_GE(worker.getEndTime(), worker.getStartTime());
    }
}

// An idle body sleeps in one futex wait without a timeout, not in a wait that wakes it on a
// timer (the resource worker's idle once cost CPU every frame); a wake, a zero idle sleep and
// a stop each still end the wait at once.
TEST_F(OvThreadTest, IdleBodyBlocksWithoutATimeoutUntilWokenOrStopped)
{
    // The waits below end once the kernel shows the body blocked; one that shows no thread's
    // system call would leave them unended.
    if (!std::ifstream("/proc/self/task/" + std::to_string(::syscall(SYS_gettid)) + "/syscall"))
        GTEST_SKIP() << "the kernel does not show a thread's system call";
    IdleWorker worker;
    ASSERT_TRUE(worker.start());
    // Each pass of the body ends blocked in its idle wait, the only futex it waits on.
    std::vector<unsigned long long> call;
    const auto idleAfterPass = [&](int pass) {
        waitUntil([&] {
            if (worker.passes < pass || worker.threadId == 0)
                return false;
            call = blockedSystemCall(worker.threadId);
            return !call.empty() && call[0] == SYS_futex;
        });
    };
    idleAfterPass(1);
    // futex(address, operation, value, timeout, ...)
    EXPECT_EQ(call[4], 0u) << "the idle wait has a timeout";

    worker.wake();
    idleAfterPass(2);
    EXPECT_EQ(call[4], 0u);
    worker.setIdleSleep(0);
    idleAfterPass(3);
    worker.requestStop();
    EXPECT_TRUE(worker.waitForEnd(OvThread::kNoTimeout));
    EXPECT_EQ(worker.passes, 3);
}

TEST_F(OvThreadTest, StopRequestedBeforeTheBodyBeginsIsKept)
{
    IdleWorker worker;
    {
        // The body takes the thread's mutex before it begins, so it waits here.
        ScopedLock hold(worker.getMutex());
        ASSERT_TRUE(worker.start());
        worker.requestStop();
    }
    EXPECT_TRUE(worker.waitForEnd(OvThread::kNoTimeout));
    EXPECT_TRUE(worker.sawStopAtStart);
    EXPECT_EQ(worker.passes, 0);
}

TEST_F(OvThreadTest, StopBeforeStartDoesNotCarryOver)
{
    IdleWorker worker;
    worker.requestStop();
    ASSERT_TRUE(worker.start());
    waitUntil([&] { return worker.passes > 0; });
    EXPECT_FALSE(worker.sawStopAtStart);
    worker.requestStop();
    EXPECT_TRUE(worker.waitForEnd(OvThread::kNoTimeout));
}

TEST_F(OvThreadTest, BodyThatDoesNotStopIsGivenUpReportedAndKeepsItsStop)
{
    StubbornWorker worker;
    ASSERT_TRUE(worker.start());
    waitUntil([&] { return worker.started == 1; });
    EXPECT_FALSE(worker.waitForEnd(0));
    EXPECT_FALSE(worker.isRunning());
    EXPECT_NE(worker.getEndTime(), -1);
    ASSERT_FALSE(m_log.empty());
    EXPECT_TRUE(m_log.back().contains("given up")) << m_log.back();

    // One body per object: no new start while the one given up on still runs.
    EXPECT_FALSE(worker.start());
    EXPECT_TRUE(m_log.back().contains("has not returned")) << m_log.back();
    EXPECT_EQ(worker.started, 1);

    // Once it has returned, with the stop it was given, a new start runs fresh.
    worker.gateOpen = true;
    // The body counts itself finished a moment before its thread returns, so a start
    // in that moment is still refused: retry until the thread is free.
    waitUntil([&] { return worker.finished == 1 && worker.start(); });
    EXPECT_TRUE(worker.waitForEnd(OvThread::kNoTimeout));
    EXPECT_EQ(worker.finished, 2);
    EXPECT_TRUE(worker.stopSeen[0]);
    EXPECT_FALSE(worker.stopSeen[1]);
    EXPECT_TRUE(m_assertions.empty());
}

// Ignores stop and keeps writing into its own heap memory until the test lets it go: run
// under the address sanitizer, a body outliving its object would show as a use after free.
class Scribbler : public OvThread
{
public:
    Scribbler(std::atomic<bool>& gate, std::atomic<bool>& destroying) : m_gate(gate), m_destroying(destroying)
    {}
    ~Scribbler() override
    {
        m_destroying = true;
        stopAndJoin();
    }

    std::atomic<int> writesAfterStop{0};

protected:
    int run() override
    {
        while (!isStopRequested())
            std::this_thread::yield();
        while (!m_gate) {
            m_buffer.assign(64, 'x');
            ++writesAfterStop;
            std::this_thread::yield();
        }
        m_buffer.assign(4096, 'y');
        return 0;
    }

private:
    std::atomic<bool>& m_gate;
    std::atomic<bool>& m_destroying;
    std::vector<char> m_buffer;
};

TEST_F(OvThreadTest, DestroyingAWorkerWaitsForABodyThatIgnoresStop)
{
    std::atomic<bool> gate{false};
    std::atomic<bool> destroying{false};
    std::atomic<bool> destroyed{false};
    auto worker = std::make_unique<Scribbler>(gate, destroying);
    ASSERT_TRUE(worker->start());
    worker->requestStop();
    waitUntil([&] { return worker->writesAfterStop > 0; });
    EXPECT_FALSE(worker->waitForEnd(0)); // given up on, still scribbling

    std::thread destroyer([&] {
        worker.reset();
        destroyed = true;
    });
    waitUntil([&] { return destroying.load(); });
    // The destructor has begun; the body goes on writing into the object meanwhile.
    for (int i = 0; i < 100; ++i)
        std::this_thread::yield();
    EXPECT_FALSE(destroyed);
    gate = true;
    destroyer.join();
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(m_assertions.empty());
}

TEST_F(OvThreadTest, BaseDestructorReportsABodyItsSubclassLeftRunning)
{
    // The body touches nothing of its object: it waits for the report to let it go.
    static std::atomic<bool> entered;
    static std::atomic<bool> released;
    entered = false;
    released = false;
    class Forgetful : public OvThread
    {
    protected:
        int run() override
        {
            entered = true;
            while (!released)
                std::this_thread::yield();
            return 0;
        }
    };
    setAssertionDialog([this](const AssertionReport& report) {
        m_assertions.push_back(report);
        released = true;
        return AssertDebug;
    });
    {
        Forgetful worker;
        ASSERT_TRUE(worker.start());
        waitUntil([&] { return entered.load(); });
    }
    ASSERT_EQ(m_assertions.size(), 1u);
    EXPECT_TRUE(m_assertions[0].text.contains("stopAndJoin")) << m_assertions[0].text;
    EXPECT_TRUE(released);
}

TEST_F(OvThreadTest, MutexIsRecursiveAndFreeAfterBalancedUnlocks)
{
    std::unique_ptr<Mutex> mutex = Mutex::create("Test");
    EXPECT_EQ(mutex->getName(), "Test");
    mutex->lock();
    mutex->lock();
    EXPECT_EQ(mutex->getDepth(), 2);
    mutex->unlock();
    mutex->unlock();
    EXPECT_EQ(mutex->getDepth(), 0);

    // Another thread can take it now.
    class Locker : public OvThread
    {
    public:
        explicit Locker(Mutex& mutex) : m_mutex(mutex) {}
        std::atomic<bool> locked{false};

    protected:
        int run() override
        {
            ScopedLock lock(m_mutex);
            locked = true;
            return 0;
        }

    private:
        Mutex& m_mutex;
    } locker(*mutex);
    ASSERT_TRUE(locker.start());
    EXPECT_TRUE(locker.waitForEnd(OvThread::kNoTimeout));
    EXPECT_TRUE(locker.locked);
    EXPECT_TRUE(m_assertions.empty());
}

TEST_F(OvThreadTest, ScopedLockReleasedEarlyUnlocksOnce)
{
    std::unique_ptr<Mutex> mutex = Mutex::create("Scoped");
    {
        ScopedLock lock(mutex.get());
        EXPECT_EQ(mutex->getDepth(), 1);
        lock.release();
        EXPECT_EQ(mutex->getDepth(), 0);
        lock.release();
    }
    EXPECT_EQ(mutex->getDepth(), 0);
    ScopedLock none(static_cast<Mutex*>(nullptr));
    none.release();
    EXPECT_TRUE(m_assertions.empty());
}

TEST_F(OvThreadTest, UnlockWithoutLockIsRefused)
{
    std::unique_ptr<Mutex> mutex = Mutex::create("Unheld");
    mutex->unlock();
    EXPECT_EQ(mutex->getDepth(), 0);
    ASSERT_EQ(m_assertions.size(), 1u);
    EXPECT_TRUE(m_assertions[0].text.contains("Unheld"));
}

} // namespace
} // namespace Ovra
