// The reader of saved chunks of table literals: it takes tokens from the lexer, keeps its own
// stack of open tables (so deeply nested braces cost no C stack) and builds each value straight
// into the program's interpreter, with the memory count beside it.
#pragma once

#include "lua/data/LiteralChunk.h"
#include "lua/data/LiteralFrame.h"
#include "lua/data/LiteralLexer.h"
#include "lua/data/LiteralMemory.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct lua_State;

namespace Ovra::literal {

// Builds the chunk's values in the interpreter as it reads them. Each table being read is a
// frame of its own stack; a value, once read, is delivered to the frame it belongs to.
class LiteralReader
{
public:
    LiteralReader(lua_State* L, std::string_view text, std::string chunkName,
                  const LiteralChunkLimits& limits);

    // Builds the table of the chunk's assignments (at result() on the stack), or says why not.
    bool read();

    // The stack index of the table read.
    int result() const { return m_frames.front().table; }
    const std::string& error() const { return m_error; }
    bool stopped() const { return m_stopped; }

private:
    enum class Step
    {
        Start,   // a statement, or a table's field, or its end
        Value,   // the value the current token starts
        Deliver, // the value just read goes where its frame wants it
        Done,
    };
    // Positional values are stored in runs, as the interpreter's own constructors do.
    static constexpr int kListRun = 50;
    static constexpr unsigned kTokensPerLook = 4096;
    // One statement assigns fewer names and values than these, as the interpreter's loader
    // takes them (its registers): the names wait on the stack for their values.
    static constexpr int kMostAssigned = 200;
    static constexpr int kMostAssignedValues = 250;

    bool fail(const std::string& why);

    // Said as the interpreter says it (see syntaxMessage), after the chunk's name.
    bool textError(const std::string& message);

    // The interpreter's lexer stands at the end of the token met when its parser fails: a long
    // string ends lines after it starts.
    bool syntaxError(std::string_view what, const Token& near);

    // '}' expected where near stands: the line of the '{' is named when near ends on another.
    bool closingBraceExpected(const Token& near, int openedAt);

    bool notData(const Token& met);

    // What is no Lua at all is said as the interpreter's parser says it; what is Lua but code is
    // refused as not data.
    bool unexpected(const Token& met);

    // The tables from m_frames[first] inward are read on only to be skipped, given back to the
    // count, and stand as the marker of why where the outermost of them belongs. What was
    // remembered inside them goes with them.
    void leaveOut(std::size_t first, LeftOut why);

    // Past maxMemory while marking: values go, not the file, until the count is back under
    // the bound (see LiteralMemory::makeRoom).
    bool leaveOutTheLargest();
    bool spend(std::size_t bytes);
    bool remember(const Frame& closed);

    // Whether a number key carries on the table's list: a whole number no further than one
    // past its entries. Such keys stay few in any one hash chain, however they are chosen.
    static bool carriesList(const Frame& frame, double key);

    bool advance();

    const Token* peek();

    bool push(std::string_view text);

    // A statement of the chunk: name, ... = value, ... or return value. A ';' stands only after
    // one, as the interpreter has it.
    bool statement(Step& step);

    // After the last value of name, ... = value, ...: each name takes its value, nil past the
    // values; from the last to the first, so of a name given twice the first stays, as in the
    // interpreter.
    bool assign(const Frame& chunk);

    // After return: an optional ';', then nothing more.
    bool endOfChunk(Step& step);

    // A field of the table being read, or its end.
    bool field(Step& step);

    // The value the current token starts: a constant (delivered at once) or a table (a frame).
    bool value(Step& step);

    // return name, of a name the chunk assigned (return values are dropped): any other name
    // would be read from elsewhere.
    bool returnedName();

    bool openTable(Step& step);

    bool flushList(Frame& frame);

    bool closeTable(Step& step);

    // The value just read goes where its frame wants it; then the separator that follows.
    bool deliver(Step& step);

    bool built() const { return m_skipped.empty(); }
    Wants& wants() { return m_skipped.empty() ? m_frames.back().wants : m_skipped.back(); }

    lua_State* m_L;
    Lexer m_lexer;
    std::string m_chunkName;
    LiteralChunkLimits m_limits;
    Token m_token;
    Token m_next;
    bool m_lookahead = false;
    std::vector<Frame> m_frames;
    // The tables nested inside one left out, read only to be skipped: what each one's field wants.
    std::vector<Wants> m_skipped;
    LiteralMemory m_memory;
    std::size_t m_looseNumberKeys = 0;
    // Of the chunk's statement being read: the names it assigns, and the values read so far.
    int m_assigned = 0;
    int m_assignedValues = 0;
    LeftOut m_leftOutAs = LeftOut::TooDeep;
    unsigned m_tokens = 0;
    bool m_stopped = false;
    std::string m_error;
};

} // namespace Ovra::literal
