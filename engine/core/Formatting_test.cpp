// Tests of number and text formatting, the localized symbols and integer parsing.
#include "core/Formatting.h"

#include "testing/DecimalCommaLocale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

using namespace Ovra;
using Ovra::Testing::DecimalCommaLocale;

namespace {

// Installs a text table for the localized symbols and removes it again.
class TextsFixture : public ::testing::Test
{
protected:
    // The text lookup is shared by the whole process, so a table left behind would change later
    // tests: StringToIntReadsDecimalAndHexadecimal reads "1,000" with the "," that applies only
    // while no texts are installed. TearDown also runs after a failed ASSERT, which returns early
    // from the test body.
    void TearDown() override { setTextLookup(nullptr); }

    void installTexts(std::map<std::string, std::string> texts)
    {
        // The lambda takes over the map by move, so the table lives as long as the installed hook
        // and not just for this call.
        setTextLookup([texts = std::move(texts)](const utf8string& key, utf8string& text) {
            auto it = texts.find(key.bytes());
            // Answering false leaves text untouched. The symbol getters turn that answer into "",
            // which differs from having no hook at all.
            if (it == texts.end())
                return false;
            text = it->second;
            return true;
        });
    }
};

// Three bytes in UTF-8, so the tests that use it also check that symbols are handled as whole
// strings and not as single characters.
const char* const kEnSpace = "\u2002";

} // namespace

TEST(Formatting, FormatStringHasNoLengthLimit)
{
    const std::string longText(5000, 'x');
    const utf8string text = formatString("[%s]%d", longText.c_str(), 7);
    EXPECT_EQ(text.bytes(), "[" + longText + "]7");
    EXPECT_EQ(text.cachedLength(), -1);
    // With the terminator, 255 characters fill a 256-byte buffer exactly and 256 overflow it by
    // one, so this pair catches an off-by-one at that size.
    EXPECT_EQ(formatString("%s", std::string(255, 'y').c_str()).byteLength(), 255);
    EXPECT_EQ(formatString("%s", std::string(256, 'y').c_str()).byteLength(), 256);
}

