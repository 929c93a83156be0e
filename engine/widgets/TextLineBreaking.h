// Line breaking: the pure functions that turn a label's text into its lines, in the three wrap
// styles, over a measure of prefix widths that the label (or a test) supplies.
#pragma once

#include "core/OvVector.h"
#include "core/utf8string.h"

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
    // Width of the first n code points of the run, 1 <= n <= its length.
    virtual float prefix(int n) = 0;
};

// "\n", "..." and U+2026.
const utf8string& lineBreakText();
const utf8string& dotsEllipsis();
const utf8string& unicodeEllipsis();

// Where word wrapping may end a line before the character: tab, line feed, carriage return,
// space, U+2000 to U+200B, U+2028, U+2029, U+205F and U+3000. Unlike isBreakingSpace, the
// no-break spaces U+00A0 and U+202F are not among them.
bool isWrapBreakSpace(uint32_t cp);

// The pieces between line breaks: an empty piece for each break that follows another or
// starts the text, none after a final break, none for an empty text.
OvVector<utf8string> splitAtLineBreaks(const utf8string& text);

// Each piece as it is when it fits in maxWidth; otherwise as many lines of the longest fitting
// prefix as it takes, broken before a break space (but not one followed by "?" or "!") or
// after a dash (but not one followed by a digit, a minus sign), or anywhere when no such place
// fits; every line keeps at least one code point, and continued lines lose their leading
// spaces, tabs, en spaces and no-break spaces.
OvVector<utf8string> wrapWords(const utf8string& text, float maxWidth, iPrefixWidths& widths);

// Each piece as it is when it fits; otherwise its longest prefix that, with the ellipsis
// after it, fits (never one that ends in a space), or the empty line when none does.
OvVector<utf8string> truncateLines(const utf8string& text, float maxWidth, const utf8string& ellipsis,
                                   iPrefixWidths& widths);

} // namespace Ovra
