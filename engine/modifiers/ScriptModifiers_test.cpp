// Tests of the script modifiers: the Lua function called once however the modifier ends, the
// Lua delay called until it answers false, new children made by the factory, commands sent to
// a client, and their text forms.
#include "modifiers/ScriptModifiers.h"

#include "scene/Sprite.h"
#include "testing/ModifierTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ovra {
namespace {

using Log = std::vector<std::string>;

// Writes down every command it gets with its sender's name ("-" for none).
struct CommandNode : GameNode
{
    explicit CommandNode(const char* name) : GameNode(name) {}
    void handleCommand(const utf8string& command, GameNode* sender) override
    {
        commands.push_back(command.bytes() + " from " + (sender ? sender->getName().bytes() : "-"));
    }
    Log commands;
};

class ScriptModifierTest : public Testing::ModifierFixture
{
protected:
    void SetUp() override
    {
        ModifierFixture::SetUp();
        Sprite::registerLuaClass(m_state.get());
        m_factory->registerFactory("GameNode", std::make_shared<GameNode::_Factory>());
        m_factory->registerFactory("Sprite", std::make_shared<Sprite::_Factory>());
        run("calls = {} function record(arg) calls[#calls + 1] = tostring(arg) end");
    }
    void TearDown() override
    {
        run("calls = nil record = nil answers = nil made = nil");
        ModifierFixture::TearDown();
    }

