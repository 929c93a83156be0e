// A node's x from scripts, the way game scripts move things every frame: read and written
// through the property (o.x) and through the methods (o:getX(), o:setX(v)), each against a
// plain lua_CFunction doing the same work (find the node behind the table, call the virtual
// accessor). Each loop runs in Lua, 1000 accesses per call, the two twins alternating;
// x_plain is the ratio of the bound form to its plain twin (goals: property 4, method 2).
// move_nodes counts the instructions of one property write in a frame that moves many nodes.
#include "InstructionCount.h"
#include "LuaLoops.h"
#include "scene/GameNode.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace Ovra;

namespace {

GameNode* self(lua_State* L)
{
    lua_getfield(L, 1, "__cpp");
    auto* node = dynamic_cast<GameNode*>(static_cast<Interface*>(lua_touserdata(L, -1)));
    lua_pop(L, 1);
    return node;
}

int plainGetX(lua_State* L)
{
    GameNode* node = self(L);
    if (!node)
        return 0;
    lua_pushnumber(L, node->getX());
    return 1;
}

int plainSetX(lua_State* L)
{
    if (GameNode* node = self(L))
        node->setX(static_cast<float>(lua_tonumber(L, 2)));
    return 0;
}

struct World
{
    World()
    {
        GameNode::registerLuaClass(loops.state());
        node = SmartPtr<GameNode>(new GameNode("bench"));
        loops.state()->getGlobal("obj") = node->getLuaObject();
        lua_register(loops.state()->interpreter(), "plainGetX", plainGetX);
        lua_register(loops.state()->interpreter(), "plainSetX", plainSetX);
    }
    ~World() { node.reset(); }

    Bench::LuaLoops loops;
    SmartPtr<GameNode> node;
};

World& world()
{
    static World w;
    return w;
}

const char* const ReadPlain = "s = s + plainGetX(o)";
const char* const WritePlain = "plainSetX(o, i)";

void readProperty(benchmark::State& s)
{
    world().loops.compare(s, ReadPlain, "s = s + o.x");
}
void readMethod(benchmark::State& s)
{
    world().loops.compare(s, ReadPlain, "s = s + o:getX()");
}
void writeProperty(benchmark::State& s)
{
    world().loops.compare(s, WritePlain, "o.x = i");
}
void writeMethod(benchmark::State& s)
{
    world().loops.compare(s, WritePlain, "o:setX(i)");
}

// A frame of a game that moves its sprites: every node's x and y written once.
constexpr int MovedNodes = 2000;
constexpr int MovedFrames = 4;
const char* const MoveFrame = "local nodes, frame = movedNodes, ...\n"
                              "for i = 1, #nodes do local o = nodes[i] o.x = i + frame o.y = i - frame end";

void addMoveWork()
{
    Bench::addCountedWork("move-nodes", []() -> std::function<void()> {
        auto nodes = std::make_shared<std::vector<SmartPtr<GameNode>>>();
        lua_State* L = world().loops.state()->interpreter();
        // Of a script's class below the native one, as most moving things are.
        luaL_dostring(L, "createClass('MovedNode', 'GameNode')");
        lua_createtable(L, MovedNodes, 0);
        for (int i = 1; i <= MovedNodes; ++i) {
            nodes->push_back(SmartPtr<GameNode>(new GameNode("moved")));
            nodes->back()->setLuaClass("MovedNode");
            nodes->back()->getLuaObject().pushOnto(L);
            lua_rawseti(L, -2, i);
        }
        lua_setglobal(L, "movedNodes");
        luaL_loadstring(L, MoveFrame);
        const int frame = luaL_ref(L, LUA_REGISTRYINDEX);
        auto run = [L, frame](int number) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, frame);
            lua_pushnumber(L, number);
            if (lua_pcall(L, 1, 0, 0) != 0)
                std::_Exit(5);
        };
        // The first frame is the one that meets every node for the first time.
        run(0);
        return [nodes, run] {
            for (int i = 1; i <= MovedFrames; ++i)
                run(i);
        };
    });
}

void moveNodes(benchmark::State& s)
{
    const Bench::InstructionCount count = Bench::countInstructions("move-nodes");
    for (auto _ : s) {
    }
    if (!Bench::countsTaken(s, count.instructions >= 0.0))
        return;
    s.counters["instr/write"] = count.instructions / (2.0 * MovedNodes * MovedFrames);
}

} // namespace

BENCHMARK(moveNodes)->Iterations(1);
BENCHMARK(readProperty);
BENCHMARK(readMethod);
BENCHMARK(writeProperty);
BENCHMARK(writeMethod);

int main(int argc, char** argv)
{
    addMoveWork();
    return Ovra::Bench::countedBenchmarkMain(argc, argv);
}
