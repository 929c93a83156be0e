// Handles of shared engine objects: their userdata, collection and comparison.
#include "lua/LuaSharedHandle.h"

#include "lua/LuaStackGuard.h"
#include "lua/LuaState.h"

#include <cstdint>
#include <new>

namespace Ovra {

namespace {

constexpr const char* HandleMetatable = "Ovra.LuaSharedHandle";

// The front of every handle's userdata. Scripts can give any userdata the handles' metatable
// and call its "__gc" by hand (debug.setmetatable, debug.getmetatable); the tag, which only
// the engine writes and "__gc" clears, tells a live handle from anything else.
constexpr std::uint64_t LiveTag = 0x486E644C61757653ULL;
constexpr std::size_t HeaderSize = sizeof(std::uint64_t);
static_assert(alignof(LuaSharedHandle) <= HeaderSize, "the handle follows the tag");

// The metatable is the handles' own, but only the tag is trusted.
int collectHandle(lua_State* L)
{
    if (LuaSharedHandle* handle = sharedHandleAt(L, 1)) {
        *static_cast<std::uint64_t*>(lua_touserdata(L, 1)) = 0;
        handle->~LuaSharedHandle();
    }
    return 0;
}

// Lua asks __eq only of two userdata with the same metamethod.
int equalHandles(lua_State* L)
{
    const LuaSharedHandle* a = sharedHandleAt(L, 1);
    const LuaSharedHandle* b = sharedHandleAt(L, 2);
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
    auto* memory = static_cast<unsigned char*>(lua_newuserdata(L, HeaderSize + sizeof(LuaSharedHandle)));
    new (memory + HeaderSize) LuaSharedHandle(std::move(object));
    *reinterpret_cast<std::uint64_t*>(memory) = LiveTag;
    // Should anything else stand under the metatable's name, the handle gets a fresh one.
    if (luaL_newmetatable(L, HandleMetatable) || !lua_istable(L, -1)) {
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
        }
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

LuaSharedHandle* sharedHandleAt(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != HeaderSize + sizeof(LuaSharedHandle))
        return nullptr;
    auto* memory = static_cast<unsigned char*>(lua_touserdata(L, index));
    if (*reinterpret_cast<std::uint64_t*>(memory) != LiveTag)
        return nullptr;
    return std::launder(reinterpret_cast<LuaSharedHandle*>(memory + HeaderSize));
}

bool carriesEngineObject(const LuaVar& value)
{
    if (value.type() == LUA_TUSERDATA || value.isLightUserdata())
        return true;
    return value.isTable() && !value.rawGet("__cpp").isNil();
}

} // namespace Ovra
