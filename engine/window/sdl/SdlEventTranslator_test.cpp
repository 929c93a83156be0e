// Tests of the translation from SDL events to engine messages, without a window.
#include "window/sdl/SdlEventTranslator.h"

#include "core/utf8string.h"
#include "input/InputMessages.h"
#include "input/KeyCode.h"
#include "platform/KeyCodes.h"
#include "platform/sdl/SdlKeys.h"
#include "testing/FakeGameWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

namespace Ovra {
namespace {

// Builds a key event as SDL would queue it. mod goes into the event's own keysym, which is
// separate from the modState argument of translate; the Control+P test depends on that difference.
// The window ID stays 0.
SDL_Event keyEvent(bool down, SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod = 0, bool repeat = false)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    return e;
}

// clicks is SDL's running count for the press, so 2 stands for the second press of a double click.
// The event says nothing of other held buttons; the translator has to remember those.
SDL_Event buttonEvent(bool down, uint8_t button, int x, int y, uint8_t clicks = 1)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.clicks = clicks;
    return e;
}

// With windowId 0 the event passes a translator whose own ID is still 0, since that setting takes
// events of any window.
SDL_Event windowEvent(SDL_WindowEventID id, uint32_t windowId = 0)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = id;
    e.window.windowID = windowId;
    return e;
}

// GoogleTest builds a new fixture for each test, so held buttons, the mouse position, a window ID
// or a half-finished drop never leak into the next test. Within one test they persist from call to
// call, and several tests build on that.
class TranslatorTest : public ::testing::Test
{
protected:
    // The mouse test relies on these sizes: 1280 client pixels across come out as 1024 units, a
    // factor of 0.8 that applies to both axes.
    void SetUp() override { window.initialize("", 1280, 720, 1024, 768, 1024, 768); }

    // translate appends to its output, so a new vector per call keeps the counts the tests check
    // to the steps of one event. mod stands for the live keyboard state, not the modifiers stored
    // in the event.
    OvVector<WindowStep> translate(const SDL_Event& e, uint16_t mod = 0)
    {
        OvVector<WindowStep> steps;
        translator.translate(e, window, mod, steps);
        return steps;
    }

    // A copy: the steps are usually a temporary.
    KeyboardMessageData onlyKey(const OvVector<WindowStep>& steps, int32_t id)
    {
        // Returned when the check fails, so the caller's comparisons run on an empty message and
        // not on a bad pointer. GoogleTest's ASSERT macros need a void function, hence the
        // non-fatal checks and the explicit return.
        KeyboardMessageData none;
        EXPECT_EQ(steps.size(), 1);
        // The size is tested first, so that steps[0] is never read from an empty vector, and the
        // data pointer is tested before the final dereference.
        if (steps.size() != 1 || steps[0].message.getId() != id ||
            !steps[0].message.getDataAs<KeyboardMessageData>()) {
            ADD_FAILURE() << "no key message " << id;
            return none;
        }
        return *steps[0].message.getDataAs<KeyboardMessageData>();
    }

    FakeGameWindow window{nullptr, true};
    SdlEventTranslator translator;
};

TEST_F(TranslatorTest, LettersAndDigitsTravelAsTheirCharacter)
{
    // The character is the upper-case letter whatever the shift state, while the text stays lower
    // case: SDLK_a gives 'A' and "a". Key state lookups further down use that upper-case value as
    // the virtual key.
    const KeyboardMessageData a = onlyKey(translate(keyEvent(true, SDLK_a, SDL_SCANCODE_A)), MsgKeyDown);
    EXPECT_EQ(a.keyCode, KeyNone);
    EXPECT_EQ(a.character, 'A');
    EXPECT_EQ(a.text, utf8string("a"));
    EXPECT_EQ(a.location, KeyLocationNone);

    const KeyboardMessageData seven = onlyKey(translate(keyEvent(false, SDLK_7, SDL_SCANCODE_7)), MsgKeyUp);
    EXPECT_EQ(seven.keyCode, KeyNone);
    EXPECT_EQ(seven.character, '7');
    EXPECT_EQ(seven.text, utf8string("7"));

    // Keys the engine does not name send nothing.
    EXPECT_EQ(translate(keyEvent(true, SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON)).size(), 0);
}

