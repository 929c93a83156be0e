// Reading saved Lua chunks as data in a sealed interpreter.
#include "lua/DataChunk.h"

#include "lua/LuaInterpreter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Ovra {

namespace {

// What the sandbox may still spend, reached from its allocator and its count hook.
struct Budget
{
    std::size_t used = 0;
    std::size_t cap = 0;
    std::size_t allocated = 0;
    std::size_t allocatedCap = 0;
    int instructions = 0;
    int maxInstructions = 0;
    bool (*stopRequested)() = nullptr;
    bool stopped = false;
};

void* cappedAllocate(void* ud, void* block, size_t oldSize, size_t newSize)
{
    auto* budget = static_cast<Budget*>(ud);
    if (newSize == 0) {
        std::free(block);
        budget->used -= oldSize;
        return nullptr;
    }
    if (newSize > oldSize) {
        const std::size_t growth = newSize - oldSize;
        // Lua raises "not enough memory"; what was freed since does not make room in the
        // run's total, which bounds the time spent filling memory too.
        if (budget->used + growth > budget->cap || budget->allocated + growth > budget->allocatedCap)
            return nullptr;
    }
    void* grown = std::realloc(block, newSize);
    if (grown) {
        budget->used = budget->used - oldSize + newSize;
        if (newSize > oldSize)
            budget->allocated += newSize - oldSize;
    }
    return grown;
}

// How many instructions run between two looks at the budget: often enough that a stop asked
// for is heard at once, seldom enough to cost nothing.
constexpr int kInstructionsPerLook = 1000;

void countInstructions(lua_State* L, lua_Debug*)
{
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    auto* budget = static_cast<Budget*>(ud);
    budget->instructions += std::min(kInstructionsPerLook, budget->maxInstructions);
    if (budget->stopRequested != nullptr && budget->stopRequested()) {
        budget->stopped = true;
        luaL_error(L, "%s", kDataChunkStopped);
    }
    if (budget->instructions >= budget->maxInstructions)
        luaL_error(L, "instruction limit reached");
}

// What runInSandbox needs and leaves: the chunk, and the registry reference of its globals.
struct SandboxRun
{
    std::string_view bytes;
    const char* name;
    int hookEvery;
    int globals;
};

// Compiles and runs the chunk with an empty table as its globals and the count hook set.
int runInSandbox(lua_State* L)
{
    auto* run = static_cast<SandboxRun*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    if (LuaInterpreter::loadSourceText(L, run->bytes.data(), run->bytes.size(), run->name) != 0)
        return lua_error(L);
    // The chunk's globals: an empty table, no library, nothing to reach the machine with.
    lua_newtable(L);
    lua_pushvalue(L, -1);
    run->globals = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_setfenv(L, -2);
    // The count hook keeps the instruction count and asks whether to stop.
    lua_sethook(L, countInstructions, LUA_MASKCOUNT, run->hookEvery);
    lua_call(L, 0, 0);
    lua_sethook(L, nullptr, 0, 0);
    return 0;
}

struct SandboxCloser
{
    void operator()(lua_State* L) const { lua_close(L); }
};

// Copies the plain value at the top of `from` onto `to`; shared tables stay shared, so
// cycles end. Anything that is not plain data becomes nil.
class PlainCopier
{
public:
    PlainCopier(lua_State* from, lua_State* to, int maxDepth, bool markTooDeep)
        : m_from(from), m_to(to), m_maxDepth(maxDepth), m_markTooDeep(markTooDeep)
    {}

    bool copyTop(int depth)
    {
        m_levels = 0;
        m_marked = false;
        switch (lua_type(m_from, -1)) {
        case LUA_TNUMBER:
            lua_pushnumber(m_to, lua_tonumber(m_from, -1));
            return true;
        case LUA_TBOOLEAN:
            lua_pushboolean(m_to, lua_toboolean(m_from, -1));
            return true;
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(m_from, -1, &length);
            lua_pushlstring(m_to, text, length);
            return true;
        }
        case LUA_TTABLE:
            return copyTable(depth);
        default:
            noteLeftOut(lua_typename(m_from, lua_type(m_from, -1)));
            lua_pushnil(m_to);
            return true;
        }
    }

