// LuaVar: lifetime, conversions, indexing, typed readers, iteration and the debug dump.
#include "lua/LuaVar.h"

#include "core/Formatting.h"
#include "lua/LuaIndexing.h"

#include <cstring>
#include <string>

namespace Ovra {

using LuaIndexing::truncateToInt;

namespace {

// Needs an absolute index, because the metatable and its __call field are pushed above the value
// before the recursive test. The stack is back at its old height on every return.
bool isCallableAt(lua_State* L, int index, int depth)
{
    const int type = lua_type(L, index);
    if (type == LUA_TFUNCTION)
        return true;
    // The depth bound stops a __call chain that loops back on itself.
    if (type != LUA_TTABLE || depth > 8 || !lua_getmetatable(L, index))
        return false;
    lua_pushstring(L, "__call");
    // Raw, as Lua itself looks up metamethods: a __call that the metatable would only inherit does
    // not count.
    lua_rawget(L, -2);
    const bool callable = isCallableAt(L, lua_gettop(L), depth + 1);
    lua_pop(L, 2);
    return callable;
}

void dumpValue(lua_State* L, int index, const std::string& indent, std::string& out);

// Writes one line for each pair, in the order lua_next gives. The index must be absolute, since
// the traversal keeps a key and a value above the table.
void dumpTable(lua_State* L, int index, const std::string& indent, std::string& out)
{
    const std::string inner = indent + "\t";
    out += "{\n";
    lua_pushnil(L);
    while (lua_next(L, index)) {
        const int value = lua_gettop(L);
        const int key = value - 1;
        out += inner;
        // A table used as a key is abbreviated rather than expanded, which also keeps a table that
        // is its own key from recursing.
        if (lua_type(L, key) == LUA_TTABLE)
            out += "{table}";
        else
            dumpValue(L, key, inner, out);
        out += " = ";
        // An empty indent marks the outermost table. Its table values are expanded once with a tab
        // as indent, and tables inside those are cut to a placeholder, so a table that contains
        // itself still ends.
        if (lua_type(L, value) == LUA_TTABLE && !indent.empty())
            out += "{..table..}";
        else
            dumpValue(L, value, inner, out);
        out += "\n";
        // Pops the value and leaves the key, which lua_next needs to find the following pair.
        lua_pop(L, 1);
    }
    out += indent + "}";
}

// The type is tested before any conversion. That matters for keys: lua_tolstring on a number would
// turn the slot into a string and upset the traversal in dumpTable, so numbers go through
// lua_tonumber.
void dumpValue(lua_State* L, int index, const std::string& indent, std::string& out)
{
    const int type = lua_type(L, index);
    switch (type) {
    case LUA_TBOOLEAN:
        out += lua_toboolean(L, index) ? "true" : "false";
        break;
    case LUA_TNUMBER:
        out += doubleToShortString(lua_tonumber(L, index)).bytes();
        break;
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        out += '"';
        out.append(text, length);
        out += '"';
        break;
    }
    case LUA_TFUNCTION: {
        if (lua_iscfunction(L, index)) {
            out += "<C function>";
            break;
        }
        out += "<Lua function>";
        lua_Debug info;
        // With '>' lua_getinfo takes the function from the top of the stack and pops it, so a copy
        // is pushed for it to use up.
        lua_pushvalue(L, index);
        if (lua_getinfo(L, ">nSl", &info)) {
            out += " ";
            // The name can be null for a function that is not being called; the source then stands
            // in, followed by the line of the definition.
            out += info.name ? info.name : (info.source ? info.source : "");
            out += ":" + std::to_string(info.linedefined);
        }
        break;
    }
    case LUA_TTABLE:
        dumpTable(L, index, indent, out);
        break;
    default:
        out += "<" + LuaState::typeName(type).bytes() + ">";
        break;
    }
}

// The slot must already hold a string: a number would be converted in place, and for other types
// lua_tolstring gives null. Comparing lengths first means a Lua string with a zero byte, such as
// "true\0x", does not match "true".
bool textEquals(lua_State* L, int index, const char* text)
{
    size_t length = 0;
    const char* value = lua_tolstring(L, index, &length);
    return std::strlen(text) == length && std::memcmp(value, text, length) == 0;
}

} // namespace

