// LuaVar: a handle on one Lua value, held through a registry reference, with the reads,
// conversions and typed readers native code parses script tables with.
// Including this header gives LuaTableRef and the calls into Lua too.
#pragma once

#include "core/Point.h"
#include "core/utf8string.h"
#include "lua/LuaStackGuard.h"
#include "lua/LuaState.h"

namespace Ovra {

class Interface;
class LuaTableRef;
class LuaVarIterator;

class LuaVar
{
public:
    static constexpr int UnsetRef = LUA_NOREF; // holds nothing
    static constexpr int NilRef = LUA_REFNIL;  // holds nil
    // Numbers and booleans are held in the handle itself, without a registry slot.
    static constexpr int NumberRef = -3;
    static constexpr int BooleanRef = -4;

    LuaVar() = default;
    // A nil handle of a state.
    explicit LuaVar(LuaState* state) : m_state(state), m_ref(NilRef) {}
    LuaVar(const LuaVar& other) : m_state(other.m_state), m_ref(other.m_ref), m_immediate(other.m_immediate)
    {
        if (m_ref >= 0)
            m_state->retainReference(m_ref);
    }
    LuaVar(LuaVar&& other) noexcept
        : m_state(other.m_state), m_ref(other.m_ref), m_immediate(other.m_immediate)
    {
        other.m_ref = UnsetRef;
    }
    // The current value of a table entry.
    LuaVar(const LuaTableRef& entry);
    // Takes over the value at a stack index (the slot is removed).
    LuaVar(LuaState* state, int stackIndex);
    LuaVar(const char* text, LuaState* state);
    ~LuaVar() { release(); }

    static LuaVar fromInt(LuaState* state, int value);
    static LuaVar fromBool(LuaState* state, bool value);
    static LuaVar newTable(LuaState* state);

    LuaVar& operator=(const LuaVar& other);
    LuaVar& operator=(LuaVar&& other) noexcept;
    LuaVar& operator=(const LuaTableRef& entry);

    LuaState* getState() const { return m_state; }
    // The registry slot, or one of the codes above. Never index the registry with it
    // directly (numbers and booleans have no slot): push() and pushOnto() push any value.
    int getRef() const { return m_ref; }
    // The raw interpreter of the handle's state; null without one.
    lua_State* luaStateOf() const { return m_state ? m_state->interpreter() : nullptr; }

    // Releases the value and moves to another state, unset.
    void setState(LuaState* state);
    void setNil();
    void setNewTable();
    // A new empty table unless the value already is a table.
    void ensureTable();

    // Pushes the value (nil when unset); does nothing without a state.
    void push() const;
    // Adopts the fallback state first when the handle has none (and then pushes nil).
    void push(LuaState* fallback);
    // Pushes onto a thread of the handle's state (a coroutine running a native function).
    void pushOnto(lua_State* L) const { pushRaw(L); }
    // Pops the top of the stack into this handle.
    void popFromStack();
    // Takes the value at a stack index and removes that slot.
    void takeFromStack(int index);

    LuaVar getGlobals() const;

    // Type tests: exact Lua types, all false for unset and nil handles.
    bool isNil() const { return m_ref == NilRef || m_ref == UnsetRef; }
    bool isBoolean() const { return type() == LUA_TBOOLEAN; }
    bool isLightUserdata() const { return type() == LUA_TLIGHTUSERDATA; }
    bool isNumber() const { return type() == LUA_TNUMBER; }
    bool isString() const { return type() == LUA_TSTRING; }
    bool isTable() const { return type() == LUA_TTABLE; }
    bool isFunction() const { return type() == LUA_TFUNCTION; }
    bool isCFunction() const;
    // A function, or a table whose metatable's __call is callable.
    bool isCallable() const;
    int type() const;
    utf8string typeName() const;

    // Lua's own conversions.
    bool toBool() const;
    double toNumber() const;
    utf8string toString() const;
    // Lenient conversions for settings and descriptions ("12abc" reads 12, only "true" is true).
    bool convertToBool() const;
    double convertToNumber() const;
    utf8string convertToString() const;

    // The native object a value carries: a table's __cpp field, or a userdata's pointer.
    Interface* toCppObject() const;
    // The pointer a value carries whether or not it is a live object (a table's "__cpp", or
    // the value itself, being a light userdata); false for anything else. For values that
    // point at something other than engine objects (grid cells); the caller must check the
    // pointer before using it.
    bool toCppObject(void*& pointer) const;
    LuaVar getCpp() const;
    // The pointer in the first upvalue of a native function.
    void* getCFunctionData() const;
    // Position of a string value in a null-terminated list of names; -1 when absent.
    int toEnumIndex(const char* const* names) const;
    int length() const;
    int countEntries() const;

    // Writing access: a nil or unset handle first becomes a new empty table.
    LuaTableRef operator[](int index);
    LuaTableRef operator[](const char* key);
    LuaTableRef operator[](const utf8string& key);
    LuaTableRef operator[](const LuaVar& key);
    // Reading access: creates nothing.
    LuaTableRef operator[](int index) const;
    LuaTableRef operator[](const char* key) const;
    LuaTableRef operator[](const utf8string& key) const;

