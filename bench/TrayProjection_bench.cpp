// The tray's projection over 30 queued work tasks whose sources answer their ingredient
// through a Lua callback, against the same 30 callback calls made directly. The two alternate
// within each iteration; the counters are
// - x_direct: projection time over the direct calls' time, judged against x_direct_goal (at
//   most 2);
// - allocs_per_frame: heap allocations of one projection.
#include "kitchen/Tray.h"
#include "level/CuvLevel.h"
#include "lua/LuaClass.h"
#include "lua/LuaHost.h"
#include "lua/LuaState.h"
#include "lua/LuaTableRef.h"
#include "objects/Object.h"
#include "objects/TaskSystem.h"
#include "objects/WorkTask.h"

#include "FrameTiming.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Ovra;

constexpr int kTasks = 30;
constexpr double kGoal = 2.0;

// A level whose products are a few two- and three-part names.
struct ProductLevel : Cuv::CuvLevel
{
    // The product list is a member of the base level, so a subclass fills it directly and no level
    // data has to be loaded.
    ProductLevel()
    {
        OvVector<Cuv::ProductName> entries;
        for (const char* name : {"#bun#patty", "#bun#patty#cheese", "#cup#coffee", "#cup#tea"})
            entries.pushBack({utf8string(name), true});
        m_productNames = Cuv::ProductList(entries);
    }
};

// One hero is the actor of all the queued tasks, and each task works on its own source object.
// Nothing here steps the hero, so the queue stays pending and each projection sees the same 30
// tasks.
struct Fixture
{
    Fixture()
    {
        luaHost().luaState = state.get();
        const std::string core = std::string(OVRA_SOURCE_DIR) + "/data/engine/core.lua";
        luaL_dofile(state->interpreter(), core.c_str());
        // Drops whatever values running the script left, so the setup goes on with an empty Lua
        // stack.
        lua_settop(state->interpreter(), 0);
        Cuv::CuvLevel::registerLuaClass(state.get());
        Cuv::TaskSystem::registerLuaClass(state.get());
        Cuv::WorkTask::registerLuaClass(state.get());
        Cuv::Tray::registerLuaClass(state.get());
        level = SmartPtr<ProductLevel>(new ProductLevel());
        Cuv::currentLevel = level;
        tasks = level->createTaskSystem();
        hero = SmartPtr<Cuv::Object>(new Cuv::Object());
        tray = SmartPtr<Cuv::Tray>(new Cuv::Tray());
        LuaVar script;
        // One function serves all the sources; it answers from the ingredient field of the object
        // it is called on.
        state->runString("return function(self) return self.ingredient end", script);
        const char* const cycle[] = {"#bun", "#patty", "#cheese", "#cup", "#tea"};
        for (int i = 0; i < kTasks; ++i) {
            SmartPtr<Cuv::Object> source(new Cuv::Object());
            // The five names repeat over the 30 tasks, six times each: task 7 gets entry 2,
            // "#cheese". All of them are parts of the level's products.
            source->getLuaObject()["ingredient"] = utf8string(cycle[i % 5]);
            source->getLuaObject()["getIngredientNameForLogic"] = script;
            auto task = std::make_shared<Cuv::WorkTask>();
            // The task is given a raw pointer; the sources vector holds a reference to the object
            // until the fixture is torn down.
            task->setWorkObject(source.get());
            task->setActor(hero.get());
            tasks->addTask(task);
            sources.push_back(source);
        }
        // The projection runs only when all 30 tasks are pending, and it must yield at least one
        // stack, so an empty result is never timed. This also makes the first projection before
        // any measurement.
        ready = tasks->getPendingTasks().size() == kTasks && frame() > 0;
    }
    // The objects with Lua tables are released first, while the host still points at the state,
    // and the task system goes before its level. The state is the first member declared, so it is
    // destroyed last.
    ~Fixture()
    {
        sources.clear();
        tray = nullptr;
        hero = nullptr;
        tasks = nullptr;
        Cuv::currentLevel = nullptr;
        level = nullptr;
        luaHost().luaState = nullptr;
    }

    // The name passed here must match the field set on each source and the one handLoop() calls,
    // or the two sides would no longer run the same callback.
    int frame() { return tray->projectStacks("getIngredientNameForLogic").size(); }

    // The same callbacks, called straight from native code.
    int handLoop()
    {
        // Each non-empty answer adds 1, so a full pass returns 30. Testing the text makes the
        // direct side pay for turning the Lua result into a string as well.
        int found = 0;
        for (const SmartPtr<Cuv::Object>& source : sources)
            found += !LuaTableRef(source->getLuaObject(), "getIngredientNameForLogic")
                          .callMethod()
                          .toString()
                          .empty();
        return found;
    }

    std::shared_ptr<LuaState> state = std::make_shared<LuaState>();
    SmartPtr<ProductLevel> level;
    SmartPtr<Cuv::TaskSystem> tasks;
    SmartPtr<Cuv::Object> hero;
    SmartPtr<Cuv::Tray> tray;
    std::vector<SmartPtr<Cuv::Object>> sources;
    bool ready = false;
};

// Built on first use and shared by the three benchmarks. They reach it through prepared() first,
// so the setup stays out of the timed loops.
Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

// On false the error is already recorded and the caller has to return without measuring. The flag
// is also false when the first projection came back empty.
bool prepared(benchmark::State& state)
{
    if (fixture().ready)
        return true;
    state.SkipWithError("the work tasks were not all queued");
    return false;
}

void BM_TrayProjection(benchmark::State& state)
{
    if (prepared(state))
        Bench::runFrames(state, fixture(), kTasks);
}
BENCHMARK(BM_TrayProjection);

void BM_DirectCallbackCalls(benchmark::State& state)
{
    if (prepared(state))
        Bench::runHandLoops(state, fixture(), kTasks);
}
BENCHMARK(BM_DirectCallbackCalls);

void BM_ProjectionOverDirectCalls(benchmark::State& state)
{
    if (!prepared(state))
        return;
    Bench::runFrameOverHandLoop(state, fixture(), "x_direct");
    // The goal is published beside the ratio for the reader; this function does not compare the
    // two.
    state.counters["x_direct_goal"] = kGoal;
}
BENCHMARK(BM_ProjectionOverDirectCalls);

} // namespace
