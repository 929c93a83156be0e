// What the benchmarks of script access share: the program's interpreter with the engine's
// class library, and loops compiled in Lua that make one access 1000 times per call (o is the
// global obj, s a sum the loop answers), a bound form timed against its twins.
#pragma once

#include "lua/LuaHost.h"
#include "lua/LuaState.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace Ovra::Bench {

class LuaLoops
{
public:
    LuaLoops() : m_state(std::make_shared<LuaState>())
    {
        luaHost().luaState = m_state.get();
        lua_State* L = m_state->interpreter();
        const std::string core = std::string(OVRA_SOURCE_DIR) + "/data/engine/core.lua";
        if (luaL_dofile(L, core.c_str()) != 0)
            std::fprintf(stderr, "core.lua: %s\n", lua_tostring(L, -1));
        lua_settop(L, 0);
    }
    ~LuaLoops() { luaHost().luaState = nullptr; }
    LuaLoops(const LuaLoops&) = delete;
    LuaLoops& operator=(const LuaLoops&) = delete;

    LuaState* state() const { return m_state.get(); }

    // The twins a bound form is timed against, each with the most its ratio may be (0: no goal
    // printed). plain is a lua_CFunction doing the same work; lua, when given, the same access
    // to a Lua object whose class is its plain __index table.
    struct Twins
    {
        const char* plain;
        double plainGoal = 0;
        const char* lua = nullptr;
        double luaGoal = 0;
    };

    // The loops alternate within each iteration, so all see the same machine state; x_plain
    // (x_lua) is the bound loop's time over the plain (Lua) one's, x_plain_goal (x_lua_goal)
    // its goal.
    void compare(benchmark::State& bench, const Twins& twins, const char* boundBody)
    {
        const int plainLoop = compile(twins.plain);
        const int boundLoop = compile(boundBody);
        const int luaLoop = twins.lua ? compile(twins.lua) : LUA_NOREF;
        double plain = 0;
        double bound = 0;
        double lua = 0;
        for (auto _ : bench) {
            plain += timeOf(plainLoop);
            bound += timeOf(boundLoop);
            if (luaLoop != LUA_NOREF)
                lua += timeOf(luaLoop);
        }
        for (int loop : {plainLoop, boundLoop, luaLoop})
            luaL_unref(m_state->interpreter(), LUA_REGISTRYINDEX, loop);
        const double accesses = static_cast<double>(bench.iterations()) * 1000;
        bench.SetItemsProcessed(bench.iterations() * 1000);
        bench.counters["ns_plain"] = plain / accesses;
        bench.counters["ns_bound"] = bound / accesses;
        if (plain > 0)
            bench.counters["x_plain"] = bound / plain;
        if (twins.plainGoal > 0)
            bench.counters["x_plain_goal"] = twins.plainGoal;
        if (luaLoop != LUA_NOREF) {
            bench.counters["ns_lua"] = lua / accesses;
            if (lua > 0)
                bench.counters["x_lua"] = bound / lua;
            if (twins.luaGoal > 0)
                bench.counters["x_lua_goal"] = twins.luaGoal;
        }
    }
    void compare(benchmark::State& bench, const char* plainBody, const char* boundBody)
    {
        compare(bench, Twins{plainBody}, boundBody);
    }

    // The object for the lua twins: the global lobj, whose class LuaCounter (its __index) holds
    // add, getX and setX, and whose own x a Lua property reads and writes.
    void defineLuaObject()
    {
        luaL_dostring(m_state->interpreter(), "LuaCounter = {} LuaCounter.__index = LuaCounter\n"
                                              "function LuaCounter:add(a, b) return a + b + self.base end\n"
                                              "function LuaCounter:getX() return self.x end\n"
                                              "function LuaCounter:setX(x) self.x = x end\n"
                                              "lobj = setmetatable({base = 1, x = 0}, LuaCounter)");
    }

    // The loop as a function in the registry; answers its reference. o is the global obj, lo
    // the global lobj, fo the global floorObj, d the global derivedObj (each nil where a
    // benchmark has none).
    int compile(const char* body)
    {
        lua_State* L = m_state->interpreter();
        const std::string code = std::string("return function() local o, lo, fo, d = obj, lobj, floorObj, "
                                             "derivedObj local s = 0 for i = 1, 1000 do ") +
                                 body + " end return s end";
        luaL_dostring(L, code.c_str());
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }
    // Keeps LuaJIT's compiler away from a compiled loop (and what it calls), so the loop runs
    // in its interpreter; false where there is no compiler (plain Lua 5.1).
    bool interpretOnly(int loop)
    {
        lua_State* L = m_state->interpreter();
        lua_getglobal(L, "jit");
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            return false;
        }
        lua_getfield(L, -1, "off");
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        lua_pushboolean(L, 1);
        const bool done = lua_pcall(L, 2, 0, 0) == 0;
        lua_settop(L, -2 - (done ? 0 : 1));
        return done;
    }
    // One call of a compiled loop: 1000 accesses.
    void run(int loop)
    {
        lua_State* L = m_state->interpreter();
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        lua_call(L, 0, 1);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }

private:
    // One call of a loop, in nanoseconds.
    double timeOf(int loop)
    {
        const auto start = std::chrono::steady_clock::now();
        run(loop);
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    }

    std::shared_ptr<LuaState> m_state;
};

} // namespace Ovra::Bench