TEST_F(TranslatorTest, NamedKeysCarryTheirCodeAndCharacter)
{
    // A row gives the SDL key, the engine key and the character of the key message. That character
    // can differ from the one typed afterwards: Return carries 10 here, but its character message
    // carries 13.
    struct Case
    {
        SDL_Keycode sym;
        int key;
        int character;
    };
    const Case cases[] = {
        {SDLK_BACKSPACE, KeyBackspace, 8},
        {SDLK_RETURN, KeyReturn, 10},
        {SDLK_KP_ENTER, KeyReturn, 10},
        {SDLK_DELETE, KeyDelete, 127},
        {SDLK_SPACE, KeySpace, 32},
        {SDLK_KP_0, KeyPad0, '0'},
        {SDLK_KP_9, KeyPad0 + 9, '9'},
        {SDLK_KP_DIVIDE, KeyPadDivide, '/'},
        {SDLK_F1, KeyF1, 0},
        {SDLK_F24, KeyF1 + 23, 0},
        {SDLK_LEFT, KeyLeft, 0},
        {SDLK_PAGEDOWN, KeyPageDown, 0},
        {SDLK_COMMA, KeyComma, ','},
        {SDLK_EQUALS, KeyPlus, '+'},
    };
    for (const Case& c : cases) {
        // Scancode 0 shows that the symbol alone is enough to name these keys. F24 and the keypad
        // digits are worth their rows because SDL does not number them in one run: F13 does not
        // follow F12, and keypad 0 comes after keypad 9.
        TranslatedKey key;
        ASSERT_TRUE(translateSdlKey(c.sym, 0, key)) << c.sym;
        EXPECT_EQ(key.keyCode, c.key) << c.sym;
        EXPECT_EQ(key.character, c.character) << c.sym;
        EXPECT_EQ(key.specificKey, c.key) << c.sym;
        EXPECT_EQ(key.location, KeyLocationNone) << c.sym;
    }
}

TEST_F(TranslatorTest, ModifiersTellLeftFromRight)
{
    // Both keys of a pair share one key code; specificKey and location tell them apart, with 1 for
    // left and 2 for right.
    struct Case
    {
        SDL_Keycode sym;
        SDL_Scancode scancode;
        int key, specific, location;
    };
    const Case cases[] = {
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KeyShift, KeyLeftShift, 1},
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, KeyShift, KeyRightShift, 2},
        {SDLK_LCTRL, SDL_SCANCODE_LCTRL, KeyControl, KeyLeftControl, 1},
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, KeyControl, KeyRightControl, 2},
        {SDLK_LALT, SDL_SCANCODE_LALT, KeyAlt, KeyLeftAlt, 1},
        {SDLK_RALT, SDL_SCANCODE_RALT, KeyAlt, KeyRightAlt, 2},
        {SDLK_LGUI, SDL_SCANCODE_LGUI, KeyWindows, KeyLeftWindows, 1},
        {SDLK_RGUI, SDL_SCANCODE_RGUI, KeyWindows, KeyRightWindows, 2},
    };
    for (const Case& c : cases) {
        const KeyboardMessageData k = onlyKey(translate(keyEvent(true, c.sym, c.scancode)), MsgKeyDown);
        EXPECT_EQ(k.keyCode, c.key) << c.sym;
        EXPECT_EQ(k.specificKey, c.specific) << c.sym;
        EXPECT_EQ(k.location, c.location) << c.sym;
    }
}

// Keys of a layout that type something else than the same place on a US keyboard.
struct KeyAt
{
    // The physical place, named after the US keyboard, paired with the symbol the layout puts
    // there: on the German one the place called Y types z.
    SDL_Scancode scancode;
    SDL_Keycode sym;
};
const KeyAt kGermanKeys[] = {{SDL_SCANCODE_Y, SDLK_z},
                             {SDL_SCANCODE_Z, SDLK_y},
                             {SDL_SCANCODE_RIGHTBRACKET, SDLK_PLUS},
                             {SDL_SCANCODE_SLASH, SDLK_MINUS}};
const KeyAt kFrenchKeys[] = {{SDL_SCANCODE_Q, SDLK_a},          {SDL_SCANCODE_A, SDLK_q},
                             {SDL_SCANCODE_W, SDLK_z},          {SDL_SCANCODE_Z, SDLK_w},
                             {SDL_SCANCODE_SEMICOLON, SDLK_m},  {SDL_SCANCODE_M, SDLK_COMMA},
                             {SDL_SCANCODE_EQUALS, SDLK_EQUALS}};

