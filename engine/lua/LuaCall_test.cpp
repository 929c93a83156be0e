// Tests of the calls into Lua: packed results, argument kinds, errors, method calls,
// snippets, callbacks copied from descriptions and deep copies.
#include "lua/LuaCall.h"
#include "testing/LuaTesting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace Ovra {
namespace {

using LuaCallTest = Testing::LuaFixture;

// An object whose script face is a table, the way the object model pushes its objects.
struct Scripted
{
    LuaVar table;
};

void pushLuaObject(LuaState* state, const Scripted* object)
{
    if (object)
        LuaArgument::push(state, object->table);
    else
        lua_pushnil(state->interpreter());
}

// Covers the three outcomes of finishCall: no result leaves the handle nil, one result is handed
// back unwrapped, and several are packed into a table indexed from 1.
TEST_F(LuaCallTest, ResultsArePackedIntoOneValue)
{
    run("function three() return 1, 2, 3 end\n"
        "function none() end\n"
        "single = {}\n"
        "function one() return single end\n"
        "function withNil() return nil, 2 end");
    const LuaVar packed = m_state->getGlobal("three").toLuaVar().call();
    ASSERT_TRUE(packed.isTable());
    EXPECT_EQ(packed.length(), 3);
    // The weights 1, 10 and 100 check the order as well as the values: 1 + 20 + 300 = 321, while
    // reversed results would give 3 + 20 + 100 = 123.
    EXPECT_EQ(packed.getAt(1).toNumber() + packed.getAt(2).toNumber() * 10 + packed.getAt(3).toNumber() * 100,
              321);
    EXPECT_TRUE(m_state->getGlobal("none").toLuaVar().call().isNil());
    EXPECT_TRUE(m_state->getGlobal("one").toLuaVar().call() == eval("single"));
    // Results are counted by stack position, so the leading nil still takes slot 1 and the 2 lands
    // in slot 2. Lua does not define one length for a table with such a hole, so only the slots
    // are read.
    const LuaVar holes = m_state->getGlobal("withNil").toLuaVar().call();
    EXPECT_TRUE(holes.getAt(1).isNil());
    EXPECT_EQ(holes.getAt(2).toNumber(), 2);
}

TEST_F(LuaCallTest, ArgumentsArePushedByKind)
{
    // The first word is select('#', ...), which counts nil arguments too, so an argument that was
    // pushed as nil can be told from one that was not pushed at all.
    run("function describe(...)\n"
        "  local parts = {tostring(select('#', ...))}\n"
        "  for i = 1, select('#', ...) do\n"
        "    local v = select(i, ...)\n"
        "    parts[#parts + 1] = type(v) == 'table' and ('table:' .. tostring(v.tag)) or tostring(v)\n"
        "  end\n"
        "  return table.concat(parts, ' ')\n"
        "end");
    const LuaVar describe = eval("describe");
    LuaVar holder = eval("{value = 'entry', tag = 'holder'}");
    LuaState other;
    const char text[] = "chars";
    const Scripted object{eval("{tag = 'object'}")};
    const Scripted* none = nullptr;

    EXPECT_EQ(describe.call().toString(), "0");
    // The boolean has to be matched before the arithmetic types in pushAny, or it would arrive as
    // the number 1. The fractions are exact in binary, so the float prints as 2.5 after widening
    // to double.
    EXPECT_EQ(describe.call(1, 2.5f, 0.25, true).toString(), "4 1 2.5 0.25 true");
    EXPECT_EQ(describe.call(utf8string("u"), "c", text).toString(), "3 u c chars");
    // An entry of a table pushes its value, here 'entry'. The handle without a state and the one
    // from the other interpreter both become nil but keep their places, so the count is still 4.
    EXPECT_EQ(describe.call(holder, holder["value"], LuaVar(), LuaVar("x", &other)).toString(),
              "4 table:holder entry nil nil");
    EXPECT_EQ(describe.call(&object, none).toString(), "2 table:object nil");
    EXPECT_EQ(describe.call(1, 2, 3, 4, 5).toString(), "5 1 2 3 4 5");
}

TEST_F(LuaCallTest, AnErrorPrintsTheTracebackAndGivesNil)
{
    LuaStackGuard guard(L());
    // With a value already on the stack, a call that cleared everything on failure, instead of
    // cutting back to its own base, would be noticed.
    lua_pushstring(L(), "below");
    const int top = lua_gettop(L());
    const char* code = "local function fail(x)\n  error('bad ' .. x)\nend\nreturn fail";
    // The chunk name is what the report shows as the script's path, and the error call stands on
    // the second line of the code, hence the (2) expected below.
    luaL_loadbuffer(L(), code, std::strlen(code), "script/fail.lua");
    lua_call(L(), 0, 1);
    const LuaVar fail(m_state.get(), -1);

    testing::internal::CaptureStdout();
    const LuaVar result = fail.call("input");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(result.isNil());
    EXPECT_EQ(lua_gettop(L()), top);
    const std::string folder = std::filesystem::current_path().string();
    EXPECT_NE(out.find(folder + "/script/fail.lua(2) : bad input"), std::string::npos) << out;
    EXPECT_NE(out.find(folder + "/script/fail.lua(2) : in function"), std::string::npos) << out;

    // Calling what cannot be called is the same kind of failure.
    testing::internal::CaptureStdout();
    // Here pcall itself fails on the table or nil in the function slot, and that error passes
    // through the same message handler as one raised by a script.
    EXPECT_TRUE(eval("{}").call(1).isNil());
    EXPECT_TRUE(LuaVar(m_state.get()).call().isNil());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("attempt to call"), std::string::npos);
    EXPECT_TRUE(LuaVar().call().isNil()); // no state: nothing to call
    EXPECT_EQ(lua_gettop(L()), top);
}

