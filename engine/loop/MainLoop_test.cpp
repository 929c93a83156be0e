// The main loop on a fake clock and a scripted host: messages first, idle sleeps, timed
// frames, the end of the loop, and the frame interval of "maxFps".
#include "loop/MainLoop.h"

#include "testing/FakeClock.h"
#include "testing/LuaTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace Ovra {
namespace {

// Drives the main loop with a scripted host and a fake clock, so passes and sleeps are checked
// without a window or real waiting. The Loop fixture connects them: the host hands out a timed
// task manager on the same clock, and its one task records the step of each frame. Tests change
// the host or advance the clock, run passes, then compare pass results, steps and sleeps. The
// MaxFps tests need no loop and turn Lua values into frame intervals.
struct ScriptedHost : iMainLoopHost
{
    bool isRunning() override { return running; }
    bool handleOneMessage() override
    {
        if (messages == 0)
            return false;
        --messages;
        ++handled;
        return true;
    }
    bool isWindowUsable() override { return hasWindow && !minimized && !sessionInactive; }
    TaskManager* getTaskManager() override { return manager; }

    bool running = true;
    int messages = 0;
    int handled = 0;
    bool hasWindow = true;
    bool minimized = false;
    bool sessionInactive = false;
    TaskManager* manager = nullptr;
};

struct StepTask : iTask
{
    void run(int ms) override
    {
        // Recorded before onRun, so a hook that looks at steps.size() counts the current frame
        // too.
        steps.push_back(ms);
        if (onRun)
            onRun();
    }
    std::vector<int> steps;
    std::function<void()> onRun;
};

class Loop : public ::testing::Test
{
protected:
    Loop()
    {
        task = std::make_shared<StepTask>();
        manager.addTask(task);
        host.manager = &manager;
    }

    // Declared ahead of the manager, whose constructor reads the time, and of the loop, which
    // keeps references to clock and host.
    Testing::FakeClock clock{5000};
    TaskManagerTimed manager{clock};
    std::shared_ptr<StepTask> task;
    ScriptedHost host;
    MainLoop loop{host, clock};
};

TEST_F(Loop, MessagesAreHandledOnePerPassBeforeAnyFrame)
{
    host.messages = 3;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(loop.runPass(), MainLoop::PassMessage);
    EXPECT_TRUE(task->steps.empty());
    EXPECT_EQ(loop.runPass(), MainLoop::PassFrame);
    EXPECT_EQ(task->steps.size(), 1u);
}

TEST_F(Loop, AnUnusableOrMissingWindowSleepsFortyMillisecondsPerPass)
{
    struct Case
    {
        bool window, minimized, inactive, hasManager;
    };
    const Case cases[] = {{false, false, false, true},
                          {true, true, false, true},
                          {true, false, true, true},
                          {true, false, false, false}};
    // The first three cases fail isWindowUsable; the last has a usable window but a null manager,
    // which idles the same way.
    for (const Case& c : cases) {
        host.hasWindow = c.window;
        host.minimized = c.minimized;
        host.sessionInactive = c.inactive;
        host.manager = c.hasManager ? &manager : nullptr;
        clock.sleeps.clear();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(loop.runPass(), MainLoop::PassIdle);
        EXPECT_EQ(clock.sleeps, (std::vector<int64_t>{40, 40, 40}));
        EXPECT_TRUE(task->steps.empty());
    }
}

TEST_F(Loop, TheFirstFrameAfterAPauseAdvancesByAtMostOneHundredMilliseconds)
{
    // This frame sleeps 16 ms, ends at 5016 and starts a statistics period, which clears the
    // longest step so far.
    loop.runPass();
    host.minimized = true;
    for (int i = 0; i < 10; ++i)
        loop.runPass(); // 400 ms asleep
    host.minimized = false;
    loop.runPass();
    // The clock went from 5016 to 5416: the statistics keep the full 400 ms, while the task gets
    // the step capped at 100.
    EXPECT_EQ(task->steps.back(), 100);
    EXPECT_EQ(manager.getMaxFrameTime(), 400);
}

TEST_F(Loop, FramesAreAtLeastTheMinimumIntervalApart)
{
    loop.runPass();
    // Drops the first frame's own sleep of 16 ms, leaving only the one under test.
    clock.sleeps.clear();
    clock.advance(5);
    loop.runPass();
    // Only 5 of the 16 ms have passed, so the manager sleeps 11 and reads the clock again, which
    // makes the step 16.
    EXPECT_EQ(clock.sleeps, (std::vector<int64_t>{11}));
    EXPECT_EQ(task->steps.back(), 16);
}

TEST_F(Loop, ATaskClearingTheRunningFlagEndsTheLoopAfterItsFrame)
{
    task->onRun = [&] {
        if (task->steps.size() == 3)
            host.running = false;
    };
    host.messages = 2;
    loop.run();
    // The flag is tested between passes, so the third frame still completes and a fourth never
    // starts.
    EXPECT_EQ(task->steps.size(), 3u);
    EXPECT_EQ(host.handled, 2);
    EXPECT_EQ(host.messages, 0);
}

TEST_F(Loop, ALoopWhoseFlagIsClearedRunsNoPass)
{
    host.running = false;
    host.messages = 1;
    loop.run();
    // The flag is tested before the first pass, so even a waiting message stays unhandled.
    EXPECT_EQ(host.handled, 0);
}

class MaxFps : public Testing::LuaFixture
{};

TEST_F(MaxFps, GivesTheIntervalOfTheDivisionAndTheDefaultForNonPositiveValues)
{
    struct Case
    {
        const char* value;
        int64_t interval;
    };
    // Truncation comes before the division: 59.9 becomes 59 and 1000 / 59 gives 16, while 1.5
    // becomes 1 and gives 1000. Above 1000 the answer is 0 without a cast, so 1e300 and infinity
    // cannot overflow the integer.
    const Case cases[] = {{"60", 16},    {"30", 33}, {"100", 10}, {"1000", 1}, {"2000", 0}, {"59.9", 16},
                          {"1.5", 1000}, {"0", 16},  {"0.5", 16}, {"-30", 16}, {"nil", 16}, {"'60'", 16},
                          {"true", 16},  {"{}", 16}, {"0/0", 16}, {"1/0", 0},  {"1e300", 0}};
    for (const Case& c : cases) {
        const LuaVar value = eval(c.value);
        EXPECT_EQ(frameIntervalForMaxFps(value), c.interval) << c.value;
        const LuaVar desc = eval((std::string("{ name = 'TaskManager', maxFps = ") + c.value + " }").c_str());
        Testing::FakeClock clock;
        EXPECT_EQ(createTaskManagerFromDescription(desc, clock)->getMinFrameInterval(), c.interval)
            << c.value;
    }
    Testing::FakeClock clock;
    EXPECT_EQ(
        createTaskManagerFromDescription(eval("{ name = 'TaskManager' }"), clock)->getMinFrameInterval(), 16);
}

} // namespace
} // namespace Ovra
