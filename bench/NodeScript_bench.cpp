// A node's x from scripts, the way game scripts move things every frame: read and written
// through the property (o.x) and through the methods (o:getX(), o:setX(v)), each against a
// plain lua_CFunction doing the same work (find the node behind the table, call the virtual
// accessor). Each loop runs in Lua, 1000 accesses per call, the two twins alternating;
// x_plain is the ratio of the bound form to its plain twin (goals: property 4, method 2).
#include "LuaLoops.h"
#include "scene/GameNode.h"

#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK(readProperty);
BENCHMARK(readMethod);
BENCHMARK(writeProperty);
BENCHMARK(writeMethod);
