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
        {"\u00C0B", "\u00E0b"},
        {"\u0130", "i\u0307"},
        {"\u00DCBER", "\u00FCber"},
        {"\u03A3\u039F\u03A6\u039F\u03A3", "\u03C3\u03BF\u03C6\u03BF\u03C3"},
        {"\u041C\u041E\u0421\u041A\u0412\u0410", "\u043C\u043E\u0441\u043A\u0432\u0430"},
        {"\u01C5", "\u01C6"},                         // title case
        {"\u1F88", "\u1F80"},                         // Greek title case with ypogegrammeni
        {"\u212A", "k"},                              // Kelvin sign
        {"\uFF21", "\uFF41"},                         // full-width A
        {"\U00010400", "\U00010428"},                 // Deseret
        {"\u00DF\u20AC\u4E2D", "\u00DF\u20AC\u4E2D"}, // no mapping
        {"\u13A0", "\u13A0"},                         // Cherokee: its lower case came after 5.0
        {"\u1E9E", "\u1E9E"},                         // capital sharp s: after 5.0
        {"\u2160", "\u2160"},                         // Roman numeral: not a letter
        {"A\xFF\x42", "a\xFF\x62"},                   // malformed byte kept
        {"\xC3\x41\x42", "\xC3\x61\x62"},             // a cut sequence is not a letter
    };
    for (const Case& c : cases)
        EXPECT_EQ(toLower(c.text), c.expected) << c.text;
}

TEST(LowerCase, LowerCodePointOfOne)
{
    EXPECT_EQ(toLowerCodePoint('Q'), "q");
    EXPECT_EQ(toLowerCodePoint('q'), "q");
    EXPECT_EQ(toLowerCodePoint(0x130), "i\u0307");
    EXPECT_EQ(toLowerCodePoint(0x10A0), "\u2D00");
    EXPECT_EQ(toLowerCodePoint(0x20AC), "\u20AC");
    EXPECT_EQ(toLowerCodePoint(0), "");
    EXPECT_EQ(toLower(utf8string("A\0B", 3)), "ab");
}
