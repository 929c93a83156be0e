// Tests of the timed modifier base: cycles and their ends, the left-over time, the
// alternating direction, repeat counts, the script calcFraction and the Lua class, and the
// fraction function modifier.
#include "modifiers/ModifierFraction.h"

#include "modifiers/ModifierFractionFunc.h"
#include "testing/ModifierTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ovra {
namespace {

// Records every cycle end.
struct CycleProbe : ModifierFraction
{
    using ModifierFraction::ModifierFraction;
    void onCycleEnd(bool last) override { ends.push_back(last); }
    std::vector<bool> ends;
};

class ModifierFractionTest : public Testing::ModifierFixture
{
protected:
    void TearDown() override
    {
        // The global m would otherwise still hold the last script-made modifier while the fixture
        // tears down.
        run("m = nil");
        ModifierFixture::TearDown();
    }

    // The returned pointer keeps the probe readable after it has finished.
    std::shared_ptr<CycleProbe> linkProbe(int duration, int repeatCount, const EasingStyle& easing = {})
    {
        auto m = std::make_shared<CycleProbe>(duration, repeatCount, easing);
        m_tree->atEnd(m);
        return m;
    }

    // The script-made fraction modifier m, linked below the tree and held here.
    std::shared_ptr<ModifierFraction> scriptFraction(const char* fields)
    {
        run(("m = tree:atEnd({ class = 'ModifierFraction', " + std::string(fields) + " })").c_str());
        // Null when the script made no modifier of this type, which the tests catch with
        // ASSERT_TRUE before they use it.
        auto* m = dynamic_cast<ModifierFraction*>(modifierAt("m"));
        return m ? m->sharedFromThisAs<ModifierFraction>() : nullptr;
    }
};

TEST_F(ModifierFractionTest, OneLongStepRunsEveryCycleEndAndHandsOnWhatIsLeft)
{
    auto m = linkProbe(100, 2);
    // The first cycle end takes 100 off 250, the second is the last and leaves 150 - 100 = 50.
    // finish() then puts the repeat index back to 0 and the progress to the full duration, so
    // neither shows the cycles that ran.
    EXPECT_EQ(step(250), 50);
    EXPECT_EQ(m->ends, (std::vector<bool>{false, true}));
    EXPECT_TRUE(m->isFinished());
    EXPECT_EQ(m->getFraction(), 1.0f);
    EXPECT_EQ(m->getElapsed(), 100);
    EXPECT_EQ(m->getRepeatIndex(), 0);
}

TEST_F(ModifierFractionTest, StepsShorterThanTheCycleRaiseTheFractionUntilTheEnd)
{
    auto m = linkProbe(100, 1);
    EXPECT_EQ(step(40), -1);
    EXPECT_FLOAT_EQ(m->getFraction(), 0.4f);
    EXPECT_EQ(step(40), -1);
    EXPECT_FLOAT_EQ(m->getFraction(), 0.8f);
    // The progress reaches 120 of 100 ms, so 20 ms are left over; the two steps before answer -1
    // because the modifier is still running.
    EXPECT_EQ(step(40), 20);
    EXPECT_EQ(m->getFraction(), 1.0f);
    EXPECT_EQ(m->ends, (std::vector<bool>{true}));
}

TEST_F(ModifierFractionTest, EasingShapesTheFractionButNotTheFinalOne)
{
    auto m = linkProbe(100, 1, makeEasingStyle(1));
    step(25);
    // Linear progress would give 0.25 here. finish() sets the final fraction directly, without
    // going through the easing.
    EXPECT_FLOAT_EQ(m->getFraction(), 0.15625f);
    m->finish();
    EXPECT_EQ(m->getFraction(), 1.0f);
}

// Alternating cycles run backwards on odd cycles; the final fraction is 0 after an even
// number of cycles, 1 after an odd one.
TEST_F(ModifierFractionTest, PingPongRisesFallsAndEndsByTheParityOfItsCount)
{
    struct Case
    {
        int repeatCount;
        std::vector<float> fractions; // after each 50 ms step
        int finishedAfter;            // steps
    };
    // At 100 ms the first cycle has ended and the progress is back at 0, but the cycle index is
    // now odd, so the fraction is 1 - 0 = 1. At 200 ms a count of 2 finishes with 0, while a count
    // of 3 starts its third, forward cycle at 0 and finishes with 1 at 300 ms.
    const Case cases[] = {
        {2, {0.5f, 1.0f, 0.5f, 0.0f}, 4},
        {3, {0.5f, 1.0f, 0.5f, 0.0f, 0.5f, 1.0f}, 6},
    };
    for (const Case& row : cases) {
        auto m = linkProbe(100, row.repeatCount);
        m->setPingPong(true);
        for (std::size_t i = 0; i < row.fractions.size(); ++i) {
            step(50);
            EXPECT_FLOAT_EQ(m->getFraction(), row.fractions[i]) << row.repeatCount << " step " << i;
            EXPECT_EQ(m->isFinished(), static_cast<int>(i) + 1 == row.finishedAfter) << row.repeatCount;
        }
    }
}

TEST_F(ModifierFractionTest, RepeatCountsOfZeroAndBelowNeverEnd)
{
    for (int count : {0, -1}) {
        auto m = linkProbe(100, count);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(step(70), -1) << count;
        EXPECT_FALSE(m->isFinished()) << count;
        EXPECT_FLOAT_EQ(m->getFraction(), 0.0f) << count; // 700 ms: a cycle just ended
        // Seven cycles have ended, so the index is 7. That is past a count of 0, which reads as
        // complete although the modifier still runs; a negative count is answered with false
        // before the index is looked at.
        EXPECT_EQ(m->isComplete(), count == 0) << count;
        // It does not end by itself, so it is marked done and given an empty step before the next
        // count is linked.
        m->setDone(true);
        step(0);
    }
}

TEST_F(ModifierFractionTest, DurationBelowOneEndsAtOnceWithTheWholeStep)
{
    auto m = linkProbe(0, 1);
    // The cycle end and finish() run without computing a fraction, which would divide by the
    // duration of 0.
    EXPECT_EQ(step(16), 16);
    EXPECT_EQ(m->ends, (std::vector<bool>{true}));
    EXPECT_EQ(m->getFraction(), 1.0f);
}

// Clearing the function also stops the probing for one, so the easing takes over with the progress
// kept: 40 + 40 ms gives 0.8. Setting a function again has to switch the probing back on, or the
// stored function would not be called.
TEST_F(ModifierFractionTest, CalcFractionReplacesTheEasingUntilItIsCleared)
{
    auto m = scriptFraction("duration = 100, calcFraction = function(self, raw) return raw / 2 end");
    ASSERT_TRUE(m);
    step(40);
    EXPECT_FLOAT_EQ(m->getFraction(), 0.2f);
    run("m:setCalcFraction(nil)");
    EXPECT_TRUE(eval("m.calcFraction").isNil());
    step(40);
    EXPECT_FLOAT_EQ(m->getFraction(), 0.8f) << "back to the easing at the next update";
    // Set again through the property, it is found again.
    run("m.calcFraction = function(self, raw) return 0.125 end");
    EXPECT_TRUE(eval("m.calcFraction").isFunction());
    step(10);
    EXPECT_FLOAT_EQ(m->getFraction(), 0.125f);
}

// Whatever calcFraction answers is read as a number: what Lua cannot read as one is 0.
TEST_F(ModifierFractionTest, CalcFractionResultsThatAreNoNumberReadAsZero)
{
    struct Case
    {
        const char* body;
        float fraction;
        bool reported;
    };
    const Case cases[] = {
        {"return 0.75", 0.75f, false}, {"return '0.25'", 0.25f, false}, {"return 'half'", 0.0f, false},
        {"return true", 0.0f, false},  {"return {}", 0.0f, false},      {"return nil", 0.0f, false},
        {"error('no')", 0.0f, true},
    };
    for (const Case& row : cases) {
        auto m = scriptFraction(
            ("duration = 100, calcFraction = function(self, raw) " + std::string(row.body) + " end").c_str());
        ASSERT_TRUE(m) << row.body;
        // The bridge reports a failing call on the standard output, so a stack traceback there
        // tells an error from a plain result that reads as 0.
        testing::internal::CaptureStdout();
        step(50);
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_FLOAT_EQ(m->getFraction(), row.fraction) << row.body;
        EXPECT_EQ(output.find("stack traceback") != std::string::npos, row.reported) << row.body << output;
        EXPECT_FALSE(m->isFinished()) << row.body;
        m->setDone(true);
        step(0);
    }
}

TEST_F(ModifierFractionTest, ClassMethodCalcFractionIsFoundForNativeModifiers)
{
    run("FractionHalf = createClass('FractionHalf', 'ModifierFraction')"
        "function FractionHalf:calcFraction(raw) return 0.5 end");
    auto m = linkProbe(100, 1);
    // The class has to be set before the first step: a probe that finds no calcFraction switches
    // the probing off, and a method that appears later would not be looked up. No function is
    // stored in the object itself; the lookup reaches the class.
    m->setLuaClass("FractionHalf");
    step(10);
    EXPECT_FLOAT_EQ(m->getFraction(), 0.5f);
}

TEST_F(ModifierFractionTest, DescriptionKeysOfTheWrongTypeAreIgnored)
{
    auto m = scriptFraction("duration = 'long', repeatCount = {}, calcFraction = 5");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getDuration(), 0);
    EXPECT_EQ(m->getRepeatCount(), 1);
    // rawget looks at the object's own table only, so a stored 5 would show. Being neither nil nor
    // a function, the value is not passed to setCalcFraction.
    EXPECT_TRUE(eval("rawget(m, 'calcFraction')").isNil());
    // The fractional part is cut off, not rounded: 250.9 becomes 250.
    m = scriptFraction("duration = 250.9, repeatCount = 3");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getDuration(), 250);
    EXPECT_EQ(m->getRepeatCount(), 3);
}

