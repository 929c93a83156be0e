// Tests of the event object against a headless window's pointer stack: the hover rule with
// and without the event's custom cursor, the cursor sprite's hot spot and frames, the things
// that stop hovering (story mode, pending work, an open hint dialog, a completed event), drawing
// and destruction.
#include "level/events/EventObject.h"

#include "level/Event.h"
#include "modifiers/Modifier.h"
#include "scene/Dialog.h"
#include "scene/SceneHost.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "testing/FakeGameWindow.h"
#include "testing/HintDialogTesting.h"
#include "testing/SpriteExtChildrenTesting.h"
#include "testing/TaskTesting.h"
#include "world/Layer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// The cursor request types the tests count by. A fresh EventObject asks for this one, and it
// remains when a custom cursor names no pointer above the arrow.
constexpr int Hand = 1;
// The request type the pointer name 'none' turns into; the window answers it by hiding the system
// pointer, so the sprite can stand in its place.
constexpr int Hidden = 8;

// Puts one EventObject into the game layer of a level that has a top layer for the cursor sprite
// and a current event for the scripts to edit. Hover requests land in the fake window, so a test
// can read the highlight, the request counts and the sprite after a single updateHover call.
class EventObjectTest : public Testing::SpriteExtChildrenFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the Lua state, the level and the game layer used
        // below come from it.
        SpriteExtChildrenFixture::SetUp();
        EventObject::registerLuaClass(m_state.get());
        Event::registerLuaClass(m_state.get());
        // The scene fixture's TearDown clears the hook again.
        Ovra::sceneHost().window = [this]() -> Ovra::GameWindow* { return &window; };
        topLayer = SmartPtr<Layer>(new Layer());
        level->setTopLayer(topLayer);
        level->adoptChild(topLayer.get());
        // The same event is the level's current one and the Lua global "event", so a script line
        // such as event.completed = 1 changes what the object sees.
        event = std::make_shared<Event>();
        level->setCurrentEvent(event);
        m_state->getGlobal("event") = event->getLuaObject();
        // Four frames of 16 by 16: the frame count the cursor sprite must report, and the modulus
        // in the animation test.
        addLevelImage("gui", "cursor", 4, 16, 16);
        object = SmartPtr<EventObject>(new EventObject());
        object->setup(eval("{ name = 'box' }"));
        gameLayer->adoptChild(object.get());
        m_state->getGlobal("o") = object->getLuaObject();
        // Inside is the square (0, 0) to (50, 50).
        run("function o:isInside(x, y) return x >= 0 and x < 50 and y >= 0 and y < 50 end");
    }
    void TearDown() override
    {
        // The script's references go before the native ones, so that no global still holds the
        // object or the event while they are taken down.
        run("o = nil; event = nil");
        // The destruction test has already emptied the pointer when it gets here.
        if (object)
            object->setObsolete(true);
        object = SmartPtr<EventObject>();
        level->setCurrentEvent(nullptr);
        event.reset();
        tasks.clear();
        topLayer = SmartPtr<Layer>();
        SpriteExtChildrenFixture::TearDown();
    }

    int requests(int type) const { return window.getCursorRequestCount(type); }
    bool highlighted() const { return object->getHighlightState() == 1; }
    // False also when no sprite was ever made, so it can be asked before onLevelInitialized.
    bool cursorShown() const { return object->getCursorSprite() && object->getCursorSprite()->isVisible(); }
    // Takes Lua source, not a value: "nil" removes the cursor and "'arrow'" sets a string. Each
    // caller runs onLevelInitialized afterwards to put the new setting into effect.
    void useCursor(const char* table) { run(("event.customCursor = " + std::string(table)).c_str()); }
    Ovra::Scene* scene() const { return Ovra::SceneManager::active()->getCurrentScene(); }

    Ovra::FakeGameWindow window{nullptr, false};
    SmartPtr<Layer> topLayer;
    std::shared_ptr<Event> event;
    SmartPtr<EventObject> object;
    // Holds the pending tasks so that the unblock step can name the one to cancel.
    std::vector<std::shared_ptr<Task>> tasks;
};

