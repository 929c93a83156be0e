// The cost of reaching native objects from scripts: a bound method call, a property read and
// a property write through the class library, each against a plain lua_CFunction doing the
// same work, and the method call also against a plain Lua 5.1 method call through a table
// __index (the floor on this interpreter). Each loop runs in Lua, 1000 accesses per call, the
// twins alternating; x_plain and x_lua are the bound form's time over its twin's, printed
// beside their goals (x_plain_goal, x_lua_goal). methodCallFloor times the least any native
// method can cost on this interpreter while properties need a function __index (which alone
// is handed the instance): a C __index doing one raw read and a C method that only adds (it
// does not even read its object, as the other two do), over the plain Lua method; its ratio
// lies a little below the lowest x_lua a binding can reach. methodCallInstructions
// counts the instructions of the three method calls (loop included) exactly, where times vary
// with the machine's load (under LuaJIT also with its compiler kept off the loops, the
// interpreter's own ratio: a compiled Lua method costs a few instructions, which no call
// through Lua's C interface comes near); propertyInstructions counts a property read and write on an object
// of a class derived from the one that binds the property (a sprite's x on its node base), less
// the loop around them; methodLookupInstructions counts the method lookups alone, a bound
// one and the floor's.
#include "InstructionCount.h"
#include "LuaLoops.h"
#include "core/RefCountable.h"
#include "core/SmartPtr.h"
#include "lua/LuaClass.h"
#include "lua/LuaInterpreter.h"
#include "lua/LuaObject.h"
#include "lua/ObjectFactory.h"

#include <benchmark/benchmark.h>

#include <iterator>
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

} // namespace

// Outside the anonymous namespace: the type names of the engine's classes are compared the way
// these are.
namespace BridgeBench {
struct DerivedCounter : Counter
{
    DerivedCounter() { setLuaClass("DerivedCounter"); }
    static void registerLuaClass(LuaState* state)
    {
        if (!hasLuaClass("Counter", state))
            Counter::registerLuaClass(state);
        createLuaClass("DerivedCounter", state, "Counter");
    }
};
} // namespace BridgeBench

namespace {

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

// The most a bound method call may cost over a plain Lua method call.
constexpr double LuaMethodGoal = 1.4;

struct World
{
    World()
    {
        LuaState* state = loops.state();
        factory = std::make_unique<ObjectFactory>(state);
        factory->registerFactory("Counter", std::make_shared<NodeFactory<Counter>>());
        factory->registerFactory("DerivedCounter",
                                 std::make_shared<NodeFactory<BridgeBench::DerivedCounter>>());
        counter = SmartPtr<Counter>(new Counter);
        derived = SmartPtr<BridgeBench::DerivedCounter>(new BridgeBench::DerivedCounter);
        state->getGlobal("obj") = counter->getLuaObject();
        state->getGlobal("derivedObj") = derived->getLuaObject();
        lua_State* L = state->interpreter();
        lua_register(L, "plainAdd", plainAdd);
        lua_register(L, "plainGetX", plainGetX);
        lua_register(L, "plainSetX", plainSetX);
        loops.defineLuaObject();
        defineFloorObject(L);
    }
    ~World()
    {
        derived.reset();
        counter.reset();
        factory.reset();
    }

