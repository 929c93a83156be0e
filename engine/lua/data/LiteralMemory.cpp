// The memory count of the saved-data reader and what it drops past the bound.
#include "lua/data/LiteralMemory.h"

#include <lua.hpp>

#include <algorithm>
#include <functional>

namespace Ovra::literal {

LiteralMemory::LiteralMemory(lua_State* L, const LiteralChunkLimits& limits, std::vector<Frame>& frames)
    : m_L(L), m_limits(limits), m_frames(frames),
      m_heldBytes(std::max<std::size_t>(limits.maxMemory / kHeldShare, 1))
{}

void LiteralMemory::begin()
{
    lua_newtable(m_L);
    m_heldPlaces = lua_gettop(m_L);
}

void LiteralMemory::opened(Frame& frame)
{
    frame.spentBefore = m_spent;
    frame.heldSince = static_cast<int>(m_held.size());
}

void LiteralMemory::fieldBegins()
{
    m_frames.back().fieldStart = m_spent;
    m_valueHeld = false;
}

std::size_t LiteralMemory::stringCost(std::string_view text)
{
    return metBefore(text) ? 0 : kStringBytes + text.size();
}

void LiteralMemory::leaveOut(std::size_t first)
{
    for (std::size_t i = static_cast<std::size_t>(m_frames[first].heldSince); i < m_held.size(); ++i)
        forget(static_cast<int>(i));
    m_spent = m_frames[first].spentBefore;
}

// Of the values that may go and hold none that may (a record goes only once nothing inside it
// can go instead), the largest goes first: one already read (see Held), or the innermost table
// being read that holds m_heldBytes, when it is at least as large. Then the runs of small
// values, the last read first. When no value holds that much, the value being read at the
// chunk's level goes; the chunk is refused only when nothing below its own names can go.
bool LiteralMemory::makeRoom(std::size_t& leaveOutLevel)
{
    m_pastMemory = false;
    leaveOutLevel = 0;
    while (m_spent > m_limits.maxMemory) {
        const int held = largestHeld();
        const std::size_t open = openLeaf();
        if (open != 0 && (held < 0 || m_spent - m_frames[open].spentBefore >= m_held[held].size)) {
            leaveOutLevel = open;
            return true;
        }
        if (held >= 0) {
            if (!dropHeld(held))
                return false;
        } else if (const int run = latestRun(); run >= 0) {
            if (!dropHeld(run))
                return false;
        } else if (m_frames.size() >= 2) {
            leaveOutLevel = 1;
            return true;
        } else {
            return pastMemory();
        }
    }
    return true;
}

bool LiteralMemory::fail(const std::string& why)
{
    m_error = why;
    return false;
}

bool LiteralMemory::spend(std::size_t bytes)
{
    m_spent += bytes;
    if (m_spent <= m_limits.maxMemory)
        return true;
    if (m_limits.markLeftOut) {
        // Left out at the next step, where the reading stands between tokens.
        m_pastMemory = true;
        return true;
    }
    return pastMemory();
}

bool LiteralMemory::pastMemory()
{
    return fail("refused: the values would take more than " + std::to_string(m_limits.maxMemory) + " bytes");
}

// The level of the innermost table being read that holds m_heldBytes, when nothing read
// inside it can go instead; 0 when there is none.
std::size_t LiteralMemory::openLeaf() const
{
    bool holdsHeld = false;
    for (std::size_t level = m_frames.size() - 1; level >= 1; --level) {
        holdsHeld = holdsHeld || m_frames[level].heldLive > 0 || ripeRun(level) >= 0;
        if (m_spent - m_frames[level].spentBefore >= m_heldBytes)
            return holdsHeld ? 0 : level;
    }
    return 0;
}

bool LiteralMemory::mayGoWhole(const Held& held)
{
    return !held.gone && !held.run &&
           (held.liveInside == 0 || (held.liveInside == held.liveRuns && !held.trimmed));
}

// The largest value already read that may go and holds none that may (but runs, see
// Held::trimmed); -1 when none.
int LiteralMemory::largestHeld()
{
    while (!m_largest.empty()) {
        const int index = -m_largest.top().second;
        const Held& held = m_held[static_cast<std::size_t>(index)];
        if (mayGoWhole(held) && held.size == m_largest.top().first)
            return index;
        m_largest.pop();
    }
    return -1;
}

// A table just read, on top of the stack, about to go where the frame now on top wants it:
// remembered there when it holds enough to go from there later. What it holds that may go is
// then held through it; a key stays whole, what may go inside it is held by the frame.
bool LiteralMemory::remember(const Frame& closed, bool placeless, bool inList)
{
    // Without marking, the bound refuses the chunk: nothing read is ever dropped.
    if (!m_limits.markLeftOut)
        return true;
    m_valueHeld = false;
    Frame& frame = m_frames.back();
    const int level = static_cast<int>(m_frames.size()) - 1;
    // What may go inside a value stored nowhere a marker can stand is held by the frame.
    if (placeless) {
        for (int i = closed.lastHeld; i >= 0;) {
            Held& inside = m_held[static_cast<std::size_t>(i)];
            const int next = inside.next;
            inside.level = level;
            inside.next = frame.lastHeld;
            frame.lastHeld = i;
            i = next;
        }
        frame.heldLive += closed.heldLive;
        frame.liveRuns += closed.liveRuns;
        return true;
    }
    const std::size_t size = m_spent - closed.spentBefore;
    // Nothing inside a table smaller than that can go either.
    if (size < m_heldBytes)
        return true;
    if (!lua_checkstack(m_L, 4))
        return fail("refused: no room to read the chunk");
    const int index = static_cast<int>(m_held.size());
    m_valueHeld = true;
    m_held.push_back(Held{.size = size,
                          .parent = -1,
                          .level = level,
                          .next = frame.lastHeld,
                          .liveInside = closed.heldLive,
                          .inList = inList,
                          .liveRuns = closed.liveRuns,
                          .trimmed = closed.trimmed,
                          .firstInside = closed.heldSince});
    for (int i = closed.lastHeld; i >= 0; i = m_held[static_cast<std::size_t>(i)].next)
        m_held[static_cast<std::size_t>(i)].parent = index;
    frame.lastHeld = index;
    ++frame.heldLive;
    if (mayGoWhole(m_held.back()))
        m_largest.push({size, -index});
    lua_pushvalue(m_L, frame.table);
    setPlace(index, Part::Holder);
    if (inList)
        lua_pushnumber(m_L, frame.listed + 1);
    else
        lua_pushvalue(m_L, -2);
    setPlace(index, Part::Key);
    lua_pushvalue(m_L, -1);
    setPlace(index, Part::Value);
    return true;
}

// The value read at index goes: the marker takes its place, and the tables holding it, read
// or being read, hold that much less.
bool LiteralMemory::dropHeld(int index)
{
    if (!lua_checkstack(m_L, 8))
        return fail("refused: no room to read the chunk");
    const bool run = m_held[static_cast<std::size_t>(index)].run;
    if (run) {
        takeOutRun(index);
    } else {
        putMarkerInPlace(index);
        // The runs it held go with it.
        for (int i = m_held[static_cast<std::size_t>(index)].firstInside; i < index; ++i)
            forget(i);
    }
    forget(index);
    const Held& dropped = m_held[static_cast<std::size_t>(index)];
    const std::size_t size = dropped.size;
    int level = dropped.level;
    // Whether the value below stopped being one that may go.
    bool wentOut = true;
    for (int up = dropped.parent; up >= 0;) {
        Held& holder = m_held[static_cast<std::size_t>(up)];
        holder.size -= size;
        const bool live = holder.size >= m_heldBytes;
        if (up == dropped.parent && run) {
            --holder.liveRuns;
            holder.trimmed = true;
        }
        if (wentOut && --holder.liveInside >= 0 && live && mayGoWhole(holder))
            m_largest.push({holder.size, -up});
        // It held the value dropped, so it held enough before.
        wentOut = !live;
        level = holder.level;
        up = holder.parent;
    }
    if (dropped.parent < 0 && run) {
        --m_frames[static_cast<std::size_t>(level)].liveRuns;
        m_frames[static_cast<std::size_t>(level)].trimmed = true;
    }
    if (wentOut)
        --m_frames[static_cast<std::size_t>(level)].heldLive;
    m_spent -= size;
    // The tables opened since, and the fields begun since, were counted from a count that
    // held it (a field whose key held it gathers no run: see deliver).
    for (std::size_t inner = static_cast<std::size_t>(level); inner < m_frames.size(); ++inner) {
        Frame& frame = m_frames[inner];
        if (inner > static_cast<std::size_t>(level))
            frame.spentBefore -= size;
        frame.fieldStart -= std::min(frame.fieldStart, size);
    }
    return true;
}

// The value just read, on top of the stack (under its key when keyed), joins the run its
// frame gathers, with what it frees (entry: its entry in the hash): once the table held a
// 1024th of the bound before it, so that a record's first fields stay whatever comes after
// them. A run is closed, to go as one, when a value comes after it has reached that share,
// so the last value read stays with the table until it is closed.
bool LiteralMemory::gather(bool inList, std::size_t entry)
{
    Frame& frame = m_frames.back();
    const std::size_t frees = m_spent - std::min(m_spent, frame.fieldStart) + entry;
    if (m_frames.size() < 2 || (inList && frees == 0) ||
        frame.fieldStart - std::min(frame.fieldStart, frame.spentBefore) < m_heldBytes)
        return true;
    if (!lua_checkstack(m_L, 4))
        return fail("refused: no room to read the chunk");
    if (frame.openRun >= 0 && m_held[static_cast<std::size_t>(frame.openRun)].size >= m_heldBytes)
        closeRun(m_frames.size() - 1);
    if (frame.openRun < 0) {
        frame.openRun = static_cast<int>(m_held.size());
        m_held.push_back(Held{.size = 0,
                              .parent = -1,
                              .level = static_cast<int>(m_frames.size()) - 1,
                              .next = -1,
                              .liveInside = 0,
                              .inList = false,
                              .run = true});
        lua_pushvalue(m_L, frame.table);
        setPlace(frame.openRun, Part::Holder);
        lua_newtable(m_L);
        setPlace(frame.openRun, Part::Members);
    }
    Held& run = m_held[static_cast<std::size_t>(frame.openRun)];
    run.size += frees;
    const int member = run.members++;
    pushPlace(frame.openRun, Part::Members);
    if (inList)
        lua_pushnumber(m_L, frame.listed);
    else
        lua_pushvalue(m_L, -3);
    lua_rawseti(m_L, -2, slotOf(member, MemberPart::Key));
    lua_pushvalue(m_L, -2);
    lua_rawseti(m_L, -2, slotOf(member, MemberPart::Value));
    lua_pushboolean(m_L, inList);
    lua_rawseti(m_L, -2, slotOf(member, MemberPart::InList));
    lua_pop(m_L, 1);
    return true;
}

// The run the frame at level gathers may go from now on.
void LiteralMemory::closeRun(std::size_t level)
{
    Frame& frame = m_frames[level];
    const int index = frame.openRun;
    Held& run = m_held[static_cast<std::size_t>(index)];
    run.level = static_cast<int>(level);
    run.next = frame.lastHeld;
    frame.lastHeld = index;
    ++frame.heldLive;
    ++frame.liveRuns;
    m_runs.push_back(index);
    frame.openRun = -1;
}

// As the table at level closes, the run it gathers is closed when it frees enough, else let
// go: its values stay with the table.
void LiteralMemory::settleRun(std::size_t level)
{
    const int run = m_frames[level].openRun;
    if (run < 0)
        return;
    if (m_held[static_cast<std::size_t>(run)].size >= m_heldBytes) {
        closeRun(level);
    } else {
        forget(run);
        m_frames[level].openRun = -1;
    }
}

// The run being gathered at level, when it frees enough to go; -1 when not.
int LiteralMemory::ripeRun(std::size_t level) const
{
    const int run = m_frames[level].openRun;
    return run >= 0 && m_held[static_cast<std::size_t>(run)].size >= m_heldBytes ? run : -1;
}

// The run to go next: the last closed, else the innermost ripe one being gathered; -1 when
// none.
int LiteralMemory::latestRun()
{
    while (!m_runs.empty() && m_held[static_cast<std::size_t>(m_runs.back())].gone)
        m_runs.pop_back();
    if (!m_runs.empty())
        return m_runs.back();
    for (std::size_t level = m_frames.size() - 1; level >= 1; --level) {
        if (const int run = ripeRun(level); run >= 0) {
            closeRun(level);
            return run;
        }
    }
    return -1;
}

// The values of the run at index leave their table: each of a list's takes the marker (the
// list keeps its length), the first under a key takes the marker that says the fields after
// it went too, and the others are taken out. A value since put out of its place (a key given
// twice) is left where it is.
void LiteralMemory::takeOutRun(int index)
{
    const Held& run = m_held[static_cast<std::size_t>(index)];
    const Frame* open = run.parent < 0 ? &m_frames[static_cast<std::size_t>(run.level)] : nullptr;
    pushPlace(index, Part::Holder);
    pushPlace(index, Part::Members);
    const int table = lua_gettop(m_L) - 1;
    const int members = table + 1;
    // Values of its list not stored yet wait on the stack above its table, while it is read.
    if (open != nullptr && !lua_rawequal(m_L, table, open->table))
        open = nullptr;
    bool marked = false;
    for (int i = 0; i < run.members; ++i) {
        lua_rawgeti(m_L, members, slotOf(i, MemberPart::Key));
        lua_rawgeti(m_L, members, slotOf(i, MemberPart::Value));
        lua_rawgeti(m_L, members, slotOf(i, MemberPart::InList));
        const bool inList = lua_toboolean(m_L, -1) != 0;
        lua_pop(m_L, 1);
        if (inList) {
            void* const marker = const_cast<void*>(leftOutMarker(LeftOut::TooLarge));
            const int position = static_cast<int>(lua_tonumber(m_L, -2));
            if (open != nullptr && markWaiting(*open, position, marker)) {
                lua_pop(m_L, 2);
                continue;
            }
            lua_rawgeti(m_L, table, position);
            if (lua_rawequal(m_L, -1, -2)) {
                lua_pushlightuserdata(m_L, marker);
                lua_rawseti(m_L, table, position);
            }
            lua_pop(m_L, 3);
            continue;
        }
        lua_pushvalue(m_L, -2);
        lua_rawget(m_L, table);
        const bool there = lua_rawequal(m_L, -1, -2);
        lua_pop(m_L, 2);
        if (there) {
            if (marked)
                lua_pushnil(m_L);
            else
                lua_pushlightuserdata(m_L,
                                      const_cast<void*>(leftOutMarker(LeftOut::TooLargeWithFieldsAfter)));
            marked = true;
            lua_rawset(m_L, table);
        } else {
            lua_pop(m_L, 1);
        }
    }
    lua_pop(m_L, 2);
}

// Where the value read at index stands, the marker: in its table, or on the stack when it
// is one of a list's values not stored yet. A value since put out of its place (a key given
// twice) is left where it is: it is held only by its place, which is let go.
void LiteralMemory::putMarkerInPlace(int index)
{
    const Held& held = m_held[static_cast<std::size_t>(index)];
    void* const marker = const_cast<void*>(leftOutMarker(LeftOut::TooLarge));
    pushPlace(index, Part::Holder);
    pushPlace(index, Part::Key);
    pushPlace(index, Part::Value);
    if (held.inList && held.parent < 0) {
        const Frame& frame = m_frames[static_cast<std::size_t>(held.level)];
        if (lua_rawequal(m_L, -3, frame.table) &&
            markWaiting(frame, static_cast<int>(lua_tonumber(m_L, -2)), marker)) {
            lua_pop(m_L, 3);
            return;
        }
    }
    lua_pushvalue(m_L, -2);
    lua_rawget(m_L, -4);
    const bool there = lua_rawequal(m_L, -1, -2);
    lua_pop(m_L, 2);
    if (there) {
        lua_pushlightuserdata(m_L, marker);
        lua_rawset(m_L, -3);
        lua_pop(m_L, 1);
    } else {
        lua_pop(m_L, 2);
    }
}

// Whether the value at position of the frame's list waits on the stack, not stored yet (see
// Frame::waitingSlot); the marker then takes its slot when the value on top of the stack is
// still there.
bool LiteralMemory::markWaiting(const Frame& frame, int position, void* marker)
{
    if (position <= frame.stored())
        return false;
    const int slot = frame.waitingSlot(position);
    if (slot <= frame.waitingSlot(frame.listed) && lua_rawequal(m_L, slot, -1)) {
        lua_pushlightuserdata(m_L, marker);
        lua_replace(m_L, slot);
    }
    return true;
}

void LiteralMemory::pushPlace(int index, Part part)
{
    lua_rawgeti(m_L, m_heldPlaces, slotOf(index, part));
}

void LiteralMemory::setPlace(int index, Part part)
{
    lua_rawseti(m_L, m_heldPlaces, slotOf(index, part));
}

// A value remembered that can no longer go: its place is let go.
void LiteralMemory::forget(int index)
{
    Held& held = m_held[static_cast<std::size_t>(index)];
    if (held.gone)
        return;
    held.gone = true;
    for (const Part part : {Part::Holder, Part::Key, Part::Value}) {
        lua_pushnil(m_L);
        setPlace(index, part);
    }
}

bool LiteralMemory::metBefore(std::string_view text)
{
    if (text.size() > kRememberedBytes)
        return false;
    if (m_remembered.empty())
        m_remembered.resize(kRememberedStrings);
    std::string& slot = m_remembered[std::hash<std::string_view>()(text) % kRememberedStrings];
    if (slot == text)
        return true;
    slot.assign(text);
    return false;
}

} // namespace Ovra::literal
