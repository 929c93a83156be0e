// qvf.toNumberString. The value stays a double all the way, so large amounts keep their units.
#include "lua/FormattingLua.h"

#include "core/Formatting.h"

#include <cmath>
#include <lua.hpp>

namespace Ovra {

namespace {

// Raw reads only: no metamethod can raise an error past this native's C++ objects.
bool readNumber(lua_State* L, int table, int index, const char* field, double& out)
{
    lua_rawgeti(L, table, index);
    if (lua_type(L, -1) != LUA_TNUMBER) {
        lua_pop(L, 1);
        lua_pushstring(L, field);
        lua_rawget(L, table);
    }
    const bool found = lua_type(L, -1) == LUA_TNUMBER;
    if (found)
        out = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return found;
}

// More digits than a double holds are only noise; the cap keeps a stray huge count from
// building a huge text.
int toDecimals(double decimals)
{
    if (!std::isfinite(decimals) || decimals < 0)
        return -1;
    return decimals > 64 ? 64 : static_cast<int>(decimals);
}

} // namespace

int luaToNumberString(lua_State* L)
{
    double value = 0;
    double decimals = -1;
    if (lua_type(L, 1) == LUA_TNUMBER) {
        value = lua_tonumber(L, 1);
    } else if (lua_type(L, 1) == LUA_TTABLE) {
        readNumber(L, 1, 1, "v", value);
        readNumber(L, 1, 2, "precision", decimals);
    }
    const utf8string text = toNumberString(value, toDecimals(decimals));
    lua_pushlstring(L, text.c_str(), static_cast<std::size_t>(text.byteLength()));
    return 1;
}

} // namespace Ovra