TEST_F(EventObjectTest, ScriptsSeeItsFieldsAndItAsksForTheHandFromTheStart)
{
    EXPECT_EQ(object->getCursorRequest().cursorType, Hand);
    EXPECT_TRUE(
        eval("o.doRender == true and o.useCustomCursor == true and o.numSteps == 1 and o.stepsDone == 0")
            .toBool());
    // Written from Lua and read back through the native getters, which shows that both sides share
    // one set of fields.
    run("o.doRender = false o.useCustomCursor = false o.numSteps = 3 o.stepsDone = 2");
    EXPECT_FALSE(object->getDoRender());
    EXPECT_FALSE(object->getUseCustomCursor());
    EXPECT_EQ(object->getNumSteps(), 3);
    EXPECT_EQ(object->getStepsDone(), 2);
    EXPECT_TRUE(eval("getmetatable(o) == getClass('EventObject') and getClass('EventObject').__parent == "
                     "getClass('Object')")
                    .toBool());
    EXPECT_TRUE(object->isInputListener());
    EXPECT_TRUE(object->selfInputActive && object->childrenInputActive && !object->modal);
    // The description's input keys come after the object's own.
    SmartPtr<EventObject> made(new EventObject());
    // Two of the three input flags are turned against their defaults; selfInputActive is not named
    // and must keep its true.
    made->setup(eval("{ name = 'crate', childrenInputActive = false, modal = true, clickable = true }"));
    EXPECT_TRUE(made->selfInputActive);
    EXPECT_FALSE(made->childrenInputActive);
    EXPECT_TRUE(made->modal);
    EXPECT_TRUE(made->isClickable());
    EXPECT_EQ(made->getName(), "crate");
}

TEST_F(EventObjectTest, WithoutACustomCursorHoverHighlightsAndAsksForTheHand)
{
    // One object serves all three passes. Each pass ends outside the square, so the next starts
    // without a highlight and with the request count back at 0.
    for (const char* cursor : {"nil", "'arrow'", "{}"}) {
        useCursor(cursor);
        object->onLevelInitialized();
        object->updateHover(20.0f, 30.0f);
        EXPECT_TRUE(highlighted()) << cursor;
        EXPECT_EQ(requests(Hand), 1) << cursor;
        object->updateHover(200.0f, 30.0f);
        EXPECT_FALSE(highlighted()) << cursor;
        EXPECT_EQ(requests(Hand), 0) << cursor;
    }
    // Only a table makes the sprite; the empty one does.
    EXPECT_NE(object->getCursorSprite(), nullptr);
}

TEST_F(EventObjectTest, NoTableNoSprite)
{
    object->onLevelInitialized();
    object->updateHover(20.0f, 30.0f);
    EXPECT_EQ(object->getCursorSprite(), nullptr);
    EXPECT_EQ(object->getCursorAnimation(), nullptr);
    EXPECT_EQ(requests(Hand), 1);
}

