// Saved chunks read as data: what comes back, and what is refused without running.
#include "lua/DataChunk.h"

#include "testing/LuaTesting.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace Ovra;
using namespace Ovra::Testing;

namespace {

class DataChunkTest : public LuaFixture
{
protected:
    bool load(const std::string& bytes, DataChunkLimits limits = DataChunkLimits())
    {
        m_error = utf8string();
        return loadDataChunk(*m_state, bytes, "players.dat", m_out, m_error, limits);
    }
    void TearDown() override
    {
        m_out = LuaVar();
        LuaFixture::TearDown();
    }
    LuaVar m_out;
    utf8string m_error;
};

} // namespace

TEST_F(DataChunkTest, PlainTablesComeBackWithSharedPartsAndCycles)
{
    ASSERT_TRUE(load("local shared = {n = 1} playerManager = {version = 3, names = {'Ana', 'B\\0b'}, "
                     "a = shared, b = shared, ok = true} playerManager.self = playerManager "
                     "helper = function() end"));
    LuaVar pm = m_out["playerManager"];
    EXPECT_EQ(pm["version"].toNumber(), 3);
    EXPECT_EQ(pm["names"][2].toString(), utf8string("B\0b", 3));
    EXPECT_TRUE(pm["ok"].toBool());
    EXPECT_TRUE(pm["a"].toLuaVar() == pm["b"].toLuaVar());
    EXPECT_TRUE(pm["self"].toLuaVar() == pm);
    EXPECT_TRUE(m_out["helper"].isNil()); // functions are not data
}

// What is no data is left out, and the reader is told what and where, the first few by name.
TEST_F(DataChunkTest, WhatIsNoDataIsLeftOutAndNamed)
{
    struct Case
    {
        std::string chunk;
        const char* leftOut;
    };
    const Case cases[] = {
        {"t = { a = 1, { 'x' } }", ""},
        {"t = { a = 1, f = function() end }", "1 value that is no data (a function at t.f)"},
        {"t = { { [function() end] = true } }", "1 value that is no data (a key of type function in t[1])"},
        {"f = function() end t = { [2] = { g = f }, [true] = f }",
         "3 values that are no data (a function at "},
        {"t = {} for i = 1, 7 do t[i] = function() end end", "7 values that are no data (a function at t["},
        {"t = { " + std::string(100, 'k') + " = function() end }",
         "1 value that is no data (a function at t.kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk...)"},
    };
    for (const Case& c : cases) {
        utf8string leftOut = "stale";
        m_error = utf8string();
        ASSERT_TRUE(
            loadDataChunk(*m_state, c.chunk, "players.dat", m_out, m_error, DataChunkLimits(), &leftOut))
            << c.chunk << m_error;
        EXPECT_EQ(leftOut.bytes().substr(0, std::strlen(c.leftOut)), c.leftOut) << c.chunk << "\n" << leftOut;
        if (*c.leftOut == 0) {
            EXPECT_EQ(leftOut.bytes(), "") << c.chunk;
        }
        EXPECT_TRUE(LuaVar(m_out["t"]).isTable()) << c.chunk;
    }
    utf8string leftOut;
    ASSERT_TRUE(loadDataChunk(*m_state, "t = {} for i = 1, 7 do t[i] = function() end end", "players.dat", m_out,
                              m_error, DataChunkLimits(), &leftOut));
    // Five are named, the rest counted.
    EXPECT_NE(leftOut.bytes().find("t[5], ...)"), std::string::npos) << leftOut;
    EXPECT_EQ(LuaVar(m_out["t"]).countEntries(), 0);
}

TEST_F(DataChunkTest, HostileChunksAreRefusedWithoutRunningAnything)
{
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // This interpreter's own bytecode, which its loader would run, bare and behind what a
    // lexer skips before deciding between text and bytecode (a byte-order mark, a "#" line).
    LuaVar dumped = eval("string.dump(function() playerManager = {} end)");
    ASSERT_TRUE(dumped.isString());
    const std::string bytecode = dumped.toString().bytes();
    const Case cases[] = {
        {"bytecode", std::string("\033Lua\x51\x00", 6) + "garbage"},
        {"LuaJIT bytecode", std::string("\033LJ\x02\x00", 5) + "garbage"},
        {"this interpreter's bytecode", bytecode},
        {"bytecode after a byte-order mark", "\xEF\xBB\xBF" + bytecode},
        {"bytecode after a first line", "#!/bin/sh\n" + bytecode},
        {"syntax error", "playerManager = {"},
        {"the os library", "os.execute('touch /tmp/should-not-exist')"},
        {"loading code", "loadstring('x = 1')()"},
        {"string methods", "x = ('a'):rep(10)"},
        {"an endless loop", "while true do end"},
        {"a huge string", "local s = 'xxxxxxxx' while true do s = s .. s end"},
        {"deep nesting in the source", "t = " + std::string(300, '{') + std::string(300, '}')},
        {"deep nesting built at run time", "t = {} local c = t for i = 1, 150 do c.x = {} c = c.x end"},
    };
    DataChunkLimits limits;
    limits.maxInstructions = 1'000'000;
    limits.maxMemory = 8u << 20;
    for (const Case& c : cases) {
        EXPECT_FALSE(load(c.bytes, limits)) << c.what;
        EXPECT_TRUE(m_out.isNil()) << c.what;
        EXPECT_FALSE(m_error.empty()) << c.what;
    }
}

