// Keeping a file the program refused to read: before the first save over it, it is renamed to
// "<name>.bad-<UTC time>" beside it, so what the player had is never overwritten, and only the
// few most recent of those copies are kept. Other names beside it (a copy a person renamed)
// are neither counted among them nor removed.
#pragma once

#include "core/utf8string.h"

#include <string_view>

namespace Ovra {

// How many moved-aside copies of one file stay; older ones are removed.
inline constexpr int kKeptMovedAsideCopies = 3;

// Whether moving a file aside also removes the oldest copies at once, or leaves that to the
// caller once the file that replaces it is in place (a move that may still be undone must not
// cost a copy).
enum class MovedAsideCopies
{
    RemoveOlder,
    KeepOlder,
};

// Renames whatever stands at path (a file, a link, a FIFO: the name, never what it points at)
// to path + ".bad-YYYYMMDD-HHMMSS" (a two-digit count added when that name is taken), logs which
// file went where and why, and (unless told to keep them) removes all but the newest
// kKeptMovedAsideCopies copies. Copies are named in the order they are made: when the clock is
// behind the newest copy's time (it ran ahead, then was set right), the name follows that copy's
// time instead, so the copy just made is never taken for an older one. When no later name fits
// (a copy named "<name>.bad-99991231-235959-99"), the copy gets the clock's name and the copies named
// after it count as the oldest. True when nothing stands
// at path any more (also when nothing stood there); false when the rename failed, and then the
// caller must not write over the file. movedTo, when given, receives the copy's path (empty when
// nothing was moved).
bool moveFileAside(const utf8string& path, const utf8string& reason, utf8string* movedTo = nullptr,
                   MovedAsideCopies older = MovedAsideCopies::RemoveOlder);

// Removes all but the newest kKeptMovedAsideCopies copies of path, logging each. justMade (the
// copy moveFileAside answered) is kept, and counted among them as the newest.
void removeOlderMovedAsideCopies(const utf8string& path, const utf8string& justMade = utf8string());

// The copy of path moveFileAside made that holds exactly bytes, itself a regular file (never
// through a link, which may point elsewhere tomorrow); empty when none does. Moving aside a file
// with those bytes again would make a copy for nothing, and push out an older one.
utf8string movedAsideCopyHolding(const utf8string& path, std::string_view bytes);

// Undoes moveFileAside when no new file could be written in its place: the copy goes back to
// path, unless something stands there by now. The original thus stays where it was until a
// good replacement is there. True when it went back; logs either way.
bool putMovedFileBack(const utf8string& copy, const utf8string& path);

} // namespace Ovra
