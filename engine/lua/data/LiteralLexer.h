// The lexer of saved chunks of table literals. It follows the interpreter's own (its escapes,
// numerals, long brackets and comments), so every file the interpreter ever wrote or accepted as
// data reads the same, and says what it cannot take as the interpreter's parser says it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Ovra::literal {

enum class TokenKind
{
    EndOfText, // no token left: the text is read
    Name,
    Keyword,
    String,
    Number,
    Symbol, // punctuation and operators, as written
};

// The keywords and symbols, each one token the lexer knows by its text (see spelling()). The
// end of the text is no Tok but a kind of token (TokenKind::EndOfText); the reserved word `end`
// is EndKeyword, so that neither reads as the other.
enum class Tok : unsigned char
{
    // A name, string or numeral, the end of the text, or a symbol the interpreter has no use
    // for ('@').
    None,
    // The reserved words.
    And,
    Break,
    Do,
    Else,
    Elseif,
    EndKeyword,
    False,
    For,
    Function,
    Goto,
    If,
    In,
    Local,
    Nil,
    Not,
    Or,
    Repeat,
    Return,
    Then,
    True,
    Until,
    While,
    // The symbols.
    Plus,
    Minus,
    Star,
    Slash,
    Percent,
    Caret,
    Length,
    Equal,
    NotEqual,
    LessEqual,
    GreaterEqual,
    Less,
    Greater,
    Assign,
    OpenParen,
    CloseParen,
    OpenBrace,
    CloseBrace,
    OpenBracket,
    CloseBracket,
    Semicolon,
    Colon,
    Label,
    Comma,
    Dot,
    Concat,
    Dots,
};

// What the reader asks of a token it knows by its text (a set of these).
enum TokenRole : unsigned char
{
    kCode = 1,           // a statement's or an expression's, not data's
    kContinuesName = 2,  // after a name, makes it a field, an index, a method or a call
    kBinaryOperator = 4, // after a value, makes it part of an expression
};

// A row of the lexer's one table of the tokens it knows by their text.
struct Spelling
{
    Tok tok;
    TokenKind kind; // goto's is Name: LuaJIT reads it as a name where no label's name follows
    std::string_view text;
    unsigned char roles; // of TokenRole
};

const Spelling& spelling(Tok tok);

// The reserved word name is (goto among them), or Tok::None.
Tok reservedWord(std::string_view name);

struct Token
{
    TokenKind kind = TokenKind::EndOfText;
    Tok tok = Tok::None;
    std::string_view source; // the token as it stands in the text: a name, keyword or symbol
    std::string text;        // a string's bytes
    double number = 0;
    int line = 1;     // where it starts
    int lastLine = 1; // where it ends: a long string, or a string with escaped line breaks, spans lines

    bool is(Tok known) const { return tok == known; }
};

// How a token is named in a message: as written, cut short, bytes that are no printable ASCII
// as escapes (the text may be scrambled bytes).
std::string shownToken(const Token& token);

// What the interpreter's parser says of text it cannot take, less the chunk's name before it:
// "<line>: <what> near '<token>'", or "<line>: <what>" when no token is to blame. Its line is
// where its lexer stands, at the end of the token met.
std::string syntaxMessage(int line, std::string_view what, const Token* near = nullptr);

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

    // The longest symbol of the table that stands here, or one byte the table does not know.
    void symbol(Token& token);

    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
    std::string m_error;
};

} // namespace Ovra::literal
