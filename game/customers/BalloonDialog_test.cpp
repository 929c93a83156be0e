// Tests of the balloon dialog in a scene stepped 10 ms at a time, with generated balloon art
// (8 × 8 pieces, a 12 × 16 tip) and a label in a fixed-advance font: every character and
// space 10 units wide, so a word of nine letters and its space take 100 units and the lines
// of a text are known for any width. One test uses the bundled font.
#include "customers/BalloonDialog.h"

#include "actors/Customer.h"
#include "actors/LuaTask.h"
#include "actors/StationaryCharacter.h"
#include "core/DebugLog.h"
#include "customers/CustomerGroup.h"
#include "kitchen/Counter.h"
#include "kitchen/Hero.h"
#include "kitchen/Tray.h"
#include "modifiers/ModifierGroup.h"
#include "objects/Object.h"
#include "objects/TaskSystem.h"
#include "objects/TasksAnimation.h"
#include "testing/PlayerTesting.h"
#include "testing/SceneTestSupport.h"
#include "testing/TestFonts.h"
#include "widgets/Label.h"
#include "world/Area.h"
#include "world/Grid.h"
#include "world/Room.h"
#include "world/View.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Cuv {
namespace {

using Ovra::LuaVar;
using Ovra::SmartPtr;
using Ovra::utf8string;

// n words of nine letters, one space apart.
std::string words(int n)
{
    std::string text;
    // The space goes before a word, not after it, so the text has no trailing space to widen a
    // line. words(2) gives nine a's, a space and nine b's: 19 characters, 190 units wide. After 26
    // words the letters start again at 'a'.
    for (int i = 0; i < n; ++i)
        text += (i ? " " : "") + std::string(9, static_cast<char>('a' + i % 26));
    return text;
}

// Gives each test a running player app, a scene, the balloon art and a table of texts. Tests build
// a balloon with make(), drive it through Lua or directly, then read back its label, frame and
// tip.
class BalloonDialogTest : public Ovra::Testing::SceneFixture
{
protected:
    void SetUp() override
    {
        // The application first: it takes over the hosts, which the fixture then sets for itself.
        app = std::make_unique<Testing::ScopedPlayerApp>();
        SceneFixture::SetUp();
        m_runner->setStep(10);
        run("a = qvf.createScene({ class = 'Scene', name = 'a' }); qvf.gotoScene(a)");
        m_runner->frame();
        // Both registrations are needed by make(): the factory turns class = 'BalloonDialog' in a
        // description into the C++ object, and the Lua class gives that object the properties and
        // methods the scripts use.
        m_factory->registerFactory("BalloonDialog", std::make_shared<BalloonDialog::_Factory>());
        BalloonDialog::registerLuaClass(m_state.get());
        useWindow(1024, 768);
        const char* pieces[] = {"balloon_topleft",    "balloon_top",    "balloon_topright",
                                "balloon_left",       "balloon_middle", "balloon_right",
                                "balloon_bottomleft", "balloon_bottom", "balloon_bottomright"};
        for (const char* piece : pieces)
            addPiece(piece, 8, 8);
        addPiece("balloon_pointer1", 12, 16);
        // SOUP_garlic is the variant of SOUP for the choice "garlic". Assigning nil to SOUP_none
        // in a Lua constructor stores nothing, so that variant is as absent as one not listed.
        run("texts = { SHORT = 'short', TWO = '" + words(2) + "', FOUR = '" + words(4) + "', EIGHT = '" +
            words(8) + "', TWENTY = '" + words(20) +
            "', SOUP = 'soup', SOUP_garlic = 'garlic soup', SOUP_none = nil }\n"
            "additionalMessageBalloonScale = 1");
        app->useTextsOf(m_state.get());
    }
    void TearDown() override
    {
        // The globals go while the Lua state still exists, which drops the scripts' hold on the
        // balloon in b. The app goes last, the reverse of SetUp.
        run("texts = nil; additionalMessageBalloonScale = nil; b = nil; owner = nil");
        SceneFixture::TearDown();
        app.reset();
    }

