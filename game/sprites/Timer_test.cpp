// Tests of the game timer: expiry reported once, the derived readings, copies and the
// script face.
#include "sprites/Timer.h"

#include "core/DebugLog.h"
#include "testing/ClassBridgeTesting.h"

#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <string>
#include <vector>

namespace Cuv {
namespace {

class TimerTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        // The base fixture has to be set up first, since the registration needs its Lua state.
        ClassBridgeFixture::SetUp();
        Timer::registerLuaClass(m_state.get());
    }

    // Hands the timer's table to scripts as the global t.
    void expose(Timer& timer) { m_state->getGlobal("t") = timer.getLuaObject(); }
};

// A timer of the duration whose time was carried to time by one update.
Timer timerAt(int duration, int time)
{
    Timer timer(duration);
    // The new timer starts at 0, so one step sets the time, negative values included. The duration
    // must not be negative: an infinite timer would stay at 0.
    timer.update(time);
    return timer;
}

TEST_F(TimerTest, UpdateReportsOnlyTheCallThatReachesTheDuration)
{
    // One call of update: the step, the expected answer and the time afterwards.
    struct Step
    {
        int dt;
        bool reports;
        int time;
    };
    struct Case
    {
        const char* what;
        int duration;
        bool active;
        std::vector<Step> steps;
    };
    // In the second case 900 plus 250 crosses 1000 and reports; the step to 1151 starts beyond it
    // and does not. In the last case a wrapping sum of twice INT_MAX would be -2, below the
    // duration, and a later step could report a second time.
    const Case cases[] = {
        {"reaching exactly, then past", 1000, true, {{990, false, 990}, {10, true, 1000}, {10, false, 1010}}},
        {"an overshoot reports once", 1000, true, {{900, false, 900}, {250, true, 1150}, {1, false, 1151}}},
        {"back below, then across again",
         1000,
         true,
         {{1050, true, 1050}, {-100, false, 950}, {60, true, 1010}}},
        {"zero duration is expired before any update", 0, true, {{10, false, 10}, {10, false, 20}}},
        {"inactive", 1000, false, {{2000, false, 0}, {-5, false, 0}}},
        {"infinite", -1, true, {{5000, false, 0}, {INT_MAX, false, 0}}},
        {"the time stops at the int range",
         1000,
         true,
         {{INT_MAX, true, INT_MAX}, {INT_MAX, false, INT_MAX}}},
    };
    for (const Case& c : cases) {
        // One timer runs through all the steps of its case, so each expected time builds on the
        // steps before it.
        Timer timer(c.duration, c.active);
        for (const Step& step : c.steps) {
            EXPECT_EQ(timer.update(step.dt), step.reports) << c.what << ", dt " << step.dt;
            EXPECT_EQ(timer.getTime(), step.time) << c.what << ", dt " << step.dt;
        }
    }
}

