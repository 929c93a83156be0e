// The names animation steps are read by, and the one-pass read of a step table.
#include "modifiers/StepFields.h"

#include "lua/LuaConvert.h"
#include "scene/GameNode.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace Ovra {

namespace {

// In StepKey order.
constexpr const char* kKeys[] = {
    "x",
    "y",
    "dX|dx",
    "dY|dy",
    "path",
    "closed",
    "pathStart|pathstart",
    "pathEnd|pathend",
    "smooth",
    "sharp",
    "pathLoops|pathloops",
    "remove",
    "obsolete",
    "visible",
    "play|sound",
    "loop",
    "volume",
    "pan",
    "pitch",
    "wait",
    "target",
    "particle",
    "section",
    "ex",
    "ey",
    "looped",
    "interval",
    "emitter",
    "newChild|newchild",
    "call",
    "command",
    "delay",
    "follow",
    "offset",
    "style",
    "duration",
    "client|sprite",
    "alpha",
    "color",
    "rotation",
    "dRotation|drotation",
    "scale",
    "scaleX|scalex",
    "scaleY|scaley",
    "rScale|rscale",
    "rScaleX|rScalex|rscaleX|rscalex",
    "rScaleY|rScaley|rscaleY|rscaley",
    "skew",
    "skewX|skewx",
    "skewY|skewy",
    "frame",
    "startFrame|startframe",
    "endFrame|endframe",
    "frameTime|frametime",
    "loops|loop",
    "direction",
    "type",
    "blink",
    "blinkColor",
    "wave",
    "startAlpha|startalpha",
    "endAlpha|endalpha",
    "fadeIn|fadein",
    "fadeOut|fadeout",
    "fadedIn|fadedin",
    "fadedOut|fadedout",
    "loops",
    "startColor|startcolor",
    "endColor|endcolor",
    "amplitudeStart",
    "amplitudeEnd",
    "angleStart",
    "angleEnd",
    "amplitudeDuration",
    "angleDuration",
};
// Only the counts are compared, so a name added in one list and forgotten in the other stops the
// build, while two swapped lines still compile and make each key read the other's name.
static_assert(std::size(kKeys) == static_cast<size_t>(StepKey::Count));

// The longest keys, such as "rScaleX|rScalex|rscaleX|rscalex", are tried whole and then as four
// names, which makes five. A key with a fourth bar needs this raised, since the constructor fills
// keyNames by count alone.
constexpr int kMaxNamesPerKey = 5;

// Every distinct name (a key with bars is a name of its own as well) and, by key, its names
// in the order they are tried.
struct NameTable
{
    // A name's position here is its id, and the bit masks, the slots and the Lua id table all use
    // that id. Names are only appended, so an id holds once given.
    std::vector<std::string> names;
    std::array<std::array<std::uint8_t, kMaxNamesPerKey>, static_cast<size_t>(StepKey::Count)> keyNames{};
    std::array<std::uint8_t, static_cast<size_t>(StepKey::Count)> keyNameCount{};
    // By key, a bit per name: what a table lacks is ruled out in one test.
    std::array<StepFields::NameBits, static_cast<size_t>(StepKey::Count)> keyBits{};

    NameTable()
    {
        for (size_t key = 0; key < std::size(kKeys); ++key) {
            const std::string whole = kKeys[key];
            std::vector<std::string> tried;
            // The whole key goes in first because slotOf tries the names in this order.
            tried.push_back(whole);
            if (whole.find('|') != std::string::npos) {
                for (size_t start = 0;;) {
                    const size_t bar = whole.find('|', start);
                    // For "dX|dx" the first round has start 0 and bar 2 and gives "dX". The second
                    // has start 3 and no bar, so the length runs past the end and substr clips it
                    // to "dx".
                    tried.push_back(whole.substr(start, bar - start));
                    if (bar == std::string::npos)
                        break;
                    start = bar + 1;
                }
            }
            for (const std::string& name : tried) {
                // A name shared by keys gets one id: "loop" is a key of its own and also the
                // second choice of "loops|loop", and a single stored value serves both.
                const size_t id = idOf(name);
                keyNames[key][keyNameCount[key]++] = static_cast<std::uint8_t>(id);
                // Id 70, for example, sets bit 6 of word 1.
                keyBits[key][id / 64] |= std::uint64_t{1} << (id % 64);
            }
        }
        // The bits and slots of the fields hold this many names.
        if (names.size() > StepFields::MaxNames)
            std::abort();
    }

    // Returns the id of a known name or appends a new one. The linear search runs only while the
    // table is built.
    size_t idOf(const std::string& name)
    {
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name)
                return i;
        }
        names.push_back(name);
        return names.size() - 1;
    }
};

