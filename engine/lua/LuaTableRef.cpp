// LuaTableRef: reads and writes of one table entry through Lua's ordinary indexing.
#include "lua/LuaTableRef.h"

#include "lua/LuaIndexing.h"

namespace Ovra {

LuaTableRef::LuaTableRef(const LuaVar& table, const LuaVar& key) : m_table(table), m_key(key)
{}

// A null key becomes the empty string, which is a valid Lua key, and not nil.
LuaTableRef::LuaTableRef(const LuaVar& table, const char* key)
    : m_table(table), m_text(key ? key : ""), m_kind(KeyKind::Text)
{}

LuaTableRef::LuaTableRef(const LuaVar& table, int index)
    : m_table(table), m_index(index), m_kind(KeyKind::Index)
{}

// Index and text keys become Lua values only when asked for. Without a state a text key gives an
// empty handle.
LuaVar LuaTableRef::key() const
{
    switch (m_kind) {
    case KeyKind::Index:
        return LuaVar::fromInt(getState(), m_index);
    case KeyKind::Text: {
        LuaVar key(getState());
        if (lua_State* L = key.luaStateOf()) {
            lua_pushlstring(L, m_text.data(), m_text.size());
            key.popFromStack();
        }
        return key;
    }
    case KeyKind::Handle:
        break;
    }
    return m_key;
}

// Pushes exactly one value on every path, which the callers' slot arithmetic relies on.
void LuaTableRef::pushKey(lua_State* L) const
{
    switch (m_kind) {
    case KeyKind::Index:
        lua_pushinteger(L, m_index);
        break;
    case KeyKind::Text:
        lua_pushlstring(L, m_text.data(), m_text.size());
        break;
    case KeyKind::Handle:
        // A reference means nothing in another state's registry, so a foreign key turns into nil.
        if (m_key.m_state == m_table.m_state)
            m_key.pushRaw(L);
        else
            lua_pushnil(L);
        break;
    }
}

// Leaves two slots, the table and the entry's value on top. readEntry pops both; pushValue removes
// the lower one.
void LuaTableRef::pushEntry(lua_State* L) const
{
    m_table.pushRaw(L);
    if (lua_type(L, -1) == LUA_TTABLE) {
        // A table without a metatable runs no metamethod: the plain read.
        if (m_kind == KeyKind::Text && !lua_getmetatable(L, -1)) {
            // lua_getmetatable pushed nothing when it answered 0, so the table is still on top.
            lua_getfield(L, -1, m_text.c_str());
            return;
        }
        if (m_kind == KeyKind::Text)
            lua_pop(L, 1);
    } else if (!LuaIndexing::canIndex(L, lua_gettop(L), "__index")) {
        // Reading from something that cannot be indexed gives nil instead of a Lua error.
        lua_pushnil(L);
        return;
    }
    pushKey(L);
    // The key is on top and the table right below it.
    LuaIndexing::readField(getState(), L, lua_gettop(L) - 1);
}

void LuaTableRef::pushValue(lua_State* L) const
{
    pushEntry(L);
    lua_remove(L, -2);
}

template <typename Result, typename Read> Result LuaTableRef::readEntry(Result neutral, Read read) const
{
    lua_State* L = m_table.luaStateOf();
    if (!L)
        return neutral;
    pushEntry(L);
    // The result is taken before the pop, because string memory belongs to Lua and may be
    // collected afterwards.
    const Result result = read(L);
    lua_pop(L, 2);
    return result;
}

// valueIndex must be absolute: the pushes here would shift a negative one. The caller's stack is
// left as it was, value included.
void LuaTableRef::assignFrom(lua_State* L, int valueIndex)
{
    m_table.pushRaw(L);
    const int table = lua_gettop(L);
    pushKey(L);
    // Lua refuses nil as a key; such an entry takes no writes.
    if (lua_isnil(L, -1)) {
        lua_settop(L, table - 1);
        return;
    }
    lua_pushvalue(L, valueIndex);
    LuaIndexing::writeField(getState(), L, table);
    lua_settop(L, table - 1);
}

// pushValue has to leave one value on top; the guard clears it after the write.
template <typename PushValue> void LuaTableRef::assignWith(PushValue pushValue)
{
    lua_State* L = m_table.luaStateOf();
    if (!L)
        return;
    LuaStackGuard guard(L);
    pushValue(L);
    assignFrom(L, lua_gettop(L));
}

void LuaTableRef::push() const
{
    lua_State* L = m_table.luaStateOf();
    if (L)
        pushValue(L);
}

// Takes the value off the stack even when the key is nil and nothing is written. Without a state
// the stack is not touched.
void LuaTableRef::popAssign()
{
    lua_State* L = m_table.luaStateOf();
    if (!L)
        return;
    const int top = lua_gettop(L);
    assignFrom(L, top);
    lua_settop(L, top - 1);
}

LuaTableRef& LuaTableRef::operator=(const LuaVar& value)
{
    assignWith([&](lua_State* L) {
        // A value from another state is written as nil, which removes the entry from a plain
        // table.
        if (value.m_state == m_table.m_state)
            value.pushRaw(L);
        else
            lua_pushnil(L);
    });
    return *this;
}

// Copies the entry's value and does not redirect this reference: after a["x"] = b["y"] it still
// stands for a["x"].
LuaTableRef& LuaTableRef::operator=(const LuaTableRef& other)
{
    if (this == &other)
        return *this;
    assignWith([&](lua_State* L) {
        if (other.m_table.m_state == m_table.m_state)
            other.pushValue(L);
        else
            lua_pushnil(L);
    });
    return *this;
}

LuaTableRef& LuaTableRef::operator=(double value)
{
    assignWith([&](lua_State* L) { lua_pushnumber(L, value); });
    return *this;
}

LuaTableRef& LuaTableRef::operator=(bool value)
{
    assignWith([&](lua_State* L) { lua_pushboolean(L, value ? 1 : 0); });
    return *this;
}

// Null text writes nil, not an empty string.
LuaTableRef& LuaTableRef::operator=(const char* text)
{
    assignWith([&](lua_State* L) {
        if (text)
            lua_pushstring(L, text);
        else
            lua_pushnil(L);
    });
    return *this;
}

LuaTableRef& LuaTableRef::operator=(const utf8string& text)
{
    // Pushed with its length, so zero bytes inside the text survive.
    assignWith([&](lua_State* L) { lua_pushlstring(L, text.c_str(), text.bytes().size()); });
    return *this;
}

void LuaTableRef::assignPointer(const void* pointer)
{
    assignWith([&](lua_State* L) {
        if (pointer)
            lua_pushlightuserdata(L, const_cast<void*>(pointer));
        else
            lua_pushnil(L);
    });
}

void LuaTableRef::setNil()
{
    assignWith([](lua_State* L) { lua_pushnil(L); });
}

void LuaTableRef::setNewTable()
{
    assignWith([](lua_State* L) { lua_newtable(L); });
}

// Acts only on a nil entry; one that holds 5 keeps it.
void LuaTableRef::ensureTable()
{
    tableForNesting();
}

// Nested access goes through here, so even reading t["a"]["b"] creates a table at "a" if that was
// nil.
LuaVar LuaTableRef::tableForNesting()
{
    LuaVar value(getState());
    lua_State* L = m_table.luaStateOf();
    if (!L)
        return value;
    LuaStackGuard guard(L);
    pushValue(L);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        // assignFrom keeps the new table on top for the handle below. With a nil key it is
        // returned without being stored.
        assignFrom(L, lua_gettop(L));
    }
    value.popFromStack();
    return value;
}

