// Tests of input queueing, the listener walk and delivery.
#include "input/InputHandler.h"

#include "core/MessageData.h"
#include "input/InputMessages.h"
#include "input/iInputListener.h"
#include "input/iInputNode.h"
#include "render/LockHolder.h"
#include "testing/FakeGameWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Ovra {
namespace {

using Log = std::vector<std::string>;

// A node of a small tree; a listener when listens is set.
class TestNode : public iInputNode, public iInputListener
{
public:
    // All nodes of a test write to one shared log, so the order of calls across nodes can be
    // compared as a single list.
    TestNode(std::string name, Log& log, bool listens = true)
        : name(std::move(name)), log(log), listens(listens)
    {}

    // Leaves the child's parent unset. Whoever calls this directly must set it, or
    // getNextInputSibling returns null and the walk ends at that child.
    TestNode* add(std::unique_ptr<TestNode> child)
    {
        children.push_back(std::move(child));
        return children.back().get();
    }

    bool isCutOffFromInput() const override { return hidden; }
    // With listens off the node is a plain container: the walk passes through it to its children
    // and adds nothing for the node itself.
    iInputListener* getInputListener() override { return listens ? this : nullptr; }
    void cancelInputState() override { log.push_back("cancel " + name); }
    iInputNode* getFirstInputChild() const override { return children.empty() ? nullptr : children[0].get(); }
    iInputNode* getNextInputSibling() const override
    {
        if (!parent)
            return nullptr;
        // The bound stops one short of the end, so the last child falls through to null. With
        // three children, i takes 0 and 1. Writing i + 1 on the left also avoids wrapping below
        // zero when the vector is empty.
        for (std::size_t i = 0; i + 1 < parent->children.size(); ++i)
            if (parent->children[i].get() == this)
                return parent->children[i + 1].get();
        return nullptr;
    }

    bool onMouseLeftDown(const MouseMessageData* data) override
    {
        // A missing record is logged in its own words, which lets a test see that a message
        // arrived with data of the wrong type.
        log.push_back(name + " down" + (data ? "" : " (no data)"));
        return consumes;
    }
    bool onKeyDown(const KeyboardMessageData* data) override
    {
        log.push_back(name + " key " + std::to_string(data ? data->character : -1));
        return consumes;
    }
    bool onMouseMoved(const MouseMessageData* data) override
    {
        // Coordinates are cut to whole numbers for the log. The record is read unchecked, so moves
        // sent in these tests must carry a MouseMessageData.
        log.push_back(name + " move " + std::to_string(int(data->x)) + "," + std::to_string(int(data->y)));
        return consumes;
    }
    // Logged as "reset", while cancelInputState logs "cancel". This tells listeners shut out by a
    // modal one from nodes reset in a cut-off or closed subtree.
    void resetInputState() override { log.push_back("reset " + name); }

    std::string name;
    Log& log;
    bool listens;
    bool hidden = false;
    bool consumes = false;
    TestNode* parent = nullptr;
    std::vector<std::unique_ptr<TestNode>> children;
};

class InputHandlerTest : public ::testing::Test
{
protected:
    // Adds a node and sets its parent, which the sibling lookup needs. Later children lie above
    // earlier ones.
    TestNode* child(TestNode* parent, const std::string& name, bool listens = true)
    {
        TestNode* node = parent->add(std::make_unique<TestNode>(name, log, listens));
        node->parent = parent;
        return node;
    }

    // Queues a press without a release, so the left button counts as down once it is delivered.
    void click()
    {
        handler.onMessage(
            Message(MsgMouseLeftDown, std::make_shared<MouseMessageData>(1, 2, MouseLeft, false)));
    }

    // Clears the log before and after the run, so the result holds just what this frame caused,
    // and a later check starts from an empty log.
    Log runAndTake()
    {
        log.clear();
        handler.run(16);
        Log out = log;
        log.clear();
        return out;
    }

