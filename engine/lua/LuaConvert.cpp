// Reading bound-function arguments straight from the Lua stack.
#include "lua/LuaConvert.h"

namespace Ovra::LuaConvertDetail {

LuaVar handleAt(LuaState* state, lua_State* L, int index)
{
    if (lua_type(L, index) == LUA_TNONE)
        return LuaVar(state);
    lua_pushvalue(L, index);
    return popHandle(state, L);
}

LuaVar popHandle(LuaState* state, lua_State* L)
{
    LuaVar value(state);
    lua_State* main = state ? state->interpreter() : nullptr;
    if (!main) {
        lua_pop(L, 1);
        return value;
    }
    // Handles take their slots from the main thread's stack.
    if (L != main) {
        lua_checkstack(main, 1);
        lua_xmove(L, main, 1);
    }
    value.popFromStack();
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
