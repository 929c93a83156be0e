// The class library's instance lookups: each class's property names kept up to date as
// properties are added, getters and setters called with the instance, everything else read
// from the class chain or stored raw.
#include "lua/ClassAccess.h"

#include <lua.hpp>

#include <initializer_list>

namespace Ovra::ClassAccess {

namespace {

// Lua's own bound on __index chains; a longer (or looping) getter chain is followed no further.
constexpr int MaxChain = 100;

// What the state keeps per linked class: its property names, every getter and setter table
// its lookups pass through (its chain), and its own getter and setter tables.
enum RecordField
{
    PropertiesField = 1,
    ChainField,
    GettersField,
    SettersField
};

// The upvalues of a class's "__index" and "__newindex", in this order. Scripts cannot reach
// the upvalues of a native function (the debug library refuses them).
enum Upvalue
{
    PropertiesValue = 1,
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

// Walks the getter or setter table at index and the tables it inherits from through
// "__index", as a lookup in it would: each goes into chain, each of their keys into properties.
void gatherFrom(lua_State* L, int properties, int chain, int table)
{
    lua_pushvalue(L, table);
    for (int depth = 0; depth < MaxChain && lua_istable(L, -1); ++depth) {
        lua_pushvalue(L, -1);
        lua_pushboolean(L, 1);
        lua_rawset(L, chain);
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            lua_pop(L, 1);
            lua_pushvalue(L, -1);
            lua_pushboolean(L, 1);
            lua_rawset(L, properties);
        }
        if (!lua_getmetatable(L, -1))
            break;
        lua_pushliteral(L, "__index");
        lua_rawget(L, -2);
        lua_replace(L, -3);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

// Gathers the property names of the class whose record (a table) is at index afresh.
void gather(lua_State* L, int record)
{
    const int base = lua_gettop(L);
    for (int field = PropertiesField; field <= SettersField; ++field)
        lua_rawgeti(L, record, field);
    const int properties = base + 1;
    const int chain = base + 2;
    if (lua_istable(L, properties) && lua_istable(L, chain)) {
        clear(L, properties);
        clear(L, chain);
        gatherFrom(L, properties, chain, base + 3);
        gatherFrom(L, properties, chain, base + 4);
    }
    lua_settop(L, base);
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

// (self, key): the getter's result for a property, else the class chain's entry. Nothing
// here holds a native object, so a raising getter or metamethod unwinds cleanly. The stack is
// read from the top, so a direct call with surplus arguments cannot confuse it.
int index(lua_State* L)
{
    lua_pushvalue(L, 2);
    lua_rawget(L, upvalue(PropertiesValue));
    if (!lua_isnil(L, -1)) {
        lua_pushvalue(L, 2);
        lua_gettable(L, upvalue(GettersValue));
        if (!lua_isnil(L, -1)) {
            lua_pushvalue(L, 1);
            lua_call(L, 1, 1);
            return 1;
        }
        lua_pop(L, 1);
    }
    // Most methods are the class's own: one raw read, the chain only when that misses.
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
    lua_settop(L, 3);
    lua_pushvalue(L, 2);
    lua_rawget(L, upvalue(PropertiesValue));
    if (!lua_isnil(L, 4)) {
        lua_pushvalue(L, 2);
        lua_gettable(L, upvalue(SettersValue));
        if (!lua_isnil(L, 5)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 3);
            lua_call(L, 2, 0);
            return 0;
        }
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
        if (lua_istable(L, -1) && chainHolds(L, lua_gettop(L), 1)) {
            lua_rawgeti(L, -1, PropertiesField);
            if (lua_istable(L, -1)) {
                lua_pushvalue(L, 2);
                lua_pushboolean(L, 1);
                lua_rawset(L, -3);
            }
            lua_pop(L, 1);
        }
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

    lua_createtable(L, 4, 0);
    const int record = lua_gettop(L);
    lua_newtable(L);
    lua_rawseti(L, record, PropertiesField);
    lua_newtable(L);
    lua_rawseti(L, record, ChainField);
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
        lua_rawgeti(L, record, PropertiesField);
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
