// The text measure: what the chunk the saver makes for a value would hold, counted without
// making it, so that what the reader would refuse is never made into text.
#include "files/SavedTables.h"

#include "files/SavedFields.h"
#include "files/SavedTablesInternal.h"
#include "lua/data/LiteralChunk.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Ovra {

namespace {

// The layout of data/engine/serialize.lua, the one writer of saved tables, in bytes: known here
// alone on this side, and held to the writer's output, entry by entry, by the test
// TheMeasureCountsWhatTheSaverWrites.

// A key written as a name, "name = ", and any other, "[key] = ".
constexpr std::size_t kAfterNameKey = 3;
constexpr std::size_t kAroundOtherKey = 5;
// A table's "{" and "}", and a hole in a list, "nil".
constexpr std::size_t kBraces = 2;
constexpr std::size_t kHole = 3;
// Entries of a table not laid out: ", " between each two.
constexpr std::size_t kBetweenEntries = 2;
// Laid out, each entry stands on a line of its own, indented one level deeper than its table,
// with a comma after it; the closing brace on a line of its own, at its table's indent.
constexpr std::size_t kIndentPerLevel = 4;
std::size_t laidOutEntryBytes(int depth)
{
    return 1 + kIndentPerLevel * (static_cast<std::size_t>(depth) + 1) + 1;
}
std::size_t laidOutCloseBytes(int depth)
{
    return 1 + kIndentPerLevel * static_cast<std::size_t>(depth);
}
// What "globalName = " before the table and the line break after it add to the chunk.
constexpr std::size_t kAroundTable = 4;

std::size_t savedNumberBytes(double number)
{
    if (std::isnan(number))
        return 3; // 0/0
    if (std::isinf(number))
        return number > 0 ? 5 : 6; // 1e999, -1e999
    // A whole number this small is written as its digits: counted without formatting it, which
    // costs more than the rest of the measure.
    if (number == std::floor(number) && std::fabs(number) < 1e15) {
        std::size_t bytes = std::signbit(number) ? 2 : 1;
        for (auto rest = static_cast<std::uint64_t>(std::fabs(number)); rest >= 10; rest /= 10)
            ++bytes;
        return bytes;
    }
    char text[40];
    return static_cast<std::size_t>(std::snprintf(text, sizeof text, "%.17g", number));
}

// Quoted: printable ASCII as it is, quotes and backslashes escaped, other bytes as \ddd.
std::size_t savedStringBytes(const char* text, std::size_t length)
{
    std::size_t bytes = 2;
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        bytes += c == '"' || c == '\\' ? 2 : c < 0x20 || c >= 0x7F ? 4 : 1;
    }
    return bytes;
}

bool isSavedName(const char* text, std::size_t length)
{
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (length == 0 || !letter(text[0]))
        return false;
    for (std::size_t i = 1; i < length; ++i)
        if (!letter(text[i]) && !(text[i] >= '0' && text[i] <= '9'))
            return false;
    return !isReservedWord(std::string_view(text, length));
}

std::size_t savedBooleanBytes(bool value)
{
    return value ? 4 : 5; // true, false
}

std::size_t savedStringKeyBytes(const char* text, std::size_t length)
{
    return isSavedName(text, length) ? length + kAfterNameKey : savedStringBytes(text, length) + kAroundOtherKey;
}

// The nils the saver writes in a table beyond one for each of its entries (holesAllowed).
constexpr std::size_t kSavedHolesAllowed = 8;

// Far deeper than any reader takes; it only keeps the walk's own stack bounded.
constexpr int kMaxMeasuredDepth = 1000;

// Walks a value as the saver would write it, each table once per layout level it is met at
// (what a table costs depends on its depth only while it is laid out), adding up what the
// text would hold and stopping once that is past the limit.
class SavedTextMeasure
{
public:
    SavedTextMeasure(lua_State* L, int layoutDepth, std::size_t limit)
        : m_L(L), m_layoutDepth(std::max(layoutDepth, 0)), m_cap(limit + 1)
    {}

    // The value at the top of the stack, met at depth; levels receives how many tables deep
    // it nests.
    std::size_t measureTop(int depth, int& levels)
    {
        levels = 0;
        switch (lua_type(m_L, -1)) {
        case LUA_TNUMBER:
            return savedNumberBytes(lua_tonumber(m_L, -1));
        case LUA_TBOOLEAN:
            return savedBooleanBytes(lua_toboolean(m_L, -1));
        case LUA_TSTRING: {
            std::size_t length = 0;
            const char* text = lua_tolstring(m_L, -1, &length);
            return savedStringBytes(text, length);
        }
        case LUA_TTABLE:
            return measureTable(depth, levels);
        case LUA_TLIGHTUSERDATA:
            if (const char* reason = leftOutReason(lua_touserdata(m_L, -1)))
                return fail(reason);
            [[fallthrough]];
        default:
            return fail(std::string("holds a ") + lua_typename(m_L, lua_type(m_L, -1)));
        }
    }

