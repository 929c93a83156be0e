// Particle files run as data in a sealed interpreter of their own, their plain values copied out.
#include "lua/data/DataChunk.h"

#include "lua/LuaInterpreter.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>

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

// How many instructions run between two looks at the budget: seldom enough to cost nothing.
constexpr int kInstructionsPerLook = 1000;

void countInstructions(lua_State* L, lua_Debug*)
{
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    auto* budget = static_cast<Budget*>(ud);
    budget->instructions += std::min(kInstructionsPerLook, budget->maxInstructions);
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
    // The count hook keeps the instruction count.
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
// cycles end. Anything that is not plain data becomes nil, and its entry is dropped.
class PlainCopier
{
public:
    PlainCopier(lua_State* from, lua_State* to, int maxDepth) : m_from(from), m_to(to), m_maxDepth(maxDepth)
    {}

    ~PlainCopier()
    {
        for (const auto& entry : m_copies)
            luaL_unref(m_to, LUA_REGISTRYINDEX, entry.second);
    }

    bool copyTop(int depth)
    {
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
            lua_pushnil(m_to);
            return true;
        }
    }

private:
    bool copyTable(int depth)
    {
        if (depth > m_maxDepth)
            return false;
        const void* identity = lua_topointer(m_from, -1);
        if (const auto known = m_copies.find(identity); known != m_copies.end()) {
            lua_rawgeti(m_to, LUA_REGISTRYINDEX, known->second);
            return true;
        }
        if (!lua_checkstack(m_to, 4) || !lua_checkstack(m_from, 4))
            return false;
        lua_newtable(m_to);
        lua_pushvalue(m_to, -1);
        m_copies[identity] = luaL_ref(m_to, LUA_REGISTRYINDEX);
        const int source = lua_gettop(m_from);
        lua_pushnil(m_from);
        while (lua_next(m_from, source)) {
            lua_pushvalue(m_from, -2);
            const bool keyCopied = copyTop(depth + 1);
            lua_pop(m_from, 1);
            if (!keyCopied || !copyTop(depth + 1))
                return false;
            lua_pop(m_from, 1);
            if (lua_isnil(m_to, -2) || lua_isnil(m_to, -1))
                lua_pop(m_to, 2); // not plain data on one side: dropped
            else
                lua_rawset(m_to, -3);
        }
        return true;
    }

    lua_State* m_from;
    lua_State* m_to;
    int m_maxDepth;
    // Each table copied once, by its registry reference.
    std::unordered_map<const void*, int> m_copies;
};

} // namespace

bool loadDataChunk(LuaState& state, std::string_view bytes, const utf8string& chunkName, LuaVar& out,
                   utf8string& error, const DataChunkLimits& limits)
{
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
        error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "failed";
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
        PlainCopier copier(L, target, limits.maxDepth);
        copied = copier.copyTop(0);
    }
    if (!copied) {
        error = "refused: tables nested too deep";
        return false;
    }
    out.popFromStack();
    return true;
}

} // namespace Ovra