    void addPiece(const std::string& name, int w, int h)
    {
        addImage(name, w, h);
        // The same image is entered under a second key with the scene suffix, so a lookup by
        // either name gets the same picture.
        images[name + ":gamescene"] = images[name];
    }

    // A balloon from the description's body under the game tree, kept in the global b, its
    // label (when it has one) in the fixed-advance font.
    BalloonDialog* make(const std::string& body,
                        const char* label = "{ class = 'Label', name = 'message', wrapStyle = 'word', "
                                            "maxWidth = 200 }")
    {
        // An empty body leaves a trailing comma in the table, which Lua accepts. A null label
        // gives an empty children list, for the test of a balloon without a message label.
        run("b = gameTree:newChild({ class = 'BalloonDialog', name = 'talk', children = { " +
            std::string(label ? label : "") + " }, " + body + " })");
        auto* balloon = dynamic_cast<BalloonDialog*>(eval("b").toCppObject());
        // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function that
        // returns void. A failed cast is therefore returned as null.
        EXPECT_TRUE(balloon) << body;
        // The description's text is already set when the font changes, so tests that depend on
        // line widths lay the balloon out afterwards, by layout or by onShow and setPosition.
        if (balloon && balloon->getMessageLabel())
            balloon->getMessageLabel()->setFont(Ovra::Testing::makeFixedAdvanceFont());
        return balloon;
    }
    void run(const std::string& code) { SceneFixture::run(code.c_str()); }

    // A pointer rather than a plain member, so that SetUp can create the app before the base
    // fixture starts and TearDown can destroy it after the base fixture ends.
    std::unique_ptr<Testing::ScopedPlayerApp> app;
};

// Checks how names in a description become numbers and which values stand when a key is missing or
// has no effect.
TEST_F(BalloonDialogTest, DescriptionKeysAndTheirDefaults)
{
    struct Case
    {
        const char* body;
        bool doPopIn;
        int tipSide;
        int tipType;
    };
    // The second row is the surprising one: doPopIn = false in a description still gives true. In
    // the fourth, 'middle' and 'arrow' give 0 and 1, the same as leaving both keys out.
    const Case cases[] = {
        {"", true, 0, 1},
        {"doPopIn = false", true, 0, 1},
        {"doPopIn = true, tipSide = 'right', tipType = 'bubble'", true, 2, 4},
        {"tipSide = 'middle', tipType = 'arrow'", true, 0, 1},
        {"tipSide = 'left', tipType = 'none'", true, 1, 0},
        {"tipType = 'custom', customTip = 'star'", true, 0, 5},
    };
    for (const Case& c : cases) {
        BalloonDialog* b = make(c.body);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->getDoPopIn(), c.doPopIn) << c.body;
        EXPECT_EQ(b->getTipSide(), c.tipSide) << c.body;
        EXPECT_EQ(b->getTipType(), c.tipType) << c.body;
        EXPECT_TRUE(b->selfInputActive && b->childrenInputActive && !b->modal);
        EXPECT_TRUE(b->isInputListener());
        b->setObsolete(true);
    }
    // The custom tip's name is kept even when tipType does not ask for a custom tip.
    EXPECT_EQ(make("customTip = 'star'")->getCustomTip(), utf8string("star"));
    // Only the property turns the pop-in off.
    run("b.doPopIn = false");
    EXPECT_FALSE(eval("b.doPopIn").toBool());
    // Paddings and limits go through the table to the properties.
    BalloonDialog* padded = make("topPadding = 7, sidePadding = 5, maxLineCount = 3, doPopOut = false");
    EXPECT_EQ(padded->getTopPadding(), 7.0f);
    EXPECT_EQ(padded->getSidePadding(), 5.0f);
    EXPECT_EQ(padded->getMaxLineCount(), 3);
    // Unlike doPopIn, doPopOut = false in the description does take effect.
    EXPECT_FALSE(padded->getDoPopOut());
}

