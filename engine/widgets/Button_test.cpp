// Tests of the button driven through the input handler with synthetic messages on a fake
// clock: the mouse and key state machine, frames, the flash with its input lock, sounds, the
// caption label's state styles, the hit mask, drawing, the description both ways and the Lua
// class. The media layer's real sounds and effects are tested in media/WidgetMedia_test.cpp.
#include "widgets/Button.h"

#include "lua/LuaTableRef.h"
#include "modifiers/AnimTree.h"
#include "render/PixelImageData.h"
#include "render/Renderer.h"
#include "testing/ButtonTesting.h"
#include "widgets/Label.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Ovra {
namespace {

using Testing::InX;
using Testing::InY;
using Testing::Key;
using Testing::Log;
using Testing::OutX;
using Testing::OutY;

// Makes buttons from Lua descriptions, sends them messages and compares the result with several
// records: the script's click counter, the sounds in m_plays, the messages that got past the
// button to m_backdrop, and the button's own state. These records outlive a single case, so the
// tests that loop over input cases clear them first and afterwards retire the button with
// setObsolete and a frame. Timed tests move the clock through the runner, which makes the flash
// lengths checkable to within a frame or so.
class ButtonTest : public Testing::ButtonFixture
{};

// Runs message sequences from the table against a fresh button each. Besides clicks and sounds, a
// case states which messages the button let through, since a button that keeps a press it should
// pass on would block whatever lies beneath it.
TEST_F(ButtonTest, MouseStateMachine)
{
    struct Step
    {
        int id;
        float x;
        float y;
        int buttons;
    };
    const Step moveIn{MsgMouseMoved, InX, InY, 0};
    const Step moveOut{MsgMouseMoved, OutX, OutY, 0};
    const Step downIn{MsgMouseLeftDown, InX, InY, MouseLeft};
    const Step upIn{MsgMouseLeftUp, InX, InY, 0};
    const Step downOut{MsgMouseLeftDown, OutX, OutY, MouseLeft};
    const Step upOut{MsgMouseLeftUp, OutX, OutY, 0};
    // A move with the left button held, which is how the button tells a drag from plain hovering.
    const Step dragIn{MsgMouseMoved, InX, InY, MouseLeft};
    const Step dragOut{MsgMouseMoved, OutX, OutY, MouseLeft};
    struct Case
    {
        const char* what;
        const char* extra;
        std::vector<Step> steps;
        int clicks;
        Log plays;
        // Messages the backdrop received, in order. An empty list means the button kept each press
        // and release.
        Log passed;
        int flags;
        // Hand cursor requests still standing after the last step.
        int cursors;
    };
    // Trace of the drag from elsewhere: the press outside goes to the backdrop, the move in with
    // the button held sets StateOver without a sound, and the release finds nothing armed, so it
    // goes to the backdrop too. Over and one cursor request remain. A click, by contrast, ends
    // with flags 0 and no request although the pointer is still inside; the next move would have
    // to set them again.
    const Case cases[] = {
        {"a press released inside clicks", "", {moveIn, downIn, upIn}, 1, {"OVER", "CLICK"}, {}, 0, 0},
        {"a press released outside does not click",
         "",
         {moveIn, downIn, dragOut, upOut},
         0,
         {"OVER"},
         {"up"},
         0,
         0},
        {"back inside before the release still clicks",
         "",
         {downIn, dragOut, dragIn, upIn},
         1,
         {"OVER", "CLICK"},
         {},
         0,
         0},
        {"a drag from elsewhere neither highlights nor clicks",
         "",
         {downOut, dragIn, upIn},
         0,
         {},
         {"down", "up"},
         Button::StateOver,
         1},
        {"hovering plays over once per entry",
         "",
         {moveIn, moveIn, moveOut, moveIn},
         0,
         {"OVER", "OVER"},
         {},
         Button::StateOver,
         1},
        {"leaving gives the cursor back", "", {moveIn, moveOut}, 0, {"OVER"}, {}, 0, 0},
        {"a disabled button plays its sound and lets the press through",
         "enabled = false",
         {moveIn, downIn, upIn},
         0,
         {"NOPE"},
         {"down", "up"},
         Button::StateDisabled | Button::StateOver,
         0},
        {"fireOnDown clicks on the press and keeps the release",
         "fireOnDown = true",
         {moveIn, downIn, upIn},
         1,
         {"OVER", "CLICK"},
         {},
         0,
         0},
        {"fireOnDown keeps a release without a click too",
         "fireOnDown = true",
         {downOut, dragIn, upIn},
         0,
         {},
         {"down"},
         0,
         0},
    };
    for (const Case& c : cases) {
        run("clicks = 0");
        m_plays.clear();
        m_backdrop->passed.clear();
        Button* button = add(c.extra);
        for (const Step& s : c.steps)
            mouse(s.id, s.x, s.y, s.buttons);
        EXPECT_EQ(clicks(), c.clicks) << c.what;
        EXPECT_EQ(m_plays, c.plays) << c.what;
        EXPECT_EQ(m_backdrop->passed, c.passed) << c.what;
        EXPECT_EQ(button->getStateFlags(), c.flags) << c.what;
        EXPECT_EQ(handCursors(), c.cursors) << c.what;
        button->setObsolete(true);
        m_runner->frame();
        EXPECT_EQ(handCursors(), 0) << c.what << ": a button that leaves gives the cursor back";
    }
}

// Covers the two steps from state bits to frame: choosing the state's frame, then limiting it to
// what the image has. Strip2 shows the limit, as its pressed and disabled states both end on frame
// 1.
TEST_F(ButtonTest, FramesFollowTheStateWithinTheImagesFrames)
{
    const int over = Button::StateOver;
    const int pressed = Button::StatePressed;
    const int disabled = Button::StateDisabled;
    struct Case
    {
        const char* image;
        bool highlightFrame;
        int flags;
        int frame;
        const char* state;
    };
    // With a highlight frame the order is normal 0, highlight 1, pressed 2, disabled 3; without it
    // pressed and disabled move down to 1 and 2, and hovering shows frame 0. Disabled wins over
    // the other bits. Pressed without over is named highlight, yet without a highlight frame it
    // shows frame 1, not the 0 of hovering.
    const Case cases[] = {
        {"strip4", true, 0, 0, "normal"},
        {"strip4", true, over, 1, "highlight"},
        {"strip4", true, over | pressed, 2, "pressed"},
        {"strip4", true, pressed, 1, "highlight"},
        {"strip4", true, disabled | over | pressed, 3, "disabled"},
        {"strip4", false, over, 0, "highlight"},
        {"strip2", true, over, 1, "highlight"},
        {"strip2", true, over | pressed, 1, "pressed"},
        {"strip2", true, disabled, 1, "disabled"},
        {"strip3", false, over, 0, "highlight"},
        {"strip3", false, over | pressed, 1, "pressed"},
        {"strip3", false, pressed, 1, "highlight"},
        {"strip3", false, disabled, 2, "disabled"},
        {"strip1", true, disabled, 0, "disabled"},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.image) + (c.highlightFrame ? " with" : " without") +
                                 " highlight frame, flags " + std::to_string(c.flags);
        Button* button = addFrom(std::string("{class = 'Button', image = '") + c.image +
                                 "', highlightFrame = " + (c.highlightFrame ? "true" : "false") + "}");
        // Sets the bits one at a time, because a call acts on its whole mask and the flags wanted
        // here differ from case to case.
        for (int bit : {Button::StateOver, Button::StatePressed, Button::StateDisabled})
            button->setStateFlag(bit, (c.flags & bit) != 0);
        EXPECT_EQ(button->getCurrentFrame(), c.frame) << what;
        EXPECT_STREQ(button->getStateName(), c.state) << what;
        // A mask is cleared only when all of its bits are set.
        button->setStateFlag(Button::StateOver | Button::StatePressed | Button::StateDisabled, false);
        // With over and pressed set (3) the mask 7 is not fully set, so the flags stay 3; with all
        // three bits set (7) they drop to 0.
        EXPECT_EQ(button->getStateFlags(), c.flags == (over | pressed | disabled) ? 0 : c.flags) << what;
        // Single-bit masks clear whatever the combined call left, and the normal frame must come
        // back.
        for (int bit : {Button::StateOver, Button::StatePressed, Button::StateDisabled})
            button->setStateFlag(bit, false);
        EXPECT_EQ(button->getCurrentFrame(), 0) << what;
    }