TEST_F(ModifierFractionTest, ScriptsReadTheFractionAndTheText)
{
    auto m = scriptFraction("duration = 100, name = 'timer'");
    ASSERT_TRUE(m);
    step(40);
    EXPECT_FLOAT_EQ(eval("m.fraction").toNumber(), 0.4f);
    EXPECT_FLOAT_EQ(eval("m:getFraction()").toNumber(), 0.4f);
    // The native field holds the value, so an assignment from a script must leave 0.4 in place.
    run("m.fraction = 3");
    EXPECT_FLOAT_EQ(m->getFraction(), 0.4f) << "read-only";
    const std::string text = eval("tostring(m)").toString().bytes();
    EXPECT_NE(text.find("\"timer\"; in 100ms, progress = 40. "), std::string::npos) << text;
}

TEST_F(ModifierFractionTest, FunctionWithAnIntervalCatchesUpOnTheEndingUpdate)
{
    std::vector<float> calls;
    auto m = std::make_shared<ModifierFractionFunc>(1000, 300, [&calls](float f) { calls.push_back(f); });
    m_tree->atEnd(m);
    EXPECT_EQ(step(1000), 0);
    // Calls fall due at 300, 600 and 900 ms. They are made after the progress has advanced, so all
    // three get the final fraction of this update and not 0.3, 0.6 and 0.9.
    EXPECT_EQ(calls, (std::vector<float>{1.0f, 1.0f, 1.0f}));
}