// Made before main, so reading it takes no guard.
const NameTable s_nameTable;

const NameTable& nameTable()
{
    return s_nameTable;
}

// The registry entry of each state's table from name to name id.
char s_namesKey;

// Pushes the state's table from each name to its id, made on first use.
void pushNameIds(lua_State* L)
{
    // The address of s_namesKey is the registry key, so it can't clash with a string key or
    // another variable's address; the char's value is not used.
    lua_pushlightuserdata(L, &s_namesKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    const std::vector<std::string>& names = nameTable().names;
    lua_createtable(L, 0, static_cast<int>(names.size()));
    for (size_t id = 0; id < names.size(); ++id) {
        lua_pushlstring(L, names[id].data(), names[id].size());
        lua_pushinteger(L, static_cast<lua_Integer>(id));
        lua_rawset(L, -3);
    }
    lua_pushlightuserdata(L, &s_namesKey);
    // The copy is consumed by the store below, which leaves one table on top, just as the early
    // return does.
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

} // namespace

// Leaves m_L null when there is nothing to read, and every later read then reports absence.
// Otherwise the stack holds the table at m_base + 1 with the found values above it.
StepFields::StepFields(const LuaVar& table)
{
    if (!table.isTable())
        return;
    m_state = table.getState();
    m_L = table.luaStateOf();
    if (!m_L)
        return;
    // The table, the name ids and one value per name, plus what a traversal needs.
    if (!lua_checkstack(m_L, static_cast<int>(nameTable().names.size()) + 8)) {
        // m_base is not set yet, so the destructor must not run lua_settop with it: a height of 0
        // would drop the caller's whole stack.
        m_L = nullptr;
        return;
    }
    // Taken before the table is pushed, so that going back to this height removes the table as
    // well.
    m_base = lua_gettop(m_L);
    table.pushOnto(m_L);
    m_table = m_base + 1;
    // lua_getmetatable pushes nothing when there is no metatable, which is why only the other
    // branch pops.
    m_plain = !lua_getmetatable(m_L, m_table);
    if (m_plain) {
        collectRaw(m_L);
    } else {
        lua_pop(m_L, 1);
        collectIndexed(table);
    }
}

StepFields::~StepFields()
{
    if (m_L)
        lua_settop(m_L, m_base);
}

// Walks the table once and looks each string key up among the name ids, so the cost follows the
// table's size and not the number of names.
void StepFields::collectRaw(lua_State* L)
{
    pushNameIds(L);
    const int ids = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, m_table) != 0) {
        // Key and value on top; each value found goes below them, where it stays.
        if (lua_type(L, -2) == LUA_TSTRING) {
            // The lookup consumes its key, and lua_next still needs the original, so a copy is
            // used.
            lua_pushvalue(L, -2);
            lua_rawget(L, ids);
            if (lua_type(L, -1) == LUA_TNUMBER) {
                const auto id = static_cast<size_t>(lua_tointeger(L, -1));
                lua_pop(L, 1);
                lua_pushvalue(L, -1);
                // Turns key, value, value into value, key, value. For the first match the kept
                // value lands at m_base + 3, above the table and the ids, and the top is m_base +
                // 5, hence the slot of top minus 2.
                lua_insert(L, -3);
                note(id, lua_gettop(L) - 2);
            } else {
                lua_pop(L, 1);
            }
        }
        // Drops the value and leaves the key for the next lua_next.
        lua_pop(L, 1);
    }
}

// Asks for every name, since a traversal would not show what __index supplies. Each name is asked
// for once, and the named reads afterwards use the answers kept here.
void StepFields::collectIndexed(const LuaVar& table)
{
    const std::vector<std::string>& names = nameTable().names;
    for (size_t id = 0; id < names.size(); ++id) {
        const LuaVar value = table[names[id].c_str()];
        if (value.isNil())
            continue;
        value.pushOnto(m_L);
        note(id, lua_gettop(m_L));
    }
}

void StepFields::note(size_t id, int slot)
{
    // An offset of 0 stands for absent. It can't be a real one because the table itself takes
    // offset 1, and the largest, MaxNames + 2, still fits a byte.
    m_slots[id] = static_cast<std::uint8_t>(slot - m_base);
    m_present[id / 64] |= std::uint64_t{1} << (id % 64);
    m_found = true;
}

