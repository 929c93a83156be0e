// Tests of the slider driven with synthetic mouse messages: the value and the knob's place, the
// step buttons, the drag from the track and from the knob with its grip, the release outside,
// the empty range and the track of no length, a slider without knob, and the description.
#include "widgets/Slider.h"

#include "render/RecordingRenderer.h"
#include "testing/ButtonTesting.h"
#include "widgets/Button.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Ovra {
namespace {

using Testing::OutX;
using Testing::OutY;

// A 200 x 20 track at (100, 100) whose knob, a 40 x 20 button, runs from x 0 to x 160.
class SliderTest : public Testing::ButtonFixture
{
protected:
    void SetUp() override
    {
        ButtonFixture::SetUp();
        // Registered before a slider is built, because descriptions name their image by the key
        // "track".
        m_images["track"] =
            std::make_shared<Image>(1, m_runner->renderer().createTextureData("track", 1, 200, 20, false));
        // The valueChanged callback adds to this global, and Lua cannot add to nil, so it has to
        // be a number before a slider can fire.
        run("changes = 0");
    }
    void TearDown() override
    {
        // Runs before the base tear-down, while the fixture can still run Lua.
        run("changes = nil");
        ButtonFixture::TearDown();
    }
    // The extra keys come last in the table, so a test can repeat a key to replace the helper's
    // own: "maxX = 0" takes the place of maxX = 160. After a failed creation the result is null
    // and the test goes on, as EXPECT does not stop it.
    Slider* addSlider(const std::string& extra = "")
    {
        const std::string desc = "{class = 'Slider', x = 100, y = 100, image = 'track', maxX = 160, "
                                 "button = {class = 'Button', image = 'strip4'}, "
                                 "valueChanged = function(self) changes = changes + 1 end, " +
                                 extra + "}";
        const SmartPtr<Slider> slider = m_factory->createAs<Slider>(eval(desc.c_str()));
        EXPECT_TRUE(slider) << desc;
        if (slider)
            m_runner->root().adoptChild(slider.get());
        // The local SmartPtr ends here, so the raw pointer relies on the tree for the slider's
        // life.
        return slider.get();
    }
    int changes() { return static_cast<int>(eval("changes").toNumber()); }
    float knobX(const Slider* slider) const { return slider->getKnob()->getX(); }
};

// Knob x is the value times 160, so 0.5 gives 80 and 2.0 gives 320. The steps share one slider:
// each starts from the value before it, and the changes column is a running total.
TEST_F(SliderTest, SetValuePlacesTheKnobUnclampedAndFiresOnChange)
{
    Slider* slider = addSlider();
    ASSERT_NE(slider->getButton(), nullptr);
    EXPECT_FALSE(slider->getButton()->selfInputActive) << "the slider takes the knob's mouse";
    EXPECT_EQ(slider->getButton()->getParent(), slider->getKnob());
    struct Step
    {
        float value;
        float knobX;
        int changes;
    };
    // Setting 0 first counts nothing because a new slider already has that value. The second NaN
    // must not count either, although NaN never equals itself and a plain comparison would see a
    // change.
    const Step steps[] = {
        {0.0f, 0.0f, 0},   {0.5f, 80.0f, 1}, {0.5f, 80.0f, 1}, {2.0f, 320.0f, 2}, // beyond the end
        {-0.5f, 80.0f, 3},                                                        // mirrored onto the track
        {std::nanf(""), 0.0f, 4}, {std::nanf(""), 0.0f, 4},                       // NaN: the low end
    };
    for (const Step& step : steps) {
        slider->setValue(step.value);
        EXPECT_FLOAT_EQ(knobX(slider), step.knobX) << step.value;
        EXPECT_EQ(changes(), step.changes) << step.value;
    }
}

// With the range 0 to 1 a step is 0.1: 0.95 would reach 1.05 and ends at exactly 1, and 0.05 would
// fall to -0.05 and ends at exactly 0.
TEST_F(SliderTest, StepsAreATenthOfTheRangeAndStopAtItsEnds)
{
    Slider* slider = addSlider("increaseButton = {class = 'Button', image = 'strip1'}, "
                               "decreaseButton = {class = 'Button', image = 'strip1'}");
    ASSERT_NE(slider->getIncreaseButton(), nullptr);
    ASSERT_NE(slider->getDecreaseButton(), nullptr);
    // Left and right of the track, centred on its height.
    EXPECT_FLOAT_EQ(slider->getIncreaseButton()->getX(), 200.0f);
    EXPECT_FLOAT_EQ(slider->getDecreaseButton()->getY(), 10.0f);
    // The track's 200 plus 80 for the two step buttons; the height stays that of the track.
    EXPECT_FLOAT_EQ(slider->totalWidth(), 280.0f);
    EXPECT_FLOAT_EQ(slider->totalHeight(), 20.0f);

    slider->setValue(0.95f);
    slider->increase();
    EXPECT_EQ(slider->getValue(), 1.0f);
    slider->setValue(0.05f);
    slider->decrease();
    EXPECT_EQ(slider->getValue(), 0.0f);

    // Through the buttons' own clicks: right of the track up, left of it down.
    slider->setValue(0.5f);
    // Mouse positions are not relative to the slider: x 310 is 210 from its origin at 100, just
    // past the track's 200, while x 70 further down lies left of the origin.
    mouse(MsgMouseLeftDown, 310, 110, MouseLeft);
    mouse(MsgMouseLeftUp, 310, 110);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.6f);
    // Two clicks, so 0.6 goes down by 0.2.
    for (int i = 0; i < 2; ++i) {
        mouse(MsgMouseLeftDown, 70, 110, MouseLeft);
        mouse(MsgMouseLeftUp, 70, 110);
    }
    EXPECT_FLOAT_EQ(slider->getValue(), 0.4f);

