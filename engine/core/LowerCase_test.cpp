// Tests of lower-casing through the generated Unicode table.
#include "core/LowerCase.h"

#include <gtest/gtest.h>

using namespace Ovra;

TEST(LowerCase, TableIsSortedAndWellFormed)
{
    int multi = 0;
    for (int i = 0; i < kLowerCaseRows; ++i) {
        const uint32_t* row = kLowerCaseTable[i];
        if (i > 0) {
            ASSERT_LT(kLowerCaseTable[i - 1][0], row[0]) << i;
        }
        ASSERT_NE(row[1], 0u) << std::hex << row[0];
        EXPECT_EQ(row[4], 0u);
        if (row[2] != 0)
            ++multi;
    }
    EXPECT_EQ(kLowerCaseTable[0][0], 0x41u);
    EXPECT_EQ(kLowerCaseTable[kLowerCaseRows - 1][0], 0x10427u);
    EXPECT_EQ(multi, 1);
}

TEST(LowerCase, LowersLettersOfManyScripts)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"", ""},
        {"Hello, World 42!", "hello, world 42!"},
        {"\xC3\x80" "B", "\xC3\xA0" "b"},                                   // ÀB
        {"\xC4\xB0", "i\xCC\x87"},                                          // İ -> i + combining dot
        {"\xC3\x9C" "BER", "\xC3\xBC" "ber"},                               // ÜBER
        {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x9F\xCE\xA3", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xBF\xCF\x83"}, // Greek
        {"\xD0\x9C\xD0\x9E\xD0\xA1\xD0\x9A\xD0\x92\xD0\x90", "\xD0\xBC\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"},
        {"\xC7\x85", "\xC7\x86"},                                           // title-case Dž
        {"\xE1\xBE\x88", "\xE1\xBE\x80"},                                   // Greek title case with ypogegrammeni
        {"\xE2\x84\xAA", "k"},                                              // Kelvin sign
        {"\xEF\xBC\xA1", "\xEF\xBD\x81"},                                   // full-width A
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                           // Deseret
        {"\xC3\x9F\xE2\x82\xAC\xE4\xB8\xAD", "\xC3\x9F\xE2\x82\xAC\xE4\xB8\xAD"}, // no mapping
        {"\xE1\x8E\xA0", "\xE1\x8E\xA0"},                                   // Cherokee: lower case came after 5.0
        {"\xE1\xBA\x9E", "\xE1\xBA\x9E"},                                   // capital sharp s: after 5.0
        {"\xE2\x85\xA0", "\xE2\x85\xA0"},                                   // Roman numeral: not a letter
        {"A\xFF" "B", "a\xFF" "b"},                                         // malformed byte kept
        {"\xC3" "AB", "\xC3" "ab"},                                         // cut sequence is not a letter
    };
    for (const Case& c : cases)
        EXPECT_EQ(toLower(c.text), c.expected) << c.text;
}

TEST(LowerCase, LowerCodePointOfOne)
{
    EXPECT_EQ(toLowerCodePoint('Q'), "q");
    EXPECT_EQ(toLowerCodePoint('q'), "q");
    EXPECT_EQ(toLowerCodePoint(0x130), "i\xCC\x87");
    EXPECT_EQ(toLowerCodePoint(0x10A0), "\xE2\xB4\x80");
    EXPECT_EQ(toLowerCodePoint(0x20AC), "\xE2\x82\xAC");
    EXPECT_EQ(toLowerCodePoint(0), "");
    EXPECT_EQ(toLower(utf8string("A\0B", 3)), "ab");
}