    bool failed() const { return m_failed; }
    bool shares() const { return m_shares; }
    std::size_t looseNumberKeys() const { return m_looseNumberKeys; }
    std::size_t tablesWalked() const { return m_tablesWalked; }
    const std::string& why() const { return m_why; }

private:
    struct Place
    {
        const void* table;
        int depth;
        bool operator==(const Place& other) const { return table == other.table && depth == other.depth; }
    };
    struct PlaceHash
    {
        std::size_t operator()(const Place& place) const
        {
            return std::hash<const void*>()(place.table) ^
                   (static_cast<std::size_t>(place.depth) * 0x9E3779B9u);
        }
    };
    struct Measured
    {
        std::size_t bytes;
        int levels;
        std::size_t looseNumberKeys; // of it and the tables inside it
    };

    std::size_t fail(const std::string& why)
    {
        if (!m_failed)
            m_why = why;
        m_failed = true;
        return 0;
    }
    std::size_t add(std::size_t a, std::size_t b) const { return std::min(a + b, m_cap); }

    std::size_t measureTable(int depth, int& levels)
    {
        // An empty table is "{}" wherever it stands, however often: nothing to remember of it.
        if (!lua_checkstack(m_L, 2))
            return fail("is nested too deep");
        lua_pushnil(m_L);
        if (lua_next(m_L, -2) == 0) {
            levels = 1;
            return kBraces;
        }
        lua_pop(m_L, 2);
        const void* identity = lua_topointer(m_L, -1);
        const Place place{identity, std::min(depth, m_layoutDepth)};
        if (const auto known = m_measured.find(place); known != m_measured.end()) {
            m_shares = true;
            levels = known->second.levels;
            m_looseNumberKeys += known->second.looseNumberKeys;
            return known->second.bytes;
        }
        if (m_open.count(identity) != 0)
            return fail("holds itself");
        if (depth >= kMaxMeasuredDepth || !lua_checkstack(m_L, 3))
            return fail("is nested too deep");
        if (!m_seen.insert(identity).second)
            m_shares = true;
        m_open.insert(identity);
        ++m_tablesWalked;
        const std::size_t looseBefore = m_looseNumberKeys;
        const int table = lua_gettop(m_L);
        std::size_t bytes = kBraces;
        std::size_t count = 0;
        int below = 0;
        std::vector<double> numberKeys;
        lua_pushnil(m_L);
        while (lua_next(m_L, table) != 0) {
            ++count;
            std::size_t length = 0;
            switch (lua_type(m_L, -2)) {
            case LUA_TNUMBER:
                // Keyed or not, known once every number key is seen.
                numberKeys.push_back(lua_tonumber(m_L, -2));
                break;
            case LUA_TSTRING: {
                // lua_tolstring on a string key leaves it a string: the walk goes on.
                const char* text = lua_tolstring(m_L, -2, &length);
                bytes = add(bytes, savedStringKeyBytes(text, length));
                break;
            }
            case LUA_TBOOLEAN:
                bytes = add(bytes, savedBooleanBytes(lua_toboolean(m_L, -2)) + kAroundOtherKey);
                break;
            default:
                fail(std::string("holds a key of type ") + lua_typename(m_L, lua_type(m_L, -2)));
                break;
            }
            int inner = 0;
            if (!m_failed)
                bytes = add(bytes, measureTop(depth + 1, inner));
            below = std::max(below, inner);
            lua_pop(m_L, 1);
            if (m_failed || bytes >= m_cap) {
                lua_pop(m_L, 1);
                break;
            }
        }
        m_open.erase(identity);
        if (m_failed)
            return 0;
        // The run 1, 2, 3 ... in the saver's key order goes without keys, a hole in it written
        // as "nil" while the nils stay no more than the entries and kSavedHolesAllowed; other
        // numbers are written as "[n] = ".
        std::sort(numberKeys.begin(), numberKeys.end());
        double nextIndex = 1;
        std::size_t nils = 0;
        for (const double key : numberKeys) {
            if (key >= nextIndex && key == std::floor(key) &&
                key - nextIndex <= static_cast<double>(count + kSavedHolesAllowed - nils)) {
                nils += static_cast<std::size_t>(key - nextIndex);
                nextIndex = key + 1;
            } else {
                bytes = add(bytes, savedNumberBytes(key) + kAroundOtherKey);
                ++m_looseNumberKeys;
            }
        }
        bytes = add(bytes, kHole * nils);
        // Each entry written (a nil too) is laid out as the others.
        const std::size_t written = std::min(count + nils, m_cap);
        if (depth < m_layoutDepth && written > 0)
            bytes = add(bytes, written * laidOutEntryBytes(depth) + laidOutCloseBytes(depth));
        else if (written > 1)
            bytes = add(bytes, kBetweenEntries * (written - 1));
        levels = below + 1;
        m_measured.emplace(place, Measured{bytes, levels, m_looseNumberKeys - looseBefore});
        return bytes;
    }

