// Saved tables: reading them through the sealed data-chunk interpreter, writing them whole.
#include "files/SavedTables.h"

#include "core/DebugLog.h"
#include "core/Scrambler.h"
#include "files/ScriptLoading.h"
#include "lua/DataChunk.h"
#include "lua/ObjectFactory.h"
#include "platform/AtomicFile.h"

#include <string>

namespace Ovra {

bool readSavedTableBytes(LuaState& state, std::string_view bytes, const utf8string& chunkName,
                         const char* globalName, LuaVar& out)
{
    out = LuaVar(&state);
    if (bytes.size() > kMaxSavedTableBytes) {
        debugLog("SavedTables", chunkName + " refused: larger than a saved table can be");
        return false;
    }
    LuaVar globals(&state);
    utf8string error;
    if (!loadDataChunk(state, bytes, chunkName, globals, error)) {
        // Saved tables are stored scrambled; a plain copy (a hand-edited file) reads as stored.
        std::string plain(bytes);
        descrambleBuffer(plain.data(), plain.size());
        utf8string plainError;
        if (!loadDataChunk(state, plain, chunkName, globals, plainError)) {
            debugLog("SavedTables", chunkName + " refused: " + error);
            return false;
        }
    }
    out = LuaVar(globals[globalName]);
    return true;
}

bool readSavedTable(LuaState& state, const utf8string& path, const char* globalName, LuaVar& out)
{
    out = LuaVar(&state);
    std::shared_ptr<ArchiveFile> file = openScriptFile(path);
    if (!file)
        return false;
    file->open();
    if (!file->isOpen())
        return false;
    const uint32_t size = file->getSize();
    if (size > kMaxSavedTableBytes) {
        debugLog("SavedTables", path + " refused: larger than a saved table can be");
        return false;
    }
    std::string bytes(size, '\0');
    file->seek(0, 0);
    if (file->read(bytes.data(), size) != size)
        return false;
    return readSavedTableBytes(state, bytes, path, globalName, out);
}

std::shared_ptr<BaseObject> createSavedObject(ObjectFactory& factory, const LuaVar& desc,
                                              const char* baseClass)
{
    LuaState* state = factory.getState();
    utf8string className;
    if (!state || !state->interpreter() || !desc.isTable() || !desc.readString("class", className))
        return nullptr;
    const LuaVar cls = LuaVar(state->getGlobal("getClass")).call(className);
    if (!LuaVar(state->getGlobal("isKindOf")).call(cls, baseClass).toBool())
        return nullptr;
    return factory.createShared(desc);
}

bool writeSavedTable(LuaState& state, const LuaVar& table, const utf8string& path, const char* globalName,
                     int layoutDepth, bool scramble)
{
    if (!state.interpreter())
        return false;
    // The script makes the text only; the file is written here, so that it is synced and
    // replaced in one step already scrambled.
    const LuaVar serializer = state.getGlobal("serializeTable");
    if (!serializer.isCallable())
        return false;
    const LuaVar result = serializer.call(globalName, table, "", layoutDepth);
    const LuaVar text = result.isTable() ? result.getAt(1) : LuaVar(&state);
    if (!text.isString() || result.getAt(2).toBool())
        return false;
    std::string bytes = text.toString().bytes();
    if (scramble)
        descrambleBuffer(bytes.data(), bytes.size());
    return writeFileAtomically(path, bytes);
}

} // namespace Ovra
