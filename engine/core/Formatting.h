// Numbers to display text and back: printf-style formatting in the "C" locale, grouped
// numbers with the game's localized symbols, durations, integer parsing, and the code-point
// classes that line breaking needs.
#pragma once

#include "core/utf8string.h"

#include <cstdint>
#include <functional>

namespace Ovra {

// printf-style formatting of any length, always in the "C" locale.
utf8string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "%d".
utf8string intToString(int n);
// Upper-case hexadecimal, zero-padded to width digits when width is above 0.
utf8string intToHexString(int width, uint32_t n);
// "0x" and the address in upper-case hexadecimal, at least eight digits.
utf8string pointerToText(const void* address);
// decimals 0: no fraction; below 0: six fraction digits; else that many. With trimZeros,
// trailing zeros and then a trailing point go ("2.50" -> "2.5", "3.000" -> "3").
utf8string doubleToString(bool trimZeros, double x, int decimals);
// "%g", for debug dumps.
utf8string doubleToShortString(double x);
utf8string codePointToString(uint32_t cp);

// The decimal digits of n with separator between groups of three, counted from the right.
utf8string groupDigits(uint32_t n, const utf8string& separator);
// value rounded to decimals (below 0: six) and written with grouped whole digits and the
// fraction symbol: 98765.25, 2, ",", "." -> "98,765.25". The rounding carries into the whole part.
utf8string formatNumber(double value, int decimals, const utf8string& groupSeparator,
                        const utf8string& fractionSymbol);
// "h:m:ss" with the hours only when there are any; leftover milliseconds are dropped.
utf8string formatDuration(int64_t milliseconds);

// The game's texts reach this layer through a hook that the application installs.
// It answers true and fills text when key has a text.
using TextLookup = std::function<bool(const utf8string& key, utf8string& text)>;
// An empty function removes the hook (no application or no data manager).
void setTextLookup(TextLookup lookup);
bool hasTextLookup();

// The grouping symbol under key: "_" stands for the en space U+2002, a missing text gives "",
// and "," is used while no texts are installed.
utf8string getNumberSymbol(const utf8string& key);
// The fraction symbol under key: a missing text gives "", and "." is used while no texts are installed.
utf8string getFractionSymbol(const utf8string& key);

// Decimal, "#ff" or "0x1A"/"0X1a"; the grouping symbol is ignored in decimal text. 0 when
// nothing can be read.
int stringToInt(const utf8string& text);
// 0 for text that does not start with a number.
double parseDouble(const utf8string& text);

bool isBreakingSpace(uint32_t cp);
bool isDash(uint32_t cp);

} // namespace Ovra
