// One frame of per-actor steps for 50 actors, each advancing its current task through a Lua
// "onTaskUpdate", while 100 tasks of other actors wait in the pending list, against the same
// 50 Lua calls made directly. The two alternate within each iteration; the counters are
// - x_direct: frame time over the direct calls' time, judged against x_direct_goal (at most
//   1.5);
// - allocs_per_frame: heap allocations of one frame.
#include "lua/LuaClass.h"
#include "lua/LuaHost.h"
#include "lua/LuaState.h"
#include "lua/LuaTableRef.h"
#include "objects/Object.h"
#include "objects/Task.h"
#include "objects/TaskSystem.h"
#include "world/Level.h"

#include "FrameTiming.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Ovra;

constexpr int kActors = 50;
constexpr int kPending = 100;
constexpr int kStep = 16;
constexpr double kGoal = 1.5;

struct Fixture
{
    Fixture()
    {
        luaHost().luaState = state.get();
        const std::string core = std::string(OVRA_SOURCE_DIR) + "/data/engine/core.lua";
        luaL_dofile(state->interpreter(), core.c_str());
        lua_settop(state->interpreter(), 0);
        Cuv::Object::registerLuaClass(state.get());
        Cuv::Level::registerLuaClass(state.get());
        Cuv::TaskSystem::registerLuaClass(state.get());
        Cuv::Task::registerLuaClass(state.get());
        level = SmartPtr<Cuv::Level>(new Cuv::Level());
        Cuv::currentLevel = level;
        tasks = level->createTaskSystem();
        // The script's update counts the frames of the task and never ends it.
        LuaVar script;
        state->runString(
            "return function(self, task, dt) self.worked = (self.worked or 0) + dt return false end", script);
        for (int i = 0; i < kActors; ++i) {
            SmartPtr<Cuv::Object> actor(new Cuv::Object());
            actor->getLuaObject()["onTaskUpdate"] = script;
            actor->addTask(std::make_shared<Cuv::Task>(-1));
            actors.push_back(actor);
        }
        // Others' tasks: actors that are not stepped.
        for (int i = 0; i < kPending; ++i) {
            SmartPtr<Cuv::Object> other(new Cuv::Object());
            other->addTask(std::make_shared<Cuv::Task>(-1));
            others.push_back(other);
        }
        frame();
        ready = tasks->getRunningTasks().size() == kActors && tasks->getPendingTasks().size() == kPending;
        for (const SmartPtr<Cuv::Object>& actor : actors)
            current.push_back(actor->getCurrentTask().get());
    }
    ~Fixture()
    {
        current.clear();
        actors.clear();
        others.clear();
        tasks = nullptr;
        Cuv::currentLevel = nullptr;
        level = nullptr;
        luaHost().luaState = nullptr;
    }

    int frame()
    {
        for (const SmartPtr<Cuv::Object>& actor : actors)
            actor->updateTasks(kStep);
        return tasks->getRunningTasks().size();
    }

    // The same script calls, made straight from native code.
    int handLoop()
    {
        int done = 0;
        for (int i = 0; i < kActors; ++i)
            done +=
                LuaTableRef(actors[i]->getLuaObject(), "onTaskUpdate").callMethod(current[i], kStep).toBool();
        return done;
    }

    std::shared_ptr<LuaState> state = std::make_shared<LuaState>();
    SmartPtr<Cuv::Level> level;
    SmartPtr<Cuv::TaskSystem> tasks;
    std::vector<SmartPtr<Cuv::Object>> actors;
    std::vector<SmartPtr<Cuv::Object>> others;
    std::vector<Cuv::Task*> current;
    bool ready = false;
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

bool prepared(benchmark::State& state)
{
    if (fixture().ready)
        return true;
    state.SkipWithError("the actors did not all start their tasks");
    return false;
}

void BM_TaskSystemFrame(benchmark::State& state)
{
    if (prepared(state))
        Bench::runFrames(state, fixture(), kActors);
}
BENCHMARK(BM_TaskSystemFrame);

void BM_DirectLuaCalls(benchmark::State& state)
{
    if (prepared(state))
        Bench::runHandLoops(state, fixture(), kActors);
}
BENCHMARK(BM_DirectLuaCalls);

void BM_FrameOverDirectCalls(benchmark::State& state)
{
    if (!prepared(state))
        return;
    Bench::runFrameOverHandLoop(state, fixture(), "x_direct");
    state.counters["x_direct_goal"] = kGoal;
}
BENCHMARK(BM_FrameOverDirectCalls);

} // namespace