    // The order of these members matters: root keeps a reference to log, and handler points at
    // window and root, so it comes last and is destroyed first.
    Log log;
    TestNode root{"root", log, false};
    MessageSender sender;
    FakeGameWindow window{&sender, true};
    InputHandler handler{&window, &root};
};

TEST_F(InputHandlerTest, LaterSiblingOnTopIsAskedFirstAndConsumes)
{
    TestNode* back = child(&root, "back");
    TestNode* front = child(&root, "front");
    click();
    // Neither node consumes the first click, so it travels on from front to back. Once front
    // consumes, the round stops there.
    EXPECT_EQ(runAndTake(), (Log{"front down", "back down"}));

    front->consumes = true;
    click();
    EXPECT_EQ(runAndTake(), (Log{"front down"}));
    (void)back;
}

TEST_F(InputHandlerTest, ChildrenComeBeforeTheirParent)
{
    TestNode* dialog = child(&root, "dialog");
    child(dialog, "button");
    child(&root, "overlay");
    click();
    // The walk collects [dialog, button, overlay], and delivery goes through it backwards.
    EXPECT_EQ(runAndTake(), (Log{"overlay down", "button down", "dialog down"}));
}

TEST_F(InputHandlerTest, ModalListenerShutsOutEverythingBeforeIt)
{
    TestNode* scene = child(&root, "scene");
    child(scene, "sceneButton");
    TestNode* dialog = child(&root, "dialog");
    dialog->modal = true;
    child(dialog, "ok");
    child(&root, "tooltip");
    click();
    // When the walk reaches dialog, the list is [scene, sceneButton]. Both are reset in that order
    // and removed. Then dialog, ok and tooltip are added, so tooltip, visited after the modal
    // node, is still asked first.
    EXPECT_EQ(runAndTake(),
              (Log{"reset scene", "reset sceneButton", "tooltip down", "ok down", "dialog down"}));
}

TEST_F(InputHandlerTest, ModalListenerWithoutSelfInputStillShutsOut)
{
    child(&root, "scene");
    TestNode* dialog = child(&root, "dialog");
    dialog->modal = true;
    // The dialog itself stays out of the list, yet its modal flag is applied before
    // selfInputActive is looked at, so scene is shut out all the same.
    dialog->selfInputActive = false;
    child(dialog, "ok");
    click();
    EXPECT_EQ(runAndTake(), (Log{"reset scene", "ok down"}));
}

TEST_F(InputHandlerTest, HiddenAndClosedSubtreesAreResetAndSkipped)
{
    TestNode* hidden = child(&root, "hidden");
    hidden->hidden = true;
    child(hidden, "hiddenChild");
    TestNode* closed = child(&root, "closed");
    closed->childrenInputActive = false;
    child(closed, "closedChild");
    TestNode* plain = child(&root, "plain", false);
    child(plain, "inner");
    click();
    // The cancels come first because the walk ends before delivery begins. The hidden node is
    // cancelled along with its child, whereas the closed one stays a listener and just its child
    // is cancelled. The plain node adds nothing itself but lets inner through.
    EXPECT_EQ(runAndTake(), (Log{"cancel hidden", "cancel hiddenChild", "cancel closedChild", "inner down",
                                 "closed down"}));
}

TEST_F(InputHandlerTest, HiddenSubtreeIsResetEveryFrameItStaysHidden)
{
    TestNode* hidden = child(&root, "hidden");
    hidden->hidden = true;
    child(hidden, "inside");
    // No message is queued in these frames: the walk and its resets happen in each run, whether or
    // not there is anything to deliver.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(runAndTake(), (Log{"cancel hidden", "cancel inside"})) << frame;
    hidden->hidden = false;
    click();
    EXPECT_EQ(runAndTake(), (Log{"inside down", "hidden down"}));
}

TEST_F(InputHandlerTest, ListenerDestroyedDuringDeliveryIsAskedNothingMore)
{
    // The front listener destroys the one behind it while the click is being delivered.
    struct Destroyer : TestNode
    {
        using TestNode::TestNode;
        bool onMouseLeftDown(const MouseMessageData* data) override
        {
            TestNode::onMouseLeftDown(data);
            // Resetting the pointer leaves an empty slot, so front keeps its place in the vector.
            // On the second click the slot is already empty and nothing more happens.
            parent->children[0].reset();
            // Returning false passes the click on, so back would be asked next if its entry were
            // still in the list.
            return false;
        }
    };
    child(&root, "back");
    auto destroyer = std::make_unique<Destroyer>("front", log);
    destroyer->parent = &root;
    root.add(std::move(destroyer));
    TestNode global("global", log);
    handler.addGlobalListener(&global);
    click();
    click();
    // The second click is still delivered, to what is left of this frame's list.
    EXPECT_EQ(runAndTake(), (Log{"global down", "front down", "global down", "front down"}));
    // The global listener is local to this test while the handler belongs to the fixture, so it is
    // taken out before it goes out of scope.
    handler.removeGlobalListener(&global);
}

TEST_F(InputHandlerTest, GlobalListenersComeFirstInRegistrationOrder)
{
    child(&root, "node");
    TestNode console("console", log);
    TestNode tooltip("tooltip", log);
    handler.addGlobalListener(&console);
    handler.addGlobalListener(&tooltip);
    handler.addGlobalListener(&console); // a second registration changes nothing
    click();
    // Adding console again takes it out and puts it in as the newest, so the stored list is
    // [console, tooltip]. Reversed at the end of the frame's list, this puts tooltip first, then
    // console, then the node.
    EXPECT_EQ(runAndTake(), (Log{"tooltip down", "console down", "node down"}));

    {
        // Goes out of scope while still registered. The next run must not call it.
        TestNode gone("gone", log);
        handler.addGlobalListener(&gone);
    }
    click();
    // A destroyed listener has left the handler.
    EXPECT_EQ(runAndTake(), (Log{"tooltip down", "console down", "node down"}));
}

TEST_F(InputHandlerTest, QueuedMessagesArriveOldestFirstAndTrackTheMouse)
{
    child(&root, "node");
    auto key = std::make_shared<KeyboardMessageData>();
    key->character = 65;
    handler.onMessage(Message(MsgMouseMoved, std::make_shared<MouseMessageData>(30, 40, 0, false)));
    handler.onMessage(Message(MsgKeyDown, key));
    // The id lies in the mouse range but the record is a scroll, so the tracked position stays at
    // 30, 40 from the earlier move.
    handler.onMessage(Message(MsgMouseLeftDown, std::make_shared<ScrollMessageData>(1)));
    // Not an input id, so it isn't queued and the count stays at 3.
    handler.onMessage(Message(MsgFramePresented));
    EXPECT_EQ(handler.getQueuedCount(), 3);
    // Wrong record: the listener gets no data.
    EXPECT_EQ(runAndTake(), (Log{"node move 30,40", "node key 65", "node down (no data)"}));
    EXPECT_FLOAT_EQ(handler.getLastMouseX(), 30);
    EXPECT_FLOAT_EQ(handler.getLastMouseY(), 40);
    EXPECT_EQ(handler.getQueuedCount(), 0);

    // Each run starts by setting the position back to -10000, and a frame without mouse messages
    // leaves it there.
    runAndTake();
    EXPECT_FLOAT_EQ(handler.getLastMouseX(), -10000);
}

TEST_F(InputHandlerTest, InactiveWindowDropsMovesAndDeactivationQueuesOne)
{
    child(&root, "node");
    window.initialize("", 1024, 768, 1024, 768, 1024, 768);
    window.setMouse(200, 300);
    // The window must be inactive before the messages come, since the handler asks it directly.
    // The move to 5, 5 is then dropped, and the one at 200, 300 is the handler's own, made from
    // the cursor position.
    window.onActivation(false);
    handler.onMessage(Message(MsgActivationChanged, std::make_shared<TemplateMessageData<bool>>(false)));
    handler.onMessage(Message(MsgMouseMoved, std::make_shared<MouseMessageData>(5, 5, 0, false)));
    EXPECT_EQ(runAndTake(), (Log{"node move 200,300"}));

    window.onActivation(true);
    handler.onMessage(Message(MsgActivationChanged, std::make_shared<TemplateMessageData<bool>>(true)));
    // Reactivation resets every node below the root, not the root itself.
    EXPECT_EQ(log, (Log{"cancel node"}));
}

// A press lasts from the delivered press to the delivered release (the game holds its tips
// back meanwhile), and ends when the window loses the focus, whose release may never come.
TEST_F(InputHandlerTest, TheLeftButtonIsDownFromItsPressToItsReleaseOrTheFocusLost)
{
    child(&root, "node");
    auto mouse = [](int32_t id) {
        return Message(id, std::make_shared<MouseMessageData>(1, 2, MouseLeft, false));
    };
    struct Case
    {
        const char* what;
        std::vector<Message> messages;
        bool down;
    };
    // The cases build on each other: all go to the same handler, and each starts with the button
    // as the one before left it. That is why "moved while pressed" expects true without a press of
    // its own, and why the order can't be changed freely.
    const Case cases[] = {
        {"nothing yet", {}, false},
        {"pressed", {mouse(MsgMouseLeftDown)}, true},
        {"moved while pressed", {mouse(MsgMouseMoved)}, true},
        {"the right button too", {mouse(MsgMouseRightDown), mouse(MsgMouseRightUp)}, true},
        {"released", {mouse(MsgMouseLeftUp)}, false},
        {"a click in one frame", {mouse(MsgMouseLeftDown), mouse(MsgMouseLeftUp)}, false},
        {"pressed again", {mouse(MsgMouseLeftDown)}, true},
        {"the focus lost",
         {Message(MsgActivationChanged, std::make_shared<TemplateMessageData<bool>>(false))},
         false},
    };
    for (const Case& c : cases) {
        for (const Message& message : c.messages)
            handler.onMessage(message);
        runAndTake();
        EXPECT_EQ(handler.isLeftButtonDown(), c.down) << c.what;
    }
}

// A box the game showed while a button was held: the release went to the box, so the press it
// began ends with the box, as the messages still queued for the game go. A node kept pressed
// would act on the next release anywhere; a held button would hold the game's tips back.
TEST_F(InputHandlerTest, InputDroppedAfterABoxEndsThePressesItBegan)
{
    child(&root, "node");
    click();
    runAndTake();
    // Stops the test if the press was not registered, as the checks after the drop would then
    // prove nothing.
    ASSERT_TRUE(handler.isLeftButtonDown());
    // This release and the click after it stay undelivered. If they survived the drop, the next
    // run would log a second press and set the button down again.
    handler.onMessage(Message(MsgMouseLeftUp, std::make_shared<MouseMessageData>(1, 2, MouseLeft, false)));
    click();

    handler.dropQueuedInput();
    // The log was empty before the drop, so this entry comes from dropQueuedInput itself and needs
    // no run.
    EXPECT_EQ(log, (Log{"cancel node"})) << "the pressed node was not told its press ended";
    EXPECT_FALSE(handler.isLeftButtonDown()) << "the left button stayed down after the box";
    EXPECT_EQ(handler.getQueuedCount(), 0) << "messages queued before the box stayed";
    EXPECT_EQ(runAndTake(), Log{}) << "messages queued before the box were delivered";
}

TEST_F(InputHandlerTest, MessagesArrivingWhileLockedNeverArrive)
{
    child(&root, "node");
    {
        LockHolder outer(handler.getInputLock());
        click();
        {
            // Taken and released while the outer holder remains. The click after it must still be
            // ignored, so the end of one holder must not undo another's lock.
            LockHolder inner(handler.getInputLock());
        }
        click();
    }
    EXPECT_TRUE(runAndTake().empty());
    click();
    EXPECT_EQ(runAndTake(), (Log{"node down"}));
}

TEST_F(InputHandlerTest, ListenerMaySendWhileItIsCalled)
{
    TestNode* node = child(&root, "node");
    struct Resender : TestNode
    {
        using TestNode::TestNode;
        InputHandler* handler = nullptr;
        bool onMouseLeftDown(const MouseMessageData* data) override
        {
            TestNode::onMouseLeftDown(data);
            auto key = std::make_shared<KeyboardMessageData>();
            key->character = 13;
            // Called from within run, on the thread that already holds the handler's mutex.
            handler->onMessage(Message(MsgKeyDown, key));
            return true;
        }
    };
    auto resender = std::make_unique<Resender>("resender", log);
    resender->handler = &handler;
    resender->parent = &root;
    root.add(std::move(resender));
    click();
    // The resender lies above node and consumes the press, so node doesn't see it. The key was
    // queued during that call and arrives in the same run. The resender doesn't consume it, so it
    // goes on to node.
    EXPECT_EQ(runAndTake(), (Log{"resender down", "resender key 13", "node key 13"}));
    (void)node;
}

TEST_F(InputHandlerTest, RunRefreshesTheCursor)
{
    window.initialize("", 1024, 768, 1024, 768, 1024, 768);
    window.addCustomCursor(1000,
                           std::make_shared<CursorImage>(
                               std::vector<CursorFrame>{CursorFrame{1, 1, {1u}}, CursorFrame{1, 1, {2u}}}),
                           {0, 0}, 10);
    window.pushCursorRequest(1000, this);
    // One run both applies the requested cursor and passes its 16 ms on to the animation, which
    // leaves the two-frame cursor at index 1.
    handler.run(16);
    EXPECT_EQ(window.getCursorType(), 1000);
    EXPECT_EQ(window.currentCustomCursor()->getFrameIndex(), 1);
}

} // namespace
} // namespace Ovra
