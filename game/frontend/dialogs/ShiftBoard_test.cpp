// The shift boards on a fixture blueprint, stepped 10 ms at a time through the scene's
// animation root: the zoom timeline, the music calls, the skip, the hand-back to the level,
// the day and goal it names.
#include "frontend/dialogs/ShiftBoard.h"

#include "input/InputMessages.h"
#include "scene/SceneHost.h"
#include "scene/Sprite.h"
#include "testing/GameSceneTesting.h"
#include "testing/LevelTesting.h"
#include "testing/PlayerTesting.h"
#include "widgets/Label.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// Fixture for the opening and closing boards in one empty scene. open() makes a board and resets
// the clock, makeLevel() supplies a level that counts the hand-back, and click() feeds presses to
// the board. The board is held weakly, so its destruction can be observed.
class ShiftBoardTest : public Testing::GameSceneFixture
{
protected:
    void SetUp() override
    {
        GameSceneFixture::SetUp();
        // The blueprints of both boards come from this Lua file, so it has to run before a test
        // calls open().
        run("dofile('" OVRA_TESTDATA_DIR "/shift_boards.lua')");
        run("a = qvf.createScene({ class = 'Scene', name = 'a' }); qvf.gotoScene(a)");
        // One frame runs between the request to change scenes and the reading of the current
        // scene.
        frame();
        scene = manager->getCurrentScene();
    }
    void TearDown() override
    {
        // The board reference and the level are let go before the base fixture takes down what
        // they belong to.
        board = nullptr;
        level = nullptr;
        GameSceneFixture::TearDown();
    }
    // The board made from its blueprint and opened at time 0; the test holds it weakly.
    Ovra::Dialog* open(const char* name)
    {
        elapsed = 0;
        Ovra::Dialog* dialog = scene->createDialog(name);
        board = Ovra::WeakRef<Ovra::Dialog>(dialog);
        scene->openDialog(SmartPtr<Ovra::Dialog>(dialog));
        // Plain pointers into the board's tree, good only while the board lives. The tests check
        // board.lock() before they read through them at a later time.
        back = dynamic_cast<Ovra::Sprite*>(dialog->findChild("back", true));
        caption = dynamic_cast<Ovra::Sprite*>(
            dialog->findChild(std::string(name) == "shift_start" ? "level_starts" : "level_closed", true));
        return dialog;
    }
    // A destroyed board locks to null and matches no dialog in the list.
    bool listed() const
    {
        for (const auto& each : scene->getDialogs())
            if (each.get() == board.lock().get())
                return true;
        return false;
    }
    // A current level whose "shiftStartEnd" counts its calls in "ended".
    void makeLevel()
    {
        level = SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        m_state->getGlobal("lvl") = level->getLuaObject();
        // A call with the right self adds 1 and one with any other self adds 100, so a single
        // count shows both how often and on what the function was called.
        run("ended = 0; lvl.shiftStartEnd = function(self) ended = ended + (self == lvl and 1 or 100) end");
    }
    void click(bool doubleClick)
    {
        const Ovra::MouseMessageData data(512, 300, Ovra::MouseLeft, doubleClick);
        // The press goes straight to the dialog's handler, not through the scene's input handling.
        // After the board is gone it does nothing.
        if (SmartPtr<Ovra::Dialog> dialog = board.lock())
            dynamic_cast<Ovra::iInputListener*>(dialog.get())->onMouseLeftDown(&data);
    }

    Ovra::Scene* scene = nullptr;
    Ovra::WeakRef<Ovra::Dialog> board;
    Ovra::Sprite* back = nullptr;
    Ovra::Sprite* caption = nullptr;
    SmartPtr<Testing::TestLevel> level;
};

// The expected look of the board at ms, counted from its opening. captionUnderBack tells whether
// the caption has become a child of the board sprite yet.
struct Moment
{
    int ms;
    float backScale, backAlpha, captionScale, captionAlpha;
    bool captionUnderBack;
};

