// Tests of qvf.toNumberString as scripts call it.
#include "lua/FormattingLua.h"

#include "core/Formatting.h"
#include "testing/LuaTesting.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace Ovra {
namespace {

// Puts the native into the fixture's engine table, evaluates calls written as Lua source and
// compares the strings they return. Each test installs its symbols first, through a text lookup
// that isn't part of the Lua state, so tear-down clears it separately. With no lookup set, a comma
// groups the digits and a point starts the fraction.
class ToNumberStringTest : public Testing::LuaFixture
{
protected:
    void SetUp() override
    {
        LuaFixture::SetUp();
        lua_State* L = this->L();
        m_state->getEngineTable().push();
        lua_pushcfunction(L, luaToNumberString);
        lua_setfield(L, -2, "toNumberString");
        lua_pop(L, 1);
    }
    void TearDown() override
    {
        setTextLookup(nullptr);
        LuaFixture::TearDown();
    }

    void installSymbols(const char* grouping, const char* fraction)
    {
        std::map<std::string, std::string> texts{{"CTEXT_DIGIT_GROUPING_SYMBOL", grouping},
                                                 {"CTEXT_FRACTION_SYMBOL", fraction}};
        // Captured by value: the lookup is called after this function has returned.
        setTextLookup([texts](const utf8string& key, utf8string& text) {
            auto it = texts.find(key.bytes());
            if (it == texts.end())
                return false;
            text = it->second;
            return true;
        });
    }

    std::string call(const char* arguments)
    {
        // Pasted in as source, so an empty text makes a call with no argument.
        const std::string expression = std::string("qvf.toNumberString(") + arguments + ")";
        const LuaVar result = eval(expression.c_str());
        EXPECT_TRUE(result.isString()) << arguments;
        return result.toString().bytes();
    }
};

TEST_F(ToNumberStringTest, ReadsANumberOrATable)
{
    installSymbols(",", ".");
    struct Case
    {
        const char* arguments;
        const char* expected;
    };
    // Decimals are truncated, so 2.9 gives two digits, and capped, so 1e9 gives 64. Strings such
    // as '12' don't count as numbers and leave 0 with six digits. 16777217 is 2^24 + 1, which a
    // float would turn into 16777216.
    const Case cases[] = {
        {"98765.25", "98,765.250000"},
        {"{98765.25, 2}", "98,765.25"},
        {"{98765.25, 0}", "98,765"},
        {"{v = 1234.5, precision = 1}", "1,234.5"},
        {"{1234.5, precision = 1}", "1,234.5"},
        {"{v = 1234.5}", "1,234.500000"},
        {"{1.999, 2}", "2.00"},
        {"{16777217, 0}", "16,777,217"},
        {"{123456789.75, 1}", "123,456,789.8"},
        {"{1.5, 2.9}", "1.50"},
        {"{1.5, 1e9}", "1.5000000000000000000000000000000000000000000000000000000000000000"},
        {"{}", "0.000000"},
        {"{'12', '2'}", "0.000000"},
        {"'12'", "0.000000"},
        {"", "0.000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(call(c.arguments), c.expected) << c.arguments;
}

TEST_F(ToNumberStringTest, UsesTheLocalizedSymbols)
{
    installSymbols("_", ",");
    EXPECT_EQ(call("{1234567.5, 1}"), "1\u2002234\u2002567,5");
    setTextLookup(nullptr);
    EXPECT_EQ(call("{1234567.5, 1}"), "1,234,567.5");
}

} // namespace
} // namespace Ovra
