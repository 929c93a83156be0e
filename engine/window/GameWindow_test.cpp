// Tests of the game window's coordinates, full-screen switching and window messages.
#include "window/GameWindow.h"

#include "core/MessageData.h"
#include "input/InputMessages.h"
#include "render/DisplayModes.h"
#include "testing/FakeGameWindow.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Ovra {
namespace {

// Drives a fake game window through resizes, letterboxes and window-system events, and checks both
// the state it ends in and the messages it sends. Window messages go through the shared sender to
// the recorder, where tests compare their ids in order and read their payloads. The window is null
// until make runs, so a fixture test calls make before touching it. The letterbox arithmetic is
// also checked through free functions, which need no window.
class GameWindowTest : public ::testing::Test
{
protected:
    void make(bool fullScreenAllowed, int width = 1280, int height = 720, int screenWidth = 1920,
              int screenHeight = 1080)
    {
        window = std::make_shared<FakeGameWindow>(&sender, fullScreenAllowed, screenWidth, screenHeight);
        // A failed ASSERT leaves only this helper, not the test that called it, so the test body
        // still runs on after a failed initialize.
        ASSERT_TRUE(window->initialize("Game", width, height, 1024, 768, 1024, 768));
        // Whatever initialize sent is dropped here, so the ids a test compares start with its own
        // first action. A second make in one test starts from an empty list too.
        recorder.messages.clear();
    }

    // Reads the bool payload of one message; a negative index means the latest. A payload of
    // another type fails the test through EXPECT_NE and then yields false, so an EXPECT_FALSE on
    // the result can't hide it.
    bool lastBool(int index = -1) const
    {
        const Message& m = recorder.messages.at(index < 0 ? recorder.messages.size() - 1 : index);
        const auto* data = m.getDataAs<TemplateMessageData<bool>>();
        EXPECT_NE(data, nullptr);
        return data && data->value;
    }