TEST_F(ShiftBoardTest, TheStartBoardZoomsInHoldsZoomsOutAndHandsTheShiftBack)
{
    makeLevel();
    open("shift_start");
    // The rows sit at the ends of the steps: invisible until 300, shrunk to 0.9 at 500, at rest at
    // 600, held until 2300, grown to 1.08 at 2450. The caption starts 300 ms after the board and
    // is done at 800, when it also changes parent.
    const Moment moments[] = {
        {300, 2.0f, 0.0f, 2.0f, 0.0f, false}, {500, 0.9f, 1.0f, 2.0f, 0.0f, false},
        {600, 1.0f, 1.0f, 2.0f, 0.0f, false}, {800, 1.0f, 1.0f, 1.0f, 1.0f, true},
        {2300, 1.0f, 1.0f, 1.0f, 1.0f, true}, {2450, 1.08f, 1.0f, 1.0f, 1.0f, true},
    };
    for (const Moment& m : moments) {
        // Advances by the difference to the row's time, so the rows must be in rising order.
        advance(m.ms - elapsed);
        SCOPED_TRACE(m.ms);
        ASSERT_TRUE(board.lock());
        EXPECT_NEAR(back->getScaleX(), m.backScale, 1e-3);
        EXPECT_NEAR(back->getScaleY(), m.backScale, 1e-3);
        EXPECT_NEAR(back->getAlpha(), m.backAlpha, 1e-3);
        EXPECT_NEAR(caption->getScaleX(), m.captionScale, 1e-3);
        EXPECT_NEAR(caption->getAlpha(), m.captionAlpha, 1e-3);
        EXPECT_EQ(caption->getParent() == back, m.captionUnderBack);
        EXPECT_EQ(eval("ended").toNumber(), 0);
    }
    // Brings the clock to 2740, the last 10 ms step before the board's end at 2750.
    advance(290);
    ASSERT_TRUE(board.lock());
    EXPECT_TRUE(listed());
    EXPECT_EQ(eval("ended").toNumber(), 0);
    // Removed at 2750 and, held by nothing else, destroyed with it: the level hears it then.
    advance(10);
    EXPECT_FALSE(board.lock());
    EXPECT_EQ(eval("ended").toNumber(), 1);
    // Runs on well past the end to show that the hand-back happens just once.
    advance(3000);
    EXPECT_EQ(eval("ended").toNumber(), 1);
}

TEST_F(ShiftBoardTest, TheStartBoardDucksTheMusicUnderItsSoundAndBringsItBack)
{
    open("shift_start");
    advance(290);
    // At 290 the opening delay of 300 has not run out, so neither sound nor music may have
    // started.
    EXPECT_TRUE(played().empty());
    EXPECT_TRUE(volumeCalls().empty());
    advance(10);
    EXPECT_EQ(played(), std::vector<std::string>{"SOUND_STORE_OPENS"});
    advance(5000);
    // The music comes back at 3600, 850 ms after the board itself has ended at 2750.
    EXPECT_EQ(volumeCalls(), (std::vector<std::string>{"0/200@300", "1/1500@3600"}));
    EXPECT_EQ(played(), std::vector<std::string>{"SOUND_STORE_OPENS"});
}

