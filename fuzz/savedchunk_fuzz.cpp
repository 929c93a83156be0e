// Saved Lua chunks (players and scores files) of any bytes, read as data.
#include "lua/DataChunk.h"
#include "lua/LuaState.h"

#include <memory>
#include <string_view>

using namespace Ovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::shared_ptr<LuaState> state = std::make_shared<LuaState>();
    DataChunkLimits limits;
    limits.maxInstructions = 200'000;
    limits.maxMemory = 16u << 20;
    LuaVar out;
    utf8string error;
    loadDataChunk(*state, std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", out, error, limits);
    if (out.isTable())
        (void)out.toDebugString();
    out = LuaVar();
    return 0;
}