// Covers description keys that are more than plain numbers: a callback given as source text, one
// that is not callable, a replacement contents node and a text looked up by id.
TEST_F(BalloonDialogTest, CallbacksContentAndTextFromTheDescription)
{
    BalloonDialog* b =
        make("choiceId = 'starter', onShowEnd = 'function(self) shown = true end', onHide = 42, "
             "content = { class = 'Sprite', name = 'icons', children = { { class = 'Sprite', width = 30, "
             "height = 20 } } }, textId = 'SHORT'");
    // rawget reads the balloon's own table without falling back to the class. A plain b.onShowEnd
    // would find the bound class method even if the description's text had been dropped.
    EXPECT_TRUE(eval("type(rawget(b, 'onShowEnd')) == 'function'").toBool()) << "text evaluated";
    // The number 42 must not be stored, or it would hide the class's onHide and a later b:onHide()
    // would try to call a number.
    EXPECT_TRUE(eval("rawget(b, 'onHide') == nil").toBool()) << "not callable: ignored";
    EXPECT_EQ(eval("b.choiceId").toString(), utf8string("starter"));
    ASSERT_TRUE(b->getContents());
    EXPECT_EQ(b->getContents()->getName(), utf8string("icons"));
    EXPECT_EQ(b->getContents()->getParent(), b);
    EXPECT_EQ(b->findChild("Balloon dialog: Icons node", false), nullptr) << "the old contents are obsolete";
    EXPECT_EQ(dynamic_cast<Ovra::GameNode*>(eval("b.contents").toCppObject()), b->getContents());
    EXPECT_EQ(b->getMessageLabel()->getText(), utf8string("short"));
}

// The variant's key is the text id, an underscore and the player's selection for choiceId: SOUP
// with garlic looks up SOUP_garlic. When no such text exists, the plain SOUP is used.
TEST_F(BalloonDialogTest, ChoiceVariantOnlyWhenTheSelectionHasAText)
{
    struct Case
    {
        const char* selection;
        const char* choiceId;
        const char* text;
    };
    // Selections for "none" and "leek" find no variant and fall back to "soup". A choiceId that is
    // nil or a number gives the plain text too, although garlic is selected by then.
    const Case cases[] = {
        {"garlic", "'starter'", "garlic soup"}, {"", "'other'", "soup"},   {"none", "'starter'", "soup"},
        {"leek", "'starter'", "soup"},          {"garlic", "nil", "soup"}, {"garlic", "7", "soup"},
    };
    for (const Case& c : cases) {
        // A blank selection leaves the player as the previous row left it: in the second row
        // "starter" still holds garlic, and the plain text comes from asking for 'other'.
        if (*c.selection)
            app->player->selectUpgrade("starter", c.selection, false);
        BalloonDialog* b = make(std::string("choiceId = ") + c.choiceId + ", textId = 'SOUP'");
        EXPECT_EQ(b->getMessageLabel()->getText(), utf8string(c.text)) << c.selection << " " << c.choiceId;
        b->setObsolete(true);
    }
    // Without a player the plain text.
    app->player->selectUpgrade("starter", "garlic", false);
    app->dropPlayer();
    EXPECT_EQ(make("choiceId = 'starter', textId = 'SOUP'")->getMessageLabel()->getText(),
              utf8string("soup"));
}

// Two bad ids are set in a row, and they differ: the unknown name opens a message box, while the
// blank id opens none. Neither touches the text already shown.
TEST_F(BalloonDialogTest, AnUnknownTextIdIsShownInAMessageBoxAndKeepsTheLabel)
{
    BalloonDialog* b = make("textId = 'SHORT'");
    run("b.textId = 'NO_SUCH_TEXT'");
    run("b.textId = ''");
    EXPECT_EQ(b->getMessageLabel()->getText(), utf8string("short"));
    const auto boxes = m_platform.services().getShownBoxes();
    // Fatal, because the lines below read the first box. The count of one also proves that the
    // blank id stayed silent.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, utf8string("This text id: \"NO_SUCH_TEXT\" is not a valid message."));
    EXPECT_EQ(boxes[0].caption, utf8string());
    EXPECT_EQ(boxes[0].kind, 0);
}

