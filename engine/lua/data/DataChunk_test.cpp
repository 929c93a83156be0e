// Saved chunks read as data: what comes back, and what is refused without running.
#include "lua/data/DataChunk.h"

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

// What is no data (a function, as a value or as a key) is left out; the rest is read.
TEST_F(DataChunkTest, WhatIsNoDataIsLeftOut)
{
    struct Case
    {
        std::string chunk;
        int entries; // of t, once what is no data is left out
    };
    const Case cases[] = {
        {"t = { a = 1, { 'x' } }", 2},
        {"t = { a = 1, f = function() end }", 1},
        {"t = { { [function() end] = true } }", 1},
        {"f = function() end t = { [2] = { g = f }, [true] = f }", 1},
        {"t = {} for i = 1, 7 do t[i] = function() end end", 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(load(c.chunk)) << c.chunk << m_error;
        EXPECT_EQ(LuaVar(m_out["t"]).countEntries(), c.entries) << c.chunk;
        EXPECT_TRUE(LuaVar(m_out["f"]).isNil()) << c.chunk;
    }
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

// A table shared along several paths is copied once, at whatever depth each path meets it.
TEST_F(DataChunkTest, ASharedTableIsCopiedOnceWhereverItStands)
{
    ASSERT_TRUE(load("local s = {} for i = 2, 90 do s = { s } end local d = s for i = 1, 10 do d = { d } end "
                     "t = { s, d }"))
        << m_error;
    EXPECT_TRUE(LuaVar(m_out["t"][1]) == LuaVar(m_out["t"][2][1][1][1][1][1][1][1][1][1][1]));
}