    int calls() { return static_cast<int>(eval("#calls").toNumber()); }
};

TEST_F(ScriptModifierTest, LuaFunctionIsCalledOnceWithItsArgument)
{
    auto early = std::make_shared<ModifierLuaFunction>(eval("'early'"), eval("record"));
    m_tree->atEnd(early)->atEnd(Testing::makeProbe("next", -1, &m_log));
    early->finish();
    early->finish();
    EXPECT_EQ(calls(), 1) << "completed before its first update";
    step(16);
    EXPECT_EQ(calls(), 1);
    EXPECT_EQ(m_log, (Log{"next:16"}));

    auto unset = std::make_shared<ModifierLuaFunction>(LuaVar(), eval("record"));
    m_tree->atEnd(unset);
    step(16);
    EXPECT_EQ(eval("calls[2]").toString(), "nil");

    // A callable table counts as a function.
    run("callable = setmetatable({}, { __call = function(self, arg) record(arg) end })");
    auto table = std::make_shared<ModifierLuaFunction>(eval("7"), eval("callable"));
    m_tree->atEnd(table);
    step(16);
    EXPECT_EQ(eval("calls[3]").toString(), "7");
    run("callable = nil");
}

TEST_F(ScriptModifierTest, ErrorInTheFunctionIsReportedAndTheAnimationGoesOn)
{
    auto failing = std::make_shared<ModifierLuaFunction>(LuaVar(), eval("function() error('boom') end"));
    m_tree->atEnd(failing)->atEnd(Testing::makeProbe("next", -1, &m_log));
    step(16);
    EXPECT_TRUE(failing->isFinished());
    EXPECT_EQ(m_log, (Log{"next:16"}));
}

TEST_F(ScriptModifierTest, LuaDelayRunsUntilItsFunctionAnswersFalse)
{
    run("answers = { true, 1, nil } function answer(arg) record(arg) return table.remove(answers, 1) end");
    auto delay = std::make_shared<ModifierLuaFunctionDelay>(eval("'d'"), eval("answer"));
    m_tree->atEnd(delay)->atEnd(Testing::makeProbe("next", -1, &m_log));
    EXPECT_EQ(step(16), -1);
    EXPECT_EQ(step(16), -1);
    EXPECT_TRUE(m_log.empty());
    step(16);
    EXPECT_EQ(calls(), 3);
    EXPECT_TRUE(delay->isFinished());
    EXPECT_EQ(m_log, (Log{"next:16"})) << "the third update passes its whole step on";
    delay->finish();
    EXPECT_EQ(calls(), 3) << "finished by itself, without the extra call";
    run("answer = nil");
}

TEST_F(ScriptModifierTest, LuaDelayFinishedFromOutsideCallsOnceMore)
{
    auto delay =
        std::make_shared<ModifierLuaFunctionDelay>(LuaVar(), eval("function(a) record(a) return true end"));
    m_tree->atEnd(delay);
    steps(2, 16);
    delay->finish();
    EXPECT_EQ(calls(), 3);
    step(16);
    EXPECT_EQ(calls(), 3);
}

TEST_F(ScriptModifierTest, NewChildAdoptsSpritesAndReleasesOtherNodes)
{
    SmartPtr<GameNode> client(new GameNode("client"));
    struct Case
    {
        const char* description;
        bool adopted;
    };
    const Case cases[] = {
        {"{ class = 'Sprite', name = 'kid', init = function(self) made = self end }", true},
        {"{ class = 'GameNode', name = 'plain', init = function(self) made = self end }", false},
        {"{ class = 'NoSuchClass' }", false},
        {"12", false},
    };
    for (const Case& c : cases) {
        run("made = nil");
        auto newChild = std::make_shared<ModifierLuaNewChild>(eval(c.description));
        newChild->setClient(client);
        m_tree->atEnd(newChild);
        step(16);
        EXPECT_TRUE(newChild->isFinished()) << c.description;
        const GameNode* child = client->getFirstChild();
        EXPECT_EQ(child != nullptr, c.adopted) << c.description;
        if (child) {
            EXPECT_EQ(child->getName(), "kid");
            GameNode::destroyChildren(client.get());
        } else if (!eval("made").isNil()) {
            EXPECT_TRUE(eval("made.__deleted").toBool()) << c.description << ": made and released";
        }
    }
}

TEST_F(ScriptModifierTest, NewChildWithoutAClientCreatesNothing)
{
    run("made = nil");
    auto newChild = std::make_shared<ModifierLuaNewChild>(
        eval("{ class = 'Sprite', init = function(self) made = self end }"));
    m_tree->atEnd(newChild);
    step(16);
    EXPECT_TRUE(newChild->isFinished());
    EXPECT_TRUE(eval("made").isNil());
}

TEST_F(ScriptModifierTest, CommandGoesToTheClientWithItsSenderOnce)
{
    SmartPtr<CommandNode> client(new CommandNode("client"));
    SmartPtr<GameNode> sender(new GameNode("sender"));
    auto command = std::make_shared<ModifierSendCommand>("open", sender.get());
    command->setClient(client);
    m_tree->atEnd(command)->atEnd(Testing::makeProbe("next", -1, &m_log));
    step(16);
    EXPECT_EQ(client->commands, (Log{"open from sender"}));
    EXPECT_EQ(m_log, (Log{"next:16"}));
    EXPECT_FALSE(command->getClient()) << "the client is forgotten";
    command->finish();
    EXPECT_EQ(client->commands.size(), 1u);
}

TEST_F(ScriptModifierTest, CommandFromASenderThatDiedComesFromNobody)
{
    SmartPtr<CommandNode> client(new CommandNode("client"));
    SmartPtr<GameNode> sender(new GameNode("sender"));
    auto command = std::make_shared<ModifierSendCommand>("close", sender.get());
    command->setClient(client);
    sender.reset();
    command->finish();
    EXPECT_EQ(client->commands, (Log{"close from -"}));
}

TEST_F(ScriptModifierTest, CommandToARemovedClientSendsNothingAndEnds)
{
    SmartPtr<CommandNode> client(new CommandNode("client"));
    auto command = std::make_shared<ModifierSendCommand>("open", nullptr);
    command->setClient(client);
    m_tree->atEnd(command)->atEnd(Testing::makeProbe("next", -1, &m_log));
    // What the tree does for a node that goes.
    GameNode::removeAllModifiers(client.get());
    step(16);
    EXPECT_TRUE(client->commands.empty());
    EXPECT_TRUE(command->isFinishedOrDone());
    EXPECT_EQ(m_log, (Log{"next:16"}));
}

TEST_F(ScriptModifierTest, TextsNameWhatEachDoes)
{
    auto function = std::make_shared<ModifierLuaFunction>(LuaVar(), eval("record"));
    auto newChild = std::make_shared<ModifierLuaNewChild>(eval("-12.7"));
    auto table = std::make_shared<ModifierLuaNewChild>(eval("{}"));
    auto command = std::make_shared<ModifierSendCommand>("go", nullptr);
    struct Case
    {
        const Modifier* modifier;
        std::string tail;
    };
    const Case cases[] = {
        {newChild.get(), "-12; "},
        {table.get(), "0; "},
        {command.get(), "cmd=go; "},
    };
    for (const Case& c : cases) {
        const std::string text = c.modifier->toString().bytes();
        EXPECT_EQ(text.substr(text.size() - c.tail.size()), c.tail) << text;
    }
    const std::string text = function->toString().bytes();
    EXPECT_NE(text.find("<Lua function>"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 2), "; ");
}

} // namespace
} // namespace Ovra