    lua_State* m_L;
    int m_layoutDepth;
    std::size_t m_cap;
    bool m_failed = false;
    bool m_shares = false;
    std::size_t m_tablesWalked = 0;
    std::size_t m_looseNumberKeys = 0;
    std::string m_why;
    std::unordered_set<const void*> m_open;
    std::unordered_set<const void*> m_seen;
    std::unordered_map<Place, Measured, PlaceHash> m_measured;
};

// Keys of a kind together, in the saver's order of kinds.
int savedKeyRank(const LuaVar& key)
{
    switch (key.type()) {
    case LUA_TNUMBER:
        return 0;
    case LUA_TSTRING:
        return 1;
    case LUA_TBOOLEAN:
        return 2;
    default:
        return 3;
    }
}

} // namespace

bool savedKeyBefore(const LuaVar& a, const LuaVar& b)
{
    const int rankA = savedKeyRank(a);
    const int rankB = savedKeyRank(b);
    if (rankA != rankB)
        return rankA < rankB;
    switch (rankA) {
    case 0:
        return a.toNumber() < b.toNumber();
    case 1:
        return a.toString().bytes() < b.toString().bytes();
    case 2:
        return !a.toBool() && b.toBool();
    default:
        return false;
    }
}

SavedTextSize measureSavedText(const LuaVar& value, int layoutDepth, std::size_t limit, int atDepth)
{
    SavedTextSize size;
    lua_State* L = value.luaStateOf();
    if (L == nullptr) {
        size.writable = false;
        size.why = "has no interpreter";
        return size;
    }
    const int top = lua_gettop(L);
    if (!lua_checkstack(L, 4)) {
        size.writable = false;
        size.why = "is nested too deep";
        return size;
    }
    value.pushOnto(L);
    SavedTextMeasure measure(L, layoutDepth, limit);
    size.bytes = measure.measureTop(std::max(atDepth, 0), size.levels);
    lua_settop(L, top);
    size.writable = !measure.failed();
    size.shares = measure.shares();
    size.why = utf8string(measure.why());
    size.tablesWalked = measure.tablesWalked();
    size.looseNumberKeys = measure.looseNumberKeys();
    return size;
}

bool fitsSavedTable(const LuaVar& table, const char* globalName, int layoutDepth, utf8string* why)
{
    const std::size_t around = savedBytesAroundTable(globalName);
    const SavedTextSize size = measureSavedText(table, layoutDepth, kMaxSavedTableBytes - around);
    utf8string reason;
    if (!size.writable)
        reason = size.why;
    else if (size.bytes + around > kMaxSavedTableBytes)
        reason = "would be larger than a saved table can be read back (" +
                 utf8string(std::to_string(kMaxSavedTableBytes)) + " bytes)";
    else if (size.levels > maxSavedTableLevels())
        reason = "would nest tables deeper than a saved table can be read back (" +
                 utf8string(std::to_string(maxSavedTableLevels())) + " levels)";
    if (why != nullptr)
        *why = reason;
    return reason.empty();
}

int maxSavedTableLevels()
{
    return LiteralChunkLimits().maxDepth;
}

std::size_t savedBytesAroundTable(const char* globalName)
{
    return std::char_traits<char>::length(globalName) + kAroundTable;
}

std::size_t savedEntryBytes(const LuaVar& key, const LuaVar& value, int depth, int layoutDepth)
{
    std::size_t bytes = 0;
    if (key.isString()) {
        const std::string name = key.toString().bytes();
        bytes = savedStringKeyBytes(name.data(), name.size());
    } else if (key.isNumber()) {
        bytes = savedNumberBytes(key.toNumber()) + kAroundOtherKey;
    } else {
        bytes = savedBooleanBytes(key.toBool()) + kAroundOtherKey;
    }
    bytes += measureSavedText(value, layoutDepth, kMaxSavedTableBytes, depth + 1).bytes;
    return bytes + (depth < layoutDepth ? laidOutEntryBytes(depth) : kBetweenEntries);
}

} // namespace Ovra
