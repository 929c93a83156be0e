// Reading a number field and calling a Lua function through the handles, each beside the
// same work done with the raw Lua C API. An iteration is a batch of 1000 operations, so the
// time columns read in microseconds per thousand. Every handle benchmark alternates batches of
// its own work and of the raw work in one run: its time column is its own batches', "raw_us"
// the raw batches' of the same run, and "vs_raw" the one over the other (the goal is at most
// 1.5). The raw call has no message handler; Call_RawWithHandler shows what adding one costs.
// CallInstructions counts the instructions of the handle call and of the raw call with a
// handler exactly (x_raw_with_handler, the same goal), where times vary with the machine's load.
#include "InstructionCount.h"
#include "lua/LuaVar.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <initializer_list>
#include <vector>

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

// Operations per timed batch: long enough for the clock, short enough to alternate often.
constexpr int kBatch = 1000;

using Op = double (*)();

double secondsOfBatch(Op op)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; ++i)
        benchmark::DoNotOptimize(op());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A batch of op per iteration, its time the iteration's.
void runBatches(benchmark::State& state, Op op)
{
    for (auto _ : state)
        state.SetIterationTime(secondsOfBatch(op));
    state.SetItemsProcessed(state.iterations() * kBatch);
}

struct Subject
{
    const char* ratio; // op's time over the subject's
    const char* time;  // the subject's microseconds per batch in this run
    Op op;
};

// Each iteration runs a batch of op and a batch of every subject, in turn, so all see the same
// machine state. Only op's batches count as the benchmark's time (the subjects' run with the
// timer paused); each subject shows its own time in the run and op's ratio to it.
void runAlternated(benchmark::State& state, Op op, std::initializer_list<Subject> subjects)
{
    double own = 0.0;
    std::vector<double> totals(subjects.size(), 0.0);
    for (auto _ : state) {
        const double seconds = secondsOfBatch(op);
        own += seconds;
        state.SetIterationTime(seconds);
        state.PauseTiming();
        std::size_t i = 0;
        for (const Subject& subject : subjects)
            totals[i++] += secondsOfBatch(subject.op);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    const double iterations = static_cast<double>(state.iterations());
    std::size_t i = 0;
    for (const Subject& subject : subjects) {
        state.counters[subject.time] = iterations > 0 ? totals[i] / iterations * 1e6 : 0.0;
        state.counters[subject.ratio] = totals[i] > 0.0 ? own / totals[i] : 0.0;
        ++i;
    }
}

void ReadNumber_Raw(benchmark::State& state)
{
    runBatches(state, rawRead);
}

void ReadNumber_Entry(benchmark::State& state)
{
    runAlternated(state, entryRead, {{"vs_raw", "raw_us", rawRead}});
}

void ReadNumber_ReadFloat(benchmark::State& state)
{
    runAlternated(state, readerRead, {{"vs_raw", "raw_us", rawRead}});
}

void Call_Raw(benchmark::State& state)
{
    runBatches(state, rawCall);
}

void Call_RawWithHandler(benchmark::State& state)
{
    runAlternated(state, rawCallWithHandler, {{"vs_raw", "raw_us", rawCall}});
}

void Call_Handle(benchmark::State& state)
{
    runAlternated(
        state, handleCall,
        {{"vs_raw", "raw_us", rawCall}, {"vs_raw_with_handler", "with_handler_us", rawCallWithHandler}});
}

// Counted: 10 batches of each call.
constexpr int CountedBatches = 10;
const struct
{
    const char* name;
    Op op;
} CountedCalls[] = {{"handle-call", handleCall}, {"raw-call-with-handler", rawCallWithHandler}};

void addCountedCalls()
{
    for (const auto& call : CountedCalls) {
        Bench::addCountedWork(call.name, [op = call.op]() -> std::function<void()> {
            op(); // the first call meets the fixture
            return [op] {
                for (int i = 0; i < CountedBatches * kBatch; ++i)
                    benchmark::DoNotOptimize(op());
            };
        });
    }
}

void CallInstructions(benchmark::State& state)
{
    double perCall[2] = {};
    for (int i = 0; i < 2; ++i) {
        const Bench::InstructionCount count = Bench::countInstructions(CountedCalls[i].name);
        if (!Bench::countsTaken(state, count.instructions >= 0.0))
            return;
        perCall[i] = count.instructions / (CountedBatches * kBatch);
    }
    for (auto _ : state) {
    }
    state.counters["instr_handle"] = perCall[0];
    state.counters["instr_raw_with_handler"] = perCall[1];
    state.counters["x_raw_with_handler"] = perCall[0] / perCall[1];
    state.counters["x_goal"] = 1.5;
}

} // namespace

BENCHMARK(ReadNumber_Raw)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadNumber_Entry)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadNumber_ReadFloat)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Call_Raw)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Call_RawWithHandler)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Call_Handle)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(CallInstructions)->Iterations(1);

int main(int argc, char** argv)
{
    addCountedCalls();
    return Ovra::Bench::countedBenchmarkMain(argc, argv);
}
