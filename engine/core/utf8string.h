// utf8string: the engine's one string type. UTF-8 bytes plus a lazily counted, cached
// number of code points; every index it takes or returns counts code points, not bytes.
#pragma once

#include "core/OvVector.h"
#include "core/Utf8.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace Ovra {

class utf8string
{
public:
    // Walks the code points in order, each as at() answers it, in one pass over the bytes:
    // loops over a text that may be long use this rather than at(i), which counts from the
    // start every time.
    class CodePointIterator
    {
    public:
        CodePointIterator(const std::string& bytes, std::size_t offset) : m_bytes(&bytes), m_offset(offset)
        {
            // Stray continuation bytes ahead of the first lead byte start no code point.
            while (m_offset < m_bytes->size() && isUtf8Continuation((*m_bytes)[m_offset]))
                ++m_offset;
        }
        uint32_t operator*() const { return decodeUtf8(*m_bytes, m_offset); }
        CodePointIterator& operator++()
        {
            m_offset = nextUtf8Lead(*m_bytes, m_offset);
            return *this;
        }
        // Where the code point starts; byteLength() at the end.
        int byteOffset() const { return static_cast<int>(m_offset); }
        bool operator==(const CodePointIterator& other) const { return m_offset == other.m_offset; }
        bool operator!=(const CodePointIterator& other) const { return m_offset != other.m_offset; }

    private:
        const std::string* m_bytes;
        std::size_t m_offset;
    };

    struct CodePointRange
    {
        CodePointIterator first;
        CodePointIterator last;
        CodePointIterator begin() const { return first; }
        CodePointIterator end() const { return last; }
    };

    utf8string() = default;
    // A null pointer gives the empty string.
    utf8string(const char* text);
    // Bytes taken as they are, embedded NULs included.
    utf8string(const char* bytes, std::size_t byteLength);
    utf8string(std::string bytes);

    utf8string(const utf8string&) = default;
    utf8string& operator=(const utf8string&) = default;
    // The source is left empty, so its count stays true to its bytes.
    utf8string(utf8string&& other) noexcept;
    utf8string& operator=(utf8string&& other) noexcept;

    const char* c_str() const { return m_bytes.c_str(); }
    const std::string& bytes() const { return m_bytes; }
    int byteLength() const { return static_cast<int>(m_bytes.size()); }
    bool empty() const { return m_bytes.empty(); }
    void clear();

    // Number of code points: every byte that is not a continuation byte (10xxxxxx) starts one.
    // Counted on first use, then cached until the bytes change.
    int length() const;
    // The cached count, or -1 when it has not been counted since the last change.
    int cachedLength() const { return m_count; }

    // Byte offset of code point n; with allowEnd, n == length() gives byteLength(). -1 when out of range.
    int toByteIndex(int n, bool allowEnd = false) const;
    // Bytes the calling thread's toByteIndex (so at(n), substr and the like) has stepped over so
    // far: a test tells by it a walk of a text by iterator from one by index.
    static int64_t indexBytesWalked();
    // Number of code points starting in the first byteOffset bytes; a negative offset gives -1.
    int toCharIndex(int byteOffset) const;

    // Decodes the sequence whose lead byte is at byteOffset; 0 when the offset is out of range.
    uint32_t codePointAt(int byteOffset) const;
    // Code point number n; 0 when out of range. Counts from the start: see codePoints().
    uint32_t at(int n) const;
    // The code points in order, for a range-for; the text must outlive the walk.
    CodePointRange codePoints() const
    {
        return {CodePointIterator(m_bytes, 0), CodePointIterator(m_bytes, m_bytes.size())};
    }
    // 1 to 4 bytes; empty above U+1FFFFF. Surrogates are encoded like any other value.
    static utf8string encodeCodePoint(uint32_t cp);
    utf8string& appendCodePoint(uint32_t cp);
    bool containsCodePoint(uint32_t cp) const;

    // Searches answer code point indexes, -1 when nothing is found.
    // First byte-wise occurrence of sub at or after code point from (negative from counts as 0).
    int find(const utf8string& sub, int from = 0) const;
    int findChar(uint32_t cp, int from = 0) const;
    int findLastChar(uint32_t cp) const;
    // First code point at or after from that occurs in set.
    int findFirstOf(const utf8string& set, int from = 0) const;
    // Last code point at or before from (-1: the last one) that occurs in set.
    int findLastOf(int from, const utf8string& set) const;
    // False for an empty string, even with an empty sub.
    bool contains(const utf8string& sub) const;
    bool endsWith(const utf8string& suffix) const;

    // Editing happens in place and answers the string itself.
    // Removes n code points from start; a negative start shortens n by as much.
    utf8string& erase(int start, int n);
    // Text inserted by a replacement is never searched again.
    utf8string& replaceAll(const utf8string& from, const utf8string& to);
    utf8string& removeAll(const utf8string& sub);
    // Drops code points found in set from the start, and from the end too when bothSides.
    utf8string& trim(const utf8string& set, bool bothSides);
    // trim with space, tab, en space (U+2002) and no-break space (U+00A0).
    utf8string& trimWhitespace(bool bothSides);
    // Keeps the count exact when both counts are known.
    utf8string& append(const utf8string& other);
    utf8string& operator+=(const utf8string& other);

    // n code points from start; n == -1 means up to the end. A negative start shortens n by as much.
    utf8string substr(int start, int n = -1) const;
    // Pieces between separators; empty pieces only with keepEmpty, and never a trailing one.
    OvVector<utf8string> split(const utf8string& separator, bool keepEmpty) const;

    // UTF-16, with surrogate pairs above U+FFFF.
    std::u16string toWide() const;

    friend bool operator==(const utf8string& a, const utf8string& b) { return a.m_bytes == b.m_bytes; }
    friend bool operator==(const utf8string& a, const char* b) { return a.m_bytes == (b ? b : ""); }
    // Byte order (unsigned), so names sort the same on every platform.
    friend std::strong_ordering operator<=>(const utf8string& a, const utf8string& b)
    {
        return a.m_bytes <=> b.m_bytes;
    }

private:
    // Half-open byte range [begin, end) of code points [start, start + n), both already clamped.
    void byteRange(int start, int n, int& begin, int& end) const;

    std::string m_bytes;
    mutable int32_t m_count = 0;
};

utf8string operator+(const utf8string& a, const utf8string& b);
utf8string operator+(const char* a, const utf8string& b);
utf8string operator+(const utf8string& a, const char* b);

std::ostream& operator<<(std::ostream& out, const utf8string& text);

} // namespace Ovra

template <> struct std::hash<Ovra::utf8string>
{
    std::size_t operator()(const Ovra::utf8string& text) const noexcept
    {
        return std::hash<std::string>()(text.bytes());
    }
};
