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
        m_offsets.reserve(bytes.size() + 1);
        m_points.reserve(bytes.size());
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

TextLine lineOf(utf8string text, float width)
{
    return TextLine{std::move(text), width, 0.0f, 0.0f};
}

void wrapPiece(const utf8string& piece, float maxWidth, iPrefixWidths& widths, OvVector<TextLine>& lines)
{
    if (piece.empty()) {
        lines.pushBack(lineOf(piece, 0.0f));
        return;
    }
    const CodePoints points(piece);
    const int end = points.size();
    widths.begin(piece);
    // The piece as it is first; afterwards what is left of it, trimmed.
    for (int start = 0;;) {
        const int length = end - start;
        // Scan growing prefixes until one does not fit (or the rest ends), keeping the last
        // place a line may end; what lies further is not measured.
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
            lines.pushBack(lineOf(points.slice(start, end), widths.prefix(length)));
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
        lines.pushBack(lineOf(points.slice(start, start + breakPos), widths.prefix(breakPos)));
        start += breakPos;
        while (start < end && isTrimmedWhitespace(points[start]))
            ++start;
        if (start >= end)
            return;
        widths.beginRest(start);
    }
}

void truncatePiece(const utf8string& piece, float maxWidth, const utf8string& ellipsis, iPrefixWidths& widths,
                   OvVector<TextLine>& lines)
{
    const CodePoints points(piece);
    const int length = points.size();
    widths.begin(piece);
    if (fits(widths, length, maxWidth)) {
        lines.pushBack(lineOf(piece, length == 0 ? 0.0f : widths.prefix(length)));
        return;
    }
    int best = 0;
    float bestWidth = 0.0f;
    for (int i = 1; i <= length; ++i) {
        // The kept part never ends in a space: the space goes with the next word's first
        // character, or the whole piece is kept when only spaces follow.
        while (i <= length && isBreakingSpace(points[i - 1]))
            ++i;
        const int kept = std::min(i, length);
        const float width = widths.suffixed(kept, ellipsis);
        if (!(width <= maxWidth))
            break;
        best = kept;
        bestWidth = width;
    }
    lines.pushBack(lineOf(best > 0 ? points.slice(0, best) + ellipsis : utf8string(), bestWidth));
}

} // namespace

void FontPrefixWidths::reset(Font* font, float extraSpacing)
{
    m_font = font;
    m_spacing = extraSpacing;
    m_run = nullptr;
    m_layout = nullptr;
}

void FontPrefixWidths::layOut(const utf8string& run, TextLayout& layout)
{
    layout.boxes.clear();
    if (m_font)
        m_font->layoutText(run, layout, m_spacing, 0, -1);
    m_layout = &layout;
    m_start = 0;
    m_shift = 0.0f;
    m_widths.clear();
}

void FontPrefixWidths::begin(const utf8string& run)
{
    m_run = &run;
    m_cursorIndex = 0;
    m_cursorByte = 0;
    layOut(run, m_runLayout);
}

uint32_t FontPrefixWidths::codePointAt(int index)
{
    // Rests start further on each time: the cursor moves forward, and back only when asked.
    if (index < m_cursorIndex) {
        m_cursorIndex = 0;
        m_cursorByte = 0;
    }
    const std::string& bytes = m_run->bytes();
    for (; m_cursorIndex < index && m_cursorByte < bytes.size(); ++m_cursorIndex)
        m_cursorByte = nextUtf8Lead(bytes, m_cursorByte);
    return decodeUtf8(bytes, m_cursorByte);
}

void FontPrefixWidths::beginRest(int from)
{
    if (!m_run)
        return;
    if (isBreakingSpace(codePointAt(from))) {
        m_restBegin = m_cursorByte;
        m_restEnd = m_cursorByte;
        m_restCount = 0;
        layOutRest(kRestChunk);
        return;
    }
    m_layout = &m_runLayout;
    m_start = from;
    m_widths.clear();
    // The first box of a text starts at the padding.
    const OvVector<CharBox>& boxes = m_runLayout.boxes;
    m_shift = from < boxes.size() && m_font ? m_font->getMaxPadding() - boxes[from].left : 0.0f;
}

void FontPrefixWidths::layOutRest(int count)
{
    const std::string& bytes = m_run->bytes();
    for (; m_restCount < count && m_restEnd < bytes.size(); ++m_restCount)
        m_restEnd = nextUtf8Lead(bytes, m_restEnd);
    m_rest = utf8string(bytes.data() + m_restBegin, m_restEnd - m_restBegin);
    layOut(m_rest, m_restLayout);
    m_restCut = m_restEnd < bytes.size();
}

float FontPrefixWidths::prefix(int n)
{
    // A box's right edge does not depend on what follows it, so a rest laid out only in part
    // answers for its prefixes; it grows by doubling, keeping the whole cost linear.
    if (m_layout == &m_restLayout && m_restCut && n > m_restCount)
        layOutRest(std::max(n, 2 * m_restCount));
    const OvVector<CharBox>* boxes = m_layout ? &m_layout->boxes : nullptr;
    // The width of a prefix is the right edge of its widest box, as the font measures.
    while (m_widths.size() < n) {
        const int k = m_start + m_widths.size();
        const float previous = m_widths.empty() ? 0.0f : m_widths.back();
        const float right = boxes && k < boxes->size() ? (*boxes)[k].right + m_shift : previous;
        m_widths.pushBack(std::max(previous, right));
    }
    return n > 0 ? m_widths[n - 1] : 0.0f;
}

float FontPrefixWidths::suffixed(int n, const utf8string& suffix)
{
    const float own = prefix(n);
    if (!m_font || !m_run || m_layout != &m_runLayout || n < 1 || n > m_runLayout.boxes.size())
        return own;
    utf8string last = utf8string::encodeCodePoint(codePointAt(n - 1));
    last += suffix;
    m_suffixLayout.boxes.clear();
    m_font->layoutText(last, m_suffixLayout, m_spacing, 0, -1);
    const OvVector<CharBox>& boxes = m_suffixLayout.boxes;
    if (boxes.size() < 1)
        return own;
    // The suffix's pen starts after the run's code point n - 1 as it would in the whole text.
    const float shift = n == 1 ? 0.0f : m_runLayout.boxes[n - 1].left - boxes[0].left;
    float widest = n == 1 ? boxes[0].right : own;
    for (int k = 1; k < boxes.size(); ++k)
        widest = std::max(widest, boxes[k].right + shift);
    return std::max(widest, own);
}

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

void splitAtLineBreaks(const utf8string& text, OvVector<TextLine>& lines)
{
    for (utf8string& piece : text.split(lineBreakText(), true))
        lines.pushBack(lineOf(std::move(piece), -1.0f));
}

void wrapWords(const utf8string& text, float maxWidth, iPrefixWidths& widths, OvVector<TextLine>& lines)
{
    for (const utf8string& piece : text.split(lineBreakText(), true))
        wrapPiece(piece, maxWidth, widths, lines);
}

void truncateLines(const utf8string& text, float maxWidth, const utf8string& ellipsis, iPrefixWidths& widths,
                   OvVector<TextLine>& lines)
{
    for (const utf8string& piece : text.split(lineBreakText(), true))
        truncatePiece(piece, maxWidth, ellipsis, widths, lines);
}

} // namespace Ovra
