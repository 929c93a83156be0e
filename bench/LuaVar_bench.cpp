// Reading a number field and calling a Lua function through the handles, each beside the
// same work done with the raw Lua C API. Every handle benchmark also reports "vs_raw": its
// time over the raw time, measured back to back in the same run (the goal is at most 1.5).
// The raw call has no message handler; Call_RawWithHandler shows what adding one costs.
#include "lua/LuaVar.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace Ovra;

namespace {

struct Fixture
{
    LuaState state;
    LuaVar table;
    LuaVar function;

    Fixture()
    {
        luaL_dostring(state.interpreter(), "data = {x = 1.5, y = 2}\n"
                                           "function add(a, b) return a + b end");
        table = state.getGlobal("data").toLuaVar();
        function = state.getGlobal("add").toLuaVar();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

double rawRead()
{
    Fixture& f = fixture();
    lua_State* L = f.state.interpreter();
    lua_rawgeti(L, LUA_REGISTRYINDEX, f.table.getRef());
    lua_getfield(L, -1, "x");
    const double x = lua_tonumber(L, -1);
    lua_pop(L, 2);
    return x;
}

double entryRead()
{
    return fixture().table["x"].toNumber();
}

double readerRead()
{
    float x = 0;
    fixture().table.readFloat("x", x);
    return x;
}

double rawCall()
{
    Fixture& f = fixture();
    lua_State* L = f.state.interpreter();
    lua_rawgeti(L, LUA_REGISTRYINDEX, f.function.getRef());
    lua_pushnumber(L, 1);
    lua_pushnumber(L, 2);
    if (lua_pcall(L, 2, 1, 0) != 0) {
        lua_pop(L, 1);
        return 0;
    }
    const double sum = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return sum;
}

// The same call with a message handler below the function, as every engine call needs one
// for its tracebacks: the cost of the call path without the handle's own bookkeeping.
double rawCallWithHandler()
{
    Fixture& f = fixture();
    lua_State* L = f.state.interpreter();
    f.state.pushMessageHandler();
    lua_rawgeti(L, LUA_REGISTRYINDEX, f.function.getRef());
    lua_pushnumber(L, 1);
    lua_pushnumber(L, 2);
    if (lua_pcall(L, 2, 1, -4) != 0) {
        lua_pop(L, 2);
        return 0;
    }
    const double sum = lua_tonumber(L, -1);
    lua_pop(L, 2);
    return sum;
}

double handleCall()
{
    return fixture().function.call(1.0, 2.0).toNumber();
}

// Best of a few timed batches, in nanoseconds per operation.
template <typename Op> double nanosPerOp(Op op)
{
    constexpr int batch = 200000;
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < batch; ++i)
            benchmark::DoNotOptimize(op());
        const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
        best = std::min(best, spent.count() / batch);
    }
    return best;
}

template <typename Op, typename Raw> void runAgainstRaw(benchmark::State& state, Op op, Raw raw)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(op());
    state.counters["vs_raw"] = nanosPerOp(op) / nanosPerOp(raw);
}

void ReadNumber_Raw(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(rawRead());
}

void ReadNumber_Entry(benchmark::State& state)
{
    runAgainstRaw(state, entryRead, rawRead);
}

void ReadNumber_ReadFloat(benchmark::State& state)
{
    runAgainstRaw(state, readerRead, rawRead);
}

void Call_Raw(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(rawCall());
}

void Call_RawWithHandler(benchmark::State& state)
{
    runAgainstRaw(state, rawCallWithHandler, rawCall);
}

void Call_Handle(benchmark::State& state)
{
    runAgainstRaw(state, handleCall, rawCall);
    state.counters["vs_raw_with_handler"] = nanosPerOp(handleCall) / nanosPerOp(rawCallWithHandler);
}

} // namespace

BENCHMARK(ReadNumber_Raw);
BENCHMARK(ReadNumber_Entry);
BENCHMARK(ReadNumber_ReadFloat);
BENCHMARK(Call_Raw);
BENCHMARK(Call_RawWithHandler);
BENCHMARK(Call_Handle);
