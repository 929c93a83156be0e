// Reading bound-function arguments straight from the Lua stack.
#include "lua/LuaConvert.h"

namespace Ovra::LuaConvertDetail {

Interface* objectAt(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    if (type == LUA_TLIGHTUSERDATA || type == LUA_TUSERDATA)
        return static_cast<Interface*>(lua_touserdata(L, index));
    if (type != LUA_TTABLE)
        return nullptr;
    // An object's own table holds "__cpp" raw; anything else is read through its metatable.
    LuaStackGuard guard(L);
    pushCppKey(L);
    lua_rawget(L, index);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        pushCppKey(L);
        LuaIndexing::readField(L, index);
    }
    const int found = lua_type(L, -1);
    if (found != LUA_TLIGHTUSERDATA && found != LUA_TUSERDATA)
        return nullptr;
    return static_cast<Interface*>(lua_touserdata(L, -1));
}

void pushCppKey(lua_State* L)
{
    lua_pushlstring(L, "__cpp", 5);
}

LuaVar handleAt(LuaState* state, lua_State* L, int index)
{
    LuaVar value(state);
    if (lua_type(L, index) != LUA_TNONE) {
        lua_pushvalue(L, index);
        value.popFromStack();
    }
    return value;
}

utf8string stringAt(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    if (type == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return utf8string(text, length);
    }
    if (type != LUA_TNUMBER)
        return utf8string();
    // Converting in place would turn the argument itself into a string.
    lua_pushvalue(L, index);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    utf8string result(text, length);
    lua_pop(L, 1);
    return result;
}

} // namespace Ovra::LuaConvertDetail
