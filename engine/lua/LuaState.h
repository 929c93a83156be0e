// LuaState: the program's one Lua 5.1 interpreter with the engine's globals, the message
// handler every protected call uses, and the traceback text written on script errors.
#pragma once

#include "core/Interface.h"
#include "core/OvVector.h"
#include "core/utf8string.h"
#include "lua/PointerMap.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <string_view>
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

namespace ClassAccess {
class DirectWrites;
}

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
    // Logs a refused bound call (a wrong argument, a call without its object, a write to a
    // read-only property): text and the stack report. A script that repeats one every frame
    // would fill the log, so the first FullRefusalReports of a kind (the same text from the
    // same script line) are written in full and later ones only counted; the count is logged
    // at 10, 100 and 1000 repeats and every 10000th after that. Answers whether this one was
    // written in full.
    static constexpr std::uint64_t FullRefusalReports = 3;
    bool reportRefusedCall(const utf8string& text);
    // Counts afresh: the next refusals of every kind are written in full again.
    void forgetRefusedCalls() { m_refusals.clear(); }
    // Removes the [string "..."] brackets Lua puts around chunk names.
    static utf8string cleanChunkName(const utf8string& text);

    // Runs source text; out receives its first result (nil when it returns nothing, does not
    // compile or fails). Answers whether it compiled and ran.
    bool runString(const utf8string& text, LuaVar& out);

    // Saves a table the one way every saved table is written: the script function
    // serializeTable(tableName, table, "", number) makes the chunk's text (the engine writes the
    // file, not the script), which is scrambled when asked and replaces the file whole through
    // write (the host's writer when none is given). Answers the text; nil when serializeTable
    // is missing, fails or reports failure, or the file cannot be written.
    using FileWriter = std::function<bool(const utf8string& path, std::string_view bytes)>;
    LuaVar saveTable(const LuaVar& table, const utf8string& fileName, const utf8string& tableName,
                     bool scramble, int number, const FileWriter& write = FileWriter());

    OvVector<RememberedScript>& rememberedScripts() { return m_remembered; }

    // Native functions behind the engine's globals and the error paths.
    static int onError(lua_State* L);
    static int onAlert(lua_State* L);
    static int onPanic(lua_State* L);
    static int print(lua_State* L);
    // The bodies of the bound globals messageBox and loadfile.
    static int messageBox(const LuaVar& arg);
    LuaVar loadfile(const LuaVar& name);

    // Pushes the message handler every protected call runs under (made once, not per call).
    void pushMessageHandler();
    // The same onto a thread of this state (a coroutine running a native function).
    void pushMessageHandler(lua_State* L) const;

    // The objects scripts may name: the native objects whose Lua tables point back to them.
    // A pointer coming from Lua converts to an object only while it is in here, so a stale,
    // forged or foreign value never reaches a cast.
    void addLiveObject(const Interface* object)
    {
        if (!m_liveObjects.contains(object))
            m_liveObjects.insert(object, nullptr);
    }
    void removeLiveObject(const Interface* object) { m_liveObjects.erase(object); }
    bool isLiveObject(const void* pointer) const { return m_liveObjects.contains(pointer); }
    // The live objects by their own tables (lua_topointer), so a bound call finds the object
    // of its self from the table's address instead of reading "__cpp" each time. An object's
    // table lives at least as long as the object, so no other table can have that address
    // while the entry is there. An object with a table of its own is named by that table
    // alone: its "__cpp" pointer, once copied out of it, cannot tell this object from a
    // destroyed one the allocator had put at the same address.
    void addObjectTable(const void* table, Interface* object)
    {
        m_objectTables.insert(table, object);
        m_liveObjects.insert(object, const_cast<void*>(table));
    }
    void removeObjectTable(const void* table)
    {
        if (const void* object = m_objectTables.find(table)) {
            if (m_liveObjects.find(object) == table)
                m_liveObjects.insert(object, nullptr);
            m_objectTables.erase(table);
        }
    }
    Interface* objectOfTable(const void* table) const
    {
        return static_cast<Interface*>(m_objectTables.find(table));
    }
    // The own table of a live object; null for a pointer that is no live object or one whose
    // object has no table (such an object is named by its pointer).
    const void* tableOfObject(const void* object) const { return m_liveObjects.find(object); }

    // While a bound function fetches its arguments, a Lua error that one of the protected
    // reads meets (a raising __index, say) is kept here instead of being written out, and
    // the wrapper raises it as the error of that call once its own native objects are gone.
    // Captures nest with the calls; stop() ends the capture before the bound target runs.
    class ErrorCapture
    {
    public:
        explicit ErrorCapture(LuaState* state);
        ~ErrorCapture();
        ErrorCapture(const ErrorCapture&) = delete;
        ErrorCapture& operator=(const ErrorCapture&) = delete;

        bool failed() const { return m_failed; }
        // Pushes the first kept error value onto L.
        void pushError(lua_State* L) const;
        // Errors met from now on are written out and read as nil again.
        void stop();

    private:
        friend class LuaState;
        LuaState* m_state;
        ErrorCapture* m_previous;
        int m_ref = -2;
        bool m_failed = false;
        bool m_stopped = false;
    };
    // No capture for as long as it lives: what a bound target reads, while a caller fetching
    // its own arguments captures, is written out as usual (what a stopped capture does, for
    // calls that fetch nothing).
    class CaptureSuspension
    {
    public:
        explicit CaptureSuspension(LuaState* state) : m_state(state), m_previous(state->m_capture)
        {
            state->m_capture = nullptr;
        }
        ~CaptureSuspension() { m_state->m_capture = m_previous; }
        CaptureSuspension(const CaptureSuspension&) = delete;
        CaptureSuspension& operator=(const CaptureSuspension&) = delete;

    private:
        LuaState* m_state;
        ErrorCapture* m_previous;
    };
    bool capturingErrors() const { return m_capture != nullptr; }
    // Takes the error value on top of L (popped): the active capture keeps the first one.
    void keepFailure(lua_State* L);

    // The native functions the protected table operations run under lua_pcall, made once.
    void pushIndexingOperation(lua_State* L, int which) const;
    // The registry slot of the interned string "__cpp": bound calls push it from there rather
    // than hashing a new string each time.
    int cppKeyReference() const { return m_cppKeyRef; }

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
    // Blocks the interpreter has allocated or grown so far: what a steady frame must not add to.
    uint64_t allocations() const { return m_allocations; }

    // The setters compiled script code calls without the Lua stack (see ClassAccess); null when
    // the interpreter has no such calls.
    ClassAccess::DirectWrites* directWrites() const { return m_directWrites.get(); }
    void setDirectWrites(std::unique_ptr<ClassAccess::DirectWrites> writes);