TEST_F(ShiftBoardTest, OnlyTheThirdPressFlaggedAsADoubleClickSkipsTheBoardOnce)
{
    makeLevel();
    open("shift_start");
    advance(1000);
    for (int i = 0; i < 10; ++i)
        click(false);
    // Six rapid clicks: the input layer flags the second of each pair.
    for (int i = 0; i < 5; ++i)
        click(i % 2 == 1);
    advance(500);
    ASSERT_TRUE(board.lock());
    // Of all the presses so far only the two flagged ones, i = 1 and i = 3, count; the ten plain
    // ones and the plain ones in between neither add to the count nor reset it.
    EXPECT_EQ(dynamic_cast<DialogShiftStart*>(board.lock().get())->getSkipPressCount(), 2);
    EXPECT_NEAR(board.lock()->getAlpha(), 1.0f, 1e-3);
    click(true);
    // Input goes off at the third flagged press itself, before the fade has run, so further
    // presses cannot start a second skip.
    EXPECT_FALSE(board.lock()->selfInputActive);
    EXPECT_FALSE(board.lock()->childrenInputActive);
    advance(100);
    ASSERT_TRUE(board.lock());
    // The skip fades the board over 200 ms: half at 100, gone at 200. That is 1700 on the clock,
    // long before the regular end at 2750.
    EXPECT_NEAR(board.lock()->getAlpha(), 0.5f, 1e-3);
    advance(100);
    EXPECT_FALSE(board.lock());
    EXPECT_EQ(eval("ended").toNumber(), 1);
    // The music sequence lives in the scene's animations and still brings the music back.
    advance(3000);
    EXPECT_EQ(eval("ended").toNumber(), 1);
    EXPECT_EQ(volumeCalls(), (std::vector<std::string>{"0/200@300", "1/1500@3600"}));
}

TEST_F(ShiftBoardTest, TheStartBoardGoesQuietlyWithoutALevel)
{
    open("shift_start");
    // Past the end at 2750 with no current level to notify.
    advance(3000);
    EXPECT_FALSE(board.lock());
    EXPECT_FALSE(currentLevel);
}

TEST_F(ShiftBoardTest, TheCaptionEndsUnderTheBoardAtTheSameScreenPlace)
{
    open("shift_start");
    // 790 is the last step before the caption changes parent at 800, so the two readings lie on
    // either side of that change.
    advance(790);
    const Ovra::PointF before = caption->toGlobal(0, 0);
    advance(10);
    ASSERT_EQ(caption->getParent(), back);
    const Ovra::PointF after = caption->toGlobal(0, 0);
    EXPECT_NEAR(after.x, before.x, 1e-3);
    EXPECT_NEAR(after.y, before.y, 1e-3);
}

TEST_F(ShiftBoardTest, TheCloseBoardShowsItsCaptionEarlierAndOnlyLowersTheMusic)
{
    makeLevel();
    open("shift_close");
    // This caption starts 200 ms after the board, at 500. At 600 its 150 ms fade is at 100 / 150 =
    // 0.6667, and its 200 ms zoom is at half time, where the ease-in has covered a quarter of the
    // way: 2 - 0.25 = 1.75.
    const Moment moments[] = {
        {300, 2.0f, 0.0f, 2.0f, 0.0f, false},     {500, 0.9f, 1.0f, 2.0f, 0.0f, false},
        {600, 1.0f, 1.0f, 1.75f, 0.6667f, false}, {700, 1.0f, 1.0f, 1.0f, 1.0f, true},
        {2450, 1.08f, 1.0f, 1.0f, 1.0f, true},
    };
    for (const Moment& m : moments) {
        advance(m.ms - elapsed);
        SCOPED_TRACE(m.ms);
        ASSERT_TRUE(board.lock());
        EXPECT_NEAR(back->getScaleX(), m.backScale, 1e-3);
        EXPECT_NEAR(back->getAlpha(), m.backAlpha, 1e-3);
        EXPECT_NEAR(caption->getScaleX(), m.captionScale, 1e-3);
        EXPECT_NEAR(caption->getAlpha(), m.captionAlpha, 1e-3);
        EXPECT_EQ(caption->getParent() == back, m.captionUnderBack);
    }
    // Clicks, single or rapid, change nothing.
    for (int i = 0; i < 8; ++i)
        click(i % 2 == 1);
    // From 2450 this leads to 2740, one step before the end at 2750, so the presses above have
    // neither shortened nor lengthened the board.
    advance(290);
    ASSERT_TRUE(board.lock());
    EXPECT_TRUE(listed());
    advance(10);
    EXPECT_FALSE(board.lock());
    advance(2000);
    EXPECT_EQ(played(), std::vector<std::string>{"SOUND_STORE_CLOSES"});
    // The music drops to 0.2 instead of 0 and takes 1000 ms for it. It returns from 2800, just
    // after the board's end.
    EXPECT_EQ(volumeCalls(), (std::vector<std::string>{"0.2/1000@300", "1/1500@2800"}));
    // The closing board does not call shiftStartEnd, although a level is there to hear it.
    EXPECT_EQ(eval("ended").toNumber(), 0);
}