// The layout the key state is read through: the keys above, nothing else.
std::span<const KeyAt> g_layout;
// The reverse lookup handed to isVirtualKeyDownIn in place of the real keyboard layout. It is a
// plain function and cannot capture, so the layout under test reaches it through g_layout. A
// symbol outside the table gives SDL_SCANCODE_UNKNOWN.
SDL_Scancode layoutScancode(SDL_Keycode sym)
{
    for (const KeyAt& key : g_layout)
        if (key.sym == sym)
            return key.scancode;
    return SDL_SCANCODE_UNKNOWN;
}

// Checks that two separate paths agree: the key named by an event, and the key found down in SDL's
// state array. If they differed, a game that polls a key would look at another place than the one
// whose event it received.
TEST_F(TranslatorTest, KeyEventsAndKeyStateNameTheSameKeyOnOtherLayouts)
{
    for (std::span<const KeyAt> layout :
         {std::span<const KeyAt>(kGermanKeys), std::span<const KeyAt>(kFrenchKeys)}) {
        // Must be set before the state checks below, which resolve symbols through it.
        g_layout = layout;
        for (const KeyAt& key : layout) {
            // The key the event names...
            const KeyboardMessageData k =
                onlyKey(translate(keyEvent(true, key.sym, key.scancode)), MsgKeyDown);
            // Letters have no key code, so their upper-case character serves as the virtual key;
            // named keys are converted. On the German layout the place Y sends SDLK_z, which gives
            // 'Z', and that must lead back to SDL_SCANCODE_Y.
            const int virtualKey = k.keyCode != KeyNone ? engineKeyToVirtualKey(k.keyCode) : k.character;
            ASSERT_NE(virtualKey, 0) << key.sym;

            // ...is down while that physical key is, and only then.
            uint8_t state[SDL_NUM_SCANCODES] = {};
            state[key.scancode] = 1;
            EXPECT_TRUE(isVirtualKeyDownIn(virtualKey, state, SDL_NUM_SCANCODES, layoutScancode)) << key.sym;
            // The opposite picture: everything down except this key. A lookup that used the US
            // place, or index 0 for an unknown symbol, would find a key down here and fail.
            std::fill(std::begin(state), std::end(state), 1);
            state[key.scancode] = 0;
            EXPECT_FALSE(isVirtualKeyDownIn(virtualKey, state, SDL_NUM_SCANCODES, layoutScancode)) << key.sym;
        }
    }
    // Drops the layout so that no later test reads key state through it.
    g_layout = {};
}

// The same key is sent down twice without a key-up between; the second counts as a repeat because
// its event says so, not because the translator tracks held keys.
TEST_F(TranslatorTest, RepeatComesFromTheEvent)
{
    EXPECT_FALSE(onlyKey(translate(keyEvent(true, SDLK_LEFT, SDL_SCANCODE_LEFT)), MsgKeyDown).repeat);
    EXPECT_TRUE(onlyKey(translate(keyEvent(true, SDLK_LEFT, SDL_SCANCODE_LEFT, 0, true)), MsgKeyDown).repeat);
}

TEST_F(TranslatorTest, ControlPSendsThePauseMessageFirst)
{
    // Control is set in the event alone, while the modState passed is 0, so the pause shortcut
    // must read the modifiers stored with the key press. Either Control key counts, and the
    // ordinary key-down still follows the pause message.
    OvVector<WindowStep> steps = translate(keyEvent(true, SDLK_p, SDL_SCANCODE_P, KMOD_RCTRL));
    ASSERT_EQ(steps.size(), 2);
    EXPECT_EQ(steps[0].message.getId(), MsgPausePressed);
    EXPECT_EQ(steps[1].message.getId(), MsgKeyDown);
    EXPECT_EQ(translate(keyEvent(true, SDLK_p, SDL_SCANCODE_P)).size(), 1);
    // A key-up with Control held sends its plain message and no second pause.
    EXPECT_EQ(translate(keyEvent(false, SDLK_p, SDL_SCANCODE_P, KMOD_LCTRL)).size(), 1);
}