// Runs layout on padding, forced height and content, then checks the requested size, the rounding
// up to whole tiles and the resulting centring.
TEST_F(BalloonDialogTest, LayoutHeightsWidthsAndTheCentredText)
{
    // Text "short": 50 × 12 at scale 1. Frames grow in 8-unit tiles from 16.
    struct Case
    {
        const char* body;
        const char* content;
        float minWidth, minHeight, contentsY;
    };
    // First row: 10 above, 12 of text and 6 below make 28. Second row: 50 of text and 20 on both
    // sides make 90. A forced height of 100 wins over paddings and content alike. In the fifth row
    // the sum is -18 + 30 + 20 = 32.
    const Case cases[] = {
        {"topPadding = 10, bottomPadding = 6", nullptr, 50, 28, 0},
        {"sidePadding = 20", nullptr, 90, 12, 0},
        {"forcedHeight = 100", nullptr, 50, 100, 0},
        {"forcedHeight = 100, bottomPadding = 50", "{ class = 'Sprite', y = 5, height = 30, width = 20 }", 50,
         100, 0},
        // The content starts 40 above the text's bottom (22 - 40) and the frame ends 20 below it.
        {"topPadding = 10", "{ class = 'Sprite', height = 30, width = 20 }", 50, -18 + 30 + 20, -18},
        // Content wider than the text widens the balloon.
        {"topPadding = 10", "{ class = 'Sprite', height = 30, width = 120 }", 120, -18 + 30 + 20, -18},
    };
    for (const Case& c : cases) {
        // The sprite sits inside a plain node, which becomes the contents node. Layout moves that
        // node, and the sprite keeps its own y within it.
        const std::string content =
            c.content ? std::string(", content = { class = 'GameNode', children = { ") + c.content + " } }"
                      : "";
        BalloonDialog* b = make(std::string(c.body) + content + ", textId = 'SHORT'");
        b->layout(-1.0f, false);
        EXPECT_EQ(b->getMinWidth(), c.minWidth) << c.body;
        EXPECT_EQ(b->getMinHeight(), c.minHeight) << c.body;
        // The frame is painted in whole tiles; the text and content sit in the middle of the rest.
        const float frame = 16.0f + std::ceil(std::max(c.minHeight - 16.0f, 0.0f) / 8.0f) * 8.0f;
        EXPECT_EQ(b->getExtraHeight(), frame - c.minHeight) << c.body;
        if (c.content) {
            // Half the spare height goes above the content and is floored to a whole unit. With
            // the forced height the frame is 104, so the spare 4 puts the content at 2.
            EXPECT_EQ(b->getContents()->getY(), std::floor(c.contentsY + b->getExtraHeight() * 0.5f))
                << c.body;
        }
        // A second layout does not walk anything further down.
        const float labelY = b->getMessageLabel()->getY();
        const float contentsY = b->getContents()->getY();
        b->layout(-1.0f, true);
        EXPECT_EQ(b->getMessageLabel()->getY(), labelY) << c.body;
        EXPECT_EQ(b->getContents()->getY(), contentsY) << c.body;
        b->setObsolete(true);
    }
}

// Zero, a negative number, a string and a missing global must give scale 1, as a zero or negative
// scale would spoil the division that sets the label's greatest width.
TEST_F(BalloonDialogTest, TheTextScaleComesFromTheGlobalAndAMissingOneCountsAsOne)
{
    struct Case
    {
        const char* value;
        float scale;
    };
    const Case cases[] = {{"1", 1.0f}, {"1.5", 1.5f}, {"nil", 1.0f},
                          {"0", 1.0f}, {"-2", 1.0f},  {"'big'", 1.0f}};
    for (const Case& c : cases) {
        run(std::string("additionalMessageBalloonScale = ") + c.value);
        BalloonDialog* b = make("doPopIn = true, textId = 'SHORT'");
        // The property is used because the description cannot turn the pop-in off. onShow then
        // shows the balloon at once.
        run("b.doPopIn = false");
        b->onShow();
        EXPECT_EQ(b->getMessageLabel()->getScaleX(), c.scale) << c.value;
        EXPECT_EQ(b->getMessageLabel()->getScaleY(), c.scale) << c.value;
        // The width limit is in the label's unscaled units: at scale 1.5 it is 600, which covers
        // 900 once scaled.
        EXPECT_LE(b->getMessageLabel()->getMaxWidth(), 900.0f / c.scale) << c.value;
        EXPECT_GT(b->getMinWidth(), 0.0f) << c.value;
        b->setObsolete(true);
    }
}

