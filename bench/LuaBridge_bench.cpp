// The cost of reaching native objects from scripts: a bound method call, a property read and
// a property write through the class library, each against a plain lua_CFunction doing the
// same work, and the method call also against a plain Lua 5.1 method call through a table
// __index (the floor on this interpreter). Each loop runs in Lua, 1000 accesses per call, the
// twins alternating; x_plain and x_lua are the bound form's time over its twin's, printed
// beside their goals (x_plain_goal, x_lua_goal). methodCallFloor times the least any native
// method can cost on this interpreter while properties need a function __index (which alone
// is handed the instance): a C __index doing one raw read and a C method that only adds, over
// the plain Lua method; its ratio is the lowest x_lua a binding can reach.
#include "LuaLoops.h"
#include "core/RefCountable.h"
#include "core/SmartPtr.h"
#include "lua/LuaClass.h"
#include "lua/LuaObject.h"
#include "lua/ObjectFactory.h"

#include <benchmark/benchmark.h>

#include <memory>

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

int bareAdd(lua_State* L)
{
    lua_pushnumber(L, lua_tonumber(L, 2) + lua_tonumber(L, 3));
    return 1;
}

// (table, key): the key's entry in the method table, the first upvalue.
int bareIndex(lua_State* L)
{
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    return 1;
}

// The global floorObj: an empty table whose metatable's __index is bareIndex over {add = bareAdd}.
void defineFloorObject(lua_State* L)
{
    lua_newtable(L);
    lua_newtable(L);
    lua_newtable(L);
    lua_pushcfunction(L, bareAdd);
    lua_setfield(L, -2, "add");
    lua_pushcclosure(L, bareIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "floorObj");
}

struct World
{
    World()
    {
        LuaState* state = loops.state();
        factory = std::make_unique<ObjectFactory>(state);
        factory->registerFactory("Counter", std::make_shared<NodeFactory<Counter>>());
        counter = SmartPtr<Counter>(new Counter);
        state->getGlobal("obj") = counter->getLuaObject();
        lua_State* L = state->interpreter();
        lua_register(L, "plainAdd", plainAdd);
        lua_register(L, "plainGetX", plainGetX);
        lua_register(L, "plainSetX", plainSetX);
        loops.defineLuaObject();
        defineFloorObject(L);
    }
    ~World()
    {
        counter.reset();
        factory.reset();
    }

    Bench::LuaLoops loops;
    std::unique_ptr<ObjectFactory> factory;
    SmartPtr<Counter> counter;
};

World& world()
{
    static World w;
    return w;
}

void methodCall(benchmark::State& s)
{
    world().loops.compare(s, {"s = s + plainAdd(o, i, 2)", 1.5, "s = s + lo:add(i, 2)", 1.4},
                          "s = s + o:add(i, 2)");
}
void methodCallFloor(benchmark::State& s)
{
    // The Lua method is the "plain" twin here.
    world().loops.compare(s, "s = s + lo:add(i, 2)", "s = s + fo:add(i, 2)");
    s.SetLabel("x_plain here: the floor of x_lua");
}
void propertyRead(benchmark::State& s)
{
    world().loops.compare(s, {"s = s + plainGetX(o)", 2}, "s = s + o.x");
}
void propertyWrite(benchmark::State& s)
{
    world().loops.compare(s, {"plainSetX(o, i)", 2}, "o.x = i");
}

} // namespace

BENCHMARK(methodCall);
BENCHMARK(methodCallFloor);
BENCHMARK(propertyRead);
BENCHMARK(propertyWrite);