    // A new image shows the state's frame at once; so does a description that disables the
    // button before it names its highlight frame.
    Button* button = addFrom("{class = 'Button', image = 'strip2', enabled = false}");
    // The disabled state asks for frame 3, which two frames limit to 1; the four-frame image set
    // next can show 3 in full.
    EXPECT_EQ(button->getCurrentFrame(), 1);
    button->setImage(m_images["strip4"]);
    EXPECT_EQ(button->getCurrentFrame(), 3);
    button = addFrom("{class = 'Button', image = 'strip4', enabled = false, highlightFrame = false}");
    EXPECT_EQ(button->getCurrentFrame(), 2);
}

// Follows one flash from click to callback, then the two ways around it: a lock lost halfway and a
// host without an input handler.
TEST_F(ButtonTest, FlashHoldsTheInputLockAndCallsOnClickAtItsEnd)
{
    struct Flash
    {
        const char* value;
        int ms;
    };
    // Numbers are cut towards zero, so 99.9 gives 99 and -3.5 gives -3. Not-a-number, a value
    // beyond the int range and a numeric text leave the time at -1, which means no flash.
    const Flash flashes[] = {{"true", 420}, {"false", -1}, {"99.9", 99}, {"-3.5", -3},
                             {"0/0", -1},   {"1e300", -1}, {"'420'", -1}};
    for (const Flash& f : flashes)
        EXPECT_EQ(addFrom(std::string("{class = 'Button', flash = ") + f.value + "}")->getFlashTime(), f.ms)
            << f.value;

    Button* button = add("flash = true");
    EXPECT_EQ(button->getFlashTime(), Button::DefaultFlashMs);
    mouse(MsgMouseLeftDown, InX, InY, MouseLeft);
    mouse(MsgMouseLeftUp, InX, InY);
    // Taken right after the release, the message that clicks, so the times below measure the flash
    // itself.
    const int64_t clickedAt = m_runner->getElapsed();
    EXPECT_EQ(m_plays, (Log{"CLICK"})) << "the sound comes with the click";
    EXPECT_EQ(clicks(), 0) << "the callback waits for the flash";
    EXPECT_TRUE(button->holdsInputLock());
    EXPECT_TRUE(m_runner->input().getInputLock()->isLocked());

    // Three ramps up and three down, every message meanwhile thrown away.
    std::vector<float> values;
    // The 600 ms limit ends the loop when the callback fails to come; the checks after it then
    // report the failure instead of the test hanging.
    for (int i = 0; clicks() == 0 && m_runner->getElapsed() - clickedAt < 600; ++i) {
        // One message a frame: a press, a release, a typed character.
        if (i % 3 == 0)
            mouse(MsgMouseLeftDown, InX, InY, MouseLeft);
        else if (i % 3 == 1)
            mouse(MsgMouseLeftUp, InX, InY);
        else
            key({MsgKeyChar, 'x'});
        // One sample per message, later used to count how often the flash brightened.
        values.push_back(button->getFlashValue());
    }
    const int64_t calledAt = m_runner->getElapsed();
    m_runner->runFor(100);
    EXPECT_EQ(clicks(), 1);
    // The flash should take 420 ms; 10 ms either way allow for the callback coming on a frame
    // rather than on the exact millisecond.
    EXPECT_GE(calledAt - clickedAt, 410);
    EXPECT_LE(calledAt - clickedAt, 430);
    EXPECT_TRUE(m_backdrop->passed.empty()) << "nothing reached anyone during the flash";
    int peaks = 0;
    bool rising = true;
    for (std::size_t i = 1; i < values.size(); ++i) {
        // A peak is counted at the first falling sample after a rise, and the next one needs
        // another rise first. Samples 0.2, 0.9, 0.5, 0.1, 0.6 therefore hold one peak, of 0.9. The
        // bound is 0.8 and not 1 because sampling once per message may miss the top.
        if (rising && values[i] < values[i - 1]) {
            EXPECT_GT(values[i - 1], 0.8f);
            ++peaks;
            rising = false;
        } else if (!rising && values[i] > values[i - 1]) {
            rising = true;
        }
    }
    EXPECT_EQ(peaks, 3);
    EXPECT_EQ(button->getFlashValue(), 0.0f);
    EXPECT_FALSE(button->holdsInputLock());
    EXPECT_FALSE(m_runner->input().getInputLock()->isLocked());

    // Input flows again.
    mouse(MsgMouseLeftDown, OutX, OutY, MouseLeft);
    // The press outside arrives at the backdrop, which could not happen with the lock still held.
    EXPECT_EQ(m_backdrop->passed, (Log{"down"}));

    // Losing the input state lets go of the lock; the running flash still ends with the callback.
    mouse(MsgMouseLeftDown, InX, InY, MouseLeft);
    mouse(MsgMouseLeftUp, InX, InY);
    ASSERT_TRUE(button->holdsInputLock());
    button->resetInputState();
    EXPECT_FALSE(m_runner->input().getInputLock()->isLocked());
    // 500 ms are enough for the rest of the 420 ms flash, so the second click must have been
    // counted by then.
    m_runner->runFor(500);
    EXPECT_EQ(clicks(), 2);

    // Without an input handler there is no flash: the callback runs at once.
    widgetHost().inputHandler = nullptr;
    mouse(MsgMouseLeftDown, InX, InY, MouseLeft);
    mouse(MsgMouseLeftUp, InX, InY);
    // Far less than 420 ms have passed since the release, so the third click can only come from
    // firing at once.
    EXPECT_EQ(clicks(), 3);
}

