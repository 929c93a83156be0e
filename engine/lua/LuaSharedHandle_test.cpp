// Handles of shared objects: what they keep alive, how they compare, and that nothing but a
// handle the engine made passes for one.
#include "lua/LuaSharedHandle.h"

#include "testing/LuaTesting.h"

#include <gtest/gtest.h>

#include <memory>

namespace Ovra {
namespace {

struct Thing : BaseObject
{};

using LuaSharedHandleTest = Testing::LuaFixture;

TEST_F(LuaSharedHandleTest, AHandleSharesItsObjectAndComparesByIt)
{
    auto thing = std::make_shared<Thing>();
    std::weak_ptr<Thing> watch = thing;
    m_state->getGlobal("a") = makeSharedHandle(m_state.get(), thing);
    m_state->getGlobal("b") = makeSharedHandle(m_state.get(), thing);
    m_state->getGlobal("other") = makeSharedHandle(m_state.get(), std::make_shared<Thing>());
    EXPECT_TRUE(makeSharedHandle(m_state.get(), nullptr).isNil());
    EXPECT_EQ(sharedFromHandle<Thing>(eval("a")), thing);
    EXPECT_TRUE(eval("a == b and a ~= other and rawequal(a, b) == false").toBool());
    thing.reset();
    EXPECT_FALSE(watch.expired()) << "the script's handles keep it";
    run("a = nil b = nil other = nil");
    lua_gc(L(), LUA_GCCOLLECT, 0);
    EXPECT_TRUE(watch.expired());
}

TEST_F(LuaSharedHandleTest, OnlyAHandleTheEngineMadePassesForOne)
{
    // With the handles' metatable on another userdata, or their "__gc" run by hand, nothing
    // is read as a handle that is not a live one.
    auto thing = std::make_shared<Thing>();
    std::weak_ptr<Thing> watch = thing;
    m_state->getGlobal("h") = makeSharedHandle(m_state.get(), thing);
    thing.reset();
    run("mt = debug.getmetatable(h)\n"
        "forged = debug.setmetatable(newproxy(), mt)\n"
        "boxed = debug.setmetatable(io.stdout, mt)");
    for (const char* value : {"forged", "boxed", "{ __cpp = forged }", "newproxy()"})
        EXPECT_EQ(sharedFromHandle<Thing>(eval(value)), nullptr) << value;
    EXPECT_TRUE(eval("forged ~= h and h ~= forged").toBool());
    run("mt.__gc(forged)");
    EXPECT_FALSE(watch.expired());
    run("mt.__gc(h) mt.__gc(h)");
    EXPECT_TRUE(watch.expired()) << "collected once";
    EXPECT_EQ(sharedFromHandle<Thing>(eval("h")), nullptr);
    run("h = nil mt = nil forged = nil boxed = nil");
    lua_gc(L(), LUA_GCCOLLECT, 0);
}

} // namespace
} // namespace Ovra
