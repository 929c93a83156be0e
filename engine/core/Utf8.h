// UTF-8 sequences, read in one place: what a lead byte promises, where the next code point
// starts, decoding (lenient, the way the engine's strings index text, and strict) and validity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Ovra {

// A continuation byte (10xxxxxx) never starts a code point.
constexpr bool isUtf8Continuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Bytes of a sequence with this lead byte: 1 for ASCII, 2 to 4 for 0xC2 to 0xF4; 0 for a byte
// that leads none (continuation bytes, and 0xC0, 0xC1 and 0xF5 up, which lead only overlong
// forms or values past U+10FFFF).
constexpr std::size_t utf8LeadLength(unsigned char lead)
{
    return lead < 0x80                    ? 1
           : lead >= 0xC2 && lead <= 0xDF ? 2
           : lead >= 0xE0 && lead <= 0xEF ? 3
           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                          : 0;
}

// Where the code point after the one at offset starts: the first later byte that is not a
// continuation byte, or the size. Every byte that is not a continuation byte starts a code point,
// so stray continuation bytes belong to the code point before them.
inline std::size_t nextUtf8Lead(std::string_view bytes, std::size_t offset)
{
    ++offset;
    while (offset < bytes.size() && isUtf8Continuation(bytes[offset]))
        ++offset;
    return offset;
}

// Whether the code point at offset, which ends where next starts (nextUtf8Lead), is exactly the
// sequence its lead byte promises: no byte missing, none too many.
inline bool isWholeUtf8Sequence(std::string_view bytes, std::size_t offset, std::size_t next)
{
    return next - offset == utf8LeadLength(static_cast<unsigned char>(bytes[offset]));
}

// Bytes of the sequence at offset when its lead byte leads one and all the continuation bytes
// it promises follow (whatever comes after them); 0 otherwise. Only the shape is checked:
// overlong forms and surrogates pass (decodeValidUtf8 refuses them).
std::size_t utf8SequenceLength(std::string_view bytes, std::size_t offset);

// The code point of the sequence at offset, read leniently: a byte that leads no sequence
// (stray continuation bytes, 0xC0, 0xC1, 0xF5 up) stands for its own value, the low six bits of
// the following bytes are taken unchecked, and bytes past the end read as 0. 0 past the end.
inline uint32_t decodeUtf8(std::string_view bytes, std::size_t offset)
{
    const std::size_t size = bytes.size();
    if (offset >= size)
        return 0;
    auto byte = [&](std::size_t k) -> uint32_t {
        return offset + k < size ? static_cast<unsigned char>(bytes[offset + k]) : 0u;
    };
    const uint32_t a = byte(0);
    if (a < 0xC2 || a > 0xF4)
        return a;
    if (a <= 0xDF)
        return ((a & 0x1F) << 6) | (byte(1) & 0x3F);
    if (a <= 0xEF)
        return ((a & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    return ((a & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
}

// Bytes of the well-formed sequence at offset, its value in cp; 0 (cp unspecified) when there is
// none: a byte that leads nothing, a sequence cut short or broken by a byte that does not
// continue it, an overlong form, a surrogate or a value past U+10FFFF.
std::size_t decodeValidUtf8(std::string_view bytes, std::size_t offset, uint32_t& cp);

// Whether all of bytes is well-formed UTF-8 in the sense of decodeValidUtf8.
bool isValidUtf8(std::string_view bytes);

// Appends cp in UTF-16, as a surrogate pair above U+FFFF. The caller passes a value that has a
// UTF-16 form (not a surrogate, not past U+10FFFF).
void appendUtf16(std::u16string& out, uint32_t cp);

} // namespace Ovra
