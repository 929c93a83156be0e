// Replacing a file whole: the one writer for what the program and its tools keep on disk (the
// registry's keys, saved tables, packages, scrambled files).
#pragma once

#include "core/utf8string.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Ovra {

// Replaces the file at path by bytes so that a reader, or a crash at any moment, finds the old
// file or the new one whole, never a mix. The bytes go to a temporary file of a fresh name in the
// same folder, created private to the user and never through a link or over anything already
// there; they are synced, given mode, and renamed over the path; then the folder is synced so
// the rename lasts too. The folder is opened once and every step is taken relative to it (to the
// guarded folder's descriptor when path lies in it, see GuardedFolderScope). A link standing at
// the path is replaced, not written through. False when any step fails; the old file is then as
// it was and no temporary file is left. The folder must exist. error, when given, receives the
// errno of the step that failed (ECANCELED when the hook abandoned the write), taken at once so
// the log can say why.
bool writeFileAtomically(const utf8string& path, std::string_view bytes, unsigned mode = 0600,
                         int* error = nullptr);

// Why a write failed, for the log: the text of a writeFileAtomically error.
utf8string describeWriteError(int error);

// Whether name is one writeFileAtomically gives its temporary files: a file's name, ".tmp-" and
// twelve lower-case hexadecimal digits.
bool isAtomicWriteTemporaryName(std::string_view name);

// Removes from folder (not from the folders in it) the temporary files that writes cut short by
// a kill or a crash left behind: regular files whose names isAtomicWriteTemporaryName accepts.
// Links are never followed nor removed, nor is a folder that is itself a link swept. A write in
// progress has such a file too: call this only while no other process can be writing there
// (under the lock on the folder). Answers the names removed.
std::vector<utf8string> removeAtomicWriteLeftovers(const utf8string& folder);

// The folder the program's single-instance guard holds (its saves), by the path the writers
// name it with and by the descriptor the guard opened. While a scope lives, a file at or below
// that path is written, moved aside and swept relative to the descriptor, never found by its
// path again: a folder moved (a player swapping in a backup) or removed while the game runs may
// have another copy's folder at its path by then, guarded by that copy, and the two must never
// write one file. So this copy goes on saving into the folder it holds, wherever that now is,
// and the first write that finds it moved or removed says so in the log, once. The scope opens
// a descriptor of its own, so the guard's lock ends with the guard, not with the scope.
class GuardedFolderScope
{
public:
    GuardedFolderScope(const utf8string& path, int folderFd);
    ~GuardedFolderScope();
    GuardedFolderScope(const GuardedFolderScope&) = delete;
    GuardedFolderScope& operator=(const GuardedFolderScope&) = delete;
};

// The folder that holds the file at path, opened for the steps of a write (relative to the
// guarded folder's descriptor when path lies in it); name receives the file's own name. -1, with
// errno set, when it cannot be opened.
int openFolderOfFile(const utf8string& path, std::string& name);

// The start-up sweep. While a scope lives (the program makes it once it holds the guard over
// its saves, so that no other copy writes where it does), each folder named with
// sweepAtomicWriteFolder is cleared of leftovers (removeAtomicWriteLeftovers) the first time it
// is named, each removal logged. The owners of saved files name their folders as they first
// reach them, before they write there, so the sweep finds every folder the program writes
// into, wherever it lies; outside a scope naming does nothing. A folder is swept only under a
// guard of that folder: the guarded folder (GuardedFolderScope) and the folders below it under
// the program's guard; any other (the settings, which copies with saves of their own share)
// under a lock the sweep takes on the folder itself and holds while the scope lives, so that a
// folder another copy has named is left alone, its writes in progress with it.
class AtomicWriteSweepScope
{
public:
    AtomicWriteSweepScope();
    ~AtomicWriteSweepScope();
    AtomicWriteSweepScope(const AtomicWriteSweepScope&) = delete;
    AtomicWriteSweepScope& operator=(const AtomicWriteSweepScope&) = delete;
};
void sweepAtomicWriteFolder(const utf8string& folder);

// Tests stand in for a crash here: the hook runs once the temporary file is written and synced,
// just before the rename; answering false abandons the write as a failure there would. An empty
// hook removes it.
using AtomicWriteHook = std::function<bool(const utf8string& path, const utf8string& temporaryPath)>;
void setAtomicWriteHook(AtomicWriteHook hook);

} // namespace Ovra