TEST(Formatting, SmallFormattersFollowTheirFormats)
{
    struct Case
    {
        utf8string actual;
        const char* expected;
    };
    // The width is a minimum, so 0xABCD keeps its four digits at width 2. "10" and "100" check
    // that trimming stops at the point and leaves the zeros of the whole part. 2.5 and 3.5 are
    // exact in binary and therefore real ties, which go to the even neighbour: "2" and "4".
    const Case cases[] = {
        {intToString(0), "0"},
        {intToString(-42), "-42"},
        {intToHexString(8, 255), "000000FF"},
        {intToHexString(0, 255), "FF"},
        {intToHexString(2, 0xABCDu), "ABCD"},
        {intToHexString(0, static_cast<uint32_t>(-1)), "FFFFFFFF"},
        {pointerToText(reinterpret_cast<const void*>(0x1234)), "0x00001234"},
        {doubleToString(true, 2.0, 2), "2"},
        {doubleToString(true, 10.0, 2), "10"},
        {doubleToString(false, 2.0, 2), "2.00"},
        {doubleToString(true, 2.5, 2), "2.5"},
        {doubleToString(true, 1.5, -1), "1.5"},
        {doubleToString(false, 1.5, -1), "1.500000"},
        {doubleToString(true, 100.0, -1), "100"},
        {doubleToString(true, 100.0, 0), "100"},
        {doubleToString(false, 2.5, 0), "2"},
        {doubleToString(false, 3.5, 0), "4"},
        {doubleToShortString(0.5), "0.5"},
        {doubleToShortString(1e20), "1e+20"},
        {codePointToString(0xE9), "\u00E9"},
        {codePointToString(0x1D11E), "\U0001D11E"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST(Formatting, DoubleToStringHasNoLengthLimit)
{
    const utf8string text = doubleToString(false, 1e300, -1);
    // 1e300 has 301 whole digits, and the point with the default six fraction digits adds 7.
    EXPECT_EQ(text.byteLength(), 301 + 7);
    // The digits after the leading 1 are not all zero because the nearest double to 1e300 is
    // written out exactly, not cut at 17 significant digits.
    EXPECT_TRUE(text.bytes().starts_with(
        "1000000000000000052504760255204420248704468581108159154915854115511802457988"));
}

TEST(Formatting, GroupDigitsInsertsTheSeparatorEveryThreeDigitsFromTheRight)
{
    struct Case
    {
        uint32_t n;
        const char* separator;
        const char* expected;
    };
    // 999 and 1000 lie on both sides of the first separator, and 123456 must not begin with one.
    // 4294967295 is the largest uint32_t. The separator may be empty or longer than one byte.
    const Case cases[] = {
        {0, ",", "0"},
        {999, ",", "999"},
        {1000, ",", "1,000"},
        {98765, ",", "98,765"},
        {123456, ",", "123,456"},
        {1234567, ".", "1.234.567"},
        {4294967295u, ",", "4,294,967,295"},
        {1234567, "", "1234567"},
        {1234567, "<>", "1<>234<>567"},
        {1234, kEnSpace, "1\u2002234"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(groupDigits(c.n, c.separator), c.expected) << c.n;
}

TEST(Formatting, FormatNumberGroupsRoundsAndCarries)
{
    struct Case
    {
        double value;
        int decimals;
        const char* expected;
    };
    // 1.999 at two decimals becomes 2.00, so the whole part cannot be cut off before rounding.
    // 16777217 is 2^24 + 1, the first whole number a float cannot hold, and 4294967296 is 2^32,
    // one more than groupDigits can take. A negative value that rounds to zero loses its sign:
    // -0.001 gives "0.00".
    const Case cases[] = {
        {98765.25, 2, "98,765.25"},
        {98765.25, 0, "98,765"},
        {12.5, -1, "12.500000"},
        {0.5, 1, "0.5"},
        {0.0, 2, "0.00"},
        {0.0, 0, "0"},
        // The rounding of the fraction carries into the whole part.
        {1.999, 2, "2.00"},
        {9.9999, 3, "10.000"},
        {999.996, 2, "1,000.00"},
        {999999.9, 0, "1,000,000"},
        {0.7, 0, "1"},
        // Amounts beyond a float's 24 bits, and beyond 32 bits, keep their units.
        {16777217.25, 2, "16,777,217.25"},
        {123456789.0, 0, "123,456,789"},
        {4294967296.0, 0, "4,294,967,296"},
        {1234567890123.5, 1, "1,234,567,890,123.5"},
        {-1234.5, 1, "-1,234.5"},
        {-0.001, 2, "0.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatNumber(c.value, c.decimals, ",", "."), c.expected) << c.value << " " << c.decimals;
}

TEST(Formatting, FormatNumberUsesTheGivenSymbols)
{
    EXPECT_EQ(formatNumber(1234567.891, 2, ".", ","), "1.234.567,89");
    // An empty fraction symbol does not drop the fraction: "1234567" and "89" simply run together.
    EXPECT_EQ(formatNumber(1234567.891, 2, "", ""), "123456789");
    EXPECT_EQ(formatNumber(1234.5, 1, kEnSpace, "\u00B7"), "1\u2002234\u00B75");
}

TEST(Formatting, FormatDurationDropsHoursWhenZeroAndPadsSeconds)
{
    struct Case
    {
        int64_t ms;
        const char* expected;
    };
    // Milliseconds are cut, not rounded, so 59999 stays at 0:59. Only the seconds are padded:
    // 3907000 ms is 1 h, 5 min and 7 s and gives "1:5:07". Hours run on past 24, and a negative
    // duration shows as zero.
    const Case cases[] = {
        {0, "0:00"},
        {999, "0:00"},
        {5000, "0:05"},
        {59999, "0:59"},
        {65000, "1:05"},
        {600000, "10:00"},
        {3600000 + 5 * 60000 + 7000, "1:5:07"},
        {25 * 3600000LL + 59 * 60000 + 59999, "25:59:59"},
        {-5000, "0:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatDuration(c.ms), c.expected) << c.ms;
}

TEST_F(TextsFixture, SymbolsFallBackWhenNoTextsAreInstalled)
{
    // The fallback symbols apply only without a hook, so the test stops here if an earlier one
    // left its table installed.
    ASSERT_FALSE(hasTextLookup());
    EXPECT_EQ(getNumberSymbol("CTEXT_DIGIT_GROUPING_SYMBOL"), ",");
    EXPECT_EQ(getFractionSymbol("CTEXT_FRACTION_SYMBOL"), ".");
    EXPECT_EQ(stringToInt("1,234,567"), 1234567);
}

TEST_F(TextsFixture, SymbolsComeFromTheTexts)
{
    // Point and comma are swapped against the fallback symbols, so a getter that ignored the table
    // would fail. The key "SPACE" shows that the en space depends on the text found and not on the
    // key.
    installTexts({{"CTEXT_DIGIT_GROUPING_SYMBOL", "."}, {"CTEXT_FRACTION_SYMBOL", ","}, {"SPACE", "_"}});
    ASSERT_TRUE(hasTextLookup());
    EXPECT_EQ(getNumberSymbol("CTEXT_DIGIT_GROUPING_SYMBOL"), ".");
    EXPECT_EQ(getFractionSymbol("CTEXT_FRACTION_SYMBOL"), ",");
    // "_" stands for the en space, and only for the grouping symbol.
    EXPECT_EQ(getNumberSymbol("SPACE"), kEnSpace);
    EXPECT_EQ(getFractionSymbol("SPACE"), "_");
    // A missing text gives the empty symbol once texts exist.
    EXPECT_EQ(getNumberSymbol("MISSING"), "");
    EXPECT_EQ(getFractionSymbol("MISSING"), "");
    EXPECT_EQ(stringToInt("1.234.567"), 1234567);
    // The comma is no longer the grouping symbol, so it ends the number after the 1.
    EXPECT_EQ(stringToInt("1,234"), 1);
}

TEST_F(TextsFixture, StringToIntDropsAnEnSpaceGroupingSymbol)
{
    // "_" is turned into U+2002 before it is used, so the en space in the input is what gets
    // removed.
    installTexts({{"CTEXT_DIGIT_GROUPING_SYMBOL", "_"}});
    EXPECT_EQ(stringToInt("12\u2002345"), 12345);
}

TEST_F(TextsFixture, StringToIntWithoutAGroupingSymbolReadsPlainDigits)
{
    // An empty table is not the same as no table: the hook exists but finds nothing, so the
    // grouping symbol is "" and not ",". Reading must cope with removing an empty symbol.
    installTexts({});
    EXPECT_EQ(stringToInt("1234"), 1234);
    EXPECT_EQ(stringToInt("1,234"), 1);
}

TEST(Formatting, StringToIntReadsDecimalAndHexadecimal)
{
    struct Case
    {
        const char* text;
        int expected;
    };
    // Hexadecimal text fills all 32 bits and is then taken as signed, so "#ffffffff" is -1, while
    // decimal text stops at the limits of int. A leading zero does not mean octal. The smallest
    // int is written as -2147483647 - 1 because 2147483648 does not fit an int.
    const Case cases[] = {
        {"42", 42},
        {"-42", -42},
        {"+7", 7},
        {"  12", 12},
        {"12abc", 12},
        {"007", 7},
        {"0", 0},
        {"1,000", 1000},
        {"#ff", 255},
        {"#FF00ff", 0xFF00FF},
        {"#ffffffff", -1},
        {"#80000000", static_cast<int>(0x80000000u)},
        {"0x1A", 26},
        {"0X1a", 26},
        {"0x7fffffff", 0x7FFFFFFF},
        {"2147483647", 2147483647},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
        // Failures give 0.
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"#", 0},
        {"#xyz", 0},
        {"0xg", 0},
        {"x12", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stringToInt(c.text), c.expected) << c.text;
}

TEST(Formatting, ParseDoubleReadsALeadingNumber)
{
    EXPECT_EQ(parseDouble(""), 0.0);
    EXPECT_EQ(parseDouble("abc"), 0.0);
    EXPECT_EQ(parseDouble("1.5"), 1.5);
    // Leading blanks and an exponent are accepted, and reading stops at the x: -2.25 * 100 = -225.
    EXPECT_EQ(parseDouble(" -2.25e2x"), -225.0);
    // The point is the only decimal sign here, whatever the game's fraction symbol is, so the
    // comma ends the number.
    EXPECT_EQ(parseDouble("3,5"), 3.0);
}

TEST(Formatting, IgnoresTheProcessLocale)
{
    // Both results live outside the block, so they are compared after the comma locale object is
    // gone.
    utf8string text;
    double parsed = 0;
    {
        DecimalCommaLocale comma;
        ASSERT_TRUE(comma.active()) << "no locale with a decimal comma: install Debian's package \"locales\"";
        char printed[16];
        // Shows that the locale is really in force. Without this the test could pass under a
        // locale that writes a point anyway.
        std::snprintf(printed, sizeof printed, "%.1f", 1.5);
        ASSERT_STREQ(printed, "1,5") << "the C library itself now writes a comma";
        text = doubleToString(false, 1.5, 2);
        parsed = parseDouble("2.75");
    }
    EXPECT_EQ(text, "1.50");
    EXPECT_EQ(parsed, 2.75);
}

TEST(Formatting, ClassifiesBreakingSpacesAndDashes)
{
    // U+00A0 and U+202F are no-break spaces in Unicode, yet they count as breaking here.
    for (uint32_t cp : {0x20u, 0xA0u, 0x2000u, 0x2005u, 0x200Bu, 0x202Fu, 0x205Fu, 0x3000u})
        EXPECT_TRUE(isBreakingSpace(cp)) << std::hex << cp;
    // U+1FFF and U+200C lie just outside the run from U+2000 to U+200B. Tab and line feed do not
    // count as breaking spaces either.
    for (uint32_t cp : {0x09u, 0x0Au, 0x1Fu, 0x21u, 0x1FFFu, 0x200Cu, 0x2060u, 0xFEFFu})
        EXPECT_FALSE(isBreakingSpace(cp)) << std::hex << cp;
    for (uint32_t cp : {0x2Du, 0x58Au, 0x5BEu, 0x1806u, 0x2010u, 0x2015u, 0x2E17u, 0x2E1Au, 0x301Cu, 0x3030u,
                        0x30A0u, 0xFE31u, 0xFE32u, 0xFE58u, 0xFE63u, 0xFF0Du})
        EXPECT_TRUE(isDash(cp)) << std::hex << cp;
    // Several of these are direct neighbours of accepted dashes, such as U+200F before U+2010 and
    // U+2016 after U+2015. The minus sign U+2212 and the underscore are not dashes.
    for (uint32_t cp : {0x2Bu, 0x5Fu, 0x200Fu, 0x2016u, 0x2212u, 0xFE30u, 0xFF0Eu})
        EXPECT_FALSE(isDash(cp)) << std::hex << cp;
}