TEST_F(TranslatorTest, EscapeAsksToLeaveFullscreenAndIsStillSent)
{
    OvVector<WindowStep> steps = translate(keyEvent(true, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE));
    // The order matters: the request to leave full screen, then the key-down, then the typed
    // character 27.
    ASSERT_EQ(steps.size(), 3);
    EXPECT_EQ(steps[0].kind, WindowStep::Escape);
    EXPECT_EQ(steps[1].message.getId(), MsgKeyDown);
    EXPECT_EQ(steps[1].message.getDataAs<KeyboardMessageData>()->character, 27);
    EXPECT_EQ(steps[2].message.getId(), MsgKeyChar);
}

TEST_F(TranslatorTest, KeysWithoutTextTypeTheirControlCharacterAfterTheKeyDown)
{
    struct Case
    {
        SDL_Keycode sym;
        SDL_Scancode scancode;
        int character;
    };
    // SDL types no text for them; the keyboard model types these characters.
    const Case cases[] = {
        {SDLK_RETURN, SDL_SCANCODE_RETURN, 13}, {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 13},
        {SDLK_TAB, SDL_SCANCODE_TAB, 9},        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 8},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 27},
    };
    for (const Case& c : cases) {
        // Holding such a key types its character again with each repeat, as held letters do
        // through text events.
        for (const bool repeat : {false, true}) {
            OvVector<WindowStep> steps = translate(keyEvent(true, c.sym, c.scancode, 0, repeat));
            ASSERT_GE(steps.size(), 2) << c.sym;
            // Counted from the end because Escape puts its full-screen step in front: it gives
            // three steps where the others give two.
            const WindowStep& down = steps[steps.size() - 2];
            const WindowStep& typed = steps[steps.size() - 1];
            EXPECT_EQ(down.message.getId(), MsgKeyDown) << c.sym;
            ASSERT_EQ(typed.message.getId(), MsgKeyChar) << c.sym;
            const auto* k = typed.message.getDataAs<KeyboardMessageData>();
            ASSERT_NE(k, nullptr);
            EXPECT_EQ(k->character, c.character) << c.sym;
            EXPECT_EQ(k->text, utf8string(std::string(1, static_cast<char>(c.character)))) << c.sym;
            EXPECT_EQ(k->keyCode, KeyNone) << "a character message names no key";
            EXPECT_EQ(k->repeat, repeat) << c.sym;
        }
        // The key-up types nothing.
        EXPECT_EQ(translate(keyEvent(false, c.sym, c.scancode)).size(), 1) << c.sym;
    }
    // Other keys type nothing of their own: letters come as text, named keys not at all.
    for (const SDL_Keycode sym : {SDLK_a, SDLK_SPACE, SDLK_DELETE, SDLK_LEFT, SDLK_F1})
        EXPECT_EQ(translate(keyEvent(true, sym, SDL_SCANCODE_UNKNOWN)).size(), 1) << sym;
}

TEST_F(TranslatorTest, TypedTextGivesOneMessagePerCodePoint)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // Four code points of one, two, three and four bytes, ten bytes in all.
    std::strcpy(e.text.text, "a\xC3\x89\xE2\x82\xAC\xF0\x9F\x98\x80");
    OvVector<WindowStep> steps = translate(e);
    ASSERT_EQ(steps.size(), 4);
    // The last value does not fit in 16 bits; it must arrive whole in one message, not as a
    // surrogate pair.
    const int characters[] = {'a', 0xC9, 0x20AC, 0x1F600};
    const char* texts[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    for (int i = 0; i < 4; ++i) {
        const auto* k = steps[i].message.getDataAs<KeyboardMessageData>();
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(steps[i].message.getId(), MsgKeyChar);
        EXPECT_EQ(k->character, characters[i]);
        EXPECT_EQ(k->text, utf8string(texts[i])) << i;
        EXPECT_EQ(k->keyCode, 0);
    }
}