// Reads the entry once, now, so the handle keeps that value even if the entry is assigned later.
// Without a state it stays unset.
LuaVar::LuaVar(const LuaTableRef& entry) : m_state(entry.getState())
{
    lua_State* L = luaStateOf();
    if (!L)
        return;
    LuaStackGuard guard(L);
    entry.pushValue(L);
    popFromStack();
}

// Takes the value over rather than copying it: the stack loses that slot.
LuaVar::LuaVar(LuaState* state, int stackIndex) : m_state(state)
{
    if (luaStateOf())
        takeFromStack(stackIndex);
}

// A null text gives nil, not an empty string.
LuaVar::LuaVar(const char* text, LuaState* state) : m_state(state)
{
    lua_State* L = luaStateOf();
    if (!L)
        return;
    if (text)
        lua_pushstring(L, text);
    else
        lua_pushnil(L);
    popFromStack();
}

// Goes through the stack like other values and ends up in the handle as a number, so it takes no
// registry reference.
LuaVar LuaVar::fromInt(LuaState* state, int value)
{
    LuaVar result(state);
    if (lua_State* L = result.luaStateOf()) {
        lua_pushinteger(L, value);
        result.popFromStack();
    }
    return result;
}

LuaVar LuaVar::fromBool(LuaState* state, bool value)
{
    LuaVar result(state);
    if (lua_State* L = result.luaStateOf()) {
        lua_pushboolean(L, value);
        result.popFromStack();
    }
    return result;
}

// Without a state the result holds no table, since setNewTable then does nothing.
LuaVar LuaVar::newTable(LuaState* state)
{
    LuaVar result(state);
    result.setNewTable();
    return result;
}

LuaVar& LuaVar::operator=(const LuaVar& other)
{
    if (this == &other)
        return *this;
    // A source with no state gives nil but leaves this handle its own state, so it can still
    // create tables or take values later.
    if (!other.m_state) {
        setNil();
        return *this;
    }
    // A reference is an index into one state's registry, so the old one is released through the
    // old state before the new state is set.
    if (other.m_state != m_state)
        setState(other.m_state);
    // Retain first: both may share the reference already.
    if (other.m_ref >= 0)
        m_state->retainReference(other.m_ref);
    release();
    m_ref = other.m_ref;
    m_immediate = other.m_immediate;
    return *this;
}

LuaVar& LuaVar::operator=(LuaVar&& other) noexcept
{
    if (this == &other)
        return *this;
    if (!other.m_state) {
        setNil();
        return *this;
    }
    // The reference changes hands without a retain: this handle drops its own, takes the other's
    // and marks the other unset, so that one reference is not released twice.
    release();
    m_state = other.m_state;
    m_ref = other.m_ref;
    m_immediate = other.m_immediate;
    other.m_ref = UnsetRef;
    return *this;
}

// Reads the entry into a temporary handle first, so assigning an entry of the very table this
// handle holds works: the table is let go after the value has been read.
LuaVar& LuaVar::operator=(const LuaTableRef& entry)
{
    return *this = LuaVar(entry);
}

void LuaVar::setState(LuaState* state)
{
    release();
    m_state = state;
}

// The state is kept; only the value is dropped.
void LuaVar::setNil()
{
    release();
    m_ref = NilRef;
}

void LuaVar::setNewTable()
{
    lua_State* L = luaStateOf();
    if (!L)
        return;
    lua_newtable(L);
    popFromStack();
}

// Anything that is not a table is replaced, a number as well as nil. This differs from ensureTable
// on a table entry, which leaves a value that is not nil alone.
void LuaVar::ensureTable()
{
    if (!isTable())
        setNewTable();
}

// With no state nothing is pushed, so a caller that counts stack slots must have a state or use
// the overload with a fallback.
void LuaVar::push() const
{
    if (lua_State* L = luaStateOf())
        pushRaw(L);
}

// A handle without a state adopts the fallback for good and pushes nil, which keeps an argument
// position filled.
void LuaVar::push(LuaState* fallback)
{
    if (!m_state) {
        m_state = fallback;
        m_ref = UnsetRef;
    }
    push();
}

