// ModifierDelay: a modifier that only waits, for a number of milliseconds or until another
// modifier has finished, holding back the continuations that follow it.
#pragma once

#include "modifiers/Modifier.h"

namespace Ovra {

class ModifierDelay : public Modifier
{
public:
    ModifierDelay();
    // A time of 0 or less ends in the first update, passing the whole step on.
    explicit ModifierDelay(int ms);

    // Counts down; answers the time left over once it ended, a negative number while it
    // waits. Never calls a script onTick.
    int update(int dt) override;
    // "duration|time" sets the time; without it, "modifier" names the modifier to wait for.
    void setup(const LuaVar& desc) override;
    // The object text, the quoted name, then what it waits for.
    utf8string toString() const override;

    int getTimeLeft() const { return m_timeLeft; }
    // Waits until m has finished or is gone.
    void watch(const ModifierPtr& m);

    // The Lua class "ModifierDelay" below "Modifier"; it binds nothing of its own.
    static void registerLuaClass(LuaState* state);

private:
    // Negative: the delay waits for the watched modifier.
    int m_timeLeft = 0;
    std::weak_ptr<Modifier> m_watched;
};

// A delay of that many milliseconds, without a client: the pause native code puts into a
// chain of continuations.
std::shared_ptr<ModifierDelay> makeModifierDelay(int ms);

} // namespace Ovra
