// Tests of the engine script serializeToJSON: its output is read back by a strict JSON
// reader written here, so every text it makes is checked to be valid JSON.
#include "net/DataUploader.h"

#include "testing/LuaTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Ovra {
namespace {

// A JSON value as the reader sees it; an object's members keep their order.
struct JsonMember;
struct Json
{
    // Kind tells which of the fields below holds the value; the others keep their defaults.
    // Starting at Null means a Json nobody filled reads as null.
    enum Kind
    {
        Null,
        Bool,
        Number,
        String,
        Array,
        Object
    } kind = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    // A vector may be declared here while JsonMember is still incomplete. JsonMember holds a Json
    // by value, so it has to be defined after this struct, and at() after both.
    std::vector<JsonMember> members;

    const Json& at(const std::string& key) const;
};
struct JsonMember
{
    std::string first;
    Json second;
};

// Searches in text order, so with duplicate keys the first one wins.
const Json& Json::at(const std::string& key) const
{
    for (const auto& member : members)
        if (member.first == key)
            return member.second;
    // One shared Null value stands in for an absent key, so the returned reference stays valid. By
    // kind alone, a caller can't tell a missing key from a member that is null.
    static const Json missing;
    return missing;
}

// RFC 8259 without leniency: no trailing commas, no leading zeros, no raw control
// characters in strings, only the defined escapes, surrogates in pairs, nothing after the value.
class StrictJsonReader
{
public:
    // Keeps a reference and no copy: the text has to outlive the reader.
    explicit StrictJsonReader(const std::string& text) : m_text(text) {}

    bool read(Json& out)
    {
        skipSpace();
        if (!value(out, 0))
            return false;
        skipSpace();
        // Whatever is left after the value makes the text invalid: "[1] 2" stops at the 2 and is
        // refused.
        return m_at == m_text.size();
    }

private:
    // Picks the rule by the first character, leaving m_at just past the value on success. On
    // failure m_at and out are left half-way, so a caller has to give up at the first false.
    bool value(Json& out, int depth)
    {
        // Bounds the recursion: the outermost value has depth 0, so a value nested 65 deep is
        // refused. The end check also catches texts that stop where a value is due, such as "" or
        // "[1,".
        if (depth > 64 || m_at >= m_text.size())
            return false;
        const char c = m_text[m_at];
        if (c == '{')
            return object(out, depth);
        if (c == '[')
            return array(out, depth);
        if (c == '"') {
            out.kind = Json::String;
            return string(out.text);
        }
        if (literal("true")) {
            out.kind = Json::Bool;
            out.boolean = true;
            return true;
        }
        // Neither false nor null sets its payload; both rely on out being a fresh Json.
        if (literal("false")) {
            out.kind = Json::Bool;
            return true;
        }
        if (literal("null"))
            return true;
        // Everything else has to be a number, so "NaN", "inf" and 'a' fail there for lack of a
        // digit.
        return number(out);
    }

    bool object(Json& out, int depth)
    {
        out.kind = Json::Object;
        ++m_at;
        skipSpace();
        // The empty object is settled before the loop. Inside it a key is required after each
        // comma, which is what refuses {"a":1,}.
        if (take('}'))
            return true;
        for (;;) {
            skipSpace();
            std::string key;
            // string() steps over the opening quote without looking at it, so the quote has to be
            // tested first.
            if (m_at >= m_text.size() || m_text[m_at] != '"' || !string(key))
                return false;
            skipSpace();
            if (!take(':'))
                return false;
            skipSpace();
            Json member;
            if (!value(member, depth + 1))
                return false;
            out.members.push_back({key, member});
            skipSpace();
            if (take('}'))
                return true;
            if (!take(','))
                return false;
        }
    }

    bool array(Json& out, int depth)
    {
        out.kind = Json::Array;
        ++m_at;
        skipSpace();
        // As with objects, only an empty array may close here. In "[1,]" the ']' after the comma
        // reaches value(), which finds no number in it.
        if (take(']'))
            return true;
        for (;;) {
            skipSpace();
            Json item;
            if (!value(item, depth + 1))
                return false;
            out.items.push_back(item);
            skipSpace();
            if (take(']'))
                return true;
            if (!take(','))
                return false;
        }
    }