// The widening starts at 320 and tries 10 more at a time until the text fits the limit. The
// label's width and line count are read after setPosition.
TEST_F(BalloonDialogTest, ALineLimitWidensTheBalloonInStepsOfTen)
{
    struct Case
    {
        const char* text;
        int maxLineCount;
        float width;
        int lines;
    };
    // Four words take 4 × 90 + 3 × 10 = 390. Seven take 690 and split twenty words as 7, 7 and 6;
    // at 590 six words fit a line and a fourth line is needed. Without a limit, eight words wrap
    // two to a line, which gives 190.
    const Case cases[] = {
        // Eight words: 4 lines at 200, 3 from 320, 2 from 390 (four words and three spaces).
        {"EIGHT", 2, 390, 2},
        // Twenty words never fit one line: at 910 the widening gives up and goes back to the
        // first width that gave the fewest lines (7 words, 3 lines).
        {"TWENTY", 1, 690, 3},
        // Already within the limit, or no limit: the text keeps its own width.
        {"TWO", 1, 190, 1},
        {"EIGHT", 0, 190, 4},
    };
    for (const Case& c : cases) {
        BalloonDialog* b = make(std::string("textId = '") + c.text + "'");
        b->setMaxLineCount(c.maxLineCount);
        run("b.doPopIn = false");
        b->onShow();
        b->setPosition({0.0f, 0.0f}, {500.0f, 600.0f});
        EXPECT_EQ(b->getMessageLabel()->getMaxWidth(), c.width) << c.text;
        EXPECT_EQ(b->getMessageLabel()->getLineCount(), c.lines) << c.text;
        // The balloon must hold the label as it really is, so the larger of the two widths is
        // expected.
        EXPECT_EQ(b->getMinWidth(), std::max(c.width, b->getMessageLabel()->getWidth())) << c.text;
        b->setObsolete(true);
    }
}

// With the speaker 5 units from the top there is no room above. The frame is 16 high and the tip
// hangs 8 below it, so standing on the speaker would put the top at 5 - 24 = -19.
TEST_F(BalloonDialogTest, ABalloonTooHighComesDownToEightUnitsAboveTheScreen)
{
    BalloonDialog* b = make("textId = 'SHORT'");
    run("b.doPopIn = false");
    b->onShow();
    b->setPosition({0.0f, 0.0f}, {500.0f, 5.0f});
    // Subtracting the anchor from the screen position gives the frame's top edge, whatever point
    // the balloon is anchored by.
    EXPECT_EQ(b->screenY() - b->getAnchor().y, -8.0f);
    // With the restriction off, the same call lets the balloon run off the screen.
    b->setRestrictScreenPosition(false);
    b->setPosition({0.0f, 0.0f}, {500.0f, 5.0f});
    EXPECT_EQ(b->screenY() - b->getAnchor().y + b->getTipPoint().y, 5.0f) << "the tip on the speaker";
}

// A balloon held back at a side no longer stands centred over its speaker, so its tip has to slide
// the other way by the same distance.
TEST_F(BalloonDialogTest, AtTheScreensSidesTheFrameStaysWithinFourUnitsAndTheTipOnTheSpeaker)
{
    struct Case
    {
        float speakerX;
        float left, right; // the frame's edges on screen, NAN when not pinned
        bool shiftedRight;
    };
    // The frame is 192 wide: a speaker 60 units from a side pushes it 32 units out.
    const Case cases[] = {
        {964.0f, NAN, 1028.0f, true}, {60.0f, -4.0f, NAN, false}, {500.0f, NAN, NAN, false}};
    for (const Case& c : cases) {
        BalloonDialog* b = make("textId = 'FOUR'");
        run("b.doPopIn = false");
        b->onShow();
        // The second call repeats the first with the tip already shifted. It must give the same
        // place, not add a further shift.
        for (int i = 0; i < 2; ++i) {
            b->setPosition({0.0f, 0.0f}, {c.speakerX, 400.0f});
            const float left = b->screenX() - b->getAnchor().x;
            if (!std::isnan(c.right)) {
                EXPECT_EQ(left + b->getWidth(), c.right) << c.speakerX;
            }
            if (!std::isnan(c.left)) {
                EXPECT_EQ(left, c.left) << c.speakerX;
            }
            EXPECT_EQ(b->getTipShift() > 0.0f, c.shiftedRight) << c.speakerX;
            // The shift is zero exactly when neither edge is pinned, so a balloon with room on
            // both sides keeps its tip in the middle.
            EXPECT_EQ(b->getTipShift() == 0.0f, std::isnan(c.left) && std::isnan(c.right)) << c.speakerX;
            // The tip's bottom centre is on the speaker (to the painter's whole pixels).
            EXPECT_NEAR(left + b->getTipPoint().x, c.speakerX, 1.0f) << c.speakerX << " call " << i;
        }
        // A new real layout paints the tip in the middle again, and the shift says so.
        b->layout(-1.0f, false);
        EXPECT_EQ(b->getTipShift(), 0.0f);
        EXPECT_NEAR(b->getTipPoint().x, b->getWidth() * 0.5f, 1.0f);
        b->setObsolete(true);
    }
}

