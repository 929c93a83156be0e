// Test helpers for the class bridge.
#include "testing/ClassBridgeTesting.h"

#include "lua/LuaHost.h"

namespace Ovra::Testing {

// Sets up and takes down a Lua state that the host shares with native code, and registers two
// native classes in it. The class library has to load before either class registers.
int TestNode::destroyed = 0;

void loadClassLibrary(LuaState& state)
{
    lua_State* L = state.interpreter();
    LuaStackGuard guard(L);
    const std::string path = std::string(OVRA_SOURCE_DIR) + "/data/engine/core.lua";
    // A failed load leaves its message on the stack for this report, which is non-fatal, so set-up
    // carries on.
    if (luaL_dofile(L, path.c_str()) != 0)
        ADD_FAILURE() << "core.lua failed: " << lua_tostring(L, -1);
}

void ClassBridgeFixture::SetUp()
{
    LuaFixture::SetUp();
    luaHost().luaState = m_state.get();
    loadClassLibrary(*m_state);
    // The count is static and outlives each test, so it restarts here.
    TestNode::destroyed = 0;
}

void ClassBridgeFixture::TearDown()
{
    // Bound functions with non-nil defaults hold references until Lua collects them.
    lua_gc(L(), LUA_GCCOLLECT, 0);
    LuaFixture::TearDown();
    luaHost().luaState = nullptr;
}

void TestBase::registerLuaClass(LuaState* state)
{
    if (!hasLuaClass("LuaObject", state))
        LuaObject::registerLuaClass(state);
    LuaVar cls = createLuaClass("TestBase", state, "LuaObject");
    bindMethod(cls, "baseValue", &TestBase::baseValue);
}

void TestNode::registerLuaClass(LuaState* state)
{
    // Parents come first: on a fresh state this chain creates LuaObject, TestBase, then TestNode.
    if (!hasLuaClass("TestBase", state))
        TestBase::registerLuaClass(state);
    LuaVar cls = createLuaClass("TestNode", state, "TestBase");
    bindGetter(cls, "x", "getX", &TestNode::getX);
    bindSetter(cls, "x", "setX", &TestNode::setX);
    bindGetter(cls, "name", "getName", &TestNode::getName);
    bindSetter(cls, "name", "setName", &TestNode::setName);
    bindGetter(cls, "id", "getId", &TestNode::getId);
    bindReadOnly(cls, "id");
    bindMethod(cls, "add", &TestNode::add);
    // The wrapper stays on the Lua stack until popAssign takes it, so keep these two lines
    // together.
    pushWrapper(state, std::function<utf8string(LuaVar)>(&objectToString));
    cls["__tostring"].popAssign();
}

} // namespace Ovra::Testing
