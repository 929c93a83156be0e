// Saved tables: reading them through the sealed data-chunk interpreter, writing them whole.
#include "files/SavedTables.h"

#include "core/DebugLog.h"
#include "core/FileNames.h"
#include "core/Scrambler.h"
#include "core/Utf8.h"
#include "files/ScriptLoading.h"
#include "lua/DataChunk.h"
#include "lua/ObjectFactory.h"
#include "platform/AtomicFile.h"
#include "platform/MoveAside.h"
#include "platform/RegularFile.h"

#include <string>
#include <unistd.h>

namespace Ovra {

namespace {

// The file's own name: the chunk's name in parse errors, which Lua cuts to 60 bytes, so a
// long folder would leave only its start.
utf8string chunkNameOf(const utf8string& path)
{
    const std::size_t slash = path.bytes().find_last_of('/');
    return slash == std::string::npos ? path : utf8string(path.bytes().substr(slash + 1));
}

// Whether bytes read as someone's text: well-formed UTF-8 with no control character but
// whitespace. Scrambled bytes almost never do; the text the game writes (plain ASCII) and an
// editor's always do.
bool looksLikeText(std::string_view bytes)
{
    for (const char c : bytes) {
        const bool whitespace = c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
        if ((static_cast<unsigned char>(c) < 0x20 && !whitespace) || c == 0x7F)
            return false;
    }
    return isValidUtf8(bytes);
}

// Reads bytes as a chunk named chunkName; a refusal is logged under logName.
bool readSavedChunk(LuaState& state, std::string_view bytes, const utf8string& chunkName,
                    const utf8string& logName, const char* globalName, LuaVar& out)
{
    out = LuaVar(&state);
    if (bytes.size() > kMaxSavedTableBytes) {
        debugLog("SavedTables", logName + " refused: larger than a saved table can be");
        return false;
    }
    LuaVar globals(&state);
    utf8string storedError;
    if (!loadDataChunk(state, bytes, chunkName, globals, storedError)) {
        // Saved tables are stored scrambled; a plain copy (a hand-edited file) reads as stored.
        std::string plain(bytes);
        descrambleBuffer(plain.data(), plain.size());
        utf8string plainError;
        if (!loadDataChunk(state, plain, chunkName, globals, plainError)) {
            // The error of the form that is the file's text; the other form's error speaks of
            // bytes nobody wrote. Text is what only one form looks like; when both or neither
            // do, it is the form that names the table, else the unscrambled one.
            const bool storedLooksText = looksLikeText(bytes);
            const bool plainLooksText = looksLikeText(plain);
            const bool storedIsText = storedLooksText != plainLooksText
                                          ? storedLooksText
                                          : bytes.find(globalName) != std::string_view::npos &&
                                                plain.find(globalName) == std::string::npos;
            debugLog("SavedTables", logName + " refused: " + (storedIsText ? storedError : plainError));
            return false;
        }
    }
    out = LuaVar(globals[globalName]);
    return true;
}

} // namespace

bool readSavedTableBytes(LuaState& state, std::string_view bytes, const utf8string& chunkName,
                         const char* globalName, LuaVar& out)
{
    return readSavedChunk(state, bytes, chunkName, chunkName, globalName, out);
}

namespace {

// Why the archives gave no file: asked of the plain path, where saved files live.
void classifyUnopened(const utf8string& path, SavedFileState& found)
{
    FileOpenFailure failure = FileOpenFailure::None;
    const int fd = openRegularFile(path, &failure);
    const int error = fd < 0 ? errno : 0;
    if (fd >= 0)
        ::close(fd);
    if (failure == FileOpenFailure::Missing) {
        found.kind = SavedFileState::Missing;
    } else if (failure == FileOpenFailure::NotRegular) {
        found.refuse(describeFileOpenFailure(failure));
    } else {
        found.kind = SavedFileState::Unreadable;
        found.reason = describeFileOpenFailure(FileOpenFailure::Unreadable, error);
    }
    if (found.kind != SavedFileState::Missing)
        debugLog("SavedTables", path + " " + found.reason + ": it is not read");
}

} // namespace

bool readSavedTable(LuaState& state, const utf8string& path, const char* globalName, LuaVar& out,
                    SavedFileState* found)
{
    SavedFileState ignored;
    SavedFileState& result = found != nullptr ? *found : ignored;
    result = SavedFileState();
    out = LuaVar(&state);
    // The folder is written into by the saves; named to the start-up sweep before anything is.
    sweepAtomicWriteFolder(getFolderPart(path));
    std::shared_ptr<ArchiveFile> file = openScriptFile(path);
    if (!file) {
        classifyUnopened(path, result);
        return false;
    }
    file->open();
    const uint32_t size = file->isOpen() ? file->getSize() : 0;
    if (size > kMaxSavedTableBytes) {
        debugLog("SavedTables", path + " refused: larger than a saved table can be");
        result.refuse("larger than a saved table can be");
        return false;
    }
    std::string bytes(size, '\0');
    file->seek(0, 0);
    if (!file->isOpen() || file->read(bytes.data(), size) != size) {
        debugLog("SavedTables", path + " cannot be read: it is not read");
        result.kind = SavedFileState::Unreadable;
        result.reason = "cannot be read";
        return false;
    }
    if (!readSavedChunk(state, bytes, chunkNameOf(path), path, globalName, out)) {
        result.refuse("damaged or not a saved table");
        return false;
    }
    result.kind = SavedFileState::Taken;
    return true;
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
                     int layoutDepth, bool scramble, SavedFileState* found)
{
    if (!state.interpreter())
        return false;
    if (found != nullptr && found->kind == SavedFileState::Unreadable) {
        // Only once it is gone (the player removed it) may a new file take its place.
        FileOpenFailure failure = FileOpenFailure::None;
        const int fd = openRegularFile(path, &failure);
        if (fd >= 0)
            ::close(fd);
        if (failure != FileOpenFailure::Missing) {
            debugLog("SavedTables", path + " not saved: the file there " + found->reason + " and is kept");
            return false;
        }
        found->kind = SavedFileState::Missing;
    }
    // The one way tables are saved (LuaState::saveTable): the script makes the text only; it
    // reaches the disk here, already scrambled, synced and replaced in one step.
    bool written = false;
    const LuaState::FileWriter write = [&](const utf8string& target, std::string_view bytes) {
        written = true;
        sweepAtomicWriteFolder(getFolderPart(target));
        utf8string movedTo;
        if (found != nullptr && found->kind == SavedFileState::Refused) {
            if (!moveFileAside(target, found->reason, &movedTo))
                return false;
            found->kind = SavedFileState::Missing;
        }
        int error = 0;
        if (!writeFileAtomically(target, bytes, 0600, &error)) {
            debugLog("SavedTables",
                     target + " not saved: it could not be written (" + describeWriteError(error) + ")");
            // The refused file stays in place until a new one can take it.
            if (putMovedFileBack(movedTo, target))
                found->kind = SavedFileState::Refused;
            return false;
        }
        return true;
    };
    if (state.saveTable(table, path, globalName, scramble, layoutDepth, write).isNil()) {
        if (!written)
            debugLog("SavedTables", path + " not saved: the table could not be written as text");
        return false;
    }
    if (found != nullptr)
        found->kind = SavedFileState::Taken;
    return true;
}

} // namespace Ovra
