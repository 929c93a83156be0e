// Replacing a file whole: the one writer for what the program and its tools keep on disk (the
// registry's keys, saved tables, packages, scrambled files).
#pragma once

#include "core/utf8string.h"

#include <functional>
#include <string_view>
#include <vector>

namespace Ovra {

// Replaces the file at path by bytes so that a reader, or a crash at any moment, finds the old
// file or the new one whole, never a mix. The bytes go to a temporary file of a fresh name in the
// same folder, created private to the user and never through a link or over anything already
// there; they are synced, given mode, and renamed over the path; then the folder is synced so
// the rename lasts too. A link standing at the path is replaced, not written through. False when
// any step fails; the old file is then as it was and no temporary file is left. The folder must
// exist. error, when given, receives the errno of the step that failed (ECANCELED when the
// hook abandoned the write), taken at once so the log can say why.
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

// The start-up sweep. While a scope lives (the program makes it once it holds the guard over
// its saves, so that no other copy writes where it does), each folder named with
// sweepAtomicWriteFolder is cleared of leftovers (removeAtomicWriteLeftovers) the first time it
// is named, each removal logged. The owners of saved files name their folders as they first
// reach them, before they write there, so the sweep finds every folder the program writes
// into, wherever it lies; outside a scope naming does nothing.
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
