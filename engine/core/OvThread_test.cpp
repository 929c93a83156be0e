// Threads and mutexes: start, stop, restart, giving up on a body, recursive locks.
#include "core/OvThread.h"

#include "core/Assert.h"
#include "core/DebugLog.h"
#include "core/ScopedLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace Ovra {
namespace {

// Generous bound for a body that should end at once; reached only when something is wrong.
constexpr int64_t kBound = 10000;

// Runs until asked to stop, idling in between.
class IdleWorker : public OvThread
{
public:
    ~IdleWorker() override
    {
        requestStop();
        waitForEnd(kBound);
    }

    std::atomic<int> passes{0};
    std::atomic<bool> sawStopAtStart{false};
    std::atomic<bool> wasCurrentThread{false};

protected:
    int run() override
    {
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

// Spins until the condition holds or the bound passes.
template <typename Condition> bool waitUntil(Condition condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBound);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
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
        while (worker.passes == 0)
            std::this_thread::yield();
        EXPECT_FALSE(worker.isCurrentThread());
        worker.requestStop();
        EXPECT_TRUE(worker.waitForEnd(kBound)) << round;
        EXPECT_FALSE(worker.isRunning());
        EXPECT_FALSE(worker.sawStopAtStart);
        EXPECT_TRUE(worker.wasCurrentThread);
        EXPECT_NE(worker.getStartTime(), -1);
        EXPECT_GE(worker.getEndTime(), worker.getStartTime());
    }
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
    EXPECT_TRUE(worker.waitForEnd(kBound));
    EXPECT_TRUE(worker.sawStopAtStart);
    EXPECT_EQ(worker.passes, 0);
}

TEST_F(OvThreadTest, StopBeforeStartDoesNotCarryOver)
{
    IdleWorker worker;
    worker.requestStop();
    ASSERT_TRUE(worker.start());
    while (worker.passes == 0)
        std::this_thread::yield();
    EXPECT_FALSE(worker.sawStopAtStart);
    worker.requestStop();
    EXPECT_TRUE(worker.waitForEnd(kBound));
}

TEST_F(OvThreadTest, BodyThatDoesNotStopIsDetachedReportedAndKeepsItsStop)
{
    StubbornWorker worker;
    ASSERT_TRUE(worker.start());
    ASSERT_TRUE(waitUntil([&] { return worker.started == 1; }));
    EXPECT_FALSE(worker.waitForEnd(0));
    EXPECT_FALSE(worker.isRunning());
    EXPECT_NE(worker.getEndTime(), -1);
    ASSERT_FALSE(m_log.empty());
    EXPECT_TRUE(m_log.back().contains("detached"));

    // A new start runs fresh beside the detached body, whose stop request stays.
    ASSERT_TRUE(worker.start());
    ASSERT_TRUE(waitUntil([&] { return worker.started == 2; }));
    worker.gateOpen = true;
    EXPECT_TRUE(worker.waitForEnd(kBound));
    ASSERT_TRUE(waitUntil([&] { return worker.finished == 2; }));
    EXPECT_TRUE(worker.stopSeen[0]);
    EXPECT_FALSE(worker.stopSeen[1]);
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
    EXPECT_TRUE(locker.waitForEnd(kBound));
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
