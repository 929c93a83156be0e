// Tests of the saved-field readers: how stored values read in the log, and a flood of damaged
// values logged only in part.
#include "files/SavedFields.h"

#include "testing/SavedDataTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace Ovra {
namespace {

class SavedFieldsTest : public testing::SavedDataFixture
{};

TEST_F(SavedFieldsTest, StoredValuesReadInTheLogAsWritten)
{
    struct Case
    {
        const char* stored;
        const char* shown;
    };
    // Strings are quoted, with inner quotes escaped and a newline shown as \10. The 39 x's plus a
    // two-byte character make 41 bytes: a cut at 40 would split that character, so it goes whole
    // and 39 x's remain.
    const Case cases[] = {
        {"5", "5"},
        {"10", "10"},
        {"-200", "-200"},
        {"1e9", "1e+09"},
        {"0.1", "0.1"},
        {"-1e18", "-1e+18"},
        {"2^31", "2147483648"},
        {"1/0", "inf"},
        {"-1/0", "-inf"},
        {"0/0", "nan"},
        {"'a\"b\\n'", "\"a\\\"b\\10\""},
        {"string.rep('x', 50)", "\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\""},
        {"string.rep('x', 39) .. '\\195\\169'", "\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\""},
        {"true", "true"},
        {"{}", "a table"},
    };
    // The stored expression is printed on failure, since all cases share this one check.
    for (const Case& c : cases)
        EXPECT_EQ(describeStoredValue(eval(c.stored)), c.shown) << c.stored;
}

TEST_F(SavedFieldsTest, AFloodOfDamagedValuesIsCountedButLoggedOnlyInPart)
{
    SavedFields fields("record");
    m_log.clear();
    // Numbers stand where texts are expected, so each of the 100 entries counts as not used as
    // stored.
    fields.readTexts(eval("(function() local t = {} for i = 1, 100 do t[i] = i end return {list = t} end)()"),
                     "list", [](const utf8string&) {});
    EXPECT_EQ(fields.getFields().size(), 100u);
    // Each message accounts for two newlines in the log; the one beyond kMaxLogged is the closing
    // line that says more are not listed.
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), '\n'), 2 * static_cast<long>(SavedFields::kMaxLogged + 1))
        << m_log;
    EXPECT_NE(m_log.find("record: list[1] = 1 is no text; \"1\" is used"), std::string::npos) << m_log;
    EXPECT_NE(m_log.find("record: more fields not used as stored are not listed"), std::string::npos) << m_log;
    // rfind from position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(fields.summary().bytes().rfind("100 field(s) not used as stored (list[", 0), 0u);
    EXPECT_NE(fields.summary().bytes().find(", ...)"), std::string::npos);
}

} // namespace
} // namespace Ovra
