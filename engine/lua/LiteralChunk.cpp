// Reading saved chunks of table literals. The lexer follows the interpreter's own (its escapes,
// numerals, long brackets and comments), so every file it ever wrote or accepted as data reads
// the same; the parser keeps its own stack of open tables, so deeply nested braces cost no C
// stack, and builds each value straight into the program's interpreter.
#include "lua/LiteralChunk.h"

#include "lua/LuaStackGuard.h"

#include <lua.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <locale.h>
#include <queue>
#include <string>
#include <utility>
#include <vector>

namespace Ovra {

namespace {

// Numerals are read as C reads them, whatever locale the program runs in.
locale_t numeralLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

bool isNameStart(int c)
{
    // The interpreter takes every byte above ASCII as part of a name.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}
bool isNameChar(int c)
{
    return isNameStart(c) || isDigit(c);
}
// LuaJIT reads goto as a name wherever a name may stand (a key, an assigned name); it starts a
// statement only before a label's name.
bool isKeyword(std::string_view name)
{
    return isReservedWord(name) && name != "goto";
}
bool isHexDigit(int c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int hexValue(int c)
{
    return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}

enum class TokenKind
{
    End,
    Name,
    Keyword,
    String,
    Number,
    Symbol, // punctuation and operators, as written
};

struct Token
{
    TokenKind kind = TokenKind::End;
    std::string_view source; // the token as it stands in the text: a name, keyword or symbol
    std::string text;        // a string's bytes
    double number = 0;
    int line = 1;

    template <std::size_t N> bool is(const char (&symbol)[N]) const
    {
        return (kind == TokenKind::Symbol || kind == TokenKind::Keyword) && source.size() == N - 1 &&
               std::memcmp(source.data(), symbol, N - 1) == 0;
    }
};

// How a token is named in a message: as written, cut short, bytes that are no printable ASCII
// as escapes (the text may be scrambled bytes).
std::string shownToken(const Token& token)
{
    if (token.kind == TokenKind::End)
        return "<eof>";
    constexpr std::size_t kShown = 40;
    std::string shown;
    for (std::size_t i = 0; i < token.source.size() && i < kShown; ++i) {
        const unsigned char c = static_cast<unsigned char>(token.source[i]);
        if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%d", c);
            shown += escaped;
        }
    }
    return token.source.size() > kShown ? shown + "..." : shown;
}

class Lexer
{
public:
    explicit Lexer(std::string_view text) : m_text(text)
    {
        // A byte-order mark an editor put first is no part of the text, nor is a first line
        // that starts with '#' (a "#!" line), though it counts as a line.
        if (m_text.substr(0, 3) == "\xEF\xBB\xBF")
            m_pos = 3;
        if (at(0) == '#')
            while (at(0) >= 0 && at(0) != '\n' && at(0) != '\r')
                ++m_pos;
    }

    // Reads the next token into token; false, with error set, on text no parser would take.
    bool next(Token& token)
    {
        if (!skipSpaceAndComments())
            return false;
        token.line = m_line;
        token.text.clear();
        const std::size_t start = m_pos;
        const int c = at(0);
        bool read = true;
        if (c < 0) {
            token.kind = TokenKind::End;
        } else if (isNameStart(c)) {
            while (isNameChar(at(0)))
                ++m_pos;
            token.kind =
                isKeyword(m_text.substr(start, m_pos - start)) ? TokenKind::Keyword : TokenKind::Name;
        } else if (isDigit(c) || (c == '.' && isDigit(at(1)))) {
            read = numeral(token, start);
        } else if (c == '"' || c == '\'') {
            token.kind = TokenKind::String;
            read = shortString(token, start);
        } else if (c == '[' && (at(1) == '[' || at(1) == '=')) {
            const int level = longBracketLevel();
            if (level < 0) {
                m_pos = start + 1;
                token.source = m_text.substr(start, 2);
                return fail(token, "invalid long string delimiter");
            }
            token.kind = TokenKind::String;
            read = longBracket(level, &token.text, token, "unfinished long string");
        } else {
            token.kind = TokenKind::Symbol;
            m_pos += symbolLength(c);
        }
        token.source = m_text.substr(start, m_pos - start);
        return read;
    }

    int line() const { return m_line; }
    const std::string& error() const { return m_error; }

private:
    int at(std::size_t ahead) const
    {
        return m_pos + ahead < m_text.size() ? static_cast<unsigned char>(m_text[m_pos + ahead]) : -1;
    }

    // A line break of any convention ("\n", "\r", "\r\n", "\n\r") counts once.
    void newline()
    {
        const int first = at(0);
        ++m_pos;
        if ((at(0) == '\n' || at(0) == '\r') && at(0) != first)
            ++m_pos;
        ++m_line;
    }

    // Said as the interpreter's parser says it: near the token read so far, or the end.
    bool fail(const Token& token, const char* what, bool atEnd = false)
    {
        Token near = token;
        near.kind = atEnd ? TokenKind::End : TokenKind::Symbol;
        m_error = std::to_string(m_line) + ": " + what + " near '" + shownToken(near) + "'";
        return false;
    }

    bool skipSpaceAndComments()
    {
        for (;;) {
            const int c = at(0);
            if (c == '\n' || c == '\r') {
                newline();
            } else if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
                ++m_pos;
            } else if (c == '-' && at(1) == '-') {
                m_pos += 2;
                if (at(0) == '[') {
                    const std::size_t open = m_pos;
                    const int level = longBracketLevel();
                    if (level >= 0) {
                        Token comment;
                        comment.source = m_text.substr(open, 2);
                        if (!longBracket(level, nullptr, comment, "unfinished long comment"))
                            return false;
                        continue;
                    }
                    m_pos = open;
                }
                while (at(0) >= 0 && at(0) != '\n' && at(0) != '\r')
                    ++m_pos;
            } else {
                return true;
            }
        }
    }

    // At a '[': the level of the long bracket that opens here (the '='s between the two '['),
    // with the position past it; or -1 (no long bracket), the position unchanged.
    int longBracketLevel()
    {
        std::size_t ahead = 1;
        while (at(ahead) == '=')
            ++ahead;
        if (at(ahead) != '[')
            return -1;
        const int level = static_cast<int>(ahead) - 1;
        m_pos += ahead + 1;
        return level;
    }

    // The body of a long string or comment, past its opening bracket; into out when given.
    bool longBracket(int level, std::string* out, Token& token, const char* unfinished)
    {
        // A line break right after the opening bracket is not part of the text.
        if (at(0) == '\n' || at(0) == '\r')
            newline();
        for (;;) {
            const std::size_t run = m_pos;
            while (at(0) >= 0 && at(0) != ']' && at(0) != '\n' && at(0) != '\r')
                ++m_pos;
            if (out != nullptr)
                out->append(m_text.substr(run, m_pos - run));
            const int c = at(0);
            if (c < 0) {
                return fail(token, unfinished, true);
            }
            if (c == ']') {
                std::size_t ahead = 1;
                while (at(ahead) == '=')
                    ++ahead;
                if (static_cast<int>(ahead) - 1 == level && at(ahead) == ']') {
                    m_pos += ahead + 1;
                    return true;
                }
                if (out != nullptr)
                    out->push_back(']');
                ++m_pos;
            } else {
                if (out != nullptr)
                    out->push_back('\n');
                newline();
            }
        }
    }

    bool shortString(Token& token, std::size_t start)
    {
        const int quote = at(0);
        ++m_pos;
        std::string& out = token.text;
        for (;;) {
            const std::size_t run = m_pos;
            while (at(0) >= 0 && at(0) != quote && at(0) != '\\' && at(0) != '\n' && at(0) != '\r')
                ++m_pos;
            out.append(m_text.substr(run, m_pos - run));
            const int c = at(0);
            token.source = m_text.substr(start, m_pos - start);
            if (c < 0 || c == '\n' || c == '\r')
                return fail(token, "unfinished string", c < 0);
            ++m_pos;
            if (c == quote)
                return true;
            if (!escape(out, token, start))
                return false;
        }
    }

    // After a backslash in a short string: what it stands for, appended to out.
    bool escape(std::string& out, Token& token, std::size_t start)
    {
        const int c = at(0);
        const auto invalid = [&](std::size_t length) {
            m_pos = std::min(m_pos + length, m_text.size());
            token.source = m_text.substr(start, m_pos - start);
            return fail(token, "invalid escape sequence");
        };
        // The one-letter escapes, and the three characters that stand for themselves.
        static constexpr std::string_view kLetters = "abfnrtv\\\"'";
        static constexpr std::string_view kMeanings = "\a\b\f\n\r\t\v\\\"'";
        if (const std::size_t letter = c < 0 ? std::string_view::npos : kLetters.find(static_cast<char>(c));
            letter != std::string_view::npos) {
            out.push_back(kMeanings[letter]);
            ++m_pos;
            return true;
        }
        switch (c) {
        case '\n':
        case '\r':
            // An escaped line break is a line break in the string.
            out.push_back('\n');
            newline();
            return true;
        case 'x':
            if (!isHexDigit(at(1)) || !isHexDigit(at(2)))
                return invalid(1);
            out.push_back(static_cast<char>(hexValue(at(1)) * 16 + hexValue(at(2))));
            m_pos += 3;
            return true;
        case 'z':
            // Skips the white space that follows, line breaks too.
            ++m_pos;
            while (at(0) == ' ' || at(0) == '\t' || at(0) == '\v' || at(0) == '\f' || at(0) == '\n' ||
                   at(0) == '\r') {
                if (at(0) == '\n' || at(0) == '\r')
                    newline();
                else
                    ++m_pos;
            }
            return true;
        case 'u':
            return unicodeEscape(out, invalid);
        default: {
            if (!isDigit(c))
                return invalid(c < 0 ? 0 : 1);
            int value = 0;
            std::size_t digits = 0;
            while (digits < 3 && isDigit(at(digits)))
                value = value * 10 + (at(digits++) - '0');
            if (value > 255)
                return invalid(digits);
            out.push_back(static_cast<char>(value));
            m_pos += digits;
            return true;
        }
        }
    }

    // \u{XXX}: the code point in UTF-8.
    template <class Invalid> bool unicodeEscape(std::string& out, const Invalid& invalid)
    {
        if (at(1) != '{' || !isHexDigit(at(2)))
            return invalid(1);
        std::size_t ahead = 2;
        unsigned long code = 0;
        while (isHexDigit(at(ahead))) {
            code = code * 16 + static_cast<unsigned long>(hexValue(at(ahead++)));
            if (code >= 0x110000)
                return invalid(ahead);
        }
        if (at(ahead) != '}')
            return invalid(ahead);
        m_pos += ahead + 1;
        // A surrogate is no character: the interpreter refuses it rather than encode it.
        if (code >= 0xD800 && code <= 0xDFFF)
            return invalid(0);
        out += utf8string::encodeCodePoint(static_cast<uint32_t>(code)).bytes();
        return true;
    }

    // A numeral as the interpreter reads one: decimal or hexadecimal, with a fraction and an
    // exponent (a signed one after e, or p in hexadecimal); all of it or nothing.
    bool numeral(Token& token, std::size_t start)
    {
        const int exponent = at(0) == '0' && (at(1) == 'x' || at(1) == 'X') ? 'p' : 'e';
        int previous = 0;
        while (isNameChar(at(0)) || at(0) == '.' ||
               ((at(0) == '-' || at(0) == '+') && (previous | 0x20) == exponent)) {
            previous = at(0);
            ++m_pos;
        }
        token.kind = TokenKind::Number;
        token.source = m_text.substr(start, m_pos - start);
        // Most numerals of a saved file are small whole numbers: those are exact as read here.
        if (token.source.size() <= 15) {
            double whole = 0;
            bool digits = true;
            for (const char digit : token.source) {
                digits = digits && isDigit(static_cast<unsigned char>(digit));
                whole = whole * 10 + (digit - '0');
            }
            if (digits) {
                token.number = whole;
                return true;
            }
        }
        if (token.source.size() > 2 && token.source[0] == '0' && (token.source[1] | 0x20) == 'b')
            return binaryNumeral(token);
        if (exponent == 'p')
            return hexNumeral(token);
        const std::string written(token.source);
        char* end = nullptr;
        token.number = strtod_l(written.c_str(), &end, numeralLocale());
        if (end != written.c_str() + written.size())
            return fail(token, "malformed number");
        return true;
    }

    // 0x1F, 0x1.8p-3: hexadecimal digits (a '.' among them) and an optional binary exponent,
    // rounded once to the nearest double, ties to even, subnormals and overflow included. The C
    // library rounds subnormals twice (to 53 bits, then to the subnormal's fewer), which the
    // interpreter's loader does not.
    bool hexNumeral(Token& token)
    {
        const std::string_view text = token.source.substr(2);
        // The first significant digits, at most 64 bits of them, and whether any digit past
        // them is not zero: that alone decides a tie.
        uint64_t mantissa = 0;
        bool sticky = false;
        int64_t scale = 0; // the binary exponent of mantissa's last bit
        bool digits = false;
        bool fraction = false;
        std::size_t i = 0;
        for (; i < text.size(); ++i) {
            const int c = static_cast<unsigned char>(text[i]);
            if (c == '.' && !fraction) {
                fraction = true;
                continue;
            }
            if (!isHexDigit(c))
                break;
            digits = true;
            const int digit = hexValue(c);
            if (mantissa >> 60 == 0) {
                mantissa = mantissa * 16 + static_cast<uint64_t>(digit);
                scale -= fraction ? 4 : 0;
            } else {
                sticky = sticky || digit != 0;
                scale += fraction ? 0 : 4;
            }
        }
        if (!digits)
            return fail(token, "malformed number");
        if (i < text.size()) {
            if ((text[i] | 0x20) != 'p')
                return fail(token, "malformed number");
            bool negative = false;
            if (++i < text.size() && (text[i] == '+' || text[i] == '-'))
                negative = text[i++] == '-';
            if (i == text.size())
                return fail(token, "malformed number");
            // Past a billion the value is zero or infinite whatever the digits.
            int64_t written = 0;
            for (; i < text.size(); ++i) {
                if (!isDigit(static_cast<unsigned char>(text[i])))
                    return fail(token, "malformed number");
                written = std::min<int64_t>(written * 10 + (text[i] - '0'), 1'000'000'000);
            }
            scale += negative ? -written : written;
        }
        token.number = roundedToDouble(mantissa, sticky, scale);
        return true;
    }

    // mantissa * 2^scale (sticky: and a little more) as the nearest double, ties to even.
    static double roundedToDouble(uint64_t mantissa, bool sticky, int64_t scale)
    {
        if (mantissa == 0)
            return 0;
        constexpr int64_t kLowestBit = -1074; // of the smallest subnormal
        const int64_t top = 63 - std::countl_zero(mantissa);
        if (top + scale > 1023)
            return HUGE_VAL;
        // Bits below the double's last one: past its 53, or below the smallest subnormal.
        const int64_t dropped = std::max(top - 52, kLowestBit - scale);
        if (dropped <= 0)
            return std::ldexp(static_cast<double>(mantissa), static_cast<int>(scale));
        // Under half the smallest subnormal.
        if (dropped > 64)
            return 0;
        const uint64_t kept = dropped == 64 ? 0 : mantissa >> dropped;
        const uint64_t half = uint64_t{1} << (dropped - 1);
        const bool above = (mantissa & (half - 1)) != 0 || sticky;
        const bool up = (mantissa & half) != 0 && (above || (kept & 1) != 0);
        // At most 2^53: exact as a double, and ldexp then rounds nothing (2^1024 is infinity).
        return std::ldexp(static_cast<double>(kept + (up ? 1 : 0)), static_cast<int>(scale + dropped));
    }

    // LuaJIT's 0b101: a whole number of up to 64 binary digits (past leading zeros).
    bool binaryNumeral(Token& token)
    {
        uint64_t value = 0;
        int significant = 0;
        for (const char digit : token.source.substr(2)) {
            if (value != 0 || digit == '1')
                ++significant;
            if ((digit != '0' && digit != '1') || significant > 64)
                return fail(token, "malformed number");
            value = value * 2 + static_cast<uint64_t>(digit - '0');
        }
        token.number = static_cast<double>(value);
        return true;
    }

    std::size_t symbolLength(int c) const
    {
        const int next = at(1);
        switch (c) {
        case '=':
        case '<':
        case '>':
        case '~':
            return next == '=' ? 2 : 1;
        case ':':
            return next == ':' ? 2 : 1;
        case '.':
            return next != '.' ? 1 : at(2) == '.' ? 3 : 2;
        default:
            return 1;
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
    std::string m_error;
};

// Tokens that are code, not data: the words and operators of statements and expressions.
bool isCode(const Token& token)
{
    if (token.kind == TokenKind::Keyword || token.kind == TokenKind::Name)
        return true;
    static const char* const operators[] = {"+",  "-", "*", "/", "%", "^", "#",  "==",  "~=", "<=",
                                            ">=", "<", ">", "(", ")", ":", "::", "...", "..", "."};
    if (token.kind == TokenKind::Symbol)
        for (const char* op : operators)
            if (token.source == op)
                return true;
    return false;
}

// Tokens that make a name into more than a name: a field, an index, a method or a call.
bool continuesName(const Token& token)
{
    return token.is("(") || token.is(".") || token.is(":") || token.is("[") || token.is("{") ||
           token.kind == TokenKind::String;
}

// Tokens that make a value just read into part of an expression.
bool isBinaryOperator(const Token& token)
{
    static const char* const operators[] = {
        "+", "-", "*", "/", "%", "^", "..", "==", "~=", "<", "<=", ">", ">=", "and", "or"};
    if (token.kind == TokenKind::Symbol || token.kind == TokenKind::Keyword)
        for (const char* op : operators)
            if (token.source == op)
                return true;
    return false;
}

// Builds the chunk's values in the interpreter as it reads them. Each table being read is a
// frame of its own stack; a value, once read, is delivered to the frame it belongs to.
class LiteralReader
{
public:
    LiteralReader(lua_State* L, std::string_view text, std::string chunkName,
                  const LiteralChunkLimits& limits)
        : m_L(L), m_lexer(text), m_chunkName(std::move(chunkName)), m_limits(limits)
    {}

    // Builds the table of the chunk's assignments (at result() on the stack), or says why not.
    bool read()
    {
        // Where the values that may still be dropped once read are found again (see Held).
        lua_newtable(m_L);
        m_heldPlaces = lua_gettop(m_L);
        m_heldBytes = std::max<std::size_t>(m_limits.maxMemory / kHeldShare, 1);
        lua_newtable(m_L);
        m_frames.push_back(Frame{lua_gettop(m_L), 0});
        if (!spend(kTableBytes) || !advance())
            return false;
        Step step = Step::Start;
        for (;;) {
            // A value just read is first put where it belongs, so that it can go from there.
            if (m_pastMemory && step != Step::Deliver && !leaveOutTheLargest())
                return false;
            switch (step) {
            case Step::Start:
                if (m_frames.size() == 1 && m_skipped.empty()) {
                    if (m_token.kind == TokenKind::End)
                        return true;
                    if (!statement(step))
                        return false;
                } else if (!field(step)) {
                    return false;
                }
                break;
            case Step::Value:
                if (!value(step))
                    return false;
                break;
            case Step::Deliver:
                if (!deliver(step))
                    return false;
                break;
            case Step::Done:
                return true;
            }
        }
    }

    // The stack index of the table read.
    int result() const { return m_frames.front().table; }
    const std::string& error() const { return m_error; }
    bool stopped() const { return m_stopped; }

private:
    // What the value being read in a frame is for.
    enum class Wants : unsigned char
    {
        Assignment, // name = value, in the chunk
        Return,     // return value, in the chunk
        Key,        // [key] = ..., in a table
        KeyedValue, // ... = value, in a table
        ListValue,  // a value in the list of a table
    };
    enum class Step
    {
        Start,   // a statement, or a table's field, or its end
        Value,   // the value the current token starts
        Deliver, // the value just read goes where its frame wants it
        Done,
    };
    // A table being built. One nested past the depth is read only to be dropped: it takes no
    // more than what its field wants (m_skipped), however deep the braces go.
    struct Frame
    {
        int table; // its stack index
        int line;  // of its '{'
        Wants wants = Wants::Assignment;
        int listed = 0;  // values in its list so far
        int pending = 0; // of those, on the stack and not yet stored
        int keyed = 0;   // entries stored under keys
        // What was counted before it was opened: everything counted since is held in it.
        std::size_t spentBefore = 0;
        // The values that may still go (Held) read so far: the first of them recorded since it
        // was opened, the last one it holds itself (a list through Held::next), and how many of
        // those are large enough to go.
        int heldSince = 0;
        int lastHeld = -1;
        int heldLive = 0;
        // What was counted when its field being read began, and the run of small values it
        // gathers (see Held::run), or -1.
        std::size_t fieldStart = 0;
        int openRun = -1;
        // Of heldLive, the runs; and whether a run went from it (see Held::trimmed).
        int liveRuns = 0;
        bool trimmed = false;
    };
    // A table already read that holds at least m_heldBytes, remembered so that it can still be
    // dropped (replaced by the marker where it is stored) when later values pass the bound.
    // Its place (the table holding it, its key, the value) is kept in the table at m_heldPlaces,
    // at 3 * index + 1 to 3. Every table holding such a value holds as much, so each is
    // remembered too once read: they make a tree, whose leaves are the values that may go.
    struct Held
    {
        std::size_t size;  // what it holds, less what went from inside it since
        int parent;        // the value read that holds it, or -1: the frame at level holds it
        int level;         // that frame's level, while parent is -1
        int next;          // the one read before it in the same frame's list
        int liveInside;    // values directly inside it that could go
        bool inList;       // stored in its table's list, in runs (see kListRun)
        bool gone = false; // dropped, or inside a value dropped
        // A run of small values side by side in one table, none of which can go alone, that
        // go together: what they free (their values, and the entries of those under keys) is
        // its size. Its place holds the table and its members (key, value, whether in the list,
        // in threes); a run is never inside another value that may go, so it is always a leaf.
        bool run = false;
        int members = 0;
        // Of liveInside, the runs. A table that holds runs may still go whole, the largest
        // first, as one that holds nothing that may go, until one of its runs has gone: the
        // reader then keeps it and takes from it a run at a time.
        int liveRuns = 0;
        bool trimmed = false;
        int firstInside = 0; // the first value remembered while it was read
    };
    // Largest first; of two as large, the one read first.
    using HeldOrder = std::pair<std::size_t, int>; // size, -index

    // What the interpreter holds, roughly: a table, an entry of its list part and one of its
    // hash part (each with the room a growing table keeps), a string beside its bytes.
    static constexpr std::size_t kTableBytes = 72;
    static constexpr std::size_t kListEntryBytes = 16;
    static constexpr std::size_t kEntryBytes = 40;
    static constexpr std::size_t kStringBytes = 25;
    // The interpreter keeps one copy of equal strings: short ones met before are remembered in a
    // small cache and cost only the entry holding them. A longer one counts its bytes each
    // time, as its text does.
    static constexpr std::size_t kRememberedBytes = 40;
    static constexpr std::size_t kRememberedStrings = 1024;
    // Past the bound, values already read can go only when they hold this share of it: few
    // enough to keep track of, each freeing enough that few ever go.
    static constexpr std::size_t kHeldShare = 1024;
    // Positional values are stored in runs, as the interpreter's own constructors do.
    static constexpr int kListRun = 50;
    static constexpr unsigned kTokensPerLook = 4096;
    // One statement assigns fewer names and values than these, as the interpreter's loader
    // takes them (its registers): the names wait on the stack for their values.
    static constexpr int kMostAssigned = 200;
    static constexpr int kMostAssignedValues = 250;

    bool fail(const std::string& why)
    {
        m_error = why;
        return false;
    }
    bool syntaxError(const char* what, const Token& near)
    {
        return fail(m_chunkName + ":" + std::to_string(near.line) + ": " + what + " near '" +
                    shownToken(near) + "'");
    }
    bool notData(const Token& met)
    {
        return fail("not data: `" + shownToken(met) + "` at line " + std::to_string(met.line));
    }
    // What is no Lua at all is said as the interpreter's parser says it; what is Lua but code is
    // refused as not data.
    bool unexpected(const Token& met)
    {
        return isCode(met) ? notData(met) : syntaxError("unexpected symbol", met);
    }

    bool spend(std::size_t bytes)
    {
        m_spent += bytes;
        if (m_spent <= m_limits.maxMemory)
            return true;
        if (m_limits.markLeftOut) {
            // Left out at the next step, where the reading stands between tokens.
            m_pastMemory = true;
            return true;
        }
        return pastMemory();
    }
    bool pastMemory()
    {
        return fail("refused: the values would take more than " + std::to_string(m_limits.maxMemory) +
                    " bytes");
    }

    // The tables from m_frames[first] inward are read on only to be skipped, given back to the
    // count, and stand as the marker of why where the outermost of them belongs. What was
    // remembered inside them goes with them.
    void leaveOut(std::size_t first, LeftOut why)
    {
        for (std::size_t i = static_cast<std::size_t>(m_frames[first].heldSince); i < m_held.size(); ++i)
            forget(static_cast<int>(i));
        lua_settop(m_L, m_frames[first].table - 1);
        m_spent = m_frames[first].spentBefore;
        std::vector<Wants> open;
        for (auto frame = m_frames.begin() + static_cast<std::ptrdiff_t>(first); frame != m_frames.end(); ++frame)
            open.push_back(frame->wants);
        m_skipped.insert(m_skipped.begin(), open.begin(), open.end());
        m_frames.resize(first);
        m_leftOutAs = why;
    }

    // Past maxMemory while marking: values go, not the file, until the count is back under the
    // bound. Of the values that may go and hold none that may (a record goes only once nothing
    // inside it can go instead), the largest goes first: one already read (see Held), or the
    // innermost table being read that holds m_heldBytes, when it is at least as large. Then the
    // runs of small values, the last read first. When no value holds that much, the value being
    // read at the chunk's level goes; the chunk is refused only when nothing below its own names
    // can go.
    bool leaveOutTheLargest()
    {
        m_pastMemory = false;
        while (m_spent > m_limits.maxMemory) {
            const int held = largestHeld();
            const std::size_t open = openLeaf();
            if (open != 0 && (held < 0 || m_spent - m_frames[open].spentBefore >= m_held[held].size)) {
                leaveOut(open, LeftOut::TooLarge);
            } else if (held >= 0) {
                if (!dropHeld(held))
                    return false;
            } else if (const int run = latestRun(); run >= 0) {
                if (!dropHeld(run))
                    return false;
            } else if (m_frames.size() >= 2) {
                leaveOut(1, LeftOut::TooLarge);
            } else {
                return pastMemory();
            }
        }
        return true;
    }

    // The level of the innermost table being read that holds m_heldBytes, when nothing read
    // inside it can go instead; 0 when there is none.
    std::size_t openLeaf() const
    {
        bool holdsHeld = false;
        for (std::size_t level = m_frames.size() - 1; level >= 1; --level) {
            holdsHeld = holdsHeld || m_frames[level].heldLive > 0 || ripeRun(level) >= 0;
            if (m_spent - m_frames[level].spentBefore >= m_heldBytes)
                return holdsHeld ? 0 : level;
        }
        return 0;
    }

    static bool mayGoWhole(const Held& held)
    {
        return !held.gone && !held.run &&
               (held.liveInside == 0 || (held.liveInside == held.liveRuns && !held.trimmed));
    }

    // The largest value already read that may go and holds none that may (but runs, see
    // Held::trimmed); -1 when none.
    int largestHeld()
    {
        while (!m_largest.empty()) {
            const int index = -m_largest.top().second;
            const Held& held = m_held[static_cast<std::size_t>(index)];
            if (mayGoWhole(held) && held.size == m_largest.top().first)
                return index;
            m_largest.pop();
        }
        return -1;
    }

    // A table just read, on top of the stack, about to go where the frame now on top wants it:
    // remembered there when it holds enough to go from there later. What it holds that may go is
    // then held through it; a key stays whole, what may go inside it is held by the frame.
    bool remember(const Frame& closed)
    {
        // Without marking, the bound refuses the chunk: nothing read is ever dropped.
        if (!m_limits.markLeftOut)
            return true;
        m_valueHeld = false;
        Frame& frame = m_frames.back();
        const int level = static_cast<int>(m_frames.size()) - 1;
        // A key, a returned value and a value of several names assigned at once are stored
        // nowhere the reader can put a marker (the names take their values only after the last
        // one is read): what may go inside them is held by the frame instead.
        const bool placeless = frame.wants == Wants::Key || frame.wants == Wants::Return ||
                               (frame.wants == Wants::Assignment && (m_assigned != 1 || m_assignedValues != 0));
        if (placeless) {
            for (int i = closed.lastHeld; i >= 0;) {
                Held& inside = m_held[static_cast<std::size_t>(i)];
                const int next = inside.next;
                inside.level = level;
                inside.next = frame.lastHeld;
                frame.lastHeld = i;
                i = next;
            }
            frame.heldLive += closed.heldLive;
            frame.liveRuns += closed.liveRuns;
            return true;
        }
        const std::size_t size = m_spent - closed.spentBefore;
        // Nothing inside a table smaller than that can go either.
        if (size < m_heldBytes)
            return true;
        if (!lua_checkstack(m_L, 4))
            return fail("refused: no room to read the chunk");
        const int index = static_cast<int>(m_held.size());
        m_valueHeld = true;
        m_held.push_back(
            Held{size, -1, level, frame.lastHeld, closed.heldLive, frame.wants == Wants::ListValue});
        m_held.back().liveRuns = closed.liveRuns;
        m_held.back().trimmed = closed.trimmed;
        m_held.back().firstInside = closed.heldSince;
        for (int i = closed.lastHeld; i >= 0; i = m_held[static_cast<std::size_t>(i)].next)
            m_held[static_cast<std::size_t>(i)].parent = index;
        frame.lastHeld = index;
        ++frame.heldLive;
        if (mayGoWhole(m_held.back()))
            m_largest.push({size, -index});
        lua_pushvalue(m_L, frame.table);
        lua_rawseti(m_L, m_heldPlaces, 3 * index + 1);
        if (frame.wants == Wants::ListValue)
            lua_pushnumber(m_L, frame.listed + 1);
        else
            lua_pushvalue(m_L, -2);
        lua_rawseti(m_L, m_heldPlaces, 3 * index + 2);
        lua_pushvalue(m_L, -1);
        lua_rawseti(m_L, m_heldPlaces, 3 * index + 3);
        return true;
    }

    // The value read at index goes: the marker takes its place, and the tables holding it, read
    // or being read, hold that much less.
    bool dropHeld(int index)
    {
        if (!lua_checkstack(m_L, 8))
            return fail("refused: no room to read the chunk");
        const bool run = m_held[static_cast<std::size_t>(index)].run;
        if (run) {
            takeOutRun(index);
        } else {
            putMarkerInPlace(index);
            // The runs it held go with it.
            for (int i = m_held[static_cast<std::size_t>(index)].firstInside; i < index; ++i)
                forget(i);
        }
        forget(index);
        const Held& dropped = m_held[static_cast<std::size_t>(index)];
        const std::size_t size = dropped.size;
        int level = dropped.level;
        // Whether the value below stopped being one that may go.
        bool wentOut = true;
        for (int up = dropped.parent; up >= 0;) {
            Held& holder = m_held[static_cast<std::size_t>(up)];
            holder.size -= size;
            const bool live = holder.size >= m_heldBytes;
            if (up == dropped.parent && run) {
                --holder.liveRuns;
                holder.trimmed = true;
            }
            if (wentOut && --holder.liveInside >= 0 && live && mayGoWhole(holder))
                m_largest.push({holder.size, -up});
            // It held the value dropped, so it held enough before.
            wentOut = !live;
            level = holder.level;
            up = holder.parent;
        }
        if (dropped.parent < 0 && run) {
            --m_frames[static_cast<std::size_t>(level)].liveRuns;
            m_frames[static_cast<std::size_t>(level)].trimmed = true;
        }
        if (wentOut)
            --m_frames[static_cast<std::size_t>(level)].heldLive;
        m_spent -= size;
        // The tables opened since, and the fields begun since, were counted from a count that
        // held it (a field whose key held it gathers no run: see deliver).
        for (std::size_t inner = static_cast<std::size_t>(level); inner < m_frames.size(); ++inner) {
            Frame& frame = m_frames[inner];
            if (inner > static_cast<std::size_t>(level))
                frame.spentBefore -= size;
            frame.fieldStart -= std::min(frame.fieldStart, size);
        }
        return true;
    }

    // The value just read, on top of the stack (under its key when keyed), joins the run its
    // frame gathers, with what it frees (entry: its entry in the hash): once the table held a
    // 1024th of the bound before it, so that a record's first fields stay whatever comes after
    // them. A run is closed, to go as one, when a value comes after it has reached that share,
    // so the last value read stays with the table until it is closed.
    bool gather(bool inList, std::size_t entry)
    {
        Frame& frame = m_frames.back();
        const std::size_t frees = m_spent - std::min(m_spent, frame.fieldStart) + entry;
        if (m_frames.size() < 2 || (inList && frees == 0) ||
            frame.fieldStart - std::min(frame.fieldStart, frame.spentBefore) < m_heldBytes)
            return true;
        if (!lua_checkstack(m_L, 4))
            return fail("refused: no room to read the chunk");
        if (frame.openRun >= 0 && m_held[static_cast<std::size_t>(frame.openRun)].size >= m_heldBytes)
            closeRun(m_frames.size() - 1);
        if (frame.openRun < 0) {
            frame.openRun = static_cast<int>(m_held.size());
            Held run{0, -1, static_cast<int>(m_frames.size()) - 1, -1, 0, false};
            run.run = true;
            m_held.push_back(run);
            lua_pushvalue(m_L, frame.table);
            lua_rawseti(m_L, m_heldPlaces, 3 * frame.openRun + 1);
            lua_newtable(m_L);
            lua_rawseti(m_L, m_heldPlaces, 3 * frame.openRun + 2);
        }
        Held& run = m_held[static_cast<std::size_t>(frame.openRun)];
        run.size += frees;
        const int slot = 3 * run.members++;
        lua_rawgeti(m_L, m_heldPlaces, 3 * frame.openRun + 2);
        if (inList)
            lua_pushnumber(m_L, frame.listed);
        else
            lua_pushvalue(m_L, -3);
        lua_rawseti(m_L, -2, slot + 1);
        lua_pushvalue(m_L, -2);
        lua_rawseti(m_L, -2, slot + 2);
        lua_pushboolean(m_L, inList);
        lua_rawseti(m_L, -2, slot + 3);
        lua_pop(m_L, 1);
        return true;
    }

    // The run the frame at level gathers may go from now on.
    void closeRun(std::size_t level)
    {
        Frame& frame = m_frames[level];
        const int index = frame.openRun;
        Held& run = m_held[static_cast<std::size_t>(index)];
        run.level = static_cast<int>(level);
        run.next = frame.lastHeld;
        frame.lastHeld = index;
        ++frame.heldLive;
        ++frame.liveRuns;
        m_runs.push_back(index);
        frame.openRun = -1;
    }

    // As the table at level closes, the run it gathers is closed when it frees enough, else let
    // go: its values stay with the table.
    void settleRun(std::size_t level)
    {
        const int run = m_frames[level].openRun;
        if (run < 0)
            return;
        if (m_held[static_cast<std::size_t>(run)].size >= m_heldBytes) {
            closeRun(level);
        } else {
            forget(run);
            m_frames[level].openRun = -1;
        }
    }

    // The run being gathered at level, when it frees enough to go; -1 when not.
    int ripeRun(std::size_t level) const
    {
        const int run = m_frames[level].openRun;
        return run >= 0 && m_held[static_cast<std::size_t>(run)].size >= m_heldBytes ? run : -1;
    }

    // The run to go next: the last closed, else the innermost ripe one being gathered; -1 when
    // none.
    int latestRun()
    {
        while (!m_runs.empty() && m_held[static_cast<std::size_t>(m_runs.back())].gone)
            m_runs.pop_back();
        if (!m_runs.empty())
            return m_runs.back();
        for (std::size_t level = m_frames.size() - 1; level >= 1; --level) {
            if (const int run = ripeRun(level); run >= 0) {
                closeRun(level);
                return run;
            }
        }
        return -1;
    }

    // The values of the run at index leave their table: each of a list's takes the marker (the
    // list keeps its length), the first under a key takes the marker that says the fields after
    // it went too, and the others are taken out. A value since put out of its place (a key given
    // twice) is left where it is.
    void takeOutRun(int index)
    {
        const Held& run = m_held[static_cast<std::size_t>(index)];
        const Frame* open = run.parent < 0 ? &m_frames[static_cast<std::size_t>(run.level)] : nullptr;
        lua_rawgeti(m_L, m_heldPlaces, 3 * index + 1); // the table
        lua_rawgeti(m_L, m_heldPlaces, 3 * index + 2); // its members
        const int table = lua_gettop(m_L) - 1;
        const int members = table + 1;
        // Values of its list not stored yet wait on the stack above its table, while it is read.
        if (open != nullptr && !lua_rawequal(m_L, table, open->table))
            open = nullptr;
        bool marked = false;
        for (int i = 0; i < run.members; ++i) {
            lua_rawgeti(m_L, members, 3 * i + 1);
            lua_rawgeti(m_L, members, 3 * i + 2);
            lua_rawgeti(m_L, members, 3 * i + 3);
            const bool inList = lua_toboolean(m_L, -1) != 0;
            lua_pop(m_L, 1);
            if (inList) {
                const void* marker = leftOutMarker(LeftOut::TooLarge);
                const int position = static_cast<int>(lua_tonumber(m_L, -2));
                const int stored = open != nullptr ? open->listed - open->pending : position;
                if (position > stored) {
                    const int slot = open->table + position - stored;
                    if (slot <= open->table + open->pending && lua_rawequal(m_L, slot, -1)) {
                        lua_pushlightuserdata(m_L, const_cast<void*>(marker));
                        lua_replace(m_L, slot);
                    }
                    lua_pop(m_L, 2);
                    continue;
                }
                lua_rawgeti(m_L, table, position);
                if (lua_rawequal(m_L, -1, -2)) {
                    lua_pushlightuserdata(m_L, const_cast<void*>(marker));
                    lua_rawseti(m_L, table, position);
                }
                lua_pop(m_L, 3);
                continue;
            }
            lua_pushvalue(m_L, -2);
            lua_rawget(m_L, table);
            const bool there = lua_rawequal(m_L, -1, -2);
            lua_pop(m_L, 2);
            if (there) {
                if (marked)
                    lua_pushnil(m_L);
                else
                    lua_pushlightuserdata(m_L, const_cast<void*>(leftOutMarker(LeftOut::TooLargeWithFieldsAfter)));
                marked = true;
                lua_rawset(m_L, table);
            } else {
                lua_pop(m_L, 1);
            }
        }
        lua_pop(m_L, 2);
    }

    // Where the value read at index stands, the marker: in its table, or on the stack when it
    // is one of a list's values not stored yet. A value since put out of its place (a key given
    // twice) is left where it is: it is held only by its place, which is let go.
    void putMarkerInPlace(int index)
    {
        const Held& held = m_held[static_cast<std::size_t>(index)];
        void* const marker = const_cast<void*>(leftOutMarker(LeftOut::TooLarge));
        lua_rawgeti(m_L, m_heldPlaces, 3 * index + 1); // the table holding it
        lua_rawgeti(m_L, m_heldPlaces, 3 * index + 2); // its key
        lua_rawgeti(m_L, m_heldPlaces, 3 * index + 3); // the value
        if (held.inList && held.parent < 0) {
            const Frame& frame = m_frames[static_cast<std::size_t>(held.level)];
            const int stored = frame.listed - frame.pending;
            const int position = static_cast<int>(lua_tonumber(m_L, -2));
            if (lua_rawequal(m_L, -3, frame.table) && position > stored) {
                const int slot = frame.table + position - stored;
                if (slot <= frame.table + frame.pending && lua_rawequal(m_L, slot, -1)) {
                    lua_pushlightuserdata(m_L, marker);
                    lua_replace(m_L, slot);
                }
                lua_pop(m_L, 3);
                return;
            }
        }
        lua_pushvalue(m_L, -2);
        lua_rawget(m_L, -4);
        const bool there = lua_rawequal(m_L, -1, -2);
        lua_pop(m_L, 2);
        if (there) {
            lua_pushlightuserdata(m_L, marker);
            lua_rawset(m_L, -3);
            lua_pop(m_L, 1);
        } else {
            lua_pop(m_L, 2);
        }
    }

    // A value remembered that can no longer go: its place is let go.
    void forget(int index)
    {
        Held& held = m_held[static_cast<std::size_t>(index)];
        if (held.gone)
            return;
        held.gone = true;
        for (int slot = 1; slot <= 3; ++slot) {
            lua_pushnil(m_L);
            lua_rawseti(m_L, m_heldPlaces, 3 * index + slot);
        }
    }

    // Whether a number key carries on the table's list: a whole number no further than one
    // past its entries. Such keys stay few in any one hash chain, however they are chosen.
    static bool carriesList(const Frame& frame, double key)
    {
        return key >= 1 && key <= static_cast<double>(frame.listed + frame.keyed) + 1 && key == std::floor(key);
    }

    bool metBefore(std::string_view text)
    {
        if (text.size() > kRememberedBytes)
            return false;
        if (m_remembered.empty())
            m_remembered.resize(kRememberedStrings);
        std::string& slot = m_remembered[std::hash<std::string_view>()(text) % kRememberedStrings];
        if (slot == text)
            return true;
        slot.assign(text);
        return false;
    }

    bool advance()
    {
        if (m_limits.stopRequested != nullptr && ++m_tokens % kTokensPerLook == 0 &&
            m_limits.stopRequested()) {
            m_stopped = true;
            return fail(kLiteralChunkStopped);
        }
        if (m_lookahead) {
            std::swap(m_token, m_next);
            m_lookahead = false;
            return true;
        }
        if (!m_lexer.next(m_token))
            return fail(m_chunkName + ":" + m_lexer.error());
        return true;
    }
    const Token* peek()
    {
        if (!m_lookahead) {
            if (!m_lexer.next(m_next)) {
                fail(m_chunkName + ":" + m_lexer.error());
                return nullptr;
            }
            m_lookahead = true;
        }
        return &m_next;
    }

    bool built() const { return m_skipped.empty(); }
    Wants& wants() { return m_skipped.empty() ? m_frames.back().wants : m_skipped.back(); }

    bool push(std::string_view text)
    {
        if (!built())
            return true;
        lua_pushlstring(m_L, text.data(), text.size());
        return spend(metBefore(text) ? 0 : kStringBytes + text.size());
    }

    // A statement of the chunk: name, ... = value, ... or return value. A ';' stands only after
    // one, as the interpreter has it.
    bool statement(Step& step)
    {
        Frame& chunk = m_frames.back();
        if (m_token.is("return")) {
            if (!advance())
                return false;
            if (m_token.kind == TokenKind::End || m_token.is(";"))
                return endOfChunk(step);
            chunk.wants = Wants::Return;
            step = Step::Value;
            return true;
        }
        if (m_token.kind != TokenKind::Name)
            return unexpected(m_token);
        const Token* next = peek();
        if (next == nullptr)
            return false;
        // goto before a label's name is a jump.
        if (m_token.source == "goto" && next->kind == TokenKind::Name && next->source != "goto")
            return notData(m_token);
        // The names assigned wait on the stack for their values.
        m_assigned = 0;
        m_assignedValues = 0;
        for (;;) {
            if (!next->is("=") && !next->is(",")) {
                // name.field =, name(...), name "...", name {...}: code, not data.
                return continuesName(*next) ? notData(*next) : syntaxError("'=' expected", *next);
            }
            if (!lua_checkstack(m_L, 4))
                return fail("refused: no room to read the chunk");
            if (!push(m_token.source))
                return false;
            if (++m_assigned == kMostAssigned) {
                const std::string what =
                    "main function has more than " + std::to_string(kMostAssigned) + " variable names";
                return fail(m_chunkName + ":" + std::to_string(next->line) + ": " + what);
            }
            const bool last = next->is("=");
            if (!advance() || !advance())
                return false;
            if (last)
                break;
            if (m_token.kind != TokenKind::Name)
                return unexpected(m_token);
            if ((next = peek()) == nullptr)
                return false;
        }
        chunk.wants = Wants::Assignment;
        step = Step::Value;
        return true;
    }

    // After the last value of name, ... = value, ...: each name takes its value, nil past the
    // values; from the last to the first, so of a name given twice the first stays, as in the
    // interpreter.
    bool assign(const Frame& chunk)
    {
        if (!lua_checkstack(m_L, m_assigned + 2))
            return fail("refused: no room to read the chunk");
        for (int held = std::min(m_assignedValues, m_assigned); held < m_assigned; ++held)
            lua_pushnil(m_L);
        const int names = lua_gettop(m_L) - 2 * m_assigned;
        for (int i = m_assigned; i >= 1; --i) {
            lua_pushvalue(m_L, names + i);
            lua_pushvalue(m_L, names + m_assigned + i);
            lua_rawset(m_L, chunk.table);
        }
        lua_settop(m_L, names);
        return spend(static_cast<std::size_t>(m_assigned) * kEntryBytes);
    }

    // After return: an optional ';', then nothing more.
    bool endOfChunk(Step& step)
    {
        if (m_token.is(";") && !advance())
            return false;
        if (m_token.kind != TokenKind::End)
            return syntaxError("'<eof>' expected", m_token);
        step = Step::Done;
        return true;
    }

    // A field of the table being read, or its end.
    bool field(Step& step)
    {
        if (m_token.is("}"))
            return closeTable(step);
        if (built()) {
            m_frames.back().fieldStart = m_spent;
            m_valueHeld = false;
        }
        if (m_token.is("[")) {
            wants() = Wants::Key;
            step = Step::Value;
            return advance();
        }
        if (m_token.kind == TokenKind::Name) {
            const Token* next = peek();
            if (next == nullptr)
                return false;
            if (next->is("=")) {
                if (!lua_checkstack(m_L, 4))
                    return fail("refused: no room to read the chunk");
                if (!push(m_token.source))
                    return false;
                wants() = Wants::KeyedValue;
                step = Step::Value;
                return advance() && advance();
            }
        }
        wants() = Wants::ListValue;
        step = Step::Value;
        return true;
    }

    // The value the current token starts: a constant (delivered at once) or a table (a frame).
    bool value(Step& step)
    {
        if (!lua_checkstack(m_L, 4))
            return fail("refused: no room to read the chunk");
        step = Step::Deliver;
        if (m_token.is("{"))
            return openTable(step);
        if (m_token.kind == TokenKind::String) {
            if (!push(m_token.text))
                return false;
            return advance();
        }
        if (m_token.is("nil") || m_token.is("true") || m_token.is("false")) {
            if (built()) {
                if (m_token.is("nil"))
                    lua_pushnil(m_L);
                else
                    lua_pushboolean(m_L, m_token.is("true"));
            }
            return advance();
        }
        bool negative = false;
        if (m_token.is("-")) {
            const Token* next = peek();
            if (next == nullptr)
                return false;
            if (next->kind != TokenKind::Number)
                return notData(m_token);
            negative = true;
            if (!advance())
                return false;
        }
        if (m_token.kind == TokenKind::Name && wants() == Wants::Return)
            return returnedName();
        if (m_token.kind != TokenKind::Number)
            return unexpected(m_token);
        const bool zero = m_token.number == 0;
        double number = negative ? -m_token.number : m_token.number;
        if (!advance())
            return false;
        // 0/0 is how not-a-number is written; no other arithmetic is data.
        if (m_token.is("/")) {
            const Token* next = peek();
            if (next == nullptr)
                return false;
            if (!zero || next->kind != TokenKind::Number || next->number != 0)
                return notData(m_token);
            number = std::nan("");
            if (!advance() || !advance())
                return false;
        }
        if (built())
            lua_pushnumber(m_L, number);
        return true;
    }

    // return name, of a name the chunk assigned (return values are dropped): any other name
    // would be read from elsewhere.
    bool returnedName()
    {
        const Token name = m_token;
        lua_pushlstring(m_L, name.source.data(), name.source.size());
        lua_rawget(m_L, m_frames.front().table);
        if (lua_isnil(m_L, -1))
            return notData(name);
        if (!advance())
            return false;
        return continuesName(m_token) ? notData(m_token) : true;
    }

    bool openTable(Step& step)
    {
        const int line = m_token.line;
        // The chunk's globals are level 0: a table assigned there is level 1.
        const bool tooDeep = m_frames.size() + m_skipped.size() > static_cast<std::size_t>(m_limits.maxDepth);
        step = Step::Start;
        // Inside a table left out, every table is read only to be skipped.
        if (tooDeep || !built()) {
            if (built()) {
                if (!m_limits.markLeftOut)
                    return fail("refused: tables nested too deep");
                m_leftOutAs = LeftOut::TooDeep;
            }
            m_skipped.push_back(Wants::ListValue);
            return advance();
        }
        const std::size_t before = m_spent;
        lua_newtable(m_L);
        m_frames.push_back(Frame{lua_gettop(m_L), line, Wants::ListValue});
        m_frames.back().spentBefore = before;
        m_frames.back().heldSince = static_cast<int>(m_held.size());
        return spend(kTableBytes) && advance();
    }

    bool flushList(Frame& frame)
    {
        const int first = frame.listed - frame.pending;
        for (int i = frame.pending; i >= 1; --i)
            lua_rawseti(m_L, frame.table, first + i);
        const std::size_t stored = static_cast<std::size_t>(frame.pending);
        frame.pending = 0;
        return spend(stored * kListEntryBytes);
    }

    bool closeTable(Step& step)
    {
        step = Step::Deliver;
        if (!m_skipped.empty()) {
            m_skipped.pop_back();
            // A table left out stands as the marker where the reader takes it.
            if (m_skipped.empty())
                lua_pushlightuserdata(m_L, const_cast<void*>(leftOutMarker(m_leftOutAs)));
            return advance();
        }
        if (!flushList(m_frames.back()))
            return false;
        settleRun(m_frames.size() - 1);
        const Frame closed = m_frames.back();
        m_frames.pop_back();
        return remember(closed) && advance();
    }

    // The value just read goes where its frame wants it; then the separator that follows.
    bool deliver(Step& step)
    {
        // An operator makes the value an expression.
        if (isBinaryOperator(m_token))
            return notData(m_token);
        Frame& frame = m_frames.back();
        switch (wants()) {
        case Wants::Assignment:
            // A value past the names is read as any other, then dropped.
            if (++m_assignedValues > m_assigned)
                lua_pop(m_L, 1);
            if (m_token.is(",")) {
                if (!advance())
                    return false;
                if (m_assignedValues + 1 == kMostAssignedValues)
                    return syntaxError("function or expression too complex", m_token);
                step = Step::Value;
                return true;
            }
            if (!assign(frame))
                return false;
            step = Step::Start;
            return !m_token.is(";") || advance();
        case Wants::Return:
            lua_pop(m_L, 1);
            if (m_token.is(",")) {
                step = Step::Value;
                return advance();
            }
            return endOfChunk(step);
        case Wants::Key:
            if (!m_token.is("]"))
                return syntaxError("']' expected", m_token);
            if (!advance())
                return false;
            if (!m_token.is("="))
                return syntaxError("'=' expected", m_token);
            wants() = Wants::KeyedValue;
            step = Step::Value;
            return advance();
        case Wants::KeyedValue:
            if (built()) {
                if (lua_isnil(m_L, -2))
                    return fail(m_chunkName + ":" + std::to_string(m_token.line) + ": table index is nil");
                if (lua_type(m_L, -2) == LUA_TNUMBER && std::isnan(lua_tonumber(m_L, -2)))
                    return fail(m_chunkName + ":" + std::to_string(m_token.line) + ": table index is NaN");
                if (lua_type(m_L, -2) == LUA_TNUMBER && !carriesList(frame, lua_tonumber(m_L, -2)) &&
                    ++m_looseNumberKeys > m_limits.maxLooseNumberKeys) {
                    if (!m_limits.markLeftOut)
                        return fail("refused: more than " + std::to_string(m_limits.maxLooseNumberKeys) +
                                    " number keys outside a list");
                    // Read on only to be skipped; it stands as the marker in its place.
                    leaveOut(m_frames.size() - 1, LeftOut::TooManyNumberKeys);
                    break;
                }
                const bool gathered = m_limits.markLeftOut && !m_valueHeld && lua_type(m_L, -2) != LUA_TTABLE;
                if (gathered && !gather(false, kEntryBytes))
                    return false;
                lua_rawset(m_L, frame.table);
                ++frame.keyed;
                if (!spend(kEntryBytes))
                    return false;
            }
            break;
        case Wants::ListValue:
            if (built()) {
                ++frame.listed;
                if (m_limits.markLeftOut && !m_valueHeld && !gather(true, 0))
                    return false;
                if (++frame.pending == kListRun && !flushList(frame))
                    return false;
            }
            break;
        }
        step = Step::Start;
        if (m_token.is(",") || m_token.is(";"))
            return advance();
        if (m_token.is("}"))
            return true;
        if (!built() || m_token.line == frame.line)
            return syntaxError("'}' expected", m_token);
        const std::string what = "'}' expected (to close '{' at line " + std::to_string(frame.line) + ")";
        return syntaxError(what.c_str(), m_token);
    }

    lua_State* m_L;
    Lexer m_lexer;
    std::string m_chunkName;
    LiteralChunkLimits m_limits;
    Token m_token;
    Token m_next;
    bool m_lookahead = false;
    std::vector<Frame> m_frames;
    std::vector<Wants> m_skipped;
    std::size_t m_spent = 0;
    bool m_pastMemory = false;
    int m_heldPlaces = 0;
    std::size_t m_heldBytes = 1;
    std::vector<Held> m_held;
    std::priority_queue<HeldOrder> m_largest;
    // The runs that may go, in the order they were closed: the last read goes first, so what a
    // table held before the bound passed stays.
    std::vector<int> m_runs;
    // Whether the value just read was remembered to go alone (a large table).
    bool m_valueHeld = false;
    std::size_t m_looseNumberKeys = 0;
    // Of the chunk's statement being read: the names it assigns, and the values read so far.
    int m_assigned = 0;
    int m_assignedValues = 0;
    LeftOut m_leftOutAs = LeftOut::TooDeep;
    std::vector<std::string> m_remembered;
    unsigned m_tokens = 0;
    bool m_stopped = false;
    std::string m_error;
};

struct ProtectedRead
{
    LiteralReader* reader;
    bool read;
    int result;
};

// Building values can run out of memory, which the interpreter raises as an error: the reading
// runs as a protected call, so that error is a refusal too.
int readProtected(lua_State* L)
{
    auto* run = static_cast<ProtectedRead*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    run->read = run->reader->read();
    if (run->read) {
        lua_pushvalue(L, run->reader->result());
        run->result = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    return 0;
}

} // namespace

namespace {

// In the order of LeftOut. The markers are one byte each, so each is an address of its own.
const char* const leftOutReasons[] = {"is nested too deep", "would take too much memory to read",
                                      "holds too many number keys outside a list",
                                      "would take too much memory to read, with the fields read after it"};
constexpr int kLeftOutKinds = static_cast<int>(std::size(leftOutReasons));
const char leftOutMarkers[kLeftOutKinds] = {};

} // namespace

const void* leftOutMarker(LeftOut why)
{
    return &leftOutMarkers[static_cast<int>(why)];
}

const char* leftOutReason(const void* pointer)
{
    for (int i = 0; i < kLeftOutKinds; ++i)
        if (pointer == &leftOutMarkers[i])
            return leftOutReasons[i];
    return nullptr;
}

bool isReservedWord(std::string_view name)
{
    // Every keyword is 2 to 8 lower-case letters: most names are told apart before the list.
    if (name.size() < 2 || name.size() > 8 || name[0] < 'a' || name[0] > 'w')
        return false;
    static const char* const keywords[] = {
        "and", "break", "do",  "else", "elseif", "end",    "false",  "for",  "function", "goto",  "if",
        "in",  "local", "nil", "not",  "or",     "repeat", "return", "then", "true",     "until", "while"};
    for (const char* keyword : keywords)
        if (name == keyword)
            return true;
    return false;
}

bool readLiteralChunk(LuaState& state, std::string_view bytes, const utf8string& chunkName, LuaVar& out,
                      utf8string& error, const LiteralChunkLimits& limits)
{
    out = LuaVar(&state);
    lua_State* L = state.interpreter();
    if (!L) {
        error = "no interpreter";
        return false;
    }
    // Precompiled chunks are no text: said as such rather than as a stray symbol.
    if (!bytes.empty() && bytes[0] == '\033') {
        error = "refused: precompiled chunk";
        return false;
    }
    LuaStackGuard guard(L);
    LiteralReader reader(L, bytes, chunkName.bytes(), limits);
    ProtectedRead run{&reader, false, LUA_NOREF};
    if (lua_cpcall(L, readProtected, &run) != 0) {
        const char* message = lua_tostring(L, -1);
        error = "refused: " + std::string(message != nullptr ? message : "failed");
        return false;
    }
    if (!run.read) {
        error = reader.error();
        return false;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, run.result);
    luaL_unref(L, LUA_REGISTRYINDEX, run.result);
    out.popFromStack();
    return true;
}

} // namespace Ovra
