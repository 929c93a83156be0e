// The reader of saved chunks: statements, fields and values, delivered into the tables it
// builds; what is code, not data, is refused with what was met and where.
#include "lua/data/LiteralReader.h"

#include <lua.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

namespace Ovra::literal {

LiteralReader::LiteralReader(lua_State* L, std::string_view text, std::string chunkName,
                             const LiteralChunkLimits& limits)
    : m_L(L), m_lexer(text), m_chunkName(std::move(chunkName)), m_limits(limits),
      m_memory(L, limits, m_frames)
{}

// Builds the table of the chunk's assignments (at result() on the stack), or says why not.
//
// The memory count is told of the reading in this order (markLeftOut or not):
// - begin: once, before the chunk's table is made.
// - spend: after each thing built is on the stack or stored: a table (kTableBytes), a string
//   (its stringCost, asked as it is pushed), an entry (kEntryBytes, kListEntryBytes).
// - opened: as a table's frame is pushed (not the chunk's), before its bytes are spent.
// - fieldBegins: at each field of a table built, before its key or value is read.
// - valueHeld, then gather: once a field's value is read (under its key when keyed), before it
//   is stored; a value remembered alone gathers into no run.
// - settleRun, then remember: as a table closes, its list stored: settleRun while its frame is
//   still on top, remember once the frame is popped, the table on top of the stack.
// - pastBound, then makeRoom: between two steps, never while a value waits to be delivered.
//   makeRoom may name a level to leave out; it is asked again once that level is left out.
// - leaveOut: before the frames from a level are dropped (too large, too deep, too many
//   number keys), while they still stand.
// - error: after any of them answered false.
bool LiteralReader::read()
{
    m_memory.begin();
    lua_newtable(m_L);
    m_frames.push_back(Frame{.table = lua_gettop(m_L), .line = 0});
    if (!spend(LiteralMemory::kTableBytes) || !advance())
        return false;
    Step step = Step::Start;
    for (;;) {
        // A value just read is first put where it belongs, so that it can go from there.
        if (m_memory.pastBound() && step != Step::Deliver && !leaveOutTheLargest())
            return false;
        switch (step) {
        case Step::Start:
            if (m_frames.size() == 1 && m_skipped.empty()) {
                if (m_token.kind == TokenKind::EndOfText)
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

bool LiteralReader::fail(const std::string& why)
{
    m_error = why;
    return false;
}

// Said as the interpreter says it (see syntaxMessage), after the chunk's name.
bool LiteralReader::textError(const std::string& message)
{
    return fail(m_chunkName + ":" + message);
}

// The interpreter's lexer stands at the end of the token met when its parser fails: a long
// string ends lines after it starts.
bool LiteralReader::syntaxError(std::string_view what, const Token& near)
{
    return textError(syntaxMessage(near.lastLine, what, &near));
}

// '}' expected where near stands: the line of the '{' is named when near ends on another.
bool LiteralReader::closingBraceExpected(const Token& near, int openedAt)
{
    if (openedAt == near.lastLine)
        return syntaxError("'}' expected", near);
    return syntaxError("'}' expected (to close '{' at line " + std::to_string(openedAt) + ")", near);
}

bool LiteralReader::notData(const Token& met)
{
    return fail("not data: `" + shownToken(met) + "` at line " + std::to_string(met.line));
}

// What is no Lua at all is said as the interpreter's parser says it; what is Lua but code is
// refused as not data.
bool LiteralReader::unexpected(const Token& met)
{
    return isCode(met) ? notData(met) : syntaxError("unexpected symbol", met);
}

// The tables from m_frames[first] inward are read on only to be skipped, given back to the
// count, and stand as the marker of why where the outermost of them belongs. What was
// remembered inside them goes with them.
void LiteralReader::leaveOut(std::size_t first, LeftOut why)
{
    m_memory.leaveOut(first);
    lua_settop(m_L, m_frames[first].table - 1);
    std::vector<Wants> open;
    for (auto frame = m_frames.begin() + static_cast<std::ptrdiff_t>(first); frame != m_frames.end(); ++frame)
        open.push_back(frame->wants);
    m_skipped.insert(m_skipped.begin(), open.begin(), open.end());
    m_frames.resize(first);
    m_leftOutAs = why;
}

// Past maxMemory while marking: values go, not the file, until the count is back under the
// bound (see LiteralMemory::makeRoom), a table being read left out here.
bool LiteralReader::leaveOutTheLargest()
{
    for (;;) {
        std::size_t level = 0;
        if (!m_memory.makeRoom(level))
            return fail(m_memory.error());
        if (level == 0)
            return true;
        leaveOut(level, LeftOut::TooLarge);
    }
}

bool LiteralReader::spend(std::size_t bytes)
{
    return m_memory.spend(bytes) || fail(m_memory.error());
}

// A table just read goes where the frame now on top wants it: remembered by the count there.
// A key, a returned value and a value of several names assigned at once are stored nowhere the
// reader can put a marker (the names take their values only after the last one is read).
bool LiteralReader::remember(const Frame& closed)
{
    const Wants wants = m_frames.back().wants;
    const bool placeless = wants == Wants::Key || wants == Wants::Return ||
                           (wants == Wants::Assignment && (m_assigned != 1 || m_assignedValues != 0));
    return m_memory.remember(closed, placeless, wants == Wants::ListValue) || fail(m_memory.error());
}

// Whether a number key carries on the table's list: a whole number no further than one
// past its entries. Such keys stay few in any one hash chain, however they are chosen.
bool LiteralReader::carriesList(const Frame& frame, double key)
{
    return key >= 1 && key <= static_cast<double>(frame.listed + frame.keyed) + 1 && key == std::floor(key);
}

bool LiteralReader::advance()
{
    if (m_limits.stopRequested != nullptr && ++m_tokens % kTokensPerLook == 0 && m_limits.stopRequested()) {
        m_stopped = true;
        return fail(kLiteralChunkStopped);
    }
    if (m_lookahead) {
        std::swap(m_token, m_next);
        m_lookahead = false;
        return true;
    }
    if (!m_lexer.next(m_token))
        return textError(m_lexer.error());
    return true;
}

const Token* LiteralReader::peek()
{
    if (!m_lookahead) {
        if (!m_lexer.next(m_next)) {
            textError(m_lexer.error());
            return nullptr;
        }
        m_lookahead = true;
    }
    return &m_next;
}

bool LiteralReader::push(std::string_view text)
{
    if (!built())
        return true;
    lua_pushlstring(m_L, text.data(), text.size());
    return spend(m_memory.stringCost(text));
}

// A statement of the chunk: name, ... = value, ... or return value. A ';' stands only after
// one, as the interpreter has it.
bool LiteralReader::statement(Step& step)
{
    Frame& chunk = m_frames.back();
    if (m_token.is(Tok::Return)) {
        if (!advance())
            return false;
        if (m_token.kind == TokenKind::EndOfText || m_token.is(Tok::Semicolon))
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
    if (m_token.is(Tok::Goto) && next->kind == TokenKind::Name && !next->is(Tok::Goto))
        return notData(m_token);
    // The names assigned wait on the stack for their values.
    m_assigned = 0;
    m_assignedValues = 0;
    for (;;) {
        if (!next->is(Tok::Assign) && !next->is(Tok::Comma)) {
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
            return textError(syntaxMessage(next->line, what));
        }
        const bool last = next->is(Tok::Assign);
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
bool LiteralReader::assign(const Frame& chunk)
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
    return spend(static_cast<std::size_t>(m_assigned) * LiteralMemory::kEntryBytes);
}

// After return: an optional ';', then nothing more.
bool LiteralReader::endOfChunk(Step& step)
{
    if (m_token.is(Tok::Semicolon) && !advance())
        return false;
    if (m_token.kind != TokenKind::EndOfText)
        return syntaxError("'<eof>' expected", m_token);
    step = Step::Done;
    return true;
}

// A field of the table being read, or its end.
bool LiteralReader::field(Step& step)
{
    if (m_token.is(Tok::CloseBrace))
        return closeTable(step);
    if (built()) {
        m_memory.fieldBegins();
    }
    if (m_token.is(Tok::OpenBracket)) {
        wants() = Wants::Key;
        step = Step::Value;
        return advance();
    }
    if (m_token.kind == TokenKind::Name) {
        const Token* next = peek();
        if (next == nullptr)
            return false;
        if (next->is(Tok::Assign)) {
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
bool LiteralReader::value(Step& step)
{
    if (!lua_checkstack(m_L, 4))
        return fail("refused: no room to read the chunk");
    step = Step::Deliver;
    if (m_token.is(Tok::OpenBrace))
        return openTable(step);
    if (m_token.kind == TokenKind::String) {
        if (!push(m_token.text))
            return false;
        return advance();
    }
    if (m_token.is(Tok::Nil) || m_token.is(Tok::True) || m_token.is(Tok::False)) {
        if (built()) {
            if (m_token.is(Tok::Nil))
                lua_pushnil(m_L);
            else
                lua_pushboolean(m_L, m_token.is(Tok::True));
        }
        return advance();
    }
    bool negative = false;
    if (m_token.is(Tok::Minus)) {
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
    if (m_token.is(Tok::Slash)) {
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
bool LiteralReader::returnedName()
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

bool LiteralReader::openTable(Step& step)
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
    lua_newtable(m_L);
    m_frames.push_back(Frame{.table = lua_gettop(m_L), .line = line, .wants = Wants::ListValue});
    m_memory.opened(m_frames.back());
    return spend(LiteralMemory::kTableBytes) && advance();
}

bool LiteralReader::flushList(Frame& frame)
{
    assert(lua_gettop(m_L) == frame.waitingSlot(frame.listed));
    const int first = frame.stored();
    for (int i = frame.pending; i >= 1; --i)
        lua_rawseti(m_L, frame.table, first + i);
    const std::size_t stored = static_cast<std::size_t>(frame.pending);
    frame.pending = 0;
    return spend(stored * LiteralMemory::kListEntryBytes);
}

bool LiteralReader::closeTable(Step& step)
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
    m_memory.settleRun(m_frames.size() - 1);
    const Frame closed = m_frames.back();
    m_frames.pop_back();
    return remember(closed) && advance();
}

// The value just read goes where its frame wants it; then the separator that follows.
bool LiteralReader::deliver(Step& step)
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
        if (m_token.is(Tok::Comma)) {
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
        return !m_token.is(Tok::Semicolon) || advance();
    case Wants::Return:
        lua_pop(m_L, 1);
        if (m_token.is(Tok::Comma)) {
            step = Step::Value;
            return advance();
        }
        return endOfChunk(step);
    case Wants::Key:
        if (!m_token.is(Tok::CloseBracket))
            return syntaxError("']' expected", m_token);
        if (!advance())
            return false;
        if (!m_token.is(Tok::Assign))
            return syntaxError("'=' expected", m_token);
        wants() = Wants::KeyedValue;
        step = Step::Value;
        return advance();
    case Wants::KeyedValue:
        if (built()) {
            if (lua_isnil(m_L, -2))
                return textError(syntaxMessage(m_token.line, "table index is nil"));
            if (lua_type(m_L, -2) == LUA_TNUMBER && std::isnan(lua_tonumber(m_L, -2)))
                return textError(syntaxMessage(m_token.line, "table index is NaN"));
            if (lua_type(m_L, -2) == LUA_TNUMBER && !carriesList(frame, lua_tonumber(m_L, -2)) &&
                ++m_looseNumberKeys > m_limits.maxLooseNumberKeys) {
                if (!m_limits.markLeftOut)
                    return fail("refused: more than " + std::to_string(m_limits.maxLooseNumberKeys) +
                                " number keys outside a list");
                // Read on only to be skipped; it stands as the marker in its place.
                leaveOut(m_frames.size() - 1, LeftOut::TooManyNumberKeys);
                break;
            }
            const bool gathered =
                m_limits.markLeftOut && !m_memory.valueHeld() && lua_type(m_L, -2) != LUA_TTABLE;
            if (gathered && !m_memory.gather(false, LiteralMemory::kEntryBytes))
                return fail(m_memory.error());
            lua_rawset(m_L, frame.table);
            ++frame.keyed;
            if (!spend(LiteralMemory::kEntryBytes))
                return false;
        }
        break;
    case Wants::ListValue:
        if (built()) {
            ++frame.listed;
            if (m_limits.markLeftOut && !m_memory.valueHeld() && !m_memory.gather(true, 0))
                return fail(m_memory.error());
            if (++frame.pending == kListRun && !flushList(frame))
                return false;
        }
        break;
    }
    step = Step::Start;
    if (m_token.is(Tok::Comma) || m_token.is(Tok::Semicolon))
        return advance();
    if (m_token.is(Tok::CloseBrace))
        return true;
    // Inside a table left out no line of a '{' is kept: said as of one on the token's line.
    return closingBraceExpected(m_token, built() ? frame.line : m_token.lastLine);
}

} // namespace Ovra::literal
