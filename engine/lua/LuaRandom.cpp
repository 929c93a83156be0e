// math.random and math.randomseed over the program-wide generator.
#include "lua/LuaRandom.h"

#include "core/Random.h"
#include "lua/LuaInterpreter.h"

#include <cmath>
#include <memory>

namespace Ovra {

namespace {

// One step of the program-wide generator as a real in [0, 1): its whole 48-bit state, so
// every integer interval a script asks for is covered evenly.
double nextUnit()
{
    return static_cast<double>(getGlobalRandom()->step()) / 281474976710656.0;
}

// No C++ object lives across the argument checks: they raise Lua errors.
int mathRandom(lua_State* L)
{
    const int arguments = lua_gettop(L);
    if (arguments > 2)
        return luaL_error(L, "wrong number of arguments");
    lua_Integer low = 1;
    lua_Integer high = 1;
    if (arguments == 1) {
        high = luaL_checkinteger(L, 1);
        luaL_argcheck(L, 1 <= high, 1, "interval is empty");
    } else if (arguments == 2) {
        low = luaL_checkinteger(L, 1);
        high = luaL_checkinteger(L, 2);
        luaL_argcheck(L, low <= high, 2, "interval is empty");
    }
    const double unit = nextUnit();
    if (arguments == 0)
        lua_pushnumber(L, unit);
    else
        lua_pushnumber(L, std::floor(unit * (static_cast<double>(high) - static_cast<double>(low) + 1.0)) +
                              static_cast<double>(low));
    return 1;
}

int mathRandomSeed(lua_State* L)
{
    const lua_Integer seed = luaL_checkinteger(L, 1);
    setGlobalRandom(std::make_shared<Random>(static_cast<int32_t>(seed), 0));
    return 0;
}

} // namespace

void installEngineRandom(lua_State* L)
{
    lua_getglobal(L, "math");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcfunction(L, mathRandom);
    lua_setfield(L, -2, "random");
    lua_pushcfunction(L, mathRandomSeed);
    lua_setfield(L, -2, "randomseed");
    lua_pop(L, 1);
}

} // namespace Ovra