TEST_F(TimerTest, ReadingsAtTheTimesThatMatter)
{
    struct Case
    {
        const char* what;
        Timer timer;
        bool expired;
        float fraction;
        float clampedFraction;
        int clampedTime;
        int timeLeft;
        int clampedTimeLeft;
        bool running;
    };
    // The time is carried to 300 first, because an infinite timer no longer moves. The inactive
    // one below is built in the same order for the same reason.
    Timer infinite = timerAt(1000, 300);
    infinite.setInfinite();
    Timer inactive = timerAt(500, 700);
    inactive.setActive(false);
    // Past the duration only the plain readings go on: 1010 of 1000 gives 1.01 and -10, the
    // clamped ones 1 and 0. In the last case the exact time left is about twice INT_MAX and stops
    // at INT_MAX, while the fraction comes to -1 because both ends round to the same size as
    // floats.
    const Case cases[] = {
        {"counting", timerAt(1000, 990), false, 0.99f, 0.99f, 990, 10, 10, true},
        {"at the duration", timerAt(1000, 1000), true, 1.0f, 1.0f, 1000, 0, 0, true},
        {"past the duration", timerAt(1000, 1010), true, 1.01f, 1.0f, 1000, -10, 0, true},
        {"a negative time passes the clamps", timerAt(1000, -50), false, -0.05f, -0.05f, -50, 1050, 1050,
         true},
        {"zero duration", Timer(0), true, 1.0f, 1.0f, 0, 0, 0, true},
        {"infinite keeps its time", infinite, false, 1.0f, 1.0f, 300, 0, 0, false},
        {"inactive can be expired", inactive, true, 1.4f, 1.0f, 500, -200, 0, false},
        {"no overflow far below", timerAt(INT_MAX, INT_MIN), false, -1.0f, -1.0f, INT_MIN, INT_MAX, INT_MAX,
         true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.timer.expired(), c.expired) << c.what;
        EXPECT_FLOAT_EQ(c.timer.fraction(), c.fraction) << c.what;
        EXPECT_FLOAT_EQ(c.timer.clampedFraction(), c.clampedFraction) << c.what;
        EXPECT_EQ(c.timer.clampedTime(), c.clampedTime) << c.what;
        EXPECT_EQ(c.timer.timeLeft(), c.timeLeft) << c.what;
        EXPECT_EQ(c.timer.clampedTimeLeft(), c.clampedTimeLeft) << c.what;
        EXPECT_EQ(c.timer.running(), c.running) << c.what;
        EXPECT_EQ(c.timer.infinite(), c.timer.getDuration() < 0) << c.what;
    }
}

TEST_F(TimerTest, ResetAndANewDurationDecideTheNextReport)
{
    Timer timer = timerAt(500, 700);
    timer.reset();
    EXPECT_EQ(timer.getTime(), 0);
    EXPECT_FALSE(timer.expired());
    // Without the reset the time would stand at 700, beyond 500, and neither of these steps could
    // report.
    EXPECT_FALSE(timer.update(499));
    EXPECT_TRUE(timer.update(1));

    // Lowered below the time it is expired at once, but no update reports it until the time
    // has been below the duration again.
    Timer lowered = timerAt(1000, 600);
    lowered.setDuration(400);
    EXPECT_TRUE(lowered.expired());
    // The step goes from 600 to 700 and so starts above the new duration of 400. Only after the
    // time is back at 350 does the step of 50 reach 400 from below.
    EXPECT_FALSE(lowered.update(100));
    lowered.update(-350);
    EXPECT_EQ(lowered.getTime(), 350);
    EXPECT_TRUE(lowered.update(50));

    // Raised above the time it counts again.
    Timer raised = timerAt(100, 150);
    raised.setDuration(200);
    EXPECT_FALSE(raised.expired());
    // From 150 to 200 is a second crossing for a timer that already passed its old duration of
    // 100, so it reports again.
    EXPECT_TRUE(raised.update(50));
    EXPECT_TRUE(raised.isActive());
}

TEST_F(TimerTest, CopiesGoOnAloneWithTablesOfTheirOwn)
{
    Timer source = timerAt(1000, 400);
    source.setActive(false);
    Timer copy(source);
    EXPECT_EQ(copy.getDuration(), 1000);
    EXPECT_EQ(copy.getTime(), 400);
    EXPECT_FALSE(copy.isActive());
    ASSERT_TRUE(copy.getLuaObject().isTable());
    EXPECT_FALSE(copy.getLuaObject() == source.getLuaObject());
    // Timer has two base classes, and its LuaObject part need not lie at the start of the object.
    // The cast compares with the address of that part.
    EXPECT_EQ(copy.getLuaObject().toCppObject(), static_cast<Ovra::LuaObject*>(&copy));

    copy.setActive(true);
    // This carries the copy from 400 to 1000. The source must stay at 400 and inactive, which
    // shows that the two share no values.
    copy.update(600);
    EXPECT_EQ(source.getTime(), 400);
    EXPECT_FALSE(source.isActive());

    // Assignment takes the values and keeps the table.
    const Ovra::LuaVar table = source.getLuaObject();
    source = copy;
    EXPECT_EQ(source.getTime(), 1000);
    EXPECT_TRUE(source.isActive());
    EXPECT_TRUE(source.getLuaObject() == table);
}

