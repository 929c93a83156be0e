// Test helpers for code that talks to Lua.
#include "testing/LuaTesting.h"

#include <set>

namespace Ovra::Testing {

// Counts the registry references in a Lua interpreter and gives tests a fixture that fails when a
// test leaves some behind. The count first walks the chain of freed slots, then goes over the
// registry and counts the numeric keys from 1 up that are not on that chain. SetUp stores the
// stack height and the count, and TearDown compares both before it drops the state.
int registryReferences(lua_State* L)
{
    LuaStackGuard guard(L);
    // luaL_unref chains freed slots from slot 0; those are not in use.
    std::set<int> freeSlots;
    lua_rawgeti(L, LUA_REGISTRYINDEX, 0);
    int next = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    // Ends at a slot holding 0 or nil, and also at a slot already seen, so a looped chain cannot
    // hang the test.
    while (next > 0 && freeSlots.insert(next).second) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, next);
        next = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    int used = 0;
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        // The type test comes first because lua_tonumber would also accept a string key such as
        // "5".
        if (lua_type(L, -2) == LUA_TNUMBER && lua_tonumber(L, -2) >= 1 &&
            !freeSlots.count(static_cast<int>(lua_tonumber(L, -2))))
            ++used;
        // Pops the value only; lua_next needs the key to go on.
        lua_pop(L, 1);
    }
    return used;
}

void LuaFixture::SetUp()
{
    m_state = std::make_shared<LuaState>();
    ASSERT_NE(m_state->interpreter(), nullptr);
    m_top = lua_gettop(L());
    // Reserved references are subtracted here and in TearDown, so a change in their number is not
    // taken for a leak.
    m_references = registryReferences(L()) - m_state->reservedReferences();
}

void LuaFixture::TearDown()
{
    EXPECT_EQ(lua_gettop(L()), m_top) << "the stack height changed";
    EXPECT_EQ(registryReferences(L()) - m_state->reservedReferences(), m_references)
        << "registry references were not released";
    EXPECT_EQ(m_state->liveReferences(), 0) << "handles still hold references";
    m_state.reset();
}

void LuaFixture::run(const char* code)
{
    LuaStackGuard guard(L());
    if (luaL_dostring(L(), code) != 0)
        ADD_FAILURE() << "script failed: " << lua_tostring(L(), -1);
}

LuaVar LuaFixture::eval(const char* expression)
{
    LuaStackGuard guard(L());
    const std::string code = std::string("return ") + expression;
    LuaVar result(m_state.get());
    if (luaL_dostring(L(), code.c_str()) != 0) {
        ADD_FAILURE() << "expression failed: " << lua_tostring(L(), -1);
        return result;
    }
    // Leaves exactly one value above the saved top: "1, 2" gives 1, and an expression without a
    // value gives nil.
    lua_settop(L(), guard.savedTop() + 1);
    result.popFromStack();
    return result;
}

} // namespace Ovra::Testing