    // "2 values that are no data (a function at t.f, a key of type function in t.g)"; empty
    // when everything was copied.
    std::string leftOut() const
    {
        if (m_leftOut == 0)
            return std::string();
        std::string text = std::to_string(m_leftOut) + (m_leftOut == 1 ? " value" : " values") +
                           " that " + (m_leftOut == 1 ? "is" : "are") + " no data (";
        for (std::size_t i = 0; i < m_leftOutNamed.size(); ++i)
            text += (i == 0 ? "" : ", ") + m_leftOutNamed[i];
        return text + (m_leftOut > m_leftOutNamed.size() ? ", ...)" : ")");
    }

private:
    // A table's copy: how many levels of tables it nests, at what depth it was made, and
    // whether a marker stands in it for what lay too deep there.
    struct Copy
    {
        int ref;
        int levels;
        int depth;
        bool done;
        bool marked;
    };

    bool pushMarker()
    {
        if (!m_markTooDeep)
            return false;
        lua_pushlightuserdata(m_to, const_cast<void*>(tooDeepMarker()));
        m_levels = 0;
        m_marked = true;
        return true;
    }

    bool copyTable(int depth)
    {
        if (depth > m_maxDepth)
            return pushMarker();
        const void* identity = lua_topointer(m_from, -1);
        auto known = m_copies.find(identity);
        if (known != m_copies.end()) {
            const Copy copy = known->second;
            const bool whole = copy.done && !copy.marked;
            // A table shared along several paths is copied once, but how deep it nests counts
            // at each place: where it would go past the depth, only that place is marked, so
            // a reader drops that one value, not every field beside it.
            if (whole && depth + copy.levels - 1 > m_maxDepth && m_markTooDeep)
                return pushMarker();
            // A copy marked where it was met deeper may hold more where it is met higher up:
            // it is copied again there, as long as the copies again cost no more than the
            // first ones (a chunk can share one table along many depths).
            const bool again = copy.done && copy.marked && depth < copy.depth && m_copiedAgain < m_copied;
            if (!again) {
                // A copy not done yet is a table met inside itself: a cycle, kept as one.
                lua_rawgeti(m_to, LUA_REGISTRYINDEX, copy.ref);
                m_levels = copy.done ? copy.levels : 0;
                m_marked = copy.done && copy.marked;
                return true;
            }
            luaL_unref(m_to, LUA_REGISTRYINDEX, copy.ref);
            m_copies.erase(known);
            ++m_copyingAgain;
            const bool copied = copyTable(depth);
            --m_copyingAgain;
            return copied;
        }
        if (!lua_checkstack(m_to, 4) || !lua_checkstack(m_from, 4))
            return false;
        lua_newtable(m_to);
        lua_pushvalue(m_to, -1);
        m_copies[identity] = Copy{luaL_ref(m_to, LUA_REGISTRYINDEX), 0, depth, false, false};
        int levels = 0;
        bool marked = false;
        const int source = lua_gettop(m_from);
        lua_pushnil(m_from);
        while (lua_next(m_from, source)) {
            ++(m_copyingAgain > 0 ? m_copiedAgain : m_copied);
            lua_pushvalue(m_from, -2);
            m_copyingKey = true;
            const bool keyCopied = copyTop(depth + 1);
            m_copyingKey = false;
            lua_pop(m_from, 1);
            if (!keyCopied)
                return false;
            levels = std::max(levels, m_levels);
            marked = marked || m_marked;
            m_path.push_back(entryText(-2));
            const bool valueCopied = copyTop(depth + 1);
            m_path.pop_back();
            if (!valueCopied)
                return false;
            levels = std::max(levels, m_levels);
            marked = marked || m_marked;
            lua_pop(m_from, 1);
            if (lua_isnil(m_to, -2) || lua_isnil(m_to, -1))
                lua_pop(m_to, 2); // not plain data on one side: dropped
            else
                lua_rawset(m_to, -3);
        }
        Copy& copy = m_copies[identity];
        copy.levels = levels + 1;
        copy.done = true;
        copy.marked = marked;
        m_levels = copy.levels;
        m_marked = marked;
        return true;
    }

public:
    ~PlainCopier()
    {
        for (const auto& entry : m_copies)
            luaL_unref(m_to, LUA_REGISTRYINDEX, entry.second.ref);
    }

private:
    // How the key at index of m_from follows its table in a path: ".name", "[2]", "[true]".
    std::string entryText(int index) const
    {
        switch (lua_type(m_from, index)) {
        case LUA_TSTRING: {
            // Cut short: a key of megabytes must not become a log line of megabytes.
            constexpr std::size_t kShown = 40;
            std::size_t length = 0;
            const char* name = lua_tolstring(m_from, index, &length);
            const std::string shown =
                length > kShown ? std::string(name, kShown) + "..." : std::string(name, length);
            return (m_path.empty() ? "" : ".") + shown;
        }
        case LUA_TNUMBER: {
            char text[32];
            // As Lua writes a number.
            std::snprintf(text, sizeof text, "[%.14g]", lua_tonumber(m_from, index));
            return text;
        }
        case LUA_TBOOLEAN:
            return lua_toboolean(m_from, index) ? "[true]" : "[false]";
        default:
            return std::string("[a ") + lua_typename(m_from, lua_type(m_from, index)) + "]";
        }
    }

