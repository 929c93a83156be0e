// Ordinary indexing, comparison and traversal for native code that must never meet a Lua error
// outside a protected call: a plain table is read raw, and whatever could run a metamethod runs
// under lua_pcall. A value Lua could not index reads as nil and takes no writes. Internal to
// engine/lua.
#pragma once

#include <lua.hpp>

#include <climits>

namespace Ovra {

class Interface;
class LuaState;

namespace LuaIndexing {

// The native functions the protected forms run, one per operation; the LuaState keeps each
// as a function value.
enum Operation
{
    GetOperation,
    SetOperation,
    EqualOperation,
    NextOperation,
    OperationCount
};
lua_CFunction operationFunction(int which);

// The index as counted from the stack's bottom, so that pushes do not move it; pseudo-indices
// stay as they are.
inline int absolute(lua_State* L, int index)
{
    return (index < 0 && index > LUA_REGISTRYINDEX) ? lua_gettop(L) + index + 1 : index;
}

// Whether the value at an absolute index takes ordinary indexing for event
// ("__index" for reads, "__newindex" for writes).
inline bool canIndex(lua_State* L, int index, const char* event)
{
    const int type = lua_type(L, index);
    if (type == LUA_TTABLE)
        return true;
    if (type == LUA_TNIL || type == LUA_TNONE || !lua_getmetatable(L, index))
        return false;
    lua_pushstring(L, event);
    lua_rawget(L, -2);
    const bool found = !lua_isnil(L, -1);
    lua_pop(L, 2);
    return found;
}

// In each form below, index is absolute (or a pseudo-index) and state is the interpreter the
// thread L belongs to. A Lua error a metamethod raises is written out (or kept by the state's
// error capture while a bound function fetches its arguments) and the operation reads nil,
// writes nothing or compares unequal.

// The key on top is replaced by the value of that key in the value at tableIndex.
void readField(LuaState* state, lua_State* L, int tableIndex);
// Key and value on top are assigned into the value at tableIndex and popped. A nil or NaN key
// takes no write.
void writeField(LuaState* state, lua_State* L, int tableIndex);
// Lua equality of two stack values, __eq honoured.
bool equal(LuaState* state, lua_State* L, int a, int b);
// lua_next that never raises: with the key on top, pushes the next key and value and answers
// true, or pops the key and answers false at the end (and for a key the table never held).
bool next(LuaState* state, lua_State* L, int tableIndex);
// The global name onto the stack; the value on top into the global name (popped).
void getGlobal(LuaState* state, lua_State* L, const char* name);
void setGlobal(LuaState* state, lua_State* L, const char* name);

// The native object a stack value carries: a live object's own table (known by its address,
// whatever a script stored in its "__cpp" since); or a light userdata, or another table's
// "__cpp" field (raw, else through ordinary indexing), when the pointer is one of the state's
// live objects that has no table of its own (an object with a table is named by that table
// alone: a pointer copied out of it is the same value after the object died and a new one took
// its address); or a shared handle (LuaSharedHandle), known by the tag only the engine writes.
// Null for anything else, every other userdata among them.
Interface* objectAt(LuaState* state, lua_State* L, int index);
// The pointer a stack value carries, live object or not: a light userdata, a live object's own
// table, or another table's "__cpp" field (raw, else through ordinary indexing) holding a light
// userdata. False for anything else, a destroyed object's table ("<deleted>") among them.
bool carriedPointerAt(LuaState* state, lua_State* L, int index, void*& pointer);
// Why a value that carries an object reference gives none (a destroyed object's table, a
// pointer to no live object, an object's pointer apart from its own table, a userdata the
// engine did not make, an object of another class than the one wanted); null for values that
// carry none (nil, numbers, plain tables), which simply mean "no object". Raw reads only.
const char* refusedObject(LuaState* state, lua_State* L, int index);

// A Lua number truncated toward zero, clamped to int (NaN reads 0).
inline int truncateToInt(double value)
{
    // Every number that truncates into int's range (NaN is none) takes one test.
    if (value > static_cast<double>(INT_MIN) - 1.0 && value < static_cast<double>(INT_MAX) + 1.0)
        return static_cast<int>(value);
    if (value != value)
        return 0;
    return value > 0 ? INT_MAX : INT_MIN;
}

} // namespace LuaIndexing
} // namespace Ovra
