// Calls into Lua: every call is protected under the engine's message handler and hands its
// results back as one LuaVar. Included through LuaVar.h.
#pragma once

#include "lua/LuaTableRef.h"
#include "lua/LuaVar.h"

#include <type_traits>

namespace Ovra {

// Pushing call arguments by kind. A pointer to a native object is pushed through
// pushLuaObject(state, pointer), which the object model provides (found by argument-dependent
// lookup): it pushes the object's Lua table, nil for a null pointer.
namespace LuaArgument {

void push(LuaState* state, const LuaVar& value);
void push(LuaState* state, const LuaTableRef& entry);

inline void push(LuaState* state, double number)
{
    lua_pushnumber(state->interpreter(), number);
}

inline void push(LuaState* state, bool value)
{
    lua_pushboolean(state->interpreter(), value ? 1 : 0);
}

inline void push(LuaState* state, const utf8string& text)
{
    lua_pushlstring(state->interpreter(), text.c_str(), text.bytes().size());
}

inline void push(LuaState* state, const char* text)
{
    if (text)
        lua_pushstring(state->interpreter(), text);
    else
        lua_pushnil(state->interpreter());
}

template <typename T> void pushAny(LuaState* state, const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
        push(state, value);
    else if constexpr (std::is_arithmetic_v<T>)
        push(state, static_cast<double>(value));
    else if constexpr (std::is_convertible_v<const T&, const char*>)
        push(state, static_cast<const char*>(value));
    else if constexpr (std::is_pointer_v<T>)
        pushLuaObject(state, value);
    else
        push(state, value);
}

} // namespace LuaArgument

template <typename... Args> LuaVar LuaVar::call(const Args&... args) const
{
    lua_State* L = luaStateOf();
    if (!L)
        return LuaVar();
    // The handler goes in first, so nothing has to be moved below the function.
    const int base = lua_gettop(L);
    m_state->pushMessageHandler();
    pushRaw(L);
    (LuaArgument::pushAny(m_state, args), ...);
    return finishCall(L, static_cast<int>(sizeof...(Args)), base);
}

template <typename... Args> LuaVar LuaTableRef::callMethod(const Args&... args) const
{
    lua_State* L = m_table.luaStateOf();
    if (!L)
        return LuaVar();
    const int base = lua_gettop(L);
    m_table.m_state->pushMessageHandler();
    pushValue(L);
    m_table.pushRaw(L);
    (LuaArgument::pushAny(m_table.m_state, args), ...);
    return m_table.finishCall(L, static_cast<int>(sizeof...(Args)) + 1, base);
}

// Call the function held in a table entry.
LuaVar callLuaWithString(const LuaTableRef& function, const utf8string& text);
LuaVar callLuaWithTwoStrings(const LuaTableRef& function, const utf8string& first, const utf8string& second);
LuaVar callLuaWithTwoValues(const LuaTableRef& function, const LuaVar& first, const LuaVar& second);

// Copies the callback desc[key] into target[key] (both raw). A text is first evaluated as an
// expression, so "function(self) ... end" or a global's name become a value. Nothing is
// stored unless the value is callable; answers whether something was stored.
// The text is compiled and run in the main interpreter with every global: it must only ever
// come from the game's own scripts, never from a saved file or anything else a player or a
// peer can write (those are read as sealed data and must not reach this).
bool copyLuaCallback(const char* key, LuaVar& target, const LuaVar& desc);

// The Lua class table of a class name through the script function getClass; nil when unknown.
LuaVar getLuaClass(const utf8string& name, LuaState* state);

} // namespace Ovra
