// Tests of utf8string: counting, index conversion, decoding, searching, editing, splitting.
#include "core/utf8string.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

using Ovra::utf8string;

namespace {

// 'a', e acute, euro sign, musical G clef: 1, 2, 3 and 4 bytes.
const char* const kMixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E";

// The count a fresh scan gives, so a stale cached count shows up as a mismatch.
int recount(const utf8string& s)
{
    return utf8string(s.bytes()).length();
}

std::vector<std::string> piecesOf(const Ovra::OvVector<utf8string>& pieces)
{
    std::vector<std::string> out;
    for (const utf8string& piece : pieces)
        out.push_back(piece.bytes());
    return out;
}

} // namespace

TEST(Utf8String, CountsEveryByteThatIsNotAContinuationByte)
{
    struct Case
    {
        std::string bytes;
        int codePoints;
    };
    const Case cases[] = {
        {"", 0},
        {"a", 1},
        {kMixed, 4},
        {std::string("a\0b", 3), 3},   // an embedded NUL is a code point like any other
        {"\xC3", 1},                   // truncated sequence: its lead counts
        {"a\xE2\x82", 2},              // truncated at the end of the text
        {"\x80\xBF", 0},               // stray continuation bytes count for nothing
        {"a\x80" "b", 2},
        {"\xC0\xAF\xFF\xF5", 3},       // invalid leads count one each
    };
    for (const Case& c : cases) {
        utf8string s(c.bytes);
        EXPECT_EQ(s.length(), c.codePoints) << c.bytes;
        EXPECT_EQ(s.byteLength(), static_cast<int>(c.bytes.size())) << c.bytes;
    }
}

TEST(Utf8String, LengthIsCountedOnFirstUseAndAgainAfterAppendingACodePoint)
{
    utf8string s("a\xC3\xA9");
    EXPECT_EQ(s.cachedLength(), -1);
    EXPECT_EQ(s.length(), 2);
    EXPECT_EQ(s.cachedLength(), 2);

    s.appendCodePoint(0x1D11E);
    EXPECT_EQ(s.cachedLength(), -1);
    EXPECT_EQ(s.length(), 3);
    EXPECT_EQ(s.bytes(), "a\xC3\xA9\xF0\x9D\x84\x9E");
}

TEST(Utf8String, CopiesCarryTheCountAndAMovedFromStringIsEmpty)
{
    EXPECT_EQ(utf8string().cachedLength(), 0);
    EXPECT_EQ(utf8string(nullptr), "");

    utf8string counted(kMixed);
    counted.length();
    utf8string copy(counted);
    EXPECT_EQ(copy.cachedLength(), 4);
    const utf8string& same = copy; // a self-assignment the compiler does not see as one
    copy = same;
    EXPECT_EQ(copy, kMixed);

    utf8string moved(std::move(copy));
    EXPECT_EQ(moved.cachedLength(), 4);
    EXPECT_TRUE(copy.empty()); // the moved-from state is defined: empty and counted
    EXPECT_EQ(copy.length(), 0);

    moved.clear();
    EXPECT_EQ(moved.cachedLength(), 0);
}

// Every index conversion must agree whether or not the count is cached.
TEST(Utf8String, ConvertsBetweenCodePointAndByteIndexes)
{
    struct ToByte
    {
        int n;
        bool allowEnd;
        int byteOffset;
    };
    const ToByte toByte[] = {{0, false, 0}, {1, false, 1}, {2, false, 3}, {3, false, 6}, {4, true, 10},
                             {4, false, -1}, {5, true, -1}, {-1, true, -1}};
    struct ToChar
    {
        int byteOffset;
        int n;
    };
    // Offset 2 ends inside e acute, whose lead byte is already among the first two bytes.
    const ToChar toChar[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {6, 3}, {10, 4}, {50, 4}, {-1, -1}};
    struct At
    {
        int n;
        uint32_t cp;
    };
    const At at[] = {{0, 'a'}, {1, 0xE9}, {2, 0x20AC}, {3, 0x1D11E}, {4, 0}, {-1, 0}};

    for (bool counted : {false, true}) {
        utf8string s(kMixed);
        if (counted) {
            ASSERT_EQ(s.length(), 4);
        }
        for (const ToByte& c : toByte)
            EXPECT_EQ(s.toByteIndex(c.n, c.allowEnd), c.byteOffset) << c.n << " counted " << counted;
        for (const ToChar& c : toChar)
            EXPECT_EQ(s.toCharIndex(c.byteOffset), c.n) << c.byteOffset << " counted " << counted;
        for (const At& c : at)
            EXPECT_EQ(s.at(c.n), c.cp) << c.n << " counted " << counted;
    }
    EXPECT_EQ(utf8string().toByteIndex(0, true), 0);
    EXPECT_EQ(utf8string().toByteIndex(0, false), -1);
}

