// Tests of cursor requests, the shown cursor type and custom cursor animation.
#include "window/CursorRequest.h"

#include "input/InputMessages.h"
#include "testing/FakeGameWindow.h"
#include "window/GameWindow.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Ovra {
namespace {

// Exercises cursor requests against a fake window whose mouse position the tests set, with a
// recorder collecting the messages sent. Requests are pushed first, then updateCursor turns the
// top type into a shown cursor, and animateCursor moves a custom cursor's frames on. The checks
// look at the resulting class cursor, the frame index and the number of cursor-changed messages.
// The images built here have 2 × 2 frames that differ in pixel value. The last test steps a custom
// cursor by itself, without a window.
std::shared_ptr<const CursorImage> framesImage(int frames)
{
    auto image = std::make_shared<CursorImage>();
    for (int i = 0; i < frames; ++i)
        image->addFrame(CursorFrame{2, 2, std::vector<uint32_t>(4, 0xFF000000u + i)});
    return image;
}

class CursorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.initialize("", 1024, 768, 1024, 768, 1024, 768);
        // Inside the game area, since outside it the arrow would show whatever was requested.
        window.setMouse(100, 100);
        // Messages from the initialization must not enter the counts.
        recorder.messages.clear();
    }

    int count524() const
    {
        const std::vector<int> ids = recorder.ids();
        return static_cast<int>(std::count(ids.begin(), ids.end(), int(MsgCursorChanged)));
    }

    // Declared before the recorder and the window, which are both built with it; members are
    // constructed in this order and destroyed in reverse.
    MessageSender sender;
    MessageRecorder recorder{sender};
    FakeGameWindow window{&sender, true};
    int ownerA = 0;
    int ownerB = 0;
};

TEST_F(CursorTest, TopTypeSkipsCustomTypesWhileDisabled)
{
    CursorRequest text(3, &ownerA);
    CursorRequest custom(1002, &ownerB);
    text.push(&window);
    custom.push(&window);

    window.setCustomCursorsEnabled(false);
    // The custom request stays in the lists while disabled and is only passed over, so enabling
    // brings it back without another push.
    EXPECT_EQ(window.topCursorType(), 3);
    window.updateCursor();
    EXPECT_EQ(window.getCursorType(), 3);
    EXPECT_EQ(window.getClassCursor(), CursorTextBeam);
    EXPECT_EQ(count524(), 1);

    window.setCustomCursorsEnabled(true);
    window.updateCursor();
    EXPECT_EQ(window.getCursorType(), 1002);
    // Not registered: nothing shows.
    EXPECT_EQ(window.currentCustomCursor(), nullptr);
    EXPECT_FALSE(window.isCustomCursorShown());
    EXPECT_EQ(window.getClassCursor(), CursorHidden);

    window.addCustomCursor(1002, framesImage(1), {1, 1}, 0);
    // One message came with the text beam, one with the change to 1002 although nothing could be
    // shown for it, and one with registering its image.
    EXPECT_EQ(count524(), 3);
    EXPECT_TRUE(window.isCustomCursorShown());
    ASSERT_NE(window.currentCustomCursor(), nullptr);
    EXPECT_EQ(window.currentCustomCursor()->getHotSpot(), (PointI{1, 1}));
}

TEST_F(CursorTest, PoppingRemovesOneEntryOfTheOwner)
{
    CursorRequest hand(1, &ownerA);
    hand.push(&window);
    // Requests are counted and not merged: two pushes of one owner need two pops.
    hand.push(&window);
    hand.pop(&window);
    EXPECT_EQ(window.getCursorRequestCount(1), 1);
    EXPECT_EQ(window.topCursorType(), 1);
    // The type matches but the owner does not, so the entry stays.
    CursorRequest(1, &ownerB).pop(&window);
    EXPECT_EQ(window.getCursorRequestCount(1), 1);
    hand.pop(&window);
    EXPECT_EQ(window.topCursorType(), 0);

    // Without a window nothing happens.
    hand.push(nullptr);
    hand.pop(nullptr);

    CursorRequest wait(4, &ownerA);
    // Not active yet, so this pops nothing, and the two pushes after it add a single entry.
    wait.popIfPushed(&window);
    wait.pushIfNotPushed(&window);
    wait.pushIfNotPushed(&window);
    EXPECT_EQ(window.getCursorRequestCount(4), 1);
    wait.popIfPushed(&window);
    EXPECT_EQ(window.getCursorRequestCount(4), 0);
    EXPECT_FALSE(wait.active);
}

