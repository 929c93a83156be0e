// Number and text formatting. Every printf-style call runs under the "C" locale, so the
// decimal point and digits never depend on the process environment; localized symbols come
// from the game's texts instead.
#include "core/Formatting.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <string_view>
#include <utility>

namespace Ovra {

namespace {

// Created on the first call and kept for the whole run, so a thread can never be left on a freed
// locale. It is null if newlocale fails.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Switches the calling thread to the "C" locale for its lifetime.
class CLocaleScope
{
public:
    // uselocale returns the locale it replaces, which is what the destructor puts back. Without a
    // "C" locale nothing is switched, and the null tells the destructor to leave the thread alone.
    CLocaleScope() : m_previous(cLocale() ? uselocale(cLocale()) : nullptr) {}
    ~CLocaleScope()
    {
        if (m_previous)
            uselocale(m_previous);
    }
    // A copy would put the previous locale back a second time, possibly in the middle of another
    // scope.
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous;
};

// Tries a stack buffer first and formats a second time only when the text is too long for it.
utf8string formatArgs(const char* format, va_list args)
{
    CLocaleScope scope;
    char small[256];
    va_list copy;
    // vsnprintf uses up the list it is given, so the first try gets a copy and args stays fresh
    // for the second.
    va_copy(copy, args);
    const int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    // A negative count reports an encoding error; the caller gets an empty text.
    if (needed < 0)
        return utf8string();
    // The count leaves out the terminating zero: 255 bytes still fit in the buffer, 256 do not.
    if (needed < static_cast<int>(sizeof small))
        return utf8string(small, static_cast<std::size_t>(needed));
    // One byte more for the zero that vsnprintf writes; the resize below cuts it off again.
    std::string large(static_cast<std::size_t>(needed) + 1, '\0');
    std::vsnprintf(large.data(), large.size(), format, args);
    large.resize(static_cast<std::size_t>(needed));
    return utf8string(std::move(large));
}

// Puts a separator wherever the number of digits left is a multiple of three. "1234567" gets one
// with 6 and one with 3 left, giving "1,234,567" for ",". The test for i > 0 keeps "123" from
// starting with one.
utf8string groupDigitText(std::string_view digits, const utf8string& separator)
{
    std::string out;
    out.reserve(digits.size() + (digits.size() / 3) * separator.bytes().size());
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += separator.bytes();
        out += digits[i];
    }
    return utf8string(std::move(out));
}

bool isSpaceC(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Reads like scanf's "%d": optional blanks and sign, then digits; out-of-range values saturate.
int readDecimal(const char* s)
{
    while (isSpaceC(*s))
        ++s;
    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    // The value is cut back to INT_MAX + 1 after every digit, so a long number cannot overflow it.
    // That limit is one above INT_MAX so that "-2147483648" can still be read; a positive value is
    // lowered to INT_MAX at the end.
    long long value = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        value = value * 10 + (*s - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(value);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads like scanf's "%x" into 32 bits: optional blanks, sign and "0x", then hex digits.
// The bit pattern is kept, so "ffffffff" gives -1; longer numbers saturate.
int readHex(const char* s)
{
    while (isSpaceC(*s))
        ++s;
    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    // The prefix is skipped only when a hex digit follows. For "0xg" the "0" itself is read, and
    // reading stops at the "x".
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && hexDigit(s[2]) >= 0)
        s += 2;
    uint64_t value = 0;
    // The terminating zero is no hex digit, so it ends the loop. Sixteen times the largest 32-bit
    // value still fits in 64 bits, so the limit is applied before anything can overflow.
    for (int d; (d = hexDigit(*s)) >= 0; ++s)
        value = std::min<uint64_t>(value * 16 + static_cast<uint64_t>(d), UINT32_MAX);
    uint32_t bits = static_cast<uint32_t>(value);
    // Negates modulo 2^32, so "-1" gives the bits ffffffff and therefore -1.
    if (negative)
        bits = 0u - bits;
    return static_cast<int>(bits);
}

// The one lookup shared by the setter and the symbol getters; it is empty until setTextLookup
// fills it.
TextLookup& textLookup()
{
    static TextLookup lookup;
    return lookup;
}

} // namespace

utf8string formatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    utf8string text = formatArgs(format, args);
    va_end(args);
    return text;
}

utf8string intToString(int n)
{
    return formatString("%d", n);
}

// The width is a minimum: 0xAB with width 4 gives "00AB", and a longer number is not cut.
utf8string intToHexString(int width, uint32_t n)
{
    if (width > 0)
        return formatString("%0*X", width, n);
    return formatString("%X", n);
}

utf8string pointerToText(const void* address)
{
    return formatString("0x%08" PRIXPTR, reinterpret_cast<uintptr_t>(address));
}

utf8string doubleToString(bool trimZeros, double x, int decimals)
{
    // Returns before any trimming: there is no point, and the zeros of "100" belong to the number.
    if (decimals == 0)
        return formatString("%.0f", x);
    utf8string text = decimals < 0 ? formatString("%f", x) : formatString("%.*f", decimals, x);
    if (!trimZeros)
        return text;
    std::string bytes = text.bytes();
    // Without a point, as for infinity, there are no fraction zeros to remove.
    if (bytes.find('.') == std::string::npos)
        return text;
    // The point stops this loop, so zeros of the whole part are safe: "2.50" becomes "2.5", and
    // "200.00" becomes "200." and then "200".
    while (!bytes.empty() && bytes.back() == '0')
        bytes.pop_back();
    if (!bytes.empty() && bytes.back() == '.')
        bytes.pop_back();
    return utf8string(std::move(bytes));
}

// "%g" keeps six significant digits and changes to an exponent for large or tiny values: 1000000
// gives "1e+06".
utf8string doubleToShortString(double x)
{
    return formatString("%g", x);
}

utf8string codePointToString(uint32_t cp)
{
    return utf8string::encodeCodePoint(cp);
}

utf8string groupDigits(uint32_t n, const utf8string& separator)
{
    return groupDigitText(std::to_string(n), separator);
}

// The whole value is rounded in one go, so a fraction that rounds up carries into the whole
// part (1.999 with 2 decimals is 2.00), and amounts keep every unit a double holds.
utf8string formatNumber(double value, int decimals, const utf8string& groupSeparator,
                        const utf8string& fractionSymbol)
{
    // Infinity and NaN have no digits to group.
    if (!std::isfinite(value))
        return doubleToString(false, value, decimals);
    // The sign is left out here, because groupDigitText would count it as a digit and turn "-123"
    // into "-,123".
    const std::string text = formatString("%.*f", decimals < 0 ? 6 : decimals, std::fabs(value)).bytes();
    const std::size_t point = text.find('.');
    const std::string_view whole = std::string_view(text).substr(0, point);
    utf8string result;
    // A minus is written only if a nonzero digit is left after rounding: -0.001 with 2 decimals
    // gives "0.00", not "-0.00".
    if (std::signbit(value) && text.find_first_not_of("0.") != std::string::npos)
        result = "-";
    result += groupDigitText(whole, groupSeparator);
    if (point != std::string::npos)
        result += fractionSymbol + utf8string(text.substr(point + 1));
    return result;
}

// Negative times count as zero and give "0:00". Leftover milliseconds are dropped, not rounded:
// 65999 gives "1:05".
utf8string formatDuration(int64_t milliseconds)
{
    const int64_t ms = milliseconds < 0 ? 0 : milliseconds;
    const int64_t hours = ms / 3600000;
    const int64_t minutes = ms % 3600000 / 60000;
    const int64_t seconds = ms % 3600000 % 60000 / 1000;
    utf8string text;
    if (hours != 0)
        text = formatString("%" PRId64 ":", hours);
    text += formatString("%" PRId64 ":%s%" PRId64, minutes, seconds < 10 ? "0" : "", seconds);
    return text;
}

// Replaces the lookup for all later calls; an empty one brings back the built-in "," and ".".
void setTextLookup(TextLookup lookup)
{
    textLookup() = std::move(lookup);
}

bool hasTextLookup()
{
    return static_cast<bool>(textLookup());
}

// Without a lookup the symbol is ",". A key the lookup does not find gives an empty text, so
// digits are then not separated. A text of "_" stands for U+2002, the en space.
utf8string getNumberSymbol(const utf8string& key)
{
    const TextLookup& lookup = textLookup();
    if (!lookup)
        return ",";
    utf8string text;
    if (!lookup(key, text))
        return utf8string();
    if (text == "_")
        return utf8string::encodeCodePoint(0x2002);
    return text;
}

utf8string getFractionSymbol(const utf8string& key)
{
    const TextLookup& lookup = textLookup();
    if (!lookup)
        return ".";
    utf8string text;
    if (!lookup(key, text))
        return utf8string();
    return text;
}

// A "#" or "0x" prefix selects hexadecimal; everything else is read as decimal after the grouping
// symbol is taken out. A bare "0x" is too short for the hex branch and gives 0.
int stringToInt(const utf8string& text)
{
    if (text.empty())
        return 0;
    const char* bytes = text.c_str();
    if (bytes[0] == '#')
        return readHex(bytes + 1);
    if (bytes[0] == '0' && (bytes[1] == 'x' || bytes[1] == 'X') && text.length() > 2)
        return readHex(bytes + 2);
    utf8string digits = text;
    const utf8string separator = getNumberSymbol("CTEXT_DIGIT_GROUPING_SYMBOL");
    // readDecimal stops at the first character that is no digit, so "1,234" would be read as 1 if
    // the separators stayed in.
    if (!separator.empty())
        digits.removeAll(separator);
    return readDecimal(digits.c_str());
}

double parseDouble(const utf8string& text)
{
    if (text.empty())
        return 0.0;
    CLocaleScope scope;
    char* end = nullptr;
    // strtod follows the thread's locale, hence the scope above. It leaves end at the start when
    // it finds no number; text after a number is ignored, so "1.5x" gives 1.5.
    const double value = std::strtod(text.c_str(), &end);
    return end == text.c_str() ? 0.0 : value;
}

bool isBreakingSpace(uint32_t cp)
{
    // The range from 0x2000 to 0x200B includes U+2002, which getNumberSymbol can return as the
    // grouping symbol.
    return cp == 0x20 || cp == 0xA0 || (cp >= 0x2000 && cp <= 0x200B) || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

bool isDash(uint32_t cp)
{
    switch (cp) {
    case 0x002D:
    case 0x058A:
    case 0x05BE:
    case 0x1806:
    case 0x2E17:
    case 0x2E1A:
    case 0x301C:
    case 0x3030:
    case 0x30A0:
    case 0xFE31:
    case 0xFE32:
    case 0xFE58:
    case 0xFE63:
    case 0xFF0D:
        return true;
    default:
        // The one contiguous run, with both ends included; the cases above are single code points.
        return cp >= 0x2010 && cp <= 0x2015;
    }
}

} // namespace Ovra
