// The lexer of saved chunks, token by token: names, keywords, symbols, numerals, strings with
// their escapes, long brackets and comments, and what it refuses, as the interpreter's lexer.
#include "lua/data/LiteralLexer.h"

#include "testing/DecimalCommaLocale.h"
#include "testing/LiteralChunkTesting.h"

#include <lua.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace Ovra;
using namespace Ovra::Testing;

namespace {

// The tokens of text, each as kind:what ("n:name", "k:return", "y:{", "s:bytes", "#:1.5"), then
// "error <what>" when the lexer stops on one, with the line of the last token.
std::string lexed(const std::string& text, int* lastLine = nullptr)
{
    literal::Lexer lexer(text);
    literal::Token token;
    std::string out;
    for (;;) {
        if (!lexer.next(token))
            return out + "error " + lexer.error();
        if (lastLine != nullptr)
            *lastLine = token.line;
        switch (token.kind) {
        case literal::TokenKind::EndOfText:
            return out + "end";
        case literal::TokenKind::Name:
            out += "n:" + std::string(token.source);
            break;
        case literal::TokenKind::Keyword:
            out += "k:" + std::string(token.source);
            break;
        case literal::TokenKind::Symbol:
            out += "y:" + std::string(token.source);
            break;
        case literal::TokenKind::String:
            out += "s:" + token.text;
            break;
        case literal::TokenKind::Number: {
            char number[32];
            std::snprintf(number, sizeof number, "%.17g", token.number);
            out += std::string("#:") + number;
            break;
        }
        }
        out += " ";
    }
}

} // namespace

// Each text cut into tokens as the interpreter cuts it; what it cannot take said as its parser
// says it, near the token read so far.
TEST(LiteralLexer, CutsTokensAsTheInterpreter)
{
    struct Case
    {
        const char* text;
        const char* tokens;
    };
    const Case cases[] = {
        {"a = 1", "n:a y:= #:1 end"},
        {"return goto _x9 \xC3\xA9", "k:return n:goto n:_x9 n:\xC3\xA9 end"},
        {"... .. . :: : == = ~= <= >= < > { } [ ] ;",
         "y:... y:.. y:. y::: y:: y:== y:= y:~= y:<= y:>= y:< y:> y:{ y:} y:[ y:] y:; end"},
        {"0x1F 1e2 .5 3. 0b101 0X1p-1 7E+1", "#:31 #:100 #:0.5 #:3 #:5 #:0.5 #:70 end"},
        {"'a\\tb' \"\\65\\x41\\u{41}\\z   \n B\"", "s:a\tb s:AAAB end"},
        {"[==[x]]==] [[\nab]]", "s:x] s:ab end"},
        {"--[[ a\n b ]] c -- d\n e", "n:c n:e end"},
        {"\xEF\xBB\xBF#!line\nf", "n:f end"},
        {"'abc", "error 1: unfinished string near '<eof>'"},
        {"'ab\ncd'", "error 1: unfinished string near ''ab'"},
        {"\"\\q\"", "error 1: invalid escape sequence near '\"\\q'"},
        {"\"\\300\"", "error 1: invalid escape sequence near '\"\\300'"},
        {"\"\\u{D800}\"", "error 1: invalid escape sequence near '\"\\u{D800}'"},
        {"0x", "error 1: malformed number near '0x'"},
        {"1e", "error 1: malformed number near '1e'"},
        {"0b102", "error 1: malformed number near '0b102'"},
        {"[=x", "error 1: invalid long string delimiter near '[='"},
        {"a --[[ open", "n:a error 1: unfinished long comment near '<eof>'"},
        {"[[ open\n", "error 2: unfinished long string near '<eof>'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lexed(c.text), c.tokens) << c.text;
    // A line break of any convention counts once; a "#!" line counts as a line.
    int line = 0;
    EXPECT_EQ(lexed("#!\na\r\nb\n\rc\rd", &line), "n:a n:b n:c n:d end");
    EXPECT_EQ(line, 5);
    // Numerals are read as C reads them, whatever the program's locale.
    DecimalCommaLocale comma;
    literal::Lexer lexer("1.25");
    literal::Token token;
    ASSERT_TRUE(lexer.next(token));
    EXPECT_EQ(token.number, 1.25);
}

// Every keyword and symbol of the lexer's table is cut as one token of its own, of the table's
// kind; the reserved words (goto among them) are told from names that only start like them.
TEST(LiteralLexer, EveryTokenOfTheTableIsCutAsItself)
{
    for (int i = 1; i <= static_cast<int>(literal::Tok::Dots); ++i) {
        const auto tok = static_cast<literal::Tok>(i);
        const literal::Spelling& known = literal::spelling(tok);
        // After a space: a "#" first would start a "#!" line.
        const std::string text = " " + std::string(known.text);
        literal::Lexer lexer(text);
        literal::Token token;
        ASSERT_TRUE(lexer.next(token)) << text;
        EXPECT_TRUE(token.is(tok)) << text;
        EXPECT_EQ(token.kind, known.kind) << text;
        EXPECT_EQ(token.source, known.text);
        ASSERT_TRUE(lexer.next(token)) << text;
        EXPECT_EQ(token.kind, literal::TokenKind::EndOfText) << text;
        EXPECT_EQ(isReservedWord(known.text), known.kind != literal::TokenKind::Symbol) << text;
    }
    for (const char* name : {"ends", "iff", "_and", "Nil", "gotos", "el", "functions"})
        EXPECT_FALSE(isReservedWord(name)) << name;
}

// The table holds the interpreter's own words and symbols, not a copy that may drift from them:
// each, written after a '.' where the interpreter's parser wants a field's name and nothing
// else, is refused there as the one token the table says (a reserved word whole, a symbol as all
// of its text: "..." is not ".." and a dot), and what the table reads as a name (goto, where
// LuaJIT reads one) is taken as a name. Lua 5.1 has no labels: its lexer cuts "::" as two
// colons (the reader refuses both as code).
TEST_F(LiteralChunkTest, TheTableOfTokensIsTheInterpretersOwn)
{
    const bool labels = eval("jit ~= nil").toBool();
    for (int i = 1; i <= static_cast<int>(literal::Tok::Dots); ++i) {
        const auto tok = static_cast<literal::Tok>(i);
        const literal::Spelling& known = literal::spelling(tok);
        const std::string chunk = "return x. " + std::string(known.text);
        const bool loaded = luaL_loadstring(L(), chunk.c_str()) == 0;
        const std::string error = loaded ? "" : lua_tostring(L(), -1);
        lua_pop(L(), 1);
        if (known.kind == literal::TokenKind::Name) {
            EXPECT_TRUE(loaded) << chunk << ": " << error;
            continue;
        }
        EXPECT_FALSE(loaded) << chunk << ": the interpreter takes it as a name";
        const std::string near =
            "near '" + std::string(tok == literal::Tok::Label && !labels ? ":" : known.text) + "'";
        EXPECT_TRUE(error.size() >= near.size() &&
                    error.compare(error.size() - near.size(), near.size(), near) == 0)
            << chunk << ": " << error;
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
    run(kLiteralComparison);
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
