// Ordinary indexing that refuses values Lua could not index, so a stray number or boolean
// reads as nil and takes no writes instead of raising outside any protected call. Internal to engine/lua.
#pragma once

#include <lua.hpp>

#include <climits>

namespace Ovra::LuaIndexing {

// Whether the value at an absolute index takes ordinary indexing for event
// ("__index" for reads, "__newindex" for writes).
inline bool canIndex(lua_State* L, int index, const char* event)
{
    const int type = lua_type(L, index);
    if (type == LUA_TTABLE)
        return true;
    if (type == LUA_TNIL || type == LUA_TNONE || !lua_getmetatable(L, index))
        return false;
    lua_pushstring(L, event);
    lua_rawget(L, -2);
    const bool found = !lua_isnil(L, -1);
    lua_pop(L, 2);
    return found;
}

// The key on top is replaced by the value of that key in the value at tableIndex (absolute).
inline void readField(lua_State* L, int tableIndex)
{
    if (lua_type(L, tableIndex) == LUA_TTABLE || canIndex(L, tableIndex, "__index")) {
        lua_gettable(L, tableIndex);
    } else {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

// Key and value on top are assigned into the value at tableIndex (absolute) and popped.
inline void writeField(lua_State* L, int tableIndex)
{
    if (lua_type(L, tableIndex) == LUA_TTABLE || canIndex(L, tableIndex, "__newindex"))
        lua_settable(L, tableIndex);
    else
        lua_pop(L, 2);
}

// A Lua number truncated toward zero, clamped to int (NaN reads 0).
inline int truncateToInt(double value)
{
    if (value != value)
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace Ovra::LuaIndexing
