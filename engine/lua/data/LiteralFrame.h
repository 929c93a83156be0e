// A table the saved-data reader is building, as the reader (what its value is for, its list)
// and the memory count (what it holds, what inside it may go) both see it.
#pragma once

#include <cstddef>

namespace Ovra::literal {

// What the value being read in a frame is for.
enum class Wants : unsigned char
{
    Assignment, // name = value, in the chunk
    Return,     // return value, in the chunk
    Key,        // [key] = ..., in a table
    KeyedValue, // ... = value, in a table
    ListValue,  // a value in the list of a table
};

// A table being built. One nested past the depth is read only to be dropped: it takes no
// more than what its field wants, however deep the braces go. Built by name
// (Frame{.table = ..., .line = ...}): the fields are read by name everywhere.
struct Frame
{
    // The reader's (LiteralReader): only it sets these. The memory count reads table and the
    // list's counts, to find the values it marks.
    int table = 0; // its stack index
    int line = 0;  // of its '{'; 0 for the chunk's own table
    Wants wants = Wants::Assignment;
    int listed = 0;  // values in its list so far
    int pending = 0; // of those, on the stack and not yet stored
    int keyed = 0;   // entries stored under keys

    // The memory count's (LiteralMemory): only it sets and reads these.
    // What was counted before it was opened: everything counted since is held in it.
    std::size_t spentBefore = 0;
    // The values that may still go read so far (LiteralMemory::Held): the first of them
    // recorded since it was opened, the last one it holds itself (a list through Held::next),
    // and how many of those are large enough to go.
    int heldSince = 0;
    int lastHeld = -1;
    int heldLive = 0;
    // What was counted when its field being read began, and the run of small values it
    // gathers (see Held::run), or -1.
    std::size_t fieldStart = 0;
    int openRun = -1;
    // Of heldLive, the runs; and whether a run went from it (see Held::trimmed).
    int liveRuns = 0;
    bool trimmed = false;

    // Its list is stored a run at a time (LiteralReader::kListRun): until then the values wait
    // on the stack right above its table, in the order read. The values of its list stored so
    // far, and the stack slot where the one at a position past them waits.
    int stored() const { return listed - pending; }
    int waitingSlot(int position) const { return table + position - stored(); }
};

} // namespace Ovra::literal
