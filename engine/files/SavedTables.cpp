// Saved tables: reading them through the sealed data-chunk interpreter, writing them whole.
#include "files/SavedTables.h"

#include "core/DebugLog.h"
#include "core/Scrambler.h"
#include "files/ScriptLoading.h"
#include "lua/DataChunk.h"
#include "lua/ObjectFactory.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace Ovra {

namespace {

SavedTableCommitHook& commitHook()
{
    static SavedTableCommitHook hook;
    return hook;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A rename is durable once the folder that holds the name is synced too.
void syncFolderOf(const utf8string& path)
{
    const std::string& bytes = path.bytes();
    const std::size_t slash = bytes.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : bytes.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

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

bool writeFileAtomically(const utf8string& path, std::string_view bytes)
{
    if (path.empty())
        return false;
    const utf8string temporary = path + ".tmp";
    // A leftover of an interrupted save (or anything planted under its name) is replaced,
    // never written through.
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, bytes);
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (const SavedTableCommitHook& hook = commitHook(); hook && !hook(temporary))
        return false;
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolderOf(path);
    return true;
}

void setSavedTableCommitHook(SavedTableCommitHook hook)
{
    commitHook() = std::move(hook);
}

} // namespace Ovra
