// A level value with all nine tables present (the sprite's base, four factor and four summand
// tables) computed by Level::calcValue, against the same formula written as one Lua function
// called from native code once per value, both through the same Lua "getDifficultyValue".
// The two alternate in batches of 1000 values; x_lua is calcValue's time over the Lua
// function's, judged against x_lua_goal (at most 3). The level clock and every character pay
// this each frame.
#include "LuaLoops.h"
#include "core/SmartPtr.h"
#include "sprites/SpriteExt.h"
#include "world/Level.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace Ovra;

namespace {

constexpr int kBatch = 1000;
constexpr double kGoal = 3.0;

// The tables, the difficulty function of a level script, and the twin formula (each table
// must be a table and each entry neither nil nor false, as calcValue reads them).
const char* const kScript = R"(
difficulty = 2
function level:getDifficultyValue(v)
    if type(v) == 'table' then return v[difficulty] end
    return v
end
s.values = {speed = {2, 3, 4}}
s.valueMultipliers = {speed = 1.5}
s.upgradeMultipliers = {speed = 1.25}
level.values = {speed = 9}
level.valueMultipliers = {speed = {1, 2, 3}}
level.upgradeMultipliers = {speed = 0.5}
s.valueAdders = {speed = 1}
s.upgradeAdders = {speed = 2}
level.valueAdders = {speed = {3, 4, 5}}
level.upgradeAdders = {speed = 0.25}

local type = type
local function entry(t, name)
    if type(t) ~= 'table' then return nil end
    return t[name]
end
local function number(v)
    return type(v) == 'number' and v or 0
end
function calcInLua(level, sprite, name, default)
    local dv = level.getDifficultyValue
    local r = default
    local e = entry(sprite.values, name)
    if e then
        r = number(dv(level, e))
    else
        e = sprite[name]
        if e then
            r = number(dv(level, e))
        else
            e = entry(level.values, name)
            if e then r = number(dv(level, e)) end
        end
    end
    e = entry(sprite.valueMultipliers, name) if e then r = r * number(dv(level, e)) end
    e = entry(sprite.upgradeMultipliers, name) if e then r = r * number(dv(level, e)) end
    e = entry(level.valueMultipliers, name) if e then r = r * number(dv(level, e)) end
    e = entry(level.upgradeMultipliers, name) if e then r = r * number(dv(level, e)) end
    e = entry(sprite.valueAdders, name) if e then r = r + number(dv(level, e)) end
    e = entry(sprite.upgradeAdders, name) if e then r = r + number(dv(level, e)) end
    e = entry(level.valueAdders, name) if e then r = r + number(dv(level, e)) end
    e = entry(level.upgradeAdders, name) if e then r = r + number(dv(level, e)) end
    return r
end
)";

struct World
{
    World()
    {
        LuaState* state = loops.state();
        Cuv::Level::registerLuaClass(state);
        Cuv::SpriteExt::registerLuaClass(state);
        level = SmartPtr<Cuv::Level>(new Cuv::Level());
        sprite = SmartPtr<Cuv::SpriteExt>(new Cuv::SpriteExt());
        state->getGlobal("level") = level->getLuaObject();
        state->getGlobal("s") = sprite->getLuaObject();
        lua_State* L = state->interpreter();
        if (luaL_dostring(L, kScript) != 0) {
            std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_getglobal(L, "calcInLua");
        twin = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    ~World()
    {
        luaL_unref(loops.state()->interpreter(), LUA_REGISTRYINDEX, twin);
        sprite = nullptr;
        // A new level makes itself the current one: that reference goes too, before the
        // Lua state its objects live in.
        Cuv::currentLevel = nullptr;
        level = nullptr;
    }

    // A batch through calcValue, in nanoseconds.
    double native()
    {
        const utf8string name("speed");
        float sum = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBatch; ++i)
            sum += level->calcValue(name, 1.0f, sprite.get());
        benchmark::DoNotOptimize(sum);
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    }
    // A batch through the Lua function, each call protected as native code calls scripts.
    double script()
    {
        LuaState* state = loops.state();
        lua_State* L = state->interpreter();
        double sum = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBatch; ++i) {
            state->pushMessageHandler(L);
            lua_rawgeti(L, LUA_REGISTRYINDEX, twin);
            level->getLuaObject().pushOnto(L);
            sprite->getLuaObject().pushOnto(L);
            lua_pushliteral(L, "speed");
            lua_pushnumber(L, 1.0);
            if (lua_pcall(L, 4, 1, -6) == 0)
                sum += lua_tonumber(L, -1);
            lua_pop(L, 2);
        }
        benchmark::DoNotOptimize(sum);
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    }

    Bench::LuaLoops loops;
    SmartPtr<Cuv::Level> level;
    SmartPtr<Cuv::SpriteExt> sprite;
    int twin = LUA_NOREF;
};

World& world()
{
    static World w;
    return w;
}

void calcValueAllTables(benchmark::State& bench)
{
    World& w = world();
    // Both forms must agree before their times mean anything.
    const float native = w.level->calcValue("speed", 1.0f, w.sprite.get());
    if (native != 3.0f * 1.5f * 1.25f * 2.0f * 0.5f + 1 + 2 + 4 + 0.25f) {
        bench.SkipWithError("calcValue gives the wrong value");
        return;
    }
    double nativeTime = 0;
    double scriptTime = 0;
    for (auto _ : bench) {
        nativeTime += w.native();
        scriptTime += w.script();
    }
    const double values = static_cast<double>(bench.iterations()) * kBatch;
    bench.SetItemsProcessed(bench.iterations() * kBatch);
    bench.counters["ns_native"] = nativeTime / values;
    bench.counters["ns_lua"] = scriptTime / values;
    if (scriptTime > 0)
        bench.counters["x_lua"] = nativeTime / scriptTime;
    bench.counters["x_lua_goal"] = kGoal;
}

} // namespace

BENCHMARK(calcValueAllTables);