    LuaVar getAt(int index) const;
    // The field named by key, or by the first of its '|'-separated alternatives that is set;
    // the whole key is tried first.
    LuaVar getFirstOf(const char* key) const;
    LuaVar rawGet(const char* key) const;
    void rawSet(const char* key, const LuaVar& value);
    LuaVar getMetatable() const;
    void setMetatable(const LuaVar& metatable);
    LuaVar getGetters();
    LuaVar getSetters();
    void pushBack(const utf8string& text);
    void pushBack(const LuaVar& value);

    // Typed readers: look the field up through getFirstOf and write out only when it has the
    // wanted Lua type (a numeric string is no number); answer whether they wrote.
    bool readString(const char* key, utf8string& out) const;
    bool readInt(const char* key, int& out) const;
    bool readFloat(const char* key, float& out) const;
    bool readBool(const char* key, bool& out) const;
    int readEnumIndex(const char* key, const char* const* names) const;
    bool readStringAt(int index, utf8string& out) const;
    bool readIntAt(int index, int& out) const;
    bool readFloatAt(int index, float& out) const;
    bool readBoolAt(int index, bool& out) const;
    bool asString(utf8string& out) const;
    // The value as a point: x from "x" else [1], y from "y" else [2], numbers only; a part not
    // found keeps the value it had. readPoint answers whether anything was read.
    bool readPoint(PointF& point) const;
    PointF toPoint(PointF point = PointF()) const;

    // Calls (object->*setter)(field) when the field is a string (a number); answers whether it did.
    template <typename T, typename R, typename A>
    bool applyStringField(const char* key, T* object, R (T::*setter)(A)) const
    {
        utf8string text;
        if (!object || !readString(key, text))
            return false;
        (object->*setter)(text);
        return true;
    }
    template <typename T, typename R, typename A>
    bool applyNumberField(const char* key, T* object, R (T::*setter)(A)) const
    {
        float number = 0;
        if (!object || !readFloat(key, number))
            return false;
        (object->*setter)(number);
        return true;
    }

    // Lua equality (__eq honoured for two tables or userdata).
    bool operator==(const LuaVar& other) const;
    bool operator==(const char* text) const;
    bool operator==(const utf8string& text) const;
    bool operator==(bool value) const;
    bool equals(const utf8string& text) const { return *this == text; }
    // Numbers compare through toNumber; these would silently compare with a bool.
    bool operator==(int) const = delete;
    bool operator==(double) const = delete;

    using iterator = LuaVarIterator;
    iterator begin() const;
    iterator end() const;

    // A readable dump for error texts; tables are expanded one level below an empty indent.
    utf8string toDebugString(const utf8string& indent = utf8string()) const;

    // Calls into Lua, all protected: a failure prints the traceback and gives nil.
    // The function and nargs arguments are pushed above stack height base; the stack ends at
    // base. The result is nil, the one value, or a table of all values.
    LuaVar protectedCall(int nargs, int base) const;
    // The rest of a call whose handler sits at base + 1, function and nargs arguments above it.
    LuaVar finishCall(lua_State* L, int nargs, int base) const;
    template <typename... Args> LuaVar call(const Args&... args) const;
    // Runs code as the body of a function whose self is this value; its first result.
    LuaVar runSnippet(const utf8string& code) const;
    // Deep copy through the script function table.copy_into; other values are assigned.
    void deepCopyFrom(const LuaVar& other);
    LuaVar deepCopy() const;

    // Saves this table to a file (LuaState::saveTable through the host's writer); the chunk's
    // text, nil when nothing was saved or the handle has no state.
    LuaVar saveToFile(const utf8string& fileName, const utf8string& tableName, bool scramble,
                      int number) const;

private:
    friend class LuaTableRef;
    friend class LuaVarIterator;

    void release()
    {
        if (m_ref >= 0)
            m_state->releaseReference(m_ref);
        m_ref = UnsetRef;
    }
    // Pushes the value onto the state's stack; the caller has checked the state.
    void pushRaw(lua_State* L) const
    {
        if (m_ref >= 0)
            lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
        else if (m_ref == NumberRef)
            lua_pushnumber(L, m_immediate);
        else if (m_ref == BooleanRef)
            lua_pushboolean(L, m_immediate != 0);
        else
            lua_pushnil(L);
    }
    // Pushes the value and the field found by getFirstOf's rules (nil when nothing is found):
    // two slots. Answers the field's type. The handle holds a value.
    int pushField(lua_State* L, const char* key) const;
    // Pushes element index (ordinary indexing), nil when the value cannot be indexed.
    void pushAt(lua_State* L, int index) const;

    LuaState* m_state = nullptr;
    int m_ref = UnsetRef;
    double m_immediate = 0;
};

// Walks a table's pairs in lua_next order; at the end table, key and value are nil.
class LuaVarIterator
{
public:
    LuaVarIterator() = default;
    const LuaVar& key() const { return m_key; }
    const LuaVar& value() const { return m_value; }
    const LuaVarIterator& operator*() const { return *this; }
    const LuaVarIterator* operator->() const { return this; }
    LuaVarIterator& operator++();
    bool operator==(const LuaVarIterator& other) const;
    bool atEnd() const { return m_table.isNil(); }

private:
    friend class LuaVar;
    LuaVar m_table;
    LuaVar m_key;
    LuaVar m_value;
};

} // namespace Ovra

#include "lua/LuaTableRef.h"
