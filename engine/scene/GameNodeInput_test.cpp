// The input handler's walk over the real node tree: nodes that listen, hidden subtrees.
#include "input/InputHandler.h"

#include "core/MessageData.h"
#include "input/InputMessages.h"
#include "input/iInputListener.h"
#include "scene/GameNode.h"
#include "scene/TaskPurge.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Ovra {
namespace {

using Log = std::vector<std::string>;

// A node of the real tree that takes input.
class ListenerNode : public GameNode, public iInputListener
{
public:
    ListenerNode(const char* name, Log& log) : GameNode(name), log(log) {}
    bool isInputListener() const override { return true; }
    bool onMouseLeftDown(const MouseMessageData*) override
    {
        log.push_back(getName().bytes() + " down");
        return false;
    }
    void resetInputState() override { log.push_back("reset " + getName().bytes()); }

    Log& log;
};

TEST(InputHandlerTree, WalksTheNodeTree)
{
    Log log;
    SmartPtr<GameNode> root(new GameNode("root"));
    auto* scene = new ListenerNode("scene", log);
    root->addChild(SmartPtr<GameNode>(scene));
    auto* plain = new GameNode("plain");
    scene->addChild(SmartPtr<GameNode>(plain));
    plain->addChild(SmartPtr<GameNode>(new ListenerNode("button", log)));
    auto* hidden = new ListenerNode("hidden", log);
    root->addChild(SmartPtr<GameNode>(hidden));
    hidden->setVisible(false);

    InputHandler handler(nullptr, root.get());
    handler.onMessage(Message(MsgMouseLeftDown, std::make_shared<MouseMessageData>(1, 1, MouseLeft, false)));
    handler.run(16);
    EXPECT_EQ(log, (Log{"reset hidden", "button down", "scene down"}));
}

// A listener outside the tree, as the developer console is.
struct Console : iInputListener
{
    explicit Console(Log& log) : log(log) {}
    bool onMouseLeftDown(const MouseMessageData*) override
    {
        log.push_back("console down");
        return false;
    }
    Log& log;
};

TEST(InputHandlerTree, ModalDialogShutsOutTheSceneButNotTheConsole)
{
    Log log;
    SmartPtr<GameNode> root(new GameNode("root"));
    auto* scene = new ListenerNode("scene", log);
    root->addChild(SmartPtr<GameNode>(scene));
    scene->addChild(SmartPtr<GameNode>(new ListenerNode("sceneButton", log)));
    auto* dialog = new ListenerNode("dialog", log);
    dialog->modal = true;
    root->addChild(SmartPtr<GameNode>(dialog));
    dialog->addChild(SmartPtr<GameNode>(new ListenerNode("ok", log)));

    InputHandler handler(nullptr, root.get());
    Console console(log);
    handler.addGlobalListener(&console);
    handler.onMessage(Message(MsgMouseLeftDown, std::make_shared<MouseMessageData>(1, 1, MouseLeft, false)));
    handler.run(16);
    EXPECT_EQ(log, (Log{"reset scene", "reset sceneButton", "console down", "ok down", "dialog down"}));

    // Hidden, the modal dialog shuts out nothing and is reset itself.
    log.clear();
    dialog->setVisible(false);
    handler.onMessage(Message(MsgMouseLeftDown, std::make_shared<MouseMessageData>(1, 1, MouseLeft, false)));
    handler.run(16);
    EXPECT_EQ(log, (Log{"reset dialog", "reset ok", "console down", "sceneButton down", "scene down"}));
}

// A node that listens to nothing but has a state of its own to reset (a game object holding the
// cursor, say): a hidden subtree must still reach it.
class StatefulNode : public GameNode
{
public:
    StatefulNode(const char* name, Log& log) : GameNode(name), log(log) {}
    bool hasInputState() const override { return true; }
    void resetInputState() override { log.push_back("reset " + getName().bytes()); }

    Log& log;
};

// The walk passes by subtrees without listeners or input states; what it passes by follows the
// tree as it changes after the counts were first made.
class InputSkipping : public ::testing::Test
{
protected:
    // root
    //   plain          (with plainChild)
    //   holder         (with deep, then deeper below it)
    //   spare          (a plain node to move things under)
    void SetUp() override
    {
        root = SmartPtr<GameNode>(new GameNode("root"));
        nodes["plain"] = root->addChild(SmartPtr<GameNode>(new GameNode("plain")));
        nodes["plainChild"] = nodes["plain"]->addChild(SmartPtr<GameNode>(new GameNode("plainChild")));
        nodes["holder"] = root->addChild(SmartPtr<GameNode>(new GameNode("holder")));
        nodes["deep"] = nodes["holder"]->addChild(SmartPtr<GameNode>(new GameNode("deep")));
        nodes["deeper"] = nodes["deep"]->addChild(SmartPtr<GameNode>(new GameNode("deeper")));
        nodes["spare"] = root->addChild(SmartPtr<GameNode>(new GameNode("spare")));
    }