int StepFields::slotOf(StepKey key) const
{
    const NameTable& table = nameTable();
    const auto k = static_cast<size_t>(key);
    // Covers the three words of NameBits one by one, so a wider NameBits needs another term here.
    if (((m_present[0] & table.keyBits[k][0]) | (m_present[1] & table.keyBits[k][1]) |
         (m_present[2] & table.keyBits[k][2])) == 0)
        return 0;
    // The first name present decides, whatever its type: with dX = 'far' and dx = 3 the slot is
    // that of dX, and a number read then fails instead of going on to dx.
    for (int i = 0; i < table.keyNameCount[k]; ++i) {
        if (const int offset = m_slots[table.keyNames[k][i]])
            return m_base + offset;
    }
    return 0;
}

int StepFields::type(StepKey key) const
{
    const int slot = slotOf(key);
    return slot ? lua_type(m_L, slot) : LUA_TNIL;
}

bool StepFields::isTrue(StepKey key) const
{
    const int slot = slotOf(key);
    // In Lua 0 and the empty string are true, so sharp = 1 and sharp = 0 both count as set.
    return slot && lua_toboolean(m_L, slot) != 0;
}

bool StepFields::readFloat(StepKey key, float& out) const
{
    const int slot = slotOf(key);
    // lua_type is asked because lua_isnumber would also accept a string such as '12'.
    if (!slot || lua_type(m_L, slot) != LUA_TNUMBER)
        return false;
    out = static_cast<float>(lua_tonumber(m_L, slot));
    return true;
}

bool StepFields::readInt(StepKey key, int& out) const
{
    const int slot = slotOf(key);
    if (!slot || lua_type(m_L, slot) != LUA_TNUMBER)
        return false;
    out = LuaConvert<int>::fromStack(m_state, m_L, slot);
    return true;
}

bool StepFields::readBool(StepKey key, bool& out) const
{
    const int slot = slotOf(key);
    if (!slot || lua_type(m_L, slot) != LUA_TBOOLEAN)
        return false;
    out = lua_toboolean(m_L, slot) != 0;
    return true;
}

bool StepFields::readString(StepKey key, utf8string& out) const
{
    const int slot = slotOf(key);
    if (!slot || lua_type(m_L, slot) != LUA_TSTRING)
        return false;
    size_t length = 0;
    const char* bytes = lua_tolstring(m_L, slot, &length);
    out = utf8string(bytes, length);
    return true;
}

std::string_view StepFields::text(StepKey key) const
{
    const int slot = slotOf(key);
    if (!slot || lua_type(m_L, slot) != LUA_TSTRING)
        return {};
    size_t length = 0;
    // The view points into Lua's own string, which can't be collected while its value stays in the
    // slot.
    const char* bytes = lua_tolstring(m_L, slot, &length);
    return {bytes, length};
}

LuaVar StepFields::value(StepKey key) const
{
    const int slot = slotOf(key);
    if (!slot)
        return LuaVar(m_state);
    lua_pushvalue(m_L, slot);
    return LuaVar(m_state, lua_gettop(m_L));
}

GameNode* StepFields::node(StepKey key) const
{
    // Other types, nil included, stop here before a handle is made.
    if (type(key) != LUA_TTABLE && type(key) != LUA_TLIGHTUSERDATA)
        return nullptr;
    return dynamic_cast<GameNode*>(value(key).toCppObject());
}

// Adds one value to the stack, nil if there is no element, which the caller takes off. Needs m_L
// set; valueAt, readFloatAt and readIntAt test it first.
void StepFields::pushAt(int index) const
{
    if (m_plain) {
        lua_rawgeti(m_L, m_table, index);
        return;
    }
    lua_pushvalue(m_L, m_table);
    LuaVar(m_state, lua_gettop(m_L)).getAt(index).pushOnto(m_L);
}

LuaVar StepFields::valueAt(int index) const
{
    if (!m_L)
        return LuaVar(m_state);
    pushAt(index);
    return LuaVar(m_state, lua_gettop(m_L));
}

bool StepFields::readFloatAt(int index, float& out) const
{
    if (!m_L)
        return false;
    pushAt(index);
    const bool found = lua_type(m_L, -1) == LUA_TNUMBER;
    if (found)
        out = static_cast<float>(lua_tonumber(m_L, -1));
    // Popped whether or not it was a number, so reads by position don't use up the reserved stack.
    lua_pop(m_L, 1);
    return found;
}

bool StepFields::readIntAt(int index, int& out) const
{
    if (!m_L)
        return false;
    pushAt(index);
    const bool found = lua_type(m_L, -1) == LUA_TNUMBER;
    if (found)
        out = LuaConvert<int>::fromStack(m_state, m_L, -1);
    lua_pop(m_L, 1);
    return found;
}

} // namespace Ovra
