// Tests of the text input field driven by synthetic key, character and mouse messages through
// the input handler, with a fixed-advance font (every character 10 wide): filtering, limits,
// editing keys, selection, clipboard, focus and its messages, the password mask, the caret's
// blink and place, the text cursor and the selection's drawing.
#include "widgets/LabelInput.h"

#include "core/MessageData.h"
#include "input/KeyCode.h"
#include "lua/LuaSharedHandle.h"
#include "modifiers/ModifierBlink.h"
#include "platform/KeyCodes.h"
#include "testing/DialogTestSupport.h"
#include "testing/DrawnEntries.h"
#include "testing/TestFonts.h"
#include "widgets/Label.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace Ovra {
namespace {

// The mask a field shows when its description names none, and the one reset() puts back.
const utf8string kBullet = utf8string::encodeCodePoint(0x2022);

// Fields are built from Lua descriptions and driven by messages given to the input handler, not by
// calling the handlers, except where a return value or a single method is under test. The helpers
// that stand for a whole user action end with a frame, so the checks after them see the result.
// Lua globals collect what the field's callbacks report, and the recorder collects the application
// messages.
class LabelInputTest : public Testing::DialogFixture
{
protected:
    void SetUp() override
    {
        // The base comes first, since the window, the Lua state and the sender used below belong
        // to it.
        DialogFixture::SetUp();
        useWindow(1024, 768);
        Testing::FixedFontSpec spec;
        // The field refuses characters without a glyph and measures its mask with this font, so
        // the bullet needs one.
        spec.extraGlyphs = {0x2022};
        font = Testing::makeFixedAdvanceFont(spec);
        // Label descriptions are Lua source, so they reach the font through this global.
        m_state->getGlobal("testFont") = makeSharedHandle(m_state.get(), font);
        recorder = std::make_unique<MessageRecorder>(sender);
        run("changes = 0; events = {}");
    }
    // Undoes SetUp in reverse: the Lua references and the recorder go while the state and the
    // sender they depend on still exist.
    void TearDown() override
    {
        run("f = nil; g = nil; testFont = nil");
        recorder.reset();
        DialogFixture::TearDown();
    }

    // A field at (100, 100), 300 × 20, its label at its origin, counting "textChanged" in
    // the global changes and noting its other callbacks in events; more keys may follow.
    LabelInput* makeField(const std::string& keys, const char* global = "f", float y = 100.0f)
    {
        // The keys are pasted into the table as Lua source, after a comma. Lua allows a trailing
        // comma, so empty keys, or keys ending in one, still parse. The callbacks are part of the
        // description, so a described text already counts as a change.
        run((std::string(global) + " = gameTree:newChild({ class = 'LabelInput', x = 100, y = " +
             std::to_string(static_cast<int>(y)) +
             ", width = 300, height = 20, label = { class = 'Label', font = testFont },"
             " textChanged = function(self) changes = changes + 1 end,"
             " onReturn = function(self) table.insert(events, 'return') end,"
             " onEscape = function(self) table.insert(events, 'escape') end,"
             " onTab = function(self) table.insert(events, 'tab') end, " +
             keys + " })")
                .c_str());
        auto* field = dynamic_cast<LabelInput*>(eval(global).toCppObject());
        EXPECT_TRUE(field) << keys;
        return field;
    }

    // The field reads keyCode for editing keys and character for the Control letters and typed
    // text, so a message usually fills only one and leaves the other 0.
    void sendKey(int id, int keyCode, int character)
    {
        auto data = std::make_shared<KeyboardMessageData>();
        data->keyCode = keyCode;
        data->character = character;
        m_runner->input().onMessage(Message(id, data));
    }
    // Sends no key-up, so an editing key stays held in the field until keyUp, a loss of focus or
    // hiding clears it.
    void keyDown(int keyCode, int character = 0)
    {
        sendKey(MsgKeyDown, keyCode, character);
        frame();
    }
    void keyUp(int keyCode, int character = 0)
    {
        sendKey(MsgKeyUp, keyCode, character);
        frame();
    }
    // Press and release together: arrows, Backspace and Delete act on the first message, Home and
    // End on the second.
    void stroke(int keyCode)
    {
        sendKey(MsgKeyDown, keyCode, 0);
        sendKey(MsgKeyUp, keyCode, 0);
        frame();
    }
    void type(const char* text)
    {
        // Walks code points, not bytes, so a character outside ASCII is sent as one message.
        const utf8string typed(text);
        for (int i = 0; i < typed.length(); ++i)
            sendKey(MsgKeyChar, 0, static_cast<int>(typed.at(i)));
        frame();
    }
    // Changes the key state that isKeyDown asks for without sending a message, so the field itself
    // sees no key-down.
    void hold(int keyCode, bool down) { m_platform->setVirtualKeyDown(engineKeyToVirtualKey(keyCode), down); }
    // Control held while the letter's key goes down and up.
    void ctrl(char letter)
    {
        hold(KeyControl, true);
        // The letter travels as the character with key code 0, so no held flag is set.
        sendKey(MsgKeyDown, 0, letter);
        sendKey(MsgKeyUp, 0, letter);
        // The frame comes before Control is let go, so the shortcut is handled while Control still
        // reads as down.
        frame();
        hold(KeyControl, false);
    }
    void doubleClick(float x, float y)
    {
        // The last argument marks the press as a double click.
        mouse(MsgMouseLeftDown, x, y, true);
        release(x, y);
        frame();
    }
    // The screen x of a text index of a field at x 100.
    static float xOf(int index) { return 100.0f + 10.0f * static_cast<float>(index) + 2.0f; }

    int changes() { return static_cast<int>(eval("changes").toNumber()); }
    std::vector<std::string> callbacks()
    {
        // The events are copied out in the order they fired; Lua lists count from 1.
        std::vector<std::string> out;
        const LuaVar list = eval("events");
        for (int i = 1; i <= list.length(); ++i)
            out.push_back(list.getAt(i).toString().bytes());
        return out;
    }
    // Passes substr a length, not an end index, so it relies on the selection start not being past
    // its end.
    static std::string selected(const LabelInput& field)
    {
        return field.getText()
            .substr(field.getSelectionStart(), field.getSelectionEnd() - field.getSelectionStart())
            .bytes();
    }
    std::string clipboard() { return m_platform->getClipboardBytes().value_or("<none>"); }