// The function and its arguments are already on the stack here, so the handle only supplies the
// state. The handler is inserted at base + 1, moving select and its three arguments up one slot;
// select('#', 1, 2) then gives 2.
TEST_F(LuaCallTest, ProtectedCallEndsAtTheGivenBase)
{
    LuaStackGuard guard(L());
    lua_pushstring(L(), "kept");
    const int base = lua_gettop(L());
    lua_getglobal(L(), "select");
    lua_pushstring(L(), "#");
    lua_pushinteger(L(), 1);
    lua_pushinteger(L(), 2);
    const LuaVar result = LuaVar(m_state.get()).protectedCall(3, base);
    EXPECT_EQ(result.toNumber(), 2);
    ASSERT_EQ(lua_gettop(L()), base);
    EXPECT_STREQ(lua_tostring(L(), -1), "kept");
}

TEST_F(LuaCallTest, MethodCallsPassTheTableAsSelf)
{
    LuaVar object =
        eval("{count = 1, add = function(self, n) self.count = self.count + n return self.count end}");
    // The table is pushed before the listed arguments and counted as one more, so add receives
    // self and 4, and 1 + 4 = 5 is written back into the same table.
    EXPECT_EQ(object["add"].callMethod(4).toNumber(), 5);
    EXPECT_EQ(object["count"].toInt(), 5);

    LuaStackGuard guard(L());
    const int top = lua_gettop(L());
    testing::internal::CaptureStdout();
    // The missing entry is pushed as nil and called, so the handler, self and the error value all
    // have to be gone again afterwards.
    EXPECT_TRUE(object["missing"].callMethod().isNil());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(lua_gettop(L()), top);
}

// Calls back into Lua from a native function. The result is pushed onto L, the thread that made
// the call, because a coroutine expects its return values on its own stack.
int callBack(lua_State* L)
{
    LuaState* state = LuaState::fromInterpreter(L);
    const LuaVar inner = state->getGlobal("inner").toLuaVar();
    const LuaVar result = inner.call(lua_tonumber(L, 1));
    result.pushOnto(L);
    return 1;
}

TEST_F(LuaCallTest, CallsNestInsideNativeFunctionsAndCoroutines)
{
    lua_register(L(), "callBack", callBack);
    run("function inner(n) if n < 0 then error('negative') end return n * 2 end\n"
        "function outer(n) return callBack(n) + 1 end");
    const LuaVar outer = eval("outer");
    // inner doubles 5 to 10 and outer adds 1.
    EXPECT_EQ(outer.call(5).toNumber(), 11);

    // A failure inside stays inside: the inner call gives nil, the outer one then fails itself.
    testing::internal::CaptureStdout();
    // inner raises its error and the protected call turns it into nil; callBack returns that nil,
    // and adding 1 to it raises the second error. Both reports must appear in the output.
    EXPECT_TRUE(outer.call(-1).isNil());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("negative"), std::string::npos) << out;
    EXPECT_NE(out.find("attempt to perform arithmetic"), std::string::npos) << out;

    // The first resume yields callBack(3) = 6 and the second returns callBack(6) = 12. Each native
    // call has returned before the yield, so no C frame lies across it.
    run("co = coroutine.wrap(function(n) local a = callBack(n) coroutine.yield(a) return callBack(a) end)");
    const LuaVar co = eval("co");
    EXPECT_EQ(co.call(3).toNumber(), 6);
    EXPECT_EQ(co.call().toNumber(), 12);
}

TEST_F(LuaCallTest, SnippetsRunWithSelfAndClearThis)
{
    const LuaVar table = eval("{x = 5}");
    EXPECT_EQ(table.runSnippet("return self.x").toNumber(), 5);
    EXPECT_TRUE(eval("_this").isNil());
    // The snippet's function is compiled before the wrapper declares its local _this, so the name
    // means the global here, and that was set to nil before the snippet started.
    EXPECT_TRUE(table.runSnippet("return _this == nil").toBool());
    EXPECT_TRUE(table.runSnippet("self.y = 1").isNil());
    EXPECT_EQ(table["y"].toInt(), 1);

    // Failures give nil and never leave the object in the global.
    testing::internal::CaptureStdout();
    // The dangling operator makes the whole wrapper fail to compile, so none of it runs and only
    // the reset after runString clears the global.
    EXPECT_TRUE(table.runSnippet("return self.x +").isNil());
    EXPECT_TRUE(eval("_this").isNil());
    EXPECT_TRUE(table.runSnippet("error('inside')").isNil());
    EXPECT_TRUE(eval("_this").isNil());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(LuaVar().runSnippet("return 1").isNil());
}