LuaTableRef LuaTableRef::operator[](const LuaVar& key)
{
    return LuaTableRef(tableForNesting(), key);
}

LuaTableRef LuaTableRef::operator[](const char* key)
{
    return LuaTableRef(tableForNesting(), key);
}

LuaTableRef LuaTableRef::operator[](int index)
{
    return LuaTableRef(tableForNesting(), index);
}

bool LuaTableRef::toBool() const
{
    return readEntry(false, [](lua_State* L) { return lua_toboolean(L, -1) != 0; });
}

int LuaTableRef::toInt() const
{
    // lua_tonumber also converts numeric text: "12" gives 12, other text gives 0.
    return readEntry(0, [](lua_State* L) { return LuaIndexing::truncateToInt(lua_tonumber(L, -1)); });
}

float LuaTableRef::toNumber() const
{
    return readEntry(0.0f, [](lua_State* L) { return static_cast<float>(lua_tonumber(L, -1)); });
}

utf8string LuaTableRef::toString() const
{
    return readEntry(utf8string(), [](lua_State* L) {
        const int type = lua_type(L, -1);
        if (type != LUA_TSTRING && type != LUA_TNUMBER)
            return utf8string();
        size_t length = 0;
        // lua_tolstring turns a number into text in its slot. That slot is a copy, so the table
        // keeps its number.
        const char* text = lua_tolstring(L, -1, &length);
        return utf8string(text, length);
    });
}

bool LuaTableRef::isString() const
{
    return readEntry(false, [](lua_State* L) { return lua_type(L, -1) == LUA_TSTRING; });
}

bool LuaTableRef::isNumber() const
{
    return readEntry(false, [](lua_State* L) { return lua_type(L, -1) == LUA_TNUMBER; });
}

bool LuaTableRef::isBoolean() const
{
    return readEntry(false, [](lua_State* L) { return lua_type(L, -1) == LUA_TBOOLEAN; });
}

bool LuaTableRef::isTable() const
{
    return readEntry(false, [](lua_State* L) { return lua_type(L, -1) == LUA_TTABLE; });
}

bool LuaTableRef::isNil() const
{
    // Without a state the entry counts as nil.
    return readEntry(true, [](lua_State* L) { return lua_type(L, -1) == LUA_TNIL; });
}

bool LuaTableRef::operator==(const char* text) const
{
    if (!text)
        return false;
    return readEntry(false, [text](lua_State* L) {
        // No conversion: the number 5 does not equal "5".
        if (lua_type(L, -1) != LUA_TSTRING)
            return false;
        lua_pushstring(L, text);
        const bool equal = lua_equal(L, -1, -2) != 0;
        // Leaves the two slots that readEntry pops.
        lua_pop(L, 1);
        return equal;
    });
}

bool LuaTableRef::operator==(bool value) const
{
    return readEntry(false, [value](lua_State* L) {
        // Nil does not equal false; only a real boolean can match.
        return lua_type(L, -1) == LUA_TBOOLEAN && (lua_toboolean(L, -1) != 0) == value;
    });
}

} // namespace Ovra
