// The lexer of saved chunks of table literals. It follows the interpreter's own (its escapes,
// numerals, long brackets and comments), so every file the interpreter ever wrote or accepted as
// data reads the same, and says what it cannot take as the interpreter's parser says it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace Ovra::literal {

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
std::string shownToken(const Token& token);

// Tokens that are code, not data: the words and operators of statements and expressions.
bool isCode(const Token& token);

// Tokens that make a name into more than a name: a field, an index, a method or a call.
bool continuesName(const Token& token);

// Tokens that make a value just read into part of an expression.
bool isBinaryOperator(const Token& token);

// Cuts a text into tokens, one at a time, counting its lines.
class Lexer
{
public:
    explicit Lexer(std::string_view text);

    // Reads the next token into token; false, with error set, on text no parser would take.
    bool next(Token& token);

    int line() const { return m_line; }
    const std::string& error() const { return m_error; }

private:
    int at(std::size_t ahead) const;

    // A line break of any convention ("\n", "\r", "\r\n", "\n\r") counts once.
    void newline();

    // Said as the interpreter's parser says it: near the token read so far, or the end.
    bool fail(const Token& token, const char* what, bool atEnd = false);

    bool skipSpaceAndComments();

    // At a '[': the level of the long bracket that opens here (the '='s between the two '['),
    // with the position past it; or -1 (no long bracket), the position unchanged.
    int longBracketLevel();

    // The body of a long string or comment, past its opening bracket; into out when given.
    bool longBracket(int level, std::string* out, Token& token, const char* unfinished);

    bool shortString(Token& token, std::size_t start);

    // After a backslash in a short string: what it stands for, appended to out.
    bool escape(std::string& out, Token& token, std::size_t start);

    // \u{XXX}: the code point in UTF-8.
    template <class Invalid> bool unicodeEscape(std::string& out, const Invalid& invalid);

    // A numeral as the interpreter reads one: decimal or hexadecimal, with a fraction and an
    // exponent (a signed one after e, or p in hexadecimal); all of it or nothing.
    bool numeral(Token& token, std::size_t start);

    // 0x1F, 0x1.8p-3: hexadecimal digits (a '.' among them) and an optional binary exponent,
    // rounded once to the nearest double, ties to even, subnormals and overflow included. The C
    // library rounds subnormals twice (to 53 bits, then to the subnormal's fewer), which the
    // interpreter's loader does not.
    bool hexNumeral(Token& token);

    // mantissa * 2^scale (sticky: and a little more) as the nearest double, ties to even.
    static double roundedToDouble(uint64_t mantissa, bool sticky, int64_t scale);

    // LuaJIT's 0b101: a whole number of up to 64 binary digits (past leading zeros).
    bool binaryNumeral(Token& token);

    std::size_t symbolLength(int c) const;

    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
    std::string m_error;
};

} // namespace Ovra::literal
