// A customer group's mood change: four customers whose animation names are made of seven
// parts (base, emotion, gender, animation name, direction, mood, selected) replay their
// animation and refresh their mood icon, against four plain sprites of two parts (base and
// animation name) replaying theirs. The two alternate within each iteration; the counters are
// - x_replay: the mood change's time over the plain replays', judged against x_replay_goal
//   (at most 3);
// - allocs_per_change: heap allocations of one mood change.
#include "actors/Customer.h"
#include "customers/CustomerGroup.h"
#include "lua/LuaHost.h"
#include "lua/LuaState.h"
#include "render/RecordingRenderer.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceImage.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceSection.h"
#include "sprites/SpriteExt.h"
#include "world/Level.h"

#include "FrameTiming.h"

#include <benchmark/benchmark.h>
#include <lauxlib.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Ovra;

// Also the number of plain sprites, so both subjects replay equally many animations.
constexpr int kCustomers = 4;
constexpr double kGoal = 3.0;

// Makes the inherited addToResourceIndex public, so that the fixture can enter its image names
// into the level's index itself.
class BenchLevel : public Cuv::Level
{
public:
    using Level::addToResourceIndex;
};

// Installs itself as the global resource host for as long as it lives. On destruction the manager
// stops first, while the host is still registered, and only then is the global pointer cleared.
class BenchResources : public iResourceHost
{
public:
    explicit BenchResources(LuaState* state) : manager(state) { setResourceHost(this); }
    ~BenchResources() override
    {
        manager.stop();
        setResourceHost(nullptr);
    }
    ResourceManager* getCurrentResourceManager() const override
    {
        // The interface asks for a mutable manager from a const method, hence the cast; the object
        // itself is not const, so changing the manager through the pointer is valid.
        return const_cast<ResourceManager*>(&manager);
    }
    ResourceManager manager;
};

// Holds both subjects in one scene and one image section. The constructor performs one mood change
// and one plain replay and records in ready whether both ended on the expected images; the
// benchmarks consult it before timing.
struct Fixture
{
    Fixture() : resources(state.get())
    {
        luaHost().luaState = state.get();
        const std::string core = std::string(OVRA_SOURCE_DIR) + "/data/engine/core.lua";
        luaL_dofile(state->interpreter(), core.c_str());
        lua_settop(state->interpreter(), 0);
        Cuv::Level::registerLuaClass(state.get());
        Cuv::Customer::registerLuaClass(state.get());
        Cuv::CustomerGroup::registerLuaClass(state.get());
        // Moods count from 0 while Lua tables count from 1: mood 2 is the third word, plain, and
        // mood 3 the fourth, fine.
        luaL_dostring(state->interpreter(), "moodStrings = { 'angry', 'annoyed', 'plain', 'fine', 'happy' }");
        lua_settop(state->interpreter(), 0);
        renderer->init();

        level = SmartPtr<BenchLevel>(new BenchLevel());
        Cuv::currentLevel = level;
        // The names the searches find: a few of the seven parts, and the two parts.
        for (const char* name : {"cust1_f_idle", "cust1_f_idle_down", "cust1_f_idle_selected_down_plain",
                                 "cust1_f_idle_selected_down_fine", "cust2_idle"}) {
            // Each name goes both into the section that holds the image and into the level's index
            // under the same section name. The emotion set below, smile, occurs in none of the
            // names, so the search has to find a match without it.
            auto resource = std::make_shared<ResourceImage>("look.png", renderer, 1);
            resource->setName(name);
            resources.manager.obtainSection("chars")->add(resource);
            level->addToResourceIndex("chars", name);
        }

        group = SmartPtr<Cuv::CustomerGroup>(new Cuv::CustomerGroup());
        // Starting at plain makes the first moodChange go up to fine, which the check at the end
        // of the constructor relies on.
        group->setMood(2);
        for (int i = 0; i < kCustomers; ++i) {
            SmartPtr<Cuv::Customer> customer(new Cuv::Customer());
            customer->setDefaultSection("chars");
            customer->setBaseAnimation("cust1");
            customer->setEmotion("smile");
            customer->setGender("f");
            customer->setDirection(Cuv::Character::Down);
            // The animation starts before the customer is selected; the look with selected and the
            // mood in its name is expected only after the later mood change.
            customer->playNamedAnimation("idle", 0, Cuv::Animation::Stay, 100, false);
            customer->setSelectedState(true);
            GameNode::linkAsLastChild(customer.get(), root.get());
            group->addCustomer(customer.get());
            customers.push_back(customer);

            SmartPtr<Cuv::SpriteExt> sprite(new Cuv::SpriteExt());
            sprite->setDefaultSection("chars");
            sprite->setBaseAnimation("cust2");
            sprite->playNamedAnimation("idle", 0, Cuv::Animation::Stay, 100, false);
            GameNode::linkAsLastChild(sprite.get(), root.get());
            sprites.push_back(sprite);
        }
        // One untimed round of each subject, which takes the mood from 2 to 3. The customer must
        // then show the fine image; still showing the plain one would mean that the change did not
        // reach its animation.
        moodChange();
        plainReplay();
        ready = customers[0]->getImage() == resources.manager.getImage("cust1_f_idle_selected_down_fine:chars") &&
                sprites[0]->getImage() == resources.manager.getImage("cust2_idle:chars");
    }
    ~Fixture()
    {
        // The scene objects go while the Lua state is still alive, and the two globals are cleared
        // so that nothing outside keeps pointing at this fixture's level or state.
        customers.clear();
        sprites.clear();
        group = nullptr;
        root = nullptr;
        Cuv::currentLevel = nullptr;
        luaHost().luaState = nullptr;
    }