    MessageSender sender;
    MessageRecorder recorder{sender};
    std::shared_ptr<FakeGameWindow> window;
};

TEST_F(GameWindowTest, InitializeCentresAndCreatesAWindowedShownWindow)
{
    make(true);
    EXPECT_TRUE(window->created());
    EXPECT_EQ(window->shows, 1);
    EXPECT_FALSE(window->isFullscreen());
    // The free space is split evenly: 320 pixels to the left and 180 above.
    EXPECT_EQ(window->getX(), (1920 - 1280) / 2);
    EXPECT_EQ(window->getY(), (1080 - 720) / 2);
    EXPECT_EQ(window->getTitle(), utf8string("Game"));
}

TEST_F(GameWindowTest, PixelsPerUnitIsTheLargerRatio)
{
    make(true, 1280, 720);
    // The ratios are 1280 / 1024 = 1.25 and 720 / 768 = 0.9375. The larger one serves both axes,
    // so the unit width stays 1024 while the height shrinks to 720 / 1.25 = 576.
    EXPECT_FLOAT_EQ(window->getPixelsPerUnit(), 1.25f);
    const PointF units = window->pixelsToUnits(640, 360);
    EXPECT_FLOAT_EQ(units.x, 512);
    EXPECT_FLOAT_EQ(units.y, 288);
    EXPECT_FLOAT_EQ(window->getUnitWidth(), 1024);
    EXPECT_FLOAT_EQ(window->getUnitHeight(), 576);
    EXPECT_FLOAT_EQ(window->getScale(), 1.0f);

    FakeGameWindow art(&sender, true);
    art.initialize("", 800, 600, 1024, 768, 2048, 1024);
    // Here the width gives 2048 / 1024 = 2 and the height 1024 / 768, about 1.33: the scale too is
    // the larger ratio. It depends on the last pair of sizes, not on the window's pixels.
    EXPECT_FLOAT_EQ(art.getScale(), 2.0f);
    EXPECT_FLOAT_EQ(art.getPixelsPerUnit(), 800.0f / 1024.0f);
}

TEST_F(GameWindowTest, LetterboxTransformClampsAndMarksOutsideCoordinates)
{
    struct Case
    {
        float x, scale, offset, expected;
    };
    // A coordinate is multiplied by the scale and then has the offset taken off: 100 * 2 - 10 =
    // 190. A negative result becomes -1, as 4 * 2 - 10 does, and one beyond the size is clamped to
    // it. At scale 1, 60000 is still clamped but 60001 counts as outside.
    const Case cases[] = {
        {100, 1, 0, 100},  {70000, 1, 0, -1}, {1280, 1, 0, 1280},  {1500, 1, 0, 1280}, {-1, 1, 0, -1},
        {100, 2, 10, 190}, {4, 2, 10, -1},    {60000, 1, 0, 1280}, {60001, 1, 0, -1},  {0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        const PointF p = letterboxToGamePixels(c.x, c.x, c.scale, c.scale, c.offset, c.offset, 1280, 1280);
        EXPECT_FLOAT_EQ(p.x, c.expected) << c.x << " scale " << c.scale << " offset " << c.offset;
        EXPECT_FLOAT_EQ(p.y, c.expected) << c.x;
    }

    make(true, 1280, 720);
    window->setLetterbox(-40, 0, 0.5f, 0.5f);
    const PointF p = window->toGamePixels(100, 2000);
    // A negative offset shifts the result up: 100 * 0.5 + 40 = 90. For y, 2000 * 0.5 = 1000 is
    // clamped to the height of 720.
    EXPECT_FLOAT_EQ(p.x, 90);
    EXPECT_FLOAT_EQ(p.y, 720);
}

// The full path of a click: the renderer lays the game out in the drawable the window really
// has, the window maps its own coordinates to the drawable's pixels, then to the game.
TEST(LetterboxMapping, AClickAtTheWindowsEdgesLandsAtTheGamesEdges)
{
    struct Case
    {
        const char* what;
        int drawableWidth, drawableHeight; // pixels
        int windowWidth, windowHeight;     // the window's coordinates, the mouse's
        float clickX, clickY;
        float gameX, gameY; // -1 for a bar
    };
    const Case cases[] = {
        // Full screen refused (no window manager): the window and the game are one size.
        {"refused, corner", 1024, 768, 1024, 768, 1023.0f, 767.0f, 1023.0f, 767.0f},
        {"refused, origin", 1024, 768, 1024, 768, 0.0f, 0.0f, 0.0f, 0.0f},
        // Granted: centred unscaled with bars of 128 and 16.
        {"granted, origin", 1280, 800, 1280, 800, 128.0f, 16.0f, 0.0f, 0.0f},
        {"granted, corner", 1280, 800, 1280, 800, 1151.0f, 783.0f, 1023.0f, 767.0f},
        {"granted, left bar", 1280, 800, 1280, 800, 10.0f, 400.0f, -1.0f, 384.0f},
        // A high-density display: the window's coordinates are half the pixels, and the game
        // is scaled up to the drawable's height.
        {"dense, origin", 2560, 1600, 1280, 800, 106.67f, 0.0f, 0.0f, 0.0f},
        {"dense, middle", 2560, 1600, 1280, 800, 640.0f, 400.0f, 512.0f, 384.0f},
        // Smaller than the game: scaled down uniformly (4:3 in 16:10, bars left and right).
        {"scaled, middle", 800, 500, 800, 500, 400.0f, 250.0f, 512.0f, 384.0f},
        {"scaled, top left of the game", 800, 500, 800, 500, 66.67f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const DisplayModeRecord frame = makeModeRecord(1, c.drawableWidth, c.drawableHeight, 0);
        LetterboxTransform t = computeLetterbox(true, frame, 1024, 768);
        // Only the scales are adjusted, because the offsets are already in game pixels. In the
        // dense case the scale goes from 768 / 1600 = 0.48 to 0.96 and the offset is about 102.4,
        // so a click at 640 gives 640 * 0.96 - 102.4 = 512.
        scaleLetterboxToWindow(t.scaleX, t.scaleY, c.drawableWidth, c.drawableHeight, c.windowWidth,
                               c.windowHeight);
        const PointF p =
            letterboxToGamePixels(c.clickX, c.clickY, t.scaleX, t.scaleY, t.offsetX, t.offsetY, 1024, 768);
        EXPECT_NEAR(p.x, c.gameX, 0.1f) << c.what;
        EXPECT_NEAR(p.y, c.gameY, 0.1f) << c.what;
    }
    // An unknown size leaves the transform alone.
    float sx = 0.5f;
    float sy = 0.5f;
    // A window size of zero gives no ratio to scale by, so both values must come back exactly as
    // they went in.
    scaleLetterboxToWindow(sx, sy, 1280, 800, 0, 0);
    EXPECT_EQ(sx, 0.5f);
    EXPECT_EQ(sy, 0.5f);
}

TEST_F(GameWindowTest, MouseInGameAreaFollowsTheCursorInUnits)
{
    make(true, 1024, 768);
    window->setMouse(1023, 767);
    EXPECT_TRUE(window->isMouseInGameArea());
    window->setMouse(-5, 10);
    EXPECT_FALSE(window->isMouseInGameArea());
    // The far edge is exclusive: with a game 1024 wide, 1023 is the last position inside. The
    // letterbox mapping differs, as it accepts a coordinate equal to the size.
    window->setMouse(1024, 10);
    EXPECT_FALSE(window->isMouseInGameArea());
}

TEST_F(GameWindowTest, FullscreenRequestSendsItsStateOnce)
{
    make(true);
    window->requestFullscreen(true);
    EXPECT_TRUE(window->isFullscreen());
    ASSERT_EQ(recorder.ids(), std::vector<int>{MsgFullscreenChanged});
    EXPECT_TRUE(lastBool());
    // One show came from initialize, the second from the switch to full screen.
    EXPECT_EQ(window->shows, 2);

    // Asking for the state the window already has sends nothing.
    window->requestFullscreen(true);
    EXPECT_EQ(recorder.messages.size(), 1u);

    window->requestFullscreen(false);
    EXPECT_FALSE(window->isFullscreen());
    ASSERT_EQ(recorder.messages.size(), 2u);
    EXPECT_FALSE(lastBool());
}

TEST_F(GameWindowTest, RefusedFullscreenStaysWindowedUnlessTheGameDoesNotFit)
{
    make(false, 1280, 720);
    window->requestFullscreen(true);
    EXPECT_FALSE(window->isFullscreen());
    EXPECT_TRUE(recorder.messages.empty());

    // A game as large as the desktop may always go full screen.
    make(false, 1920, 1080);
    // A game exactly the screen's size counts as not fitting, which is what overrides the refusal
    // below.
    EXPECT_FALSE(window->fitsOnScreen());
    window->requestFullscreen(true);
    EXPECT_TRUE(window->isFullscreen());
    EXPECT_EQ(recorder.ids(), std::vector<int>{MsgFullscreenChanged});
}

TEST_F(GameWindowTest, FailedFullscreenFallsBackToWindowedAndStillReportsTheRequest)
{
    make(true);
    window->fullscreenWorks = false;
    window->setFullscreen(true);
    EXPECT_FALSE(window->isFullscreen());
    // The failed attempt is followed by a second switch, with false, that puts the window back to
    // windowed.
    EXPECT_EQ(window->fullscreenSwitches.size(), 2);
    EXPECT_FALSE(window->fullscreenSwitches[1]);
    ASSERT_EQ(recorder.ids(), std::vector<int>{MsgFullscreenChanged});
    // The payload is the state asked for, not the one reached: it says true while isFullscreen is
    // false.
    EXPECT_TRUE(lastBool());
}

TEST_F(GameWindowTest, EscapeLeavesFullscreenOnlyWhenTheGameFits)
{
    make(true);
    window->setFullscreen(true);
    window->onEscapePressed();
    EXPECT_FALSE(window->isFullscreen());

    make(true, 1920, 1080);
    window->setFullscreen(true);
    // At the screen's size there is no windowed state to fall back to, so Escape changes nothing.
    window->onEscapePressed();
    EXPECT_TRUE(window->isFullscreen());
}

TEST_F(GameWindowTest, CloseRequestCanBeCancelled)
{
    make(true);
    int closes = 0;
    window->setCloseHandler([&] { ++closes; });
    window->setMinimized(true);
    recorder.messages.clear();
    // The listener answers by writing into the message's own payload, which requestClose reads
    // once the send returns. Messages with another payload, such as the minimize change, pass
    // untouched.
    recorder.react = [](const Message& m) {
        if (auto* cancel = m.getDataAs<CancelMessage>())
            cancel->cancelled = true;
    };

    // A cancelled close must leave no trace: the window is neither hidden nor closed, and the
    // close handler doesn't run.
    EXPECT_FALSE(window->requestClose());
    EXPECT_FALSE(window->isClosed());
    EXPECT_EQ(window->hides, 0);
    EXPECT_EQ(closes, 0);
    // The window is brought back before the question is asked.
    EXPECT_EQ(recorder.ids(), (std::vector<int>{MsgMinimizedChanged, MsgCloseRequested}));

    recorder.react = nullptr;
    EXPECT_TRUE(window->requestClose());
    EXPECT_TRUE(window->isClosed());
    EXPECT_EQ(window->hides, 1);
    EXPECT_EQ(closes, 1);
}

TEST_F(GameWindowTest, MinimizeAndRestoreSendTheirMessages)
{
    make(true);
    window->onSystemMinimized();
    // The repeated event is swallowed, so three calls give three messages: two state changes and
    // the restore notice, which comes last.
    window->onSystemMinimized();
    EXPECT_TRUE(window->isMinimized());
    window->onSystemRestored();
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(recorder.ids(),
              (std::vector<int>{MsgMinimizedChanged, MsgMinimizedChanged, MsgWindowRestored}));
    EXPECT_TRUE(lastBool(0));
    EXPECT_FALSE(lastBool(1));
}

TEST_F(GameWindowTest, MaximizingSwitchesToFullscreen)
{
    make(true);
    window->onSystemMaximized();
    EXPECT_TRUE(window->isFullscreen());
    EXPECT_EQ(recorder.ids(), std::vector<int>{MsgFullscreenChanged});
}

TEST_F(GameWindowTest, ActivationChangesMinimizeAFullscreenWindow)
{
    make(true);
    window->onActivation(false);
    EXPECT_FALSE(window->isActive());
    // Losing the focus minimizes only a full-screen window; a windowed one just reports the
    // change.
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(recorder.ids(), std::vector<int>{MsgActivationChanged});
    window->onActivation(false);
    EXPECT_EQ(recorder.messages.size(), 1u);

    // The window must be active again first, or the next deactivation would be no change and send
    // nothing.
    window->onActivation(true);
    window->setFullscreen(true);
    recorder.messages.clear();
    window->onActivation(false);
    EXPECT_TRUE(window->isMinimized());
    // The minimize is reported before the activation change that caused it.
    EXPECT_EQ(recorder.ids(), (std::vector<int>{MsgMinimizedChanged, MsgActivationChanged}));
    window->onActivation(true);
    EXPECT_FALSE(window->isMinimized());
}

TEST_F(GameWindowTest, SecondStartHandsOverItsCommandLine)
{
    make(true);
    window->onSecondInstance("cuvola --level 3");
    ASSERT_EQ(recorder.ids(), std::vector<int>{MsgSecondInstance});
    const auto* text = recorder.messages[0].getDataAs<TemplateMessageData<utf8string>>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->value, utf8string("cuvola --level 3"));
}

TEST_F(GameWindowTest, DroppedFilesCarryGamePixels)
{
    make(true);
    window->setLetterbox(10, 0, 1, 1);
    OvVector<utf8string> files;
    files.pushBack("/tmp/a.txt");
    files.pushBack("/tmp/b\xC3\xA9.txt");
    // The drop point goes through the letterbox like the mouse: 110 * 1 - 10 = 100, while y has no
    // offset and stays 50. The second path holds a two-byte UTF-8 character that must arrive
    // unchanged.
    window->onFilesDropped(files, 110, 50);
    ASSERT_EQ(recorder.ids(), std::vector<int>{MsgFilesDropped});
    const auto* drop = recorder.messages[0].getDataAs<DragDropMessageData>();
    ASSERT_NE(drop, nullptr);
    ASSERT_EQ(drop->files().size(), 2);
    EXPECT_EQ(drop->files()[1], utf8string("/tmp/b\xC3\xA9.txt"));
    EXPECT_FLOAT_EQ(drop->x, 100);
    EXPECT_FLOAT_EQ(drop->y, 50);
}

} // namespace
} // namespace Ovra