    // One frame with a click; the log of what the listeners were asked.
    Log click()
    {
        log.clear();
        InputHandler handler(nullptr, root.get());
        handler.onMessage(
            Message(MsgMouseLeftDown, std::make_shared<MouseMessageData>(1, 1, MouseLeft, false)));
        handler.run(16);
        return log;
    }

    ListenerNode* addListener(const char* parent, const char* name)
    {
        auto* listener = new ListenerNode(name, log);
        nodes[parent]->addChild(SmartPtr<GameNode>(listener));
        nodes[name] = listener;
        return listener;
    }

    Log log;
    SmartPtr<GameNode> root;
    std::map<std::string, GameNode*> nodes;
};

TEST_F(InputSkipping, PlainSubtreesArePassedByUntilSomethingTakesInput)
{
    click();
    for (const char* name : {"plain", "plainChild", "holder", "deep", "deeper", "spare"})
        EXPECT_FALSE(nodes[name]->mayTakeInput()) << name;
    EXPECT_TRUE(root->mayTakeInput()) << "a root is always walked";

    // Added below a subtree that was walked (and passed by) before.
    addListener("deeper", "button");
    EXPECT_EQ(click(), (Log{"button down"}));
    for (const char* name : {"holder", "deep", "deeper", "button"})
        EXPECT_TRUE(nodes[name]->mayTakeInput()) << name;
    EXPECT_FALSE(nodes["plain"]->mayTakeInput());
}

TEST_F(InputSkipping, CountsFollowEveryChangeOfTheTree)
{
    struct Case
    {
        const char* what;
        std::function<void(std::map<std::string, GameNode*>&, GameNode* root)> change;
        Log clicked;
        // Nodes that must still be walked after the change, and those passed by.
        std::vector<const char*> walked;
        std::vector<const char*> passedBy;
    };
    const Case cases[] = {
        {"the listener is removed and purged",
         [](auto& n, GameNode* r) {
             n["button"]->setObsolete(true);
             GameNode::purgeObsolete(r);
         },
         {},
         {},
         {"holder", "deep", "deeper"}},
        {"its subtree is re-parented as last child",
         [](auto& n, GameNode*) { GameNode::linkAsLastChild(n["deep"], n["plainChild"]); },
         {"button down"},
         {"plain", "plainChild", "deep"},
         {"holder", "spare"}},
        {"its subtree is moved in front of a sibling elsewhere",
         [](auto& n, GameNode*) { GameNode::moveInFrontOf(n["deep"], n["plainChild"]); },
         {"button down"},
         {"plain", "deep"},
         {"holder", "plainChild"}},
        {"its subtree is moved behind a sibling elsewhere",
         [](auto& n, GameNode*) { GameNode::moveBehind(n["deeper"], n["plainChild"]); },
         {"button down"},
         {"plain", "deeper"},
         {"holder", "deep", "plainChild"}},
        {"its subtree becomes the first child elsewhere",
         [](auto& n, GameNode*) { GameNode::insertAsFirstChild(n["deeper"], n["plainChild"]); },
         {"button down"},
         {"plain", "plainChild", "deeper"},
         {"holder", "deep"}},
        {"its parent's children are destroyed",
         [](auto& n, GameNode*) { GameNode::destroyChildren(n["deep"]); },
         {},
         {},
         {"holder", "deep"}},
        {"its subtree is unlinked and relinked elsewhere",
         [](auto& n, GameNode*) {
             SmartPtr<GameNode> held(n["deep"]);
             GameNode::unlink(n["deep"]);
             n["deep"]->release();
             n["spare"]->addChild(held);
         },
         {"button down"},
         {"spare", "deep"},
         {"holder"}},
    };
    for (const Case& c : cases) {
        SetUp();
        addListener("deeper", "button");
        click();
        c.change(nodes, root.get());
        EXPECT_EQ(click(), c.clicked) << c.what;
        for (const char* name : c.walked)
            EXPECT_TRUE(nodes[name]->mayTakeInput()) << c.what << ": " << name;
        for (const char* name : c.passedBy)
            EXPECT_FALSE(nodes[name]->mayTakeInput()) << c.what << ": " << name;
    }
}

TEST_F(InputSkipping, HiddenSubtreesStillResetTheirInputStates)
{
    auto* stateful = new StatefulNode("stateful", log);
    nodes["deeper"]->addChild(SmartPtr<GameNode>(stateful));
    click();
    nodes["holder"]->setVisible(false);
    EXPECT_EQ(click(), (Log{"reset stateful"}));
    // A subtree built before it is linked counts its nodes too.
    SmartPtr<GameNode> branch(new GameNode("branch"));
    branch->addChild(SmartPtr<GameNode>(new StatefulNode("inner", log)));
    nodes["spare"]->addChild(branch);
    nodes["spare"]->setVisible(false);
    EXPECT_EQ(click(), (Log{"reset stateful", "reset inner"}));
}

} // namespace
} // namespace Ovra