    Bench::LuaLoops loops;
    std::unique_ptr<ObjectFactory> factory;
    SmartPtr<Counter> counter;
    SmartPtr<BridgeBench::DerivedCounter> derived;
};

World& world()
{
    static World w;
    return w;
}

void methodCall(benchmark::State& s)
{
    world().loops.compare(s, {"s = s + plainAdd(o, i, 2)", 1.5, "s = s + lo:add(i, 2)", LuaMethodGoal},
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

// The method calls counted by methodCallInstructions: 10 loops of 1000 calls each.
constexpr int CountedLoops = 10;
const struct
{
    const char* name;
    const char* body;
    bool interpreted = false; // the JIT compiler kept off (LuaJIT only)
} CountedCalls[] = {
    {"bound-method", "s = s + o:add(i, 2)"},
    {"lua-method", "s = s + lo:add(i, 2)"},
    {"floor-method", "s = s + fo:add(i, 2)"},
    // The property accesses on the derived object, and the loop around them alone.
    {"property-read", "s = s + d.x"},
    {"property-write", "d.x = i"},
    {"loop", "s = s + i"},
    // The method calls again with LuaJIT's compiler off.
    {"bound-method-interpreted", "s = s + o:add(i, 2)", true},
    {"lua-method-interpreted", "s = s + lo:add(i, 2)", true},
    {"floor-method-interpreted", "s = s + fo:add(i, 2)", true},
    // The method lookups alone (the "__index" half of a call), and their loop.
    {"bound-lookup", "local m = o.add"},
    {"floor-lookup", "local m = fo.add"},
    {"lookup-loop", "local m = i"},
};

void addCountedCalls()
{
    for (const auto& call : CountedCalls) {
        Bench::addCountedWork(call.name, [call]() -> std::function<void()> {
            Bench::LuaLoops& loops = world().loops;
            const int loop = loops.compile(call.body);
            if (call.interpreted)
                loops.interpretOnly(loop);
            loops.run(loop); // the first run meets every table for the first time
            return [&loops, loop] {
                for (int i = 0; i < CountedLoops; ++i)
                    loops.run(loop);
            };
        });
    }
}

// Instructions per iteration of each counted loop; false when nothing could count.
bool countCalls(benchmark::State& s, double* perCall, int first, int count)
{
    for (int i = first; i < first + count; ++i) {
        const Bench::InstructionCount count = Bench::countInstructions(CountedCalls[i].name);
        if (!Bench::countsTaken(s, count.instructions >= 0.0))
            return false;
        perCall[i] = count.instructions / (CountedLoops * 1000.0);
    }
    return true;
}

void methodCallInstructions(benchmark::State& s)
{
    double perCall[3] = {};
    if (!countCalls(s, perCall, 0, 3))
        return;
    for (auto _ : s) {
    }
    s.counters["instr_bound"] = perCall[0];
    s.counters["instr_lua"] = perCall[1];
    s.counters["instr_floor"] = perCall[2];
    s.counters["x_lua"] = perCall[0] / perCall[1];
    s.counters["x_lua_goal"] = LuaMethodGoal;
    s.counters["x_lua_floor"] = perCall[2] / perCall[1];
    double interpreted[9] = {};
    if (!Ovra::LuaInterpreter::isLuaJit() || !countCalls(s, interpreted, 6, 3))
        return;
    s.counters["instr_bound_interp"] = interpreted[6];
    s.counters["instr_lua_interp"] = interpreted[7];
    s.counters["x_lua_interp"] = interpreted[6] / interpreted[7];
    s.counters["x_lua_floor_interp"] = interpreted[8] / interpreted[7];
}

// Where a bound call's instructions go: its lookup (the class's "__index" finding the method)
// against the floor's, each less the loop around it; the rest of a call is the bound function.
void methodLookupInstructions(benchmark::State& s)
{
    double perCall[12] = {};
    if (!countCalls(s, perCall, 9, 3))
        return;
    for (auto _ : s) {
    }
    s.counters["instr_lookup_bound"] = perCall[9] - perCall[11];
    s.counters["instr_lookup_floor"] = perCall[10] - perCall[11];
}

void propertyInstructions(benchmark::State& s)
{
    double perCall[6] = {};
    if (!countCalls(s, perCall, 3, 3))
        return;
    for (auto _ : s) {
    }
    s.counters["instr_read"] = perCall[3] - perCall[5];
    s.counters["instr_write"] = perCall[4] - perCall[5];
}

} // namespace

BENCHMARK(methodCall);
BENCHMARK(methodCallFloor);
BENCHMARK(propertyRead);
BENCHMARK(propertyWrite);
BENCHMARK(methodCallInstructions)->Iterations(1);
BENCHMARK(methodLookupInstructions)->Iterations(1);
BENCHMARK(propertyInstructions)->Iterations(1);

int main(int argc, char** argv)
{
    addCountedCalls();
    return Ovra::Bench::countedBenchmarkMain(argc, argv);
}