TEST_F(TranslatorTest, AFullTextEventIsWalkedOnceInOrder)
{
    // As long as an event's text gets: 31 bytes. Walked by code point index, each code point
    // would step over the bytes before it again.
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    const std::string text = "abcdefghijklmnopqrstuvwxyz\xC3\xA9\xE2\x82\xAC";
    // Guards the premise of the test: 26 letters, two bytes and three bytes make 31, which fills
    // SDL's buffer up to its terminator.
    ASSERT_EQ(text.size(), sizeof e.text.text - 1);
    std::strcpy(e.text.text, text.c_str());
    // The counter is shared and keeps running, so the cost of this one call is the difference
    // around it.
    const int64_t before = utf8string::indexBytesWalked();
    OvVector<WindowStep> steps = translate(e);
    // One pass stays within 31 bytes. Starting over for each code point would walk 0 + 1 + ... +
    // 26 + 28 = 379.
    EXPECT_LE(utf8string::indexBytesWalked() - before, static_cast<int64_t>(text.size()));
    ASSERT_EQ(steps.size(), 28);
    for (int i = 0; i < 28; ++i) {
        const auto* k = steps[i].message.getDataAs<KeyboardMessageData>();
        ASSERT_NE(k, nullptr) << i;
        // Indexes 0 to 25 are the letters, 26 the two-byte character and 27 the three-byte one.
        EXPECT_EQ(k->character, i < 26 ? 'a' + i : i == 26 ? 0xE9 : 0x20AC) << i;
    }
}

TEST_F(TranslatorTest, MouseMessagesCarryUnitsButtonsAndDoubleClicks)
{
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 640;
    move.motion.y = 360;
    // A motion event lists the held buttons itself, so the translator takes them from here without
    // having seen a press. Shift comes from the modState argument.
    move.motion.state = SDL_BUTTON_RMASK;
    OvVector<WindowStep> steps = translate(move, KMOD_LSHIFT);
    ASSERT_EQ(steps.size(), 1);
    const auto* m = steps[0].message.getDataAs<MouseMessageData>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(steps[0].message.getId(), MsgMouseMoved);
    // 640 * 0.8 = 512 and 360 * 0.8 = 288: the height uses the same factor as the width.
    EXPECT_FLOAT_EQ(m->x, 512);
    EXPECT_FLOAT_EQ(m->y, 288);
    EXPECT_EQ(m->buttons, MouseRight | MouseShift);
    // A motion without buttons clears the remembered right button, which would otherwise show up
    // in the cases below.
    move.motion.state = 0;
    translate(move);

    struct Case
    {
        bool down;
        uint8_t button;
        uint8_t clicks;
        int32_t id;
        int buttons;
        bool doubleClick;
    };
    // The rows run in order on one translator and depend on it: the left button pressed in the
    // third row stays held through the last. A double click is a press with exactly two clicks, so
    // the triple press and the release with two both give false.
    const Case cases[] = {
        {true, SDL_BUTTON_LEFT, 1, MsgMouseLeftDown, MouseLeft, false},
        {false, SDL_BUTTON_LEFT, 1, MsgMouseLeftUp, 0, false},
        {true, SDL_BUTTON_LEFT, 2, MsgMouseLeftDown, MouseLeft, true},
        {true, SDL_BUTTON_MIDDLE, 3, MsgMouseMiddleDown, MouseLeft | MouseMiddle, false},
        {false, SDL_BUTTON_MIDDLE, 1, MsgMouseMiddleUp, MouseLeft, false},
        {true, SDL_BUTTON_RIGHT, 2, MsgMouseRightDown, MouseLeft | MouseRight, true},
        {false, SDL_BUTTON_RIGHT, 2, MsgMouseRightUp, MouseLeft, false},
    };
    for (const Case& c : cases) {
        // Reassigning steps ends the messages of the previous event, so the earlier pointer m must
        // not be used from here on.
        steps = translate(buttonEvent(c.down, c.button, 1280, 0, c.clicks), KMOD_CTRL);
        ASSERT_EQ(steps.size(), 1);
        const auto* b = steps[0].message.getDataAs<MouseMessageData>();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(steps[0].message.getId(), c.id);
        EXPECT_EQ(b->buttons, c.buttons | MouseControl) << c.id;
        EXPECT_EQ(b->doubleClick, c.doubleClick) << c.id;
        EXPECT_FLOAT_EQ(b->x, 1024);
    }
    // The extra side buttons have no engine message, so nothing is sent.
    EXPECT_EQ(translate(buttonEvent(true, SDL_BUTTON_X1, 1, 1)).size(), 0);
}

