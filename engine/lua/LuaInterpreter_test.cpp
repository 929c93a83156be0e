// What the engine relies on of either interpreter: a count hook that stops any loop once the
// state is interpreted only.
#include "lua/LuaInterpreter.h"

#include "testing/LuaTesting.h"

#include <string>

using namespace Ovra;
using namespace Ovra::Testing;

namespace {

class LuaInterpreterTest : public LuaFixture
{
protected:
    static void stopHere(lua_State* L, lua_Debug*) { luaL_error(L, "instruction limit reached"); }
};

} // namespace

// A loop LuaJIT has compiled before the limit was set runs as machine code, which no hook
// reaches: made interpreted only, the state runs it through the hook again.
TEST_F(LuaInterpreterTest, ACountHookStopsALoopCompiledBeforeItWasSet)
{
    run("function spin(n) local x = 0 for i = 1, n do x = x + i % 3 end return x end spin(100000)");
    LuaInterpreter::interpretOnly(L());
    lua_sethook(L(), stopHere, LUA_MASKCOUNT, 100000);
    lua_getglobal(L(), "spin");
    lua_pushnumber(L(), 3e8);
    const int status = lua_pcall(L(), 1, 1, 0);
    lua_sethook(L(), nullptr, 0, 0);
    ASSERT_NE(status, 0) << "the loop ran to its end";
    EXPECT_NE(std::string(lua_tostring(L(), -1)).find("instruction limit reached"), std::string::npos);
    lua_pop(L(), 1);
    run("spin = nil");
}

// The saved-table writer, run over many tables of mixed shapes until its loops are compiled and
// entered from one another, writes every entry: LuaJIT 2.1 as Debian 12 ships it started such
// a walk at a stale position and the players file came out as "players = {}". Each table is
// written, read back and compared entry by entry with next() called in a plain loop. The fault
// shows only once the compiler has made the right traces, so the rounds run a few times over,
// with the compiled code dropped in between; the first miss ends the test.
TEST_F(LuaInterpreterTest, TheTableWriterWritesEveryEntryOnceCompiled)
{
    ASSERT_EQ(luaL_dofile(L(), OVRA_SOURCE_DIR "/data/engine/serialize.lua"), 0) << lua_tostring(L(), -1);
    run(R"lua(
        local next, type, random = next, type, math.random
        local function countByNext(t)
            local n, key = 0, next(t)
            while key ~= nil do
                n = n + 1
                key = next(t, key)
            end
            return n
        end
        local function same(a, b)
            if type(a) ~= "table" then return a == b end
            if type(b) ~= "table" or countByNext(a) ~= countByNext(b) then return false end
            local key = next(a)
            while key ~= nil do
                if not same(a[key], b[key]) then return false end
                key = next(a, key)
            end
            return true
        end
        local function make(depth)
            local t = {}
            local shape = random(6)
            if shape == 1 then
                return t
            elseif shape == 2 then
                for i = 1, random(3) do t[i] = depth < 3 and make(depth + 1) or i end
                return t
            end
            for _ = 1, random(5) do
                local key = "k" .. random(20)
                if random(3) == 1 and depth < 3 then t[key] = make(depth + 1) else t[key] = random(100) end
            end
            if random(4) == 1 then t[1] = depth < 3 and make(depth + 1) or 5 end
            return t
        end
        writerMisses = 0
        for attempt = 1, jit and 6 or 1 do
            math.randomseed(attempt)
            if jit then jit.flush() end
            for _ = 1, 2000 do
                local t = make(0)
                local text = serializeTable("", t, nil, 3)[1]
                if not same(t, loadstring(text)()) then
                    writerMisses = writerMisses + 1
                    print(text)
                end
            end
            if writerMisses > 0 then break end
        end
    )lua");
    EXPECT_EQ(eval("writerMisses").toNumber(), 0) << "tables written with entries missing";
    run("writerMisses = nil serializeTable = nil");
}