    bool hex4(uint32_t& out)
    {
        if (m_at + 4 > m_text.size())
            return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_at++];
            // Each digit moves the earlier ones up four bits: "d83d" goes 0xD, 0xD8, 0xD83,
            // 0xD83D.
            out <<= 4;
            if (c >= '0' && c <= '9')
                out |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                out |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                out |= static_cast<uint32_t>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // Starts on the opening quote and ends just past the closing one; running out of text first is
    // a failure. Bytes from 0x80 up are copied unchecked, so this doesn't prove the text is valid
    // UTF-8.
    bool string(std::string& out)
    {
        ++m_at;
        while (m_at < m_text.size()) {
            const auto c = static_cast<unsigned char>(m_text[m_at++]);
            if (c == '"')
                return true;
            if (c < 0x20)
                return false;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (m_at >= m_text.size())
                return false;
            const char e = m_text[m_at++];
            const char* simple = std::strchr("\"\\/bfnrt", e);
            if (e != 'u') {
                // strchr also matches the terminator of its list, so a NUL byte after the
                // backslash would pass as a known escape without the second test.
                if (!simple || e == 0)
                    return false;
                out += "\"\\/\b\f\n\r\t"[simple - "\"\\/bfnrt"];
                continue;
            }
            uint32_t cp = 0;
            if (!hex4(cp))
                return false;
            // A low surrogate is legal only as the second half of a pair, which the branch below
            // consumes; met here it has no first half.
            if (cp >= 0xDC00 && cp <= 0xDFFF)
                return false;
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                uint32_t low = 0;
                if (!take('\\') || !take('u') || !hex4(low) || low < 0xDC00 || low > 0xDFFF)
                    return false;
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            out += utf8string::encodeCodePoint(cp).bytes();
        }
        return false;
    }

    bool number(Json& out)
    {
        const std::size_t start = m_at;
        // The minus is optional, so the result is ignored; a lone "-" then fails for want of a
        // digit.
        take('-');
        // A leading zero ends the integer part. "01" is therefore read as 0, and the 1 left over
        // makes read() refuse the text.
        if (take('0')) {
        } else if (m_at < m_text.size() && m_text[m_at] >= '1' && m_text[m_at] <= '9') {
            digits();
        } else {
            return false;
        }
        if (take('.') && !digits())
            return false;
        if (m_at < m_text.size() && (m_text[m_at] == 'e' || m_text[m_at] == 'E')) {
            ++m_at;
            // Takes at most one sign: '-' is tried only when there was no '+'.
            if (!take('+'))
                take('-');
            if (!digits())
                return false;
        }
        out.kind = Json::Number;
        out.number = std::strtod(m_text.substr(start, m_at - start).c_str(), nullptr);
        return true;
    }

    // Reports whether at least one digit was there, which is how "1." and "1e" are refused.
    bool digits()
    {
        const std::size_t start = m_at;
        while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
            ++m_at;
        return m_at > start;
    }
    bool literal(const char* word)
    {
        const std::size_t length = std::strlen(word);
        // compare() clips at the end of the text, so "tru" simply differs from "true". It needs
        // m_at within the text, which value() has checked.
        if (m_text.compare(m_at, length, word) != 0)
            return false;
        m_at += length;
        return true;
    }
    bool take(char c)
    {
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    void skipSpace()
    {
        // The test for 0 is needed because strchr finds the list's terminator too; without it a
        // NUL byte would count as space.
        while (m_at < m_text.size() && std::strchr(" \t\r\n", m_text[m_at]) && m_text[m_at] != 0)
            ++m_at;
    }

    const std::string& m_text;
    std::size_t m_at = 0;
};

bool parses(const std::string& text, Json& out)
{
    return StrictJsonReader(text).read(out);
}

class SerializeToJsonTest : public Testing::LuaFixture
{
protected:
    void SetUp() override
    {
        LuaFixture::SetUp();
        // luaL_dofile gives 0 when the script loaded and ran. A failed ASSERT in SetUp keeps the
        // test body from running without the script.
        ASSERT_EQ(luaL_dofile(L(), OVRA_SOURCE_DIR "/data/engine/json.lua"), 0);
    }

