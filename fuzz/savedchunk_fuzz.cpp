// Saved files (players and scores) of any bytes, read as table literals.
#include "lua/data/LiteralChunk.h"
#include "lua/LuaState.h"

#include <memory>
#include <string_view>

using namespace Ovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::shared_ptr<LuaState> state = std::make_shared<LuaState>();
    LiteralChunkLimits limits;
    limits.maxMemory = 16u << 20;
    // The parity of the size picks the mode, so the corpus reaches both: 10 bytes turn it on, 11
    // turn it off.
    limits.markLeftOut = size % 2 == 0;
    LuaVar out;
    utf8string error;
    readLiteralChunk(*state, std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", out, error,
                     limits);
    // A refused input may leave no table in out, so only a table is turned into text.
    if (out.isTable())
        (void)out.toDebugString();
    out = LuaVar();
    return 0;
}
