// Tests of the wait task: by its timer, or, with the boolean "waitForCustomersGone", until
// no live customer is left below the game layer.
#include "actors/WaitTask.h"

#include "testing/StaffTesting.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

class WaitTaskTest : public Testing::StaffFixture
{
protected:
    void SetUp() override
    {
        StaffFixture::SetUp();
        build();
        waiter = make<StationaryCharacter>("class = 'StationaryCharacter', name = 'waiter'");
        waiter->setStationaryActive(false);
        m_state->getGlobal("waiter") = waiter->getLuaObject();
    }
    void TearDown() override
    {
        run("waiter, wait = nil, nil");
        StaffFixture::TearDown();
    }

    // The wait given to the waiter through the script; frames of 100 ms until it is over
    // (the frame it starts in included), or 0 past the limit.
    int framesToWait(const std::string& keys, int limit = 100)
    {
        run(("wait = taskSystem:addTask({ class = 'WaitTask', actor = waiter, " + keys + " })").c_str());
        for (int frame = 1; frame <= limit; ++frame) {
            frames(1, 100);
            if (!waiter->getCurrentTask() && tasks->getPendingTasks().empty())
                return frame;
        }
        return 0;
    }

    StationaryCharacter* waiter = nullptr;
};

TEST_F(WaitTaskTest, WithoutCustomersToWaitForTheTimerDecides)
{
    struct Case
    {
        const char* keys;
        int frames;
    };
    // Started in the first frame, updated from the second on.
    const Case cases[] = {
        {"duration = 1000", 11},
        {"duration = 1000, waitForCustomersGone = 'true'", 11},
        {"duration = 1000, waitForCustomersGone = false", 11},
        {"", 2},
        {"duration = 0, waitForCustomersGone = 1", 2},
    };
    // A customer stays all along: only the boolean waits for it.
    make<Customer>("class = 'Customer', name = 'guest'");
    for (const Case& c : cases)
        EXPECT_EQ(framesToWait(c.keys), c.frames) << c.keys;
}

TEST_F(WaitTaskTest, WaitingForCustomersOutlivesTheDurationUntilTheLastIsGone)
{
    Customer* front = make<Customer>("class = 'Customer', name = 'front'");
    // One deeper down, below another sprite.
    const Ovra::SmartPtr<SpriteExt> holder(new SpriteExt());
    level->getGameLayer()->adoptChild(holder.get());
    const Ovra::SmartPtr<Customer> seated(new Customer());
    holder->adoptChild(seated.get());

    run("wait = taskSystem:addTask({ class = 'WaitTask', actor = waiter, duration = 1000, "
        "waitForCustomersGone = true })");
    frames(30, 100);
    ASSERT_NE(waiter->getCurrentTask(), nullptr);
    EXPECT_EQ(eval("wait.timer.time").toNumber(), 2900) << "the timer runs all the same";
    front->setObsolete(true);
    frames(1, 100);
    ASSERT_NE(waiter->getCurrentTask(), nullptr);
    // An obsolete node hides its subtree.
    holder->setObsolete(true);
    frames(1, 100);
    EXPECT_EQ(waiter->getCurrentTask(), nullptr);
    EXPECT_TRUE(tasks->getRunningTasks().empty());
}

TEST_F(WaitTaskTest, WithoutAGameLayerTheWaitForCustomersIsOverAtOnce)
{
    make<Customer>("class = 'Customer', name = 'guest'");
    auto task = makeTask<WaitTask>("{ class = 'WaitTask', duration = 5000, waitForCustomersGone = true }");
    EXPECT_FALSE(task->updateTimer(16));
    Level::unloadCurrentLevel();
    EXPECT_TRUE(task->updateTimer(16));
}

} // namespace
} // namespace Cuv
