// LevelEvent: the running shift's event as the level core sees it: its step in each frame and
// the hooks of its script the pointer dispatch calls. The game level's Event is the one there
// is; the level holds it through this base so that the level core needs nothing above it.
#pragma once

#include "core/Interface.h"
#include "lua/LuaCall.h"
#include "lua/LuaObject.h"
#include "lua/LuaTableRef.h"

namespace Cuv {

class LevelEvent : public Ovra::BaseObject, public Ovra::LuaObject
{
public:
    ~LevelEvent() override = default;

    // The event's step in each frame the level adds time.
    virtual void update(int dt) = 0;
    // A pointer move; whether the event took it.
    virtual bool handleMouseMoved(float x, float y, bool leftButtonDown) = 0;

    // Calls the table's hook as a method and answers the truth of its first result. Used
    // for the hooks the game calls without asking whether the script defines them: a
    // missing one is a reported script error and counts as false.
    template <typename... Args> bool hookAnswer(const char* name, const Args&... args) const;

protected:
    // The first result of table:name(args); nil after an error.
    template <typename... Args> Ovra::LuaVar firstResult(const char* name, const Args&... args) const;
};

template <typename... Args> Ovra::LuaVar LevelEvent::firstResult(const char* name, const Args&... args) const
{
    const Ovra::LuaVar& table = getLuaObject();
    Ovra::LuaState* state = table.getState();
    lua_State* L = state ? state->interpreter() : nullptr;
    if (!L || !table.isTable())
        return Ovra::LuaVar();
    // Only the first result: a hook answering several values must not turn into a table.
    const int base = lua_gettop(L);
    state->pushMessageHandler();
    Ovra::LuaTableRef(table, name).toLuaVar().pushOnto(L);
    table.pushOnto(L);
    (Ovra::LuaArgument::pushAny(state, args), ...);
    Ovra::LuaVar result(state);
    if (lua_pcall(L, static_cast<int>(sizeof...(Args)) + 1, 1, base + 1) == 0)
        result.popFromStack();
    lua_settop(L, base);
    return result;
}

template <typename... Args> bool LevelEvent::hookAnswer(const char* name, const Args&... args) const
{
    return firstResult(name, args...).toBool();
}

} // namespace Cuv