TEST(Utf8String, EncodesCodePointsUpToU1FFFFFAndNothingAbove)
{
    struct Case
    {
        uint32_t cp;
        std::string bytes;
    };
    const Case cases[] = {
        {0, std::string(1, '\0')},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xD800, "\xED\xA0\x80"},   // surrogates are encoded like any other value
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1D11E, "\xF0\x9D\x84\x9E"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x110000, "\xF4\x90\x80\x80"},
        {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
        {0x200000, ""},
        {0xFFFFFFFF, ""},
    };
    for (const Case& c : cases) {
        const utf8string encoded = utf8string::encodeCodePoint(c.cp);
        EXPECT_EQ(encoded.bytes(), c.bytes) << std::hex << c.cp;
        EXPECT_EQ(encoded.length(), c.bytes.empty() ? 0 : 1) << std::hex << c.cp;
        // Leads above F4 decode as themselves, so only values up to U+10FFFF come back whole.
        if (c.cp <= 0x10FFFF) {
            EXPECT_EQ(encoded.at(0), c.cp) << std::hex << c.cp;
        }
    }
}

TEST(Utf8String, DecodesMalformedBytesWithoutReadingPastTheEnd)
{
    struct Case
    {
        std::string bytes;
        int byteOffset;
        uint32_t cp;
    };
    const Case cases[] = {
        {"\x80", 0, 0x80},                 // stray continuation bytes are their own value
        {"\xBF", 0, 0xBF},
        {"\xC3\xA9", 1, 0xA9},             // decoding from inside a sequence
        {"\xC0\x80", 0, 0xC0},             // overlong leads are not decoded
        {"\xC1\xBF", 0, 0xC1},
        {"\xF5\x80\x80\x80", 0, 0xF5},     // leads past U+10FFFF's are not decoded
        {"\xFF", 0, 0xFF},
        {"\xC3\xE9", 0, 0xE9},             // only the low six bits of a follower are used
        {"\xC3", 0, 0xC0},                 // missing bytes at the end read as 0
        {"a\xE2\x82", 1, 0x2080},
        {"\xF0\x9D", 0, 0x1D000},
        {"aaaaaaaaaaaaaaaaaaaa\xF0\x9D", 20, 0x1D000},   // heap storage: a memory checker sees overreads
        {"a", 1, 0},                       // offsets out of range decode as 0
        {"a", -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8string(c.bytes).codePointAt(c.byteOffset), c.cp) << std::hex << c.cp;
}

// Bytes ahead of the first lead byte belong to no code point, but ranges starting at
// index 0 keep them rather than silently dropping bytes.
TEST(Utf8String, LeadingStrayContinuationBytesStayWithTheFirstRange)
{
    const utf8string s("\x80" "a\x80" "b");
    EXPECT_EQ(s.length(), 2);
    EXPECT_EQ(s.toByteIndex(0), 1);
    EXPECT_EQ(s.at(0), uint32_t('a'));
    EXPECT_EQ(s.substr(0), s);
    EXPECT_EQ(s.substr(1), "b");
    EXPECT_EQ(utf8string(s).erase(0, 1), "b");
}

TEST(Utf8String, FindSearchesBytesFromACodePointIndex)
{
    struct Case
    {
        const char* text;
        const char* sub;
        int from;
        int found;
    };
    const std::string mixedThenA = std::string(kMixed) + "a";
    const Case cases[] = {
        {"abc", "", 0, 0},
        {"abc", "", 2, 2},
        {"abc", "", 3, -1},            // from at the length finds nothing, not even ""
        {"abc", "b", -5, 1},           // negative from counts as 0
        {"abc", "d", 0, -1},
        {"", "", 0, -1},
        {"abcabc", "bc", 2, 4},
        {mixedThenA.c_str(), "a", 1, 4},   // the result is a code point index, not byte 10
        {"\xC3\xA9x\xC3\xA9", "\xC3\xA9", 1, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8string(c.text).find(c.sub, c.from), c.found) << c.text << " / " << c.sub;
}

TEST(Utf8String, ContainsIsFalseForAnEmptyStringOnly)
{
    EXPECT_FALSE(utf8string().contains(""));
    EXPECT_TRUE(utf8string("abc").contains(""));
    EXPECT_TRUE(utf8string("abc").contains("bc"));
    EXPECT_FALSE(utf8string("abc").contains("cb"));
}

TEST(Utf8String, ScansByCodePointForSingleCharactersAndSets)
{
    const utf8string mixed(kMixed);
    EXPECT_TRUE(mixed.containsCodePoint(0x1D11E));
    EXPECT_FALSE(mixed.containsCodePoint(0xC3));   // a lead byte's value is not a code point here
    EXPECT_EQ(mixed.findChar(0x20AC), 2);
    EXPECT_EQ(mixed.findChar(0x20AC, 3), -1);
    EXPECT_EQ(mixed.findChar('a', -2), 0);

    const utf8string path("a/b\xE2\x82\xAC/c");
    EXPECT_EQ(path.findLastChar('/'), 4);
    EXPECT_EQ(path.findChar('/', 2), 4);
    EXPECT_EQ(path.findLastChar('x'), -1);
    EXPECT_EQ(path.findFirstOf("\xE2\x82\xAC/", 0), 1);
    EXPECT_EQ(path.findFirstOf("\xE2\x82\xAC/", 2), 3);
    EXPECT_EQ(path.findFirstOf("xyz", 0), -1);
}

TEST(Utf8String, FindLastOfSearchesBackwardFromAnIndex)
{
    struct Case
    {
        const char* text;
        int from;
        int found;
    };
    const Case cases[] = {
        {"/a.txt", -1, 0},
        {"a.txt", -1, -1},
        {"", -1, -1},
        {"dir\\sub/f.txt", -1, 7},
        {"dir\\sub/f.txt", 6, 3},
        {"dir\\sub/f.txt", 7, 7},
        {"\xC3\xA9/\xE2\x82\xAC\\x", -1, 3},   // indexes count code points
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8string(c.text).findLastOf(c.from, "/\\"), c.found) << c.text << " from " << c.from;
}

TEST(Utf8String, EndsWithComparesTrailingBytes)
{
    EXPECT_TRUE(utf8string("a.txt").endsWith(".txt"));
    EXPECT_FALSE(utf8string("a.txt").endsWith(".tx"));
    EXPECT_FALSE(utf8string(".txt").endsWith("a.txt"));
    EXPECT_TRUE(utf8string("abc").endsWith(""));
}

TEST(Utf8String, EraseClampsStartAndCount)
{
    struct Case
    {
        const char* text;
        int start;
        int n;
        const char* result;
    };
    const Case cases[] = {
        {"abcdef", 1, 2, "adef"},
        {"abcdef", -2, 3, "bcdef"},   // a negative start eats into n
        {"abcdef", -2, 2, "abcdef"},
        {"abcdef", 4, 10, "abcd"},
        {"abcdef", 2, 0, "abcdef"},
        {"abcdef", 6, 1, "abcdef"},
        {"abcdef", 9, 1, "abcdef"},
        {kMixed, 1, 2, "a\xF0\x9D\x84\x9E"},
    };
    for (const Case& c : cases) {
        utf8string s(c.text);
        s.length();
        EXPECT_EQ(s.erase(c.start, c.n), c.result) << c.text << " " << c.start << " " << c.n;
        EXPECT_EQ(s.length(), recount(s)) << c.text << " " << c.start << " " << c.n;
    }
}

TEST(Utf8String, ReplaceAllNeverSearchesTheTextItInserted)
{
    struct Case
    {
        const char* text;
        const char* from;
        const char* to;
        const char* result;
    };
    const Case cases[] = {
        {"a\\b\\c", "\\", "/", "a/b/c"},
        {"xaxbx", "x", "", "ab"},
        {"abab", "ab", "ab", "abab"},
        {"///", "//", "/", "//"},
        {"aaa", "a", "aa", "aaaaaa"},
        {"abc", "", "x", "abc"},
        {"abc", "z", "x", "abc"},
        {"\xC3\xA9x\xC3\xA9", "\xC3\xA9", "e", "exe"},
    };
    for (const Case& c : cases) {
        utf8string s(c.text);
        s.length();
        EXPECT_EQ(s.replaceAll(c.from, c.to), c.result) << c.text << " " << c.from << " " << c.to;
        EXPECT_EQ(s.length(), recount(s)) << c.text;
    }
}

TEST(Utf8String, RemoveAllDropsEveryOccurrence)
{
    struct Case
    {
        const char* text;
        const char* sub;
        const char* result;
    };
    // Removing "ax" from "aaxx" joins "a" and "x", which is not searched again.
    const Case cases[] = {{"aaxx", "ax", "ax"}, {"x/x/x", "x", "//"}, {"abc", "", "abc"}, {"xx", "x", ""}};
    for (const Case& c : cases) {
        utf8string s(c.text);
        s.length();
        EXPECT_EQ(s.removeAll(c.sub), c.result) << c.text << " " << c.sub;
        EXPECT_EQ(s.length(), recount(s)) << c.text;
    }
}

TEST(Utf8String, TrimRemovesSetMembersFromOneOrBothSides)
{
    struct Case
    {
        const char* text;
        bool bothSides;
        const char* result;
    };
    const Case cases[] = {
        {" \xC2\xA0x ", false, "x "},
        {" \xC2\xA0x ", true, "x"},
        {"\t\xE2\x80\x82x y\xE2\x80\x82\t", true, "x y"},
        {" \xC3\xA9 ", true, "\xC3\xA9"},   // the last kept code point keeps all its bytes
        {"x", true, "x"},
        {"   ", true, ""},
        {"   ", false, ""},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        utf8string s(c.text);
        s.length();
        EXPECT_EQ(s.trimWhitespace(c.bothSides), c.result) << c.text << " " << c.bothSides;
        EXPECT_EQ(s.length(), recount(s)) << c.text;
    }

    utf8string spaces("   ");
    spaces.trimWhitespace(true);
    EXPECT_EQ(spaces.cachedLength(), 0);

    EXPECT_EQ(utf8string("\xE2\x82\xAC-a\xE2\x82\xAC" "b-").trim("-\xE2\x82\xAC", true), "a\xE2\x82\xAC" "b");
}

TEST(Utf8String, AppendKeepsTheCountOnlyWhenBothAreKnown)
{
    utf8string counted("\xC3\xA9\xC3\xA9");
    counted.length();

    utf8string a("ab");
    a.length();
    a.append(counted);
    EXPECT_EQ(a.cachedLength(), 4);
    EXPECT_EQ(a, "ab\xC3\xA9\xC3\xA9");

    utf8string uncounted("ab");
    uncounted.append(counted);
    EXPECT_EQ(uncounted.cachedLength(), -1);
    EXPECT_EQ(uncounted.length(), 4);

    a.append(a);
    EXPECT_EQ(a, "ab\xC3\xA9\xC3\xA9" "ab\xC3\xA9\xC3\xA9");
    EXPECT_EQ(a.length(), 8);

    a += counted;
    EXPECT_EQ(a.cachedLength(), -1);
    EXPECT_EQ(a.length(), 10);
}

TEST(Utf8String, ConcatenationWorksWithCStringsOnEitherSide)
{
    const utf8string s("\xC3\xA9");
    EXPECT_EQ("a" + s, "a\xC3\xA9");
    EXPECT_EQ(s + "b", "\xC3\xA9" "b");
    EXPECT_EQ(s + s, "\xC3\xA9\xC3\xA9");
    EXPECT_EQ((s + s).length(), 2);
    EXPECT_EQ((utf8string() + "").cachedLength(), 0);
}

TEST(Utf8String, SubstrClampsStartAndCount)
{
    struct Case
    {
        const char* text;
        int start;
        int n;
        const char* result;
    };
    const Case cases[] = {
        {"abcdef", -2, 3, "a"},
        {"abcdef", 4, -1, "ef"},
        {"abcdef", 2, 0, ""},
        {"abcdef", -2, 1, ""},       // n shrinks to -1 here, which must not mean "to the end"
        {"abcdef", -2, -1, "abcdef"},
        {"abcdef", 1, 100, "bcdef"},
        {"abcdef", 6, -1, ""},
        {"abcdef", 9, 2, ""},
        {kMixed, 1, 2, "\xC3\xA9\xE2\x82\xAC"},
        {kMixed, 3, -1, "\xF0\x9D\x84\x9E"},
    };
    for (const Case& c : cases) {
        const utf8string sub = utf8string(c.text).substr(c.start, c.n);
        EXPECT_EQ(sub, c.result) << c.text << " " << c.start << " " << c.n;
        EXPECT_EQ(sub.length(), recount(sub)) << c.text << " " << c.start << " " << c.n;
    }
    EXPECT_EQ(utf8string("abcdef").substr(2, 0).cachedLength(), 0);
}

TEST(Utf8String, SplitDropsTrailingAndOptionallyInnerEmptyPieces)
{
    struct Case
    {
        const char* text;
        const char* separator;
        bool keepEmpty;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {",a,,b,", ",", false, {"a", "b"}},
        {",a,,b,", ",", true, {"", "a", "", "b"}},
        {",", ",", true, {""}},
        {"", ",", true, {}},
        {"abc", ",", false, {"abc"}},
        {"a::b", "::", false, {"a", "b"}},
        {"a\xE2\x82\xAC\xE2\x82\xAC" "b", "\xE2\x82\xAC", true, {"a", "", "b"}},
        {"a,b", "", true, {"a,b"}},   // an empty separator cannot advance: one piece
    };
    for (const Case& c : cases) {
        const auto pieces = utf8string(c.text).split(c.separator, c.keepEmpty);
        EXPECT_EQ(piecesOf(pieces), c.pieces) << c.text << " keepEmpty " << c.keepEmpty;
        for (const utf8string& piece : pieces)
            EXPECT_EQ(piece.length(), recount(piece));
    }
}

TEST(Utf8String, ToWideUsesSurrogatePairsAboveTheBasicPlane)
{
    struct Case
    {
        std::string bytes;
        std::u16string wide;
    };
    const Case cases[] = {
        {"", u""},
        {kMixed, {u'a', 0x00E9, 0x20AC, 0xD834, 0xDD1E}},
        {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
        // Values UTF-16 cannot hold become the replacement character.
        {"\xED\xA0\x80", {0xFFFD}},
        {"\xF4\x90\x80\x80", {0xFFFD}},
        {"\xC3", {0x00C0}},
        {"a\x80" "b", {u'a', u'b'}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8string(c.bytes).toWide(), c.wide) << c.bytes;
}

TEST(Utf8String, ComparesAndHashesBytesIgnoringTheCount)
{
    utf8string counted("\xC3\xA9");
    counted.length();
    const utf8string uncounted("\xC3\xA9");
    EXPECT_EQ(counted, uncounted);
    EXPECT_EQ(std::hash<utf8string>()(counted), std::hash<utf8string>()(uncounted));
    EXPECT_TRUE("\xC3\xA9" == counted);
    EXPECT_TRUE(counted != "e");

    // Bytes compare unsigned: every multi-byte character sorts after ASCII.
    EXPECT_LT(utf8string("z"), utf8string("\xC3\xA9"));
    EXPECT_LT(utf8string("ab"), utf8string("abc"));

    const utf8string withNul("a\0b", 3);
    EXPECT_EQ(withNul.byteLength(), 3);
    EXPECT_NE(withNul, utf8string("a"));

    std::map<utf8string, int> byName{{"b", 2}, {"a", 1}};
    EXPECT_EQ(byName.begin()->first, "a");
    std::unordered_set<utf8string> names{counted, uncounted, withNul};
    EXPECT_EQ(names.size(), 2u);

    std::ostringstream out;
    out << withNul;
    EXPECT_EQ(out.str(), std::string("a\0b", 3));
}
