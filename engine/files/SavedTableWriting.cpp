// Saved tables written: the text made by the saver and read back through the reader before it
// replaces the file whole, and what stands at the path kept aside first when it would be lost.
#include "files/SavedTables.h"

#include "core/DebugLog.h"
#include "core/FileNames.h"
#include "core/Scrambler.h"
#include "files/SavedTablesInternal.h"
#include "platform/AtomicFile.h"
#include "platform/MoveAside.h"
#include "platform/RegularFile.h"

#include <string>
#include <unistd.h>

namespace Ovra {

namespace {

// What stands at a path now, found as the writer finds it (relative to the guarded folder when
// it lies there) and followed through a link as the reader follows it: nothing, or a file, read
// when it is a regular one a saved table can be. Not known when the folder cannot be opened.
struct StandingFile
{
    bool known = false;
    bool present = false;
    bool read = false;
    std::string bytes;
};

StandingFile lookAtFile(const utf8string& path)
{
    StandingFile found;
    std::string name;
    const int folderFd = openFolderOfFile(path, name);
    if (folderFd < 0)
        return found;
    FileOpenFailure failure = FileOpenFailure::None;
    found.read = readRegularFileAt(folderFd, name, kMaxSavedTableBytes, found.bytes, &failure);
    ::close(folderFd);
    found.known = true;
    // Nothing there, or a link to nothing: no file to lose.
    found.present = failure != FileOpenFailure::Missing;
    return found;
}

// Whether a file stands at path that does not hold what the game read or last wrote there:
// another program replaced or changed it, or put one where there was none. One that cannot be
// read is taken for changed. When the game never looked, nothing is known to have changed.
bool changedOnDisk(const SavedFileState& found, const StandingFile& now)
{
    if (!found.onDisk.known || !now.known || !now.present)
        return false;
    return !now.read || !found.onDisk.holdsBytes(now.bytes);
}

// Before a save writes over target: a refused file, or one that does not hold what the game
// read or last wrote there, is moved aside as a refused file is; older copies stay until the
// new file is in place (a save that fails puts this one back and must have cost no other). Only
// bytes that would be lost are copied: not those about to be written, nor those a copy moved
// aside before holds. False when the file had to be moved and could not be.
bool keepAsideBeforeWriting(SavedFileState& found, const utf8string& target, std::string_view writing,
                            utf8string& movedTo)
{
    if (found.kind != SavedFileState::Refused && !found.onDisk.known)
        return true;
    const StandingFile now = lookAtFile(target);
    // A refused file replaced since is no longer what it was refused for; one refused unread
    // (too large, no regular file) cannot be told from its replacement and keeps its reason.
    if ((found.kind != SavedFileState::Refused || found.onDisk.read) && changedOnDisk(found, now))
        found.refuse("changed on disk since the game read it");
    if (found.kind != SavedFileState::Refused)
        return true;
    if (now.read) {
        utf8string held;
        if (now.bytes == writing)
            held = "it holds what is written now";
        else if (const utf8string copy = movedAsideCopyHolding(target, now.bytes); !copy.empty())
            held = "a copy moved aside before holds the same bytes (" + copy + ")";
        if (!held.empty()) {
            // Left refused: should the write fail, the file stays as the next save finds it.
            debugLog("SavedTables",
                     target + " (" + found.reason + ") is written over without a copy: " + held);
            return true;
        }
    }
    if (!moveFileAside(target, found.reason, &movedTo, MovedAsideCopies::KeepOlder))
        return false;
    found.kind = SavedFileState::Missing;
    return true;
}

} // namespace

bool readsBackWhole(LuaState& state, std::string_view text, const utf8string& path, const char* globalName,
                    utf8string& why)
{
    if (text.size() > kMaxSavedTableBytes) {
        why =
            "would be " + utf8string(std::to_string(text.size())) + " bytes, more than a saved table can be";
        return false;
    }
    LuaVar globals(&state);
    utf8string error;
    // Unlike at a start, a value left out refuses the text: it would be dropped there.
    LiteralChunkLimits limits = savedTableLimits();
    limits.markLeftOut = false;
    if (!readLiteralChunk(state, text, chunkNameOf(path), globals, error, limits)) {
        why = "would not be read back (" + error + ")";
        return false;
    }
    if (!LuaVar(globals[globalName]).isTable()) {
        why = "would not be read back whole";
        return false;
    }
    return true;
}

void cannotBeWrittenBack(const utf8string& logName, const utf8string& path, const utf8string& why,
                         SavedFileState* found)
{
    if (found != nullptr &&
        (found->kind == SavedFileState::Taken || found->kind == SavedFileState::Refused)) {
        debugLog(logName, path + " not saved: the table " + why + "; the file there is moved aside");
        if (moveFileAside(path, "the game could not write it back: the table " + why))
            found->kind = SavedFileState::Missing;
        return;
    }
    debugLog(logName, path + " not saved: the table " + why + "; the file there is kept");
}

bool writeSavedTable(LuaState& state, const LuaVar& table, const utf8string& path, const char* globalName,
                     int layoutDepth, bool scramble, SavedFileState* found, utf8string* unreadableWhy)
{
    if (unreadableWhy != nullptr)
        *unreadableWhy = utf8string();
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
    // What the reader would refuse is not written: the next start would lose the file whole.
    utf8string unreadable;
    // A caller that asks why says it itself (it may go on with less).
    const auto refuse = [&](const utf8string& target, const utf8string& why) {
        if (unreadableWhy != nullptr)
            *unreadableWhy = why;
        else
            cannotBeWrittenBack("SavedTables", target, why, found);
        return false;
    };
    // Measured first, so that what is surely too much is never made into text.
    if (!fitsSavedTable(table, globalName, layoutDepth, &unreadable))
        return refuse(path, unreadable);
    // The one way tables are saved (LuaState::saveTable): the script makes the text only; it
    // reaches the disk here, already scrambled, synced and replaced in one step.
    bool written = false;
    const LuaState::FileWriter write = [&](const utf8string& target, std::string_view bytes) {
        written = true;
        std::string plain;
        if (scramble) {
            plain.assign(bytes);
            descrambleBuffer(plain.data(), plain.size());
        }
        utf8string why;
        if (!readsBackWhole(state, scramble ? std::string_view(plain) : bytes, target, globalName, why))
            return refuse(target, why);
        sweepAtomicWriteFolder(getFolderPart(target));
        utf8string movedTo;
        if (found != nullptr && !keepAsideBeforeWriting(*found, target, bytes, movedTo))
            return false;
        int error = 0;
        if (!writeFileAtomically(target, bytes, 0600, &error)) {
            debugLog("SavedTables",
                     target + " not saved: it could not be written (" + describeWriteError(error) + ")");
            // The refused file stays in place until a new one can take it.
            if (putMovedFileBack(movedTo, target))
                found->kind = SavedFileState::Refused;
            return false;
        }
        if (!movedTo.empty())
            removeOlderMovedAsideCopies(target, movedTo);
        // The file the next save expects to find.
        if (found != nullptr)
            found->onDisk.holds(bytes);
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
