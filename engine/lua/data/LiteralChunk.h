// Saved files (players, high scores) read as what they are: data in Lua's table-literal form.
// Nothing in them is run. The reader takes a chunk of `name = value` statements (`a, b = 1, 2`
// too, assigned as the interpreter assigns them; and a final `return` of values or names the
// chunk assigned, which is dropped), where a value is nil, a boolean, a number, a string or a
// table constructor, and refuses anything else (a local, a loop, a call, an operator, a name
// used as a value), saying what it met and on which line. One pass over the text: time and
// memory follow its size, and every table in the text is a table of its own, so nothing read
// is shared.
#pragma once

#include "core/utf8string.h"
#include "lua/LuaVar.h"

#include <cstddef>
#include <string_view>

namespace Ovra {

struct LiteralChunkLimits
{
    int maxDepth = 100; // nesting of tables; the chunk's globals are level 0
    // A value past a limit refuses the whole chunk; with this set it comes back as a marker
    // (leftOutMarker) in its place instead, so a reader can drop that one value and keep the
    // rest: a table nested deeper than maxDepth, the largest values (read or being read) until
    // the count is back under maxMemory, a table holding a number key past maxLooseNumberKeys.
    bool markLeftOut = false;
    // What the values read may hold in the interpreter, as counted by the reader (tables,
    // entries, strings not met before); past it the chunk is refused, or values go (see
    // markLeftOut): a table already read can go once it holds a 1024th of this, and one that
    // holds another that can go goes only after that one; small values side by side in a table
    // go a run at a time (what a run frees is a 1024th of this too), never the table holding
    // them while such a run is left.
    std::size_t maxMemory = 128u << 20;
    // Number keys that do not carry on a table's list (1, 2, 3 ...), in the whole chunk. The
    // interpreter keeps them in hash chains that a file can make as long as it likes (doubles
    // chosen to collide), and each insertion walks its chain: bounded, reading costs what the
    // text's size says whatever its keys.
    std::size_t maxLooseNumberKeys = 4096;
    // Asked every few thousand tokens; once it answers true the reading stops, refused with
    // kLiteralChunkStopped (the program is quitting: the file is not to be judged by it).
    bool (*stopRequested)() = nullptr;
};

// The error of a reading stopped by stopRequested.
inline constexpr const char* kLiteralChunkStopped = "stopped: the program is quitting";

// Why a value was left out of a chunk read with markLeftOut.
enum class LeftOut : unsigned char
{
    TooDeep,
    TooLarge,
    TooManyNumberKeys,
    // The first field of a run of small ones that went together for memory; the fields read
    // after it in the run are gone without a marker (values of a list each stand as TooLarge).
    TooLargeWithFieldsAfter,
};
// The light userdata that stands for a value left out.
const void* leftOutMarker(LeftOut why);
// What a marker says of the value it stands for ("is nested too deep"); null for any other
// pointer.
const char* leftOutReason(const void* pointer);

// Reads bytes as a chunk of table literals and answers, in out, a table (in state) of the
// names the chunk assigned. On refusal out is nil and error says why: "not data: `for` at
// line 1" for what is code, "name:3: unfinished string near '"abc'" for a damaged text (as
// Lua's own parser words it, name being chunkName), and the refusals of the limits.
bool readLiteralChunk(LuaState& state, std::string_view bytes, const utf8string& chunkName, LuaVar& out,
                      utf8string& error, const LiteralChunkLimits& limits = LiteralChunkLimits());

// Whether name is one of the interpreter's reserved words (LuaJIT's goto among them, which it
// takes as a name only where no label's name follows): a key spelled so is written as a string.
bool isReservedWord(std::string_view name);

} // namespace Ovra