// Moves the top of the stack into the handle, one slot down in every case. Nil, numbers and
// booleans are popped here and marked by special values of m_ref, with m_immediate holding the
// number or 0 and 1; other types get a registry reference.
void LuaVar::popFromStack()
{
    lua_State* L = luaStateOf();
    if (!L)
        return;
    // Numbers and booleans are kept in the handle: no registry slot to fill and free.
    int ref = NilRef;
    double immediate = 0;
    switch (lua_type(L, -1)) {
    case LUA_TNIL:
        lua_pop(L, 1);
        break;
    case LUA_TNUMBER:
        ref = NumberRef;
        immediate = lua_tonumber(L, -1);
        lua_pop(L, 1);
        break;
    case LUA_TBOOLEAN:
        ref = BooleanRef;
        immediate = lua_toboolean(L, -1) ? 1 : 0;
        lua_pop(L, 1);
        break;
    default:
        ref = m_state->takeReference();
        break;
    }
    // The old reference is dropped only once the new value has been taken.
    release();
    m_ref = ref;
    m_immediate = immediate;
}

// The copy is pushed and popped again before lua_remove runs, so the stack has its old height and
// a negative index still means the same slot. For the top itself the plain pop is enough.
void LuaVar::takeFromStack(int index)
{
    lua_State* L = luaStateOf();
    if (!L)
        return;
    if (index == -1) {
        popFromStack();
        return;
    }
    lua_pushvalue(L, index);
    popFromStack();
    lua_remove(L, index);
}

LuaVar LuaVar::getGlobals() const
{
    return m_state ? m_state->getGlobals() : LuaVar();
}

// The special values of m_ref answer without touching Lua, so this works for a handle with no
// state. A real reference is fetched raw from the registry, looked at and popped.
int LuaVar::type() const
{
    switch (m_ref) {
    case NumberRef:
        return LUA_TNUMBER;
    case BooleanRef:
        return LUA_TBOOLEAN;
    case NilRef:
    case UnsetRef:
        return LUA_TNIL;
    default:
        break;
    }
    lua_State* L = m_state->interpreter();
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
    const int type = lua_type(L, -1);
    lua_pop(L, 1);
    return type;
}

utf8string LuaVar::typeName() const
{
    return LuaState::typeName(type());
}

bool LuaVar::isCFunction() const
{
    if (isNil())
        return false;
    lua_State* L = luaStateOf();
    LuaStackGuard guard(L);
    pushRaw(L);
    return lua_iscfunction(L, -1) != 0;
}

bool LuaVar::isCallable() const
{
    if (isNil())
        return false;
    lua_State* L = luaStateOf();
    LuaStackGuard guard(L);
    pushRaw(L);
    return isCallableAt(L, lua_gettop(L), 0);
}

// Lua's own truth: nil and false are untrue, everything else is true, including 0 and the empty
// string. Booleans live in the handle, so no other value needs looking at.
bool LuaVar::toBool() const
{
    if (m_ref == BooleanRef)
        return m_immediate != 0;
    return !isNil();
}

double LuaVar::toNumber() const
{
    if (m_ref == NumberRef)
        return m_immediate;
    // Nil, unset and boolean handles have negative markers and give 0, so true is 0 here and 1 in
    // convertToNumber. Strings go on to Lua's conversion: "2.5" gives 2.5 and text that is no
    // number gives 0.
    if (m_ref < 0)
        return 0;
    lua_State* L = m_state->interpreter();
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
    const double number = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return number;
}

utf8string LuaVar::toString() const
{
    if (isNil())
        return utf8string();
    lua_State* L = luaStateOf();
    LuaStackGuard guard(L);
    pushRaw(L);
    const int type = lua_type(L, -1);
    // Only strings and numbers have a text here; true gives an empty string, where convertToString
    // gives "true".
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return utf8string();
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    // The length is passed along so that zero bytes inside the string do not cut it short.
    return utf8string(text, length);
}

// Looser than toBool about what is false: 0, tables and functions are false, and a string is true
// only when it is exactly "true", so "1" is false.
bool LuaVar::convertToBool() const
{
    if (isNil())
        return false;
    lua_State* L = luaStateOf();
    LuaStackGuard guard(L);
    pushRaw(L);
    switch (lua_type(L, -1)) {
    case LUA_TBOOLEAN:
        return lua_toboolean(L, -1) != 0;
    case LUA_TNUMBER:
        return lua_tonumber(L, -1) != 0;
    case LUA_TSTRING:
        return textEquals(L, -1, "true");
    default:
        return false;
    }
}