// Removal during a flash must do two things: free the input for the rest of the game, which would
// otherwise stay deaf, and drop the pending callback.
TEST_F(ButtonTest, FlashOfAButtonThatGoesMeanwhileReleasesTheLock)
{
    Button* button = add("flash = 120");
    mouse(MsgMouseLeftDown, InX, InY, MouseLeft);
    mouse(MsgMouseLeftUp, InX, InY);
    ASSERT_TRUE(m_runner->input().getInputLock()->isLocked());
    button->setObsolete(true);
    m_runner->frames(2);
    EXPECT_FALSE(m_runner->input().getInputLock()->isLocked());
    // Runs past the 120 ms at which the flash would have ended, so a callback that survived its
    // button would show.
    m_runner->runFor(200);
    EXPECT_EQ(clicks(), 0) << "no callback of a button that is gone";
}

// One key stroke may arrive as a key-down, a character and a key-up, and each of them can match a
// fire key. The cases make sure that such a stroke clicks once, whichever of its messages match.
TEST_F(ButtonTest, FireKeys)
{
    const Key enterDown{MsgKeyDown, 10, KeyReturn};
    // Enter's character is 13 while its key-down carries 10, so '#0d' matches the character alone.
    // That is why the Enter case clicks once and still lets the key-down and key-up through.
    const Key enterChar{MsgKeyChar, 13};
    const Key enterUp{MsgKeyUp, 10, KeyReturn};
    const Key yDown{MsgKeyDown, 'Y'};
    const Key yChar{MsgKeyChar, 'y'};
    const Key shiftYChar{MsgKeyChar, 'Y'};
    const Key yUp{MsgKeyUp, 'Y'};
    // The last field marks a repeat of a key that is being held.
    const Key yRepeat{MsgKeyDown, 'Y', KeyNone, true};
    const Key nDown{MsgKeyDown, 'N'};
    const Key nChar{MsgKeyChar, 'n'};
    const Key nUp{MsgKeyUp, 'N'};
    const Key escDown{MsgKeyDown, 27, KeyEscape};
    const Key escChar{MsgKeyChar, 27};
    const Key escUp{MsgKeyUp, 27, KeyEscape};
    struct Case
    {
        const char* what;
        const char* extra;
        std::vector<Key> keys;
        int clicks;
        Log passed;
    };
    // Trace of the letter y: the key-down arms the button, the character clicks and disarms it,
    // and the key-up is kept but clicks no more. When the character is missing the button is still
    // armed, so the key-up clicks instead. A key-up with nothing armed is kept as well, without a
    // click.
    const Case cases[] = {
        {"#0d fires once on Enter, through its character",
         "fireKey = {'#0d'}",
         {enterDown, enterChar, enterUp},
         1,
         {"keydown", "keyup"}},
        {"a letter fires once per press", "fireKey = {'y'}", {yDown, yChar, yUp}, 1, {}},
        {"with Shift too", "fireKey = {'y'}", {yDown, shiftYChar, yUp}, 1, {}},
        {"an upper-case fire key is the same key", "fireKey = {'Y'}", {yDown, yChar, yUp}, 1, {}},
        {"a letter without its character fires on the release", "fireKey = {'y'}", {yDown, yUp}, 1, {}},
        {"a held letter fires once per typed character",
         "fireKey = {'y'}",
         {yDown, yChar, yRepeat, yChar, yUp},
         2,
         {}},
        {"a release without its key-down does not fire", "fireKey = {'y'}", {yUp}, 0, {}},
        {"other keys go by", "fireKey = {'y'}", {nDown, nChar, nUp}, 0, {"keydown", "char", "keyup"}},
        {"a disabled button lets its keys go by",
         "fireKey = {'y'}, enabled = false",
         {yDown, yChar, yUp},
         0,
         {"keydown", "char", "keyup"}},
        {"an empty fire key is skipped, the others kept",
         "fireKey = {'', 'y', 5}",
         {yDown, yChar, yUp},
         1,
         {}},
        {"a single text is no table of keys",
         "fireKey = 'y'",
         {yDown, yChar, yUp},
         0,
         {"keydown", "char", "keyup"}},
        {"#1b fires on Escape's character",
         "fireKey = {'n', '#1b'}",
         {escDown, escChar, escUp},
         1,
         {"keydown", "keyup"}},
    };
    for (const Case& c : cases) {
        run("clicks = 0");
        m_backdrop->passed.clear();
        Button* button = add(c.extra);
        for (const Key& k : c.keys)
            key(k);
        EXPECT_EQ(clicks(), c.clicks) << c.what;
        EXPECT_EQ(m_backdrop->passed, c.passed) << c.what;
        // Holds for each case, including those where the key never armed the button: no stroke may
        // leave it looking pressed.
        EXPECT_FALSE(button->getStateFlags() & Button::StatePressed) << c.what;
        button->setObsolete(true);
        m_runner->frame();
    }

    Button* button = add("fireKey = {'', 'y', 'Q', '#0d', '#', '#zz', '#110000'}");
    // Only 'y', 'Q' and '#0d' remain. The empty text adds nothing, '#' and '#zz' hold no
    // hexadecimal number, and '#110000' lies just beyond the last Unicode code point, 10FFFF.
    ASSERT_EQ(button->getFireKeys().size(), 3) << "no key for what is no character";
    EXPECT_EQ(button->getFireKeys()[1].character, 'Q');
    // The character keeps its case while the text is lowered, which is what lets 'Q' and 'q' match
    // the same key.
    EXPECT_EQ(button->getFireKeys()[1].text, "q");
    EXPECT_EQ(button->getFireKeys()[2].character, 13);
    EXPECT_EQ(button->getFireKeys()[2].keyCode, KeyNone);

    // A key-down arms the button: it shows pressed until the key is let go.
    key(yDown);
    EXPECT_TRUE(button->getStateFlags() & Button::StatePressed);
    // The pointer is elsewhere, so pressed without over counts as highlight and shows frame 1
    // instead of 2.
    EXPECT_EQ(button->getCurrentFrame(), 1);
}