    // Between plain (2) and fine (3), so each change shows another look and no icon.
    int moodChange()
    {
        // From 2 the step is +1, from 3 it is -1, so repeated calls swing between the two and
        // never drift to the ends of the mood range.
        group->changeMood(group->getMood() == 2 ? 1 : -1);
        return group->getMood();
    }
    int plainReplay()
    {
        for (const SmartPtr<Cuv::SpriteExt>& sprite : sprites)
            sprite->replayAnimation();
        return sprites[0]->getCurrentFrame();
    }

    // Declared first because resources is constructed from it; members are destroyed in reverse
    // order, so the state also outlives the ones below that use it.
    std::shared_ptr<LuaState> state = std::make_shared<LuaState>();
    BenchResources resources;
    std::shared_ptr<RecordingRenderer> renderer = std::make_shared<RecordingRenderer>();
    SmartPtr<BenchLevel> level;
    SmartPtr<GameNode> root{new GameNode("root")};
    SmartPtr<Cuv::CustomerGroup> group;
    std::vector<SmartPtr<Cuv::Customer>> customers;
    std::vector<SmartPtr<Cuv::SpriteExt>> sprites;
    bool ready = false;
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

bool looking(benchmark::State& state)
{
    // The first call builds the fixture, before any timed loop. Without the check, a search that
    // finds nothing would still yield a time, though not for the work meant here.
    if (fixture().ready)
        return true;
    state.SkipWithError("the customers do not find their images");
    return false;
}

void BM_MoodChangeSevenParts(benchmark::State& state)
{
    if (!looking(state))
        return;
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.moodChange());
    // Items are single customers, so the rate compares directly with that of the plain sprites,
    // which are equally many.
    state.SetItemsProcessed(state.iterations() * kCustomers);
}
BENCHMARK(BM_MoodChangeSevenParts)->Unit(benchmark::kMicrosecond);

void BM_ReplayTwoParts(benchmark::State& state)
{
    if (!looking(state))
        return;
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.plainReplay());
    state.SetItemsProcessed(state.iterations() * kCustomers);
}
BENCHMARK(BM_ReplayTwoParts)->Unit(benchmark::kMicrosecond);

void BM_MoodChangeOverPlainReplay(benchmark::State& state)
{
    if (!looking(state))
        return;
    Fixture& f = fixture();
    double change = 0.0;
    double plain = 0.0;
    long counted = 0;
    for (auto _ : state) {
        plain += Bench::secondsOf(f, &Fixture::plainReplay);
        // The counter covers the whole program, so it is read right around the mood change;
        // allocations of the plain replay stay out of the difference.
        const long before = Bench::allocations.load();
        change += Bench::secondsOf(f, &Fixture::moodChange);
        counted += Bench::allocations.load() - before;
    }
    // The ratio is taken from the summed times, not averaged over iterations: 12 ms of changes
    // over 4 ms of replays gives 3.0, just within the goal. A zero sum reports 0 rather than
    // dividing by it.
    state.counters["x_replay"] = plain > 0.0 ? change / plain : 0.0;
    state.counters["x_replay_goal"] = kGoal;
    state.counters["allocs_per_change"] = static_cast<double>(counted) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MoodChangeOverPlainReplay)->Unit(benchmark::kMicrosecond);

} // namespace