    // Disabling the slider has to reach the knob's button and both step buttons, as each takes
    // clicks itself.
    slider->setEnabled(false);
    for (const Button* button :
         {slider->getButton(), slider->getIncreaseButton(), slider->getDecreaseButton()})
        EXPECT_FALSE(button->isEnabled());
}

// New end positions are only stored. The change of maximum places the knob with them: value 0.5 of
// 2 is a quarter of the way from 40 to 120, which is 60.
TEST_F(SliderTest, PositionsMoveTheKnobOnlyAtTheNextChange)
{
    Slider* slider = addSlider("value = 0.5");
    EXPECT_FLOAT_EQ(knobX(slider), 80.0f);
    slider->setMinPos(40, 0);
    slider->setMaxPos(120, 0);
    EXPECT_FLOAT_EQ(knobX(slider), 80.0f);
    slider->setMaxValue(2.0f);
    EXPECT_FLOAT_EQ(knobX(slider), 60.0f);
}

// Offsets count from the slider's origin at 100. A press at 220 puts the knob at 120. A press at
// 130 lies on the knob, which stays at 0 and is held 30 from its left, so a move to 170 gives 170
// - 100 - 30 = 40.
TEST_F(SliderTest, TrackPressJumpsAndKnobPressKeepsItsGrip)
{
    struct Case
    {
        const char* what;
        float pressX;
        float knobAfterPress;
        float moveX;
        float knobAfterMove;
    };
    const Case cases[] = {
        {"a press on the track jumps there", 220, 120, 240, 140},
        {"a press on the knob keeps the grip", 130, 0, 170, 40},
        {"a drag past the end stops there", 220, 120, 400, 160},
    };
    for (const Case& c : cases) {
        Slider* slider = addSlider();
        run("changes = 0");
        mouse(MsgMouseLeftDown, c.pressX, 110, MouseLeft);
        EXPECT_FLOAT_EQ(knobX(slider), c.knobAfterPress) << c.what;
        // The value range is 0 to 1 over 160 units, so the knob's x divided by 160 is the value.
        EXPECT_FLOAT_EQ(slider->getValue(), c.knobAfterPress / 160) << c.what;
        mouse(MsgMouseMoved, c.moveX, 110, MouseLeft);
        EXPECT_FLOAT_EQ(knobX(slider), c.knobAfterMove) << c.what;
        EXPECT_FLOAT_EQ(slider->getValue(), c.knobAfterMove / 160) << c.what;
        // The same position again changes no value but still counts. The three calls are the
        // press, the move and this repeat; the press on the knob counts too, though it leaves the
        // value at 0. setValue differs, as it stays silent for an equal value.
        mouse(MsgMouseMoved, c.moveX, 110, MouseLeft);
        EXPECT_EQ(changes(), 3) << c.what << ": every drag step tells, moved or not";
        mouse(MsgMouseLeftUp, 150, 110); // on the track
        EXPECT_FALSE(slider->getButton()->getStateFlags() & Button::StatePressed);
        EXPECT_TRUE(m_backdrop->passed.empty()) << c.what;
        // Retired before the next case puts a slider in the same place, so that presses and counts
        // belong to one slider.
        slider->setObsolete(true);
    }
}

// The press at 180 is consumed and only the release reaches the backdrop, so the log holds "up"
// without "down".
TEST_F(SliderTest, ReleaseOutsideEndsTheDragUnconsumed)
{
    Slider* slider = addSlider();
    mouse(MsgMouseLeftDown, 180, 110, MouseLeft);
    mouse(MsgMouseLeftUp, OutX + 200, OutY);
    EXPECT_EQ(m_backdrop->passed, (Testing::Log{"up"}));
    const float value = slider->getValue();
    // A drag still running would carry the knob from 80 to 150 and change the value.
    mouse(MsgMouseMoved, 250, 110);
    EXPECT_FLOAT_EQ(slider->getValue(), value) << "the drag is over";
}

