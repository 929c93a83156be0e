// What the saved-table sources (reading, the text measure, writing, the record's search) share
// among themselves; other code uses SavedTables.h.
#pragma once

#include "files/SavedTables.h"
#include "lua/data/LiteralChunk.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace Ovra {

// The file's own name: the chunk's name in parse errors, which Lua cuts to 60 bytes, so a
// long folder would leave only its start.
utf8string chunkNameOf(const utf8string& path);

// The limits saved tables are read with, at a start and when a save reads its text back.
LiteralChunkLimits savedTableLimits();

// "a, b and 2 more", for the log.
utf8string listedForLog(const std::vector<utf8string>& names);

// Whether the next start takes the chunk text (as the saver made it, before scrambling) whole:
// read through the same reader, with every limit it has (size, memory, depth). The measure
// cannot foresee all of them; only the reader itself is sure.
// why says, when not, what stops it.
bool readsBackWhole(LuaState& state, std::string_view text, const utf8string& path, const char* globalName,
                    utf8string& why);

// The game's own table is what the next start would refuse: nothing is written. A file read at
// this start (taken or refused) is what the game could not write back: it is kept aside, once,
// so that no later start pays for reading it again only to fail the same way; another is kept.
void cannotBeWrittenBack(const utf8string& logName, const utf8string& path, const utf8string& why,
                         SavedFileState* found);

// What the chunk holds beside the table's own text: "globalName = " before it, a line break after.
std::size_t savedBytesAroundTable(const char* globalName);

// What an entry adds to the text of a table standing at depth that holds others: its key, its
// value and what lays it out. A whole number key is counted written with its key; a run of the
// list it joins may cost more or less, which the read-back after sees.
std::size_t savedEntryBytes(const LuaVar& key, const LuaVar& value, int depth, int layoutDepth);

} // namespace Ovra