// Text goes through the engine's parseDouble here, not through Lua's conversion as in toNumber.
double LuaVar::convertToNumber() const
{
    if (isNil())
        return 0;
    lua_State* L = luaStateOf();
    LuaStackGuard guard(L);
    pushRaw(L);
    switch (lua_type(L, -1)) {
    case LUA_TBOOLEAN:
        return lua_toboolean(L, -1) ? 1 : 0;
    case LUA_TNUMBER:
        return lua_tonumber(L, -1);
    case LUA_TSTRING:
        return parseDouble(utf8string(lua_tostring(L, -1)));
    default:
        return 0;
    }
}

utf8string LuaVar::convertToString() const
{
    if (isNil())
        return utf8string();
    lua_State* L = luaStateOf();
    LuaStackGuard guard(L);
    pushRaw(L);
    switch (lua_type(L, -1)) {
    case LUA_TBOOLEAN:
        return lua_toboolean(L, -1) ? "true" : "false";
    case LUA_TNUMBER:
        // Numbers use the engine's formatting, which may differ from the text toString gets from
        // Lua.
        return doubleToString(true, lua_tonumber(L, -1), -1);
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        return utf8string(text, length);
    }
    default:
        return utf8string();
    }
}

Interface* LuaVar::toCppObject() const
{
    if (isNil())
        return nullptr;
    lua_State* L = luaStateOf();
    LuaStackGuard guard(L);
    pushRaw(L);
    return LuaIndexing::objectAt(m_state, L, lua_gettop(L));
}

bool LuaVar::toCppObject(void*& pointer) const
{
    // Cleared first, so a failed call does not leave an old pointer in the caller's variable.
    pointer = nullptr;
    if (isNil())
        return false;
    lua_State* L = luaStateOf();
    LuaStackGuard guard(L);
    pushRaw(L);
    return LuaIndexing::carriedPointerAt(m_state, L, lua_gettop(L), pointer);
}

LuaVar LuaVar::getCpp() const
{
    // Raw, so a __cpp field that is merely reachable through __index is not reported as this
    // table's own.
    return rawGet("__cpp");
}

void* LuaVar::getCFunctionData() const
{
    if (isNil())
        return nullptr;
    lua_State* L = luaStateOf();
    LuaStackGuard guard(L);
    pushRaw(L);
    // The data is the closure's first upvalue. lua_getupvalue gives null and pushes nothing when
    // the function has none; an upvalue that is no userdata is rejected below.
    if (!lua_iscfunction(L, -1) || !lua_getupvalue(L, -1, 1))
        return nullptr;
    const int type = lua_type(L, -1);
    if (type != LUA_TLIGHTUSERDATA && type != LUA_TUSERDATA)
        return nullptr;
    return lua_touserdata(L, -1);
}

int LuaVar::toEnumIndex(const char* const* names) const
{
    if (isNil() || !names)
        return -1;
    lua_State* L = luaStateOf();
    LuaStackGuard guard(L);
    pushRaw(L);
    if (lua_type(L, -1) != LUA_TSTRING)
        return -1;
    // The list must end with a null pointer. The match is exact, and the position found is the
    // enum value, so the order of the names matters.
    for (int i = 0; names[i]; ++i)
        if (textEquals(L, -1, names[i]))
            return i;
    return -1;
}

// Lua's primitive length, without __len. For a table it covers the array part: {1, 2, x = 3} has
// length 2, while countEntries gives 3.
int LuaVar::length() const
{
    if (isNil())
        return 0;
    lua_State* L = luaStateOf();
    LuaStackGuard guard(L);
    pushRaw(L);
    return static_cast<int>(lua_objlen(L, -1));
}

int LuaVar::countEntries() const
{
    if (isNil() || !m_state)
        return 0;
    lua_State* L = luaStateOf();
    LuaStackGuard guard(L);
    pushRaw(L);
    if (!lua_istable(L, -1))
        return 0;
    int count = 0;
    lua_pushnil(L);
    // The key sits on top when lua_next runs, which puts the table at -2. Popping just the value
    // afterwards restores that layout.
    while (lua_next(L, -2)) {
        ++count;
        lua_pop(L, 1);
    }
    return count;
}

LuaTableRef LuaVar::operator[](int index)
{
    // A nil handle gets its table before the entry is made: the entry holds a handle of its own,
    // so a table created later would not reach it. The const overloads skip this step, so reading
    // through them does not change the handle.
    if (isNil())
        setNewTable();
    return LuaTableRef(*this, index);
}

LuaTableRef LuaVar::operator[](const char* key)
{
    if (isNil())
        setNewTable();
    return LuaTableRef(*this, key);
}

