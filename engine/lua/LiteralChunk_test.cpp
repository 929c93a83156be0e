// Saved chunks read as table literals: what is taken, what is refused and why, and that the
// tables the saver writes read back as the interpreter's own loader reads them.
#include "lua/LiteralChunk.h"

#include "testing/DecimalCommaLocale.h"
#include "testing/LuaTesting.h"

#include <lua.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace Ovra;
using namespace Ovra::Testing;

namespace {

class LiteralChunkTest : public LuaFixture
{
protected:
    bool read(const std::string& bytes, LiteralChunkLimits limits = LiteralChunkLimits())
    {
        m_error = utf8string();
        return readLiteralChunk(*m_state, bytes, "players.dat", m_out, m_error, limits);
    }
    // Whether a Lua expression over the table read (as g) holds.
    bool holds(const char* expression)
    {
        m_out.pushOnto(L());
        lua_setglobal(L(), "g");
        const bool result = eval(expression).toBool();
        run("g = nil");
        return result;
    }
    void TearDown() override
    {
        m_out = LuaVar();
        LuaFixture::TearDown();
    }
    LuaVar m_out;
    utf8string m_error;
};

bool stopNow()
{
    return true;
}

// same(a, b): whether two values read are the same, numbers to the bit and NaN as NaN.
// distinct(t): whether every table reached from t is reached once, as a text's tables are.
const char* const kComparison = R"lua(
    function same(a, b)
        if type(a) ~= type(b) then return false end
        if type(a) == "number" then
            if a ~= a then return b ~= b end
            -- Lua 5.1's own loader shares one constant between 0 and -0; LuaJIT's keeps both.
            return a == b and (a ~= 0 or 1/a == 1/b or not jit)
        end
        if type(a) ~= "table" then return a == b end
        for k, v in pairs(a) do if not same(v, rawget(b, k)) then return false end end
        for k in pairs(b) do if rawget(a, k) == nil then return false end end
        return true
    end
    function distinct(t, seen)
        seen = seen or {}
        if seen[t] then return false end
        seen[t] = true
        for k, v in pairs(t) do
            if type(k) == "table" and not distinct(k, seen) then return false end
            if type(v) == "table" and not distinct(v, seen) then return false end
        end
        return true
    end
)lua";

} // namespace

// What the saver writes and what a person editing such a file would write, each with what it
// must read as.
TEST_F(LiteralChunkTest, TheFormsOfDataAreTaken)
{
    struct Case
    {
        std::string chunk;
        const char* check;
    };
    const Case cases[] = {
        {"", "next(g) == nil"},
        {"a = 1\nb = 'two'; c = true d = false e = nil",
         "g.a == 1 and g.b == 'two' and g.c == true and g.d == false "
         "and g.e == nil and rawget(g, 'e') == nil"},
        {"a = 1 a = 2", "g.a == 2"},
        {"n = { 0x1F, 0XaB, 1e3, 1E-2, .5, 5., 3.25e+2, -7, - 8, 0x1p4, 1e999, -1e999 }",
         "g.n[1] == 31 and g.n[2] == 171 and g.n[3] == 1000 and g.n[4] == 0.01 and g.n[5] == 0.5 and "
         "g.n[6] == 5 and g.n[7] == 325 and g.n[8] == -7 and g.n[9] == -8 and g.n[10] == 16 and "
         "g.n[11] == math.huge and g.n[12] == -math.huge"},
        {"n = { 0b101, 0B0011, -0b1, 0b1111111111111111111111111111111111111111111111111111111111111111 }",
         "g.n[1] == 5 and g.n[2] == 3 and g.n[3] == -1 and g.n[4] == 2^64"},
        {"n = { 0/0, -0, 5e-324, 1.7976931348623157e308 }",
         "g.n[1] ~= g.n[1] and 1/g.n[2] == -math.huge and g.n[3] > 0 and g.n[3] / 2 == 0 and g.n[4] * 2 == "
         "math.huge"},
        {R"(s = { "a\"b", 'c\'d', "\a\b\f\n\r\t\v\\", "\0651\06510\255", "\x41\z
                 B", "\u{48}\u{E9}\u{20AC}\u{1F600}", "line\
break" })",
         "g.s[1] == 'a\"b' and g.s[2] == \"c'd\" and g.s[3] == '\\7\\8\\12\\10\\13\\9\\11\\92' and "
         "g.s[4] == 'A1A10\\255' and g.s[5] == 'AB' and g.s[6] == "
         "'H\\195\\169\\226\\130\\172\\240\\159\\152\\128' "
         "and g.s[7] == 'line\\nbreak'"},
        {"s = [[\nfirst\r\nsecond]] t = [==[a]]b]=]c]==] u = [=[]=]",
         "g.s == 'first\\nsecond' and g.t == 'a]]b]=]c' and g.u == ''"},
        {"-- a comment\n--[[ a long\ncomment ]] a = --[==[ inline ]==] 1 -- after\nb = 2 --",
         "g.a == 1 and g.b == 2"},
        {"t = { [1] = 'x', 'y', [\"k k\"] = 1, k = 2, [true] = 3, [false] = 4, [2.5] = 5; [-1] = 6, }",
         "g.t[1] == 'y' and g.t['k k'] == 1 and g.t.k == 2 and g.t[true] == 3 and g.t[false] == 4 and "
         "g.t[2.5] == 5 and g.t[-1] == 6"},
        {"t = { 1, nil, 3 } u = { a = nil, b = 1 } ",
         "g.t[1] == 1 and g.t[2] == nil and g.t[3] == 3 and next(g.u) == 'b'"},
        {"t = { { { 'deep' } }, caf\xC3\xA9 = 1 }", "g.t[1][1][1] == 'deep' and g.t['caf\\195\\169'] == 1"},
        {"\xEF\xBB\xBFt = 1", "g.t == 1"},
        {"t = { a = 1 }\nreturn t_is_not_read", nullptr},
        {"playerManager = { version = '1' }\nreturn { 1, 2 };", "g.playerManager.version == '1'"},
        {"return", "next(g) == nil"},
        // LuaJIT reads goto as a name where no label's name follows it.
        {"goto = 1 t = { goto = 2, [\"goto\"] = 2 } goto\n= 3", "g['goto'] == 3 and g.t['goto'] == 2"},
        // A "#!" line first (after a byte-order mark) is skipped, and counts as a line.
        {"#!/usr/bin/env lua\nt = 1", "g.t == 1"},
        {"\xEF\xBB\xBF# t = { \r\nu = 2", "g.u == 2 and g.t == nil"},
        {"#", "next(g) == nil"},
        // A return of what the chunk assigned, as a person editing the file may end it.
        {"playerManager = { version = '1' }\nreturn playerManager", "g.playerManager.version == '1'"},
        {"a = 1 b = { 2 } return a, b, 3;", "g.a == 1 and g.b[1] == 2"},
        // Several names at once: values past the names are dropped, names past the values nil,
        // and of a name given twice the first stays, as the interpreter assigns them.
        {"a, b = 1, 'two'", "g.a == 1 and g.b == 'two'"},
        {"a, b, c = { 1 }", "g.a[1] == 1 and rawget(g, 'b') == nil and rawget(g, 'c') == nil"},
        {"a = 1, { 2 }, 'x' b = { 3 }\n, 4 c = 5",
         "g.a == 1 and g.b[1] == 3 and g.c == 5 and next(g, next(g, next(g, next(g)))) == nil"},
        {"a, a, a = 1, 2 b, c, b = 3, 4, 5", "g.a == 1 and g.b == 3 and g.c == 4"},
        {"a = 1 a, b = nil, 2; c , goto\n=\n3, 4",
         "rawget(g, 'a') == nil and g.b == 2 and g.c == 3 and g['goto'] == 4"},
        {"a, b = 1, 2 return b, a", "g.a == 1 and g.b == 2"},
        {"n = { 0x.8, 0x8., 0X1P1, 0x1e, 0x1.8, 0xA.8p-1, 0x0.1P+4, 0x000001p-1074, 0x1p99999, 0x1p-99999 }",
         "g.n[1] == 0.5 and g.n[2] == 8 and g.n[3] == 2 and g.n[4] == 30 and g.n[5] == 1.5 and "
         "g.n[6] == 5.25 and g.n[7] == 1 and g.n[8] == 2^-1074 and g.n[9] == math.huge and g.n[10] == 0"},
    };
    for (const Case& c : cases) {
        const bool taken = read(c.chunk);
        if (c.check == nullptr) {
            EXPECT_FALSE(taken) << c.chunk;
            continue;
        }
        ASSERT_TRUE(taken) << c.chunk << ": " << m_error;
        EXPECT_TRUE(holds(c.check)) << c.chunk;
    }
    // Long lists are stored in runs: every entry lands, in order, whatever the run length.
    std::string list = "t = {";
    for (int i = 1; i <= 1234; ++i)
        list += std::to_string(i) + (i % 7 == 0 ? ";" : ",");
    ASSERT_TRUE(read(list + "}")) << m_error;
    EXPECT_TRUE(
        holds("#g.t == 1234 and g.t[1] == 1 and g.t[50] == 50 and g.t[51] == 51 and g.t[1234] == 1234"));
}

