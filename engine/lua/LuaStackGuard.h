// LuaStackGuard: remembers the Lua stack height and puts it back when it goes out of scope,
// so no caller of the Lua layer has to count stack slots.
#pragma once

#include "lua/LuaState.h"

#include <lua.hpp>

namespace Ovra {

class LuaStackGuard
{
public:
    explicit LuaStackGuard(lua_State* L, bool restore = true)
        : m_L(L), m_savedTop(L ? lua_gettop(L) : 0), m_restore(restore)
    {}
    explicit LuaStackGuard(const LuaState* state, bool restore = true)
        : LuaStackGuard(state ? state->interpreter() : nullptr, restore)
    {}
    ~LuaStackGuard()
    {
        // lua_settop pops what was pushed and fills with nils what was taken.
        if (m_restore && m_L)
            lua_settop(m_L, m_savedTop);
    }
    LuaStackGuard(const LuaStackGuard&) = delete;
    LuaStackGuard& operator=(const LuaStackGuard&) = delete;

    int savedTop() const { return m_savedTop; }
    void setRestore(bool restore) { m_restore = restore; }

private:
    lua_State* m_L;
    int m_savedTop;
    bool m_restore;
};

} // namespace Ovra