// Memory is bounded over the whole run, not only what is held at once: a short loop that keeps
// making large strings (each dropped at once) ends after a few, where it would otherwise copy
// gigabytes and keep the reader busy for minutes.
TEST_F(DataChunkTest, WhatAChunkAllocatesOverItsRunIsBounded)
{
    struct Case
    {
        const char* what;
        const char* chunk;
    };
    const Case cases[] = {
        {"new 2 MiB strings, each dropped",
         "local a = 'xxxxxxxx' for i = 1, 18 do a = a .. a end local b for i = 1, 300 do b = a .. i end"},
        {"a string grown a piece at a time",
         "local s = '' for i = 1, 100000 do s = s .. '0123456789abcdef' end"},
    };
    DataChunkLimits limits;
    limits.maxMemory = 64u << 20;
    limits.maxAllocated = 256u << 20;
    for (const Case& c : cases) {
        EXPECT_FALSE(load(c.chunk, limits)) << c.what;
        EXPECT_NE(m_error.bytes().find("not enough memory"), std::string::npos) << c.what << ": " << m_error;
    }
    // A saved file of nearly the largest size read (16 MiB) stays well inside the default run's
    // total (it allocates about 30 MiB): 30,000 records of a 520-byte name each.
    const std::string padding(510, 'x');
    std::string big = "t = {";
    for (int i = 0; i < 30000; ++i)
        big += "{name = \"" + padding + std::to_string(i) + "\", score = 1},\n";
    big += "}";
    ASSERT_GT(big.size(), 15u << 20);
    ASSERT_TRUE(load(big)) << m_error;
    EXPECT_EQ(LuaVar(m_out["t"]).length(), 30000);
}

namespace {

int g_stopLooks = 0;
bool stopAtFirstLook()
{
    ++g_stopLooks;
    return true;
}
bool neverStop()
{
    ++g_stopLooks;
    return false;
}

// How many tables deep the value nests, following every entry, and whether a marker for what
// lay too deep stands in it.
struct Nesting
{
    int levels = 0;
    bool marked = false;
};
Nesting nestingOf(const LuaVar& value)
{
    Nesting nesting;
    // The copy holds no other light userdata.
    if (value.type() == LUA_TLIGHTUSERDATA) {
        nesting.marked = true;
        return nesting;
    }
    if (!value.isTable())
        return nesting;
    for (const LuaVarIterator& entry : value) {
        const Nesting inner = nestingOf(entry.value());
        nesting.levels = std::max(nesting.levels, inner.levels);
        nesting.marked = nesting.marked || inner.marked;
    }
    ++nesting.levels;
    return nesting;
}

} // namespace

// A stop asked for (the program is quitting) is heard within a few thousand instructions and
// says so, distinct from a refusal; a chunk that never needs the look, or is never told to
// stop, is read as before.
TEST_F(DataChunkTest, AStopAskedForEndsTheChunkAtOnce)
{
    DataChunkLimits limits;
    limits.stopRequested = &stopAtFirstLook;
    g_stopLooks = 0;
    EXPECT_FALSE(load("n = 0 while true do n = n + 1 end", limits));
    EXPECT_EQ(m_error, utf8string(kDataChunkStopped));
    EXPECT_EQ(g_stopLooks, 1);

    g_stopLooks = 0;
    ASSERT_TRUE(load("n = 1", limits)) << m_error;
    EXPECT_EQ(m_out["n"].toNumber(), 1);

    limits.stopRequested = &neverStop;
    limits.maxInstructions = 100'000;
    g_stopLooks = 0;
    EXPECT_FALSE(load("n = 0 while true do n = n + 1 end", limits));
    EXPECT_NE(m_error.bytes().find("instruction limit reached"), std::string::npos) << m_error;
    // Looked at every thousand instructions, up to the limit.
    EXPECT_EQ(g_stopLooks, 100);
}

// A table shared by two places is marked only where it nests too deep, whichever place the
// copy meets first: the place where it fits keeps it whole.
TEST_F(DataChunkTest, ASharedTableIsMarkedOnlyWhereItNestsTooDeep)
{
    // s nests 90 levels: whole in t's entry (depth 2), too deep ten levels further down.
    const std::string shared = "local s = {} for i = 2, 90 do s = { s } end "
                               "local d = s for i = 1, 10 do d = { d } end ";
    struct Case
    {
        const char* chunk;
        int whole;  // the entry of t that holds s as it is
        int marked; // the entry of t that holds it too deep
    };
    const Case cases[] = {
        {"t = { s, d }", 1, 2},
        {"t = { d, s }", 2, 1},
        {"t = { d, { s } }", 2, 1},
    };
    DataChunkLimits limits;
    limits.markTooDeep = true;
    for (const Case& c : cases) {
        ASSERT_TRUE(load(shared + c.chunk, limits)) << c.chunk << m_error;
        const LuaVar t = m_out["t"];
        const Nesting whole = nestingOf(LuaVar(t[c.whole]));
        EXPECT_FALSE(whole.marked) << c.chunk;
        EXPECT_GE(whole.levels, 90) << c.chunk;
        const Nesting marked = nestingOf(LuaVar(t[c.marked]));
        EXPECT_TRUE(marked.marked) << c.chunk;
        EXPECT_LE(marked.levels, 100 - 1) << c.chunk;
    }
    // Without markers, the limit only bounds the copy's own walk: shared places are copied once.
    ASSERT_TRUE(load(shared + "t = { s, d }")) << m_error;
    EXPECT_TRUE(LuaVar(m_out["t"][1]) == LuaVar(m_out["t"][2][1][1][1][1][1][1][1][1][1][1]));
}