// Equal ends would make the place or the value a division by zero. Each case must fall back to the
// low end instead: the knob to minX 10, the value to minValue 2.
TEST_F(SliderTest, EmptyRangeAndTrackGiveNoNaN)
{
    Slider* equalValues = addSlider("minValue = 3, maxValue = 3, minX = 10");
    equalValues->setValue(5.0f);
    EXPECT_FLOAT_EQ(knobX(equalValues), 10.0f);
    equalValues->setObsolete(true);

    Slider* equalPositions = addSlider("minX = 50, maxX = 50, minValue = 2, maxValue = 4");
    mouse(MsgMouseLeftDown, 220, 110, MouseLeft);
    EXPECT_FLOAT_EQ(knobX(equalPositions), 50.0f);
    EXPECT_EQ(equalPositions->getValue(), 2.0f);
    mouse(MsgMouseLeftUp, 220, 110);
}

TEST_F(SliderTest, WithoutKnobTheMouseGoesBy)
{
    // Built by hand because addSlider always describes a button. The knob node exists without one
    // and still follows the value.
    const SmartPtr<Slider> slider = m_factory->createAs<Slider>(
        eval("{class = 'Slider', x = 100, y = 100, image = 'track', maxX = 160}"));
    ASSERT_TRUE(slider);
    m_runner->root().adoptChild(slider.get());
    slider->setValue(0.5f);
    EXPECT_FLOAT_EQ(knobX(slider.get()), 80.0f);
    mouse(MsgMouseMoved, 150, 110);
    mouse(MsgMouseLeftDown, 150, 110, MouseLeft);
    mouse(MsgMouseLeftUp, 150, 110);
    // Neither press nor release is consumed, so both reach the backdrop.
    EXPECT_EQ(m_backdrop->passed, (Testing::Log{"down", "up"}));
    slider->fitPositionsToSize();
    // No knob width to leave room for, so the far end is the full 200 of the track.
    EXPECT_FLOAT_EQ(slider->getMaxPos().x, 200.0f);
}

// The ends are set in by half the knob, 20 of its 40 width, giving 20 and 180, with y at the
// middle of the height. Unlike setMaxPos, fitting moves the knob at once.
TEST_F(SliderTest, FitPositionsToSizeFollowsTheOrientation)
{
    Slider* horizontal = addSlider("value = 1");
    horizontal->fitPositionsToSize();
    EXPECT_EQ(horizontal->getMinPos(), (PointF{20, 10}));
    EXPECT_EQ(horizontal->getMaxPos(), (PointF{180, 10}));
    EXPECT_FLOAT_EQ(knobX(horizontal), 180.0f);
    // Upright, x is the middle of the 200 and y runs from 10 to 20 - 10, so both ends meet on a
    // track only as high as the knob.
    Slider* vertical = addSlider("vertical = true");
    vertical->fitPositionsToSize();
    EXPECT_EQ(vertical->getMinPos(), (PointF{100, 10}));
    EXPECT_EQ(vertical->getMaxPos(), (PointF{100, 10}));
}

TEST_F(SliderTest, WriteSetupWritesWhatDiffers)
{
    LuaVar fresh;
    // Puts back the default that the helper's 160 replaced; otherwise maxX would be written.
    addSlider("maxX = 0")->writeSetup(fresh);
    for (const char* key :
         {"enabled", "vertical", "minX", "minY", "maxX", "maxY", "minValue", "maxValue", "value"})
        EXPECT_TRUE(fresh[key].toLuaVar().isNil()) << key;

    Slider* first = addSlider("enabled = false, vertical = true, minY = 5, maxValue = 4, value = 2");
    LuaVar desc;
    first->writeSetup(desc);
    EXPECT_FALSE(desc["enabled"].toLuaVar().toBool());
    EXPECT_EQ(desc["maxX"].toLuaVar().toNumber(), 160);
    EXPECT_EQ(desc["minY"].toLuaVar().toNumber(), 5);
    EXPECT_EQ(desc["maxValue"].toLuaVar().toNumber(), 4);
    EXPECT_EQ(desc["value"].toLuaVar().toNumber(), 2);
    EXPECT_TRUE(desc["button"].toLuaVar().isNil()) << "buttons are not written";
}

TEST_F(SliderTest, LuaMembers)
{
    Slider* slider = addSlider();
    LuaVar global = eval("_G");
    global["sl"] = slider->getLuaObject();
    run("sl.value = 0.25; sl:setMinPos(4, 6); sl.maxValue = 2");
    EXPECT_FLOAT_EQ(slider->getValue(), 0.25f);
    EXPECT_EQ(slider->getMinPos(), (PointF{4, 6}));
    // Without step buttons the total width is the track's own 200, and a button that is absent
    // reads as nil.
    EXPECT_TRUE(eval("sl.minPos.x == 4 and sl:getMaxPos().x == 160 and sl.totalWidth == 200 and "
                     "sl.button == sl:getButton() and sl.increaseButton == nil and sl.enabled")
                    .toBool());
    // Lets go of the handle, so no Lua global refers to the slider after the test.
    run("sl = nil");
}

} // namespace
} // namespace Ovra