TEST_F(TimerTest, ScriptsDriveAndReadTheTimer)
{
    Timer timer(1000);
    expose(timer);
    // The fraction of 990.9 is dropped on the way into the int parameter, so the second call lands
    // exactly on 1000 and reports, and the third goes to 1010 without a report.
    run("reports = {}"
        "reports[1] = t:update(990.9)"
        "reports[2] = t:update(10)"
        "reports[3] = t:update(10)");
    EXPECT_EQ(timer.getTime(), 1010);
    EXPECT_TRUE(eval("reports[1] == false and reports[2] == true and reports[3] == false").toBool());
    struct Case
    {
        const char* expression;
        double value;
    };
    const Case cases[] = {
        {"t.duration", 1000}, {"t.time", 1010},         {"t.clampedTime", 1000},
        {"t.timeLeft", -10},  {"t.clampedTimeLeft", 0}, {"t.clampedFraction", 1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(eval(c.expression).toNumber(), c.value) << c.expression;
    // The reading is a float widened to a Lua number, which differs from the double 1.01, so it is
    // compared as a float again.
    EXPECT_FLOAT_EQ(static_cast<float>(eval("t.fraction").toNumber()), 1.01f);
    EXPECT_TRUE(
        eval("t.expired == true and t.running == true and t.infinite == false and t.active").toBool());

    run("t.active = false");
    EXPECT_FALSE(timer.isActive());
    // While inactive, update answers false and the time stays at 1010, although the timer has
    // expired.
    EXPECT_TRUE(eval("t:update(100) == false and t.time == 1010").toBool());
    // The number 1 counts as true for a bool property.
    run("t.active = 1 t:reset()");
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.getTime(), 0);
    // The method overrides the property set just before. -3.9 is cut toward zero to -3, not
    // rounded to -4, and is stored as it is: any negative duration is infinite, not just -1.
    run("t.duration = 2500.7 t:setDuration(-3.9)");
    EXPECT_EQ(timer.getDuration(), -3);
    run("t.duration = 10 t:setInfinite()");
    EXPECT_EQ(timer.getDuration(), -1);
    EXPECT_TRUE(eval("t.infinite and not t.running and t.timeLeft == 0").toBool());
}

TEST_F(TimerTest, ScriptsCannotWriteTheReadings)
{
    Timer timer = timerAt(1000, 250);
    expose(timer);
    const char* const properties[] = {"time",     "expired", "fraction", "clampedTime",
                                      "timeLeft", "running", "infinite"};
    std::vector<Ovra::utf8string> log;
    // The sink refers to the local log, so it has to be removed before the test returns.
    Ovra::setDebugLogSink([&](const Ovra::utf8string& entry) { log.push_back(entry); });
    // The traceback goes to standard output as well.
    ::testing::internal::CaptureStdout();
    for (const char* property : properties)
        run(("t." + std::string(property) + " = 5").c_str());
    ::testing::internal::GetCapturedStdout();
    Ovra::setDebugLogSink(nullptr);
    // Exactly one entry for each property: every write has to be reported, and only once.
    ASSERT_EQ(log.size(), std::size(properties));
    for (const Ovra::utf8string& entry : log)
        EXPECT_TRUE(entry.contains("Invalid call")) << entry.bytes();
    EXPECT_EQ(timer.getTime(), 250);
    EXPECT_EQ(timer.getDuration(), 1000);
    // rawget looks past the metatable. A value stored in the table itself would hide the getter,
    // and t.time would then read 5 although the timer had not changed.
    EXPECT_TRUE(eval("rawget(t, 'time') == nil and t.time == 250").toBool());
}

} // namespace
} // namespace Cuv
