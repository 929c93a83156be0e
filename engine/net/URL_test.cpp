// Tests of web addresses: parsing, building and the escaping of query parameters.
#include "net/URL.h"

#include "testing/LuaTesting.h"

#include <gtest/gtest.h>

namespace Ovra {
namespace {

using Testing::LuaFixture;

class URLTest : public LuaFixture
{};

TEST_F(URLTest, ParsesSchemeHostPortAndPath)
{
    struct Case
    {
        const char* text;
        const char* scheme;
        const char* host;
        int port;
        const char* path;
        const char* built;
    };
    const Case cases[] = {
        {"a://h:81/p/q?x=1", "a://", "h", 81, "p/q?x=1", "a://h:81/p/q?x=1"},
        {"h/p", "", "h", 0, "p", "http://h/p"},
        {"https://example.org", "https://", "example.org", 0, "", "https://example.org/"},
        {"file:///etc/passwd", "file:///", "etc", 0, "passwd", "file:///etc/passwd"},
        {"http://h:0/p", "http://", "h", 0, "p", "http://h/p"},
        {"http://h:-8/p", "http://", "h", -8, "p", "http://h/p"},
        {"http://h/p:9", "http://", "h", 0, "p:9", "http://h/p:9"},
        {"h:8080", "", "h", 8080, "", "http://h:8080/"},
        {"", "", "", 0, "", "http:///"},
        {"http://", "http://", "", 0, "", "http:///"},
    };
    for (const Case& c : cases) {
        URL url(c.text, m_state.get());
        EXPECT_EQ(url.getScheme(), c.scheme) << c.text;
        EXPECT_EQ(url.getHost(), c.host) << c.text;
        EXPECT_EQ(url.getPort(), c.port) << c.text;
        EXPECT_EQ(url.getPath(), c.path) << c.text;
        EXPECT_EQ(url.toString(), c.built) << c.text;
    }
}

TEST_F(URLTest, EscapesEverythingButLettersDigitsAndTheKeptMarks)
{
    struct Case
    {
        const char* text;
        const char* escaped;
    };
    const Case cases[] = {
        {"a b&c", "a%20b%26c"},
        {"\xC3\xA9", "%E9"},                  // U+00E9 is one byte
        {"\xE2\x82\xAC", "%E2%82%AC"},        // U+20AC: its UTF-8 bytes, not the low byte
        {"\xF0\x9F\x98\x80", "%F0%9F%98%80"}, // outside the basic plane
        {"\xC4\x80", "%C4%80"},               // U+0100, the first code point above 255
        {"k=v%", "k%3Dv%25"},
        {"1+1", "1%2B1"},
        {"a#b", "a%23b"}, // would start a fragment
        {"_.,-~$!|(){}[]<>*^;:'\"", "_.,-~$!|(){}[]<>*^;:'\""},
        {"/?\\\n", "%2F%3F%5C%0A"},
        {"\xFF\x41", "%FFA"}, // a byte that starts nothing stays one byte
        {"\xC3", "%C3"},      // a sequence cut off at the end
    };
    for (const Case& c : cases)
        EXPECT_EQ(URL::escape(c.text), c.escaped) << c.text;
}

TEST_F(URLTest, BuildsTheQueryFromEscapedParameters)
{
    URL url("https://share.example.org/post", m_state.get());
    EXPECT_TRUE(url.getParameters().isNil()) << "no table before the first parameter";
    url.setParameter("text", "a b&c=d");
    EXPECT_EQ(url.toString(), "https://share.example.org/post?text=a%20b%26c%3Dd");

    url.setParameter("n", LuaVar::fromInt(m_state.get(), 12));
    url.setParameter("flag", LuaVar::newTable(m_state.get()));
    // Lua's traversal order decides the order of the entries; each must appear whole.
    const std::string built = url.toString().bytes();
    EXPECT_EQ(built.rfind("https://share.example.org/post?", 0), 0u) << built;
    const std::string query = built.substr(built.find('?') + 1);
    for (const char* entry : {"text=a%20b%26c%3Dd", "n=12", "flag="})
        EXPECT_NE(("&" + query + "&").find(std::string("&") + entry + "&"), std::string::npos) << built;
    EXPECT_EQ(std::count(query.begin(), query.end(), '&'), 2) << built;
}

TEST_F(URLTest, ParametersKeepTheOrderTheyWereFirstSet)
{
    URL url("http://h/p", m_state.get());
    for (const char* key : {"ac", "id", "g", "game", "partner", "mobredir"})
        url.setParameter(key, "x");
    // Setting one again replaces its value in its place.
    url.setParameter("id", "y");
    EXPECT_EQ(url.toString(), "http://h/p?ac=x&id=y&g=x&game=x&partner=x&mobredir=x");
}

TEST_F(URLTest, AKeyIsEscapedLikeAValue)
{
    URL url("h/p", m_state.get());
    url.setParameter("a&b", "1");
    EXPECT_EQ(url.toString(), "http://h/p?a%26b=1");
}

TEST(URLWithoutLua, ParametersNeedALuaState)
{
    URL url("h/p");
    url.setParameter("k", "v");
    EXPECT_EQ(url.toString(), "http://h/p");
}

} // namespace
} // namespace Ovra