namespace {

// Keys are kept as C strings; one with a zero byte inside goes in as a handle.
LuaTableRef entryOf(const LuaVar& table, const utf8string& key)
{
    if (key.bytes().find('\0') == std::string::npos)
        return LuaTableRef(table, key.c_str());
    LuaVar handle(table.getState());
    if (lua_State* L = handle.luaStateOf()) {
        // Pushing with the length keeps the bytes after the zero; as a C string, "a\0b" would name
        // the entry "a".
        lua_pushlstring(L, key.c_str(), key.bytes().size());
        handle.popFromStack();
    }
    return LuaTableRef(table, handle);
}

} // namespace

LuaTableRef LuaVar::operator[](const utf8string& key)
{
    if (isNil())
        setNewTable();
    return entryOf(*this, key);
}

LuaTableRef LuaVar::operator[](const LuaVar& key)
{
    if (isNil())
        setNewTable();
    return LuaTableRef(*this, key);
}

LuaTableRef LuaVar::operator[](int index) const
{
    return LuaTableRef(*this, index);
}

LuaTableRef LuaVar::operator[](const char* key) const
{
    return LuaTableRef(*this, key);
}

LuaTableRef LuaVar::operator[](const utf8string& key) const
{
    return entryOf(*this, key);
}

// Leaves one slot, the value: the key is replaced by what was read, and then the table below it is
// removed.
void LuaVar::pushAt(lua_State* L, int index) const
{
    pushRaw(L);
    lua_pushinteger(L, index);
    LuaIndexing::readField(m_state, L, lua_gettop(L) - 1);
    lua_remove(L, -2);
}

// Leaves exactly two slots on every path, this value and the field's value or nil, and returns the
// type of the latter. Callers rely on that count when they pop.
int LuaVar::pushField(lua_State* L, const char* key) const
{
    pushRaw(L);
    const int tableType = lua_type(L, -1);
    // A value that cannot be indexed, such as a plain number, gives nil here instead of running
    // into a Lua error.
    if (!key || (tableType != LUA_TTABLE && !LuaIndexing::canIndex(L, lua_gettop(L), "__index"))) {
        lua_pushnil(L);
        return LUA_TNIL;
    }
    // A table without a metatable runs no metamethod: the plain read.
    bool plain = false;
    if (tableType == LUA_TTABLE) {
        plain = !lua_getmetatable(L, -1);
        if (!plain)
            lua_pop(L, 1);
    }
    if (plain) {
        lua_getfield(L, -1, key);
    } else {
        lua_pushstring(L, key);
        LuaIndexing::readField(m_state, L, lua_gettop(L) - 1);
    }
    int type = lua_type(L, -1);
    // The key is tried whole first, so a field whose name really contains a bar is found before
    // the text is split.
    if (type != LUA_TNIL || !std::strchr(key, '|'))
        return type;
    // The whole key found nothing: each alternative in turn, left to right.
    const int table = lua_gettop(L) - 1;
    for (const char* start = key;;) {
        const char* bar = std::strchr(start, '|');
        const size_t length = bar ? static_cast<size_t>(bar - start) : std::strlen(start);
        // For "alpha|a" the tries are "alpha|a", "alpha", then "a". An empty piece, as in "a||b",
        // is skipped. Each try pops the previous nil before pushing its own result, so the
        // two-slot layout holds, and the last nil stays when none is found.
        if (length > 0) {
            lua_pop(L, 1);
            lua_pushlstring(L, start, length);
            LuaIndexing::readField(m_state, L, table);
            type = lua_type(L, -1);
            if (type != LUA_TNIL)
                return type;
        }
        if (!bar)
            return LUA_TNIL;
        start = bar + 1;
    }
}

LuaVar LuaVar::getAt(int index) const
{
    LuaVar result;
    // The result gets the state even when it stays nil, so the caller can go on to assign or
    // create a value in it.
    result.m_state = m_state;
    if (isNil() || !m_state)
        return result;
    lua_State* L = luaStateOf();
    LuaStackGuard guard(L);
    pushAt(L, index);
    result.popFromStack();
    return result;
}

LuaVar LuaVar::getFirstOf(const char* key) const
{
    LuaVar result;
    result.m_state = m_state;
    if (isNil() || !m_state)
        return result;
    lua_State* L = luaStateOf();
    LuaStackGuard guard(L);
    pushField(L, key);
    result.popFromStack();
    return result;
}

