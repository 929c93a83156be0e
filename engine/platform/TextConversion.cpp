// UTF-8, UTF-16 and code-page conversion.
#include "platform/TextConversion.h"

#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>

namespace Ovra {

namespace {

// Windows-1252 at 0x80 to 0x9F; 0 where the page has no character (the byte is kept
// as the C1 control of the same number).
const char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The last resort of ansiToUtf8, as it gives a character for every byte: 0x80 becomes U+20AC,
// while 0x81, which has no entry, stays U+0081.
utf8string cp1252ToUtf8(const std::string& bytes)
{
    utf8string result;
    for (unsigned char byte : bytes) {
        uint32_t cp = byte;
        if (byte >= 0x80 && byte < 0xA0 && kCp1252High[byte - 0x80] != 0)
            cp = kCp1252High[byte - 0x80];
        result.appendCodePoint(cp);
    }
    return result;
}

// The character set of the user's locale, as the environment names it.
std::string localeCodeset()
{
    // An empty name takes the locale from the environment without changing the one the process
    // runs under.
    locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0))
        return std::string();
    // Copied before freelocale, since the returned text may not outlive the locale.
    std::string codeset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return codeset;
}

bool iconvToUtf8(const std::string& codeset, const std::string& bytes, std::string& out)
{
    iconv_t cd = iconv_open("UTF-8", codeset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // iconv wants a pointer to non-const input, hence the copy.
    std::string input = bytes;
    // Room for four UTF-8 bytes per input byte and a little over, so 5 bytes get 24; the unused
    // tail is cut off below.
    out.assign(bytes.size() * 4 + 4, '\0');
    char* in = input.data();
    std::size_t inLeft = input.size();
    char* dst = out.data();
    std::size_t outLeft = out.size();
    std::size_t done = iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    // On failure out still holds partial output and padding, so the caller must use it only after
    // true.
    if (done == static_cast<std::size_t>(-1) || inLeft != 0)
        return false;
    out.resize(out.size() - outLeft);
    return true;
}

} // namespace

std::u16string utf8ToWide(const utf8string& text)
{
    const std::string& bytes = text.bytes();
    std::u16string wide;
    // UTF-16 needs at most one unit per UTF-8 byte, as a four-byte sequence gives two units.
    wide.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        uint32_t cp = 0;
        std::size_t length = decodeValidUtf8(bytes, i, cp);
        if (length == 0) {
            // One replacement per byte that starts no valid sequence.
            cp = 0xFFFD;
            length = 1;
        }
        i += length;
        appendUtf16(wide, cp);
    }
    return wide;
}

utf8string wideToUtf8(const std::u16string& wide)
{
    utf8string result;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        uint32_t unit = wide[i];
        uint32_t cp = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
                // Each half carries ten bits: D834 DD1E gives 0x10000 + 0xD000 + 0x11E = 0x1D11E.
                // The extra step then skips the low half.
                cp = 0x10000 + ((unit - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
                ++i;
            } else {
                cp = 0xFFFD;
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            cp = 0xFFFD;
        }
        result.appendCodePoint(cp);
    }
    // Built anew from the bytes so that the result carries no character count.
    return utf8string(result.bytes());
}

utf8string wideToUtf8(const char16_t* wide)
{
    return wideToUtf8(std::u16string(wide ? wide : u""));
}

utf8string ansiToUtf8(const std::string& bytes)
{
    bool ascii = true;
    for (unsigned char byte : bytes)
        if (byte >= 0x80)
            ascii = false;
    // Plain ASCII needs no conversion, which saves the locale lookup.
    if (ascii)
        return utf8string(bytes);
    std::string codeset = localeCodeset();
    // Under a UTF-8 locale, bytes that are not valid UTF-8 fall through to Windows-1252.
    if (strcasecmp(codeset.c_str(), "UTF-8") == 0 || strcasecmp(codeset.c_str(), "utf8") == 0) {
        if (isValidUtf8(bytes))
            return utf8string(bytes);
    } else if (!codeset.empty() && strcasecmp(codeset.c_str(), "ANSI_X3.4-1968") != 0) {
        // ANSI_X3.4-1968 is glibc's name for ASCII, which has no place for the high bytes found
        // above, so iconv is not tried with it.
        std::string converted;
        if (iconvToUtf8(codeset, bytes, converted))
            return utf8string(std::move(converted));
    }
    return cp1252ToUtf8(bytes);
}

} // namespace Ovra