// The day's name comes from the current player, numbered within its episode as the calendar
// does; the goal needs a scored game level, which a plain level is not, and each stays empty
// without its text.
TEST_F(ShiftBoardTest, BothBoardsNameThePlayersDayAndNoGoalWithoutAScoredLevel)
{
    const Ovra::utf8string none;
    struct Case
    {
        const char* board;
        // Whether the Lua table holds the two board texts for this case; without them both labels
        // must be empty.
        bool texts;
        int shift;
        const char* title;
    };
    const Case cases[] = {
        {"shift_start", true, 1, "Day 1"},
        {"shift_close", true, 2, "Day 2"},
        // The second episode's sheet starts its days at 1 again.
        {"shift_start", true, 3, "Day 1"},
        {"shift_close", true, 4, "Day 2"},
        {"shift_start", false, 2, ""},
    };
    // The player's application takes the hosts over: the fixture's object factory comes back.
    const auto factory = Ovra::sceneHost().objectFactory;
    Testing::ScopedPlayerApp players;
    // Has to come before open(), which needs the fixture's factory to make the board.
    Ovra::sceneHost().objectFactory = factory;
    players.useTextsOf(m_state.get());
    makeLevel();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.board) + " day " + std::to_string(c.shift));
        run(c.texts ? "texts = { SHIFT_BOARD_DAY = 'Day %d', SHIFT_BOARD_GOAL = 'Target %s, expert %s' }"
                    : "texts = {}");
        // Set before open(), because the title is filled in while the board starts.
        players.player->shiftId = c.shift;
        Ovra::Dialog* dialog = open(c.board);
        auto* title = dynamic_cast<Ovra::Label*>(dialog->findChild("title", true));
        auto* goal = dynamic_cast<Ovra::Label*>(dialog->findChild("goal", true));
        ASSERT_TRUE(title && goal);
        EXPECT_EQ(title->getText().bytes(), c.title);
        // Empty even with the goal text present, since the test level is no CuvLevel.
        EXPECT_EQ(goal->getText(), none);
        // They zoom with the board.
        EXPECT_EQ(title->getParent(), back);
        // Lets the board pass its end at 2750, so the next case starts without it.
        advance(3000);
    }
    run("texts = nil");
}

TEST_F(ShiftBoardTest, NeitherBoardDarkensTheRestaurantBehindIt)
{
    makeLevel();
    for (const char* name : {"shift_start", "shift_close"}) {
        open(name);
        for (int ms : {10, 300, 1500, 2700}) {
            // open() has set the clock to 0, so the listed times are points on this board's own
            // timeline, from the first step to 50 ms before its end.
            advance(ms - elapsed);
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(ms));
            const SmartPtr<Ovra::Dialog> dialog = board.lock();
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->getCoverColor().a, 0.0f);
            EXPECT_EQ(dialog->getCoverColor().packed >> 24, 0u);
        }
        advance(3000);
        EXPECT_FALSE(board.lock());
    }
    // Collected over both boards: neither may play the general sound of a dialog being shown.
    const std::vector<std::string> sounds = played();
    EXPECT_TRUE(std::find(sounds.begin(), sounds.end(), "SOUND_DIALOG_SHOW") == sounds.end());
}

} // namespace
} // namespace Cuv
