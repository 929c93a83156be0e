// LuaState: the program's one Lua 5.1 interpreter with the engine's globals, the message
// handler every protected call uses, and the traceback text written on script errors.
#pragma once

#include "core/Interface.h"
#include "core/OvVector.h"
#include "core/utf8string.h"

#include <cstdint>
#include <vector>

struct lua_State;

namespace Ovra {

class LuaVar;
class LuaTableRef;

// A script file run with "remember" set, so it can be run again later.
struct RememberedScript
{
    utf8string name;
    int mode = 0; // 0 = script file
    bool extra = false;

    friend bool operator==(const RememberedScript& a, const RememberedScript& b) { return a.name == b.name; }
};

class LuaState : public BaseObject
{
public:
    LuaState();
    ~LuaState() override;
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    // Creates the interpreter with the standard libraries and the engine's globals;
    // false when the interpreter cannot be created.
    bool init();

    // The raw interpreter; null when it could not be created.
    lua_State* interpreter() const { return m_L; }
    // The LuaState that owns an interpreter (null for a foreign one).
    static LuaState* fromInterpreter(lua_State* L);

    LuaVar getGlobals();
    // The global table qvf, where the engine's functions for scripts live; made when missing.
    LuaVar getEngineTable();
    LuaVar newTable();
    // The entry of one global: reading a missing one gives nil, assigning writes the global.
    LuaTableRef getGlobal(const char* name);

    static utf8string typeName(int tag);
    // Full collection; kilobytes freed.
    int collectGarbage();

    // One line per stack slot, for error reports.
    utf8string stackItems();
    // The slots and a traceback (which is written to standard output too).
    utf8string stackReport();
    // Lua's traceback with every location rewritten to "file(line) :"; written to standard output.
    utf8string formatTraceback(const utf8string& message);
    // Removes the [string "..."] brackets Lua puts around chunk names.
    static utf8string cleanChunkName(const utf8string& text);

    // Runs source text; out receives its first result (nil when it returns nothing, does not
    // compile or fails). Answers whether it compiled and ran.
    bool runString(const utf8string& text, LuaVar& out);

    OvVector<RememberedScript>& rememberedScripts() { return m_remembered; }

    // Native functions behind the engine's globals and the error paths.
    static int onError(lua_State* L);
    static int onAlert(lua_State* L);
    static int onPanic(lua_State* L);
    static int print(lua_State* L);
    static int messageBox(lua_State* L);
    static int loadfile(lua_State* L);

    // Pushes the message handler every protected call runs under (made once, not per call).
    void pushMessageHandler();

    // Registry references of the handles. Slots are taken from the registry with luaL_ref
    // in batches and handed out from a pool, and every handle copy shares its slot through
    // a count, so neither making nor copying a handle runs Lua's reference bookkeeping.
    int takeReference(); // pops the top value (not nil) into a slot
    void retainReference(int ref) { ++m_refCounts[static_cast<std::size_t>(ref)]; }
    void releaseReference(int ref)
    {
        if (--m_refCounts[static_cast<std::size_t>(ref)] == 0)
            freeReference(ref);
    }
    // Slots held by handles right now.
    int liveReferences() const { return m_liveReferences; }
    // Registry references taken for the pool, in use or not.
    int reservedReferences() const { return m_reserved; }

private:
    void freeReference(int ref);
    void reserveSlots(int count);

    lua_State* m_L = nullptr;
    OvVector<RememberedScript> m_remembered;
    std::vector<uint32_t> m_refCounts;
    std::vector<int> m_freeSlots;
    int m_liveReferences = 0;
    int m_reserved = 0;
    int m_handlerRef = -2;
};

} // namespace Ovra
