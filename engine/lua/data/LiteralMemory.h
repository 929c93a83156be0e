// What the values of a saved chunk hold in the interpreter, counted as the reader builds them,
// and, past the bound, what goes: the values read that may still go are remembered (large
// tables, and runs of small values side by side in one table), each with its place, so that the
// marker can take it and the count give it back; a table being read goes through the reader.
#pragma once

#include "lua/data/LiteralChunk.h"
#include "lua/data/LiteralFrame.h"

#include <cstddef>
#include <queue>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct lua_State;

namespace Ovra::literal {

// The reader calls its members in the order written at LiteralReader::read().
class LiteralMemory
{
public:
    // What the interpreter holds, roughly: a table, an entry of its list part and one of its
    // hash part (each with the room a growing table keeps), a string beside its bytes.
    static constexpr std::size_t kTableBytes = 72;
    static constexpr std::size_t kListEntryBytes = 16;
    static constexpr std::size_t kEntryBytes = 40;
    static constexpr std::size_t kStringBytes = 25;

    // frames is the reader's stack of tables being built, which the count marks and reads.
    LiteralMemory(lua_State* L, const LiteralChunkLimits& limits, std::vector<Frame>& frames);

    // Puts on the stack the table where the places of what may go are kept.
    void begin();
    // Counts bytes; false (error says why) past the bound when not marking. When marking, the
    // reader asks makeRoom at its next step.
    bool spend(std::size_t bytes);
    // What a string the reader pushes costs: nothing when met before (see kRememberedBytes).
    std::size_t stringCost(std::string_view text);
    bool pastBound() const { return m_pastMemory; }

    // The frame on top was just opened.
    void opened(Frame& frame);
    // A field of the frame on top begins.
    void fieldBegins();
    // Whether the value just read is remembered to go alone.
    bool valueHeld() const { return m_valueHeld; }
    // A table just read (closed), on top of the stack, about to go where the frame now on top
    // wants it (in its list when inList): remembered there when it holds enough to go from
    // there later. What it holds that may go is then held through it. A placeless value (a
    // key, a returned value, one of several names assigned at once) is stored nowhere a marker
    // can take it: what may go inside it is held by the frame.
    bool remember(const Frame& closed, bool placeless, bool inList);
    // The value just read, on top of the stack (under its key when keyed), joins the run its
    // frame gathers, with what it frees (entry: its entry in the hash): once the table held a
    // 1024th of the bound before it, so that a record's first fields stay whatever comes after
    // them. A run is closed, to go as one, when a value comes after it has reached that share,
    // so the last value read stays with the table until it is closed.
    bool gather(bool inList, std::size_t entry);
    // As the table at level closes, the run it gathers is closed when it frees enough, else let
    // go: its values stay with the table.
    void settleRun(std::size_t level);
    // The tables from frames[first] inward are left out: what was remembered inside them is
    // let go and what they held given back.
    void leaveOut(std::size_t first);

    // Past the bound while marking: drops values read until the count is back under it. When
    // a table being read must go instead, leaveOutLevel is its level, for the reader to leave
    // out (and ask again); 0 once the count is under the bound. False when nothing below the
    // chunk's own names can go.
    bool makeRoom(std::size_t& leaveOutLevel);

    const std::string& error() const { return m_error; }

private:
    // A table already read that holds at least m_heldBytes, remembered so that it can still be
    // dropped (replaced by the marker where it is stored) when later values pass the bound.
    // Its place (the table holding it, its key, the value) is kept in the table at m_heldPlaces
    // (see slotOf). Every table holding such a value holds as much, so each is remembered too
    // once read: they make a tree, whose leaves are the values that may go.
    struct Held
    {
        std::size_t size;  // what it holds, less what went from inside it since
        int parent;        // the value read that holds it, or -1: the frame at level holds it
        int level;         // that frame's level, while parent is -1
        int next;          // the one read before it in the same frame's list
        int liveInside;    // values directly inside it that could go
        bool inList;       // stored in its table's list, in runs (see kListRun)
        bool gone = false; // dropped, or inside a value dropped
        // A run of small values side by side in one table, none of which can go alone, that
        // go together: what they free (their values, and the entries of those under keys) is
        // its size. Its place holds the table and its members (key, value, whether in the list,
        // in threes); a run is never inside another value that may go, so it is always a leaf.
        bool run = false;
        int members = 0;
        // Of liveInside, the runs. A table that holds runs may still go whole, the largest
        // first, as one that holds nothing that may go, until one of its runs has gone: the
        // reader then keeps it and takes from it a run at a time.
        int liveRuns = 0;
        bool trimmed = false;
        int firstInside = 0; // the first value remembered while it was read
    };
    // Largest first; of two as large, the one read first.
    using HeldOrder = std::pair<std::size_t, int>; // size, -index