// Reads the table's own field without metamethods. The key is taken literally: bars in it do not
// separate alternatives.
LuaVar LuaVar::rawGet(const char* key) const
{
    LuaVar result(m_state);
    if (isNil() || !m_state || !key)
        return result;
    lua_State* L = luaStateOf();
    LuaStackGuard guard(L);
    pushRaw(L);
    if (!lua_istable(L, -1))
        return result;
    lua_pushstring(L, key);
    lua_rawget(L, -2);
    result.popFromStack();
    return result;
}

void LuaVar::rawSet(const char* key, const LuaVar& value)
{
    if (isNil() || !m_state || !key)
        return;
    lua_State* L = luaStateOf();
    LuaStackGuard guard(L);
    pushRaw(L);
    if (!lua_istable(L, -1))
        return;
    lua_pushstring(L, key);
    // A value of another state cannot be pushed here, because its reference belongs to a different
    // registry. Nil is stored instead, which removes the field.
    if (value.m_state == m_state)
        value.pushRaw(L);
    else
        lua_pushnil(L);
    lua_rawset(L, -3);
}

// Gives an empty handle, without a state, when the value has no metatable.
LuaVar LuaVar::getMetatable() const
{
    if (isNil() || !m_state)
        return LuaVar();
    lua_State* L = luaStateOf();
    LuaStackGuard guard(L);
    pushRaw(L);
    if (!lua_getmetatable(L, -1))
        return LuaVar();
    LuaVar result(m_state);
    result.popFromStack();
    return result;
}

void LuaVar::setMetatable(const LuaVar& metatable)
{
    if (isNil() || !m_state)
        return;
    lua_State* L = luaStateOf();
    LuaStackGuard guard(L);
    pushRaw(L);
    // Only tables and userdata: a number's metatable would be every number's.
    const int type = lua_type(L, -1);
    if (type != LUA_TTABLE && type != LUA_TUSERDATA)
        return;
    // A nil handle removes the metatable, and so does one from another state, which is pushed as
    // nil. Any other value that is not a table is refused below.
    if (metatable.m_state == m_state)
        metatable.pushRaw(L);
    else
        lua_pushnil(L);
    if (!lua_istable(L, -1) && !lua_isnil(L, -1))
        return;
    lua_setmetatable(L, -2);
}

namespace {

// The raw field name of a class table, made an empty table first when it is nil.
LuaVar rawSubTable(const LuaVar& table, const char* name)
{
    LuaVar result(table.getState());
    lua_State* L = table.luaStateOf();
    if (!L || !table.isTable())
        return result;
    LuaStackGuard guard(L);
    table.push();
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    // The stack holds the class table and nil. The nil gives way to a new table; with the name and
    // a copy pushed above it the class table is at -4. After the rawset the new table is back on
    // top for the handle, and both refer to the same table, so later writes reach the class.
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushstring(L, name);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    result.popFromStack();
    return result;
}

} // namespace

// Raw access keeps classes apart: a list inherited through __index is not returned, so getters
// added here do not end up in a base class.
LuaVar LuaVar::getGetters()
{
    return rawSubTable(*this, "__getters");
}

LuaVar LuaVar::getSetters()
{
    return rawSubTable(*this, "__setters");
}

void LuaVar::pushBack(const utf8string& text)
{
    pushBack(LuaVar(text.c_str(), m_state));
}

void LuaVar::pushBack(const LuaVar& value)
{
    if (!m_state)
        return;
    // A nil handle starts a new list, so values can be appended without creating the table first.
    if (isNil())
        setNewTable();
    lua_State* L = luaStateOf();
    LuaStackGuard guard(L);
    pushRaw(L);
    if (!lua_istable(L, -1))
        return;
    const int table = lua_gettop(L);
    // The position is the primitive length plus one: 3 for {1, 2}. Appending nil leaves the length
    // as it was, so the next value takes the same position.
    lua_pushinteger(L, static_cast<lua_Integer>(lua_objlen(L, table)) + 1);
    if (value.m_state == m_state)
        value.pushRaw(L);
    else
        lua_pushnil(L);
    LuaIndexing::writeField(m_state, L, table);
}

