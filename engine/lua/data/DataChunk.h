// Particle files are Lua chunks by format, and are read as data: text only, run in an
// interpreter of their own with no library at all, an instruction limit and a memory cap, and
// only plain values (tables, strings, numbers, booleans) come back into the program's
// interpreter. (Saved files are not run at all: lua/data/LiteralChunk.h.) What a chunk
// may cost is bounded: its instructions, the memory it holds at once and all it allocates over
// its run, so a short loop that keeps making large strings ends as soon as one too many does.
#pragma once

#include "core/utf8string.h"
#include "lua/LuaVar.h"

#include <string_view>

namespace Ovra {

struct DataChunkLimits
{
    int maxInstructions = 10'000'000;
    std::size_t maxMemory = 64u << 20;     // held at once
    std::size_t maxAllocated = 256u << 20; // allocated over the whole run, freed or not
    int maxDepth = 100;                    // nesting of tables copied back: deeper refuses the chunk
};

// Runs bytes as a data chunk and answers, in out, a table (in state) of the globals the
// chunk assigned, plain values only. On refusal (bytecode, syntax error, a runtime error, the
// instruction limit, a memory cap, tables nested too deep) out is nil and error says why. What
// is no data (a function, or an entry keyed by one) is left out of out.
bool loadDataChunk(LuaState& state, std::string_view bytes, const utf8string& chunkName, LuaVar& out,
                   utf8string& error, const DataChunkLimits& limits = DataChunkLimits());

} // namespace Ovra
