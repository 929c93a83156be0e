// Cutting a text at its line breaks, word wrapping and truncation with an ellipsis.
#include "widgets/TextLineBreaking.h"

#include "core/Formatting.h"
#include "core/Utf8.h"

#include <algorithm>
#include <vector>

namespace Ovra {

const char* const TextWrapStyleNames[] = {"auto", "word", "truncate", nullptr};

namespace {

// A piece's code points and the byte offset each starts at (plus the end), so lines are cut
// from the piece's bytes without searching it again.
class CodePoints
{
public:
    explicit CodePoints(const utf8string& text) : m_text(text)
    {
        const std::string& bytes = text.bytes();
        for (std::size_t at = 0; at < bytes.size(); at = nextUtf8Lead(bytes, at)) {
            m_offsets.push_back(at);
            m_points.push_back(decodeUtf8(bytes, at));
        }
        m_offsets.push_back(bytes.size());
    }

    int size() const { return static_cast<int>(m_points.size()); }
    uint32_t operator[](int i) const { return m_points[static_cast<std::size_t>(i)]; }
    // Code points [from, to) of the text.
    utf8string slice(int from, int to) const
    {
        const std::size_t begin = m_offsets[static_cast<std::size_t>(from)];
        return utf8string(m_text.c_str() + begin, m_offsets[static_cast<std::size_t>(to)] - begin);
    }

private:
    const utf8string& m_text;
    std::vector<uint32_t> m_points;
    std::vector<std::size_t> m_offsets;
};

// What utf8string::trimWhitespace removes: a continued line does not start with these.
bool isTrimmedWhitespace(uint32_t cp)
{
    return cp == 0x20 || cp == 0x09 || cp == 0x2002 || cp == 0xA0;
}

bool isDigit(uint32_t cp)
{
    return cp >= '0' && cp <= '9';
}

// Whether the whole run fits, after begin.
bool fits(iPrefixWidths& widths, int length, float maxWidth)
{
    return length == 0 || widths.prefix(length) <= maxWidth;
}

void wrapPiece(const utf8string& piece, float maxWidth, iPrefixWidths& widths, OvVector<utf8string>& lines)
{
    if (piece.empty()) {
        lines.pushBack(piece);
        return;
    }
    const CodePoints points(piece);
    const int end = points.size();
    int start = 0;
    // The piece as it is first; afterwards what is left of it, trimmed.
    utf8string rest = piece;
    for (;;) {
        const int length = end - start;
        widths.begin(rest);
        // Scan growing prefixes until one does not fit (or the rest ends), keeping the last
        // place a line may end. Measuring only that far keeps wrapping linear in the text.
        int breakPos = 1;
        bool found = false;
        int i = 1;
        for (; i < length && widths.prefix(i) <= maxWidth; ++i) {
            const uint32_t c = points[start + i];
            const bool hasNext = i + 1 < length;
            const uint32_t next = hasNext ? points[start + i + 1] : 0;
            if (isWrapBreakSpace(c)) {
                // "?" and "!" never start a line after a space.
                if (!(hasNext && (next == '?' || next == '!'))) {
                    breakPos = i;
                    found = true;
                }
            } else if (isDash(c) && hasNext && !isDigit(next)) {
                // The dash stays on the line, even when it overhangs the width by itself.
                breakPos = i + 1;
                found = true;
            }
        }
        if (i == length && fits(widths, length, maxWidth)) {
            lines.pushBack(rest);
            return;
        }
        if (!found) {
            // No place to break that fits: cut after the longest prefix that does.
            for (int k = i; k >= 2; --k) {
                if (widths.prefix(k) <= maxWidth) {
                    breakPos = k;
                    break;
                }
            }
        }
        lines.pushBack(points.slice(start, start + breakPos));
        start += breakPos;
        while (start < end && isTrimmedWhitespace(points[start]))
            ++start;
        if (start >= end)
            return;
        rest = points.slice(start, end);
    }
}

void truncatePiece(const utf8string& piece, float maxWidth, const utf8string& ellipsis, iPrefixWidths& widths,
                   OvVector<utf8string>& lines)
{
    const CodePoints points(piece);
    const int length = points.size();
    widths.begin(piece);
    if (fits(widths, length, maxWidth)) {
        lines.pushBack(piece);
        return;
    }
    utf8string best;
    utf8string candidate;
    for (int i = 1; i <= length; ++i) {
        // The kept part never ends in a space: the space goes with the next word's first
        // character, or the whole piece is kept when only spaces follow.
        while (i <= length && isBreakingSpace(points[i - 1]))
            ++i;
        candidate = points.slice(0, std::min(i, length));
        candidate += ellipsis;
        widths.begin(candidate);
        if (!fits(widths, candidate.length(), maxWidth))
            break;
        best = candidate;
    }
    lines.pushBack(best);
}

} // namespace

const utf8string& lineBreakText()
{
    static const utf8string text("\n");
    return text;
}

const utf8string& dotsEllipsis()
{
    static const utf8string text("...");
    return text;
}

const utf8string& unicodeEllipsis()
{
    static const utf8string text = utf8string::encodeCodePoint(0x2026);
    return text;
}

bool isWrapBreakSpace(uint32_t cp)
{
    return cp == 0x09 || cp == 0x0A || cp == 0x0D || cp == 0x20 || (cp >= 0x2000 && cp <= 0x200B) ||
           cp == 0x2028 || cp == 0x2029 || cp == 0x205F || cp == 0x3000;
}

OvVector<utf8string> splitAtLineBreaks(const utf8string& text)
{
    return text.split(lineBreakText(), true);
}

OvVector<utf8string> wrapWords(const utf8string& text, float maxWidth, iPrefixWidths& widths)
{
    OvVector<utf8string> lines;
    for (const utf8string& piece : splitAtLineBreaks(text))
        wrapPiece(piece, maxWidth, widths, lines);
    return lines;
}

OvVector<utf8string> truncateLines(const utf8string& text, float maxWidth, const utf8string& ellipsis,
                                   iPrefixWidths& widths)
{
    OvVector<utf8string> lines;
    for (const utf8string& piece : splitAtLineBreaks(text))
        truncatePiece(piece, maxWidth, ellipsis, widths, lines);
    return lines;
}

} // namespace Ovra
