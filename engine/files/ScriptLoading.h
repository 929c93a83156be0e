// Script loading: running script files from the archives and source text, compile-only
// checks, the scripts remembered for running again, and saving tables through the script
// function serializeTable. Content stored scrambled is unscrambled once when it does not
// compile as stored.
#pragma once

#include "core/utf8string.h"
#include "files/ArchiveFile.h"
#include "lua/LuaVar.h"

#include <cstddef>
#include <functional>
#include <memory>

struct lua_State;

namespace Ovra {

class ArchiveManager;

// Where script files come from: the archive list when one is set (the application sets
// itself), plain files otherwise.
void setScriptArchives(const ArchiveManager* archives);
std::shared_ptr<ArchiveFile> openScriptFile(const utf8string& name);

// Compiles and runs a script file (mode 0, source is its name) or source text (mode 1); out
// receives the first value the chunk returns, nil when it returns none, is missing, does not
// compile or fails. Answers whether the chunk ran.
bool runScript(LuaState& state, const utf8string& source, LuaVar& out, int mode);
// Runs a script file; with remember set it is first added to the run-again list (once per name).
void runFile(LuaState& state, LuaVar& out, const utf8string& name, bool remember, bool extra);
LuaVar runFile(LuaState& state, const utf8string& name, bool remember = false, bool extra = false);
// Runs every remembered script file again, in the order they were first run.
void rerunRememberedScripts(LuaState& state);

// Whether the script file exists and compiles, in any archive kind; nothing runs.
bool checkFile(LuaState& state, const utf8string& name);
// Whether the text compiles; when it compiles only unscrambled, the buffer is left unscrambled.
bool checkBuffer(LuaState& state, char* buffer, std::size_t length);

// Saves a table as every saved table is saved (LuaState::saveTable): serializeTable makes the
// text, which is scrambled when asked and replaces the file whole (writeFileAtomically). The
// text on success, nil otherwise.
LuaVar saveTable(LuaState& state, const LuaVar& table, const utf8string& fileName,
                 const utf8string& tableName, bool scramble, int number);

// The chunk reader over an opened file: 512 bytes a call, a UTF-8 byte order mark skipped at
// the start.
struct ScriptChunkReader
{
    ArchiveFile* file = nullptr;
    bool first = true;
    char block[512];
};
const char* readChunk(lua_State* L, void* reader, std::size_t* size);

// Makes the Lua layer run script files (the global loadfile) and unscramble text through
// this file, and write saved tables (LuaVar::saveToFile) with the atomic writer.
void installScriptLoading();

} // namespace Ovra
