// Saved tables read: the file's bytes taken as table literals (nothing in them runs), in their
// stored or unscrambled form, and what was found at the path recorded for the saves after.
#include "files/SavedTables.h"

#include "core/ContentDigest.h"
#include "core/DebugLog.h"
#include "core/FileNames.h"
#include "core/Scrambler.h"
#include "core/Utf8.h"
#include "files/SavedFields.h"
#include "files/SavedTablesInternal.h"
#include "files/ScriptLoading.h"
#include "lua/ObjectFactory.h"
#include "platform/AtomicFile.h"
#include "platform/QuitSignals.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Ovra {

utf8string chunkNameOf(const utf8string& path)
{
    const std::size_t slash = path.bytes().find_last_of('/');
    return slash == std::string::npos ? path : utf8string(path.bytes().substr(slash + 1));
}

namespace {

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

std::size_t memoryBound = LiteralChunkLimits().maxMemory;

} // namespace

LiteralChunkLimits savedTableLimits()
{
    LiteralChunkLimits limits;
    limits.maxMemory = memoryBound;
    // A value nested too deep, too large to read or holding too many number keys is one field
    // the owner drops (it is no plain data: see UnknownFields), not the file.
    limits.markLeftOut = true;
    return limits;
}

utf8string listedForLog(const std::vector<utf8string>& names)
{
    constexpr std::size_t kShown = 5;
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < kShown; ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i].bytes();
    if (names.size() > kShown)
        text += " and " + std::to_string(names.size() - kShown) + " more";
    return utf8string(text);
}

namespace {

// Reads bytes as a chunk named chunkName; a refusal is logged under logName. A quit signal
// stops the reading (stopped then says so): the file is no worse for it, and the start ends soon.
// others, when given, receives the other names the chunk assigns, as the log shows them (in byte
// order).
bool readSavedChunk(LuaState& state, std::string_view bytes, const utf8string& chunkName,
                    const utf8string& logName, const char* globalName, LuaVar& out, bool* stopped = nullptr,
                    std::vector<utf8string>* others = nullptr)
{
    if (stopped != nullptr)
        *stopped = false;
    out = LuaVar(&state);
    if (bytes.size() > kMaxSavedTableBytes) {
        debugLog("SavedTables", logName + " refused: larger than a saved table can be");
        return false;
    }
    LuaVar globals(&state);
    utf8string storedError;
    LiteralChunkLimits limits = savedTableLimits();
    // A quit signal stops a start's reading, not a save's read-back.
    limits.stopRequested = &QuitSignalScope::received;
    const auto stoppedBy = [&](const utf8string& error) {
        if (error != utf8string(kLiteralChunkStopped))
            return false;
        debugLog("SavedTables", logName + " not read to its end: the game is quitting");
        if (stopped != nullptr)
            *stopped = true;
        return true;
    };
    if (!readLiteralChunk(state, bytes, chunkName, globals, storedError, limits)) {
        if (stoppedBy(storedError))
            return false;
        // Saved tables are stored scrambled; a plain copy (a hand-edited file) reads as stored.
        std::string plain(bytes);
        descrambleBuffer(plain.data(), plain.size());
        utf8string plainError;
        if (!readLiteralChunk(state, plain, chunkName, globals, plainError, limits)) {
            if (stoppedBy(plainError))
                return false;
            // The error of the form that is the file's text; the other form's error speaks of
            // bytes nobody wrote. Text is what only one form looks like; when both or neither
            // do, it is the form that names the table, else the unscrambled one.
            const bool storedLooksText = looksLikeText(bytes);
            const bool plainLooksText = looksLikeText(plain);
            const bool storedIsText = storedLooksText != plainLooksText
                                          ? storedLooksText
                                          : bytes.find(globalName) != std::string_view::npos &&
                                                plain.find(globalName) == std::string::npos;
            const std::string& error = (storedIsText ? storedError : plainError).bytes();
            // The reader's own refusals already say so.
            const bool saysRefused = error.rfind("refused: ", 0) == 0;
            debugLog("SavedTables", logName + (saysRefused ? " " : " refused: ") + utf8string(error));
            return false;
        }
    }
    out = LuaVar(globals[globalName]);
    if (others != nullptr) {
        // Each cut short for the log, and said to be left out where the reader left it out.
        std::vector<std::pair<std::string, const char*>> named;
        for (const LuaVarIterator& entry : globals)
            if (entry.key().toString().bytes() != globalName)
                named.emplace_back(entry.key().toString().bytes(), whyLeftOut(entry.value()));
        std::sort(named.begin(), named.end());
        others->clear();
        for (const auto& [name, leftOut] : named) {
            bool cut = false;
            others->push_back(utf8string(cutForLog(name, 40, &cut) + (cut ? "..." : "") +
                                         (leftOut != nullptr ? ", which " + std::string(leftOut) : "")));
        }
    }
    return true;
}

} // namespace

std::size_t setSavedTableMemoryBound(std::size_t bytes)
{
    return std::exchange(memoryBound, bytes);
}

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

void SavedFileState::OnDisk::holds(std::string_view bytes)
{
    known = true;
    present = true;
    read = true;
    size = bytes.size();
    digest = contentDigest(bytes);
}

bool SavedFileState::OnDisk::holdsBytes(std::string_view bytes) const
{
    return read && size == bytes.size() && digest == contentDigest(bytes);
}

bool readSavedTable(LuaState& state, const utf8string& path, const char* globalName, LuaVar& out,
                    SavedFileState* found)
{
    SavedFileState ignored;
    SavedFileState& result = found != nullptr ? *found : ignored;
    result = SavedFileState();
    out = LuaVar(&state);
    // The folder is written into by the saves; named to the start-up sweep before anything is.
    sweepAtomicWriteFolder(getFolderPart(path));
    // A file stands there unless none is found; its bytes, once read, are what the game holds.
    result.onDisk.known = true;
    result.onDisk.present = true;
    std::shared_ptr<ArchiveFile> file = openScriptFile(path);
    if (!file) {
        classifyUnopened(path, result);
        result.onDisk.present = result.kind != SavedFileState::Missing;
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
    result.onDisk.holds(bytes);
    bool stopped = false;
    std::vector<utf8string> others;
    if (!readSavedChunk(state, bytes, chunkNameOf(path), path, globalName, out, &stopped, &others)) {
        // Cut short, it says nothing of the file: kept as it is, neither moved aside nor written over.
        if (stopped) {
            result.kind = SavedFileState::Unreadable;
            result.reason = "was not read to its end (the game is quitting)";
        } else {
            result.refuse("damaged or not a saved table");
        }
        return false;
    }
    result.kind = SavedFileState::Taken;
    // The save writes the one name: what the file holds under others would go with it unseen.
    if (!others.empty()) {
        const utf8string reason = "names at its top level that the game does not use (" + listedForLog(others) + ")";
        debugLog("SavedTables",
                 path + " not taken whole: " + reason + "; the file is moved aside before the next save");
        result.refuse(reason);
    }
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

} // namespace Ovra
