// UTF-8 sequences: their shape, strict decoding and validity, and UTF-16 code units.
#include "core/Utf8.h"

namespace Ovra {

std::size_t utf8SequenceLength(std::string_view bytes, std::size_t offset)
{
    if (offset >= bytes.size())
        return 0;
    const std::size_t length = utf8LeadLength(static_cast<unsigned char>(bytes[offset]));
    if (length == 0 || length > bytes.size() - offset)
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if (!isUtf8Continuation(bytes[offset + k]))
            return 0;
    return length;
}

std::size_t decodeValidUtf8(std::string_view bytes, std::size_t offset, uint32_t& cp)
{
    const std::size_t length = utf8SequenceLength(bytes, offset);
    if (length == 0)
        return 0;
    cp = decodeUtf8(bytes, offset);
    // The lead bytes already rule out two-byte overlong forms; the longer ones show in the value.
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

bool isValidUtf8(std::string_view bytes)
{
    uint32_t cp = 0;
    for (std::size_t offset = 0; offset < bytes.size();) {
        const std::size_t length = decodeValidUtf8(bytes, offset, cp);
        if (length == 0)
            return false;
        offset += length;
    }
    return true;
}

void appendUtf16(std::u16string& out, uint32_t cp)
{
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
        return;
    }
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 | (cp >> 10));
    out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
}

} // namespace Ovra
