// Line breaking: the pure functions that turn a label's text into its lines, in the three wrap
// styles, over a measure of prefix widths that the label (or a test) supplies.
#pragma once

#include "core/OvVector.h"
#include "core/utf8string.h"
#include "render/Font.h"

#include <cstdint>

namespace Ovra {

// How a label breaks its text. Scripts name the styles and read back the numbers.
enum eTextWrapStyle
{
    // Lines end only at line breaks.
    WrapAuto = 0,
    // Also broken to fit the width.
    WrapWord = 1,
    // Lines that do not fit are cut and end in an ellipsis.
    WrapTruncate = 2,
};

// Null-terminated names of the wrap styles, in the order of their numbers.
extern const char* const TextWrapStyleNames[];

// The widths of the prefixes of one run of text, each measured with the run's first code point
// where a line's first sits. A width never shrinks as the prefix grows, so a run is wider than
// a limit exactly when one of its prefixes is.
class iPrefixWidths
{
public:
    virtual ~iPrefixWidths() = default;

    // The widths that follow are those of this run; it stays alive until the next begin.
    virtual void begin(const utf8string& run) = 0;
    // The widths that follow are those of the run begun last from code point `from` on, taken
    // as a run of its own.
    virtual void beginRest(int from) = 0;
    // Width of the first n code points of the run, 1 <= n <= its length.
    virtual float prefix(int n) = 0;
    // Width of the first n code points of the run followed by suffix, taken as one text,
    // 1 <= n <= the run's length; the run stays the one begun.
    virtual float suffixed(int n, const utf8string& suffix) = 0;
};

// Prefix widths through a font, as Font::measureText gives them (metric 0 with the extra
// spacing): each run is laid out once, and the rest of a run from a code point on is measured
// from that layout moved so that its first box starts where a text's first does; only a rest
// that starts with a space, whose box stretches back to the glyph before it, is laid out anew,
// and only as far as its widths are asked for (a long text has many such rests). So wrapping a
// text measures it about once. Without a font every width is 0.
class FontPrefixWidths : public iPrefixWidths
{
public:
    FontPrefixWidths() = default;
    FontPrefixWidths(Font* font, float extraSpacing) { reset(font, extraSpacing); }

    // The font and spacing of the runs that follow; storage is kept for them.
    void reset(Font* font, float extraSpacing);

    void begin(const utf8string& run) override;
    void beginRest(int from) override;
    float prefix(int n) override;
    // The run's own boxes up to n, and those of the suffix laid out after the run's code point
    // n - 1 alone, moved to where that code point's box is: so each costs the suffix, not n.
    float suffixed(int n, const utf8string& suffix) override;

private:
    void layOut(const utf8string& run, TextLayout& layout);
    // Lays out the first count code points of the rest begun at m_restBegin (or all it has).
    void layOutRest(int count);
    uint32_t codePointAt(int index);

    // Code points of a rest laid out at first; wider lines ask for more.
    static constexpr int kRestChunk = 64;

    Font* m_font = nullptr;
    float m_spacing = 0.0f;
    const utf8string* m_run = nullptr;
    int m_cursorIndex = 0;
    std::size_t m_cursorByte = 0;
    TextLayout m_runLayout;
    // A rest laid out on its own: its bytes [m_restBegin, m_restEnd) of the run, which hold
    // m_restCount code points and are cut short of the run's end when m_restCut.
    std::size_t m_restBegin = 0;
    std::size_t m_restEnd = 0;
    int m_restCount = 0;
    bool m_restCut = false;
    // The rest's text, and the layout the widths come from.
    utf8string m_rest;
    TextLayout m_restLayout;
    const TextLayout* m_layout = nullptr;
    int m_start = 0;
    float m_shift = 0.0f;
    // Widths of the prefixes measured so far, from m_start.
    OvVector<float> m_widths;
    // One code point and a suffix, laid out for suffixed.
    TextLayout m_suffixLayout;
};

// "\n", "..." and U+2026.
const utf8string& lineBreakText();
const utf8string& dotsEllipsis();
const utf8string& unicodeEllipsis();

// Where word wrapping may end a line before the character: tab, line feed, carriage return,
// space, U+2000 to U+200B, U+2028, U+2029, U+205F and U+3000. Unlike isBreakingSpace, the
// no-break spaces U+00A0 and U+202F are not among them.
bool isWrapBreakSpace(uint32_t cp);

// Each function appends the lines of the text to `lines`, with the width of each line where it
// was measured and -1 where it was not.
//
// The pieces between line breaks: an empty piece for each break that follows another or
// starts the text, none after a final break, none for an empty text. Nothing is measured.
void splitAtLineBreaks(const utf8string& text, OvVector<TextLine>& lines);

// Each piece as it is when it fits in maxWidth; otherwise as many lines of the longest fitting
// prefix as it takes, broken before a break space (but not one followed by "?" or "!") or
// after a dash (but not one followed by a digit, a minus sign), or anywhere when no such place
// fits; every line keeps at least one code point, and continued lines lose their leading
// spaces, tabs, en spaces and no-break spaces.
void wrapWords(const utf8string& text, float maxWidth, iPrefixWidths& widths, OvVector<TextLine>& lines);

// Each piece as it is when it fits; otherwise its longest prefix that, with the ellipsis
// after it, fits (never one that ends in a space), or the empty line when none does.
void truncateLines(const utf8string& text, float maxWidth, const utf8string& ellipsis, iPrefixWidths& widths,
                   OvVector<TextLine>& lines);

} // namespace Ovra