    // A value left out: the chunk is read without it, and the reader is told.
    void noteLeftOut(const char* type)
    {
        constexpr std::size_t kNamed = 5;
        if (m_leftOut++ >= kNamed)
            return;
        std::string where;
        for (const std::string& step : m_path)
            where += step;
        m_leftOutNamed.push_back(m_copyingKey ? std::string("a key of type ") + type + " in " + where
                                              : std::string("a ") + type + " at " + where);
    }

    lua_State* m_from;
    lua_State* m_to;
    int m_maxDepth;
    bool m_markTooDeep;
    std::unordered_map<const void*, Copy> m_copies;
    // What the value copied last nests and whether it holds a marker (see Copy).
    int m_levels = 0;
    bool m_marked = false;
    // Entries copied, and copied again (see copyTable); the latter while m_copyingAgain.
    std::size_t m_copied = 0;
    std::size_t m_copiedAgain = 0;
    int m_copyingAgain = 0;
    // The keys from the chunk's globals down to the value being copied.
    std::vector<std::string> m_path;
    bool m_copyingKey = false;
    std::size_t m_leftOut = 0;
    std::vector<std::string> m_leftOutNamed;
};

} // namespace

const void* tooDeepMarker()
{
    static const char marker = 0;
    return &marker;
}

bool loadDataChunk(LuaState& state, std::string_view bytes, const utf8string& chunkName, LuaVar& out,
                   utf8string& error, const DataChunkLimits& limits, utf8string* leftOut)
{
    if (leftOut != nullptr)
        *leftOut = utf8string();
    out = LuaVar(&state);
    lua_State* target = state.interpreter();
    if (!target) {
        error = "no interpreter";
        return false;
    }
    // Precompiled chunks can break the interpreter's invariants: only source text is read.
    if (!bytes.empty() && bytes[0] == '\033') {
        error = "refused: precompiled chunk";
        return false;
    }

    Budget budget;
    budget.cap = limits.maxMemory;
    budget.allocatedCap = limits.maxAllocated;
    budget.maxInstructions = std::max(limits.maxInstructions, 1);
    budget.stopRequested = limits.stopRequested;
    std::unique_ptr<lua_State, SandboxCloser> sandbox(lua_newstate(cappedAllocate, &budget));
    if (!sandbox) {
        error = "no memory for the sandbox";
        return false;
    }
    lua_State* L = sandbox.get();
    // The instruction limit is a count hook, which compiled code would never reach.
    LuaInterpreter::interpretOnly(L);
    const std::string name = "=" + chunkName.bytes();
    // Everything done in the sandbox runs under lua_cpcall: its allocator refuses memory past
    // the cap, and that error must not unwind through this function.
    SandboxRun run{bytes, name.c_str(), std::min(kInstructionsPerLook, budget.maxInstructions), LUA_NOREF};
    if (lua_cpcall(L, runInSandbox, &run) != 0) {
        // Stopped is said as such, without the place the chunk had reached.
        error = budget.stopped ? kDataChunkStopped : lua_tostring(L, -1) ? lua_tostring(L, -1) : "failed";
        return false;
    }
    const int globals = run.globals;
    // The chunk has run; the copy below may still grow the sandbox's stack, outside any
    // protected call, so the cap no longer applies.
    budget.cap = std::numeric_limits<std::size_t>::max();
    budget.allocatedCap = std::numeric_limits<std::size_t>::max();

    LuaStackGuard guard(target);
    lua_rawgeti(L, LUA_REGISTRYINDEX, globals);
    bool copied = false;
    {
        PlainCopier copier(L, target, limits.maxDepth, limits.markTooDeep);
        copied = copier.copyTop(0);
        if (copied && leftOut != nullptr)
            *leftOut = utf8string(copier.leftOut());
    }
    if (!copied) {
        error = "refused: tables nested too deep";
        return false;
    }
    out.popFromStack();
    return true;
}

} // namespace Ovra