// Calls click and playSound directly, without mouse messages, so no hover sound mixes into the
// record.
TEST_F(ButtonTest, SoundsByIdWithTheirSection)
{
    Button* button = add("soundSection = 'ui'");
    button->click(0, 0);
    // The section is kept as an entry of the sounds table and goes along with each sound played,
    // hence the suffix.
    EXPECT_EQ(m_plays, (Log{"CLICK:ui"}));

    m_plays.clear();
    button->setSoundId("click", "");
    button->click(0, 0);
    EXPECT_TRUE(m_plays.empty()) << "an empty sound text removes the sound";
    EXPECT_TRUE(button->getSounds()["click"].toLuaVar().isNil());

    // The section is removed by the same call as a sound, since it is an ordinary entry of the
    // table; the click then plays without it.
    button->setSoundId("section", "");
    button->setSoundId("click", "CLICK");
    button->click(0, 0);
    EXPECT_EQ(m_plays, (Log{"CLICK"}));

    // A table of sounds; entries that are no text, and names nobody knows, play nothing.
    m_plays.clear();
    button = addFrom("{class = 'Button', sounds = {click = 'CLICK', over = 5, disabled = 'GONE'}}");
    button->click(0, 0);
    button->playSound("over");
    button->playSound("disabled");
    button->playSound("missing");
    EXPECT_EQ(m_plays, (Log{"CLICK"}));

    // No table at all: removing does nothing, setting makes one.
    button = addFrom("{class = 'Button'}");
    EXPECT_TRUE(button->getSounds().isNil());
    button->setSoundId("click", "");
    // Removing from a missing table must not create one, or the button would later write out an
    // empty sounds table.
    EXPECT_TRUE(button->getSounds().isNil());
    button->setSoundId("over", "OVER");
    button->playSound("over");
    EXPECT_EQ(m_plays, (Log{"CLICK", "OVER"}));
}