    // Places are kept three slots to a value remembered, in the table at m_heldPlaces: the
    // table holding it, its key and the value; a run keeps its table and the table of its
    // members, which keeps three slots to a member: its key, its value and whether it stands in
    // the list. slotOf is the one place that lays them out; the two kinds of part are apart, so
    // one cannot be used for the other.
    enum class Part : int
    {
        Holder = 1,
        Key = 2,
        Value = 3,
        Members = 2, // a run's, in the slot of a key
    };
    enum class MemberPart : int
    {
        Key = 1,
        Value = 2,
        InList = 3,
    };
    static int slotOf(int index, Part part) { return 3 * index + static_cast<int>(part); }
    static int slotOf(int member, MemberPart part) { return 3 * member + static_cast<int>(part); }
    // Pushes the part kept of the value remembered at index; pops the top of the stack into it.
    void pushPlace(int index, Part part);
    void setPlace(int index, Part part);

    // The interpreter keeps one copy of equal strings: short ones met before are remembered in a
    // small cache and cost only the entry holding them. A longer one counts its bytes each
    // time, as its text does.
    static constexpr std::size_t kRememberedBytes = 40;
    static constexpr std::size_t kRememberedStrings = 1024;
    // Past the bound, values already read can go only when they hold this share of it: few
    // enough to keep track of, each freeing enough that few ever go.
    static constexpr std::size_t kHeldShare = 1024;

    bool fail(const std::string& why);

    bool pastMemory();

    // The level of the innermost table being read that holds m_heldBytes, when nothing read
    // inside it can go instead; 0 when there is none.
    std::size_t openLeaf() const;

    static bool mayGoWhole(const Held& held);

    // The largest value already read that may go and holds none that may (but runs, see
    // Held::trimmed); -1 when none.
    int largestHeld();

    // The value read at index goes: the marker takes its place, and the tables holding it, read
    // or being read, hold that much less.
    bool dropHeld(int index);

    // The run the frame at level gathers may go from now on.
    void closeRun(std::size_t level);

    // The run being gathered at level, when it frees enough to go; -1 when not.
    int ripeRun(std::size_t level) const;

    // The run to go next: the last closed, else the innermost ripe one being gathered; -1 when
    // none.
    int latestRun();

    // The values of the run at index leave their table: each of a list's takes the marker (the
    // list keeps its length), the first under a key takes the marker that says the fields after
    // it went too, and the others are taken out. A value since put out of its place (a key given
    // twice) is left where it is.
    void takeOutRun(int index);

    // Where the value read at index stands, the marker: in its table, or on the stack when it
    // is one of a list's values not stored yet. A value since put out of its place (a key given
    // twice) is left where it is: it is held only by its place, which is let go.
    void putMarkerInPlace(int index);

    // Whether the value at position of the frame's list waits on the stack, not stored yet (see
    // Frame::waitingSlot); the marker then takes its slot when the value on top of the stack is
    // still there.
    bool markWaiting(const Frame& frame, int position, void* marker);

    // A value remembered that can no longer go: its place is let go.
    void forget(int index);

    bool metBefore(std::string_view text);

    lua_State* m_L;
    LiteralChunkLimits m_limits;
    std::vector<Frame>& m_frames;
    std::size_t m_spent = 0;
    bool m_pastMemory = false;
    int m_heldPlaces = 0;
    std::size_t m_heldBytes = 1;
    std::vector<Held> m_held;
    std::priority_queue<HeldOrder> m_largest;
    // The runs that may go, in the order they were closed: the last read goes first, so what a
    // table held before the bound passed stays.
    std::vector<int> m_runs;
    // Whether the value just read was remembered to go alone (a large table).
    bool m_valueHeld = false;
    std::vector<std::string> m_remembered;
    std::string m_error;
};

} // namespace Ovra::literal