TEST_F(TranslatorTest, WheelGivesNotchesAwayFromTheUser)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    // Negative y is a turn towards the user: delta keeps the sign, magnitude drops it, and forward
    // is false.
    e.wheel.y = -2;
    e.wheel.preciseY = -2.0f;
    OvVector<WindowStep> steps = translate(e);
    ASSERT_EQ(steps.size(), 1);
    const auto* s = steps[0].message.getDataAs<ScrollMessageData>();
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->delta, -2);
    EXPECT_FLOAT_EQ(s->magnitude, 2);
    EXPECT_FALSE(s->forward);

    // A flipped wheel reports the opposite sign, so -2 is turned back to 2 and counts as forward.
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    EXPECT_TRUE(translate(e)[0].message.getDataAs<ScrollMessageData>()->forward);

    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    e.wheel.y = 1;
    // With no precise value the whole notches in y are used, so delta is 1. When both are 0, as in
    // the next check, no message is sent.
    e.wheel.preciseY = 0;
    EXPECT_FLOAT_EQ(translate(e)[0].message.getDataAs<ScrollMessageData>()->delta, 1);
    e.wheel.y = 0;
    EXPECT_EQ(translate(e).size(), 0);
}

TEST_F(TranslatorTest, WindowEventsBecomeWindowSteps)
{
    struct Case
    {
        SDL_WindowEventID id;
        WindowStep::Kind kind;
    };
    const Case cases[] = {
        {SDL_WINDOWEVENT_CLOSE, WindowStep::Close},
        {SDL_WINDOWEVENT_MINIMIZED, WindowStep::Minimized},
        {SDL_WINDOWEVENT_RESTORED, WindowStep::Restored},
        {SDL_WINDOWEVENT_MAXIMIZED, WindowStep::Maximized},
        {SDL_WINDOWEVENT_FOCUS_GAINED, WindowStep::Activated},
        {SDL_WINDOWEVENT_FOCUS_LOST, WindowStep::Deactivated},
        {SDL_WINDOWEVENT_LEAVE, WindowStep::MouseLeft},
    };
    for (const Case& c : cases) {
        OvVector<WindowStep> steps = translate(windowEvent(c.id));
        ASSERT_EQ(steps.size(), 1) << int(c.id);
        EXPECT_EQ(steps[0].kind, c.kind) << int(c.id);
    }
    // A moved window produces no step for the game.
    EXPECT_EQ(translate(windowEvent(SDL_WINDOWEVENT_MOVED)).size(), 0);

    // From here on the filter applies: a close for window 8 is dropped and one for 7 goes through.
    translator.setWindowId(7);
    EXPECT_EQ(translate(windowEvent(SDL_WINDOWEVENT_CLOSE, 8)).size(), 0);
    EXPECT_EQ(translate(windowEvent(SDL_WINDOWEVENT_CLOSE, 7)).size(), 1);
}

TEST_F(TranslatorTest, DroppedFilesArriveTogether)
{
    // The expected drop position is the last mouse position, so the translator needs a motion
    // event before the drop.
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 100;
    move.motion.y = 50;
    translate(move);

    SDL_Event e{};
    e.type = SDL_DROPBEGIN;
    // Beginning a drop and naming its files yield no steps; the names are collected until
    // SDL_DROPCOMPLETE sends them in one message.
    EXPECT_EQ(translate(e).size(), 0);
    // Local arrays, so the translator must not free the names; in the running game the event pump
    // frees them after translation.
    char first[] = "/home/u/a.png";
    char second[] = "/home/u/b.png";
    e.type = SDL_DROPFILE;
    e.drop.file = first;
    EXPECT_EQ(translate(e).size(), 0);
    e.drop.file = second;
    EXPECT_EQ(translate(e).size(), 0);
    e.type = SDL_DROPCOMPLETE;
    // The closing event names no file, so the message has to come from the names gathered before.
    e.drop.file = nullptr;
    OvVector<WindowStep> steps = translate(e);
    ASSERT_EQ(steps.size(), 1);
    const auto* drop = steps[0].message.getDataAs<DragDropMessageData>();
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(steps[0].message.getId(), MsgFilesDropped);
    ASSERT_EQ(drop->files().size(), 2);
    EXPECT_EQ(drop->files()[0], utf8string(first));
    // Game pixels, not units.
    EXPECT_FLOAT_EQ(drop->x, 100);
    EXPECT_FLOAT_EQ(drop->y, 50);
}

} // namespace
} // namespace Ovra