TEST_F(CursorTest, StandardTypesMapToTheirCursors)
{
    const StandardCursor expected[] = {CursorArrow,  CursorHand,        CursorHand, CursorTextBeam,
                                       CursorWait,   CursorAppStarting, CursorHelp, CursorNotAllowed,
                                       CursorHidden, CursorArrow};
    // The type is the index into the table: 1 and 2 share the hand, and 9 has no cursor of its own
    // and falls back to the arrow.
    for (int type = 0; type < 10; ++type)
        EXPECT_EQ(standardCursorOf(type), expected[type]) << type;
    EXPECT_EQ(standardCursorOf(999), CursorArrow);
    EXPECT_EQ(standardCursorOf(1000), CursorHidden);
}

TEST_F(CursorTest, OutsideTheGameAreaTheArrowShows)
{
    CursorRequest(3, &ownerA).push(&window);
    window.updateCursor();
    EXPECT_EQ(count524(), 1);

    window.setMouse(-10, 100);
    window.updateCursor();
    EXPECT_EQ(window.getClassCursor(), CursorArrow);
    EXPECT_EQ(count524(), 2);
    // A second update in the same place changes nothing, so no message follows.
    window.updateCursor();
    EXPECT_EQ(count524(), 2);

    // Back in with the same type: the beam returns without a message.
    window.setMouse(100, 100);
    window.updateCursor();
    EXPECT_EQ(window.getClassCursor(), CursorTextBeam);
    EXPECT_EQ(count524(), 2);

    window.setManageCursor(false);
    // The count of applied cursors is compared because the class cursor alone would not show a
    // repeated application.
    const int applied = window.cursorApplications;
    window.updateCursor();
    EXPECT_EQ(window.cursorApplications, applied);
}

TEST_F(CursorTest, AnimatedCustomCursorAdvancesFrameByFrame)
{
    window.addCustomCursor(1000, framesImage(3), {0, 0}, 50);
    CursorRequest(1000, &ownerA).push(&window);
    window.updateCursor();
    // Drops the message of the first showing, so that only frame changes are counted.
    recorder.messages.clear();

    // The input handler's per-frame order: update, then animate.
    const int expectedFrames[] = {0, 1, 1, 2, 0, 0};
    for (int frame : expectedFrames) {
        window.updateCursor();
        window.animateCursor(30);
        EXPECT_EQ(window.currentCustomCursor()->getFrameIndex(), frame);
    }
    EXPECT_EQ(count524(), 3);

    // Outside the game area it does not animate.
    window.setMouse(-1, -1);
    // Had it animated, 30 + 500 ms would be ten steps and land on frame 1, so the 0 proves that it
    // stood still.
    window.animateCursor(500);
    EXPECT_EQ(window.currentCustomCursor()->getFrameIndex(), 0);
}

TEST(CustomCursorTest, AdvanceWrapsAndReportsChanges)
{
    // A frame time of 0 makes a still cursor, however many frames it has.
    CustomCursor still(framesImage(2), {0, 0}, 0);
    EXPECT_FALSE(still.advance(1000));
    EXPECT_EQ(still.getFrameIndex(), 0);

    CustomCursor cursor(framesImage(3), {0, 0}, 10);
    EXPECT_FALSE(cursor.advance(9));
    EXPECT_TRUE(cursor.advance(1));
    EXPECT_EQ(cursor.getFrameIndex(), 1);
    // 25 ms are two steps with 5 left over: from frame 1 past frame 2 to frame 0.
    EXPECT_TRUE(cursor.advance(25));
    EXPECT_EQ(cursor.getFrameIndex(), 0);
    EXPECT_EQ(cursor.getElapsed(), 5);
    // A full cycle lands on the same frame.
    EXPECT_FALSE(cursor.advance(30));
    EXPECT_NE(cursor.currentFrame(), nullptr);

    // Without an image the frame index stays 0 and there is no frame to return.
    CustomCursor empty(nullptr, {0, 0}, 10);
    empty.advance(100);
    EXPECT_EQ(empty.currentFrame(), nullptr);
}

} // namespace
} // namespace Ovra
