// UTF-8 text of any bytes through every code-point operation of the engine string.
#include "core/utf8string.h"

#include <cstdint>
#include <cstring>

using Ovra::utf8string;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the numbers the operations take; the rest is the text.
    const int pick = data[0];
    const utf8string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const int length = text.length();
    for (int i = -1; i <= length + 1; ++i) {
        (void)text.toByteIndex(i, true);
        (void)text.at(i);
    }
    for (int offset = -1; offset <= text.byteLength() + 1; ++offset) {
        (void)text.codePointAt(offset);
        (void)text.toCharIndex(offset);
    }
    const utf8string needle = text.substr(pick % (length + 1), pick % 4);
    (void)text.find(needle, pick % 7 - 2);
    (void)text.findLastOf(-1, needle);
    (void)text.findFirstOf(needle, pick % 5);
    (void)text.contains(needle);
    (void)text.split(needle.empty() ? utf8string(",") : needle, pick & 1);
    (void)text.toWide();
    utf8string edited = text;
    edited.erase(pick % 9 - 3, pick % 5);
    edited.replaceAll(needle, "//");
    edited.trimWhitespace(pick & 2);
    edited.appendCodePoint(static_cast<uint32_t>(pick) * 0x10001u);
    (void)edited.length();
    return 0;
}
