// Reading saved chunks of table literals: the entry and the markers of values left out. The
// reading itself is in parts: the lexer (LiteralLexer, the reserved words among its tokens), the
// reader that builds the tables (LiteralReader) and the memory count that decides what goes
// (LiteralMemory).
#include "lua/data/LiteralChunk.h"

#include "lua/LuaStackGuard.h"
#include "lua/data/LiteralReader.h"

#include <lua.hpp>

#include <iterator>
#include <string>

namespace Ovra {

namespace {

using literal::LiteralReader;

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
    return literal::reservedWord(name) != literal::Tok::None;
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