// Walks one hover from start to end: the sprite is made hidden, a move inside shows it and swaps
// the pointer, and a move outside takes both back.
TEST_F(EventObjectTest, TheCustomCursorFollowsThePointerAtItsHotSpotWhileHovered)
{
    useCursor("{ image = 'cursor:gui', x = 4, y = 4, mousePointer = 'none' }");
    object->onLevelInitialized();
    Ovra::Sprite* cursor = object->getCursorSprite();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->getParent(), topLayer.get());
    EXPECT_FALSE(cursor->isVisible());
    EXPECT_EQ(cursor->getFrameCount(), 4);
    // The hot spot comes from the table's x and y, so the image point (4, 4) lies on the pointer
    // position and not the image's corner.
    const Ovra::Anchor& hotSpot = cursor->getAnchor();
    EXPECT_EQ(hotSpot.type, Ovra::Anchor::Custom);
    EXPECT_EQ(hotSpot.x, 4.0f);
    EXPECT_EQ(hotSpot.y, 4.0f);
    EXPECT_TRUE(hotSpot.roundDown);

    Ovra::MouseMessageData move(20.0f, 30.0f, 0, false);
    EXPECT_FALSE(object->onMouseMoved(&move)) << "the move is not consumed";
    EXPECT_TRUE(highlighted());
    // With 'none' the object makes one request for the hidden pointer in place of the hand, not in
    // addition to it.
    EXPECT_EQ(requests(Hidden), 1);
    EXPECT_EQ(requests(Hand), 0);
    EXPECT_EQ(window.topCursorType(), Hidden);
    // The window's next frame hides the system pointer under the sprite.
    window.updateCursor();
    EXPECT_EQ(window.getClassCursor(), Ovra::CursorHidden);
    EXPECT_TRUE(cursor->isVisible());
    EXPECT_EQ(cursor->getX(), 20.0f);
    EXPECT_EQ(cursor->getY(), 30.0f);

    // x = 80 is past the square's edge at 50, so the request must be withdrawn; the next
    // updateCursor then falls back to the arrow.
    object->updateHover(80.0f, 30.0f);
    EXPECT_FALSE(highlighted());
    EXPECT_EQ(requests(Hidden), 0);
    EXPECT_FALSE(cursor->isVisible());
    window.updateCursor();
    EXPECT_EQ(window.getClassCursor(), Ovra::CursorArrow);
}

TEST_F(EventObjectTest, OnlyKnownPointerNamesAboveTheArrowChangeTheType)
{
    struct Case
    {
        const char* pointer;
        int type;
    };
    // The arrow, an unknown name and a number leave the type as it was; only 'wait' and 'none'
    // replace it.
    const Case cases[] = {
        {"'arrow'", Hand}, {"'nosuch'", Hand}, {"3", Hand}, {"'wait'", 4}, {"'none'", Hidden}};
    for (const Case& c : cases) {
        // The type survives a pass, so it is put back to the hand here; otherwise a row that
        // should change nothing would show the result of an earlier row.
        object->setCursorTypeIndex(Hand);
        useCursor(("{ mousePointer = " + std::string(c.pointer) + " }").c_str());
        object->onLevelInitialized();
        EXPECT_EQ(object->getCursorRequest().cursorType, c.type) << c.pointer;
    }
}

TEST_F(EventObjectTest, WithoutTheCustomCursorItIsOnlyHighlighted)
{
    useCursor("{ image = 'cursor:gui' }");
    object->onLevelInitialized();
    // Even a clickable object asks for no hand once its custom cursor is switched off, although
    // the table and its sprite are there.
    run("o.useCustomCursor = false o.clickable = true");
    object->updateHover(20.0f, 30.0f);
    EXPECT_TRUE(highlighted());
    EXPECT_EQ(requests(Hand), 0);
    EXPECT_FALSE(cursorShown());
}

