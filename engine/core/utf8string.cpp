// utf8string: counting, index conversion, decoding and the search and edit operations.
#include "core/utf8string.h"

#include "core/Utf8.h"

#include <algorithm>
#include <ostream>

namespace Ovra {

namespace {

// Counted once per conversion, not per byte, and per thread, so the loop stays as tight.
thread_local int64_t t_indexBytesWalked = 0;

// Calls visit(index, byteOffset) for each code point start in order until visit answers false.
// One pass over the bytes, so scans stay linear rather than converting every index anew.
template <typename Visit> void forEachCodePoint(const std::string& bytes, Visit visit)
{
    int index = 0;
    for (int i = 0; i < static_cast<int>(bytes.size()); ++i) {
        // Stray continuation bytes at the front are skipped too, so the first offset visited can
        // be greater than 0.
        if (isUtf8Continuation(bytes[i]))
            continue;
        if (!visit(index, i))
            return;
        ++index;
    }
}

// Left to right, never searching text it has just inserted. Answers whether anything changed.
bool replaceEvery(std::string& bytes, const std::string& from, const std::string& to)
{
    // from must not be empty: it would be found at pos again and again and the loop would not end.
    // Both callers check this first.
    std::size_t hit = bytes.find(from);
    if (hit == std::string::npos)
        return false;
    std::string result;
    result.reserve(bytes.size());
    std::size_t pos = 0;
    // Replacing "aa" by "b" in "aaa" finds a hit at 0, moves pos to 2, finds no more and appends
    // the remaining "a", giving "ba".
    for (; hit != std::string::npos; hit = bytes.find(from, pos)) {
        result.append(bytes, pos, hit - pos);
        result += to;
        pos = hit + from.size();
    }
    result.append(bytes, pos, std::string::npos);
    bytes.swap(result);
    return true;
}

} // namespace

// Null is taken as empty text. A count of -1 means not counted yet; length fills it in when first
// asked.
utf8string::utf8string(const char* text) : m_bytes(text ? text : ""), m_count(-1)
{}

utf8string::utf8string(const char* bytes, std::size_t byteLength)
    : m_bytes(bytes ? std::string(bytes, byteLength) : std::string()), m_count(-1)
{}

utf8string::utf8string(std::string bytes) : m_bytes(std::move(bytes)), m_count(-1)
{}

utf8string::utf8string(utf8string&& other) noexcept
    : m_bytes(std::move(other.m_bytes)), m_count(other.m_count)
{
    // A moved-from std::string has unspecified contents, so the source is emptied to make its
    // bytes and its cached count agree.
    other.clear();
}

utf8string& utf8string::operator=(utf8string&& other) noexcept
{
    // Without this test a self-move would end in clear and lose the text.
    if (this != &other) {
        m_bytes = std::move(other.m_bytes);
        m_count = other.m_count;
        other.clear();
    }
    return *this;
}

void utf8string::clear()
{
    m_bytes.clear();
    m_count = 0;
}

int utf8string::length() const
{
    // Counts the bytes that start a code point and keeps the result, so this const call can write
    // m_count. Whatever changes m_bytes must set m_count to the new count or back to -1.
    if (m_count < 0)
        m_count = static_cast<int32_t>(std::count_if(m_bytes.begin(), m_bytes.end(),
                                                     [](char byte) { return !isUtf8Continuation(byte); }));
    return m_count;
}

// Gives the byte offset of code point n, or -1 if there is none. With allowEnd, n equal to the
// length gives the end offset as well.
int utf8string::toByteIndex(int n, bool allowEnd) const
{
    if (n < 0 || (m_count >= 0 && n > m_count))
        return -1;
    // A known count answers the end position without a walk. An unknown count is -1 and cannot
    // match, because n is not negative here.
    if (n == m_count)
        return allowEnd ? byteLength() : -1;
    // A tight loop: every index conversion and therefore every code point access goes through here.
    const char* bytes = m_bytes.data();
    const int size = byteLength();
    int remaining = n;
    for (int i = 0; i < size; ++i) {
        // In "a\xC3\xA9b" with n = 2, the lead bytes at 0 and 1 bring remaining down to 0, the
        // byte at 2 is skipped, and the lead at 3 is the answer.
        if (!isUtf8Continuation(bytes[i]) && remaining-- == 0) {
            t_indexBytesWalked += i;
            return i;
        }
    }
    t_indexBytesWalked += size;
    // remaining is 0 here only if the text has exactly n code points, which makes n the end
    // position.
    return allowEnd && remaining == 0 ? size : -1;
}

int64_t utf8string::indexBytesWalked()
{
    // The total of this thread, added to by toByteIndex alone and never reset, so a cost is
    // measured as the difference of two readings.
    return t_indexBytesWalked;
}

int utf8string::toCharIndex(int byteOffset) const
{
    if (byteOffset < 0)
        return -1;
    // Offsets past the end are clamped and give the length. An offset inside a code point gives
    // the index of the next one, since the lead byte before it is already counted.
    const auto end = m_bytes.begin() + std::min(byteOffset, byteLength());
    return static_cast<int>(
        std::count_if(m_bytes.begin(), end, [](char byte) { return !isUtf8Continuation(byte); }));
}

uint32_t utf8string::codePointAt(int byteOffset) const
{
    return byteOffset < 0 ? 0 : decodeUtf8(m_bytes, static_cast<std::size_t>(byteOffset));
}

uint32_t utf8string::at(int n) const
{
    // A missing index becomes -1 and then 0, which looks the same as a real zero code point.
    return codePointAt(toByteIndex(n));
}

// 0x20AC takes the three-byte branch and becomes E2 82 AC. Surrogates are encoded like other
// values, and a value above 0x1FFFFF gives an empty string.
utf8string utf8string::encodeCodePoint(uint32_t cp)
{
    char out[4];
    int size = 0;
    if (cp < 0x80) {
        out[size++] = static_cast<char>(cp);
    } else if (cp <= 0x7FF) {
        out[size++] = static_cast<char>(0xC0 | (cp >> 6));
        out[size++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp <= 0xFFFF) {
        out[size++] = static_cast<char>(0xE0 | (cp >> 12));
        out[size++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[size++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp <= 0x1FFFFF) {
        out[size++] = static_cast<char>(0xF0 | (cp >> 18));
        out[size++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out[size++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[size++] = static_cast<char>(0x80 | (cp & 0x3F));
    }
    utf8string result(out, static_cast<std::size_t>(size));
    result.m_count = size > 0 ? 1 : 0;
    return result;
}

utf8string& utf8string::appendCodePoint(uint32_t cp)
{
    m_bytes += encodeCodePoint(cp).m_bytes;
    m_count = -1;
    return *this;
}

bool utf8string::containsCodePoint(uint32_t cp) const
{
    bool found = false;
    forEachCodePoint(m_bytes, [&](int, int offset) {
        found = codePointAt(offset) == cp;
        return !found;
    });
    return found;
}

int utf8string::find(const utf8string& sub, int from) const
{
    from = std::max(from, 0);
    if (from >= length())
        return -1;
    // from is below the length here, so the conversion cannot fail. Starting at byte 0 rather than
    // at code point 0 includes stray bytes at the front in the search.
    const int byteFrom = from == 0 ? 0 : toByteIndex(from);
    const std::size_t hit = m_bytes.find(sub.m_bytes, static_cast<std::size_t>(byteFrom));
    return hit == std::string::npos ? -1 : toCharIndex(static_cast<int>(hit));
}

int utf8string::findChar(uint32_t cp, int from) const
{
    int found = -1;
    forEachCodePoint(m_bytes, [&](int index, int offset) {
        // The walk always begins at the first code point, so the indexes reported count from the
        // start of the text, and a negative from acts like 0.
        if (index >= from && codePointAt(offset) == cp)
            found = index;
        return found < 0;
    });
    return found;
}

int utf8string::findLastChar(uint32_t cp) const
{
    int found = -1;
    forEachCodePoint(m_bytes, [&](int index, int offset) {
        if (codePointAt(offset) == cp)
            found = index;
        // Going on to the end lets each later match overwrite the earlier one.
        return true;
    });
    return found;
}

int utf8string::findFirstOf(const utf8string& set, int from) const
{
    int found = -1;
    forEachCodePoint(m_bytes, [&](int index, int offset) {
        // The set is scanned anew for each code point tested, so the cost grows with the product
        // of both lengths.
        if (index >= from && set.containsCodePoint(codePointAt(offset)))
            found = index;
        return found < 0;
    });
    return found;
}

int utf8string::findLastOf(int from, const utf8string& set) const
{
    // -1 means from the last code point. Other negative values are left alone and find nothing, as
    // index 0 is already beyond them.
    if (from == -1 || from >= length())
        from = length() - 1;
    int found = -1;
    forEachCodePoint(m_bytes, [&](int index, int offset) {
        if (index > from)
            return false;
        if (set.containsCodePoint(codePointAt(offset)))
            found = index;
        return true;
    });
    return found;
}

bool utf8string::contains(const utf8string& sub) const
{
    return !empty() && find(sub, 0) >= 0;
}

bool utf8string::endsWith(const utf8string& suffix) const
{
    // The size test comes first because the unsigned subtraction would wrap for a suffix longer
    // than the text. An empty suffix matches.
    return suffix.m_bytes.size() <= m_bytes.size() &&
           m_bytes.compare(m_bytes.size() - suffix.m_bytes.size(), std::string::npos, suffix.m_bytes) == 0;
}

// Code point 0 starts at byte 0, so bytes ahead of the first lead byte (stray continuation
// bytes, which no code point owns) stay with it instead of falling out of every range.
void utf8string::byteRange(int start, int n, int& begin, int& end) const
{
    // Both ends default to the byte size, so a range running past the text stops there. For
    // "a\xC3\xA9b", start 1 and n 1 give begin 1 and end 3.
    begin = start == 0 ? 0 : byteLength();
    end = byteLength();
    forEachCodePoint(m_bytes, [&](int index, int offset) {
        if (index == start && start != 0)
            begin = offset;
        if (index == start + n) {
            end = offset;
            return false;
        }
        return true;
    });
}

utf8string& utf8string::erase(int start, int n)
{
    // The part of the range before the text is cut off: erase(-1, 3) removes the first two code
    // points. Unlike in substr, n = -1 does not mean to the end; it removes nothing.
    if (start < 0) {
        n += start;
        start = 0;
    }
    const int count = length();
    n = std::min(n, count - start);
    if (n <= 0)
        return *this;
    int begin = 0;
    int end = 0;
    byteRange(start, n, begin, end);
    m_bytes.erase(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
    m_count = -1;
    return *this;
}

utf8string& utf8string::replaceAll(const utf8string& from, const utf8string& to)
{
    // Equal strings would only rebuild the same text and lose the cached count.
    if (from.empty() || from == to)
        return *this;
    if (replaceEvery(m_bytes, from.m_bytes, to.m_bytes))
        m_count = -1;
    return *this;
}

// Searching again from the offset of a removal finds the same occurrences as one left-to-right
// pass over the original text, which is what replaceEvery does.
utf8string& utf8string::removeAll(const utf8string& sub)
{
    // Text joined by a removal is not searched again: removing "ab" from "aabb" leaves "ab".
    if (!sub.empty() && replaceEvery(m_bytes, sub.m_bytes, std::string()))
        m_count = -1;
    return *this;
}

// begin becomes the start of the first code point outside the set, end the byte after the last
// such one. Trimming blanks from " ab " gives begin 1 and end 3, or end 4 when only the front is
// trimmed.
utf8string& utf8string::trim(const utf8string& set, bool bothSides)
{
    int begin = -1;
    int end = byteLength();
    forEachCodePoint(m_bytes, [&](int index, int offset) {
        if (!set.containsCodePoint(codePointAt(offset))) {
            if (begin < 0)
                begin = index == 0 ? 0 : offset;
            if (bothSides)
                end = static_cast<int>(nextUtf8Lead(m_bytes, static_cast<std::size_t>(offset)));
        }
        return true;
    });
    // No code point lies outside the set, so nothing remains.
    if (begin < 0) {
        clear();
        return *this;
    }
    // Nothing to cut, so the cached count stays valid.
    if (begin == 0 && end == byteLength())
        return *this;
    m_bytes = m_bytes.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
    m_count = -1;
    return *this;
}

utf8string& utf8string::trimWhitespace(bool bothSides)
{
    // Built once and shared by later calls. Line breaks are not in the set, so trimming stops at
    // them.
    static const utf8string whitespace(" \t\xE2\x80\x82\xC2\xA0");
    return trim(whitespace, bothSides);
}

utf8string& utf8string::append(const utf8string& other)
{
    // Counts can be added because each is a number of lead bytes, which joining the texts does not
    // change, even where a sequence is cut. If either is unknown, so is the sum.
    const int32_t count = m_count >= 0 && other.m_count >= 0 ? m_count + other.m_count : -1;
    m_bytes += other.m_bytes;
    m_count = count;
    return *this;
}

utf8string& utf8string::operator+=(const utf8string& other)
{
    m_bytes += other.m_bytes;
    // Unlike append, this drops the count even when both are known, so the next length walks the
    // whole text.
    m_count = -1;
    return *this;
}

utf8string utf8string::substr(int start, int n) const
{
    // Noted before a negative start changes n: substr(-1, 0) brings n to -1 as well, but must give
    // empty text rather than everything.
    const bool toEnd = n == -1;
    if (start < 0) {
        n += start;
        start = 0;
    }
    const int count = length();
    // Comparing with count - start avoids the sum start + n, which could overflow for a very large
    // n.
    if (toEnd || n > count - start)
        n = count - start;
    if (n <= 0)
        return utf8string();
    int begin = 0;
    int end = 0;
    byteRange(start, n, begin, end);
    return utf8string(m_bytes.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

OvVector<utf8string> utf8string::split(const utf8string& separator, bool keepEmpty) const
{
    OvVector<utf8string> pieces;
    // Empty text gives no pieces, even with keepEmpty.
    if (empty())
        return pieces;
    // An empty separator would never advance; the whole text is then the one piece.
    if (separator.empty()) {
        pieces.pushBack(*this);
        return pieces;
    }
    // Works on bytes: a separator found at byte offset b is found at code point toCharIndex(b),
    // so the pieces are those of a code point walk, without its repeated index conversions.
    const std::string& sep = separator.m_bytes;
    std::size_t pos = 0;
    while (pos < m_bytes.size()) {
        const std::size_t hit = m_bytes.find(sep, pos);
        if (hit == std::string::npos)
            break;
        // A hit right at pos means nothing lies between two separators: "a,,b" gives "a", "" and
        // "b" with keepEmpty, otherwise "a" and "b".
        if (pos < hit)
            pieces.pushBack(utf8string(m_bytes.substr(pos, hit - pos)));
        else if (keepEmpty)
            pieces.pushBack(utf8string());
        pos = hit + sep.size();
    }
    // A separator at the very end leaves pos at the size, so "a," gives just "a", with or without
    // keepEmpty.
    if (pos < m_bytes.size())
        pieces.pushBack(utf8string(m_bytes.substr(pos)));
    return pieces;
}

std::u16string utf8string::toWide() const
{
    std::u16string wide;
    // Enough for well-formed text, where a code point never needs more UTF-16 units than it has
    // bytes.
    wide.reserve(m_bytes.size());
    forEachCodePoint(m_bytes, [&](int, int offset) {
        uint32_t cp = codePointAt(offset);
        // Surrogate values and values past U+10FFFF have no UTF-16 form.
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            cp = 0xFFFD;
        // The replacement above keeps to what appendUtf16 requires of its caller.
        appendUtf16(wide, cp);
        return true;
    });
    return wide;
}

utf8string operator+(const utf8string& a, const utf8string& b)
{
    utf8string result(a.bytes() + b.bytes());
    // The constructor leaves the count unknown; clear records it as 0.
    if (result.empty())
        result.clear();
    return result;
}

utf8string operator+(const char* a, const utf8string& b)
{
    // A null pointer counts as empty text through the constructor.
    return utf8string(a) + b;
}

utf8string operator+(const utf8string& a, const char* b)
{
    return a + utf8string(b);
}

std::ostream& operator<<(std::ostream& out, const utf8string& text)
{
    return out << text.bytes();
}

} // namespace Ovra
