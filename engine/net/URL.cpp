// URL parsing, building and query escaping.
#include "net/URL.h"

#include "core/Formatting.h"
#include "core/Utf8.h"
#include "lua/LuaHost.h"
#include "lua/LuaState.h"

#include <algorithm>
#include <cstring>

namespace Ovra {

namespace {

// Marks a query keeps as they are. '#' is not among them: in an address it would end the
// query and start a fragment, cutting off every parameter after it.
bool isKeptInQuery(uint32_t cp)
{
    // Plain ranges instead of isalnum, whose answer depends on the locale.
    if ((cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z'))
        return true;
    // strchr would find the list's terminator for 0, hence the first test. '&', '=', '%' and '+'
    // are missing from the list on purpose of the format: unescaped they would split or alter a
    // parameter.
    return cp != 0 && cp < 128 && std::strchr("_.,-~$!|(){}[]<>*^;:'\"", static_cast<int>(cp)) != nullptr;
}

// High half first: 0x2F becomes "%2F". The byte has to be unsigned, or a value from 0x80 up would
// give a negative index.
void appendEscapedByte(std::string& out, unsigned char byte)
{
    static const char digits[] = "0123456789ABCDEF";
    out += '%';
    out += digits[byte >> 4];
    out += digits[byte & 15];
}

LuaState* applicationLuaState()
{
    return luaHost().luaState;
}

} // namespace

URL::URL(const utf8string& text, LuaState* state) : m_state(state ? state : applicationLuaState())
{
    // '/' and ':' are single bytes, so byte positions split the text where code points would.
    const std::string& bytes = text.bytes();
    std::size_t hostStart = 0;
    const std::size_t marker = bytes.find("://");
    if (marker != std::string::npos) {
        hostStart = marker + 3;
        while (hostStart < bytes.size() && bytes[hostStart] == '/')
            ++hostStart;
        m_scheme = utf8string(bytes.substr(0, hostStart));
    }
    // All searches start at hostStart, so the ':' and '/' of the scheme are not taken for a port
    // or a path.
    const std::size_t slash = bytes.find('/', hostStart);
    const std::size_t hostEnd = bytes.find_first_of("/:", hostStart);
    m_host = utf8string(
        bytes.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart));
    const std::size_t colon = bytes.find(':', hostStart);
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) {
        const std::size_t portEnd = slash == std::string::npos ? bytes.size() : slash;
        m_port = stringToInt(utf8string(bytes.substr(colon + 1, portEnd - colon - 1)));
    }
    // Stored without its leading slash, which toString() puts back.
    if (slash != std::string::npos)
        m_path = utf8string(bytes.substr(slash + 1));
}

void URL::setParameter(const utf8string& key, const utf8string& value)
{
    // Checked here as well as in the other overload, because the LuaVar below is made with the
    // state before that one runs.
    if (!m_state || !m_state->interpreter())
        return;
    setParameter(key, LuaVar(value.c_str(), m_state));
}

void URL::setParameter(const utf8string& key, const LuaVar& value)
{
    if (!m_state || !m_state->interpreter())
        return;
    if (!m_parameters.isTable())
        m_parameters = LuaVar::newTable(m_state);
    // Setting a key again replaces its value but not its place: a, b, a is written as a, b.
    if (std::find(m_order.begin(), m_order.end(), key) == m_order.end())
        m_order.push_back(key);
    m_parameters[key] = value;
}

utf8string URL::toString() const
{
    std::string out = m_scheme.empty() ? std::string("http://") : m_scheme.bytes();
    out += m_host.bytes();
    if (m_port > 0)
        out += ":" + std::to_string(m_port);
    out += '/';
    out += m_path.bytes();
    if (m_parameters.isTable()) {
        bool first = true;
        // Both loops share first through the reference, so '?' is written once, and not at all for
        // an empty table.
        auto append = [&](const utf8string& key, const LuaVar& value) {
            out += first ? '?' : '&';
            first = false;
            out += escape(key).bytes();
            out += '=';
            out += escape(value.toString()).bytes();
        };
        for (const utf8string& key : m_order) {
            const LuaVar value = m_parameters[key].toLuaVar();
            // A key set to nil stays in m_order but has no entry in the table, so it is left out.
            if (!value.isNil())
                append(key, value);
        }
        // Entries put in the table by other hands follow in the table's own order.
        for (const LuaVarIterator& entry : m_parameters) {
            const LuaVar key = entry.key();
            // A number key such as 1 is a different table entry from the text "1", so it is
            // written even when m_order holds "1".
            if (key.isString() && std::find(m_order.begin(), m_order.end(), key.toString()) != m_order.end())
                continue;
            append(key.toString(), entry.value());
        }
    }
    return utf8string(std::move(out));
}

utf8string URL::escape(const utf8string& text)
{
    const std::string& bytes = text.bytes();
    std::string out;
    // A lower bound: no input byte gives less than one output byte, and each escape needs three.
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            if (isKeptInQuery(lead))
                out += static_cast<char>(lead);
            else
                appendEscapedByte(out, lead);
            ++i;
            continue;
        }
        // A byte that starts no complete sequence stands alone.
        const std::size_t length = std::max<std::size_t>(utf8SequenceLength(bytes, i), 1);
        const uint32_t cp = length > 1 ? decodeUtf8(bytes, i) : lead;
        // Code points 128 to 255 become one escape holding the code point, not its UTF-8 bytes:
        // U+00E9 gives "%E9", while U+20AC gives "%E2%82%AC".
        if (length > 1 && cp <= 0xFF) {
            appendEscapedByte(out, static_cast<unsigned char>(cp));
        } else {
            // Above 255, or a byte that starts no well-formed sequence: the bytes themselves.
            for (std::size_t k = 0; k < length; ++k)
                appendEscapedByte(out, static_cast<unsigned char>(bytes[i + k]));
        }
        i += length;
    }
    return utf8string(std::move(out));
}

} // namespace Ovra