// Gives each state its own alpha, so a single number tells which style the label wears.
TEST_F(ButtonTest, CaptionLabelFollowsTheStateStyles)
{
    Button* button = add(R"(label = {class = 'Label', text = 'OK',
        normal = {alpha = 1}, highlight = {alpha = 0.5}, pressed = {alpha = 0.25}})");
    Label* label = button->getLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getParent(), button);
    EXPECT_EQ(label->getAlignH(), Label::AlignCenter);
    // The button measures 40 x 20, so its centre is at 20, 10 in its own coordinates.
    EXPECT_FLOAT_EQ(label->getX(), 20.0f) << "the label's centre is the button's";
    EXPECT_FLOAT_EQ(label->getY(), 10.0f);
    EXPECT_EQ(button->getText(), "OK");

    EXPECT_FLOAT_EQ(label->getAlpha(), 1.0f);
    mouse(MsgMouseMoved, InX, InY);
    EXPECT_FLOAT_EQ(label->getAlpha(), 0.5f);
    mouse(MsgMouseLeftDown, InX, InY, MouseLeft);
    EXPECT_FLOAT_EQ(label->getAlpha(), 0.25f);
    // Dragging off clears the over bit but leaves the button armed, which is the highlight state.
    mouse(MsgMouseMoved, OutX, OutY, MouseLeft);
    EXPECT_FLOAT_EQ(label->getAlpha(), 0.5f) << "pressed, pointer off: highlight";
    mouse(MsgMouseLeftUp, OutX, OutY);
    EXPECT_FLOAT_EQ(label->getAlpha(), 1.0f);
    button->setEnabled(false);
    EXPECT_FLOAT_EQ(label->getAlpha(), 1.0f) << "no disabled style: the label stays as it is";

    button->setCaption("Go");
    EXPECT_EQ(label->getText(), "Go");

    // A new label replaces the old one, which leaves the tree; on a centred button the label
    // sits on the origin.
    button->setAnchorAlignment(4);
    button->setLabelFromDescription(eval("{class = 'Label', text = 'New'}"));
    EXPECT_TRUE(label->isObsolete());
    ASSERT_NE(button->getLabel(), label);
    // With the button's origin at its centre, half of its size no longer has to be added.
    EXPECT_FLOAT_EQ(button->getLabel()->getX(), 0.0f);
    EXPECT_FLOAT_EQ(button->getLabel()->getY(), 0.0f);

    // What is no label leaves no label; without one the caption does nothing.
    button->setLabelFromDescription(eval("{class = 'Sprite'}"));
    // The previous label is given up even though the new description yields none.
    EXPECT_EQ(button->getLabel(), nullptr);
    button->setCaption("ignored");
    EXPECT_EQ(button->getText(), "");
}