TEST_F(LuaCallTest, CopyLuaCallbackStoresOnlyCallables)
{
    // The __newindex that raises an error shows that target is written raw, and the __index on
    // desc offers a callable that a raw read must not find.
    run("function named(self) return 'named' end\n"
        "desc = {anon = 'function(self) return 7 end', named = 'named', number = 42,\n"
        "        unknown = 'noSuchGlobal', value = function() return 'value' end, broken = 'function('}\n"
        "setmetatable(desc, {__index = {inherited = function() end}})\n"
        "target = setmetatable({}, {__newindex = function() error('not raw') end})");
    const LuaVar desc = eval("desc");
    LuaVar target = eval("target");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(copyLuaCallback("anon", target, desc));
    EXPECT_TRUE(copyLuaCallback("named", target, desc));
    EXPECT_TRUE(copyLuaCallback("value", target, desc));
    EXPECT_FALSE(copyLuaCallback("number", target, desc));
    EXPECT_FALSE(copyLuaCallback("unknown", target, desc));
    // This text does not compile, so the evaluated handle stays nil and nothing is stored.
    EXPECT_FALSE(copyLuaCallback("broken", target, desc));
    EXPECT_FALSE(copyLuaCallback("inherited", target, desc)); // read raw
    EXPECT_FALSE(copyLuaCallback("missing", target, desc));
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(target["anon"].callMethod().toNumber(), 7);
    EXPECT_TRUE(target["named"].callMethod() == "named");
    EXPECT_TRUE(target["value"].toLuaVar().call() == "value");
    // Only anon, named and value were stored; the refused keys left no entry behind.
    EXPECT_EQ(target.countEntries(), 3);
}

TEST_F(LuaCallTest, DeepCopyGoesThroughTheScriptLibrary)
{
    EXPECT_EQ(eval("3").deepCopy().toNumber(), 3);
    EXPECT_TRUE(eval("'s'").deepCopy() == "s");

    // Without table.copy_into the copy stays an empty table.
    const LuaVar source = eval("{a = {b = 1}}");
    testing::internal::CaptureStdout();
    // The new table is made before copy_into is looked up, so a failed call leaves an empty table
    // and not nil.
    const LuaVar empty = source.deepCopy();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("attempt to call"), std::string::npos);
    EXPECT_TRUE(empty.isTable());
    EXPECT_EQ(empty.countEntries(), 0);

    run("function table.copy_into(dst, src, depth, a, b)\n"
        "  assert(depth == -1 and a == false and b == false)\n"
        "  for k, v in pairs(src) do\n"
        "    if type(v) == 'table' then dst[k] = table.copy_into({}, v, depth, a, b) else dst[k] = v end\n"
        "  end\n"
        "  return dst\n"
        "end");
    const LuaVar copy = source.deepCopy();
    EXPECT_FALSE(copy == source);
    EXPECT_FALSE(copy["a"].toLuaVar() == source["a"].toLuaVar());
    EXPECT_EQ(copy["a"]["b"].toInt(), 1);

    LuaVar self = source;
    // Source and destination are one handle here. deepCopyFrom keeps a second handle on the old
    // table before it makes the new one; without that it would copy the empty table onto itself.
    self.deepCopyFrom(self);
    EXPECT_FALSE(self == source);
    EXPECT_EQ(self["a"]["b"].toInt(), 1);
}

TEST_F(LuaCallTest, HelpersCallTableEntries)
{
    // Before the class library defines getClass: no class, and no error report.
    testing::internal::CaptureStdout();
    // getLuaClass checks that getClass is callable before calling it; calling the nil would have
    // printed an error report.
    EXPECT_TRUE(getLuaClass("Node", m_state.get()).isNil());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    run("classes = {Node = {}}\n"
        "function getClass(name) return classes[name] end\n"
        "function join(a, b) return a .. '+' .. b end");
    EXPECT_TRUE(getLuaClass("Node", m_state.get()) == eval("classes.Node"));
    EXPECT_TRUE(getLuaClass("Missing", m_state.get()).isNil());
    EXPECT_TRUE(getLuaClass("Node", nullptr).isNil());
    const LuaVar globals = m_state->getGlobals();
    EXPECT_TRUE(callLuaWithString(globals["getClass"], "Node") == eval("classes.Node"));
    EXPECT_TRUE(callLuaWithTwoStrings(globals["join"], "a", "b") == "a+b");
    // Lua's concatenation turns the number 1 into text, which gives "x+1".
    EXPECT_TRUE(callLuaWithTwoValues(globals["join"], LuaVar("x", m_state.get()),
                                     LuaVar::fromInt(m_state.get(), 1)) == "x+1");

    // getClass is looked up by name at each call, so removing it makes a class that was found
    // before unknown again.
    run("getClass = nil");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(getLuaClass("Node", m_state.get()).isNil());
    testing::internal::GetCapturedStdout();
}

} // namespace
} // namespace Ovra
