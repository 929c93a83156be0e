// The input handler's walk over the real node tree: nodes that listen, hidden subtrees.
#include "input/InputHandler.h"

#include "core/MessageData.h"
#include "input/InputMessages.h"
#include "input/iInputListener.h"
#include "scene/GameNode.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace Ovra