TEST_F(ButtonTest, HitTestUsesTheFirstFramesMaskWhateverTheStateShows)
{
    // Two 40 x 20 frames: the first opaque on its left half only, the second all opaque.
    auto data = std::make_shared<PixelImageData>(ImageData::KindTexture, "hits", 40, 40, 64, 64, nullptr);
    ASSERT_TRUE(data->lock(Lockable::LockWrite));
    // Rows lie 64 pixels apart, the texture's width, although the image uses only 40. Rows 20 and
    // up belong to the second frame.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x)
            data->getPixels()[y * 64 + x] = (y >= 20 || x < 20) ? 0xFF000000u : 0x00000000u;
    data->unlock();
    m_images["hits"] = std::make_shared<Image>(2, data);

    // Both buttons cover the same place and differ only in the threshold, so a difference between
    // them at one point is the mask's doing.
    Button* masked = addFrom("{class = 'Button', x = 100, y = 100, image = 'hits', hitMaskThreshold = 0.5}");
    Button* plain = addFrom("{class = 'Button', x = 100, y = 100, image = 'hits'}");
    struct Case
    {
        float x;
        float y;
        bool masked;
        bool plain;
    };
    // Points are in scene coordinates, 100 more than the button's own. So 130, 105 is pixel 30, 5
    // in the clear right half: a miss with the mask, a hit without. At 130, 125 the row would be
    // 25, past the 20 of the frame, so both miss although the second frame is opaque there.
    const Case cases[] = {
        {105, 105, true, true},  {130, 105, false, true},  {139, 119, false, true},
        {95, 105, false, false}, {130, 125, false, false},
    };
    // While over, the button shows the opaque second frame. If the test point were looked up in
    // the frame on show, 130, 105 would turn into a hit and the clickable area would change under
    // the pointer.
    for (bool over : {false, true}) {
        masked->setStateFlag(Button::StateOver, over);
        EXPECT_EQ(masked->getCurrentFrame(), over ? 1 : 0);
        for (const Case& c : cases) {
            EXPECT_EQ(masked->isInside(c.x, c.y), c.masked) << c.x << ", " << c.y << " over " << over;
            EXPECT_EQ(plain->isInside(c.x, c.y), c.plain) << c.x << ", " << c.y;
        }
    }
    EXPECT_EQ(masked->getHitMaskFrame(), m_images["hits"]->getFrame(0));

    // The mask decides the clicks too.
    mouse(MsgMouseLeftDown, 130, 105, MouseLeft);
    EXPECT_FALSE(masked->getStateFlags() & Button::StatePressed);
    EXPECT_TRUE(plain->getStateFlags() & Button::StatePressed) << "the plain button lies above";

    // No area, nothing inside; no image, no mask frame.
    Button* empty = addFrom("{class = 'Button'}");
    // Without an image the button has no size, so not even its own origin counts as inside.
    EXPECT_FALSE(empty->isInside(0, 0));
    EXPECT_EQ(empty->getHitMaskFrame(), nullptr);
}

TEST_F(ButtonTest, DrawsTheHighlightImageUnderItAndTheFlashAddedOverIt)
{
    Button* button = add("highlightImage = 'glow'");
    ASSERT_EQ(button->getHighlightImage(), m_images["glow"]);
    RecordingRenderer& renderer = m_runner->renderer();
    // Draws one frame and returns texture and blend mode of each triangle entry in drawing order;
    // an earlier entry lies underneath. The old entries are cleared first so that calls do not add
    // up.
    const auto drawn = [&] {
        renderer.draws.clear();
        m_runner->frame();
        std::vector<std::pair<ImageData*, int>> entries;
        for (const DrawEntry& entry : renderer.draws)
            if (entry.kind == DrawEntry::KindTriangles)
                entries.emplace_back(entry.texture.get(), entry.blendMode);
        return entries;
    };
    // Entries are compared by texture, which tells the images apart but not their frames: the
    // strip matches whether frame 0 or 1 is shown.
    ImageData* strip = m_images["strip4"]->getFrame(0)->getData().get();
    ImageData* glow = m_images["glow"]->getFrame(0)->getData().get();
    using Entries = std::vector<std::pair<ImageData*, int>>;
    EXPECT_EQ(drawn(), (Entries{{strip, Renderer::BlendNormal}}));
    mouse(MsgMouseMoved, InX, InY);
    EXPECT_EQ(drawn(), (Entries{{glow, Renderer::BlendNormal}, {strip, Renderer::BlendNormal}}));
    mouse(MsgMouseMoved, OutX, OutY);
    // Sets the value by hand instead of running a flash. The pointer has left, so the glow below
    // is drawn because of the flash alone.
    button->setFlashValue(0.5f);
    EXPECT_EQ(drawn(), (Entries{{glow, Renderer::BlendNormal},
                                {strip, Renderer::BlendNormal},
                                {strip, Renderer::BlendAdditive}}));
    // The extra pass changes blending for one draw and must put it back, or the next frame would
    // draw the button itself added.
    EXPECT_EQ(button->getBlendMode(), Renderer::BlendNormal) << "the button's own settings stay";
    EXPECT_FLOAT_EQ(button->getAlpha(), 1.0f);
}

