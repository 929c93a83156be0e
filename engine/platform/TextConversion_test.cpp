// UTF-8, UTF-16 and code-page conversion.
#include "platform/TextConversion.h"

#include <gtest/gtest.h>

namespace Ovra {
namespace {

// Checks the conversions with tables of byte strings, covering text that survives both directions,
// broken input and code page bytes.
TEST(TextConversion, Utf8AndUtf16RoundTrip)
{
    struct Case
    {
        const char* utf8;
        std::u16string wide;
    };
    const Case cases[] = {{"", u""},
                          {"abc", u"abc"},
                          {"caf\xC3\xA9", u"caf\u00E9"},
                          {"\xE2\x82\xAC", u"\u20AC"},
                          {"\xF0\x9D\x84\x9E", u"\U0001D11E"}};
    for (const Case& c : cases) {
        EXPECT_EQ(utf8ToWide(c.utf8), c.wide) << c.utf8;
        utf8string back = wideToUtf8(c.wide);
        EXPECT_EQ(back, c.utf8);
        // -1 means the characters have not been counted yet.
        EXPECT_EQ(back.cachedLength(), -1);
    }
}

TEST(TextConversion, BrokenInputBecomesReplacementCharacters)
{
    // The lone high surrogate is replaced and the b after it kept. The literal is split because
    // \xBDb would read as one escape.
    EXPECT_EQ(wideToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\xEF\xBF\xBD"
                                                                          "b");
    EXPECT_EQ(wideToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
    EXPECT_EQ(utf8ToWide(utf8string("a\xFF"
                                    "b")),
              u"a\uFFFDb");
    // A lead byte cut off from its continuation gives one replacement.
    EXPECT_EQ(utf8ToWide(utf8string("\xC3")), u"\uFFFD");
    EXPECT_EQ(wideToUtf8(static_cast<const char16_t*>(nullptr)), "");
}

TEST(TextConversion, Utf8Validation)
{
    struct Case
    {
        const char* bytes;
        bool valid;
    };
    // The invalid rows are a lone lead byte, an overlong slash, an encoded surrogate, a value
    // above U+10FFFF and a cut-off sequence.
    const Case cases[] = {
        {"plain", true},     {"caf\xC3\xA9", true},   {"\xF0\x9D\x84\x9E", true},  {"caf\xE9", false},
        {"\xC0\xAF", false}, {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false}, {"\xE2\x82", false}};
    for (const Case& c : cases)
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(TextConversion, CodePageTextUnderTheCLocaleIsWindows1252)
{
    // The tests run with LC_ALL=C.
    EXPECT_EQ(ansiToUtf8("plain"), "plain");
    EXPECT_EQ(ansiToUtf8("caf\xE9"), "caf\xC3\xA9");
    // 0x80 and 0x9F are the first and last entries of the table.
    EXPECT_EQ(ansiToUtf8("\x80\x9F"), "\xE2\x82\xAC\xC5\xB8");
    // Without a table entry the byte keeps its number, U+0081.
    EXPECT_EQ(ansiToUtf8("\x81"), "\xC2\x81");
}

} // namespace
} // namespace Ovra
