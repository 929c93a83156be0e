// The task manager on a fake clock: task order, changes during a run, enabling, the timed
// frame and the statistics.
#include "loop/TaskManager.h"

#include "testing/FakeClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Ovra {
namespace {

using Log = std::vector<std::string>;

// Writes each callback into one log shared by the tasks of a test, so the order between tasks can
// be compared as a single list. The log is not owned and has to outlive the task.
struct Recorder : iTask
{
    Recorder(const char* name, Log* log) : iTask(name), m_log(log) {}
    void start() override { m_log->push_back("start " + getName().bytes()); }
    void run(int ms) override
    {
        m_log->push_back(getName().bytes() + ":" + std::to_string(ms));
        steps.push_back(ms);
        // The hook fires after the run is logged, so a stop it causes shows up behind the entry,
        // as in "self:16", "stop self".
        if (onRun)
            onRun();
    }
    void stop() override { m_log->push_back("stop " + getName().bytes()); }
    Log* m_log;
    std::vector<int> steps;
    std::function<void()> onRun;
};

class Tasks : public ::testing::Test
{
protected:
    std::shared_ptr<Recorder> make(const char* name) { return std::make_shared<Recorder>(name, &log); }
    // One frame of the main loop after ms milliseconds of work.
    void frameAfter(TaskManager& manager, uint64_t ms)
    {
        // The clock moves before the stamp, so ms becomes the step of this very frame: 7 gives
        // "a:7".
        clock.advance(ms);
        manager.stampFrame();
        manager.runFrame();
    }