    // The JSON of a Lua expression, checked to parse.
    Json json(const char* expression, std::string* text = nullptr)
    {
        const std::string made = toJSON(eval(expression)).bytes();
        if (text)
            *text = made;
        Json value;
        // EXPECT and not ASSERT, since a fatal assertion can't be used in a function that returns
        // a value. After a failure the caller goes on with a partly filled Json.
        EXPECT_TRUE(parses(made, value)) << expression << " gave " << made;
        return value;
    }
};

TEST(StrictJsonReader, RefusesWhatJsonDoesNotAllow)
{
    Json value;
    for (const char* bad :
         {"",  "{",   "[1,]",   "{\"a\":1,}", "01",          "1.",          ".5",    "NaN",   "inf", "nan",
          "-", "'a'", "\"\t\"", "\"\\x41\"",  "\"\\ud800\"", "\"\\udc00\"", "{a:1}", "[1] 2", "tru", "1e"})
        EXPECT_FALSE(parses(bad, value)) << bad;
    for (const char* good : {"0", "-0.5e+3", "[]", "{}", "\"\\ud83d\\ude00\"", " [ 1 , {\"a\" : null} ] "})
        EXPECT_TRUE(parses(good, value)) << good;
}

TEST_F(SerializeToJsonTest, WritesTablesAsObjectsAndArraysInAFixedOrder)
{
    std::string text;
    const Json value = json("{ b = 2, a = { 1, 'two', true, false }, c = {}, [3] = 'x', [true] = 1 }", &text);
    // The exact text is compared because at() would not notice a changed order. The keys 3 and
    // true become strings, and the empty table is written as an object, not an array.
    EXPECT_EQ(text, "{\"3\":\"x\",\"a\":[1,\"two\",true,false],\"b\":2,\"c\":{},\"true\":1}");
    EXPECT_EQ(value.at("a").items.size(), 4u);

    json("{ [1] = 'a', [3] = 'c' }", &text);
    EXPECT_EQ(text, "{\"1\":\"a\",\"3\":\"c\"}") << "a table with holes is no array";
    // One named key is enough to turn a list into an object, with the position 1 as a string key.
    json("{ 'a', x = 1 }", &text);
    EXPECT_EQ(text, "{\"1\":\"a\",\"x\":1}");
}

TEST_F(SerializeToJsonTest, EscapesStringsSoAnyTextReadsBack)
{
    struct Case
    {
        // Lua source inside a C++ literal, so escapes are undone twice: '\\31' reaches Lua as \31,
        // a decimal escape for byte 0x1F.
        const char* lua;
        // A std::string can hold the NUL of one case, which is built with its length of 12 because
        // a plain literal would be cut at the NUL.
        std::string expected;
    };
    const Case cases[] = {
        {"'say \"hi\"\\\\'", "say \"hi\"\\"},
        {"'line\\nnext\\ttab\\r\\b\\f'", "line\nnext\ttab\r\b\f"},
        {"'\\1\\31\\127'", std::string("\x01\x1F\x7F")},
        {"'caf\\195\\169 \\226\\130\\172 \\240\\159\\152\\128'", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"'bad \\255 and \\195'", "bad \xEF\xBF\xBD and \xEF\xBF\xBD"},
        {"'nul \\0 inside'", std::string("nul \0 inside", 12)},
        {"'</script>&='", "</script>&="},
    };
    for (const Case& c : cases) {
        std::string text;
        const Json value = json(c.lua, &text);
        EXPECT_EQ(value.kind, Json::String) << c.lua;
        EXPECT_EQ(value.text, c.expected) << c.lua;
        // The text itself has to be printable ASCII, so control bytes, 0x7F and everything beyond
        // ASCII must have been written as escapes.
        for (char byte : text)
            EXPECT_TRUE(static_cast<unsigned char>(byte) >= 0x20 && static_cast<unsigned char>(byte) < 0x7F)
                << c.lua << " gave " << text;
    }
}

TEST_F(SerializeToJsonTest, NumbersReadBackAndNonFiniteOnesAreNull)
{
    for (const char* lua : {"0", "-7", "3.25", "0.1", "1/3", "1e300", "-2^53", "2^60", "5e-324"}) {
        const Json value = json(lua);
        EXPECT_EQ(value.kind, Json::Number) << lua;
        // An exact comparison of doubles: 1/3 comes back equal only if enough digits were written,
        // and 5e-324 is the smallest positive double.
        EXPECT_EQ(value.number, eval(lua).toNumber()) << lua;
    }
    std::string text;
    json("{ 1/0, -1/0, 0/0 }", &text);
    // A null keeps its place in the list, so the items after it don't shift.
    EXPECT_EQ(text, "[null,null,null]");
    const Json value = json("{ nan = 0/0 }");
    EXPECT_EQ(value.at("nan").kind, Json::Null);
}

TEST_F(SerializeToJsonTest, ValuesWithoutAJsonFormAreNull)
{
    std::string text;
    json("{ f = print, t = function() end }", &text);
    // The members stay, with null as their value, instead of being dropped.
    EXPECT_EQ(text, "{\"f\":null,\"t\":null}");
    json("nil", &text);
    EXPECT_EQ(text, "null");
}

TEST_F(SerializeToJsonTest, ATableThatContainsItselfIsAnError)
{
    run("loop = { name = 'x' } loop.self = loop");
    // pcall turns the script's error into a first result of false, so the error is observed here
    // without ending the test.
    EXPECT_FALSE(eval("pcall(serializeToJSON, loop)").toBool());
    // The same table twice, but not inside itself, is fine.
    run("shared = { 1 } twice = { a = shared, b = shared }");
    std::string text;
    json("twice", &text);
    EXPECT_EQ(text, "{\"a\":[1],\"b\":[1]}");
}

} // namespace
} // namespace Ovra
