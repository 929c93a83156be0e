// Tests of the stationary character: when it asks to go home (after how long, how often,
// restarted by work, frozen when inactive, paused, at the shift's end or without a level), the
// walk that replaces the older ones, the home read from the description, the copy and the Lua
// class. The bundled level's staff are in level/StaffShift_test.cpp.
#include "actors/StationaryCharacter.h"

#include "actors/LuaTask.h"
#include "actors/Queue.h"
#include "actors/QueuePosition.h"
#include "actors/QueueSpot.h"
#include "objects/TasksAnimation.h"
#include "testing/StaffTesting.h"

#include <gtest/gtest.h>

#include <functional>

namespace Cuv {
namespace {

using Ovra::PointF;

class StationaryCharacterTest : public Testing::StaffFixture
{
protected:
    void SetUp() override
    {
        StaffFixture::SetUp();
        build();
        run("backs = 0");
    }
    void TearDown() override
    {
        run("backs, s = nil, nil");
        StaffFixture::TearDown();
    }

    // A cleaner at (100, 100) whose "backToWaitPosition" only counts; the Lua global "s".
    StationaryCharacter* cleaner(const std::string& extra = "")
    {
        StationaryCharacter* made = make<StationaryCharacter>(
            "class = 'StationaryCharacter', name = 'cleaner', x = 100, y = 100, " + extra);
        m_state->getGlobal("s") = made->getLuaObject();
        run("function s:backToWaitPosition() backs = backs + 1 end");
        return made;
    }
    int backs() { return static_cast<int>(eval("backs").toNumber()); }
    // Frames of dt until the first call home; the frame's number (from 1), or 0 within limit.
    int framesUntilBack(int dt, int limit)
    {
        const int before = backs();
        for (int frame = 1; frame <= limit; ++frame) {
            frames(1, dt);
            if (backs() != before)
                return frame;
        }
        return 0;
    }
};

TEST_F(StationaryCharacterTest, AfterWorkItAsksOnceInTheFrameItsIdleTimeReachesTheDuration)
{
    struct Case
    {
        int dt;
        // The frame after the work's last one in which the idle time reaches 2500 ms: the
        // frame the work ends in counts as idle already.
        int frame;
    };
    for (const Case c : {Case{100, 24}, Case{300, 8}, Case{2500, 0}}) {
        StationaryCharacter* s = cleaner("backToSpotDuration = 2500");
        run("backs = 0");
        const std::shared_ptr<Testing::TimedWork> job = work(s, 10 * c.dt);
        int ended = 0;
        for (int frame = 1; frame < 100 && ended == 0; ++frame) {
            frames(1, c.dt);
            EXPECT_EQ(s->getReturnTimer().getTime(), listed(job) ? 0 : c.dt) << c.dt;
            if (!listed(job))
                ended = frame;
        }
        ASSERT_GT(ended, 10) << c.dt;
        EXPECT_EQ(backs(), c.frame == 0 ? 1 : 0) << c.dt;
        if (c.frame > 0) {
            EXPECT_EQ(framesUntilBack(c.dt, 100), c.frame) << c.dt;
        }
        // Once per spell without work.
        frames(50, c.dt);
        EXPECT_EQ(backs(), 1) << c.dt;
        EXPECT_FALSE(s->getReturnTimer().isActive());
        s->setObsolete(true);
        s->setName("gone");
    }
}

TEST_F(StationaryCharacterTest, WorkBeforeTheReturnRestartsTheCount)
{
    StationaryCharacter* s = cleaner("backToSpotDuration = 2500");
    frames(20, 100);
    EXPECT_EQ(s->getReturnTimer().getTime(), 2000);
    work(s, 500);
    frames(7, 100);
    ASSERT_FALSE(s->hasWorkTask());
    EXPECT_EQ(backs(), 0);
    // The full duration again from the end of the work, whose last frame counted as idle.
    EXPECT_EQ(s->getReturnTimer().getTime(), 200);
    EXPECT_EQ(framesUntilBack(100, 100), 23);
    EXPECT_EQ(backs(), 1);

    // A work task after the call arms the timer again.
    work(s, 300);
    frames(1, 100);
    EXPECT_TRUE(s->hasWorkTask());
    EXPECT_TRUE(s->getReturnTimer().isActive());
    EXPECT_EQ(s->getReturnTimer().getTime(), 0);
    EXPECT_EQ(framesUntilBack(100, 100), 27);
}

TEST_F(StationaryCharacterTest, ANewWalkReplacesTheOlderOnesPendingOrRunning)
{
    StationaryCharacter* s = cleaner();
    // Pending: the first is cancelled as the second is added.
    const std::shared_ptr<WalkToTask> first = walkTo(s, {300, 100});
    const std::shared_ptr<WalkToTask> second = walkTo(s, {100, 300});
    EXPECT_FALSE(listed(first));
    EXPECT_TRUE(first->isDone());
    EXPECT_TRUE(listed(second));
    frames(3, 100);
    ASSERT_EQ(s->getCurrentTask(), second);

    // Running: the walk under way gives way to the new one, which runs in the next frame.
    const std::shared_ptr<WalkToTask> third = walkTo(s, {500, 500});
    EXPECT_FALSE(listed(second));
    EXPECT_EQ(s->getCurrentTask(), nullptr);
    frames(1, 100);
    EXPECT_EQ(s->getCurrentTask(), third);
    frames(40, 100);
    EXPECT_FALSE(listed(third));
    EXPECT_EQ(s->getFloorPosition(), (PointF{500, 500}));

    // Other tasks stay.
    const std::shared_ptr<Testing::TimedWork> job = work(s, 1000);
    walkTo(s, {100, 100});
    EXPECT_TRUE(listed(job));
}

TEST_F(StationaryCharacterTest, InactiveWalksPileUpAndTheTimerFreezes)
{
    StationaryCharacter* s = cleaner();
    frames(10, 100);
    run("s.stationaryActive = false");
    EXPECT_FALSE(s->isStationaryActive());
    const std::shared_ptr<WalkToTask> first = walkTo(s, {300, 100});
    const std::shared_ptr<WalkToTask> second = walkTo(s, {300, 300});
    EXPECT_TRUE(listed(first));
    EXPECT_TRUE(listed(second));
    frames(60, 100);
    EXPECT_TRUE(first->isDone() && second->isDone());
    EXPECT_EQ(s->getFloorPosition(), (PointF{300, 300}));
    EXPECT_EQ(backs(), 0);
    EXPECT_EQ(s->getReturnTimer().getTime(), 1000);
    // On again, it goes on from where it stood.
    run("s.stationaryActive = true");
    EXPECT_EQ(framesUntilBack(100, 100), 30);
}

TEST_F(StationaryCharacterTest, PausedAtTheShiftsEndOrWithoutALevelNothingRunsOrIsCancelled)
{
    struct Case
    {
        const char* name;
        std::function<void(CuvLevel&)> enter;
        std::function<void(CuvLevel&)> leave;
    };
    const Case cases[] = {
        {"paused", [](CuvLevel& l) { l.incPaused(); }, [](CuvLevel& l) { l.decPaused(); }},
        {"staff leaving", [](CuvLevel& l) { l.setShiftState(CuvLevel::ShiftStaffLeaving); },
         [](CuvLevel& l) { l.setShiftState(CuvLevel::ShiftNew); }},
        {"waiting for staff", [](CuvLevel& l) { l.setShiftState(CuvLevel::ShiftWaitingForStaff); },
         [](CuvLevel& l) { l.setShiftState(CuvLevel::ShiftNew); }},
        {"no level", [](CuvLevel&) { currentLevel = nullptr; },
         [](CuvLevel& l) { currentLevel = Ovra::SmartPtr<Level>(&l); }},
    };
    for (const Case& c : cases) {
        StationaryCharacter* s = cleaner();
        run("backs = 0");
        frames(10, 100);
        c.enter(*level);
        const std::shared_ptr<WalkToTask> first = walkTo(s, {300, 100});
        const std::shared_ptr<WalkToTask> second = walkTo(s, {300, 300});
        EXPECT_TRUE(listed(first)) << c.name;
        EXPECT_TRUE(listed(second)) << c.name;
        for (int i = 0; i < 60; ++i)
            s->tick(100);
        EXPECT_EQ(backs(), 0) << c.name;
        EXPECT_EQ(s->getReturnTimer().getTime(), 1000) << c.name;
        c.leave(*level);
        EXPECT_EQ(framesUntilBack(100, 100), 30) << c.name;
        tasks->cancelAllTasksFor(s, false);
        s->setObsolete(true);
        s->setName("gone");
    }
}

TEST_F(StationaryCharacterTest, ANegativeDurationNeverCallsBack)
{
    StationaryCharacter* s = cleaner("backToSpotDuration = -1");
    EXPECT_EQ(framesUntilBack(1000, 100), 0);
    EXPECT_TRUE(s->getReturnTimer().isActive());
}

TEST_F(StationaryCharacterTest, TheHomeIsTheDescriptionsOrWhereItStoodThen)
{
    struct Case
    {
        const char* extra;
        PointF home;
        int duration;
    };
    const Case cases[] = {
        {"", {100, 100}, 4000},
        {"waitPosition = { x = 40, y = 60 }", {40, 60}, 4000},
        {"waitPosition = { 7, 9 }, backToSpotDuration = 1500.9", {7, 9}, 1500},
        {"waitPosition = 'home', backToSpotDuration = 'soon'", {100, 100}, 4000},
    };
    for (const Case& c : cases) {
        StationaryCharacter* s = cleaner(c.extra);
        EXPECT_EQ(s->getWaitPosition(), c.home) << c.extra;
        EXPECT_EQ(s->getReturnTimer().getDuration(), c.duration) << c.extra;
        EXPECT_EQ(eval("s.waitPosition.x").toNumber(), c.home.x) << c.extra;
        EXPECT_EQ(eval("s.waitPosition.y").toNumber(), c.home.y) << c.extra;
        // Moving later leaves the home where it was.
        s->setLocation(500, 500);
        EXPECT_EQ(s->getWaitPosition(), c.home) << c.extra;
        s->setObsolete(true);
        s->setName("gone");
    }
}

TEST_F(StationaryCharacterTest, ACopyKeepsHomeAndTimerAndIsAlwaysActive)
{
    StationaryCharacter* s = cleaner("waitPosition = { 40, 60 }, backToSpotDuration = 3000");
    frames(5, 100);
    s->setStationaryActive(false);
    s->getReturnTimer().setActive(false);
    const Ovra::SmartPtr<CuvCharacter> made = s->clone();
    auto* copy = dynamic_cast<StationaryCharacter*>(made.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isStationaryActive());
    EXPECT_EQ(copy->getWaitPosition(), (PointF{40, 60}));
    EXPECT_EQ(copy->getReturnTimer().getDuration(), 3000);
    EXPECT_EQ(copy->getReturnTimer().getTime(), 500);
    EXPECT_FALSE(copy->getReturnTimer().isActive());
    m_state->getGlobal("copy") = copy->getLuaObject();
    EXPECT_TRUE(eval("getmetatable(copy) == getClass('StationaryCharacter')").toBool());
    run("copy = nil");
}

TEST_F(StationaryCharacterTest, TheLuaClass)
{
    StationaryCharacter* s = cleaner();
    EXPECT_TRUE(eval("getClass('StationaryCharacter').__parent == getClass('CuvCharacter')").toBool());
    // A coordinate not given keeps its value.
    run("s.waitPosition = { x = 5, y = 6 }; s.waitPosition = { y = 8 }");
    EXPECT_EQ(s->getWaitPosition(), (PointF{5, 8}));
    EXPECT_FALSE(eval("s.hasWorkTask").toBool());
    work(s, 1000);
    frames(1, 100);
    EXPECT_TRUE(eval("s.hasWorkTask").toBool());
    // The count goes back to 0; duration and active flag stay.
    tasks->cancelAllTasksFor(s, false);
    frames(3, 100);
    s->getReturnTimer().setActive(false);
    run("s:resetTimer()");
    EXPECT_EQ(s->getReturnTimer().getTime(), 0);
    EXPECT_FALSE(s->getReturnTimer().isActive());
    EXPECT_EQ(s->getReturnTimer().getDuration(), 4000);
}

} // namespace
} // namespace Cuv
