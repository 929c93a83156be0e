// What the benchmarks of script access share: the program's interpreter with the engine's
// class library, and loops compiled in Lua that make one access 1000 times per call (o is the
// global obj, s a sum the loop answers), a bound form timed against its plain twin.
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

    // The plain and the bound loop alternate within each iteration, so both see the same
    // machine state; x_plain is the bound loop's time over the plain one's.
    void compare(benchmark::State& bench, const char* plainBody, const char* boundBody)
    {
        const int plainLoop = compile(plainBody);
        const int boundLoop = compile(boundBody);
        double plain = 0;
        double bound = 0;
        for (auto _ : bench) {
            plain += timeOf(plainLoop);
            bound += timeOf(boundLoop);
        }
        luaL_unref(m_state->interpreter(), LUA_REGISTRYINDEX, plainLoop);
        luaL_unref(m_state->interpreter(), LUA_REGISTRYINDEX, boundLoop);
        const double accesses = static_cast<double>(bench.iterations()) * 1000;
        bench.SetItemsProcessed(bench.iterations() * 1000);
        bench.counters["ns_plain"] = plain / accesses;
        bench.counters["ns_bound"] = bound / accesses;
        if (plain > 0)
            bench.counters["x_plain"] = bound / plain;
    }

private:
    // The loop as a function in the registry; answers its reference.
    int compile(const char* body)
    {
        lua_State* L = m_state->interpreter();
        const std::string code =
            std::string("return function() local o = obj local s = 0 for i = 1, 1000 do ") + body +
            " end return s end";
        luaL_dostring(L, code.c_str());
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }
    // One call of a loop, in nanoseconds.
    double timeOf(int loop)
    {
        lua_State* L = m_state->interpreter();
        const auto start = std::chrono::steady_clock::now();
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        lua_call(L, 0, 1);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    }

    std::shared_ptr<LuaState> m_state;
};

} // namespace Ovra::Bench
