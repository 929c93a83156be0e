// Tests of the number spinner: counting by fraction, by step and by digits, the start read
// from the label, the three number formats, the tick and end sounds, and clients that are no
// labels.
#include "widgets/ModifierNumberSpinner.h"

#include "core/Formatting.h"
#include "testing/PropertyModifierTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Ovra {
namespace {

// Counts its plays.
struct FakeSound : iSoundEffect
{
    int play(float, float, float, bool) override
    {
        ++plays;
        return 1;
    }
    int getLength() const override { return 100; }

    int plays = 0;
};

// The label and both sounds belong to the fixture, so spinners made in one test share them, and a
// test that loops over cases has to reset the play counts itself.
class ModifierNumberSpinnerTest : public Testing::PropertyModifierFixture
{
protected:
    void SetUp() override
    {
        PropertyModifierFixture::SetUp();
        // Answers just the grouping symbol, so grouped numbers read the same whatever texts the
        // game has loaded. TearDown takes the lookup out again, since it is set through a free
        // function and not held by the fixture.
        setTextLookup([](const utf8string& key, utf8string& text) {
            if (key != utf8string("CTEXT_DIGIT_GROUPING_SYMBOL"))
                return false;
            text = ".";
            return true;
        });
    }
    void TearDown() override
    {
        setTextLookup(nullptr);
        PropertyModifierFixture::TearDown();
    }

    // A spinner on the label with fake sounds, in the tree.
    std::shared_ptr<ModifierNumberSpinner> spinner(std::shared_ptr<ModifierNumberSpinner> m, int mode,
                                                   int format)
    {
        // The client comes before the format because setNumberFormat writes the current value into
        // the label at once. The label therefore shows the start value before the first step.
        m->setClient(label);
        m->setSpinMode(mode);
        m->setNumberFormat(format);
        m->setTickSound(tick);
        m->setEndSound(end);
        m_tree->atEnd(m);
        return m;
    }
    std::string text() const { return label->getText().bytes(); }

