// Lower-casing through the generated table.
#include "core/LowerCase.h"

#include <algorithm>
#include <string>

namespace Ovra {

namespace {

const uint32_t* findRow(uint32_t cp)
{
    const auto* end = kLowerCaseTable + kLowerCaseRows;
    const auto* row = std::lower_bound(kLowerCaseTable, end, cp,
                                       [](const uint32_t(&r)[5], uint32_t value) { return r[0] < value; });
    return row != end && (*row)[0] == cp ? *row : nullptr;
}

// Bytes a well-formed sequence with this lead byte has; 0 for a byte that cannot lead one.
std::size_t sequenceLength(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

void appendLower(std::string& out, const uint32_t* row)
{
    for (int i = 1; i < 5 && row[i] != 0; ++i)
        out += utf8string::encodeCodePoint(row[i]).bytes();
}

} // namespace

utf8string toLowerCodePoint(uint32_t cp)
{
    if (cp == 0)
        return utf8string();
    const uint32_t* row = findRow(cp);
    if (!row)
        return utf8string::encodeCodePoint(cp);
    std::string out;
    appendLower(out, row);
    return utf8string(std::move(out));
}

// Code points without a mapping keep their bytes as they are, malformed ones included.
utf8string toLower(const utf8string& text)
{
    const std::string& bytes = text.bytes();
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t offset = 0; offset < bytes.size();) {
        const unsigned char lead = static_cast<unsigned char>(bytes[offset]);
        if (lead < 0x80) {
            if (lead != 0)
                out += static_cast<char>(lead >= 'A' && lead <= 'Z' ? lead + ('a' - 'A') : lead);
            ++offset;
            continue;
        }
        std::size_t next = offset + 1;
        while (next < bytes.size() && (static_cast<unsigned char>(bytes[next]) & 0xC0) == 0x80)
            ++next;
        const bool wellFormed = next - offset == sequenceLength(lead);
        const uint32_t* row = wellFormed ? findRow(text.codePointAt(static_cast<int>(offset))) : nullptr;
        if (row)
            appendLower(out, row);
        else
            out.append(bytes, offset, next - offset);
        offset = next;
    }
    return utf8string(std::move(out));
}

} // namespace Ovra