bool LuaVar::readString(const char* key, utf8string& out) const
{
    if (isNil())
        return false;
    lua_State* L = m_state->interpreter();
    LuaStackGuard guard(L);
    // The type must match exactly: a number is not accepted as text. On failure out is left
    // unchanged, which lets callers put the default there beforehand.
    if (pushField(L, key) != LUA_TSTRING)
        return false;
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    out = utf8string(text, length);
    return true;
}

bool LuaVar::readInt(const char* key, int& out) const
{
    if (isNil())
        return false;
    lua_State* L = m_state->interpreter();
    const bool found = pushField(L, key) == LUA_TNUMBER;
    if (found)
        out = truncateToInt(lua_tonumber(L, -1));
    // Takes off both slots pushField left. They are popped by hand here, after the number has been
    // read from the top.
    lua_pop(L, 2);
    return found;
}

bool LuaVar::readFloat(const char* key, float& out) const
{
    if (isNil())
        return false;
    lua_State* L = m_state->interpreter();
    const bool found = pushField(L, key) == LUA_TNUMBER;
    if (found)
        out = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 2);
    return found;
}

bool LuaVar::readBool(const char* key, bool& out) const
{
    if (isNil())
        return false;
    lua_State* L = m_state->interpreter();
    // Only a real boolean counts; 0 or "true" leaves out as it was.
    const bool found = pushField(L, key) == LUA_TBOOLEAN;
    if (found)
        out = lua_toboolean(L, -1) != 0;
    lua_pop(L, 2);
    return found;
}

// Shares the alternatives of getFirstOf, so key may list several names separated by bars. An
// absent field gives -1, the same as an unknown name.
int LuaVar::readEnumIndex(const char* key, const char* const* names) const
{
    return getFirstOf(key).toEnumIndex(names);
}

bool LuaVar::readStringAt(int index, utf8string& out) const
{
    if (isNil() || !m_state)
        return false;
    lua_State* L = luaStateOf();
    LuaStackGuard guard(L);
    pushAt(L, index);
    if (lua_type(L, -1) != LUA_TSTRING)
        return false;
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    out = utf8string(text, length);
    return true;
}

// The counterpart of readInt for an array element; pushAt leaves a single value, and the guard
// clears it on either return.
bool LuaVar::readIntAt(int index, int& out) const
{
    if (isNil() || !m_state)
        return false;
    lua_State* L = luaStateOf();
    LuaStackGuard guard(L);
    pushAt(L, index);
    if (lua_type(L, -1) != LUA_TNUMBER)
        return false;
    out = truncateToInt(lua_tonumber(L, -1));
    return true;
}

bool LuaVar::readFloatAt(int index, float& out) const
{
    if (isNil() || !m_state)
        return false;
    lua_State* L = luaStateOf();
    LuaStackGuard guard(L);
    pushAt(L, index);
    if (lua_type(L, -1) != LUA_TNUMBER)
        return false;
    out = static_cast<float>(lua_tonumber(L, -1));
    return true;
}

bool LuaVar::readBoolAt(int index, bool& out) const
{
    if (isNil() || !m_state)
        return false;
    lua_State* L = luaStateOf();
    LuaStackGuard guard(L);
    pushAt(L, index);
    if (lua_type(L, -1) != LUA_TBOOLEAN)
        return false;
    out = lua_toboolean(L, -1) != 0;
    return true;
}

bool LuaVar::asString(utf8string& out) const
{
    if (!isString())
        return false;
    out = toString();
    return true;
}

// Each part is looked up by name and then by position, and true means at least one was found: {x =
// 5} sets x, leaves y and still answers true.
bool LuaVar::readPoint(PointF& point) const
{
    if (isNil() || !m_state)
        return false;
    lua_State* L = luaStateOf();
    LuaStackGuard guard(L);
    pushRaw(L);
    const int table = lua_gettop(L);
    bool found = false;
    const char* names[2] = {"x", "y"};
    float* parts[2] = {&point.x, &point.y};
    for (int i = 0; i < 2; ++i) {
        lua_pushstring(L, names[i]);
        LuaIndexing::readField(m_state, L, table);
        // A named part of the wrong type is dropped and the element tried, so {x = 'a', 6, 7}
        // gives 6, 7.
        if (lua_type(L, -1) != LUA_TNUMBER) {
            lua_pop(L, 1);
            lua_pushinteger(L, i + 1);
            LuaIndexing::readField(m_state, L, table);
        }
        if (lua_type(L, -1) == LUA_TNUMBER) {
            *parts[i] = static_cast<float>(lua_tonumber(L, -1));
            found = true;
        }
        lua_pop(L, 1);
    }
    return found;
}