// A list read with a few holes (a constructor of nils and values) is written as such a list
// again: the interpreter reads it back with the same length and the same values, where the keys
// written for a sparse table ({ [3] = 1 }, a table of the hash part) would make the length 0.
TEST_F(LuaInterpreterTest, AListWithAFewHolesReadsBackWithItsLength)
{
    ASSERT_EQ(luaL_dofile(L(), OVRA_SOURCE_DIR "/data/engine/serialize.lua"), 0) << lua_tostring(L(), -1);
    for (const char* list : {"{ nil, nil, 1 }", "{ 'a', nil, nil, nil, 'e' }", "{ nil, nil, nil, nil, nil, 6 }",
                             "{ nil, nil, nil, nil, nil, nil, nil, nil, nil, 10 }", "{ nil, 'b', nil, 'd', x = 1 }"}) {
        run((std::string("read = ") + list +
             " text = serializeTable('', read, nil, 0)[1] back = loadstring(text)() "
             "same = #back == #read and #read > 0 "
             "for k, v in pairs(read) do same = same and back[k] == v end "
             "for k, v in pairs(back) do same = same and read[k] == v end")
                .c_str());
        EXPECT_TRUE(eval("same").toBool()) << list << " written as " << eval("text").toString().bytes()
                                           << ": length " << eval("#back").toNumber() << " read back, "
                                           << eval("#read").toNumber() << " as read";
    }
    run("read, text, back, same, serializeTable = nil");
}

// The fault the walk guard keeps away, in its reduced form (LuaJIT issue #827): a function
// whose `pairs` loop holds a second `pairs` loop over the same table, called over and over by
// code the interpreter runs (as every call from native code is). Once both loops are compiled,
// the outer one, entered again from the interpreter, starts at a stale position: Debian 12's
// LuaJIT hands out the table's first key twice in about four walks out of five. The stock
// luajit binary shows it the same way, with no engine around; without the guard this fails on
// every run, and takes a few hundredths of a second either way.
TEST_F(LuaInterpreterTest, ANestedWalkEnteredFromTheInterpreterHandsOutEveryKeyOnce)
{
    run(R"lua(
        local t = { 1, 2, 3, 4, 5 }
        local function walk()
            local n = 0
            for _ in pairs(t) do
                for _ in pairs(t) do end
                n = n + 1
            end
            return n
        end
        local function drive()
            local misses = 0
            for _ = 1, 100000 do
                if walk() ~= 5 then misses = misses + 1 end
            end
            return misses
        end
        -- Kept out of the compiler, so every call to walk comes from the interpreter.
        if jit then jit.off(drive) end
        nestedWalkMisses = drive()
    )lua");
    EXPECT_EQ(eval("nestedWalkMisses").toNumber(), 0)
        << "walks of five entries that did not hand out five keys";
    run("nestedWalkMisses = nil");
}

// What scripts see of `pairs` and `next` is the built-ins' behaviour, whichever form walks.
TEST_F(LuaInterpreterTest, PairsAndNextBehaveAsTheBuiltIns)
{
    run(R"lua(
        local t = { 10, 20, 30, x = "a", y = "b" }
        local seen, count = {}, 0
        for key, value in pairs(t) do
            seen[key] = value
            count = count + 1
        end
        assert(count == 5 and seen[1] == 10 and seen[3] == 30 and seen.y == "b", "pairs missed entries")
        count = 0
        for key, value in next, t do count = count + 1 end
        assert(count == 5, "next as an iterator missed entries")
        assert(next({}) == nil, "next of an empty table")
        local key, value = next({ 7 })
        assert(key == 1 and value == 7, "next's first entry")
        assert(select("#", next({})) == 1, "next answers one nil at the end")
        local ok, message = pcall(pairs, nil)
        assert(not ok and message:find("bad argument #1 to '%w*%?*' %(table expected, got nil%)"), message)
        ok, message = pcall(next, { a = 1 }, "nokey")
        assert(not ok and message:find("invalid key to 'next'"), message)
        ok = pcall(next, 5)
        assert(not ok, "next of a number")
    )lua");
}
