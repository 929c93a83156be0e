// A typical animation step, { x, y, alpha, duration, style }, added to a sprite by a script
// through addSequentialAnimation (the step table made in the loop, as scripts write it),
// against native code that builds the modifiers the step makes (a line for x and y and an
// alpha fade, eased) and attaches them the same way, moving the sequence on. Each round
// begins 20 sequences of 10 steps (long chains would time the tree's linking checks, which
// grow with the chain), the two subjects alternating; the sequences are dropped and Lua's
// garbage collected outside the timing. x_native is the script's time over the native one,
// printed beside its goal x_native_goal (at most 3).
#include "LuaLoops.h"
#include "app/EngineFactories.h"
#include "lua/ObjectFactory.h"
#include "modifiers/AnimTree.h"
#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierHost.h"
#include "modifiers/ModifierLocationLine.h"
#include "scene/Sprite.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using namespace Ovra;

constexpr int kSequences = 20;
constexpr int kSteps = 10;

struct World
{
    World()
    {
        LuaState* state = loops.state();
        registerEngineFactories(factory, state);
        modifierHost().objectFactory = &factory;
        tree = std::make_shared<AnimTree>();
        connectAnimTree(tree);
        root = tree->addGroup("bench");
        sprite = SmartPtr<Sprite>(new Sprite());
        state->getGlobal("obj") = sprite->getLuaObject();
        lua_State* L = state->interpreter();
        luaL_dostring(L, "return function() local o = obj for i = 1, 10 do o:addSequentialAnimation(i, "
                         "{ x = i, y = 2 * i, alpha = 0.5, duration = 300, style = 'easeInOut' }) end end");
        scriptLoop = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    ~World()
    {
        luaL_unref(loops.state()->interpreter(), LUA_REGISTRYINDEX, scriptLoop);
        sprite.reset();
        root.reset();
        disconnectAnimTree(tree);
        tree.reset();
        modifierHost().objectFactory = nullptr;
    }

    void script()
    {
        lua_State* L = loops.state()->interpreter();
        lua_rawgeti(L, LUA_REGISTRYINDEX, scriptLoop);
        lua_call(L, 0, 0);
    }

    void native()
    {
        for (int i = 1; i <= kSteps; ++i) {
            const EasingStyle easing = easingStyleNamed("easeInOut");
            auto line = std::make_shared<ModifierLocationLine>(300, PointF(static_cast<float>(i), 2.0f * i),
                                                               false, easing);
            tree->addStep(sprite.get(), line, 300);
            auto fade = std::make_shared<ModifierAlpha>(300, 0.5f);
            fade->setEasing(easing);
            tree->setSequenceTail(tree->addStep(sprite.get(), fade, 300));
        }
    }

    // Nanoseconds one round of the subject took, on new sequences dropped afterwards.
    double round(void (World::*subject)())
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kSequences; ++i) {
            tree->beginAnimation("steps", root);
            (this->*subject)();
        }
        const double ns =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        root->unlink();
        root = tree->addGroup("bench");
        tree->setSequenceTail(nullptr);
        lua_gc(loops.state()->interpreter(), LUA_GCCOLLECT, 0);
        return ns;
    }

    Bench::LuaLoops loops;
    ObjectFactory factory{loops.state()};
    std::shared_ptr<AnimTree> tree;
    ModifierPtr root;
    SmartPtr<Sprite> sprite;
    int scriptLoop = LUA_NOREF;
};

World& world()
{
    static World w;
    return w;
}

void BM_StepFromScriptOverNative(benchmark::State& state)
{
    World& w = world();
    double script = 0.0;
    double native = 0.0;
    for (auto _ : state) {
        script += w.round(&World::script);
        native += w.round(&World::native);
    }
    const double steps = static_cast<double>(state.iterations()) * kSequences * kSteps;
    state.SetItemsProcessed(state.iterations() * kSequences * kSteps);
    state.counters["ns_script"] = script / steps;
    state.counters["ns_native"] = native / steps;
    state.counters["x_native"] = native > 0.0 ? script / native : 0.0;
    state.counters["x_native_goal"] = 3;
}
BENCHMARK(BM_StepFromScriptOverNative);

} // namespace
