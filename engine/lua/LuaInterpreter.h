// LuaInterpreter: the few places where the two interpreters the engine builds with (LuaJIT,
// the default, and plain Lua 5.1, chosen with -DOVRA_LUA=lua51) behave differently.
#pragma once

#include <lua.hpp>

#include <cstddef>

namespace Ovra::LuaInterpreter {

// Whether the engine is built with LuaJIT.
constexpr bool isLuaJit()
{
#ifdef OVRA_LUAJIT
    return true;
#else
    return false;
#endif
}

// Compiles source text onto the stack as luaL_loadbuffer does, but a precompiled chunk of
// either interpreter is refused with a syntax error: the bytecode loaders trust their input.
inline int loadSourceText(lua_State* L, const char* bytes, std::size_t size, const char* chunkName)
{
#ifdef OVRA_LUAJIT
    // LuaJIT decides by mode, which covers whatever it would take for bytecode.
    return luaL_loadbufferx(L, bytes, size, chunkName, "t");
#else
    // Lua 5.1 reads a chunk as bytecode exactly when its first byte is the signature's.
    if (size > 0 && bytes[0] == LUA_SIGNATURE[0]) {
        lua_pushfstring(L, "%s: attempt to load a binary chunk", chunkName);
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbuffer(L, bytes, size, chunkName);
#endif
}

// Keeps the state's code in the interpreter: LuaJIT's compiled loops never reach a count hook,
// so a state whose instruction limit is one turns the compiler off, and drops what it had
// compiled already (turning it off alone leaves that code running). Plain Lua has none.
inline void interpretOnly(lua_State* L)
{
#ifdef OVRA_LUAJIT
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH);
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
#else
    (void)L;
#endif
}

// Turns the state's compiler off or on again; what it compiled stays. Plain Lua has none.
inline void setCompiling(lua_State* L, bool on)
{
#ifdef OVRA_LUAJIT
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | (on ? LUAJIT_MODE_ON : LUAJIT_MODE_OFF));
#else
    (void)L;
    (void)on;
#endif
}

// Makes the state's `pairs` and `next` walk tables in a form LuaJIT compiles soundly. A loop
// over the built-in `next` gets a compiled form of its own (a hidden position in place of the
// key); LuaJIT 2.1 as Debian 12 ships it (git of 2022-03-20) miscompiles the step where other
// compiled code runs into such a loop, which then starts at a stale position: it skips entries
// or all of them, or hands out a key the table does not hold. A loop over any other function
// is compiled the way every other call is, so `next` becomes a Lua function that calls the
// built-in one and `pairs` hands that out; both behave as the built-ins do. Plain Lua has no
// compiler, and is left as it is.
inline void walkTablesSoundly(lua_State* L)
{
#ifdef OVRA_LUAJIT
    static const char kWalk[] =
        "local next, type, error = next, type, error\n"
        "local function walk(t, key) return next(t, key) end\n"
        "_G.next = walk\n"
        "_G.pairs = function(t)\n"
        "    if type(t) ~= 'table' then\n"
        "        error(\"bad argument #1 to 'pairs' (table expected, got \" .. type(t) .. \")\", 2)\n"
        "    end\n"
        "    return walk, t, nil\n"
        "end\n";
    if (luaL_loadbuffer(L, kWalk, sizeof kWalk - 1, "=tablewalk") == 0)
        lua_call(L, 0, 0);
    else
        lua_pop(L, 1);
#else
    (void)L;
#endif
}

} // namespace Ovra::LuaInterpreter