private:
    static void* allocate(void* state, void* block, size_t oldSize, size_t size);
    void freeReference(int ref);
    void reserveSlots(int count);

    lua_State* m_L = nullptr;
    OvVector<RememberedScript> m_remembered;
    std::vector<uint32_t> m_refCounts;
    std::vector<int> m_freeSlots;
    int m_liveReferences = 0;
    int m_reserved = 0;
    int m_handlerRef = -2;
    int m_cppKeyRef = -2;
    static constexpr int IndexingOperations = 4;
    int m_operationRefs[IndexingOperations] = {-2, -2, -2, -2};
    PointerMap m_liveObjects; // each live object to its own table, null for none
    PointerMap m_objectTables;
    ErrorCapture* m_capture = nullptr;
    uint64_t m_allocations = 0;
    // Refused calls so far by kind (text and script line); at most RefusalKinds kinds are
    // told apart, the rest share one count.
    static constexpr std::size_t RefusalKinds = 1024;
    std::unordered_map<std::string, std::uint64_t> m_refusals;
    // Outlives the interpreter: wrappers closed with it still leave it.
    std::unique_ptr<ClassAccess::DirectWrites> m_directWrites;
};

// Inline: every bound call opens and closes one.
inline LuaState::ErrorCapture::ErrorCapture(LuaState* state) : m_state(state), m_previous(state->m_capture)
{
    m_state->m_capture = this;
}

inline LuaState::ErrorCapture::~ErrorCapture()
{
    m_state->m_capture = m_previous;
    if (m_ref >= 0)
        m_state->releaseReference(m_ref);
}

inline void LuaState::ErrorCapture::stop()
{
    if (m_state->m_capture == this)
        m_state->m_capture = nullptr;
    m_stopped = true;
}

} // namespace Ovra
