// The nesting scan: the XML parser's reading of markup, text, entities and end tags, walked
// with an explicit stack instead of the parser's recursion. Where the parser stops on an
// error the scan stops too; wherever it is unsure it reads on, which can only raise the
// answer.
#include "files/XmlNesting.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace Ovra {

namespace {

// How many bytes the parser takes for a character starting with this byte in UTF-8 mode.
int utf8Length(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 1;
}

bool isWhite(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) || c == '\n' || c == '\r';
}

// The parser takes every byte past ASCII for a letter.
bool isAlpha(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u < 127 ? std::isalpha(u) != 0 : true;
}

bool isAlphaNum(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u < 127 ? std::isalnum(u) != 0 : true;
}

bool startsWith(const char* p, std::string_view tag)
{
    return std::strncmp(p, tag.data(), tag.size()) == 0;
}

bool startsWithAsciiCaseless(const char* p, std::string_view tag)
{
    for (char t : tag) {
        if (*p == '\0' || std::tolower(static_cast<unsigned char>(*p)) != t)
            return false;
        ++p;
    }
    return true;
}

class NestingScan
{
public:
    // utf8AfterDeclaration: how a top-level declaration sets the reading when the text has
    // no byte-order mark (the parser decides by its encoding attribute).
    NestingScan(const char* text, XmlShape limits, bool condenseWhiteSpace, bool utf8AfterDeclaration)
        : m_limits(limits), m_condense(condenseWhiteSpace), m_utf8AfterDeclaration(utf8AfterDeclaration)
    {
        run(text);
    }

    const XmlShape& shape() const { return m_shape; }

private:
    struct Open
    {
        const char* name;
        std::size_t length;
    };