// The buttons inside must not react while the balloon is still growing. They open at the end of
// the pop, in the class's own onShowEnd.
TEST_F(BalloonDialogTest, PopsInWithTheContentShutOutThenCallsOnShowEndThroughItsTable)
{
    BalloonDialog* b = make("textId = 'SHORT', content = { class = 'GameNode', name = 'buttons' }");
    // The replacement counts and then calls the class's method through the class table. Calling
    // self:onShowEnd() instead would find the replacement again and recurse without end.
    run("ends = 0; b.onShowEnd = function(self) ends = ends + 1; getClass('BalloonDialog').onShowEnd(self) "
        "end");
    run("b:onShow()");
    EXPECT_FALSE(b->childrenInputActive);
    ASSERT_TRUE(b->getShowHideAnimation());
    // The two checks bracket the pop's end: still running after 100 ms, done by 200 ms.
    m_runner->runFor(100);
    EXPECT_FALSE(b->childrenInputActive) << "still popping";
    m_runner->runFor(100);
    EXPECT_TRUE(b->childrenInputActive);
    EXPECT_EQ(eval("ends").toNumber(), 1);
    EXPECT_FALSE(b->getShowHideAnimation());
    EXPECT_EQ(b->getAlpha(), 1.0f);
}

// Follows one balloon from an immediate show through a delayed pop-out to its removal from the
// owner, with a second hide request in between.
TEST_F(BalloonDialogTest, HidingTwicePopsOutOnceAndLeavesTheOwnerOnce)
{
    BalloonDialog* b = make("textId = 'SHORT'");
    // This reference keeps the C++ object alive after it leaves the tree, so the checks on b at
    // the end still read a valid object.
    SmartPtr<BalloonDialog> kept(b);
    // The owner is a plain Lua table that records the ids it is asked to remove, so a repeated
    // removal would show up as a longer list.
    run("removed = {}; owner = { removeMessageDialog = function(self, id) removed[#removed + 1] = id end }\n"
        "b.owner = owner; b.dialogId = 'greeting'; b.doPopIn = false");
    run("b:onShow()");
    EXPECT_TRUE(b->childrenInputActive) << "no pop: shown at once";
    // The second request has no delay, so if it counted, the balloon would be gone well before the
    // delay and pop of the first had run.
    run("b:onHide(100); b:onHide(0)");
    EXPECT_TRUE(b->isHiding());
    // Input to the children stops when hiding begins, not when the pop-out ends.
    EXPECT_FALSE(b->childrenInputActive);
    // After 200 ms the balloon must still be there; 300 ms later it must have gone and told its
    // owner.
    m_runner->runFor(200);
    EXPECT_FALSE(b->isObsolete()) << "the delay holds the pop back";
    EXPECT_EQ(eval("#removed").toNumber(), 0);
    m_runner->runFor(300);
    EXPECT_EQ(eval("#removed").toNumber(), 1);
    EXPECT_EQ(eval("removed[1]").toString(), utf8string("greeting"));
    EXPECT_TRUE(b->isObsolete() || !b->getParent());
    // More time passes after the removal to catch a second notice that comes late.
    m_runner->runFor(300);
    EXPECT_EQ(eval("#removed").toNumber(), 1);
}

