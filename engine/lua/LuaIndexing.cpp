// Table reads, writes, comparisons and traversal that run a metamethod only inside a protected
// call, and the recognition of the native objects scripts hand back.
#include "lua/LuaIndexing.h"

#include "lua/LuaSharedHandle.h"
#include "lua/LuaState.h"

#include <string_view>

namespace Ovra::LuaIndexing {

namespace {

// Lua's own bound on __index and __newindex chains.
constexpr int MaxChain = 100;

int getOperation(lua_State* L)
{
    lua_settop(L, 2);
    lua_gettable(L, 1);
    return 1;
}

int setOperation(lua_State* L)
{
    lua_settop(L, 3);
    lua_settable(L, 1);
    return 0;
}

int equalOperation(lua_State* L)
{
    lua_pushboolean(L, lua_equal(L, 1, 2));
    return 1;
}

int nextOperation(lua_State* L)
{
    lua_settop(L, 2);
    if (lua_next(L, 1))
        return 2;
    lua_pushnil(L);
    lua_pushnil(L);
    return 2;
}

// Whether the metatable of the value at index has the event; nothing is left on the stack.
bool hasEvent(lua_State* L, int index, const char* event)
{
    if (!lua_getmetatable(L, index))
        return false;
    lua_pushstring(L, event);
    lua_rawget(L, -2);
    const bool found = !lua_isnil(L, -1);
    lua_pop(L, 2);
    return found;
}

bool isNilOrNaN(lua_State* L, int index)
{
    if (lua_isnil(L, index))
        return true;
    if (lua_type(L, index) != LUA_TNUMBER)
        return false;
    const lua_Number number = lua_tonumber(L, index);
    return number != number;
}

// Calls operation with the nargs values on top, under lua_pcall; leaves nresults values (nils
// when it failed). Failures are kept by the state's capture, or written out through the
// message handler; without a state they are only dropped.
bool runProtected(LuaState* state, lua_State* L, int operation, int nargs, int nresults)
{
    const bool logging = state && !state->capturingErrors();
    if (state)
        state->pushIndexingOperation(L, operation);
    else
        lua_pushcfunction(L, operationFunction(operation));
    lua_insert(L, -(nargs + 1));
    int handler = 0;
    if (logging) {
        state->pushMessageHandler(L);
        lua_insert(L, -(nargs + 2));
        handler = lua_gettop(L) - nargs - 1;
    }
    const bool ok = lua_pcall(L, nargs, nresults, handler) == 0;
    if (!ok) {
        if (state)
            state->keepFailure(L);
        else
            lua_pop(L, 1);
        for (int i = 0; i < nresults; ++i)
            lua_pushnil(L);
    }
    if (logging)
        lua_remove(L, handler);
    return ok;
}

// The key "__cpp": the state keeps the interned string, so no new one is hashed per call.
void pushCppKey(LuaState* state, lua_State* L)
{
    if (state)
        lua_rawgeti(L, LUA_REGISTRYINDEX, state->cppKeyReference());
    else
        lua_pushliteral(L, "__cpp");
}

// The light userdata or userdata a table's raw "__cpp" holds, or the value itself; pushes one
// value.
void pushCarrier(lua_State* L, int index)
{
    if (lua_type(L, index) == LUA_TTABLE) {
        lua_pushliteral(L, "__cpp");
        lua_rawget(L, index);
    } else {
        lua_pushvalue(L, index);
    }
}

} // namespace

lua_CFunction operationFunction(int which)
{
    switch (which) {
    case GetOperation:
        return getOperation;
    case SetOperation:
        return setOperation;
    case EqualOperation:
        return equalOperation;
    default:
        return nextOperation;
    }
}

void readField(LuaState* state, lua_State* L, int tableIndex)
{
    if (lua_type(L, tableIndex) == LUA_TTABLE) {
        // The usual cases first: a table without a metatable, and a key in the table itself.
        if (!lua_getmetatable(L, tableIndex)) {
            lua_rawget(L, tableIndex);
            return;
        }
        lua_pushvalue(L, -2);
        lua_rawget(L, tableIndex); // key, metatable, value
        if (!lua_isnil(L, -1)) {
            lua_replace(L, -3);
            lua_pop(L, 1);
            return;
        }
        lua_pop(L, 1); // key, metatable
        // Then follow the chain raw while it is made of tables (a class and its parents), where
        // no metamethod can run.
        for (int depth = 0;; ++depth) {
            lua_pushliteral(L, "__index");
            lua_rawget(L, -2); // key, metatable, handler
            const int type = lua_type(L, -1);
            if (type == LUA_TNIL) {
                lua_pop(L, 2);
                lua_pushnil(L);
                lua_replace(L, -2);
                return;
            }
            if (type != LUA_TTABLE || depth == MaxChain) {
                lua_pop(L, 2); // key
                break;
            }
            lua_replace(L, -2); // key, holder
            lua_pushvalue(L, -2);
            lua_rawget(L, -2); // key, holder, value
            if (!lua_isnil(L, -1) || !lua_getmetatable(L, -2)) {
                lua_replace(L, -3);
                lua_pop(L, 1);
                return;
            }
            lua_replace(L, -3); // key, next metatable, nil
            lua_pop(L, 1);
        }
    } else if (!canIndex(L, tableIndex, "__index")) {
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    // A metamethod may run (or the chain is too long): the whole read, protected.
    lua_pushvalue(L, tableIndex);
    lua_insert(L, -2);
    runProtected(state, L, GetOperation, 2, 1);
}

void writeField(LuaState* state, lua_State* L, int tableIndex)
{
    const bool isTable = lua_type(L, tableIndex) == LUA_TTABLE;
    if (isTable) {
        if (isNilOrNaN(L, -2)) {
            lua_pop(L, 2);
            return;
        }
        // A key the table holds, or a table without __newindex, is assigned raw.
        lua_pushvalue(L, -2);
        lua_rawget(L, tableIndex);
        const bool present = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (present || !hasEvent(L, tableIndex, "__newindex")) {
            lua_rawset(L, tableIndex);
            return;
        }
    } else if (!canIndex(L, tableIndex, "__newindex")) {
        lua_pop(L, 2);
        return;
    }
    lua_pushvalue(L, tableIndex);
    lua_insert(L, -3);
    runProtected(state, L, SetOperation, 3, 0);
}

bool equal(LuaState* state, lua_State* L, int a, int b)
{
    a = absolute(L, a);
    b = absolute(L, b);
    if (lua_rawequal(L, a, b))
        return true;
    const int type = lua_type(L, a);
    if (type != lua_type(L, b) || (type != LUA_TTABLE && type != LUA_TUSERDATA))
        return false;
    // __eq runs only when both values have one.
    if (!hasEvent(L, a, "__eq") || !hasEvent(L, b, "__eq"))
        return false;
    lua_pushvalue(L, a);
    lua_pushvalue(L, b);
    runProtected(state, L, EqualOperation, 2, 1);
    const bool result = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return result;
}

bool next(LuaState* state, lua_State* L, int tableIndex)
{
    // lua_next raises only for a key the table does not know; one it holds is safe.
    bool known = lua_isnil(L, -1);
    if (!known) {
        lua_pushvalue(L, -1);
        lua_rawget(L, tableIndex);
        known = !lua_isnil(L, -1);
        lua_pop(L, 1);
    }
    if (known)
        return lua_next(L, tableIndex) != 0;
    // A key whose entry was cleared during the walk is still known to lua_next; any other
    // ends the walk.
    lua_pushvalue(L, tableIndex);
    lua_insert(L, -2);
    runProtected(state, L, NextOperation, 2, 2);
    if (lua_isnil(L, -2)) {
        lua_pop(L, 2);
        return false;
    }
    return true;
}

void getGlobal(LuaState* state, lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    readField(state, L, LUA_GLOBALSINDEX);
}

void setGlobal(LuaState* state, lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_insert(L, -2);
    writeField(state, L, LUA_GLOBALSINDEX);
}

bool carriedPointerAt(LuaState* state, lua_State* L, int index, void*& pointer)
{
    pointer = nullptr;
    const int type = lua_type(L, index);
    if (type == LUA_TLIGHTUSERDATA) {
        pointer = lua_touserdata(L, index);
        return true;
    }
    if (type != LUA_TTABLE)
        return false;
    // An object's own table is known by its address; any other table carries its object in
    // "__cpp", raw or else through its metatable.
    if (state) {
        if (Interface* object = state->objectOfTable(lua_topointer(L, index))) {
            pointer = object;
            return true;
        }
    }
    index = absolute(L, index);
    pushCppKey(state, L);
    lua_rawget(L, index);
    int found = lua_type(L, -1);
    if (found == LUA_TNIL) {
        lua_pop(L, 1);
        pushCppKey(state, L);
        readField(state, L, index);
        found = lua_type(L, -1);
    }
    if (found == LUA_TLIGHTUSERDATA)
        pointer = lua_touserdata(L, -1);
    lua_pop(L, 1);
    return found == LUA_TLIGHTUSERDATA;
}

Interface* objectAt(LuaState* state, lua_State* L, int index)
{
    // The one kind of userdata that is an engine object: a shared handle, known by its tag.
    const int type = lua_type(L, index);
    if (type == LUA_TUSERDATA)
        return sharedHandleAt(L, index);
    if (!state || (type != LUA_TTABLE && type != LUA_TLIGHTUSERDATA))
        return nullptr;
    if (type == LUA_TTABLE) {
        if (Interface* object = state->objectOfTable(lua_topointer(L, index)))
            return object;
    }
    // Any other carrier names an object only when the object has no table of its own: a
    // pointer copied out of an object's table is the same value whether that object still
    // lives or died and left its address to a new one.
    void* pointer = nullptr;
    if (!carriedPointerAt(state, L, index, pointer) || !pointer || !state->isLiveObject(pointer) ||
        state->tableOfObject(pointer))
        return nullptr;
    return static_cast<Interface*>(pointer);
}

const char* refusedObject(LuaState* state, lua_State* L, int index)
{
    index = absolute(L, index);
    const bool table = lua_type(L, index) == LUA_TTABLE;
    if (table) {
        lua_pushliteral(L, "__deleted");
        lua_rawget(L, index);
        const bool deleted = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        if (deleted)
            return "the object was destroyed";
    }
    // An object's own table names its object whatever its "__cpp" holds.
    if (table && state && state->objectOfTable(lua_topointer(L, index)))
        return "an object of another class";
    pushCarrier(L, index);
    const char* reason = nullptr;
    switch (lua_type(L, -1)) {
    case LUA_TLIGHTUSERDATA: {
        void* pointer = lua_touserdata(L, -1);
        if (!pointer)
            break;
        if (!state || !state->isLiveObject(pointer))
            reason = "a pointer to no live object";
        else if (state->tableOfObject(pointer))
            reason = "a \"__cpp\" pointer apart from its object's own table, which may have outlived "
                     "its object";
        else
            reason = "an object of another class";
        break;
    }
    case LUA_TUSERDATA:
        reason = sharedHandleAt(L, -1) ? "an object of another class" : "a userdata the engine did not make";
        break;
    case LUA_TSTRING:
        if (table && lua_objlen(L, -1) == 9 && std::string_view(lua_tostring(L, -1), 9) == "<deleted>")
            reason = "the object was destroyed";
        break;
    default:
        break;
    }
    lua_pop(L, 1);
    return reason;
}

} // namespace Ovra::LuaIndexing
