// Handles of shared engine objects: their userdata, collection and comparison.
#include "lua/LuaSharedHandle.h"

#include "lua/LuaStackGuard.h"
#include "lua/LuaState.h"

#include <new>

namespace Ovra {

namespace {

constexpr const char* HandleMetatable = "Ovra.LuaSharedHandle";

// The metatable is the handles' own, so its __gc sees handles only.
int collectHandle(lua_State* L)
{
    if (auto* handle = static_cast<LuaSharedHandle*>(lua_touserdata(L, 1)))
        handle->~LuaSharedHandle();
    return 0;
}

// Lua asks __eq only of two userdata with the same metamethod: both are handles.
int equalHandles(lua_State* L)
{
    const auto* a = static_cast<LuaSharedHandle*>(lua_touserdata(L, 1));
    const auto* b = static_cast<LuaSharedHandle*>(lua_touserdata(L, 2));
    lua_pushboolean(L, a && b && a->get() == b->get());
    return 1;
}

} // namespace

LuaVar makeSharedHandle(LuaState* state, std::shared_ptr<BaseObject> object)
{
    lua_State* L = state ? state->interpreter() : nullptr;
    if (!L)
        return LuaVar();
    if (!object)
        return LuaVar(state);
    LuaStackGuard guard(L);
    void* memory = lua_newuserdata(L, sizeof(LuaSharedHandle));
    new (memory) LuaSharedHandle(std::move(object));
    if (luaL_newmetatable(L, HandleMetatable)) {
        lua_pushcfunction(L, &collectHandle);
        lua_setfield(L, -2, "__gc");
        lua_pushcfunction(L, &equalHandles);
        lua_setfield(L, -2, "__eq");
    }
    lua_setmetatable(L, -2);
    LuaVar handle(state);
    handle.popFromStack();
    return handle;
}

bool carriesEngineObject(const LuaVar& value)
{
    if (value.type() == LUA_TUSERDATA || value.isLightUserdata())
        return true;
    return value.isTable() && !value.rawGet("__cpp").isNil();
}

} // namespace Ovra
