// LuaTableRef: one entry of a Lua table, named by the table and a key. Reads and writes go
// through Lua's ordinary indexing, so __index and __newindex take part.
#pragma once

#include "lua/LuaVar.h"

#include <string>

namespace Ovra {

class LuaTableRef
{
public:
    LuaTableRef(const LuaVar& table, const LuaVar& key);
    // Keys kept without a registry reference: the common forms stay cheap to make.
    LuaTableRef(const LuaVar& table, const char* key);
    LuaTableRef(const LuaVar& table, int index);
    LuaTableRef(const LuaTableRef& other) = default;
    LuaTableRef(LuaTableRef&& other) noexcept = default;
    ~LuaTableRef() = default;

    const LuaVar& table() const { return m_table; }
    // The key as a handle.
    LuaVar key() const;
    LuaState* getState() const { return m_table.getState(); }

    // Pushes the entry's value: the stack ends one higher.
    void push() const;
    // The same onto a thread of the table's state (a coroutine running a native function).
    void pushOnto(lua_State* L) const { pushValue(L); }
    LuaVar toLuaVar() const { return LuaVar(*this); }
    // Assigns the value on top of the stack to the entry and pops it.
    void popAssign();

    // Assignments change the entry, never which entry this is.
    LuaTableRef& operator=(const LuaVar& value);
    LuaTableRef& operator=(const LuaTableRef& other);
    LuaTableRef& operator=(double value);
    LuaTableRef& operator=(float value) { return *this = static_cast<double>(value); }
    LuaTableRef& operator=(int value) { return *this = static_cast<double>(value); }
    LuaTableRef& operator=(bool value);
    LuaTableRef& operator=(const char* text);
    LuaTableRef& operator=(const utf8string& text);
    // A pointer would silently become a bool: pointers go through assignPointer.
    LuaTableRef& operator=(const void*) = delete;
    // Stores a native pointer as a light userdata, nil for a null pointer.
    void assignPointer(const void* pointer);
    void setNil();
    void setNewTable();
    // Assigns a new empty table when the entry is nil.
    void ensureTable();

    // Nested entry; a nil entry first becomes a new empty table.
    LuaTableRef operator[](const LuaVar& key);
    LuaTableRef operator[](const char* key);
    LuaTableRef operator[](int index);

    bool toBool() const;
    int toInt() const;
    float toNumber() const;
    utf8string toString() const;
    bool isString() const;
    bool isNumber() const;
    bool isBoolean() const;
    bool isTable() const;
    bool isNil() const;
    bool isCallable() const { return toLuaVar().isCallable(); }
    bool parseBool() const { return toLuaVar().convertToBool(); }
    bool readString(const char* key, utf8string& out) const { return toLuaVar().readString(key, out); }
    PointF toPoint(PointF point = PointF()) const { return toLuaVar().toPoint(point); }

    // Lua equality of the entry with a text or a bool (no conversion between types).
    bool operator==(const char* text) const;
    bool operator==(const utf8string& text) const { return *this == text.c_str(); }
    bool operator==(bool value) const;
    bool operator==(int) const = delete;
    bool operator==(double) const = delete;

    LuaVar::iterator begin() const { return toLuaVar().begin(); }
    LuaVar::iterator end() const { return m_table.end(); }

    // Calls the entry's value with the entry's table as self (Lua's obj:method(...)).
    template <typename... Args> LuaVar callMethod(const Args&... args) const;

private:
    friend class LuaVar;
    enum class KeyKind : unsigned char
    {
        Handle,
        Index,
        Text
    };

    // Pushes the table and the entry's value (nil when the table cannot be indexed): two slots.
    void pushEntry(lua_State* L) const;
    // Pushes the entry's value only.
    void pushValue(lua_State* L) const;
    template <typename Result, typename Read> Result readEntry(Result neutral, Read read) const;
    void pushKey(lua_State* L) const;
    // Assigns the value at stack index valueIndex (absolute) to the entry.
    void assignFrom(lua_State* L, int valueIndex);
    template <typename PushValue> void assignWith(PushValue pushValue);
    // Reads the entry and, when it is nil, assigns a new table; answers the entry's value.
    LuaVar tableForNesting();

    LuaVar m_table;
    LuaVar m_key;
    std::string m_text;
    int m_index = 0;
    KeyKind m_kind = KeyKind::Handle;
};

} // namespace Ovra

#include "lua/LuaCall.h"
