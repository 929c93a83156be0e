// The lexer of saved chunks: names, numerals, strings with their escapes, long brackets,
// comments and symbols, read as the interpreter reads them.
#include "lua/data/LiteralLexer.h"

#include "core/utf8string.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <locale.h>

namespace Ovra::literal {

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
bool isHexDigit(int c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int hexValue(int c)
{
    return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Every token the lexer knows by its text, in the order of Tok; the reader's sets of tokens are
// the roles here.
constexpr unsigned char kOperator = kCode | kBinaryOperator;
constexpr Spelling kSpellings[] = {
    {Tok::None, TokenKind::Name, "", 0},
    {Tok::And, TokenKind::Keyword, "and", kOperator},
    {Tok::Break, TokenKind::Keyword, "break", kCode},
    {Tok::Do, TokenKind::Keyword, "do", kCode},
    {Tok::Else, TokenKind::Keyword, "else", kCode},
    {Tok::Elseif, TokenKind::Keyword, "elseif", kCode},
    {Tok::EndKeyword, TokenKind::Keyword, "end", kCode},
    {Tok::False, TokenKind::Keyword, "false", kCode},
    {Tok::For, TokenKind::Keyword, "for", kCode},
    {Tok::Function, TokenKind::Keyword, "function", kCode},
    {Tok::Goto, TokenKind::Name, "goto", kCode},
    {Tok::If, TokenKind::Keyword, "if", kCode},
    {Tok::In, TokenKind::Keyword, "in", kCode},
    {Tok::Local, TokenKind::Keyword, "local", kCode},
    {Tok::Nil, TokenKind::Keyword, "nil", kCode},
    {Tok::Not, TokenKind::Keyword, "not", kCode},
    {Tok::Or, TokenKind::Keyword, "or", kOperator},
    {Tok::Repeat, TokenKind::Keyword, "repeat", kCode},
    {Tok::Return, TokenKind::Keyword, "return", kCode},
    {Tok::Then, TokenKind::Keyword, "then", kCode},
    {Tok::True, TokenKind::Keyword, "true", kCode},
    {Tok::Until, TokenKind::Keyword, "until", kCode},
    {Tok::While, TokenKind::Keyword, "while", kCode},
    {Tok::Plus, TokenKind::Symbol, "+", kOperator},
    {Tok::Minus, TokenKind::Symbol, "-", kOperator},
    {Tok::Star, TokenKind::Symbol, "*", kOperator},
    {Tok::Slash, TokenKind::Symbol, "/", kOperator},
    {Tok::Percent, TokenKind::Symbol, "%", kOperator},
    {Tok::Caret, TokenKind::Symbol, "^", kOperator},
    {Tok::Length, TokenKind::Symbol, "#", kCode},
    {Tok::Equal, TokenKind::Symbol, "==", kOperator},
    {Tok::NotEqual, TokenKind::Symbol, "~=", kOperator},
    {Tok::LessEqual, TokenKind::Symbol, "<=", kOperator},
    {Tok::GreaterEqual, TokenKind::Symbol, ">=", kOperator},
    {Tok::Less, TokenKind::Symbol, "<", kOperator},
    {Tok::Greater, TokenKind::Symbol, ">", kOperator},
    {Tok::Assign, TokenKind::Symbol, "=", 0},
    {Tok::OpenParen, TokenKind::Symbol, "(", kCode | kContinuesName},
    {Tok::CloseParen, TokenKind::Symbol, ")", kCode},
    {Tok::OpenBrace, TokenKind::Symbol, "{", kContinuesName},
    {Tok::CloseBrace, TokenKind::Symbol, "}", 0},
    {Tok::OpenBracket, TokenKind::Symbol, "[", kContinuesName},
    {Tok::CloseBracket, TokenKind::Symbol, "]", 0},
    {Tok::Semicolon, TokenKind::Symbol, ";", 0},
    {Tok::Colon, TokenKind::Symbol, ":", kCode | kContinuesName},
    {Tok::Label, TokenKind::Symbol, "::", kCode},
    {Tok::Comma, TokenKind::Symbol, ",", 0},
    {Tok::Dot, TokenKind::Symbol, ".", kCode | kContinuesName},
    {Tok::Concat, TokenKind::Symbol, "..", kOperator},
    {Tok::Dots, TokenKind::Symbol, "...", kCode},
};

consteval bool inTheOrderOfTok()
{
    for (std::size_t i = 0; i < std::size(kSpellings); ++i)
        if (static_cast<std::size_t>(kSpellings[i].tok) != i)
            return false;
    return static_cast<std::size_t>(Tok::Dots) + 1 == std::size(kSpellings);
}
static_assert(inTheOrderOfTok(), "kSpellings holds each Tok once, at its own index");

// For each first byte, the rows of kSpellings that start with it, longest first: at most
// three ("...", "..", "."). A symbol is the longest of them that stands in the text.
struct SameFirstByte
{
    unsigned char count = 0;
    unsigned char rows[3] = {};
};
constexpr std::array<SameFirstByte, 128> kByFirstByte = [] {
    std::array<SameFirstByte, 128> index{};
    for (std::size_t row = 1; row < std::size(kSpellings); ++row) {
        SameFirstByte& same = index[static_cast<unsigned char>(kSpellings[row].text[0])];
        if (same.count == std::size(same.rows))
            throw "more than three tokens start with one byte";
        std::size_t at = same.count++;
        for (; at > 0 && kSpellings[same.rows[at - 1]].text.size() < kSpellings[row].text.size(); --at)
            same.rows[at] = same.rows[at - 1];
        same.rows[at] = static_cast<unsigned char>(row);
    }
    return index;
}();

} // namespace

const Spelling& spelling(Tok tok)
{
    return kSpellings[static_cast<std::size_t>(tok)];
}

Tok reservedWord(std::string_view name)
{
    if (name.empty() || static_cast<unsigned char>(name[0]) >= kByFirstByte.size())
        return Tok::None;
    const SameFirstByte& same = kByFirstByte[static_cast<unsigned char>(name[0])];
    for (unsigned char i = 0; i < same.count; ++i) {
        const Spelling& known = kSpellings[same.rows[i]];
        if (known.kind != TokenKind::Symbol && known.text == name)
            return known.tok;
    }
    return Tok::None;
}

// How a token is named in a message: as written, cut short, bytes that are no printable ASCII
// as escapes (the text may be scrambled bytes).
std::string shownToken(const Token& token)
{
    if (token.kind == TokenKind::EndOfText)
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

// What the interpreter's parser says of text it cannot take, less the chunk's name before it:
// "<line>: <what> near '<token>'", or "<line>: <what>" when no token is to blame.
std::string syntaxMessage(int line, std::string_view what, const Token* near)
{
    std::string message = std::to_string(line) + ": ";
    message += what;
    if (near != nullptr)
        message += " near '" + shownToken(*near) + "'";
    return message;
}

// Tokens that are code, not data: the words and operators of statements and expressions.
bool isCode(const Token& token)
{
    return token.kind == TokenKind::Name || (spelling(token.tok).roles & kCode) != 0;
}

// Tokens that make a name into more than a name: a field, an index, a method or a call.
bool continuesName(const Token& token)
{
    return token.kind == TokenKind::String || (spelling(token.tok).roles & kContinuesName) != 0;
}

// Tokens that make a value just read into part of an expression.
bool isBinaryOperator(const Token& token)
{
    return (spelling(token.tok).roles & kBinaryOperator) != 0;
}

Lexer::Lexer(std::string_view text) : m_text(text)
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
bool Lexer::next(Token& token)
{
    if (!skipSpaceAndComments())
        return false;
    token.line = m_line;
    token.tok = Tok::None;
    token.text.clear();
    const std::size_t start = m_pos;
    const int c = at(0);
    bool read = true;
    if (c < 0) {
        token.kind = TokenKind::EndOfText;
    } else if (isNameStart(c)) {
        while (isNameChar(at(0)))
            ++m_pos;
        token.tok = reservedWord(m_text.substr(start, m_pos - start));
        token.kind = spelling(token.tok).kind;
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
        symbol(token);
    }
    token.source = m_text.substr(start, m_pos - start);
    token.lastLine = m_line;
    return read;
}

int Lexer::at(std::size_t ahead) const
{
    return m_pos + ahead < m_text.size() ? static_cast<unsigned char>(m_text[m_pos + ahead]) : -1;
}

// A line break of any convention ("\n", "\r", "\r\n", "\n\r") counts once.
void Lexer::newline()
{
    const int first = at(0);
    ++m_pos;
    if ((at(0) == '\n' || at(0) == '\r') && at(0) != first)
        ++m_pos;
    ++m_line;
}

// Said as the interpreter's parser says it: near the token read so far, or the end.
bool Lexer::fail(const Token& token, const char* what, bool atEnd)
{
    Token near = token;
    near.kind = atEnd ? TokenKind::EndOfText : TokenKind::Symbol;
    m_error = syntaxMessage(m_line, what, &near);
    return false;
}

bool Lexer::skipSpaceAndComments()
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
int Lexer::longBracketLevel()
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
bool Lexer::longBracket(int level, std::string* out, Token& token, const char* unfinished)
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

bool Lexer::shortString(Token& token, std::size_t start)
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
bool Lexer::escape(std::string& out, Token& token, std::size_t start)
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
template <class Invalid> bool Lexer::unicodeEscape(std::string& out, const Invalid& invalid)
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
bool Lexer::numeral(Token& token, std::size_t start)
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
bool Lexer::hexNumeral(Token& token)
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
double Lexer::roundedToDouble(uint64_t mantissa, bool sticky, int64_t scale)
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
bool Lexer::binaryNumeral(Token& token)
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

// The longest symbol of the table that stands here, or one byte the table does not know.
void Lexer::symbol(Token& token)
{
    token.kind = TokenKind::Symbol;
    const int c = at(0);
    if (c < static_cast<int>(kByFirstByte.size())) {
        const SameFirstByte& same = kByFirstByte[static_cast<std::size_t>(c)];
        for (unsigned char i = 0; i < same.count; ++i) {
            const Spelling& known = kSpellings[same.rows[i]];
            if (m_text.compare(m_pos, known.text.size(), known.text) == 0) {
                token.tok = known.tok;
                m_pos += known.text.size();
                return;
            }
        }
    }
    ++m_pos;
}

} // namespace Ovra::literal