// Each case blocks the hover, tries a point inside the square, lifts the block and tries the same
// point again. As only the block differs between the two calls, it alone must explain the missing
// highlight.
TEST_F(EventObjectTest, NothingHoversInStoryModeOrWhileWorkIsPendingOrWhenHidden)
{
    useCursor("{ image = 'cursor:gui' }");
    object->onLevelInitialized();
    struct Case
    {
        const char* what;
        std::function<void()> block;
        std::function<void()> unblock;
    };
    const SmartPtr<Testing::FakeTaskSystem> taskSystem(new Testing::FakeTaskSystem());
    level->setTaskSystem(taskSystem);
    // Each row pairs a block with the step that undoes it exactly, since all rows share one level
    // and one object. An ASSERT inside these lambdas leaves only the lambda, not the test.
    const Case cases[] = {
        {"story mode", [&] { level->setStoryCounter(1); }, [&] { level->setStoryCounter(0); }},
        {"pending work",
         [&] {
             auto task = std::make_shared<Testing::ScriptedWorkTask>();
             // Work counts against the object it is set on, which is why the pending count of this
             // object goes to 1.
             task->setWorkObject(object.get());
             taskSystem->addTask(task);
             tasks.push_back(task);
             ASSERT_EQ(object->pendingWorkTaskCount(), 1);
         },
         [&] {
             taskSystem->cancelTask(tasks.back().get(), nullptr);
             ASSERT_EQ(object->pendingWorkTaskCount(), 0);
         }},
        {"hidden", [&] { object->setVisible(false); }, [&] { object->setVisible(true); }},
    };
    for (const Case& c : cases) {
        c.block();
        object->updateHover(20.0f, 30.0f);
        EXPECT_FALSE(highlighted()) << c.what;
        EXPECT_EQ(requests(Hand), 0) << c.what;
        EXPECT_FALSE(cursorShown()) << c.what;
        c.unblock();
        object->updateHover(20.0f, 30.0f);
        EXPECT_TRUE(highlighted()) << c.what;
        EXPECT_TRUE(cursorShown()) << c.what;
        // Leaves the square, so that the next row starts with nothing hovered and its first
        // expectations cannot be met by chance or spoiled by this row.
        object->updateHover(100.0f, 100.0f);
    }
}

TEST_F(EventObjectTest, AnOpenHintDialogStopsTheHoverButTheCursorStillFollows)
{
    useCursor("{ image = 'cursor:gui' }");
    object->onLevelInitialized();
    // Only a hint dialog of that name counts.
    SmartPtr<Ovra::Dialog> plain(new Ovra::Dialog());
    // The right name on a plain Dialog is not enough: the hover goes on.
    plain->setName("DIALOG_HINT");
    scene()->adoptChild(plain.get());
    object->updateHover(20.0f, 30.0f);
    EXPECT_TRUE(highlighted());
    // Moves out before the real hint dialog appears, so a highlight left over from the plain one
    // cannot be mistaken for a new hover.
    object->updateHover(100.0f, 100.0f);
    plain->setObsolete(true);

    SmartPtr<Testing::HintDialogDouble> hint(new Testing::HintDialogDouble());
    hint->setName("DIALOG_HINT");
    // The hint dialog sits one level deeper than a direct child of the scene, so it must be found
    // through the holder.
    SmartPtr<Ovra::GameNode> holder(new Ovra::GameNode());
    holder->adoptChild(hint.get());
    scene()->adoptChild(holder.get());
    object->updateHover(20.0f, 30.0f);
    EXPECT_FALSE(highlighted());
    EXPECT_EQ(requests(Hand), 0);
    EXPECT_FALSE(cursorShown());
    // The sprite is invisible but has moved to the new point, so it appears in the right place
    // once the dialog has gone.
    EXPECT_EQ(object->getCursorSprite()->getX(), 20.0f);
    EXPECT_EQ(object->getCursorSprite()->getY(), 30.0f);

    // Removing the holder takes the dialog below it out of the scene as well, and the next update
    // hovers again.
    holder->setObsolete(true);
    object->updateHover(21.0f, 30.0f);
    EXPECT_TRUE(highlighted());
    EXPECT_TRUE(cursorShown());
}

// Completion stops the update rather than ending the hover: the highlight and the hand request
// stay although the pointer is now outside, the sprite keeps x = 20, and only its visibility
// changes.
TEST_F(EventObjectTest, ACompletedEventFreezesTheHoverAndHidesTheCursor)
{
    useCursor("{ image = 'cursor:gui' }");
    object->onLevelInitialized();
    object->updateHover(20.0f, 30.0f);
    ASSERT_TRUE(cursorShown());
    // A number serves as completed here, and false below takes it back.
    run("event.completed = 1");
    object->updateHover(200.0f, 300.0f);
    EXPECT_TRUE(highlighted());
    EXPECT_EQ(requests(Hand), 1);
    EXPECT_FALSE(cursorShown());
    EXPECT_EQ(object->getCursorSprite()->getX(), 20.0f);

    run("event.completed = false");
    // The same point as before, now with the event open again: this time leaving the square clears
    // the highlight and the request.
    object->updateHover(200.0f, 300.0f);
    EXPECT_FALSE(highlighted());
    EXPECT_EQ(requests(Hand), 0);
}

