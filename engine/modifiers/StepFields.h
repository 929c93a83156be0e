// StepFields: the values an animation-step table (or one of its sub-tables) holds under the
// names steps are read by, found in one pass over the table. The names are interned once per
// Lua state, so reading a step makes no string for any of the dozens of names it may hold.
#pragma once

#include "lua/LuaIndexing.h"
#include "lua/LuaVar.h"

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Ovra {

class GameNode;

// What a step is read by. A key with bars ("dX|dx") is tried whole first, then each of its
// names left to right, as LuaVar::getFirstOf does; the first one present counts.
enum class StepKey : std::uint8_t
{
    // Read by the node.
    X,
    Y,
    DX,
    DY,
    Path,
    Closed,
    PathStart,
    PathEnd,
    Smooth,
    Sharp,
    PathLoops,
    Remove,
    Obsolete,
    Visible,
    Play,
    Loop,
    Volume,
    Pan,
    Pitch,
    Wait,
    Target,
    Particle,
    Section,
    Ex,
    Ey,
    Looped,
    Interval,
    Emitter,
    NewChild,
    Call,
    Command,
    Delay,
    Follow,
    Offset,
    Style,
    Duration,
    Client,
    // Read by the sprite.
    Alpha,
    Color,
    Rotation,
    DRotation,
    Scale,
    ScaleX,
    ScaleY,
    RScale,
    RScaleX,
    RScaleY,
    Skew,
    SkewX,
    SkewY,
    Frame,
    StartFrame,
    EndFrame,
    FrameTime,
    FrameLoops,
    Direction,
    Type,
    Blink,
    BlinkColor,
    Wave,
    // Read from the "blink", "blinkColor" and "wave" tables.
    StartAlpha,
    EndAlpha,
    FadeIn,
    FadeOut,
    FadedIn,
    FadedOut,
    Loops,
    StartColor,
    EndColor,
    AmplitudeStart,
    AmplitudeEnd,
    AngleStart,
    AngleEnd,
    AmplitudeDuration,
    AngleDuration,
    Count
};

// A step's time repeated times times, kept within int.
inline int scaledStepTime(std::int64_t ms, int times)
{
    return LuaIndexing::truncateToInt(static_cast<double>(ms) * times);
}

class StepFields
{
public:
    // Finds the table's values; anything but a table holds none. A table with a metatable
    // is read name by name through ordinary indexing, so __index is honoured as the typed
    // readers honour it. The values stay on the Lua stack until the fields go: fields of a
    // sub-table are made and dropped while the outer ones live.
    explicit StepFields(const LuaVar& table);
    ~StepFields();
    StepFields(const StepFields&) = delete;
    StepFields& operator=(const StepFields&) = delete;

    // A bit per name.
    using NameBits = std::array<std::uint64_t, 3>;
    static constexpr size_t MaxNames = 3 * 64;

    // Whether no value was found (a table holding none of the names finds nothing).
    bool empty() const { return !m_found; }
    // The Lua type of the key's value, LUA_TNIL when absent.
    int type(StepKey key) const;
    bool has(StepKey key) const { return slotOf(key) != 0; }
    // Lua truth: present and neither nil nor false.
    bool isTrue(StepKey key) const;
    // The typed reads: a value of another Lua type counts as absent (a numeric string is no
    // number), and then out keeps its value. Integers are truncated toward zero.
    bool readFloat(StepKey key, float& out) const;
    bool readInt(StepKey key, int& out) const;
    bool readBool(StepKey key, bool& out) const;
    bool readString(StepKey key, utf8string& out) const;
    // The text of a string value, valid while the fields live; empty for anything else.
    std::string_view text(StepKey key) const;
    // A handle on the value (nil when absent), for tables and functions kept by modifiers.
    LuaVar value(StepKey key) const;
    // The node a value carries (a node's table), null for anything else.
    GameNode* node(StepKey key) const;

    // Array elements of the table itself, numbers only, as the sub-tables give them by position.
    bool readFloatAt(int index, float& out) const;
    bool readIntAt(int index, int& out) const;
    // A handle on the element at the position (nil when there is none).
    LuaVar valueAt(int index) const;
    // The named key, else the element at the position.
    bool readFloat(StepKey key, int index, float& out) const
    {
        return readFloat(key, out) || readFloatAt(index, out);
    }
    bool readInt(StepKey key, int index, int& out) const
    {
        return readInt(key, out) || readIntAt(index, out);
    }

private:
    // The stack slot of the key's value, 0 when absent.
    int slotOf(StepKey key) const;
    // The value of name id sits in the slot.
    void note(size_t id, int slot);
    void collectRaw(lua_State* L);
    void collectIndexed(const LuaVar& table);
    // The element at the position on top of the stack.
    void pushAt(int index) const;

    LuaState* m_state = nullptr;
    lua_State* m_L = nullptr;
    int m_base = 0;
    int m_table = 0;
    bool m_found = false;
    bool m_plain = true;
    // By name (a key with bars has several): whether the table holds it, and the stack slot
    // of its value above the base.
    NameBits m_present = {};
    std::uint8_t m_slots[MaxNames] = {};
};

} // namespace Ovra
