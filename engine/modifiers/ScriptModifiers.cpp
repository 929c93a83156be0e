// The Lua function, Lua delay, new child and command modifiers.
#include "modifiers/ScriptModifiers.h"

#include "lua/LuaCall.h"
#include "lua/ObjectFactory.h"
#include "modifiers/ModifierHost.h"
#include "scene/Sprite.h"

#include <cmath>

namespace Ovra {

ModifierLuaFunction::ModifierLuaFunction(const LuaVar& argument, const LuaVar& function)
    : m_argument(argument), m_function(function)
{}

void ModifierLuaFunction::finish()
{
    if (isFinished())
        return;
    Modifier::finish();
    // The function may let go of the last other reference to this modifier.
    const ModifierPtr keep = self();
    callFunction();
}

utf8string ModifierLuaFunction::toString() const
{
    return Modifier::toString() + m_function.toDebugString() + "; ";
}

int ModifierLuaFunctionDelay::update(int dt)
{
    if (isFinished())
        return dt;
    const ModifierPtr keep = self();
    if (callFunction().toBool())
        return -1;
    setStatus(Finished);
    return dt;
}

ModifierLuaNewChild::ModifierLuaNewChild(const LuaVar& description) : m_description(description)
{}

void ModifierLuaNewChild::finish()
{
    if (isFinished())
        return;
    Modifier::finish();
    const SmartPtr<GameNode> client = getClient();
    ObjectFactory* factory = modifierHost().objectFactory;
    if (!client || !factory)
        return;
    // Held here, so whatever is not adopted goes when this ends.
    const SmartPtr<iRefCountImpl> made = factory->create(m_description);
    if (auto* sprite = dynamic_cast<Sprite*>(made.get()))
        client->adoptChild(sprite);
}

utf8string ModifierLuaNewChild::toString() const
{
    const double number = m_description.toNumber();
    // Truncated toward zero; what no integer holds reads as 0.
    const long long whole =
        std::isfinite(number) && std::fabs(number) < 9e18 ? static_cast<long long>(number) : 0;
    return Modifier::toString() + utf8string(std::to_string(whole)) + "; ";
}

ModifierSendCommand::ModifierSendCommand(const utf8string& command, GameNode* sender)
    : m_sender(sender), m_command(command)
{}

void ModifierSendCommand::finish()
{
    if (isFinished())
        return;
    Modifier::finish();
    if (const SmartPtr<GameNode> client = getClient()) {
        const SmartPtr<GameNode> sender = m_sender.lock();
        client->handleCommand(m_command, sender.get());
    }
    clearClient();
    m_sender.reset();
}

utf8string ModifierSendCommand::toString() const
{
    return Modifier::toString() + "cmd=" + m_command + "; ";
}

} // namespace Ovra
