// Saved chunks read as table literals: what is taken, what is refused and why, and that the
// tables the saver writes read back as the interpreter's own loader reads them.
#include "lua/data/LiteralChunk.h"

#include "testing/DecimalCommaLocale.h"
#include "testing/LiteralChunkTesting.h"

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

bool stopNow()
{
    return true;
}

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
        {"playerManager = { 1 [[a\nb]] }",
         "players.dat:2: '}' expected (to close '{' at line 1) near '[[a\\10b]]'"},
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

// Damage is said as the interpreter's own loader says it, word for word and at its line: the
// line where the token met ends (a long string spans lines), naming the line of the '{' a
// missing '}' should close when that is another. Only the bytes of the token that are no
// printable ASCII are shown as escapes.
TEST_F(LiteralChunkTest, DamageIsSaidAsTheLoaderSaysIt)
{
    const char* const texts[] = {
        "playerManager = { 1 [[a\nb]] }",
        "t = {\n1 [[a\n\nb]] }",
        "t = { 1\n2 }",
        "t = {\n1 --[[\n]] 2 }",
        "t = { a = { 1 [=[x\n]=] } }",
        "t = { [1] [[a\nb]] }",
        "t = { [1 [[a\nb]] ] = 2 }",
        "a, b = 1 [[x\ny]]",
        "t = 1 return 2 [[a\nb]]",
        "t = [[a\nb",
    };
    const auto escaped = [](const std::string& message) {
        std::string shown;
        for (const char c : message)
            shown += c >= 0x20 && c < 0x7F ? std::string(1, c)
                                           : "\\" + std::to_string(static_cast<unsigned char>(c));
        return shown;
    };
    for (const std::string text : texts) {
        ASSERT_NE(luaL_loadbuffer(L(), text.data(), text.size(), "=players.dat"), 0) << text;
        const std::string loader = escaped(lua_tostring(L(), -1));
        lua_pop(L(), 1);
        EXPECT_FALSE(read(text)) << text;
        EXPECT_EQ(m_error.bytes(), loader) << text;
    }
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

// The saver's text for many generated tables (every byte in strings and keys, the numbers at
// the edges of the format, nesting to the bound) reads as the interpreter's own loader reads it.
TEST_F(LiteralChunkTest, WhatTheSaverWritesReadsAsTheInterpreterLoadsIt)
{
    ASSERT_EQ(luaL_dofile(L(), OVRA_SOURCE_DIR "/data/engine/serialize.lua"), 0) << lua_tostring(L(), -1);
    run(kLiteralComparison);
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
    run(kLiteralComparison);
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
    run(kLiteralComparison);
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
