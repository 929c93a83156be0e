// Tests of the UTF-8 sequence helpers: one table of sequences, well-formed, malformed and cut off.
#include "core/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace Ovra {
namespace {

struct SequenceCase
{
    std::string bytes;
    // Read at offset 0.
    std::size_t next;        // nextUtf8Lead: where the next code point starts
    bool whole;              // isWholeUtf8Sequence: the bytes up to next are what the lead promised
    std::size_t shapeLength; // utf8SequenceLength
    std::size_t validLength; // decodeValidUtf8
    uint32_t lenient;        // decodeUtf8
};

const SequenceCase kSequences[] = {
    {"a", 1, true, 1, 1, 'a'},
    {"\x7F", 1, true, 1, 1, 0x7F},
    {"\xC3\xA9", 2, true, 2, 2, 0xE9},
    {"\xE2\x82\xAC", 3, true, 3, 3, 0x20AC},
    {"\xE2\x82\xAC\x62", 3, true, 3, 3, 0x20AC}, // then 'b'
    {"\xF0\x9D\x84\x9E", 4, true, 4, 4, 0x1D11E},
    {"\xF4\x8F\xBF\xBF", 4, true, 4, 4, 0x10FFFF},
    // Cut off by the end: the lenient reading takes the missing bytes as 0.
    {"\xC3", 1, false, 0, 0, 0xC0},
    {"\xE2\x82", 2, false, 0, 0, 0x2080},
    {"\xF0\x9D\x84", 3, false, 0, 0, 0x1D100},
    // Broken by a byte that does not continue it: its low bits are read all the same.
    {"\xC3\x41", 1, false, 0, 0, 0xC1}, // 0x41 is 'A'
    {"\xE2\x82\x41", 2, false, 0, 0, 0x2081},
    // A continuation byte too many belongs to the code point, which is then not whole.
    {"\xC3\xA9\xA9", 3, false, 2, 2, 0xE9},
    // Stray continuation bytes and bytes that lead nothing stand for themselves.
    {"\x80", 1, false, 0, 0, 0x80},
    {"\xBF\xBF", 2, false, 0, 0, 0xBF},
    {"\xC0\xAF", 2, false, 0, 0, 0xC0},
    {"\xC1\xBF", 2, false, 0, 0, 0xC1},
    {"\xF5\x80\x80\x80", 4, false, 0, 0, 0xF5},
    {"\xFF", 1, false, 0, 0, 0xFF},
    // The right shape, but no valid value: overlong forms, a surrogate, past U+10FFFF.
    {"\xE0\x80\xAF", 3, true, 3, 0, 0x2F},
    {"\xF0\x80\x80\xAF", 4, true, 4, 0, 0x2F},
    {"\xED\xA0\x80", 3, true, 3, 0, 0xD800},
    {"\xF4\x90\x80\x80", 4, true, 4, 0, 0x110000},
};

TEST(Utf8, EachHelperReadsEverySequenceOfTheTable)
{
    for (const SequenceCase& c : kSequences) {
        EXPECT_EQ(nextUtf8Lead(c.bytes, 0), c.next) << c.bytes;
        EXPECT_EQ(isWholeUtf8Sequence(c.bytes, 0, c.next), c.whole) << c.bytes;
        EXPECT_EQ(utf8SequenceLength(c.bytes, 0), c.shapeLength) << c.bytes;
        uint32_t cp = 0xBAD;
        EXPECT_EQ(decodeValidUtf8(c.bytes, 0, cp), c.validLength) << c.bytes;
        if (c.validLength > 0) {
            EXPECT_EQ(cp, c.lenient) << c.bytes;
        }
        EXPECT_EQ(decodeUtf8(c.bytes, 0), c.lenient) << c.bytes;
        if (c.validLength == 0) {
            EXPECT_FALSE(isValidUtf8(c.bytes)) << c.bytes;
        }
        // Behind other text the sequence reads the same.
        const std::string behind = "x" + c.bytes;
        EXPECT_EQ(nextUtf8Lead(behind, 1), c.next + 1) << c.bytes;
        EXPECT_EQ(utf8SequenceLength(behind, 1), c.shapeLength) << c.bytes;
        EXPECT_EQ(decodeUtf8(behind, 1), c.lenient) << c.bytes;
    }
}

TEST(Utf8, LeadBytesPromiseTheirLength)
{
    struct Case
    {
        unsigned char first;
        unsigned char last;
        std::size_t length;
    };
    const Case cases[] = {{0x00, 0x7F, 1}, {0x80, 0xC1, 0}, {0xC2, 0xDF, 2},
                          {0xE0, 0xEF, 3}, {0xF0, 0xF4, 4}, {0xF5, 0xFF, 0}};
    for (const Case& c : cases) {
        for (unsigned byte = c.first; byte <= c.last; ++byte) {
            EXPECT_EQ(utf8LeadLength(static_cast<unsigned char>(byte)), c.length) << byte;
            EXPECT_EQ(isUtf8Continuation(static_cast<char>(byte)), byte >= 0x80 && byte <= 0xBF) << byte;
        }
    }
}

TEST(Utf8, NothingIsReadPastTheEnd)
{
    const std::string text = "\xC3\xA9";
    uint32_t cp = 0;
    EXPECT_EQ(decodeUtf8(text, 2), 0u);
    EXPECT_EQ(decodeUtf8(text, 99), 0u);
    EXPECT_EQ(utf8SequenceLength(text, 2), 0u);
    EXPECT_EQ(decodeValidUtf8(text, 2, cp), 0u);
    EXPECT_EQ(decodeUtf8(std::string_view(), 0), 0u);
    EXPECT_TRUE(isValidUtf8(""));
    // A view that ends inside a sequence sees it cut off, whatever the memory behind holds.
    EXPECT_EQ(utf8SequenceLength(std::string_view(text.data(), 1), 0), 0u);
    EXPECT_EQ(decodeUtf8(std::string_view(text.data(), 1), 0), 0xC0u);
}

TEST(Utf8, WholeTextsAreValidOnlyWhenEverySequenceIs)
{
    struct Case
    {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"plain", true},
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E", true},
        {std::string("a\0b", 3), true},
        {"caf\xC3\xA9\xC3", false},
        {"caf\xE9 ok", false},
        {"ok\xED\xBF\xBF", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(Utf8, CodePointsPastTheBasicPlaneBecomeSurrogatePairs)
{
    struct Case
    {
        uint32_t cp;
        std::u16string units;
    };
    const Case cases[] = {{'a', u"a"},
                          {0xFFFD, {0xFFFD}},
                          {0xFFFF, {0xFFFF}},
                          {0x10000, {0xD800, 0xDC00}},
                          {0x1D11E, {0xD834, 0xDD1E}},
                          {0x10FFFF, {0xDBFF, 0xDFFF}}};
    for (const Case& c : cases) {
        std::u16string out = u"<";
        appendUtf16(out, c.cp);
        EXPECT_EQ(out, u"<" + c.units) << c.cp;
    }
}

} // namespace
} // namespace Ovra
