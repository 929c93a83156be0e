// The class library's instance lookups: each class's property names, with the getter and
// setter tables that hold them, kept up to date as properties are added; getters and setters
// called with the instance, everything else read from the class chain or stored raw.
#include "lua/ClassAccess.h"

#include "lua/LuaWrapper.h"

#include <lua.hpp>

#include <initializer_list>

namespace Ovra::ClassAccess {

namespace {

// Lua's own bound on __index chains; a longer (or looping) getter chain is followed no further.
constexpr int MaxChain = 100;

// What the state keeps per linked class: for each property name the nearest getter table and
// the nearest setter table of its chain that holds it, every getter and setter table its lookups
// pass through (its chain), and its own getter and setter tables.
enum RecordField
{
    GetterHoldersField = 1,
    SetterHoldersField,
    ChainField,
    GettersField,
    SettersField
};

// The upvalues of a class's "__index" and "__newindex", in this order. Scripts cannot reach
// the upvalues of a native function (the debug library refuses them).
enum Upvalue
{
    GetterHoldersValue = 1,
    SetterHoldersValue,
    GettersValue,
    SettersValue,
    ClassValue,
    UpvalueCount = ClassValue
};

int upvalue(Upvalue which)
{
    return lua_upvalueindex(static_cast<int>(which));
}

void clear(lua_State* L, int table)
{
    lua_pushnil(L);
    while (lua_next(L, table)) {
        lua_pop(L, 1);
        lua_pushvalue(L, -1);
        lua_pushnil(L);
        lua_rawset(L, table);
    }
}

// Replaces the table on top by the table its metatable's "__index" names (anything else
// ends the walk); answers false, having popped it, when it has no metatable.
bool stepUp(lua_State* L)
{
    if (!lua_getmetatable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushliteral(L, "__index");
    lua_rawget(L, -2);
    lua_replace(L, -3);
    lua_pop(L, 1);
    return true;
}

// Walks the getter or setter table at index and the tables it inherits from through
// "__index", nearest first, as a lookup in it would: each goes into chain, and each key not yet
// in holders gets the table that holds it.
void gatherFrom(lua_State* L, int holders, int chain, int table)
{
    lua_pushvalue(L, table);
    for (int depth = 0; depth < MaxChain && lua_istable(L, -1); ++depth) {
        const int current = lua_gettop(L);
        lua_pushvalue(L, current);
        lua_pushboolean(L, 1);
        lua_rawset(L, chain);
        lua_pushnil(L);
        while (lua_next(L, current)) {
            lua_pop(L, 1);
            lua_pushvalue(L, -1);
            lua_rawget(L, holders);
            const bool known = !lua_isnil(L, -1);
            lua_pop(L, 1);
            if (!known) {
                lua_pushvalue(L, -1);
                lua_pushvalue(L, current);
                lua_rawset(L, holders);
            }
        }
        if (!stepUp(L))
            return;
    }
    lua_pop(L, 1);
}

// Gathers the chain and the property holders of the class whose record (a table) is at index
// afresh.
void gather(lua_State* L, int record)
{
    const int base = lua_gettop(L);
    for (int field = GetterHoldersField; field <= SettersField; ++field)
        lua_rawgeti(L, record, field);
    const int getterHolders = base + 1;
    const int setterHolders = base + 2;
    const int chain = base + 3;
    if (lua_istable(L, getterHolders) && lua_istable(L, setterHolders) && lua_istable(L, chain)) {
        clear(L, getterHolders);
        clear(L, setterHolders);
        clear(L, chain);
        gatherFrom(L, getterHolders, chain, base + 4);
        gatherFrom(L, setterHolders, chain, base + 5);
    }
    lua_settop(L, base);
}

// Pushes the nearest table from the one at start up its "__index" chain that holds key raw;
// nil when none does.
void pushHolder(lua_State* L, int start, int key)
{
    lua_pushvalue(L, start);
    for (int depth = 0; depth < MaxChain && lua_istable(L, -1); ++depth) {
        lua_pushvalue(L, key);
        lua_rawget(L, -2);
        const bool holds = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (holds)
            return;
        if (!stepUp(L)) {
            lua_pushnil(L);
            return;
        }
    }
    lua_pop(L, 1);
    lua_pushnil(L);
}

// Finds key's holder in the record (a table) at index again, for the getters and the setters.
void updateHolders(lua_State* L, int record, int key)
{
    for (int field : {GetterHoldersField, SetterHoldersField}) {
        lua_rawgeti(L, record, field);
        lua_rawgeti(L, record, field == GetterHoldersField ? GettersField : SettersField);
        if (lua_istable(L, -2) && lua_istable(L, -1)) {
            const int own = lua_gettop(L);
            lua_pushvalue(L, key);
            pushHolder(L, own, key);
            lua_rawset(L, own - 1);
        }
        lua_pop(L, 2);
    }
}

// Whether the chain of the record (a table) at index holds the table at tableIndex.
bool chainHolds(lua_State* L, int record, int tableIndex)
{
    lua_rawgeti(L, record, ChainField);
    bool holds = false;
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, tableIndex);
        lua_rawget(L, -2);
        holds = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return holds;
}

// Pushes the getter or setter for the key at index 2, read from the table its holders name
// or, should that table have lost it, looked up through the chain from own; answers its index,
// 0 when the key is no such property (whatever was pushed stays).
[[gnu::always_inline]] inline int pushAccessor(lua_State* L, int holders, int own)
{
    lua_pushvalue(L, 2);
    lua_rawget(L, holders);
    if (lua_isnil(L, -1))
        return 0;
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pushvalue(L, 2);
        lua_gettable(L, own);
        if (lua_isnil(L, -1))
            return 0;
    }
    return lua_gettop(L);
}

// (self, key): the getter's result for a property, else the class chain's entry. Nothing
// here holds a native object, so a raising getter or metamethod unwinds cleanly. The stack is
// read from the top, so a direct call with surplus arguments cannot confuse it.
int index(lua_State* L)
{
    if (const int getter = pushAccessor(L, upvalue(GetterHoldersValue), upvalue(GettersValue))) {
        // A bound getter runs without a second Lua call, on self where it lies; its result,
        // if any, is on top.
        const int self[] = {1};
        const int results = LuaWrapperBase::callDirect(L, getter, self, 1);
        if (results != LuaWrapperBase::NotDirect)
            return results;
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
        return 1;
    }
    // Most methods are the class's own: one raw read, the chain only when that misses. What
    // the property lookup left stays below: only the top value is answered.
    lua_pushvalue(L, 2);
    lua_rawget(L, upvalue(ClassValue));
    if (!lua_isnil(L, -1))
        return 1;
    lua_pushvalue(L, 2);
    lua_gettable(L, upvalue(ClassValue));
    return 1;
}

// (self, key, value): the setter for a property, else a raw store in the instance.
int newIndex(lua_State* L)
{
    if (lua_gettop(L) != 3)
        lua_settop(L, 3);
    if (const int setter = pushAccessor(L, upvalue(SetterHoldersValue), upvalue(SettersValue))) {
        // A bound setter runs on self and the value where they lie.
        const int selfAndValue[] = {1, 3};
        if (LuaWrapperBase::callDirect(L, setter, selfAndValue, 2) == LuaWrapperBase::NotDirect) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 3);
            lua_call(L, 2, 0);
        }
        return 0;
    }
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