TEST_F(EventObjectTest, DrawingUpdatesTheHoverOnlyWhileDoRender)
{
    // The pointer in the window lies on the object.
    window.setMouse(20.0f, 30.0f);
    // The position is read back from the window and not assumed to equal what was set; the
    // assertion makes sure that the point drawn with is still within the square's far edges.
    const Ovra::PointF at = window.getCursorPosition();
    ASSERT_TRUE(at.x < 50.0f && at.y < 50.0f);

    run("o.doRender = false");
    m_runner->frame();
    EXPECT_FALSE(highlighted()) << "no hover from drawing";
    // Pointer moves still count.
    Ovra::MouseMessageData move(at.x, at.y, 0, false);
    object->onMouseMoved(&move);
    EXPECT_TRUE(highlighted());
    // Moves the hover off the object, so the highlight after the next frame can come only from
    // drawing.
    object->updateHover(200.0f, 200.0f);

    run("o.doRender = true");
    m_runner->frame();
    EXPECT_TRUE(highlighted());
}

// Initialising again must replace the animation, not add one. Two running side by side would both
// step the same sprite and play it too fast.
TEST_F(EventObjectTest, ASecondInitialisationKeepsOneFrameAnimation)
{
    useCursor("{ image = 'cursor:gui' }");
    object->onLevelInitialized();
    const std::shared_ptr<Ovra::Modifier> first = object->getCursorAnimation();
    ASSERT_NE(first, nullptr);
    object->onLevelInitialized();
    const std::shared_ptr<Ovra::Modifier> second = object->getCursorAnimation();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->getDoneFlag());
    EXPECT_FALSE(second->getDoneFlag());
    Ovra::Sprite* cursor = object->getCursorSprite();
    EXPECT_EQ(cursor->getParent(), topLayer.get());
    // 150 ms a frame, once.
    const int start = cursor->getCurrentFrame();
    runMs(150);
    // From frame 0 the first 150 ms lead to frame 1 and the next 300 ms to frame 3; the modulo
    // covers a start later in the four frames.
    EXPECT_EQ(cursor->getCurrentFrame(), (start + 1) % 4);
    runMs(300);
    EXPECT_EQ(cursor->getCurrentFrame(), (start + 3) % 4);
}

TEST_F(EventObjectTest, DestructionStopsTheCursorAndTakesItOutOfTheTree)
{
    useCursor("{ image = 'cursor:gui' }");
    object->onLevelInitialized();
    object->updateHover(20.0f, 30.0f);
    // Strong references of the test's own keep the sprite and its animation alive, so their state
    // can be read after the object that made them is gone.
    const SmartPtr<Ovra::Sprite> cursor(object->getCursorSprite());
    const std::shared_ptr<Ovra::Modifier> animation = object->getCursorAnimation();
    ASSERT_EQ(requests(Hand), 1);
    // The global goes first, since the script's table could otherwise hold on to the object.
    run("o = nil");
    object->setObsolete(true);
    object = SmartPtr<EventObject>();
    runMs(20);
    EXPECT_EQ(cursor->getParent(), nullptr);
    EXPECT_TRUE(animation->getDoneFlag() || animation->isDone());
    // The pointer never left the square, so this request was withdrawn by the destruction and not
    // by a hover update.
    EXPECT_EQ(requests(Hand), 0);
}

} // namespace
} // namespace Cuv