    bool bom(const char* p) const
    {
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        return u[0] == 0xEF &&
               ((u[1] == 0xBB && u[2] == 0xBF) || (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF)));
    }

    // Null at the end of the text, as the parser's own skip answers.
    const char* skipWhite(const char* p) const
    {
        if (*p == '\0')
            return nullptr;
        while (*p != '\0') {
            if (m_utf8 && bom(p))
                p += 3;
            else if (isWhite(*p))
                ++p;
            else
                break;
        }
        return p;
    }

    // A numeric reference runs to the next ';' when the characters just before it are digits,
    // whatever lies between; anything else is taken one byte at a time (named references
    // hold only letters). Null where the parser gives up.
    const char* entity(const char* p) const
    {
        if (p[1] != '#' || p[2] == '\0')
            return p + 1;
        const bool hex = p[2] == 'x';
        if (hex && p[3] == '\0')
            return nullptr;
        const char* end = std::strchr(p + (hex ? 3 : 2), ';');
        if (end == nullptr)
            return nullptr;
        for (const char* d = end - 1; *d != (hex ? 'x' : '#'); --d) {
            const bool digit =
                hex ? std::isxdigit(static_cast<unsigned char>(*d)) != 0 : (*d >= '0' && *d <= '9');
            if (!digit)
                return nullptr;
        }
        return end + 1;
    }

    // One character of text. A multi-byte step that would cross the end stops at the end.
    const char* step(const char* p) const
    {
        const int length = m_utf8 ? utf8Length(static_cast<unsigned char>(*p)) : 1;
        if (length == 1)
            return *p == '&' ? entity(p) : p + 1;
        for (int i = 1; i < length; ++i)
            if (p[i] == '\0')
                return p + i;
        return p + length;
    }

    // Text up to and past the end character; null when the text ends first or right after it.
    // White space steps byte by byte only in condensed element text.
    const char* readText(const char* p, char end, bool whiteByByte = false) const
    {
        while (*p != '\0' && *p != end) {
            p = whiteByByte && isWhite(*p) ? p + 1 : step(p);
            if (p == nullptr)
                return nullptr;
        }
        if (*p == '\0' || p[1] == '\0')
            return nullptr;
        return p + 1;
    }

    static const char* readName(const char* p)
    {
        if (*p == '\0' || !(isAlpha(*p) || *p == '_'))
            return nullptr;
        while (*p != '\0' && (isAlphaNum(*p) || *p == '_' || *p == '-' || *p == '.' || *p == ':'))
            ++p;
        return p;
    }

    // name = value, the value quoted or not.
    const char* attribute(const char* p) const
    {
        p = skipWhite(p);
        if (p == nullptr || (p = readName(p)) == nullptr || *p == '\0')
            return nullptr;
        p = skipWhite(p);
        if (p == nullptr || *p != '=')
            return nullptr;
        p = skipWhite(p + 1);
        if (p == nullptr)
            return nullptr;
        if (*p == '"' || *p == '\'')
            return readText(p + 1, *p);
        while (*p != '\0' && !isWhite(*p) && *p != '/' && *p != '>') {
            if (*p == '"' || *p == '\'')
                return nullptr;
            ++p;
        }
        return p;
    }

    const char* declaration(const char* p) const
    {
        p += 5;
        while (*p != '\0') {
            if (*p == '>')
                return p + 1;
            p = skipWhite(p);
            if (p == nullptr)
                return nullptr;
            if (startsWithAsciiCaseless(p, "version") || startsWithAsciiCaseless(p, "encoding") ||
                startsWithAsciiCaseless(p, "standalone")) {
                p = attribute(p);
                if (p == nullptr)
                    return nullptr;
            } else {
                while (*p != '\0' && *p != '>' && !isWhite(*p))
                    ++p;
            }
        }
        return nullptr;
    }

    // Everything that starts with '<' and is no element; null where the parser stops.
    const char* otherMarkup(const char* p, bool& wasDeclaration) const
    {
        if (startsWithAsciiCaseless(p, "<?xml")) {
            wasDeclaration = true;
            return declaration(p);
        }
        if (startsWith(p, "<!--")) {
            p += 4;
            while (*p != '\0' && !startsWith(p, "-->"))
                ++p;
            return *p != '\0' ? p + 3 : p;
        }
        if (startsWith(p, "<![CDATA[")) {
            p += 9;
            while (*p != '\0' && !startsWith(p, "]]>"))
                ++p;
            if (*p == '\0' || p[3] == '\0')
                return nullptr;
            return p + 3;
        }
        // Declarations of other kinds, processing instructions and stray '<': up to '>'.
        ++p;
        while (*p != '\0' && *p != '>')
            ++p;
        return *p == '>' ? p + 1 : p;
    }

    static bool isElementStart(const char* p) { return isAlpha(p[1]) || p[1] == '_'; }
    bool isOtherMarkup(const char* p) const
    {
        return startsWithAsciiCaseless(p, "<?xml") || startsWith(p, "<!") || !isElementStart(p);
    }

    // Reads one element with everything inside it, from its '<'. Null where the parser stops
    // or the nesting passed the limit.
    const char* element(const char* p)
    {
        std::vector<Open> open;
        for (;;) {
            // p is at the '<' of an element to open.
            open.push_back({nullptr, 0});
            m_shape.depth = std::max(m_shape.depth, static_cast<int>(open.size()));
            if (m_shape.depth > m_limits.depth)
                return nullptr;
            p = skipWhite(p + 1);
            const char* nameStart = p;
            if (p == nullptr || (p = readName(p)) == nullptr || *p == '\0')
                return nullptr;
            open.back() = {nameStart, static_cast<std::size_t>(p - nameStart)};

            // Attributes, then "/>" or '>'. A repeated name ends the parse.
            bool hasContent = false;
            m_names.clear();
            for (;;) {
                p = skipWhite(p);
                if (p == nullptr)
                    return nullptr;
                if (*p == '/') {
                    if (p[1] != '>')
                        return nullptr;
                    p += 2;
                    break;
                }
                if (*p == '>') {
                    ++p;
                    hasContent = true;
                    break;
                }
                const char* attributeName = skipWhite(p);
                p = attribute(p);
                if (p == nullptr || *p == '\0')
                    return nullptr;
                const char* nameEnd = readName(attributeName);
                if (!m_names.insert(std::string_view(attributeName, std::size_t(nameEnd - attributeName)))
                         .second)
                    return nullptr;
                m_shape.attributes = std::max(m_shape.attributes, static_cast<int>(m_names.size()));
                if (m_shape.attributes > m_limits.attributes)
                    return nullptr;
            }
            if (!hasContent)
                open.pop_back();

            // Content of the innermost open element, up to an element to open or the end.
            bool opening = false;
            while (!open.empty() && !opening) {
                const char* withWhite = p;
                p = skipWhite(p);
                if (p == nullptr)
                    return nullptr;
                if (*p != '<') {
                    // Text kept whole starts at the white space before it.
                    const char* after = m_condense ? readText(p, '<', true) : readText(withWhite, '<');
                    if (after == nullptr)
                        return nullptr;
                    p = after - 1;
                    continue;
                }
                if (p[1] == '/') {
                    const Open& current = open.back();
                    if (std::strncmp(p + 2, current.name, current.length) != 0)
                        return nullptr;
                    p = skipWhite(p + 2 + current.length);
                    if (p == nullptr || *p != '>')
                        return nullptr;
                    ++p;
                    open.pop_back();
                    continue;
                }
                if (!isOtherMarkup(p)) {
                    opening = true;
                    continue;
                }
                bool ignored = false;
                p = otherMarkup(p, ignored);
                if (p == nullptr)
                    return nullptr;
            }
            if (!opening)
                return p;
        }
    }

    void run(const char* p)
    {
        if (*p == '\0')
            return;
        // Only this one of the marks sets UTF-8 at the start.
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        m_utf8 = u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF;
        bool encodingKnown = m_utf8;
        p = skipWhite(p);
        while (p != nullptr && *p == '<') {
            bool wasDeclaration = false;
            p = isOtherMarkup(p) ? otherMarkup(p, wasDeclaration) : element(p);
            if (p == nullptr)
                return;
            if (wasDeclaration && !encodingKnown) {
                m_utf8 = m_utf8AfterDeclaration;
                encodingKnown = true;
            }
            p = skipWhite(p);
        }
    }

    XmlShape m_limits;
    bool m_condense;
    bool m_utf8AfterDeclaration;
    bool m_utf8 = false;
    XmlShape m_shape;
    std::unordered_set<std::string_view> m_names; // of the element being read
};

} // namespace

XmlShape scanXmlShape(const char* text, XmlShape limits, bool condenseWhiteSpace)
{
    if (text == nullptr)
        return {};
    // The declaration's encoding attribute (entities and all) decides between two readings
    // of the rest; the larger of the two bounds either.
    const XmlShape utf8 = NestingScan(text, limits, condenseWhiteSpace, true).shape();
    if (utf8.depth > limits.depth || utf8.attributes > limits.attributes)
        return utf8;
    const XmlShape legacy = NestingScan(text, limits, condenseWhiteSpace, false).shape();
    return {std::max(utf8.depth, legacy.depth), std::max(utf8.attributes, legacy.attributes)};
}

} // namespace Ovra