// "__newindex" of getter and setter tables: (table, key, value) stored raw, and the key becomes
// a property of every class whose lookups go through that table. Upvalue: the records.
int propertyAdded(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 3);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_rawset(L, 1);
    if (lua_isnil(L, 3))
        return 0;
    lua_pushnil(L);
    while (lua_next(L, lua_upvalueindex(1))) {
        if (lua_istable(L, -1) && chainHolds(L, lua_gettop(L), 1))
            updateHolders(L, lua_gettop(L), 2);
        lua_pop(L, 1);
    }
    return 0;
}

// link(class, getters, setters) -> __index, __newindex. Called once the class's getter and
// setter tables inherit from its parent's; classes linked below it gather their names again.
// Upvalue: the records, by class table.
int link(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checktype(L, 2, LUA_TTABLE);
    luaL_checktype(L, 3, LUA_TTABLE);
    lua_settop(L, 3);

    lua_createtable(L, 5, 0);
    const int record = lua_gettop(L);
    for (int field : {GetterHoldersField, SetterHoldersField, ChainField}) {
        lua_newtable(L);
        lua_rawseti(L, record, field);
    }
    lua_pushvalue(L, 2);
    lua_rawseti(L, record, GettersField);
    lua_pushvalue(L, 3);
    lua_rawseti(L, record, SettersField);
    lua_pushvalue(L, 1);
    lua_pushvalue(L, record);
    lua_rawset(L, lua_upvalueindex(1));
    gather(L, record);

    lua_pushnil(L);
    while (lua_next(L, lua_upvalueindex(1))) {
        const int other = lua_gettop(L);
        if (lua_istable(L, other) && !lua_rawequal(L, other, record) &&
            (chainHolds(L, other, 2) || chainHolds(L, other, 3)))
            gather(L, other);
        lua_pop(L, 1);
    }

    for (lua_CFunction function : {index, newIndex}) {
        lua_rawgeti(L, record, GetterHoldersField);
        lua_rawgeti(L, record, SetterHoldersField);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, 3);
        lua_pushvalue(L, 1);
        lua_pushcclosure(L, function, UpvalueCount);
    }
    return 2;
}

} // namespace

void install(lua_State* L)
{
    lua_createtable(L, 0, 2);
    lua_newtable(L); // the records, by class table
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, link, 1);
    lua_setfield(L, -3, "link");
    lua_pushcclosure(L, propertyAdded, 1);
    lua_setfield(L, -2, "propertyAdded");
    lua_setglobal(L, "instanceAccess");
}

} // namespace Ovra::ClassAccess