// Code of any kind refuses the file, named with its line; so does damaged text, worded as the
// interpreter's parser words it. Nothing of it runs.
TEST_F(LiteralChunkTest, CodeAndDamageAreRefusedWithWhatAndWhere)
{
    struct Case
    {
        std::string chunk;
        const char* error;
    };
    const std::string ada =
        "playerManager = { version = \"1\", currentPlayer = \"Ada\", players = { { class = "
        "\"CuvPlayer\", _name = \"Ada\", _money = 4321 } } }\n";
    const Case cases[] = {
        // Shapes of files that made values by running.
        {"local r = { Ada = 3 }; for i = 1, 1000000 do r[\"p\" .. i] = 1 end\n" + ada,
         "not data: `local` at line 1"},
        {ada + "for i = 1, 10 do end", "not data: `for` at line 2"},
        {"x = 1\ny = 2\nwhile true do end", "not data: `while` at line 3"},
        {"playerManager = { revisions = r }", "not data: `r` at line 1"},
        {"s = 'x' .. 'y'", "not data: `..` at line 1"},
        {"t = { a = #'xx' }", "not data: `#` at line 1"},
        {"t = { f = function() end }", "not data: `function` at line 1"},
        {"\n\nprint('hello')", "not data: `(` at line 3"},
        {"os.execute('touch /tmp/should-not-exist')", "not data: `.` at line 1"},
        {"t = {}\nt.self = t", "not data: `.` at line 2"},
        {"t = {}\nt[1] = 2", "not data: `[` at line 2"},
        {"a, b.c = 1, 2", "not data: `.` at line 1"},
        {"a, b = 1, x", "not data: `x` at line 1"},
        {"a, local = 1", "not data: `local` at line 1"},
        {"a, f 'x'", "not data: `'x'` at line 1"},
        {"x = y", "not data: `y` at line 1"},
        {"x = 1 / 0", "not data: `/` at line 1"},
        {"x = -y", "not data: `-` at line 1"},
        {"x = 2 + 2", "not data: `+` at line 1"},
        {"x = 1 == 1", "not data: `==` at line 1"},
        {"x = { (1) }", "not data: `(` at line 1"},
        {"x = { not true }", "not data: `not` at line 1"},
        {"x = ...", "not data: `...` at line 1"},
        {"x = loadstring 'y = 1'", "not data: `loadstring` at line 1"},
        {"f 'text'", "not data: `'text'` at line 1"},
        {"f { 1 }", "not data: `{` at line 1"},
        {"return f()", "not data: `f` at line 1"},
        {"f = 1 return f()", "not data: `(` at line 1"},
        {"t = {} return t.x", "not data: `.` at line 1"},
        {"t = {} return t + 1", "not data: `+` at line 1"},
        {"goto done\n::done::", "not data: `goto` at line 1"},
        {"x = 1 ::done::", "not data: `::` at line 1"},
        {"x = goto", "not data: `goto` at line 1"},
        {"#!\nt = {}\nt.x = 1", "not data: `.` at line 3"},
        // An operator makes a value an expression, however it is spelled.
        {"playerManager = { players = {\n{ _money = 4320 + 1 } } }", "not data: `+` at line 2"},
        {"t = { a = 'a' .. 'b' }", "not data: `..` at line 1"},
        {"t = { 1 or 2 }", "not data: `or` at line 1"},
        {"t = { x = true and false }", "not data: `and` at line 1"},
        {"t = { [1+2] = 3 }", "not data: `+` at line 1"},
        {"t = { 0/0/0, 2 }", "not data: `/` at line 1"},
        {"t = { -2^2 }", "not data: `^` at line 1"},
        {"t = { 1 -2 }", "not data: `-` at line 1"},
        {"t = { 0/5 }", "not data: `/` at line 1"},
        {"a = 1, 2 + 3", "not data: `+` at line 1"},
        {"a = { 1 }\n, -b", "not data: `-` at line 2"},
        {"a = 1 < 2", "not data: `<` at line 1"},
        // Damage, as the parser says it.
        {"savedTable = { a = 1 }\nbroken here\n", "players.dat:2: '=' expected near 'here'"},
        {"savedTable = { name = 'caf\xC3\xA9' }\n}", "players.dat:2: unexpected symbol near '}'"},
        {"t = {\n1,\n2\n3 }", "players.dat:4: '}' expected (to close '{' at line 1) near '3'"},
        {"t = { 1 2 }", "players.dat:1: '}' expected near '2'"},
        {"t = { a = 1 b = 2 }", "players.dat:1: '}' expected near 'b'"},
        {"t = { [1] 2 }", "players.dat:1: '=' expected near '2'"},
        {"t = { 'a' (1) }", "players.dat:1: '}' expected near '('"},
        {"#!\nt = { 1 2 }", "players.dat:2: '}' expected near '2'"},
        {"goto goto", "players.dat:1: '=' expected near 'goto'"},
        {"a, = 1", "players.dat:1: unexpected symbol near '='"},
        {"a, 1 = 2", "players.dat:1: unexpected symbol near '1'"},
        {"a, b c = 1", "players.dat:1: '=' expected near 'c'"},
        {"a, b = 1 2", "players.dat:1: unexpected symbol near '2'"},
        {"a, b = 1,", "players.dat:1: unexpected symbol near '<eof>'"},
        {"t = {;}", "players.dat:1: unexpected symbol near ';'"},
        {"t = { [1 = 2 }", "players.dat:1: ']' expected near '='"},
        {"t = { [nil] = 2 }", "players.dat:1: table index is nil"},
        {"t = { [0/0] = 2 }", "players.dat:1: table index is NaN"},
        {"t = 'open\n'", "players.dat:1: unfinished string near ''open'"},
        {"t = 'open", "players.dat:1: unfinished string near '<eof>'"},
        {"t = [[open", "players.dat:1: unfinished long string near '<eof>'"},
        {"--[[ open\n\n", "players.dat:3: unfinished long comment near '<eof>'"},
        {"t = [=x]", "players.dat:1: invalid long string delimiter near '[='"},
        {"t = '\\q'", "players.dat:1: invalid escape sequence near ''\\q'"},
        {"t = '\\300'", "players.dat:1: invalid escape sequence near ''\\300'"},
        {"t = '\\xZZ'", "players.dat:1: invalid escape sequence near ''\\x'"},
        {"t = '\\x4g'", "players.dat:1: invalid escape sequence near ''\\x'"},
        {"t = '\\xg4'", "players.dat:1: invalid escape sequence near ''\\x'"},
        {"t = '\\u{D800}'", "players.dat:1: invalid escape sequence near ''\\u{D800}'"},
        {"t = '\\u{dfff}'", "players.dat:1: invalid escape sequence near ''\\u{dfff}'"},
        {"t = '\\u{110000}'", "players.dat:1: invalid escape sequence near ''\\u{110000'"},
        {"t = '\\u{41'", "players.dat:1: invalid escape sequence near ''\\u{41'"},
        {"t = 0x", "players.dat:1: malformed number near '0x'"},
        {"t = 1e+", "players.dat:1: malformed number near '1e+'"},
        {"t = 0b102", "players.dat:1: malformed number near '0b102'"},
        {"t = 0x.", "players.dat:1: malformed number near '0x.'"},
        {"t = 0x1p1f", "players.dat:1: malformed number near '0x1p1f'"},
        {"t = 0x1.8.1", "players.dat:1: malformed number near '0x1.8.1'"},
        {"t = 0x1g", "players.dat:1: malformed number near '0x1g'"},
        {"t = 0x1p-", "players.dat:1: malformed number near '0x1p-'"},
        {";t = 1", "players.dat:1: unexpected symbol near ';'"},
        {"t = 1;\n;", "players.dat:2: unexpected symbol near ';'"},
        {"t = 3..4", "players.dat:1: malformed number near '3..4'"},
        {"t = @", "players.dat:1: unexpected symbol near '@'"},
        {"t = ", "players.dat:1: unexpected symbol near '<eof>'"},
        {"t = 1 return 2 x = 3", "players.dat:1: '<eof>' expected near 'x'"},
        {"\x01\x02\x03", "players.dat:1: unexpected symbol near '\\1'"},
        {std::string("\033LuaQ\0", 6), "refused: precompiled chunk"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(read(c.chunk)) << c.chunk;
        EXPECT_TRUE(m_out.isNil()) << c.chunk;
        EXPECT_EQ(m_error, utf8string(c.error)) << c.chunk;
    }
    EXPECT_TRUE(eval("rawget(_G, 'r') == nil and rawget(_G, 'y') == nil").toBool());
}

// Tables nest to the bound; deeper, the chunk is refused, or the one value marked when asked,
// whatever the depth of the braces (no reader stack grows with them).
TEST_F(LiteralChunkTest, NestingPastTheBoundIsRefusedOrMarked)
{
    const auto nested = [](int levels) {
        return "t = " + std::string(static_cast<std::size_t>(levels), '{') +
               std::string(static_cast<std::size_t>(levels), '}');
    };
    ASSERT_TRUE(read(nested(100))) << m_error;
    EXPECT_FALSE(read(nested(101)));
    EXPECT_EQ(m_error, utf8string("refused: tables nested too deep"));

    LiteralChunkLimits marking;
    marking.markLeftOut = true;
    for (const int levels : {101, 3'000'000}) {
        ASSERT_TRUE(read("t = { ok = 1, deep = " + nested(levels).substr(4) + ", [" +
                             nested(levels).substr(4) + "] = 2 } u = 'after'",
                         marking))
            << levels << m_error;
        EXPECT_TRUE(holds("g.t.ok == 1 and g.u == 'after'")) << levels;
        LuaVar deep = m_out["t"]["deep"];
        EXPECT_TRUE(deep.isTable()) << levels;
        // Level 1 is t, level 2 deep's outermost brace: 99 levels of it are read, the rest marked.
        LuaVar inner = deep;
        for (int level = 3; level <= 100; ++level)
            inner = LuaVar(inner[1]);
        ASSERT_EQ(lua_type(L(), (inner.pushOnto(L()), -1)), LUA_TTABLE) << levels;
        lua_rawgeti(L(), -1, 1);
        EXPECT_EQ(lua_touserdata(L(), -1), leftOutMarker(LeftOut::TooDeep)) << levels;
        lua_pop(L(), 2);
    }
    // What is no data stays refused beyond the depth, where nothing is built.
    EXPECT_FALSE(read("t = " + std::string(200, '{') + "x" + std::string(200, '}'), marking));
    EXPECT_EQ(m_error, utf8string("not data: `x` at line 1"));
}

// Every table of the text is a table of its own, and the reader holds about what it was given.
TEST_F(LiteralChunkTest, WhatIsReadIsBoundedByTheTextAndTheLimits)
{
    ASSERT_TRUE(read("a = { n = 1 } b = { n = 1 }")) << m_error;
    EXPECT_TRUE(holds("g.a ~= g.b and g.a.n == g.b.n"));

    // A text of empty tables is the costliest per byte: refused past the memory bound.
    LiteralChunkLimits small;
    small.maxMemory = 1u << 20;
    std::string many = "t = {";
    for (int i = 0; i < 20'000; ++i)
        many += "{},";
    EXPECT_FALSE(read(many + "}", small));
    EXPECT_EQ(m_error.bytes().find("refused: the values would take more than 1048576 bytes"), 0u) << m_error;
    EXPECT_TRUE(read(many + "}")) << m_error;

    LiteralChunkLimits stopping;
    stopping.stopRequested = &stopNow;
    EXPECT_FALSE(read(many + "}", stopping));
    EXPECT_EQ(m_error, utf8string(kLiteralChunkStopped));
    // A short file is read before the first look.
    EXPECT_TRUE(read("t = { 1, 2, 3 }", stopping)) << m_error;
}

// What is counted against the memory bound is near what the interpreter holds: a list entry is
// a slot, and a string met before is the one copy the interpreter keeps.
TEST_F(LiteralChunkTest, TheCountFollowsWhatTheInterpreterHolds)
{
    LiteralChunkLimits small;
    small.maxMemory = 200'000;
    const auto listOf = [](int count, const std::function<std::string(int)>& entry) {
        std::string list = "t = {";
        for (int i = 0; i < count; ++i)
            list += entry(i) + ",";
        return list + "}";
    };
    // 4000 entries of one string: 64 kB held, where a string counted at each entry was 168 kB.
    LiteralChunkLimits between = small;
    between.maxMemory = 100'000;
    ASSERT_TRUE(read(listOf(4000, [](int) { return std::string("'a'"); }), between)) << m_error;
    EXPECT_TRUE(holds("#g.t == 4000 and g.t[4000] == 'a'"));
    // 4000 strings of their own, 20 bytes each: every one is held.
    EXPECT_FALSE(read(listOf(4000, [](int i) { return "'" + std::to_string(1'000'000'000'000'000'000 + i) + "0'"; }),
                      small));
    EXPECT_EQ(m_error, utf8string("refused: the values would take more than 200000 bytes"));
    // Tables: 2000 empty ones are 176 kB.
    EXPECT_TRUE(read(listOf(2000, [](int) { return std::string("{}"); }), small)) << m_error;
    EXPECT_FALSE(read(listOf(3000, [](int) { return std::string("{}"); }), small));
}

// The count's own figures: a table is 72 bytes, an entry of its list 16, one under a key 40, a
// string 25 beside its bytes. A string of up to 40 bytes met before costs nothing more, as long
// as no other has taken its slot of the 1024 that remember them. Each chunk is read at a bound of
// exactly what it costs, and refused at one byte less.
TEST_F(LiteralChunkTest, TheCountsFiguresAreExact)
{
    // Short strings that share a slot in a cache of that many, and not in one of twice as many
    // (nor the slot of the name t).
    const auto sharingASlot = [](std::size_t slots) {
        const auto slot = [](const std::string& text, std::size_t count) {
            return std::hash<std::string_view>()(text) % count;
        };
        std::vector<std::string> seen;
        for (int i = 0;; ++i) {
            const std::string text = "k" + std::to_string(1000 + i);
            if (slot(text, slots) == slot("t", slots))
                continue;
            for (const std::string& other : seen)
                if (slot(other, slots) == slot(text, slots) &&
                    slot(other, 2 * slots) != slot(text, 2 * slots))
                    return std::make_pair(other, text);
            seen.push_back(text);
        }
    };
    const auto [a1024, b1024] = sharingASlot(1024);
    const auto [a512, b512] = sharingASlot(512);
    const std::string s40(40, 's');
    const std::string s41(41, 's');
    struct Case
    {
        std::string chunk;
        std::size_t cost;
    };
    // The chunk's table, t's name (25 + 1) and its entry (40) are 210 with an empty table.
    const Case cases[] = {
        {"t = {}", 210},
        {"t = {{}}", 210 + 72 + 16},
        {"t = {{},{}}", 386},
        {"t = {a = 1}", 210 + 26 + 40},
        {"t = 'xy'", 72 + 26 + 27 + 40},
        {"t = {'xy', 'xy'}", 210 + 27 + 2 * 16},
        {"t = {'" + s40 + "', '" + s40 + "'}", 210 + 65 + 2 * 16},
        {"t = {'" + s41 + "', '" + s41 + "'}", 210 + 2 * 66 + 2 * 16},
        // The second string takes the first one's slot: met again, the first is counted again.
        {"t = {'" + a1024 + "', '" + b1024 + "', '" + a1024 + "'}", 210 + 3 * 30 + 3 * 16},
        {"t = {'" + a512 + "', '" + b512 + "', '" + a512 + "'}", 210 + 2 * 30 + 3 * 16},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(read(c.chunk, LiteralChunkLimits{.maxMemory = c.cost})) << c.chunk << m_error;
        EXPECT_FALSE(read(c.chunk, LiteralChunkLimits{.maxMemory = c.cost - 1})) << c.chunk;
    }
}

// Values that each hold little of the memory bound but pass it together go one by one, and
// only they: the largest first, whether read already (replaced by the marker where they were
// stored) or being read, until the count is back under the bound. A value holding another that
// can go goes only once that one has gone, so a record or list holding large values keeps its
// other fields, and a table that holds what went counts that much less. A value read can go
// once it holds a 1024th of the bound; a smaller one goes only with what holds it.
TEST_F(LiteralChunkTest, PastTheMemoryBoundTheLargestValuesGoUntilTheCountIsUnder)
{
    // A list as large as one of as many empty tables (72 + 88 bytes each), of numbers (16
    // bytes each) that cannot go apart from it.
    const auto list = [](int tables) {
        std::string text = "{ ";
        for (int i = 0; i < tables * 11 / 2; ++i)
            text += "0,";
        return text + " }";
    };
    const auto repeated = [](const std::string& text, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += text + ", ";
        return out;
    };
    std::string sixFields;
    std::string sixRecords;
    std::string sixLists;
    for (int i = 0; i < 6; ++i) {
        sixFields += ", j" + std::to_string(i) + " = " + list(230);
        sixRecords += ", { name = 'P" + std::to_string(i) + "', j = " + list(230) + " }";
        sixLists += list(230) + ", ";
    }
    const std::string ada = "p = { version = '1', players = { { name = 'Ada', money = 4321";
    struct Case
    {
        const char* what;
        std::string chunk;
        const char* kept;                 // a Lua expression over the globals read (g)
        std::vector<std::string> markers; // where the marker stands
        std::size_t maxMemory = 100'000;
    };
    const Case cases[] = {
        {"six fields beside a record's own",
         ada + sixFields + " } } }",
         "g.p.players[1].money == 4321 and #g.p.players[1].j2 == 1265 and #g.p.players[1].j5 == 1265",
         {"g.p.players[1].j0", "g.p.players[1].j1"}},
        {"six records beside it",
         ada + " }" + sixRecords + " } }",
         "#g.p.players == 7 and g.p.players[1].money == 4321 and g.p.players[2].name == 'P0' and "
         "#g.p.players[4].j == 1265 and g.p.players[7].name == 'P5'",
         {"g.p.players[2].j", "g.p.players[3].j"}},
        {"a list's values not stored yet",
         "t = { " + sixLists + "}",
         "#g.t == 6 and #g.t[3] == 1265 and #g.t[6] == 1265",
         {"g.t[1]", "g.t[2]"}},
        {"a list's values stored",
         "t = { " + repeated(list(230), 4) + repeated("1", 60) + repeated(list(230), 2) + "}",
         "#g.t == 66 and #g.t[3] == 1265 and g.t[64] == 1 and #g.t[66] == 1265",
         {"g.t[1]", "g.t[2]"}},
        {"the largest, wherever it was read",
         "p = { a = " + list(200) + ", b = " + list(400) + ", c = " + list(300) + ", d = " + list(300) + " }",
         "#g.p.a == 1100 and #g.p.c == 1650 and #g.p.d == 1650",
         {"g.p.b"}},
        // b holds as much as a as its 1000th table is stored, which passes the bound.
        {"the one being read, as large as the largest read",
         "p = { a = " + list(1000) + ", b = " + list(1000) + " }",
         "#g.p.a == 5500",
         {"g.p.b"},
         406 + 2 * 88'000 - 1},
        {"one read, larger than the one being read",
         "p = { a = " + list(600) + ", b = " + list(600) + " }",
         "#g.p.b == 3300",
         {"g.p.a"}},
        // Names assigned together take their values only once all are read: a and b cannot go
        // from where they wait, so c, being read, goes.
        {"values of several names assigned at once",
         "a, b = " + list(400) + ", " + list(400) + " c = " + list(400),
         "#g.a == 2200 and #g.b == 2200",
         {"g.c"}},
        {"a value in a record, not the record",
         "p = { j = " + list(300) + ", " + repeated("1", 5000) + "}",
         "#g.p == 5000",
         {"g.p.j"}},
        {"the record, once nothing in it can go",
         "p = { j = " + list(300) + ", " + repeated("1", 7000) + "} q = 2",
         "g.q == 2",
         {"g.p"}},
        // A holds the two largest, then only what is smaller than B: B goes third, not A.
        {"a table read that held values gone",
         "p = { A = { j0 = " + list(350) + ", j1 = " + list(350) + ", " + repeated("1", 300) + "}" +
             ", B = " + list(200) + ", C = " + list(200) + ", D = " + list(200) + ", E = " + list(200) +
             ", F = " + list(200) + ", G = " + list(200) + " }",
         "#g.p.A == 300 and #g.p.C == 1100 and #g.p.G == 1100",
         {"g.p.A.j0", "g.p.A.j1", "g.p.B"}},
        // j0 goes while x is read; read whole, x is larger than j1.
        {"a table being read when a value before it went",
         "p = { j0 = " + list(400) + ", j1 = " + list(400) + ", x = " + list(450) + ", y = " + list(450) +
             " }",
         "#g.p.j1 == 2200 and #g.p.y == 2475",
         {"g.p.j0", "g.p.x"}},
        // The first x, read first, goes first: the one in its place stays.
        {"a key given twice",
         "p = { x = " + list(400) + ", x = " + list(400) + ", y = " + list(400) + " }",
         "#g.p.x == 2200 and #g.p.y == 2200",
         {}},
        // What can go inside the key is held by p: p goes only once it has gone.
        {"values in a table used as a key",
         "p = { [{ " + list(400) + ", " + list(400) + " }] = 1, " + repeated("1", 2000) + "}",
         "#g.p == 2000 and (function() for k in pairs(g.p) do if type(k) == 'table' then "
         "return #k == 2 and #k[2] == 2200 end end end)()",
         {"(function() for k in pairs(g.p) do if type(k) == 'table' then return k[1] end end end)()"}},
        // The bound passes as a's last tables are stored: a goes from where it is then stored.
        {"a value just read", "p = { a = " + list(1010) + " }", "g.p ~= nil", {"g.p.a"}, 89'000},
        // 75,189 before t's table (a string is no value that can go): the bound passes as it opens,
        // and t, smaller than a 1024th of it, goes as the value being read at the chunk's level.
        {"the value at the chunk's level, when none holds enough",
         "s = '" + std::string(75'000, 'a') + "' t = {}",
         "#g.s == 75000",
         {"g.t"},
         75'229},
        // 380 + 16 * 6697 in all: past both bounds by the chunk's last entry. The first makes a
        // (104 bytes) a value that can go once read; the second does not, so p goes.
        {"a value of a 1024th of the bound",
         "p = { a = {1, 1}, " + repeated("1", 6697) + "}",
         "#g.p == 6697",
         {"g.p.a"},
         105 * 1024 - 1},
        {"a value of less", "p = { a = {1, 1}, " + repeated("1", 6697) + "}", "true", {"g.p"}, 105 * 1024},
    };
    const auto markerAt = [&](const std::string& path) {
        run(("marker = " + path).c_str());
        lua_getglobal(L(), "marker");
        const void* pointer = lua_touserdata(L(), -1);
        lua_pop(L(), 1);
        run("marker = nil");
        return pointer == leftOutMarker(LeftOut::TooLarge);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LiteralChunkLimits marking;
        marking.maxMemory = c.maxMemory;
        marking.markLeftOut = true;
        ASSERT_TRUE(read(c.chunk, marking)) << m_error;
        m_out.pushOnto(L());
        lua_setglobal(L(), "g");
        EXPECT_TRUE(eval(c.kept).toBool());
        for (const std::string& marker : c.markers)
            EXPECT_TRUE(markerAt(marker)) << marker;
        // Nothing else is marked.
        run(R"lua(
            marked = 0
            local function walk(t)
                for k, v in pairs(t) do
                    if type(k) == 'table' then walk(k) end
                    if type(v) == 'userdata' then marked = marked + 1 elseif type(v) == 'table' then walk(v) end
                    if type(k) == 'userdata' then marked = marked + 1 end
                end
            end
            walk(g))lua");
        EXPECT_EQ(eval("marked").toNumber(), static_cast<double>(c.markers.size()));
        run("g = nil marked = nil");
    }
}

// Past the memory bound, small values side by side (none a 1024th of the bound) go a run at a
// time, the last read first, never the record or list holding them: a record's first fields
// stay, and so does its last value until something follows it. Each value of a list that went
// stands as the marker; of the fields under keys, the first of a run does, saying those after
// it went too.
TEST_F(LiteralChunkTest, PastTheMemoryBoundSmallValuesGoARunAtATime)
{
    const auto repeated = [](const std::string& form, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) {
            std::string item = form;
            if (const std::size_t at = item.find('#'); at != std::string::npos)
                item.replace(at, 1, std::to_string(i));
            out += item + ", ";
        }
        return out;
    };
    const std::string ada = "{ name = 'Ada', money = 4321 }";
    struct Case
    {
        const char* what;
        std::string chunk;
        const char* kept; // a Lua expression over the globals read (g)
        bool listMarkers; // whether values of a list went (else fields under keys)
    };
    // 40,000 empty tables: 3.5 MB as the reader counts, past the 2 MiB bound; none holds 2 KiB.
    const Case cases[] = {
        {"many small values after a record in its list",
         "p = { version = '1', players = { " + ada + ", " + repeated("{}", 40'000) + "} } q = 2",
         "g.p.players[1].name == 'Ada' and g.p.players[1].money == 4321 and g.q == 2 and "
         "#g.p.players == 40001",
         true},
        {"many small values before a record in its list",
         "p = { players = { " + repeated("{}", 40'000) + ada + " } }",
         "g.p.players[40001].name == 'Ada' and g.p.players[40001].money == 4321", true},
        {"many small values inside the record",
         "p = { players = { { name = 'Ada', money = 4321, " + repeated("{}", 40'000) + "} } }",
         "g.p.players[1].name == 'Ada' and g.p.players[1].money == 4321", true},
        {"many small fields beside a table",
         "s = { version = '2', tables = { easy = { entries = { { name = 'Ann', score = 4321 } } }, " +
             repeated("t# = {}", 40'000) + "} }",
         "g.s.version == '2' and g.s.tables.easy.entries[1].score == 4321", false},
        {"many small number fields before the table",
         "s = { version = '2', " + repeated("f# = 1", 40'000) +
             "tables = { easy = { entries = { { name = 'Ann', score = 4321 } } } } }",
         "g.s.version == '2' and g.s.tables.easy.entries[1].score == 4321", false},
        // Each field 1,832 bytes and its entry: none goes alone.
        {"fields of many small values beside the record's own",
         "p = { players = { { name = 'Ada', money = 4321, " +
             repeated("f# = { " + repeated("{}", 20) + "}", 1300) + "} } }",
         "g.p.players[1].name == 'Ada' and g.p.players[1].money == 4321", false},
        {"fields of many small values before the record's own",
         "p = { players = { { " + repeated("f# = { " + repeated("{}", 20) + "}", 1300) +
             "name = 'Ada', money = 4321 } } }",
         "g.p.players[1].name == 'Ada' and g.p.players[1].money == 4321", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LiteralChunkLimits marking;
        marking.maxMemory = 2u << 20;
        marking.markLeftOut = true;
        ASSERT_TRUE(read(c.chunk, marking)) << m_error;
        m_out.pushOnto(L());
        lua_setglobal(L(), "g");
        EXPECT_TRUE(eval(c.kept).toBool());
        lua_pushlightuserdata(L(), const_cast<void*>(leftOutMarker(LeftOut::TooLarge)));
        lua_setglobal(L(), "large");
        lua_pushlightuserdata(L(), const_cast<void*>(leftOutMarker(LeftOut::TooLargeWithFieldsAfter)));
        lua_setglobal(L(), "run");
        run(R"lua(
            inList, underKeys, tables = 0, 0, 0
            local function walk(t)
                for k, v in pairs(t) do
                    if v == large then inList = inList + 1
                    elseif v == run then underKeys = underKeys + 1
                    elseif type(v) == 'table' then tables = tables + 1 walk(v) end
                end
            end
            walk(g))lua");
        if (c.listMarkers) {
            EXPECT_GT(eval("inList").toNumber(), 0);
            EXPECT_EQ(eval("underKeys").toNumber(), 0);
        } else {
            EXPECT_EQ(eval("inList").toNumber(), 0);
            EXPECT_GT(eval("underKeys").toNumber(), 0);
        }
        // What stayed is under the bound as the reader counts (72 bytes a table at least), and
        // it is most of what was read.
        EXPECT_LT(eval("tables").toNumber() * 72, static_cast<double>(marking.maxMemory));
        run("g, large, run, inList, underKeys, tables = nil");
    }
}

// Past the memory bound, when asked to mark, the value that holds most of it is left out alone
// (the innermost table being read that holds it all, else the value at the chunk's level), its
// place marked, what it held given back; what comes after it is read. Only a chunk whose own
// names pass the bound is refused whole.
TEST_F(LiteralChunkTest, PastTheMemoryBoundTheValueHoldingItIsLeftOut)
{
    LiteralChunkLimits marking;
    marking.maxMemory = 100'000;
    marking.markLeftOut = true;
    // As large as 3000 empty tables, of numbers that cannot go apart from their table.
    std::string tables;
    for (int i = 0; i < 16'500; ++i)
        tables += "0,";
    const auto markerAt = [&](const char* path) {
        run(("marker = " + std::string(path)).c_str());
        lua_getglobal(L(), "marker");
        const void* pointer = lua_touserdata(L(), -1);
        lua_pop(L(), 1);
        run("marker = nil");
        return pointer == leftOutMarker(LeftOut::TooLarge);
    };
    struct Case
    {
        std::string chunk;
        const char* kept;   // a Lua expression over the globals read (g)
        const char* marker; // where the marker stands
    };
    const Case cases[] = {
        {"p = { version = '1', players = { { name = 'Ada', x = { " + tables + " }, money = 4321 } } } q = 2",
         "g.p.players[1].name == 'Ada' and g.p.players[1].money == 4321 and g.p.version == '1' and g.q == 2",
         "g.p.players[1].x"},
        // Nested deeper, the innermost table that holds it goes; the field around it stays.
        {"p = { a = 1, x = { y = { " + tables + " }, z = 'z' }, b = 2 }",
         "g.p.a == 1 and g.p.b == 2 and g.p.x.z == 'z'", "g.p.x.y"},
        // Spread over the chunk's own names: the one being read when the bound passes goes.
        {"big = { " + tables + " } after = { 'kept' }", "g.after[1] == 'kept'", "g.big"},
        {"before, big, after = 'b', { " + tables + " }, { 'kept' }",
         "g.before == 'b' and g.after[1] == 'kept'", "g.big"},
        {"p = { " + tables.substr(0, 5500) + " } r = { " + tables.substr(0, 5500) + " } s = 's'",
         "#g.p == 2750 and #g.r == 2750 and g.s == 's'", nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(read(c.chunk, marking)) << c.chunk.substr(0, 80) << m_error;
        m_out.pushOnto(L());
        lua_setglobal(L(), "g");
        EXPECT_TRUE(eval(c.kept).toBool()) << c.chunk.substr(0, 80);
        if (c.marker != nullptr) {
            EXPECT_TRUE(markerAt(c.marker)) << c.chunk.substr(0, 80);
        }
        run("g = nil");
        // Without marking the chunk is refused whole.
        if (c.marker != nullptr) {
            EXPECT_FALSE(read(c.chunk, LiteralChunkLimits{.maxMemory = marking.maxMemory}));
        }
    }
    std::string names;
    for (int i = 0; i < 2000; ++i)
        names += "n" + std::to_string(i) + " = 1\n";
    EXPECT_FALSE(read(names, marking));
    EXPECT_EQ(m_error, utf8string("refused: the values would take more than 100000 bytes"));
}

// Number keys that do not carry on a table's list are bounded in the whole chunk: past the bound
// the table holding the key is refused, or left out alone when asked to mark.
TEST_F(LiteralChunkTest, NumberKeysOutsideAListAreBounded)
{
    LiteralChunkLimits bounded;
    bounded.maxLooseNumberKeys = 10;
    LiteralChunkLimits marking = bounded;
    marking.markLeftOut = true;
    const auto keyed = [](int from, int count, const char* step) {
        std::string fields;
        for (int i = from; i < from + count; ++i)
            fields += "[" + std::to_string(i) + step + "] = " + std::to_string(i) + ", ";
        return fields;
    };
    // Keys that carry on the list, in order or written after its run, count nothing.
    ASSERT_TRUE(read("t = { " + keyed(1, 100, "") + " } u = { 'a', 'b', " + keyed(3, 50, "") + " }", bounded))
        << m_error;
    EXPECT_TRUE(holds("#g.t == 100 and g.u[52] == 52"));
    // Ten others in the chunk are taken, the eleventh is not.
    ASSERT_TRUE(read("a = { " + keyed(1, 5, ".5") + " } b = { 1, 2, " + keyed(100, 5, "") + " }", bounded))
        << m_error;
    EXPECT_TRUE(holds("g.a[1.5] == 1 and g.b[104] == 104"));
    const std::string past = "a = { " + keyed(1, 6, ".5") + " } b = { n = 1, " + keyed(-5, 5, "") + " } c = 3";
    EXPECT_FALSE(read(past, bounded));
    EXPECT_EQ(m_error, utf8string("refused: more than 10 number keys outside a list"));
    ASSERT_TRUE(read(past, marking)) << m_error;
    EXPECT_TRUE(holds("g.a[6.5] == 6 and g.c == 3"));
    m_out["b"].pushOnto(L());
    EXPECT_EQ(lua_touserdata(L(), -1), leftOutMarker(LeftOut::TooManyNumberKeys));
    lua_pop(L(), 1);
}

// What carries on a list is a whole number from 1 to one past the entries so far; anything else,
// a fraction inside that range or a key just past either end, counts against the bound.
TEST_F(LiteralChunkTest, OnlyKeysThatCarryOnTheListAreLeftUncounted)
{
    struct Case
    {
        const char* table;
        std::size_t loose;
    };
    const Case cases[] = {
        {"{ 1, 2, 3, 4, 5, [1.5] = 'a', [2.5] = 'b' }", 2},
        {"{ 'a', 'b', [0] = 1 }", 1},
        {"{ 'a', 'b', [3] = 1 }", 0},
        {"{ 'a', 'b', [4] = 1 }", 1},
        {"{ 'a', 'b', [3] = 1, [4] = 2, [6] = 3 }", 1},
        {"{ [1] = 'a', [2] = 'b', [2.0000000000000004] = 'c', [-1] = 'd' }", 2},
    };
    for (const Case& c : cases) {
        const std::string chunk = "t = " + std::string(c.table);
        ASSERT_TRUE(read(chunk, LiteralChunkLimits{.maxLooseNumberKeys = c.loose})) << c.table << m_error;
        if (c.loose > 0) {
            EXPECT_FALSE(read(chunk, LiteralChunkLimits{.maxLooseNumberKeys = c.loose - 1})) << c.table;
        }
    }
}

// Several names are assigned at once as the interpreter's loader takes them: up to 199 names and
// 249 values in one statement; a value left out stands as its marker for its own name.
TEST_F(LiteralChunkTest, SeveralNamesAreAssignedWithinTheLoadersLimits)
{
    const auto statement = [](int names, int values) {
        std::string text;
        for (int i = 1; i <= names; ++i)
            text += (i > 1 ? ", n" : "n") + std::to_string(i);
        text += " =";
        for (int i = 1; i <= values; ++i)
            text += (i > 1 ? ", " : " ") + std::to_string(i);
        return text;
    };
    ASSERT_TRUE(read(statement(199, 249))) << m_error;
    EXPECT_TRUE(holds("g.n1 == 1 and g.n199 == 199 and g.n200 == nil"));
    EXPECT_FALSE(read(statement(200, 1)));
    EXPECT_EQ(m_error, utf8string("players.dat:1: main function has more than 200 variable names"));
    EXPECT_FALSE(read(statement(1, 250)));
    EXPECT_EQ(m_error, utf8string("players.dat:1: function or expression too complex near '250'"));

    LiteralChunkLimits marking;
    marking.markLeftOut = true;
    const std::string deep = std::string(120, '{') + std::string(120, '}');
    ASSERT_TRUE(read("a, b, c, d = " + deep + ", 2, { 3 }, " + deep + ", 'past'", marking)) << m_error;
    EXPECT_TRUE(holds("g.b == 2 and g.c[1] == 3"));
    for (const char* name : {"a", "d"}) {
        LuaVar level = m_out[name];
        while (level.isTable())
            level = LuaVar(level[1]);
        level.pushOnto(L());
        EXPECT_EQ(lua_touserdata(L(), -1), leftOutMarker(LeftOut::TooDeep)) << name;
        lua_pop(L(), 1);
    }
}

// Hexadecimal numerals are rounded once, to the nearest double with ties to even, at the edges of
// the subnormals, of the normal numbers and of the largest double, whatever their digits.
TEST_F(LiteralChunkTest, HexadecimalNumeralsAreRoundedOnce)
{
    struct Case
    {
        const char* numeral;
        double value;
    };
    const Case cases[] = {
        // 56 bits, subnormal: rounded to 53 bits first, it came out one unit low.
        {"0xf5aa7c1e9f9c24p-1080", 0x0.3d6a9f07a7e71p-1022},
        {"0x1p-1074", 0x1p-1074},
        {"0x1p-1075", 0},                             // half the smallest: ties to even, zero
        {"0x1.0000000000000000001p-1075", 0x1p-1074}, // past half
        {"0x0.fffffffffffffffffp-1075", 0},           // under half
        {"0x3p-1075", 0x2p-1074},                     // one and a half units: to even
        {"0x5p-1076", 0x1p-1074},                     // one and a quarter
        {"0x7p-1076", 0x2p-1074},                     // one and three quarters
        {"0x1.fffffffffffffp-1023", 0x1p-1022},       // the largest subnormal and a half unit
        {"0x0.fffffffffffff8p-1022", 0x1p-1022},
        {"0x0.fffffffffffff7fffffp-1022", 0x0.fffffffffffffp-1022},
        {"0x1.00000000000008p0", 1},                   // a tie to even, down
        {"0x1.00000000000018p0", 0x1.0000000000002p0}, // a tie to even, up
        {"0x1.00000000000008000000000000000000001p0", 0x1.0000000000001p0},
        {"0x100000000000000000000p-1154", 0x1p-1074},
        {"0x.0000000000000000000000000000000000000000000000000001p-866", 0x1p-1074},
        {"0x1.fffffffffffff7ffffffp1023", 0x1.fffffffffffffp1023},
        {"0x1.fffffffffffff8p1023", HUGE_VAL}, // rounds to 2^1024
        {"0x1p1024", HUGE_VAL},
        {"0x1p-1000000000000000000000", 0},
        {"0x0p1000000000000000000000", 0},
    };
    const auto bits = [](double value) { return std::bit_cast<uint64_t>(value); };
    for (const Case& c : cases) {
        ASSERT_TRUE(read("n = " + std::string(c.numeral))) << c.numeral << m_error;
        EXPECT_EQ(bits(LuaVar(m_out["n"]).toNumber()), bits(c.value)) << c.numeral;
    }

    // Under LuaJIT, whose loader reads them too: many more, near each edge, as it reads them.
    if (!eval("jit ~= nil").toBool())
        return;
    run(kComparison);
    run(R"lua(
        local random, format, rep, concat = math.random, string.format, string.rep, table.concat
        math.randomseed(1080)
        local function bits(count, bit)
            local out = {}
            for i = 1, count do out[i] = bit or random(0, 1) end
            return concat(out)
        end
        -- What lies below the bits a double keeps: a tie, just under or over one, or anything.
        local function rest()
            local r = random(5)
            if r == 1 then return "1" .. bits(random(0, 70), 0) end
            if r == 2 then return "1" .. bits(random(0, 70), 0) .. "1" .. bits(random(0, 3), 0) end
            if r == 3 then return "0" .. bits(random(1, 70), 1) end
            return bits(random(1, 70))
        end
        local numerals = {}
        for i = 1, 3000 do
            -- A subnormal's 1 to 52 bits, or a normal number's 53 at the smallest normal's edge,
            -- at one and at the largest double's.
            local kept, top
            if random(3) > 1 then
                kept = random(1, 52)
                top = kept - 1075
            else
                kept = 53
                top = ({ -1022, -1021, 0, 1023 })[random(4)]
            end
            local mantissa = "1" .. bits(kept - 1) .. rest()
            local lowest = top - #mantissa + 1
            mantissa = rep("0", (4 - #mantissa % 4) % 4 + 4 * random(0, 1)) .. mantissa
            local digits = mantissa:gsub("....", function(b) return format("%x", tonumber(b, 2)) end)
            local point = random(0, #digits)
            numerals[i] = "0x" .. digits:sub(1, point) .. "." .. digits:sub(point + 1) .. "p" ..
                          lowest + 4 * (#digits - point)
        end
        hexNumerals, hexText = numerals, "n = { " .. concat(numerals, ", ") .. " }"
    )lua");
    const std::string text = eval("hexText").toString().bytes();
    run("fromLoader = {} local chunk = assert(loadstring(hexText)) setfenv(chunk, fromLoader) chunk() "
        "hexText = nil");
    const auto compare = [&](const char* locale) {
        ASSERT_TRUE(read(text)) << locale << ": " << m_error;
        m_out.pushOnto(L());
        lua_setglobal(L(), "fromReader");
        // The first numeral read otherwise, with both readings.
        const char* const firstDiffering = R"lua((function()
            for i, numeral in ipairs(hexNumerals) do
                local loaded, read = fromLoader.n[i], fromReader.n[i]
                if not same(loaded, read) then
                    return string.format("%s: loaded %a, read %a", numeral, loaded, read)
                end
            end
            return ""
        end)())lua";
        EXPECT_EQ(eval(firstDiffering).toString(), utf8string()) << locale;
        run("fromReader = nil");
    };
    ASSERT_EQ(eval("#hexNumerals").toNumber(), 3000);
    compare("C locale");
    {
        DecimalCommaLocale comma;
        ASSERT_TRUE(comma.active()) << "no locale with a decimal comma: install Debian's package \"locales\"";
        compare("decimal-comma locale");
    }
    run("fromLoader, hexNumerals, same, distinct = nil");
}

// The saver's text for many generated tables (every byte in strings and keys, the numbers at
// the edges of the format, nesting to the bound) reads as the interpreter's own loader reads it.
TEST_F(LiteralChunkTest, WhatTheSaverWritesReadsAsTheInterpreterLoadsIt)
{
    ASSERT_EQ(luaL_dofile(L(), OVRA_SOURCE_DIR "/data/engine/serialize.lua"), 0) << lua_tostring(L(), -1);
    run(kComparison);
    run(R"lua(
        local random, char, huge = math.random, string.char, math.huge
        local edges = { 0/0, huge, -huge, 1e308, -1e308, 5e-324, -5e-324, 0, -0, 1, -1, 2^53, 2^53 + 1,
                        0.1, 1/3, 123456789012345678, 1e-300 }
        local function text()
            local bytes = {}
            for i = 1, random(0, 12) do bytes[i] = char(random(0, 255)) end
            return table.concat(bytes)
        end
        local function number()
            local pick = random(3)
            if pick == 1 then return edges[random(#edges)] end
            if pick == 2 then return random(-1000, 1000) end
            return (random() - 0.5) * 10 ^ random(-30, 30)
        end
        local function key()
            local pick = random(4)
            if pick == 1 then return text() end
            if pick == 2 then
                local n = number()
                return n == n and n or 7
            end
            if pick == 3 then return random(2) == 1 end
            return ({ "name", "_x", "end", "goto", "a b", "1a" })[random(6)]
        end
        local function make(depth, maxDepth)
            local t = {}
            for i = 1, random(0, 3) do t[i] = random(2) == 1 and text() or number() end
            for _ = 1, random(0, 5) do
                local pick = random(4)
                local value
                if pick == 1 and depth < maxDepth then value = make(depth + 1, maxDepth)
                elseif pick == 2 then value = text()
                elseif pick == 3 then value = number()
                else value = random(2) == 1 end
                t[key()] = value
            end
            return t
        end
        local function chain(levels)
            local top = { v = 1 }
            local at = top
            for _ = 2, levels do at.next = { v = 1 } at = at.next end
            return top
        end
        math.randomseed(148)
        savedTexts = {}
        for i = 1, 400 do
            local t = i == 1 and chain(100) or make(1, i % 10 == 0 and 100 or 4)
            savedTexts[i] = serializeTable("saved", t, nil, i % 3)[1]
        end
    )lua");
    const int count = static_cast<int>(eval("#savedTexts").toNumber());
    ASSERT_EQ(count, 400);
    for (int i = 1; i <= count; ++i) {
        const std::string text = eval(("savedTexts[" + std::to_string(i) + "]").c_str()).toString().bytes();
        ASSERT_TRUE(read(text)) << text << ": " << m_error;
        m_out.pushOnto(L());
        lua_setglobal(L(), "fromReader");
        lua_pushlstring(L(), text.data(), text.size());
        lua_setglobal(L(), "text");
        run("local chunk = assert(loadstring(text)) local env = {} setfenv(chunk, env) chunk() fromLoader = "
            "env");
        EXPECT_TRUE(eval("same(fromLoader, fromReader) and distinct(fromReader)").toBool()) << text;
        run("fromReader, fromLoader, text = nil");
    }
    run("savedTexts, same, distinct, serializeTable = nil");
}

// The text cannot say that two places hold one table, so none of them do, empty ones included,
// and nothing of a return is kept.
TEST_F(LiteralChunkTest, EveryTableOfTheTextIsATableOfItsOwn)
{
    ASSERT_TRUE(read("a = {} b = {} t = { {}, {}, k = {}, [{}] = {} } c = {}\nreturn a, b, {}")) << m_error;
    run(kComparison);
    EXPECT_TRUE(holds("distinct(g) and g.a ~= g.b and g.t[1] ~= g.t[2] and g.t.k ~= g.a and g.c ~= g.t.k"));
    EXPECT_TRUE(holds("next(g.a) == nil and next(g.t[1]) == nil and (function() for k, v in pairs(g.t) do "
                      "if type(k) == 'table' then return next(k) == nil and next(v) == nil and k ~= v end end "
                      "end)()"));
    EXPECT_TRUE(holds("(function() local n = 0 for _ in pairs(g) do n = n + 1 end return n end)() == 4"));
    // Filling one fills no other.
    EXPECT_TRUE(holds("(function() g.a.x = 1 g.t[1].x = 1 return g.b.x == nil and g.c.x == nil and "
                      "g.t[2].x == nil and g.t.k.x == nil end)()"));
    run("same, distinct = nil");
}

namespace {

// Chunks as a person may write them by hand, in every form of the lexicon (handTexts), and
// damaged ones (refusedTexts). LuaJIT's own forms (\x, \z, \u{}, hexadecimal fractions and
// signed binary exponents, names of bytes above ASCII, a byte-order mark, a "#" line, [[ in a
// long string, binary numerals) only where the interpreter is LuaJIT: Lua 5.1 reads them
// otherwise.
const char* const kHandWritten = R"lua(
    -- Branchy code run a few times: compiling it costs more than it saves.
    if jit then jit.off() end
    local random, char, concat, rep, format = math.random, string.char, table.concat, string.rep, string.format
    local luajit = jit ~= nil
    local function pick(list) return list[random(#list)] end
    local function chance(n) return random(n) == 1 end

    local lineEnds = { "\n", "\r\n", "\r", "\n\r" }
    local function newline() return pick(lineEnds) end
    local blanks = { " ", "\t", "\v", "\f", "  " }

    -- Bytes of one line, none of those excluded.
    local function bytes(excluded, most)
        local out = {}
        for i = 1, random(0, most or 6) do
            local c
            repeat c = char(random(0, 255))
            until c ~= "\n" and c ~= "\r" and not (excluded and excluded:find(c, 1, true))
            out[i] = c
        end
        return concat(out)
    end

    -- A long bracket of the level: line breaks of every kind inside, brackets of other levels.
    local function longBracket(level)
        local closer = "]" .. rep("=", level) .. "]"
        while true do
            local parts = {}
            for i = 1, random(0, 6) do
                local r = random(6)
                if r == 1 then parts[i] = newline()
                elseif r == 2 then
                    local other = random(0, 3)
                    parts[i] = "]" .. rep("=", other == level and level + 1 or other) .. "]"
                elseif r == 3 then parts[i] = "[" .. rep("=", random(0, 2)) .. "["
                else parts[i] = bytes() end
            end
            local body = concat(parts)
            if (body .. closer):find(closer, 1, true) == #body + 1 and
               (luajit or level > 0 or not body:find("[[", 1, true)) then
                return "[" .. rep("=", level) .. "[" .. body .. closer
            end
        end
    end

    -- White space and comments between two tokens.
    local function gap()
        local parts = { pick(blanks) }
        for _ = 1, random(0, 2) do
            local r = random(6)
            if r == 1 then parts[#parts + 1] = newline()
            elseif r == 2 then parts[#parts + 1] = "--" .. bytes("[") .. newline()
            elseif r == 3 then parts[#parts + 1] = "--[" .. rep("=", random(0, 2)) .. bytes("[") .. newline()
            elseif r == 4 then parts[#parts + 1] = "--" .. longBracket(random(0, 3))
            else parts[#parts + 1] = pick(blanks) end
            parts[#parts + 1] = pick(blanks)
        end
        return concat(parts)
    end

    local simpleEscapes = { "a", "b", "f", "n", "r", "t", "v", "\\", '"', "'" }
    local spaces = { " ", "\t", "\v", "\f", "\n", "\r", "\r\n" }
    local codeEdges = { 0, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x10FFFF }
    local function codePoint()
        local r = random(5)
        if r == 1 then return pick(codeEdges) end
        if r == 2 then return random(0, 0x7F) end
        if r == 3 then return random(0x80, 0x7FF) end
        if r == 4 then local c = random(0x800, 0xF7FF) return c >= 0xD800 and c + 0x800 or c end
        return random(0x10000, 0x10FFFF)
    end
    local function shortString()
        local quote = chance(2) and '"' or "'"
        local parts, shortDecimal = {}, {}
        for i = 1, random(0, 8) do
            local r = random(luajit and 9 or 6)
            if r <= 2 then parts[i] = bytes(quote .. "\\")
            elseif r == 3 then parts[i] = "\\" .. pick(simpleEscapes)
            elseif r == 4 then
                local v = random(0, 255)
                parts[i] = "\\" .. (chance(2) and format("%03d", v) or v)
                shortDecimal[i] = v
            elseif r == 5 then parts[i] = "\\" .. newline()
            elseif r == 6 then parts[i] = "\\" .. pick(simpleEscapes) .. bytes(quote .. "\\", 2)
            elseif r == 7 then parts[i] = "\\x" .. format(pick({ "%02x", "%02X" }), random(0, 255))
            elseif r == 8 then
                local skipped = {}
                for j = 1, random(0, 3) do skipped[j] = pick(spaces) end
                parts[i] = "\\z" .. concat(skipped)
            else
                parts[i] = "\\u{" .. rep("0", random(0, 2)) .. format(pick({ "%x", "%X" }), codePoint()) .. "}"
            end
        end
        -- An escape of fewer than three digits before a digit would take the digit.
        for i, v in pairs(shortDecimal) do
            if parts[i + 1] and parts[i + 1]:find("^%d") then parts[i] = format("\\%03d", v) end
        end
        return quote .. concat(parts) .. quote
    end

    local function digits(most, hex)
        local out = {}
        for i = 1, random(most > 0 and 1 or 0, math.max(most, 1)) do
            out[i] = hex and format(pick({ "%x", "%X" }), random(0, 15)) or char(48 + random(0, 9))
        end
        return concat(out)
    end
    local function exponent(required, letters)
        if not required and chance(2) then return "" end
        return pick(letters or { "e", "E" }) .. pick({ "", "+", "-" }) .. digits(3)
    end
    local specials = { "0/0", "0.0/0", "0x0/0e0", "0", "0.0", "1e999", "1e-400", "4.9e-324", "5e-324",
                       "2.2250738585072014e-308", "2.2250738585072009e-308", "1.7976931348623157e308",
                       "1.7976931348623158e308", "9007199254740993", "0.1", "123456789012345678" }
    local function numeral()
        local r = random(luajit and 10 or 7)
        if r == 1 then return digits(20) end
        if r == 2 then
            local whole, fraction = digits(10), digits(10)
            if chance(3) then whole = "" elseif chance(3) then fraction = "" end
            if whole == "" and fraction == "" then fraction = "5" end
            return whole .. "." .. fraction .. exponent(false)
        end
        if r == 3 then return digits(5) .. exponent(true) end
        if r == 4 then return pick({ "0x", "0X" }) .. digits(18, true) end
        if r == 5 then
            local special = pick(specials)
            return (special:gsub("/", function() return gap() .. "/" .. gap() end))
        end
        if r == 6 then return digits(3) .. "." .. digits(3) end
        -- Hexadecimal with a binary exponent: unsigned after whole digits in Lua 5.1 too.
        if r == 7 then return "0x" .. digits(6, true) .. pick({ "p", "P" }) .. digits(3) end
        if r == 8 then
            local whole, fraction = digits(8, true), digits(8, true)
            if chance(3) then whole = "" elseif chance(3) then fraction = "" end
            if whole == "" and fraction == "" then whole = "1" end
            return pick({ "0x", "0X" }) .. whole .. "." .. fraction .. exponent(false, { "p", "P" })
        end
        if r == 9 then return "0x" .. digits(4, true) .. exponent(true, { "p", "P" }) end
        local binary = { "1" }
        for i = 2, random(1, 64) do binary[i] = random(0, 1) end
        return pick({ "0b", "0B" }) .. rep("0", random(0, 3)) .. concat(binary)
    end
    local function number()
        return (chance(4) and "-" .. gap() or "") .. numeral()
    end

    local keywords = {}
    for word in ("and break do else elseif end false for function if in local nil not or repeat " ..
                 "return then true until while"):gmatch("%a+") do keywords[word] = true end
    local nameStart = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_"
    local function nameByte(first)
        if luajit and chance(6) then return char(random(0x80, 0xFF)) end
        local from = first and nameStart or nameStart .. "0123456789"
        local at = random(#from)
        return from:sub(at, at)
    end
    local function name()
        if chance(6) then return "goto" end
        local out = { nameByte(true) }
        for i = 2, random(1, 8) do out[i] = nameByte(false) end
        local word = concat(out)
        return keywords[word] and "_" .. word or word
    end

    local value
    local function key()
        local r = random(4)
        if r == 1 then return shortString() end
        if r == 2 then return longBracket(random(0, 3)) end
        if r == 3 then return number() end
        return pick({ "true", "false" })
    end
    local function constructor(depth)
        local fields, used, listed = {}, {}, 0
        for _ = 1, chance(20) and random(50, 120) or random(0, 6) do
            local r = random(4)
            if r <= 2 then
                listed = listed + 1
                fields[#fields + 1] = value(depth)
            elseif r == 3 then
                local k = name()
                if not used[k] then
                    used[k] = true
                    fields[#fields + 1] = k .. gap() .. "=" .. gap() .. value(depth)
                end
            else
                local k = key()
                local v = assert(loadstring("return " .. k))()
                -- Not a key given twice: which of the two stays is the interpreter's choice.
                local list = type(v) == "number" and v == math.floor(v) and v >= 1 and v <= 200
                if v == v and not used[v] and not list then
                    used[v] = true
                    fields[#fields + 1] = "[" .. gap() .. k .. gap() .. "]" .. gap() .. "=" .. gap() .. value(depth)
                end
            end
        end
        local parts = { "{" }
        for i, field in ipairs(fields) do
            parts[#parts + 1] = gap() .. field
            if i < #fields or chance(3) then parts[#parts + 1] = gap() .. pick({ ",", ";" }) end
        end
        parts[#parts + 1] = gap() .. "}"
        return concat(parts)
    end
    value = function(depth)
        local r = random(depth < 4 and 8 or 6)
        if r == 1 then return pick({ "nil", "true", "false" }) end
        if r <= 3 then return number() end
        if r == 4 then return longBracket(random(0, 3)) end
        if r <= 6 then return shortString() end
        return constructor(depth + 1)
    end

    local function chunk(noReturn)
        local parts = {}
        if luajit and chance(4) then parts[#parts + 1] = "\239\187\191" end
        if luajit and chance(4) then parts[#parts + 1] = "#" .. bytes() .. newline() end
        local assigned = {}
        for _ = 1, random(0, 4) do
            -- Now and then several names at once, with fewer or more values than names.
            local names, values = { name() }, { value(1) }
            if chance(4) then
                for i = 2, random(2, 4) do names[i] = name() end
                for i = 2, random(1, 5) do values[i] = value(1) end
            end
            local comma = function() return gap() .. "," .. gap() end
            parts[#parts + 1] = gap() .. concat(names, comma()) .. gap() .. "=" .. gap() .. concat(values, comma())
                .. (chance(3) and gap() .. ";" or "")
            -- Assigned from the last to the first: of a name given twice the first stays.
            for i = #names, 1, -1 do
                assigned[names[i]] = (values[i] ~= nil and values[i] ~= "nil") or nil
            end
        end
        if not noReturn and chance(3) then
            local names, values = {}, {}
            for n in pairs(assigned) do names[#names + 1] = n end
            for i = 1, random(0, 3) do
                values[i] = (#names > 0 and chance(2)) and pick(names) or value(1)
            end
            parts[#parts + 1] = gap() .. "return" .. (#values > 0 and gap() .. concat(values, gap() .. "," .. gap()) or "")
                .. (chance(2) and gap() .. ";" or "")
        end
        parts[#parts + 1] = chance(2) and gap() or ""
        return concat(parts)
    end

    -- Values no loader takes, each placed where a value stands; the last thing of its text, so
    -- no later bracket closes what it leaves open.
    local damaged = { '"\\256"', '"\\999"', "'a\\3000'", "[=[a]]b]==]", "[[a]=]", "[==[a]=]b]===]",
                      "{ [1] 2 }", '{ ["k"] "v" }', "{ [1] }", "{ [0/0] = 1 }", "{ [nil] = 1 }",
                      "0x1p", "0x1p+", "0x1P-", "0x1p-x", "1e", "1e+", "1E-", "1.2.3", "3x", "0x", "1..2",
                      "0xg", "0b", "0b12", "0b1.1", "0b1p1", "0b1" .. rep("0", 64), "'open", "{ 1, 2",
                      "{ a = }", "{ a = 1 b = 2 }", "{ 1 2 }" }
    if luajit then
        for _, form in ipairs({ '"\\u{110000}"', '"\\u{FFFFFFFFF}"', '"\\u{41"', '"\\u{}"', '"\\u41"',
                                '"\\u{D800}"', '"\\u{dfff}"', '"\\x4"', '"\\xg0"', '"\\q"', '"\\z\\q"',
                                "0x1.8p+-1", "0x1p1.5", "0x.p1", "0x1.p", "0x1p++1", "0x1.8p" }) do
            damaged[#damaged + 1] = form
        end
    end
    local function refused(form)
        local r = random(3)
        local before = chance(2) and chunk(true) .. " " or ""
        if r == 1 then return before .. "x" .. gap() .. "=" .. gap() .. form end
        if r == 2 then return before .. "t = {" .. gap() .. form end
        return before .. "t = { k" .. gap() .. "=" .. gap() .. form
    end

    math.randomseed(151)
    handTexts, refusedTexts = {}, {}
    for i = 1, 600 do handTexts[i] = chunk() end
    for i, form in ipairs(damaged) do
        for j = 1, 4 do refusedTexts[#refusedTexts + 1] = refused(form) end
    end
)lua";

} // namespace

// Hand-written data in every form the lexicon has (numerals, escapes, long brackets of several
// levels, comments between tokens, every convention of line break, a byte-order mark) reads as
// the interpreter's own loader reads it, whatever the program's locale, and what the loader
// refuses is refused.
TEST_F(LiteralChunkTest, HandWrittenDataReadsAsTheInterpreterLoadsIt)
{
    run(kComparison);
    run(kHandWritten);
    const auto texts = [&](const char* list) {
        std::vector<std::string> out;
        const int count = static_cast<int>(eval(("#" + std::string(list)).c_str()).toNumber());
        for (int i = 1; i <= count; ++i)
            out.push_back(
                eval((std::string(list) + "[" + std::to_string(i) + "]").c_str()).toString().bytes());
        return out;
    };
    const std::vector<std::string> written = texts("handTexts");
    const std::vector<std::string> damaged = texts("refusedTexts");
    run("handTexts, refusedTexts = nil");
    ASSERT_EQ(written.size(), 600u);

    // The loader's reading, run with globals of its own: that table as fromLoader, or false
    // where it refuses the text or running it fails (a key that is nil or NaN).
    const auto loaderTakes = [&](const std::string& text) {
        lua_pushlstring(L(), text.data(), text.size());
        lua_setglobal(L(), "text");
        run("local chunk = loadstring(text) fromLoader = false if chunk then local env = {} "
            "setfenv(chunk, env) if pcall(chunk) then fromLoader = env end end text = nil");
        return eval("fromLoader ~= false").toBool();
    };
    const auto compareAll = [&](const char* locale) {
        for (const std::string& text : written) {
            const bool taken = read(text);
            ASSERT_TRUE(loaderTakes(text)) << locale << ": " << ::testing::PrintToString(text);
            ASSERT_TRUE(taken) << locale << ": " << ::testing::PrintToString(text) << ": " << m_error;
            m_out.pushOnto(L());
            lua_setglobal(L(), "fromReader");
            EXPECT_TRUE(eval("same(fromLoader, fromReader) and distinct(fromReader)").toBool())
                << locale << ": " << ::testing::PrintToString(text);
            run("fromReader, fromLoader = nil");
        }
        for (const std::string& text : damaged) {
            EXPECT_FALSE(loaderTakes(text)) << locale << ": " << ::testing::PrintToString(text);
            EXPECT_FALSE(read(text)) << locale << ": " << ::testing::PrintToString(text);
            run("fromLoader = nil");
        }
    };
    compareAll("C locale");
    {
        DecimalCommaLocale comma;
        ASSERT_TRUE(comma.active()) << "no locale with a decimal comma: install Debian's package \"locales\"";
        compareAll("decimal-comma locale");
    }
    run("same, distinct = nil");
}