// An "onClick" text is run while the description is read, with the button as self. What it returns
// decides the rest: a function becomes the callback, nothing leaves the button without one.
TEST_F(ButtonTest, OnClickTextRunsOnceAsASnippetWithSelf)
{
    Button* button = addFrom("{class = 'Button', name = 'b', onClick = 'self.ranWith = self.name'}");
    const LuaVar& table = button->getLuaObject();
    EXPECT_EQ(table.rawGet("ranWith").toString(), "b");
    EXPECT_EQ(table.rawGet("__onClickString").toString(), "self.ranWith = self.name");
    // The snippet returned nothing, so no callback was stored, though its text is kept for writing
    // the button out again.
    EXPECT_TRUE(table.rawGet("onClick").isNil());

    button =
        addFrom("{class = 'Button', onClick = 'return function(self, target) clicks = clicks + target end', "
                "target = 10}");
    EXPECT_TRUE(button->getCommandCallback().toLuaVar().isCallable());
    button->click(0, 0);
    // The description's "target" arrives as the second argument, so one click adds 10 to the
    // counter.
    EXPECT_EQ(clicks(), 10);

    // A callback that fails is reported and the button carries on.
    button = add("onClick = function() error('broken') end");
    ::testing::internal::CaptureStdout();
    // The script's error is printed to standard output, so the output is captured around the call
    // and searched for the message.
    EXPECT_TRUE(button->click(0, 0));
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("broken"), std::string::npos);
}

TEST_F(ButtonTest, WriteSetupThenSetupGivesTheSameButton)
{
    // Picks values that differ from the defaults, since a default would look the same on the
    // second button even if it had been lost on the way.
    Button* first = addFrom(R"({class = 'Button', enabled = false, highlightFrame = false,
        sounds = {click = 'A', section = 's'}, overSound = 'B', fireKey = {'y', '#0d'},
        onClick = 'self.made = true', inputActive = false, hitMaskThreshold = 0.25})");
    LuaVar desc;
    first->writeSetup(desc);
    ASSERT_TRUE(desc.isTable());
    // The letter y is code 79 in hexadecimal and Enter's character 0D; reading accepts either case
    // of the digits, writing uses upper case.
    EXPECT_EQ(desc["fireKey"].toLuaVar().getAt(1).toString(), "#79");
    EXPECT_EQ(desc["fireKey"].toLuaVar().getAt(2).toString(), "#0D");
    EXPECT_EQ(desc["__onClickString"].toLuaVar().toString(), "self.made = true");
    for (const char* unwritten : {"fireOnDown", "flash", "feedback", "highlightImage", "label"})
        EXPECT_TRUE(desc[unwritten].toLuaVar().isNil()) << unwritten;

    Button* second = addFrom("{class = 'Button'}");
    second->setup(desc);
    EXPECT_FALSE(second->isEnabled());
    EXPECT_FALSE(second->hasHighlightFrame());
    ASSERT_EQ(second->getFireKeys().size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(second->getFireKeys()[i].character, first->getFireKeys()[i].character);
        EXPECT_EQ(second->getFireKeys()[i].text, first->getFireKeys()[i].text);
    }
    // The over sound was given as "overSound" but lives in the sounds table, so it travels with
    // the table and needs no key of its own.
    for (const char* id : {"click", "over", "section"})
        EXPECT_EQ(second->getSounds()[id].toLuaVar().toString(), first->getSounds()[id].toLuaVar().toString())
            << id;
    EXPECT_FALSE(second->selfInputActive);
    EXPECT_FLOAT_EQ(second->getHitMaskThreshold(), 0.25f);
    EXPECT_EQ(second->getLuaObject().rawGet("__onClickString").toString(), "self.made = true");

    // The other bases' writers write the whole button.
    LuaVar viaInput;
    // Goes through the const input base on purpose: a caller that knows just this base must still
    // get the sprite's and the button's keys.
    static_cast<const iInputListener*>(first)->writeInputSetup(viaInput);
    EXPECT_EQ(viaInput["highlightFrame"].toLuaVar().toBool(), false);
    EXPECT_EQ(viaInput["enabled"].toLuaVar().isBoolean(), true);
    // A new button writes only what differs, and "highlightFrame" always.
    LuaVar plain;
    addFrom("{class = 'Button'}")->writeSetup(plain);
    EXPECT_TRUE(plain["enabled"].toLuaVar().isNil());
    EXPECT_TRUE(plain["highlightFrame"].toLuaVar().toBool());
    EXPECT_TRUE(plain["sounds"].toLuaVar().isNil());
    EXPECT_TRUE(plain["fireKey"].toLuaVar().isNil());
}