TEST_F(ModifierFractionTest, FunctionWithoutAnIntervalIsCalledOncePerUpdate)
{
    std::vector<float> calls;
    auto m = std::make_shared<ModifierFractionFunc>(100, 0, [&calls](float f) { calls.push_back(f); });
    m_tree->atEnd(m);
    steps(3, 40);
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_FLOAT_EQ(calls[0], 0.4f);
    EXPECT_FLOAT_EQ(calls[1], 0.8f);
    // The third step overshoots to 120 ms, yet the call still comes after finish() and receives
    // exactly 1.
    EXPECT_EQ(calls[2], 1.0f);
}

// The pace of the interval calls goes on across cycles instead of stopping after the first.
TEST_F(ModifierFractionTest, FunctionIntervalKeepsItsPaceOverRepeatedCycles)
{
    int calls = 0;
    auto m = std::make_shared<ModifierFractionFunc>(100, 30, [&calls](float) { ++calls; });
    m->setRepeatCount(2);
    m_tree->atEnd(m);
    std::vector<int> counts;
    for (int i = 0; i < 4; ++i) {
        step(50);
        counts.push_back(calls);
    }
    // At 50 ms the call due at 30 is made. At 100 ms the cycle ends and the last call time moves
    // from 30 to -70, so the calls due at -40 and -10 follow, making 3. At 50 ms of the second
    // cycle only the one due at 20 is made, since 50 itself is not yet passed. The last cycle end
    // moves nothing and the progress stays at 100, which lets 50 and 80 through for a total of 6.
    EXPECT_EQ(counts, (std::vector<int>{1, 3, 4, 6}));
    EXPECT_TRUE(m->isFinished());
}

} // namespace
} // namespace Ovra
