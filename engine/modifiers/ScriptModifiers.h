// The modifiers that act for scripts at one point of a sequence: call a Lua function once, call
// one until it answers false, create a child node from a description, send a command to a node.
// Their Lua class is "Modifier".
#pragma once

#include "core/WeakRef.h"
#include "lua/LuaVar.h"
#include "modifiers/Modifier.h"

namespace Ovra {

// Calls a Lua function (or a table callable through "__call") with one argument.
class ModifierLuaFunction : public Modifier
{
public:
    // An unset argument is passed as nil.
    ModifierLuaFunction(const LuaVar& argument, const LuaVar& function);

    // Calls in the first update and passes the whole step on.
    int update(int dt) override { return updateInstant(dt); }
    // Calls once, also when finished from outside before its first update. The result is
    // ignored; an error is reported by the Lua error handler and the animation goes on.
    void finish() override;
    // The modifier's text, then the function's debug text and "; ".
    utf8string toString() const override;

    const LuaVar& getArgument() const { return m_argument; }
    const LuaVar& getFunction() const { return m_function; }

protected:
    // The protected call; nil when it failed.
    LuaVar callFunction() const { return m_function.call(m_argument); }

private:
    LuaVar m_argument;
    LuaVar m_function;
};

// Calls its function every update until it answers nil or false (a failed call reads as nil).
class ModifierLuaFunctionDelay : public ModifierLuaFunction
{
public:
    using ModifierLuaFunction::ModifierLuaFunction;

    // -1 while the function answers a true value; then finished, without the extra call of
    // finish, passing the whole step on. Finished from outside before that, the inherited
    // finish calls the function once more.
    int update(int dt) override;
};

// Creates a node from a description through the application's object factory and hands it to
// the client as its last child.
class ModifierLuaNewChild : public Modifier
{
public:
    explicit ModifierLuaNewChild(const LuaVar& description);

    int update(int dt) override { return updateInstant(dt); }
    // Once: only sprites (and classes derived from them) are adopted; any other object is
    // released again at once. Without a client, or when the factory makes nothing, nothing is
    // created and the modifier still finishes.
    void finish() override;
    // The modifier's text, then the description read as a number (0 for a table) and "; ".
    utf8string toString() const override;

private:
    LuaVar m_description;
};

// Hands a command text, with the node that sends it, to the client.
class ModifierSendCommand : public Modifier
{
public:
    // The sender may be null; it is held weakly, and a sender that died is passed as null.
    ModifierSendCommand(const utf8string& command, GameNode* sender);

    int update(int dt) override { return updateInstant(dt); }
    // Once, when the client lives; then forgets the client and the sender.
    void finish() override;
    // The modifier's text, then "cmd=", the command and "; ".
    utf8string toString() const override;

    const utf8string& getCommand() const { return m_command; }

private:
    WeakRef<GameNode> m_sender;
    utf8string m_command;
};

} // namespace Ovra