// Starts with the button disabled and the pointer on it, so both bits have to be cleared, and
// resets it through the hit-mask base to show that this entry reaches the whole button.
TEST_F(ButtonTest, ResetKeepsTheLooksAndDropsTheRest)
{
    Button* button = add(R"(highlightFrame = false, fireOnDown = true, flash = 100, fireKey = {'y'},
        highlightImage = 'glow', enabled = false, label = {class = 'Label', text = 'L'})");
    mouse(MsgMouseMoved, InX, InY);
    static_cast<iHitMask*>(button)->resetHitMask();
    EXPECT_EQ(button->getStateFlags(), 0);
    EXPECT_TRUE(button->getFireKeys().empty());
    EXPECT_EQ(button->getFlashTime(), -1);
    // The table itself stays and is merely emptied, so a sound can be set afterwards without
    // making a new one.
    ASSERT_TRUE(button->getSounds().isTable());
    EXPECT_TRUE(button->getSounds()["click"].toLuaVar().isNil()) << "the sounds table is emptied";
    EXPECT_FALSE(button->hasHighlightFrame());
    EXPECT_TRUE(button->isFireOnDown());
    EXPECT_TRUE(button->getHighlightImage());
    EXPECT_NE(button->getLabel(), nullptr);
    EXPECT_TRUE(button->getCommandCallback().toLuaVar().isCallable());
    EXPECT_EQ(button->getImage(), nullptr) << "the sprite's reset drops the image";
}

TEST_F(ButtonTest, AnimationStepSetsEnabledWhenItRuns)
{
    Button* button = add();
    AnimTree& tree = *m_runner->animTree();
    tree.beginAnimation("steps", m_runner->animTree());
    // The returned modifier is what makes the result true. The text 'no' in the next step is not a
    // bool, so that step yields no modifier.
    EXPECT_TRUE(button->addAnimationStep(tree, eval("{enabled = false}"), 50));
    EXPECT_FALSE(button->addAnimationStep(tree, eval("{enabled = 'no'}"), 50)) << "only a bool";
    // Building the step must not touch the button; the change waits for the frame below, when the
    // animation runs.
    EXPECT_TRUE(button->isEnabled());
    m_runner->frame();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->getCurrentFrame(), 3);
}

TEST_F(ButtonTest, LuaClass)
{
    Button* button = add("name = 'ok', label = {class = 'Label', text = 'Yes'}");
    Button* bare = addFrom("{class = 'Button', name = 'bare'}");
    (void)bare;
    // The script notes its findings in the results table, which is read after it has ended. Order
    // matters: text is read before it is changed, and the button is enabled again at the end,
    // which the native check of isEnabled confirms.
    run(R"(
        b = gameTree:child('ok')
        bare = gameTree:child('bare')
        results = {}
        results.class = isKindOf(b, 'Button') and isKindOf(b, 'Sprite')
        results.enabled = b.enabled and b:isEnabled()
        b.enabled = false
        results.disabled = not b.enabled
        b:setEnabled(true)
        results.text = b.text
        b.text = 'No'
        results.caption = b:getText()
        results.label = b.label == b:getLabel() and b.label.text
        b:setSoundId('click', 'CLICK')
        b.hitMaskThreshold = 0.5
        b.selfInputActive = false
        bare.text = 'ignored'
        results.bareText = bare.text
        results.bareLabel = bare.label
    )");
    EXPECT_TRUE(eval("results.class").toBool());
    EXPECT_TRUE(eval("results.enabled").toBool());
    EXPECT_TRUE(eval("results.disabled").toBool());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(eval("results.text").toString(), "Yes");
    EXPECT_EQ(eval("results.caption").toString(), "No");
    // The comparison of b.label with b:getLabel() comes first, so "No" here proves both that they
    // are the same label and that the new caption reached it.
    EXPECT_EQ(eval("results.label").toString(), "No");
    EXPECT_EQ(button->getSounds()["click"].toLuaVar().toString(), "CLICK");
    EXPECT_FLOAT_EQ(button->getHitMaskThreshold(), 0.5f);
    EXPECT_FALSE(button->selfInputActive);
    EXPECT_EQ(eval("results.bareText").toString(), "");
    EXPECT_TRUE(eval("results.bareLabel").isNil());

    // The label cannot be replaced from a script.
    ::testing::internal::CaptureStdout();
    run("b.label = 5");
    ::testing::internal::GetCapturedStdout();
    // The refused assignment is reported through the log, and the label must still be there
    // afterwards.
    EXPECT_EQ(countLogged("Invalid call"), 1);
    EXPECT_NE(button->getLabel(), nullptr);
    // Clears the script's globals so that it keeps no references to the buttons when the fixture
    // is torn down.
    run("b = nil bare = nil results = nil");
}

} // namespace
} // namespace Ovra
