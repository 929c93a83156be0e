// The delay modifier and its Lua class.
#include "modifiers/ModifierDelay.h"

#include "lua/LuaClass.h"

#include <string>

namespace Ovra {

ModifierDelay::ModifierDelay()
{
    setLuaClass("ModifierDelay");
}

ModifierDelay::ModifierDelay(int ms) : ModifierDelay()
{
    // Clamped at 0 because a negative m_timeLeft means waiting for another modifier, not time.
    m_timeLeft = ms > 0 ? ms : 0;
}

int ModifierDelay::update(int dt)
{
    if (m_timeLeft < 0) {
        ModifierPtr watched = m_watched.lock();
        // The watched modifier is held weakly, so one that was destroyed counts as finished and
        // cannot block the delay. The whole step is handed back, since waiting uses up no time of
        // its own.
        if (!watched || watched->isFinished()) {
            finish();
            return dt;
        }
        return -1;
    }
    const int before = m_timeLeft;
    m_timeLeft -= dt;
    if (m_timeLeft < 1)
        finish();
    // With 30 ms left, a step of 50 finishes and hands on 20; a step of 10 returns -20, and the
    // negative result means still running.
    return dt - before;
}

void ModifierDelay::setup(const LuaVar& desc)
{
    Modifier::setup(desc);
    // A duration wins: when one is given, the "modifier" entry is not looked at.
    if (!desc.getFirstOf("duration|time").isNil()) {
        desc.readInt("duration|time", m_timeLeft);
        return;
    }
    auto* watched = dynamic_cast<Modifier*>(LuaTableRef(desc, "modifier").toLuaVar().toCppObject());
    if (watched)
        watch(watched->sharedFromThisAs<Modifier>());
}

utf8string ModifierDelay::toString() const
{
    utf8string text = ToStringable::toString();
    if (!m_name.empty())
        text += "\"" + m_name + "\"; ";
    text += "for ";
    if (m_timeLeft >= 0) {
        text += utf8string(std::to_string(m_timeLeft)) + " ms to go";
    } else {
        ModifierPtr watched = m_watched.lock();
        text += "<" + (watched ? watched->toShortString() : utf8string("empty")) + ">";
    }
    text += "; ";
    return text;
}

void ModifierDelay::watch(const ModifierPtr& m)
{
    m_watched = m;
    // The negative value switches update() and toString() from counting down to watching.
    m_timeLeft = -1;
}

void ModifierDelay::registerLuaClass(LuaState* state)
{
    // The base class has to be registered first, because the new class names it as its parent.
    if (!hasLuaClass("Modifier", state))
        Modifier::registerLuaClass(state);
    LuaVar cls = createLuaClass("ModifierDelay", state, "Modifier");
    if (!cls.isNil())
        bindToString(cls);
}

std::shared_ptr<ModifierDelay> makeModifierDelay(int ms)
{
    return std::make_shared<ModifierDelay>(ms);
}

} // namespace Ovra