// A hide that arrives halfway must stop the running pop-in, or its end would call onShowEnd and
// open the input of a balloon already removed.
TEST_F(BalloonDialogTest, HidingDuringThePopInCancelsItsEnd)
{
    BalloonDialog* b = make("textId = 'SHORT'");
    SmartPtr<BalloonDialog> kept(b);
    run("ends = 0; b.onShowEnd = function(self) ends = ends + 1 end; b.doPopOut = false");
    run("b:onShow()");
    // Halfway is certain here, since the pop-in is known to be still running after 100 ms.
    m_runner->runFor(50);
    run("b:onHide(0)");
    EXPECT_TRUE(b->isObsolete()) << "no pop-out: removed at once";
    m_runner->runFor(300);
    EXPECT_EQ(eval("ends").toNumber(), 0);
    EXPECT_FALSE(b->childrenInputActive);
}

// A balloon may lack a label, so layout, line limiting and placing must cope with none, and the
// gap is reported once for all of them.
TEST_F(BalloonDialogTest, WithoutAMessageLabelTheContentAloneSizesTheBalloonAndItIsLoggedOnce)
{
    std::vector<std::string> logged;
    // The sink holds a reference to the local list, so it has to be replaced before this test
    // returns.
    Ovra::setDebugLogSink([&](const utf8string& entry) { logged.push_back(entry.bytes()); });
    BalloonDialog* b =
        make("topPadding = 10, bottomPadding = 6, content = { class = 'GameNode', children = { { "
             "class = 'Sprite', width = 70, height = 30 } } }",
             nullptr);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->getMessageLabel(), nullptr);
    run("b.doPopIn = false");
    // A limit is set on purpose: the line limiting then has to run without a label too.
    b->setMaxLineCount(1);
    run("b:onShow()");
    b->setPosition({0.0f, 0.0f}, {500.0f, 400.0f});
    Ovra::setDebugLogSink({});
    EXPECT_EQ(b->getMinWidth(), 70.0f);
    // With no text the sum is 10 - 40 + 30 + 20 = 20. The bottom padding of 6 has no part in it
    // once there is content.
    EXPECT_EQ(b->getMinHeight(), 10.0f - 40.0f + 30.0f + 20.0f);
    EXPECT_TRUE(b->childrenInputActive);
    int mentions = 0;
    for (const std::string& entry : logged)
        mentions += entry.find("\"message\"") != std::string::npos;
    EXPECT_EQ(mentions, 1);
}

// Exact widths are not known for a real font, so the test checks properties: at most two lines, a
// width on the grid of steps, and no narrower step that would do.
TEST_F(BalloonDialogTest, TheBundledFontKeepsALongTextToTwoLines)
{
    auto font = Ovra::Testing::loadFontWithoutImages(std::string(OVRA_SOURCE_DIR) + "/data/fonts/sans16.xml");
    ASSERT_TRUE(font);
    BalloonDialog* b = make("maxLineCount = 2");
    b->getMessageLabel()->setFont(font);
    b->getMessageLabel()->setMaxWidth(150);
    b->getMessageLabel()->setText("Welcome back! The soup of the day is ready and the tables are set for "
                                  "the lunch crowd.");
    // Without this the test could pass with no widening at all, because the text might already
    // fit.
    ASSERT_GT(b->getMessageLabel()->getLineCount(), 2);
    run("b.doPopIn = false");
    b->onShow();
    b->setPosition({0.0f, 0.0f}, {500.0f, 500.0f});
    EXPECT_LE(b->getMessageLabel()->getLineCount(), 2);
    const float width = b->getMessageLabel()->getMaxWidth();
    EXPECT_GE(width, 320.0f);
    EXPECT_EQ(std::fmod(width - 320.0f, 10.0f), 0.0f) << "steps of 10 from 320";
    // One step narrower would not do.
    b->getMessageLabel()->setMaxWidth(width - 10.0f);
    EXPECT_GT(b->getMessageLabel()->getLineCount(), 2);
}

} // namespace
} // namespace Cuv
