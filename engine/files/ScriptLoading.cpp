// Script loading: compiling files through a chunk reader, the unscramble-and-retry rule, the
// run-again list and the table saver.
#include "files/ScriptLoading.h"

#include "core/DebugLog.h"
#include "core/Scrambler.h"
#include "files/ArchiveManager.h"
#include "lua/LuaHost.h"
#include "lua/LuaStackGuard.h"
#include "platform/AtomicFile.h"

#include <lua.hpp>

#include <atomic>
#include <cstring>

namespace Ovra {

namespace {

// Saved tables replace their file whole, private to the user.
bool writeWhole(const utf8string& path, std::string_view bytes)
{
    return writeFileAtomically(path, bytes);
}

// Not owned, and read by each openScriptFile call: whoever sets it must set null or another
// manager before this one is destroyed.
std::atomic<const ArchiveManager*> g_scriptArchives{nullptr};

constexpr unsigned char kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

std::size_t byteOrderMarkLength(const void* bytes, std::size_t length)
{
    return length > 2 && std::memcmp(bytes, kByteOrderMark, 3) == 0 ? 3 : 0;
}

// Compiles the opened file onto the stack under chunkName; when it does not compile as stored
// and may be scrambled, unscrambles it once and compiles the content again. On failure the
// syntax error is logged and nothing is left on the stack.
bool compileFile(lua_State* L, ArchiveFile& file, const utf8string& name, const char* chunkName)
{
    file.open();
    if (!file.isOpen()) {
        // An entry that cannot be read is no empty script.
        debugLog("Lua", "Script " + name + " cannot be read");
        return false;
    }
    file.seek(0, 0);
    ScriptChunkReader reader;
    reader.file = &file;
    // lua_load calls readChunk until it reports the end, all before returning, so a reader on this
    // stack lives long enough.
    int status = lua_load(L, readChunk, &reader, chunkName);
    // Running out of memory is no reason to unscramble, so it goes straight to the log below, as
    // does a first syntax error when descramble() declines.
    if (status == LUA_ERRSYNTAX && file.descramble()) {
        const uint8_t* content = file.getBuffer();
        if (content == nullptr) {
            lua_pop(L, 1);
            return false;
        }
        // The first error message must go: left there it would sit at handler + 1, where callChunk
        // takes the chunk's first result from.
        lua_pop(L, 1);
        const std::size_t size = file.getSize();
        const std::size_t skip = byteOrderMarkLength(content, size);
        // This compile bypasses readChunk, so the mark is skipped by hand: 11 bytes that start
        // with it compile as 8 from offset 3.
        status = luaL_loadbuffer(L, reinterpret_cast<const char*>(content) + skip, size - skip, chunkName);
    }
    if (status != 0) {
        const char* message = lua_tostring(L, -1);
        debugLog("Lua",
                 "Script " + name + " does not compile: " + utf8string(message ? message : "(no message)"));
        lua_pop(L, 1);
        return false;
    }
    return true;
}

// Calls the compiled chunk on top of the stack under the handler at index handler.
bool callChunk(LuaState& state, int handler, LuaVar& out)
{
    lua_State* L = state.interpreter();
    if (lua_pcall(L, 0, LUA_MULTRET, handler) != 0)
        return false;
    // Results start at handler + 1. With the handler at 1, `return 1, 2` leaves the top at 3;
    // cutting it to 2 drops the second value and popFromStack takes the first. Without results the
    // top equals handler and out stays nil.
    if (lua_gettop(L) > handler) {
        lua_settop(L, handler + 1);
        out.popFromStack();
    }
    return true;
}

} // namespace

void setScriptArchives(const ArchiveManager* archives)
{
    g_scriptArchives = archives;
}

std::shared_ptr<ArchiveFile> openScriptFile(const utf8string& name)
{
    // Loaded once into a local, so the pointer tested is the one used even if another thread sets
    // the archives meanwhile.
    if (const ArchiveManager* archives = g_scriptArchives)
        return archives->openFile(name);
    return ArchiveFile::openPlain(name);
}

const char* readChunk(lua_State* /*L*/, void* data, std::size_t* size)
{
    auto* reader = static_cast<ScriptChunkReader*>(data);
    const uint32_t got = reader->file->read(reader->block, sizeof reader->block);
    const char* start = reader->block;
    std::size_t length = got;
    if (reader->first) {
        reader->first = false;
        const std::size_t skip = byteOrderMarkLength(start, length);
        start += skip;
        length -= skip;
    }
    *size = length;
    // A file holding just the mark gives got = 3 with a size of 0, which Lua also takes as the
    // end, so it compiles as an empty chunk.
    return got == 0 ? nullptr : start;
}

bool runScript(LuaState& state, const utf8string& source, LuaVar& out, int mode)
{
    if (out.getState() != &state)
        out.setState(&state);
    // Set before the first way out, so that an early false comes with nil and no older value of
    // the caller's.
    out.setNil();
    lua_State* L = state.interpreter();
    if (L == nullptr)
        return false;
    if (mode == 1)
        return state.runString(source, out);
    if (mode != 0)
        return false;

    // Placed before the handler is pushed: the handler and a failed call's error value are still
    // on the stack at the returns below.
    LuaStackGuard guard(L);
    std::shared_ptr<ArchiveFile> file = openScriptFile(source);
    if (!file)
        return false;
    state.pushMessageHandler();
    const int handler = lua_gettop(L);
    if (!compileFile(L, *file, source, source.c_str()))
        return false;
    return callChunk(state, handler, out);
}

void runFile(LuaState& state, LuaVar& out, const utf8string& name, bool remember, bool extra)
{
    if (remember) {
        OvVector<RememberedScript>& scripts = state.rememberedScripts();
        bool known = false;
        for (const RememberedScript& script : scripts)
            known = known || script.name == name;
        // The first call for a name decides its extra flag; later ones leave the entry as it is.
        // It is added before the run, so a script that fails stays on the list.
        if (!known)
            scripts.pushBack(RememberedScript{name, 0, extra});
    }
    runScript(state, name, out, 0);
}

LuaVar runFile(LuaState& state, const utf8string& name, bool remember, bool extra)
{
    LuaVar out(&state);
    runFile(state, out, name, remember, extra);
    return out;
}

void rerunRememberedScripts(LuaState& state)
{
    // A script may remember further scripts while it runs; those run in their turn.
    for (int i = 0; i < state.rememberedScripts().size(); ++i) {
        // Copied, because the run may add to the list while the name is in use.
        const utf8string name = state.rememberedScripts()[i].name;
        LuaVar ignored(&state);
        runScript(state, name, ignored, 0);
    }
}

bool checkFile(LuaState& state, const utf8string& name)
{
    lua_State* L = state.interpreter();
    if (L == nullptr)
        return false;
    std::shared_ptr<ArchiveFile> file = openScriptFile(name);
    if (!file)
        return false;
    LuaStackGuard guard(L);
    return compileFile(L, *file, name, "");
}

bool checkBuffer(LuaState& state, char* buffer, std::size_t length)
{
    lua_State* L = state.interpreter();
    if (L == nullptr || buffer == nullptr)
        return false;
    LuaStackGuard guard(L);
    const int status = luaL_loadbuffer(L, buffer, length, "Valid Buffer Check");
    if (status == 0)
        return true;
    if (status != LUA_ERRSYNTAX)
        return false;
    lua_pop(L, 1);
    // Works in place and is not undone if the second compile fails too, so after false the buffer
    // may differ from what was passed.
    descrambleBuffer(buffer, length);
    return luaL_loadbuffer(L, buffer, length, "Valid Buffer Check (Decrypted)") == 0;
}

LuaVar saveTable(LuaState& state, const LuaVar& table, const utf8string& fileName,
                 const utf8string& tableName, bool scramble, int number)
{
    return state.saveTable(table, fileName, tableName, scramble, number, &writeWhole);
}

void installScriptLoading()
{
    LuaHost& host = luaHost();
    host.runScriptFile = [](LuaState& state, const utf8string& name, LuaVar& out) {
        runFile(state, out, name, false, false);
    };
    host.descrambleBuffer = [](char* bytes, int length) {
        // A negative length would become a huge size_t, so it is dropped along with zero.
        if (length > 0)
            descrambleBuffer(bytes, static_cast<std::size_t>(length));
    };
    host.writeFile = &writeWhole;
}

} // namespace Ovra