// The argument serves as the default for the parts that are not given.
PointF LuaVar::toPoint(PointF point) const
{
    readPoint(point);
    return point;
}

bool LuaVar::operator==(const LuaVar& other) const
{
    // Values of different states cannot be put on one stack to compare; they are equal only when
    // both are nil.
    if (m_state != other.m_state || !m_state)
        return isNil() && other.isNil();
    lua_State* L = luaStateOf();
    LuaStackGuard guard(L);
    pushRaw(L);
    other.pushRaw(L);
    return LuaIndexing::equal(m_state, L, -1, -2);
}

bool LuaVar::operator==(const char* text) const
{
    if (isNil() || !text)
        return false;
    lua_State* L = luaStateOf();
    LuaStackGuard guard(L);
    pushRaw(L);
    lua_pushstring(L, text);
    // lua_equal does not convert between types, so the number 1 does not equal "1".
    return lua_equal(L, -1, -2) != 0;
}

bool LuaVar::operator==(const utf8string& text) const
{
    if (isNil())
        return false;
    lua_State* L = luaStateOf();
    LuaStackGuard guard(L);
    pushRaw(L);
    // Compares by length, so a text with a zero byte inside is matched in full, unlike the C
    // string overload.
    lua_pushlstring(L, text.c_str(), text.bytes().size());
    return lua_equal(L, -1, -2) != 0;
}

bool LuaVar::operator==(bool value) const
{
    if (isNil())
        return false;
    lua_State* L = luaStateOf();
    LuaStackGuard guard(L);
    pushRaw(L);
    lua_pushboolean(L, value ? 1 : 0);
    return lua_equal(L, -1, -2) != 0;
}

// Starts with a nil key, which is how a traversal asks for the first pair, and steps once. A value
// that is no table, and an empty table, therefore begin at the end.
LuaVar::iterator LuaVar::begin() const
{
    iterator it;
    it.m_table = LuaVar(m_state);
    it.m_key = LuaVar(m_state);
    it.m_value = LuaVar(m_state);
    if (isTable()) {
        it.m_table = *this;
        ++it;
    }
    return it;
}

LuaVar::iterator LuaVar::end() const
{
    iterator it;
    it.m_table = LuaVar(m_state);
    it.m_key = LuaVar(m_state);
    it.m_value = LuaVar(m_state);
    return it;
}

LuaVarIterator& LuaVarIterator::operator++()
{
    if (atEnd())
        return *this;
    lua_State* L = m_table.luaStateOf();
    LuaStackGuard guard(L);
    m_table.pushRaw(L);
    m_key.pushRaw(L);
    // The key on top of the table is replaced by the next key and its value. The value is
    // uppermost, so it has to be taken first.
    if (LuaIndexing::next(m_table.m_state, L, lua_gettop(L) - 1)) {
        m_value.popFromStack();
        m_key.popFromStack();
    } else {
        // Clearing all three handles makes this the same state as end() and lets go of the table.
        m_table.setNil();
        m_key.setNil();
        m_value.setNil();
    }
    return *this;
}

bool LuaVarIterator::operator==(const LuaVarIterator& other) const
{
    // Iterators that have ended are equal whatever they ran over, so a loop may compare against
    // the end() of another table, as the one for table entries does.
    if (atEnd() || other.atEnd())
        return atEnd() && other.atEnd();
    return m_table == other.m_table && m_key == other.m_key;
}

LuaVar LuaVar::saveToFile(const utf8string& fileName, const utf8string& tableName, bool scramble,
                          int number) const
{
    if (!m_state)
        return LuaVar();
    return m_state->saveTable(*this, fileName, tableName, scramble, number);
}

// With an empty indent a table shows its own fields and those of tables directly inside it; with
// any other indent, inner tables are shortened to a placeholder at once.
utf8string LuaVar::toDebugString(const utf8string& indent) const
{
    lua_State* L = luaStateOf();
    if (!L)
        return "<" + LuaState::typeName(LUA_TNIL) + ">";
    LuaStackGuard guard(L);
    pushRaw(L);
    std::string out;
    dumpValue(L, lua_gettop(L), indent.bytes(), out);
    return utf8string(std::move(out));
}

} // namespace Ovra