    std::shared_ptr<BitmapFont> font;
    std::unique_ptr<MessageRecorder> recorder;
};

// Typing is filtered in onChar one character at a time, pasting inside insertText, so both routes
// are tried.
TEST_F(LabelInputTest, DigitFilterKeepsDigitsWhenTypingAndPasting)
{
    struct Case
    {
        bool paste;
        const char* input;
        const char* text;
    };
    // In the pasted "x9y8 7" the letters and the blank drop out and the digits close up to "987".
    const Case cases[] = {{false, "a1b2c3", "123"}, {true, "x9y8 7", "987"}, {false, "abc", ""}};
    for (const Case& c : cases) {
        LabelInput* field = makeField("filter = '0123456789', focused = true");
        if (c.paste) {
            m_platform->setClipboardBytes(std::string(c.input));
            ctrl('V');
        } else {
            type(c.input);
        }
        EXPECT_EQ(field->getText(), c.text) << c.input;
        EXPECT_EQ(field->getLabel()->getText(), c.text) << c.input;
        // The caret counts the characters kept, not those sent.
        EXPECT_EQ(field->getCaret(), utf8string(c.text).length()) << c.input;
    }
}

TEST_F(LabelInputTest, MaxLengthIsReadOnlyFromAString)
{
    struct Case
    {
        const char* maxLength;
        const char* text;
    };
    // The string '3' limits the text to three characters. The number 3 is ignored and 'x' names no
    // number, so both leave the length unlimited.
    const Case cases[] = {{"'3'", "abc"}, {"3", "abcd"}, {"'x'", "abcd"}};
    for (const Case& c : cases) {
        LabelInput* field = makeField(std::string("focused = true, maxLength = ") + c.maxLength);
        type("abcd");
        EXPECT_EQ(field->getText(), c.text) << c.maxLength;
    }
}

TEST_F(LabelInputTest, APastePastTheLimitIsRefusedWhole)
{
    LabelInput* field = makeField("text = 'abc', maxLength = '5', focused = true");
    // A described text leaves the caret at the start, so End is needed for the paste to go after
    // it.
    stroke(KeyEnd);
    // Taken after the field is made, because its described text has already counted as a change.
    const int before = changes();
    m_platform->setClipboardBytes(std::string("defg"));
    // Three characters and four more make 7, over the limit of 5.
    ctrl('V');
    EXPECT_EQ(field->getText(), "abc") << "not the part that fits";
    EXPECT_EQ(field->getCaret(), 3);
    EXPECT_EQ(changes(), before);

    // Two more make exactly 5, which the limit still allows.
    m_platform->setClipboardBytes(std::string("de"));
    ctrl('V');
    EXPECT_EQ(field->getText(), "abcde");
    EXPECT_EQ(changes(), before + 1);
}

// n code points cycling through the letters a to z.
std::string letters(int n)
{
    std::string text(static_cast<std::size_t>(n), 'a');
    // The cycle puts 'z' at index 25 and 'a' at 26, which lets a test recognise a place in a long
    // text.
    for (int i = 0; i < n; ++i)
        text[static_cast<std::size_t>(i)] = static_cast<char>('a' + i % 26);
    return text;
}

TEST_F(LabelInputTest, APasteIsTakenOrRefusedWholeByTheNameLengthWhateverItsSize)
{
    // The name field's limit: what is kept of a paste counts, filtered out characters do not.
    struct Case
    {
        // Goes in front of maxLength, so it is empty or ends in a comma.
        const char* keys;
        std::string start;
        // Equal ends mean a plain caret, different ends a selection that the paste replaces.
        int selectFrom;
        int selectTo;
        std::string paste;
        std::string text;
    };
    const std::string twenty = letters(20);
    // 21 digits with 20 letters between them. The first 39 characters hold 20 digits and just fit
    // the digit filter; the whole string holds one digit too many.
    const std::string digits21 = "1a2b3c4d5e6f7g8h9i0j1k2l3m4n5o6p7q8r9s0t1";
    // The limit is 20 in these rows. "abc" leaves room for 17 letters, not 18. Replacing 5 to 10
    // of twenty letters leaves 15, so five new ones fit and six do not.
    const Case cases[] = {
        {"", "", 0, 0, twenty, twenty},
        {"", "", 0, 0, letters(21), ""},
        {"", "abc", 3, 3, letters(17), "abc" + letters(17)},
        {"", "abc", 3, 3, letters(18), "abc"},
        // A selection makes room for what replaces it.
        {"", twenty, 5, 10, "vwxyz", "abcdevwxyzklmnopqrst"},
        {"", twenty, 5, 10, "uvwxyz", twenty},
        {"filter = '0123456789',", "", 0, 0, digits21.substr(0, 39), "12345678901234567890"},
        {"filter = '0123456789',", "", 0, 0, digits21, ""},
        // A text set longer than the limit takes nothing more, not even nothing.
        {"", letters(25), 25, 25, "", letters(25)},
        {"filter = 'abcdefghijklmnopqrstuvwxy',", letters(25), 25, 25, "zzz", letters(25)},
        {"", "", 0, 0, letters(1000000), ""},
        {"", "", 0, 0, std::string(1000000, '\x01') + "ab", "ab"},
    };
    // The last rows paste a million characters, which a walk by index would take minutes over:
    // a fiftieth of one, read in one walk of its text, comes first, and stops the test if not.
    {
        LabelInput* probe = makeField("maxLength = '20', focused = true");
        // The font has no glyph for the control character, so only "ab" is kept and the long run
        // does not count towards the limit.
        m_platform->setClipboardBytes(std::string(20000, '\x01') + "ab");
        // The counter runs on over the whole process, so only its difference says anything about
        // this paste.
        const int64_t walked = utf8string::indexBytesWalked();
        ctrl('V');
        ASSERT_EQ(probe->getText(), "ab");
        // Reaching 20,000 characters by index would step over about 20,000² / 2, or 200 million,
        // bytes.
        ASSERT_LT(utf8string::indexBytesWalked() - walked, 20000) << "the paste is walked by index";
        // The probe stays in the tree; without focus it ignores the keys sent to the rows below.
        probe->setFocused(false);
    }
    for (const Case& c : cases) {
        LabelInput* field = makeField(c.keys + std::string(" maxLength = '20', focused = true"));
        // setText does not apply maxLength, which is how a row can start with 25 characters under
        // a limit of 20.
        field->setText(c.start);
        // The first call closes the selection on one end, and the second extends it to the other
        // and leaves it open.
        field->moveCaret(c.selectFrom, false, true);
        field->moveCaret(c.selectTo, true, false);
        const int before = changes();
        m_platform->setClipboardBytes(c.paste);
        ctrl('V');
        // In these rows a paste that is taken changes the text, so comparing the two texts tells
        // taken from refused.
        const bool taken = c.text != c.start;
        EXPECT_EQ(field->getText(), c.text) << c.paste.size() << " after " << c.start;
        EXPECT_EQ(changes(), before + (taken ? 1 : 0)) << c.paste.size() << " after " << c.start;
        if (!taken) {
            EXPECT_EQ(field->getSelectionStart(), c.selectFrom) << "a refused paste leaves the selection";
            EXPECT_EQ(field->getSelectionEnd(), c.selectTo);
        }
    }
}

TEST_F(LabelInputTest, ALongPasteIsReadOnlyUntilItIsKnownToBeTooLong)
{
    // Wraps the fixed font, so widths stay the same while glyph questions and measured code points
    // are counted.
    auto counting = std::make_shared<Testing::CountingFont>(font);
    LabelInput* field = makeField("maxLength = '20', focused = true");
    field->getLabel()->setFont(counting);
    // Every character has a glyph and asks once; then the paste is known to be too long.
    m_platform->setClipboardBytes(letters(100000));
    ctrl('V');
    EXPECT_EQ(field->getText(), "");
    // The 21st accepted character settles the answer. The bound of 26 leaves room for one question
    // per different letter, far below the 100,000 pasted.
    EXPECT_LE(counting->glyphQuestions, 26);
    EXPECT_LE(counting->codePointsWalked, 100) << "nothing long is measured";

    // Past the limit come code points that share the cache's slots, each a question of its
    // own were it read: none is.
    std::string tail;
    for (int i = 0; i < 20000; ++i)
        tail += utf8string::encodeCodePoint(0x100 + i % 128).bytes();
    // Set back to zero so that the first paste's questions do not count.
    counting->glyphQuestions = 0;
    // The 21 letters alone exceed the limit of 20, so the refusal is settled before the tail
    // begins.
    m_platform->setClipboardBytes(letters(21) + tail);
    ctrl('V');
    EXPECT_EQ(field->getText(), "");
    EXPECT_LE(counting->glyphQuestions, 21);
}

TEST_F(LabelInputTest, APasteOrASetTextIsFilteredInOneWalkOfItsText)
{
    // Without a length limit the whole text is kept; walked by index, every code point would
    // step over all the bytes before it.
    const std::string text = letters(5000);
    // Both routes filter the text but enter the field differently, so each is measured on a field
    // of its own.
    for (const bool paste : {true, false}) {
        LabelInput* field = makeField("focused = true");
        m_platform->setClipboardBytes(text);
        const int64_t before = utf8string::indexBytesWalked();
        if (paste)
            ctrl('V');
        else
            field->setText(text);
        EXPECT_EQ(field->getText(), text) << paste;
        // The bound is 100,000 bytes, while a walk by index over 5,000 characters would take about
        // 12.5 million. The slack leaves room for a few lookups by index.
        EXPECT_LT(utf8string::indexBytesWalked() - before, 20 * static_cast<int64_t>(text.size())) << paste;
        field->setFocused(false);
    }
}

TEST_F(LabelInputTest, TextCutToMaxWidthIsMeasuredAboutOnce)
{
    // Shortened one character at a time and measured anew each time, the text would be
    // measured about length² / 2 times over.
    const std::string text = letters(3000);
    // The masked run shows two mask characters per character, so it cuts a shown string twice as
    // long as the text.
    for (const char* keys : {"maxWidth = 45", "maxWidth = 45, password = true, passwordMask = '**'"}) {
        auto counting = std::make_shared<Testing::CountingFont>(font);
        LabelInput* field = makeField(keys);
        field->getLabel()->setFont(counting);
        // Zeroed after the font is swapped in, so only the measuring done by setText counts.
        counting->codePointsWalked = 0;
        field->setText(text);
        // Four plain characters are 40 wide and a fifth would make 50. With the double mask only
        // two characters fit.
        EXPECT_LE(field->getText().length(), 4) << keys;
        // The bound is 30,000 code points, against some 4.5 million when shortening one character
        // at a time.
        EXPECT_LT(counting->codePointsWalked, 10 * static_cast<int64_t>(text.size())) << keys;
    }
}

TEST_F(LabelInputTest, TextWiderThanMaxWidthKeepsTheLongestPrefixThatFitsMaskedOrNot)
{
    // Every character and mask character is 10 wide; a mask of several characters is cut off
    // whole with its character.
    struct Case
    {
        const char* keys;
        std::string text;
        std::string kept;
        std::string shown;
    };
    // Under 45, '**' takes 20 per character, so two fit. '***' takes 30, so one fits and a second
    // would need 60. With an empty mask nothing is shown and the width is 0, so the text stays
    // whole.
    const Case cases[] = {
        {"maxWidth = 45", "abcdefgh", "abcd", "abcd"},
        {"maxWidth = 5", "abcdefgh", "", ""},
        {"maxWidth = 45", letters(200000), "abcd", "abcd"},
        {"maxWidth = 45, password = true, passwordMask = '**'", "abcdefgh", "ab", "****"},
        {"maxWidth = 45, password = true, passwordMask = '***'", "abcdefgh", "a", "***"},
        {"maxWidth = 45, password = true, passwordMask = '***'", letters(200000), "a", "***"},
        {"maxWidth = 45, password = true, passwordMask = ''", "abcdefgh", "abcdefgh", ""},
    };
    for (const Case& c : cases) {
        LabelInput* field = makeField(c.keys);
        field->setText(c.text);
        EXPECT_EQ(field->getText(), c.kept) << c.keys << " " << c.text.size();
        EXPECT_EQ(field->getLabel()->getText(), c.shown) << c.keys << " " << c.text.size();
    }
}

TEST_F(LabelInputTest, AClickFindsTheNearestCaretPlaceOfTheMaskedText)
{
    // The mask makes a character's shown width differ from its own, so an index worked out from
    // the plain text would come out wrong.
    LabelInput* field = makeField("password = true, passwordMask = '**', text = 'abcd'");
    // Each character shows 20 wide; the places are at 0, 20, 40, 60 and 80 from the text's start.
    struct Case
    {
        float x;
        int index;
    };
    // 25 lies 5 from the place at 20 and 15 from the one at 40, so it gives 1. 30 lies midway and
    // goes to the later place. Points beyond either end give the first or the last index.
    const Case cases[] = {{-5.0f, 0}, {5.0f, 0}, {25.0f, 1}, {30.0f, 2}, {35.0f, 2}, {79.0f, 4}, {500.0f, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(field->indexAtPoint(100.0f + c.x, 105.0f), c.index) << c.x;
}

TEST_F(LabelInputTest, AFieldKeepsAPrefixExactlyAsWideAsItsMaxWidthSetOrTyped)
{
    // maxWidth is the measure of the kept prefix as shown, or one less: a prefix exactly as wide
    // as the field fits, and the same prefix set or typed ends the same.
    struct Case
    {
        const char* keys;
        std::string kept;
        std::string shown;
        std::size_t maskLength;
    };
    const Case cases[] = {
        {"", "abcd", "abcd", 1},
        {"password = true, passwordMask = '**',", "ab", "****", 2},
    };
    for (const Case& c : cases) {
        // The limit comes from the font's own measure of the shown string, so the test rests on
        // the rule and not on an assumed glyph width.
        const float wide = makeField(c.keys)->getLabel()->measureText(c.shown, Font::MetricRight, -1);
        ASSERT_GT(wide, 0.0f) << c.shown;
        // maxWidth is an integer; a fractional width could not be matched exactly.
        ASSERT_EQ(wide, static_cast<float>(static_cast<int>(wide))) << "a width maxWidth can name";
        // 0 makes the limit equal to the width, so the prefix stays. 1 makes it one unit too
        // narrow, so the last character goes.
        for (const std::size_t less : {0u, 1u}) {
            const std::string keys = c.keys + std::string(" maxWidth = ") +
                                     std::to_string(static_cast<int>(wide) - static_cast<int>(less));
            const std::string kept = c.kept.substr(0, c.kept.size() - less);
            LabelInput* set = makeField(keys);
            // The extra "xyz" makes sure there is something to cut in both rounds.
            set->setText(c.kept + "xyz");
            EXPECT_EQ(set->getText(), kept) << keys;
            // Dropping one character drops its whole mask: with '**' and one less, "****" becomes
            // "**".
            EXPECT_EQ(set->getLabel()->getText(), c.shown.substr(0, c.shown.size() - less * c.maskLength))
                << keys;

            LabelInput* typed = makeField(keys + ", focused = true");
            // Typed characters arrive one by one, so the surplus is refused one at a time instead
            // of cut, and must end at the same prefix.
            type((c.kept + "xyz").c_str());
            EXPECT_EQ(typed->getText(), kept) << keys;
        }
    }
}

TEST_F(LabelInputTest, AClickOrADragOnALongTextMeasuresItAboutOnceEach)
{
    // Measured afresh for each place up to the one clicked, a text would be measured as many
    // times as the place's index.
    const std::string text = letters(3000);
    auto counting = std::make_shared<Testing::CountingFont>(font);
    LabelInput* field = makeField("");
    // Swapped in before the text is set; the count is cleared after it, so that only the mouse
    // work is measured.
    field->getLabel()->setFont(counting);
    field->setText(text);
    counting->codePointsWalked = 0;
    press(xOf(25), 105.0f);
    frame();
    EXPECT_EQ(field->getCaret(), 25);
    // The bound is 12,000 code points; measuring from the start for each of the 25 places up to
    // the click would soon exceed it.
    EXPECT_LT(counting->codePointsWalked, 4 * static_cast<int64_t>(text.size())) << "the press";
    counting->codePointsWalked = 0;
    move(xOf(27), 105.0f);
    // The release lies past the last move and sets the final edge itself, so the selection runs
    // from 25 to 28, which is "zab".
    release(xOf(28), 105.0f);
    frame();
    EXPECT_EQ(selected(*field), "zab");
    // Twice the bound of the press, because the move and the release both look for an index.
    EXPECT_LT(counting->codePointsWalked, 8 * static_cast<int64_t>(text.size())) << "the drag";
}

TEST_F(LabelInputTest, TextWiderThanMaxWidthIsCutWithOneChangeAndTypingPastItIsRefused)
{
    LabelInput* field = makeField("maxWidth = 45, focused = true");
    // Without a described text nothing has changed yet.
    ASSERT_EQ(changes(), 0);
    field->setText("abcdefgh");
    EXPECT_EQ(field->getText(), "abcd") << "the longest prefix 45 wide holds";
    EXPECT_EQ(field->getLabel()->getText(), "abcd");
    // The cut happens before the text is stored, so scripts hear of "abcd" once and never of the
    // full text.
    EXPECT_EQ(changes(), 1);

    // A fifth character would make the text 50 wide, so it is refused wherever the caret stands.
    type("x");
    EXPECT_EQ(field->getText(), "abcd");
    EXPECT_EQ(changes(), 1);
}

TEST_F(LabelInputTest, BackspaceAtTheStartAndDeleteAtTheEndChangeNothing)
{
    LabelInput* field = makeField("text = 'abc', focused = true");
    const int before = changes();
    // Puts the caret at 0, where there is nothing before it for Backspace to remove.
    stroke(KeyHome);
    stroke(KeyBackspace);
    EXPECT_EQ(field->getText(), "abc");
    EXPECT_EQ(field->getCaret(), 0);
    stroke(KeyEnd);
    stroke(KeyDelete);
    EXPECT_EQ(field->getText(), "abc");
    // An edit that removes nothing must not call textChanged.
    EXPECT_EQ(changes(), before);

    // The caret is still at the end from the End key above, so this removes the "c".
    stroke(KeyBackspace);
    EXPECT_EQ(field->getText(), "ab");
    stroke(KeyHome);
    stroke(KeyDelete);
    EXPECT_EQ(field->getText(), "b");
    EXPECT_EQ(field->getCaret(), 0);
    // Two characters were really removed, so exactly two calls were added.
    EXPECT_EQ(changes(), before + 2);
}

TEST_F(LabelInputTest, ShiftArrowsGrowTheSelectionFromTheCaretAndShrinkIt)
{
    LabelInput* field = makeField("text = 'abcdefgh', focused = true");
    // Closes the selection on 2, which becomes the edge that stays fixed.
    field->moveCaret(2, false, true);
    hold(KeyShift, true);
    for (int i = 0; i < 3; ++i)
        stroke(KeyRight);
    EXPECT_EQ(field->getSelectionStart(), 2);
    EXPECT_EQ(field->getSelectionEnd(), 5);
    EXPECT_EQ(field->getCaret(), 5);
    // Left moves the edge at the caret from 5 back to 4, so the selection shrinks instead of
    // growing at the other side.
    stroke(KeyLeft);
    EXPECT_EQ(field->getSelectionStart(), 2);
    EXPECT_EQ(field->getSelectionEnd(), 4);
    // Offsets are in the label's space: two characters of 10 give 20, and four give 40.
    EXPECT_FLOAT_EQ(field->getSelectionStartX(), 20.0f);
    EXPECT_FLOAT_EQ(field->getSelectionEndX(), 40.0f);

    // Shift+Home from there takes the selection to the start, Shift+End to the end.
    stroke(KeyHome);
    // The caret's edge goes from 4 to 0, past the fixed edge at 2, and the selection comes out as
    // 0 to 2 with its ends in order.
    EXPECT_EQ(selected(*field), "ab");
    hold(KeyShift, false);
    stroke(KeyEnd);
    EXPECT_EQ(field->getCaret(), 8);
    EXPECT_EQ(selected(*field), "") << "without Shift the selection closes";
}

TEST_F(LabelInputTest, DoubleClickSelectsTheWordWithAFollowingBlankButNoFullStop)
{
    struct Case
    {
        const char* text;
        const char* word;
    };
    // A full stop ends the word and stays outside it, while a single following blank is taken
    // along. The last row has no separator, so the word ends with the text.
    const Case cases[] = {{"one two.three", "two"}, {"one two three", "two "}, {"one", "one"}};
    for (const Case& c : cases) {
        LabelInput* field = makeField(std::string("text = '") + c.text + "'");
        // Index 5 lies inside the second word of the longer texts; "one" is too short for it, so 1
        // is used.
        const int index = utf8string(c.text).length() > 3 ? 5 : 1;
        doubleClick(xOf(index), 105.0f);
        EXPECT_TRUE(field->isFocused()) << c.text;
        EXPECT_TRUE(field->isWordSelected()) << c.text;
        EXPECT_EQ(selected(*field), c.word) << c.text;
        // The caret goes to the word's end, so typing or Shift with an arrow goes on from there.
        EXPECT_EQ(field->getCaret(), field->getSelectionEnd()) << c.text;
    }
}

TEST_F(LabelInputTest, DraggingSelectsFromThePressToTheRelease)
{
    LabelInput* field = makeField("text = 'abcdefgh'");
    // The press closes the selection on index 1, the edge the drag then extends from.
    press(xOf(1), 105.0f);
    move(xOf(4), 105.0f);
    // Released one place beyond the last move, to show that the release itself sets the final
    // edge: 1 to 5 is "bcde".
    release(xOf(5), 105.0f);
    frame();
    EXPECT_EQ(selected(*field), "bcde");
    EXPECT_FALSE(field->isMouseSelecting());
    move(xOf(7), 105.0f);
    frame();
    EXPECT_EQ(selected(*field), "bcde") << "moves after the release select nothing";
}

TEST_F(LabelInputTest, CopyAndCutWithoutASelectionTakeTheWholeTextButNeverAPassword)
{
    LabelInput* field = makeField("text = 'hello', focused = true");
    // Nothing is selected, so the whole text is copied.
    ctrl('C');
    EXPECT_EQ(clipboard(), "hello");
    EXPECT_EQ(field->getText(), "hello");
    // Emptied so that the next check can only pass if the cut wrote the clipboard itself.
    m_platform->setClipboardBytes(std::nullopt);
    ctrl('X');
    EXPECT_EQ(clipboard(), "hello");
    EXPECT_EQ(field->getText(), "");

    LabelInput* secret = makeField("text = 'hidden', password = true, focused = true", "g", 200.0f);
    // A known content that must survive; an empty clipboard would not show whether something had
    // been written.
    m_platform->setClipboardBytes(std::string("before"));
    ctrl('C');
    ctrl('X');
    EXPECT_EQ(clipboard(), "before");
    EXPECT_EQ(secret->getText(), "") << "cutting a password still deletes it";
}

TEST_F(LabelInputTest, CtrlASelectsAllAndTypingReplacesTheSelection)
{
    LabelInput* field = makeField("text = 'abc', focused = true");
    // Moved to the start first, so the caret found at 3 below must have come from Ctrl+A.
    field->moveCaret(0, false, true);
    ctrl('A');
    EXPECT_EQ(selected(*field), "abc");
    EXPECT_EQ(field->getCaret(), 3);
    type("z");
    EXPECT_EQ(field->getText(), "z");
    // The three selected characters are gone and the caret stands after the one that replaced
    // them.
    EXPECT_EQ(field->getCaret(), 1);
}

TEST_F(LabelInputTest, LosingFocusPutsTheCaretAtTheEndAndSendsAMessageOnEveryCall)
{
    LabelInput* field = makeField("text = 'abcdef'");
    // Drops the messages sent while the field was made, so the list below starts with the press.
    recorder->messages.clear();
    press(xOf(2), 105.0f);
    move(xOf(4), 105.0f);
    release(xOf(4), 105.0f);
    frame();
    ASSERT_TRUE(field->isFocused());
    ASSERT_EQ(selected(*field), "cd");

    // The press outside takes the focus away. Its release finds the field unfocused and sends
    // nothing more.
    click(600.0f, 400.0f);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(field->getCaret(), 6);
    // Both edges sit at the end, so the "cd" selected before is given up along with the focus.
    EXPECT_EQ(field->getSelectionStart(), 6);
    EXPECT_EQ(field->getSelectionEnd(), 6);

    // The field is already unfocused here, and the last call below finds it already focused. Both
    // still send their message.
    field->setFocused(false);
    field->setFocused(true);
    field->setFocused(true);
    // In order: the press, the click outside, then the three direct calls.
    EXPECT_EQ(recorder->ids(), (std::vector<int>{1825, 1826, 1826, 1825, 1825}));
    // The messages carry the field itself, so a listener can tell which one gained or lost the
    // focus.
    for (const Message& message : recorder->messages) {
        const auto* data = message.getDataAs<TemplateMessageData<LabelInput*>>();
        ASSERT_TRUE(data);
        EXPECT_EQ(data->value, field);
    }
}

TEST_F(LabelInputTest, ReturnEscapeAndTabActOnReleaseOnlyWhileFocused)
{
    struct Case
    {
        int key;
        const char* callback;
    };
    const Case cases[] = {{KeyReturn, "return"}, {KeyEscape, "escape"}, {KeyTab, "tab"}};
    for (const Case& c : cases) {
        // Cleared so that a row sees only its own callback.
        run("events = {}");
        LabelInput* field = makeField("text = 'abc', focused = true");
        keyDown(c.key);
        EXPECT_TRUE(callbacks().empty()) << c.callback << ": not on the press";
        EXPECT_TRUE(field->isFocused());
        keyUp(c.key);
        EXPECT_EQ(callbacks(), std::vector<std::string>{c.callback});
        EXPECT_FALSE(field->isFocused()) << c.callback << ": focus goes before the callback";

        // Called directly because the return value is what counts here, and the input handler does
        // not hand it back.
        KeyboardMessageData key;
        key.keyCode = c.key;
        EXPECT_FALSE(field->onKeyUp(&key)) << c.callback << ": not consumed without focus";
        // Still the one callback from before, so the unfocused key-up fired nothing.
        EXPECT_EQ(callbacks().size(), 1u);
    }
}

TEST_F(LabelInputTest, APasswordShowsOneBulletPerCharacterAndTheCaretFollowsTheMask)
{
    // Images are registered as name and section joined by a colon, which the description gives as
    // two keys.
    addImage("caret:ui", 2, 14);
    LabelInput* field = makeField("password = true, focused = true, cursorImage = 'caret', section = 'ui'");
    type("abc");
    EXPECT_EQ(field->getText(), "abc");
    EXPECT_EQ(field->getLabel()->getText(), kBullet + kBullet + kBullet);
    ASSERT_TRUE(field->getCaretSprite());
    // Three bullets, each 10 wide, stand before the caret.
    EXPECT_FLOAT_EQ(field->getCaretSprite()->getX(), 30.0f);

    field->setPasswordMask("**");
    // The caret was at 3 and is brought back to 2, the new text's end. Two characters of two mask
    // characters each put it at 40.
    field->setText("xy");
    EXPECT_EQ(field->getLabel()->getText(), "****");
    EXPECT_FLOAT_EQ(field->getCaretSprite()->getX(), 40.0f) << "two mask characters per character";
    field->setPassword(false);
    // Unmasking moves the caret sprite at once: the same index 2 now has only 20 of text before
    // it.
    EXPECT_FLOAT_EQ(field->getCaretSprite()->getX(), 20.0f);
}

TEST_F(LabelInputTest, ADescribedTextIsKeptAsGivenAndOnlyMaskedFromTheFirstFrame)
{
    // The filter and the width limit come after "text" in a description: they rule the next
    // edit (a refused character changes nothing; an accepted one filters the whole text), not
    // the described text. A password is masked at once all the same.
    struct Case
    {
        const char* keys;
        const char* text;
        utf8string shown;
        const char* afterTypingX;
    };
    // The typed x is accepted in the first row and refused by the filter in the second. In the
    // third it would make the text wider still, so it is refused whole. In the last it is
    // accepted, and the letter a is filtered out along with the edit.
    const Case cases[] = {
        {"text = 'secret', password = true", "secret",
         kBullet + kBullet + kBullet + kBullet + kBullet + kBullet, "secretx"},
        {"text = 'a1b2', filter = '0123456789'", "a1b2", "a1b2", "a1b2"},
        {"text = 'abcdefgh', maxWidth = 45", "abcdefgh", "abcdefgh", "abcdefgh"},
        {"text = 'a1b2', filter = '0123456789x', password = true", "a1b2", kBullet + kBullet + kBullet + kBullet,
         "12x"},
    };
    for (const Case& c : cases) {
        run("changes = 0");
        LabelInput* field = makeField(std::string(c.keys) + ", focused = true");
        EXPECT_EQ(field->getText(), c.text) << c.keys;
        EXPECT_EQ(field->getLabel()->getText(), c.shown) << c.keys;
        // The description applies its text a second time at the end, yet the stored text changes
        // only once, so scripts hear one call.
        EXPECT_EQ(eval("changes").toNumber(), 1) << c.keys << ": one change, one call";
        // The described text left the caret at the start, and the expected results have the x at
        // the end.
        stroke(KeyEnd);
        type("x");
        EXPECT_EQ(field->getText(), c.afterTypingX) << c.keys;
        field->setFocused(false);
        // Taken out of the tree so that the next row's keys reach only its own field.
        run("f:removeFromParent()");
        frame();
    }
}

TEST_F(LabelInputTest, AHeldKeyDoesNotActAfterTheFocusMovedAway)
{
    LabelInput* first = makeField("text = 'abcdef'");
    // Placed at y 200, clear of the first field, so a click lands in only one of them.
    LabelInput* second = makeField("text = 'uvwxyz'", "g", 200.0f);
    click(xOf(3), 105.0f);
    ASSERT_TRUE(first->isFocused());
    // No key-up follows, so Left stays held in the first field while the focus moves on.
    keyDown(KeyLeft);
    EXPECT_EQ(first->getCaret(), 2);

    // The Left key is still down when the other field takes the focus.
    click(xOf(1), 205.0f);
    ASSERT_TRUE(second->isFocused());
    // Losing the focus moved the caret to the end; a step by a leftover Left would show as 5.
    EXPECT_EQ(first->getCaret(), 6);
    EXPECT_FALSE(first->isHeld(KeyLeft));
    // A key-down that is not an editing key still makes a field act on its held keys, so these two
    // would reveal a flag left set.
    keyDown(0, 'Q');
    keyDown(KeyShift);
    EXPECT_EQ(first->getCaret(), 6) << "an unfocused field moves no caret";
    EXPECT_EQ(second->getCaret(), 1);

    // A Backspace held while the field is hidden deletes nothing once it shows again.
    keyDown(KeyBackspace);
    EXPECT_EQ(second->getText(), "vwxyz");
    second->setVisible(false);
    frame();
    // Hiding resets the field's input state, which drops the held Backspace without a key-up.
    EXPECT_FALSE(second->isHeld(KeyBackspace));
    second->setVisible(true);
    // This would delete again if the flag had survived being hidden.
    keyDown(KeyShift);
    EXPECT_EQ(second->getText(), "vwxyz");
}

TEST_F(LabelInputTest, TheTextCursorIsWantedOverTheFieldAndWhileDragging)
{
    LabelInput* field = makeField("text = 'abc'");
    move(150.0f, 105.0f);
    frame();
    // Hovering is enough for the request; the field has no focus yet.
    EXPECT_EQ(window->getCursorRequestCount(LabelInput::kTextCursorType), 1);
    move(600.0f, 400.0f);
    frame();
    EXPECT_EQ(window->getCursorRequestCount(LabelInput::kTextCursorType), 0);

    press(150.0f, 105.0f);
    // The pointer leaves the field with the button down, so only the running drag keeps the
    // request.
    move(600.0f, 400.0f);
    frame();
    EXPECT_EQ(window->getCursorRequestCount(LabelInput::kTextCursorType), 1) << "dragging a selection";
    release(600.0f, 400.0f);
    // The release leaves the request as it is; the next move looks again and gives it back, since
    // the drag is over and the pointer is outside.
    move(600.0f, 401.0f);
    frame();
    EXPECT_EQ(window->getCursorRequestCount(LabelInput::kTextCursorType), 0);
    EXPECT_TRUE(field->isFocused()) << "a release after a drag keeps the focus";

    // The pointer stays over the field, so the request goes because of Escape and not because of a
    // move.
    move(150.0f, 105.0f);
    stroke(KeyEscape);
    EXPECT_EQ(window->getCursorRequestCount(LabelInput::kTextCursorType), 0) << "Escape gives it back";
}

TEST_F(LabelInputTest, TheCaretShowsForDurationOnAndHidesForDurationOffWhileFocused)
{
    addImage("caret:ui", 2, 14);
    LabelInput* field =
        makeField("cursorImage = 'caret', section = 'ui', durationOn = 300, durationOff = 200, text = 'ab'");
    // Held by the test, so the same sprite can be watched through the changes below.
    const SmartPtr<Sprite> caret = field->getCaretSprite();
    ASSERT_TRUE(caret);
    EXPECT_FALSE(caret->isVisible()) << "not focused";
    // As the last child it draws over the label's text.
    EXPECT_EQ(field->getLastChild(), caret.get());
    EXPECT_FLOAT_EQ(caret->getX(), 0.0f) << "a described text leaves the caret at the start";

    field->setFocused(true);
    EXPECT_TRUE(caret->isVisible());
    // Shown from the start for 300 ms, hidden for 200 ms, sampled every 50 ms.
    m_runner->setStep(50);
    std::string pattern;
    for (int i = 0; i < 21; ++i) {
        frame();
        pattern += caret->getAlpha() > 0.5f ? '1' : '0';
    }
    // The first sample falls 50 ms in, so the first shown run has five samples. Later runs have
    // six for 300 ms and four for 200 ms.
    EXPECT_EQ(pattern, "111110000111111000011");

    // New times take effect with the next phase; both 0 leave the caret shown for good.
    field->setBlinkDurations(100, 100);
    pattern.clear();
    for (int i = 0; i < 9; ++i) {
        frame();
        pattern += caret->getAlpha() > 0.5f ? '1' : '0';
    }
    // The last phase began two samples earlier with 300 ms to run, so four shown samples remain.
    // After it the phases take 100 ms, two samples each.
    EXPECT_EQ(pattern, "111100110");
    field->setBlinkDurations(0, 0);
    EXPECT_FALSE(field->getBlink());
    // Ending the blink must also restore the alpha, or a caret caught in its hidden phase would
    // stay invisible.
    EXPECT_EQ(caret->getAlpha(), 1.0f);
    m_runner->runFor(1000);
    EXPECT_EQ(caret->getAlpha(), 1.0f);

    // Here durationOn is 0 from the description and durationOff is not given, and again no blink
    // is made.
    LabelInput* steady =
        makeField("cursorImage = 'caret', section = 'ui', durationOn = 0, focused = true", "g", 200.0f);
    ASSERT_TRUE(steady->getCaretSprite());
    EXPECT_FALSE(steady->getBlink());
    m_runner->runFor(500);
    EXPECT_EQ(steady->getCaretSprite()->getAlpha(), 1.0f);
    EXPECT_TRUE(steady->getCaretSprite()->isVisible());
}

TEST_F(LabelInputTest, TheSelectionIsOutlinedAndFilledBehindTheTextInTheLabelsSpace)
{
    LabelInput* field =
        makeField("text = 'abcdef', focused = true, topOffset = 1, bottomOffset = 2,"
                  " leftOffset = 3, rightOffset = 4, selectionColor = { r = 0, g = 0, b = 1 },"
                  " selectionAlpha = 0.25");
    // Selects 1 to 3, touching neither end of the text, so only the upper and lower insets apply.
    field->moveCaret(1, false, true);
    field->moveCaret(3, true, false);
    // Draws pile up from frame to frame, so they are cleared to leave only those of the next one.
    m_runner->renderer().draws.clear();
    frame();
    std::vector<DrawEntry> fills = Testing::drawnEntries(m_runner->renderer(), Testing::Drawn::Fills);
    ASSERT_EQ(fills.size(), 1u);
    Testing::DrawnSpan span = Testing::spanOf(m_runner->renderer(), fills[0]);
    // The label starts at the field's x of 100, so indices 1 and 3 fall at 110 and 130.
    EXPECT_FLOAT_EQ(span.minX, 110.0f);
    EXPECT_FLOAT_EQ(span.maxX, 130.0f);
    // The top inset of 1 is added to the label's y of 100, and the bottom inset of 2 is taken from
    // 112.
    EXPECT_FLOAT_EQ(span.minY, 101.0f);
    EXPECT_FLOAT_EQ(span.maxY, 110.0f) << "the text's 12 less the insets above and below";
    // Alpha comes first: 0.25 of 255 rounds to 64, which is 0x40, followed by no red, no green and
    // full blue.
    EXPECT_EQ(span.color, 0x400000FFu);
    const std::vector<DrawEntry> lines = Testing::drawnEntries(m_runner->renderer(), Testing::Drawn::Lines);
    ASSERT_EQ(lines.size(), 1u);
    // The outline keeps its own colour and alpha, untouched by the selection's.
    EXPECT_EQ(Testing::spanOf(m_runner->renderer(), lines[0]).color, 0xFF000000u);

    // A selection from the start and to the end loses the side insets.
    ctrl('A');
    m_runner->renderer().draws.clear();
    frame();
    fills = Testing::drawnEntries(m_runner->renderer(), Testing::Drawn::Fills);
    ASSERT_EQ(fills.size(), 1u);
    span = Testing::spanOf(m_runner->renderer(), fills[0]);
    // The text runs from 100 to 160; the left inset of 3 and the right inset of 4 leave 103 to
    // 156.
    EXPECT_FLOAT_EQ(span.minX, 103.0f);
    EXPECT_FLOAT_EQ(span.maxX, 156.0f);

    // Closing the selection must remove the outline as well as the fill.
    field->moveCaret(2, false, true);
    m_runner->renderer().draws.clear();
    frame();
    EXPECT_TRUE(Testing::drawnEntries(m_runner->renderer(), Testing::Drawn::Fills).empty());
    EXPECT_TRUE(Testing::drawnEntries(m_runner->renderer(), Testing::Drawn::Lines).empty());
}

TEST_F(LabelInputTest, AFieldWithoutALabelKeepsItsTextAndShowsNothing)
{
    // Written out instead of using makeField, which always describes a label. A maxWidth of 5
    // would leave nothing of the text if it could be measured.
    run("f = gameTree:newChild({ class = 'LabelInput', x = 100, y = 100, width = 300, height = 20,"
        " text = 'abc', maxWidth = 5, focused = true })");
    auto* field = dynamic_cast<LabelInput*>(eval("f").toCppObject());
    ASSERT_TRUE(field);
    EXPECT_FALSE(field->getLabel());
    EXPECT_EQ(field->getText(), "abc") << "nothing measures, so nothing is cut";
    stroke(KeyEnd);
    // Without a font only the filter decides, and none is set, so the character is taken.
    type("d");
    ctrl('A');
    frame();
    EXPECT_EQ(field->getText(), "abcd");
    EXPECT_EQ(selected(*field), "abcd");
    // Without a font the caret places all measure 0, so no point can be nearer to a later index.
    EXPECT_EQ(field->indexAtPoint(150.0f, 105.0f), 0);
    // The text is selected, but without a label there is no space to draw the rectangle in.
    EXPECT_TRUE(Testing::drawnEntries(m_runner->renderer(), Testing::Drawn::Fills).empty());
}

TEST_F(LabelInputTest, ResetDropsTheChildrenAndTheBlinkAndSetsEveryFieldBack)
{
    addImage("caret:ui", 2, 14);
    LabelInput* field =
        makeField("text = 'abc', filter = 'abc', password = true, maxLength = '4', maxWidth = 90,"
                  " cursorImage = 'caret', section = 'ui', caption = { class = 'Label' },"
                  " keyboard = 'email', focused = true");
    EXPECT_EQ(field->getKeyboard(), 7);
    // Held by the test, since reset() drops the field's own references and these must still be
    // asked afterwards.
    const SmartPtr<Label> label = field->getLabel();
    const SmartPtr<Label> caption = field->getCaption();
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->getParent(), field);
    run("f:setup({ cursorImage = 'missing', section = 'ui' })");
    EXPECT_FALSE(field->getCaretSprite()) << "a name without an image takes the caret away";
    // A second setup without a text key leaves the stored text alone.
    EXPECT_EQ(field->getText(), "abc");
    field->reset();
    EXPECT_TRUE(label->isObsolete());
    EXPECT_TRUE(caption->isObsolete());
    EXPECT_FALSE(field->getCaretSprite());
    EXPECT_FALSE(field->getBlink());
    EXPECT_EQ(field->getText(), "");
    EXPECT_EQ(field->getFilter(), "");
    EXPECT_FALSE(field->isPassword());
    // The mask goes back to the bullet and not to an empty string, which would show nothing for a
    // password.
    EXPECT_EQ(field->getPasswordMask(), kBullet);
    EXPECT_EQ(field->getMaxLength(), -1);
    EXPECT_EQ(field->getMaxWidth(), -1);
    // A reset leaves both times at 0, unlike a newly made field, which starts with 500 and 500.
    EXPECT_EQ(field->getDurationOn(), 0);
    EXPECT_EQ(field->getDurationOff(), 0);
    EXPECT_EQ(field->getKeyboard(), 0);
    EXPECT_EQ(field->getSelectionColor(), Color(0.5f, 1.0f, 0.0f, 1.0f));
}

} // namespace
} // namespace Ovra