    SmartPtr<Label> label{new Label()};
    std::shared_ptr<FakeSound> tick = std::make_shared<FakeSound>();
    std::shared_ptr<FakeSound> end = std::make_shared<FakeSound>();
};

TEST_F(ModifierNumberSpinnerTest, ByFractionCountsTo1000OverItsTimeAndShowsItGrouped)
{
    auto m = spinner(std::make_shared<ModifierNumberSpinner>(0, 1000), ModifierNumberSpinner::ByFraction,
                     ModifierNumberSpinner::Grouped);
    EXPECT_EQ(text(), "0") << "setting the format writes the text";
    // 1300 of 2600 ms is a fraction of 0.5, which gives 500.
    steps(13, 100);
    EXPECT_EQ(text(), "500");
    // At 2500 ms the spinner still runs; the 26th step brings it to its full time.
    steps(12, 100);
    EXPECT_FALSE(m->isFinished());
    EXPECT_EQ(step(100), 0);
    EXPECT_TRUE(m->isFinished());
    EXPECT_EQ(text(), "1.000");
    EXPECT_EQ(end->plays, 1);
    // The first 25 updates tick while counting. In the 26th, finish() has already set the target,
    // so only the tick for the reached target plays: 25 + 1 = 26.
    EXPECT_EQ(tick->plays, 26) << "one per update, and once more at the target";
}

TEST_F(ModifierNumberSpinnerTest, StartEqualToTargetEndsInTheFirstUpdateLeavingTheText)
{
    label->setText("keep");
    // Built without the helper, whose setNumberFormat would replace "keep" with "5". With start
    // equal to target, update() goes straight to its ending branch and never writes the text.
    auto m = std::make_shared<ModifierNumberSpinner>(5, 5);
    m->setClient(label);
    m->setTickSound(tick);
    m_tree->atEnd(m);
    step(16);
    EXPECT_TRUE(m->isFinished());
    EXPECT_EQ(text(), "keep");
    EXPECT_EQ(tick->plays, 1);
}

TEST_F(ModifierNumberSpinnerTest, CountingDownNeverPassesTheTarget)
{
    auto m = spinner(std::make_shared<ModifierNumberSpinner>(1000, 0), ModifierNumberSpinner::ByFraction,
                     ModifierNumberSpinner::Plain);
    int last = 1000;
    // 300 steps of 16 ms are 4800 ms, well past the 2600 ms needed; the limit keeps a spinner that
    // never ends from hanging the test.
    for (int i = 0; i < 300 && !m->isFinished(); ++i) {
        step(16);
        // Needs the plain format: std::stoi would stop at a grouping symbol.
        const int shown = std::stoi(text());
        EXPECT_LE(shown, last);
        EXPECT_GE(shown, 0);
        last = shown;
    }
    EXPECT_TRUE(m->isFinished());
    EXPECT_EQ(text(), "0");
}

// By step and by digits the spinner moves once per tick and ends when it reaches the target,
// whenever that is; the end sound comes then.
TEST_F(ModifierNumberSpinnerTest, CountingModesMovePerTickAndEndAtTheTarget)
{
    struct Case
    {
        const char* name;
        int mode;
        int to;
        int step;
        // The label's text after each step, the last one being the target.
        std::vector<std::string> texts;
    };
    // By step the last move would go from 49 to 56 and is cut to 50. By digits with step 50, 34
    // are left at 1200: the digit step would be 10, the larger 50 is taken, and 1250 is cut to
    // 1234.
    const Case cases[] = {
        {"by step", ModifierNumberSpinner::ByStep, 50, 7, {"7", "14", "21", "28", "35", "42", "49", "50"}},
        {"by digits",
         ModifierNumberSpinner::ByDigits,
         1234,
         1,
         {"1000", "1100", "1200", "1210", "1220", "1230", "1231", "1232", "1233", "1234"}},
        {"by digits, step 50", ModifierNumberSpinner::ByDigits, 1234, 50, {"1000", "1100", "1200", "1234"}},
        {"by step, down", ModifierNumberSpinner::ByStep, -20, 8, {"-8", "-16", "-20"}},
    };
    for (const Case& c : cases) {
        tick->plays = 0;
        end->plays = 0;
        auto m =
            spinner(std::make_shared<ModifierNumberSpinner>(0, c.to), c.mode, ModifierNumberSpinner::Plain);
        m->setStep(c.step);
        // Tick time and step length are equal, so each step is exactly one tick and adds one text.
        m->setTickTime(100);
        std::vector<std::string> texts;
        for (int i = 0; i < 30 && !m->isFinished(); ++i) {
            step(100);
            texts.push_back(text());
        }
        EXPECT_EQ(texts, c.texts) << c.name;
        EXPECT_TRUE(m->isFinished()) << c.name;
        EXPECT_EQ(end->plays, 1) << c.name;
        // The update that reaches the target plays the tick sound twice, once for its tick and
        // once for the ending, hence one more than there are texts.
        EXPECT_EQ(tick->plays, static_cast<int>(c.texts.size()) + 1) << c.name;
    }
}

// The counting modes ignore the end of the time, and a finish from outside.
TEST_F(ModifierNumberSpinnerTest, CountingModesCountOnPastTheirTime)
{
    for (int mode : {ModifierNumberSpinner::ByStep, ModifierNumberSpinner::ByDigits}) {
        end->plays = 0;
        auto m = spinner(std::make_shared<ModifierNumberSpinner>(0, 40), mode, ModifierNumberSpinner::Plain);
        m->setTickTime(100);
        // With base 1000 no distance up to 40 reaches a second digit, so by digits moves by 1 per
        // tick just as by step does, and both modes share the same expected numbers.
        m->setDigitBase(1000.0f);
        // 30 steps are 3000 ms, past the 2600 ms of the spinner, and 30 ticks have moved the value
        // to 30.
        steps(30, 100);
        EXPECT_EQ(text(), "30") << mode;
        EXPECT_FALSE(m->isFinished()) << mode;
        // Returns early in these modes: no sound, no jump to the target.
        m->finish();
        EXPECT_FALSE(m->isFinished()) << mode;
        EXPECT_EQ(end->plays, 0) << mode;
        steps(10, 100);
        EXPECT_EQ(text(), "40") << mode;
        EXPECT_TRUE(m->isFinished()) << mode;
        EXPECT_EQ(end->plays, 1) << mode;
    }
}

// One long step: many ticks in one update, and the last one stops at the target.
TEST_F(ModifierNumberSpinnerTest, ManyTicksInOneUpdateStopAtTheTarget)
{
    auto m = spinner(std::make_shared<ModifierNumberSpinner>(0, 1234), ModifierNumberSpinner::ByDigits,
                     ModifierNumberSpinner::Plain);
    m->setTickTime(10);
    // This is 100 ticks, while 1234 is reached after ten; the loop in countedValue has to stop
    // there and drop the rest.
    step(1000);
    EXPECT_EQ(text(), "1234");
    EXPECT_TRUE(m->isFinished());
}

TEST_F(ModifierNumberSpinnerTest, StartsFromTheNumberTheLabelShows)
{
    // The grouping symbol in the text must not end the number: 1250 is expected, not 1. The helper
    // is avoided here because setting the format would write 0 over this text before start() reads
    // it.
    label->setText("1.250");
    auto m = std::make_shared<ModifierNumberSpinner>(100);
    m->setClient(label);
    m_tree->atEnd(m);
    step(500);
    EXPECT_EQ(m->getStartValue(), 1250);
    // Halfway through the 1000 ms: 1250 - 1150 * 0.5 = 675.
    EXPECT_EQ(text(), "675");
    step(500);
    EXPECT_EQ(text(), "100");
    EXPECT_TRUE(m->isFinished());
}

TEST_F(ModifierNumberSpinnerTest, FormatsWithPrefixAndSuffix)
{
    struct Case
    {
        int format;
        int value;
        const char* prefix;
        const char* suffix;
        const char* text;
    };
    // Durations are in milliseconds: 3723000 is 3723 seconds, so 1 hour, 2 minutes and 3 seconds.
    // Seconds are padded to two digits, minutes after the hour are not.
    const Case cases[] = {
        {ModifierNumberSpinner::Plain, 1234567, "", "", "1234567"},
        {ModifierNumberSpinner::Grouped, 1234567, "$", "", "$1.234.567"},
        {ModifierNumberSpinner::Duration, 3723000, "", " left", "1:2:03 left"},
        {ModifierNumberSpinner::Duration, 61000, "", "", "1:01"},
        // Grouping works on the magnitude: the sign stays in front.
        {ModifierNumberSpinner::Grouped, -1500, "", "", "-1.500"},
    };
    for (const Case& c : cases) {
        // Start and target are both the value, so it is current without any update.
        ModifierNumberSpinner m(c.value, c.value);
        m.setClient(label);
        m.setPrefix(c.prefix);
        m.setSuffix(c.suffix);
        // Comes last because the setters for prefix and suffix only store their text; this call
        // writes the label.
        m.setNumberFormat(c.format);
        EXPECT_EQ(text(), c.text) << c.value;
    }
}

TEST_F(ModifierNumberSpinnerTest, TakesOnlyLabelsAndLetsGoOfOneThatGoes)
{
    SmartPtr<Sprite> sprite = makeSprite();
    auto notLabel = std::make_shared<ModifierNumberSpinner>(0, 10);
    notLabel->setClient(sprite);
    EXPECT_FALSE(notLabel->getLabel());
    EXPECT_FALSE(notLabel->getClient());
    // A tick time of 0 would divide by zero: it counts as 1 ms.
    notLabel->setTickTime(0);
    notLabel->setSpinMode(ModifierNumberSpinner::ByStep);
    m_tree->atEnd(notLabel);
    // 5 ms at 1 ms per tick and the default step of 1 give 5, counted with no label to show it.
    step(5);
    EXPECT_EQ(notLabel->getCurrentValue(), 5);

    auto m = spinner(std::make_shared<ModifierNumberSpinner>(0, 10), ModifierNumberSpinner::ByFraction,
                     ModifierNumberSpinner::Plain);
    EXPECT_EQ(m->getClient(), label);
    // The fixture still holds the label, so it stays alive: only this notice can make the spinner
    // let go of it.
    m_tree->onNodeRemoved(label.get());
    EXPECT_FALSE(m->getLabel());
    EXPECT_TRUE(m->getDoneFlag());
}

} // namespace
} // namespace Ovra
