// The cost of reaching native objects from scripts: a bound method call, a property read and
// a property write through the class library, each against a plain lua_CFunction doing the
// same work. Each loop runs in Lua, 1000 accesses per iteration; x_plain is the ratio of a
// bound form to its plain twin (goals: calls 2, property reads and writes 4).
#include "core/RefCountable.h"
#include "core/SmartPtr.h"
#include "lua/LuaClass.h"
#include "lua/LuaHost.h"
#include "lua/LuaObject.h"
#include "lua/ObjectFactory.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

using namespace Ovra;

namespace {

struct Counter : iRefCountImpl, LuaObject
{
    Counter() { setLuaClass("Counter"); }
    int add(int a, int b) { return a + b + m_base; }
    float getX() const { return m_x; }
    void setX(float x) { m_x = x; }
    static void registerLuaClass(LuaState* state)
    {
        if (!hasLuaClass("LuaObject", state))
            LuaObject::registerLuaClass(state);
        LuaVar cls = createLuaClass("Counter", state, "LuaObject");
        bindMethod(cls, "add", &Counter::add);
        bindGetter(cls, "x", "getX", &Counter::getX);
        bindSetter(cls, "x", "setX", &Counter::setX);
    }
    int m_base = 1;
    float m_x = 0;
};

Counter* self(lua_State* L)
{
    lua_getfield(L, 1, "__cpp");
    auto* object = dynamic_cast<Counter*>(static_cast<Interface*>(lua_touserdata(L, -1)));
    lua_pop(L, 1);
    return object;
}

int plainAdd(lua_State* L)
{
    Counter* c = self(L);
    lua_pushnumber(L, c ? c->add(static_cast<int>(lua_tonumber(L, 2)), static_cast<int>(lua_tonumber(L, 3)))
                        : 0);
    return 1;
}

int plainGetX(lua_State* L)
{
    Counter* c = self(L);
    lua_pushnumber(L, c ? c->getX() : 0);
    return 1;
}

int plainSetX(lua_State* L)
{
    if (Counter* c = self(L))
        c->setX(static_cast<float>(lua_tonumber(L, 2)));
    return 0;
}

struct World
{
    World()
    {
        state = std::make_shared<LuaState>();
        luaHost().luaState = state.get();
        lua_State* L = state->interpreter();
        const std::string core = std::string(OVRA_SOURCE_DIR) + "/data/engine/core.lua";
        if (luaL_dofile(L, core.c_str()) != 0)
            std::fprintf(stderr, "core.lua: %s\n", lua_tostring(L, -1));
        lua_settop(L, 0);
        factory = std::make_unique<ObjectFactory>(state.get());
        factory->registerFactory("Counter", std::make_shared<NodeFactory<Counter>>());
        counter = SmartPtr<Counter>(new Counter);
        state->getGlobal("obj") = counter->getLuaObject();
        lua_register(L, "plainAdd", plainAdd);
        lua_register(L, "plainGetX", plainGetX);
        lua_register(L, "plainSetX", plainSetX);
    }
    ~World()
    {
        counter.reset();
        factory.reset();
        luaHost().luaState = nullptr;
    }
    // Compiles a loop body into a function run once per benchmark iteration.
    int compile(const char* body)
    {
        lua_State* L = state->interpreter();
        const std::string code =
            std::string("return function() local o = obj local s = 0 for i = 1, 1000 do ") + body +
            " end return s end";
        luaL_dostring(L, code.c_str());
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }
    // Runs the loop; answers its time per access in nanoseconds.
    double run(benchmark::State& bench, const char* body)
    {
        lua_State* L = state->interpreter();
        const int ref = compile(body);
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : bench) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
            lua_call(L, 0, 1);
            benchmark::DoNotOptimize(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
        const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
        luaL_unref(L, LUA_REGISTRYINDEX, ref);
        bench.SetItemsProcessed(bench.iterations() * 1000);
        return spent.count() / (static_cast<double>(bench.iterations()) * 1000);
    }
    // Runs the bound form after its plain twin and reports the ratio between them.
    void compare(benchmark::State& bench, const char* plainBody, const char* boundBody)
    {
        const double bound = run(bench, boundBody);
        const double plain = plainTimes[plainBody];
        if (plain > 0)
            bench.counters["x_plain"] = bound / plain;
    }
    std::map<std::string, double> plainTimes;

    std::shared_ptr<LuaState> state;
    std::unique_ptr<ObjectFactory> factory;
    SmartPtr<Counter> counter;
};

World& world()
{
    static World w;
    return w;
}

const char* const AddPlain = "s = s + plainAdd(o, i, 2)";
const char* const ReadPlain = "s = s + plainGetX(o)";
const char* const WritePlain = "plainSetX(o, i)";

void plain(benchmark::State& s, const char* body)
{
    world().plainTimes[body] = world().run(s, body);
}

void methodCallPlain(benchmark::State& s)
{
    plain(s, AddPlain);
}
void methodCallBound(benchmark::State& s)
{
    world().compare(s, AddPlain, "s = s + o:add(i, 2)");
}
void propertyReadPlain(benchmark::State& s)
{
    plain(s, ReadPlain);
}
void propertyReadBound(benchmark::State& s)
{
    world().compare(s, ReadPlain, "s = s + o.x");
}
void propertyWritePlain(benchmark::State& s)
{
    plain(s, WritePlain);
}
void propertyWriteBound(benchmark::State& s)
{
    world().compare(s, WritePlain, "o.x = i");
}

} // namespace

BENCHMARK(methodCallPlain);
BENCHMARK(methodCallBound);
BENCHMARK(propertyReadPlain);
BENCHMARK(propertyReadBound);
BENCHMARK(propertyWritePlain);
BENCHMARK(propertyWriteBound);
