// Lower-casing through the generated table.
#include "core/LowerCase.h"

#include "core/Utf8.h"

#include <algorithm>
#include <string>

namespace Ovra {

namespace {

// Lower-cases single code points and whole UTF-8 texts through a table that is binary-searched, so
// its rows must stay sorted by their first element. A row holds the source code point, then up to
// four replacement code points ended by a zero. Both entry points share the lookup and the
// appending step, and a code point without a row passes through unchanged.
const uint32_t* findRow(uint32_t cp)
{
    const auto* end = kLowerCaseTable + kLowerCaseRows;
    const auto* row = std::lower_bound(kLowerCaseTable, end, cp,
                                       [](const uint32_t(&r)[5], uint32_t value) { return r[0] < value; });
    return row != end && (*row)[0] == cp ? *row : nullptr;
}

void appendLower(std::string& out, const uint32_t* row)
{
    // The bound of 5 ends a row whose four slots are all filled, where no zero follows.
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
        // ASCII skips the table: 'A' (65) plus 32 is 'a' (97). Zero bytes are dropped, so the
        // result can be shorter than the text.
        if (lead < 0x80) {
            if (lead != 0)
                out += static_cast<char>(lead >= 'A' && lead <= 'Z' ? lead + ('a' - 'A') : lead);
            ++offset;
            continue;
        }
        const std::size_t next = nextUtf8Lead(bytes, offset);
        const uint32_t* row =
            isWholeUtf8Sequence(bytes, offset, next) ? findRow(decodeUtf8(bytes, offset)) : nullptr;
        if (row)
            appendLower(out, row);
        else
            out.append(bytes, offset, next - offset);
        offset = next;
    }
    return utf8string(std::move(out));
}

} // namespace Ovra