    // As a fixture member it outlives the managers and tasks local to a test body, whose stop()
    // may still write here while they are torn down.
    Log log;
    Testing::FakeClock clock{1000};
};

TEST_F(Tasks, RunInOrderOfAdditionWithTheStep)
{
    TaskManager manager(clock);
    auto a = make("a");
    auto b = make("b");
    manager.addTask(a);
    manager.addTask(b);
    manager.addTask(a); // already there
    EXPECT_EQ(a->getManager(), &manager);
    frameAfter(manager, 7);
    EXPECT_EQ(log, (Log{"start a", "a:7", "start b", "b:7"}));
    EXPECT_EQ(manager.getFrameCount(), 1);
}

TEST_F(Tasks, ChangesDuringARunTakeEffectWhenItEnds)
{
    TaskManager manager(clock);
    auto self = make("self");
    auto adder = make("adder");
    auto late = make("late");
    auto fleeting = make("fleeting");
    manager.addTask(self);
    manager.addTask(adder);
    self->onRun = [&] { manager.removeTask(self); };
    adder->onRun = [&] {
        manager.addTask(late);
        manager.addTask(fleeting);
        manager.removeTask(fleeting); // added and removed in one run: never runs
        // One shot: left in place, it would add both tasks again in the second frame. It comes
        // last because it destroys the closure being run.
        adder->onRun = nullptr;
    };

    frameAfter(manager, 16);
    // late is absent since it was added during the run, and fleeting gets a stop without ever
    // having had a start.
    EXPECT_EQ(log, (Log{"start self", "self:16", "stop self", "start adder", "adder:16", "stop fleeting"}));
    EXPECT_EQ(manager.getTasks().size(), 2);

    log.clear();
    frameAfter(manager, 16);
    EXPECT_EQ(log, (Log{"adder:16", "start late", "late:16"}));

    // A task that retires itself by flag is removed at the end of the frame.
    log.clear();
    // The flag is set before the frame, so late is stopped without another run: no "late:16"
    // follows.
    late->requestRemove();
    frameAfter(manager, 16);
    EXPECT_EQ(log, (Log{"adder:16", "stop late"}));
    EXPECT_EQ(manager.getTasks().size(), 1);
}

TEST_F(Tasks, ATaskRemovedByAnEarlierOneDoesNotRunAfterItsStop)
{
    TaskManager manager(clock);
    auto first = make("first");
    auto later = make("later");
    manager.addTask(first);
    manager.addTask(later);
    // Gets both starts out of the way, so the log compared below holds only what the removal
    // causes.
    frameAfter(manager, 10);
    log.clear();
    first->onRun = [&] { manager.removeTask(later); };
    frameAfter(manager, 10);
    EXPECT_EQ(log, (Log{"first:10", "stop later"}));
    EXPECT_EQ(manager.getTasks().size(), 1);
}

TEST_F(Tasks, AStopThatRemovesItsTaskAgainIsStoppedOnce)
{
    // Calls back into removeTask from inside stop(). The entry is logged first, so a second stop
    // of the same task would appear as a duplicate.
    struct SelfRemoving : Recorder
    {
        using Recorder::Recorder;
        void stop() override
        {
            Recorder::stop();
            if (getManager())
                getManager()->removeTask(this);
        }
    };
    auto make2 = [&](const char* name) { return std::make_shared<SelfRemoving>(name, &log); };
    TaskManager manager(clock);
    auto now = make2("now");
    auto later = make2("later");
    auto last = make2("last");
    manager.addTask(now);
    manager.addTask(later);
    manager.addTask(last);
    manager.removeTask(now);
    later->onRun = [&] { manager.removeTask(later); };
    frameAfter(manager, 16);
    frameAfter(manager, 16);
    // Two ways of removal are covered here, outside a run before any start (now) and from the
    // task's own run (later); clear() below is the third.
    EXPECT_EQ(log,
              (Log{"stop now", "start later", "later:16", "stop later", "start last", "last:16", "last:16"}));
    log.clear();
    manager.clear();
    EXPECT_EQ(log, (Log{"stop last"}));
    EXPECT_TRUE(manager.getTasks().empty());
}

TEST_F(Tasks, DisabledTasksNeverRunOrStart)
{
    TaskManager manager(clock);
    auto task = make("t");
    task->setEnabled(false);
    manager.addTask(task);
    frameAfter(manager, 16);
    frameAfter(manager, 16);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(task->isStarted());

    // The start was put off, not lost: it comes in the first frame that finds the task enabled.
    task->setEnabled(true);
    frameAfter(manager, 16);
    EXPECT_EQ(log, (Log{"start t", "t:16"}));

    // A task without a manager does not run either.
    log.clear();
    task->setManager(nullptr);
    frameAfter(manager, 16);
    EXPECT_TRUE(log.empty());
}

TEST_F(Tasks, ClearDetachesAndStopsInOrder)
{
    auto a = make("a");
    auto b = make("b");
    {
        // The inner scope destroys the manager while a and b live on, so the effects of its
        // destructor can be checked. No frame ran, hence stops without starts.
        TaskManager manager(clock);
        manager.addTask(a);
        manager.addTask(b);
    }
    EXPECT_EQ(log, (Log{"stop a", "stop b"}));
    EXPECT_EQ(a->getManager(), nullptr);
}

TEST_F(Tasks, ALongFrameAdvancesTheGameByAtMostOneHundredMilliseconds)
{
    TaskManagerTimed manager(clock);
    auto task = make("t");
    manager.addTask(task);
    frameAfter(manager, 16); // starts the statistics period
    frameAfter(manager, 250);
    frameAfter(manager, 100);
    frameAfter(manager, 101);
    // Only the step is capped: 250 and 101 both become 100, while the maximum below keeps the real
    // 250. The minimum is 100, not 16, because the opening frame is not counted.
    EXPECT_EQ(task->steps, (std::vector<int>{16, 100, 100, 100}));
    EXPECT_EQ(manager.getMaxFrameTime(), 250);
    EXPECT_EQ(manager.getMinFrameTime(), 100);
    EXPECT_TRUE(clock.sleeps.empty());
}

TEST_F(Tasks, ShortFramesSleepUpToTheMinimumInterval)
{
    struct Case
    {
        int64_t interval;
        uint64_t work;
        int64_t sleep; // -1: none
        int step;
    };
    // The sleep fills what the work leaves of the interval, and the step covers both: 33 - 10 = 23
    // with a step of 33. Work of at least the interval means no sleep, and the step is the work
    // itself.
    const Case cases[] = {
        {33, 10, 23, 33}, {16, 10, 6, 16}, {16, 16, -1, 16}, {16, 40, -1, 40}, {0, 0, -1, 0}};
    for (const Case& c : cases) {
        TaskManagerTimed manager(clock);
        manager.setMinFrameInterval(c.interval);
        auto task = make("t");
        manager.addTask(task);
        frameAfter(manager, 0); // the first frame sets the pace
        // Drops any sleep of the pacing frame, so only the measured frame is compared.
        clock.sleeps.clear();
        frameAfter(manager, c.work);
        if (c.sleep < 0)
            EXPECT_TRUE(clock.sleeps.empty()) << c.interval << " " << c.work;
        else
            EXPECT_EQ(clock.sleeps, (std::vector<int64_t>{c.sleep})) << c.interval << " " << c.work;
        EXPECT_EQ(task->steps.back(), c.step) << c.interval << " " << c.work;
    }
}

TEST_F(Tasks, StatisticsAfterASecond)
{
    TaskManager manager(clock);
    frameAfter(manager, 0); // starts the first period
    EXPECT_EQ(manager.getAverageFrameTime(), -1);
    // 49 frames of 20 ms make 980 ms, just short of the period, so the average still reads -1.
    for (int i = 0; i < 49; ++i)
        frameAfter(manager, 20);
    EXPECT_EQ(manager.getAverageFrameTime(), -1);
    frameAfter(manager, 20); // 1000 ms over 50 frames
    EXPECT_FLOAT_EQ(manager.getAverageFrameTime(), 20);
    // The untimed manager records no extremes, so both keep their starting values even after a
    // full period.
    EXPECT_EQ(manager.getMinFrameTime(), 2147483647);
    EXPECT_EQ(manager.getMaxFrameTime(), -1);

    // The count includes the frame that opened the period: 1 + 49 + 1 = 51.
    EXPECT_EQ(manager.resetStatistics(), 51);
    EXPECT_EQ(manager.getAverageFrameTime(), -1);

    // A period of 0 turns the average off: 30 frames of 100 ms, three seconds in all, still leave
    // -1.
    manager.setStatisticsPeriod(0);
    manager.resetStatistics();
    for (int i = 0; i < 30; ++i)
        frameAfter(manager, 100);
    EXPECT_EQ(manager.getAverageFrameTime(), -1);
}

TEST_F(Tasks, TimedStatisticsKeepTheLongestAndShortestStep)
{
    TaskManagerTimed manager(clock);
    // Opens the period without being measured; otherwise the minimum would be 0 instead of 16.
    frameAfter(manager, 0);
    frameAfter(manager, 40);
    frameAfter(manager, 250);
    frameAfter(manager, 16);
    EXPECT_EQ(manager.getMaxFrameTime(), 250);
    EXPECT_EQ(manager.getMinFrameTime(), 16);
}

} // namespace
} // namespace Ovra
