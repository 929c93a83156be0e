// The class library's instance lookups: each class's property names, with the getter and
// setter tables that hold them, kept up to date as properties are added; getters and setters
// called with the instance, everything else read from the class chain or stored raw.
#include "lua/ClassAccess.h"

#include "lua/LuaIndexing.h"
#include "lua/LuaState.h"
#include "lua/LuaWrapper.h"

#include <lua.hpp>

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <typeinfo>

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
    SettersField,
    // For each property whose setter writes numbers directly: {holder, setter, setter's
    // number}; the write goes direct only while the holder still has that setter.
    DirectField,
    // The metatable of the direct table while it is not made (see directIsMade).
    DirectMakerField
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

// The upvalues of link; propertyAdded has the first two.
enum LinkUpvalue
{
    RecordsValue = 1,
    // For each getter and setter table, the classes whose chains went through it when they were
    // last gathered (a set): all a change of that table can concern, so a new property visits
    // those and not every class.
    DependentsValue,
    // make(direct, usual) -> the Lua "__newindex" of a class; nil without direct writes.
    MakeNewIndexValue
};

void clear(lua_State* L, int table);

const char* const SealedKey = "Ovra.sealedLookups";
// The objects' own tables (weak keys): each with its address, as direct writes name it, or
// false once a write found that no setter writes directly into its object.
const char* const HandlesKey = "Ovra.objectHandles";

DirectWrites* directWritesOf(lua_State* L)
{
    LuaState* state = LuaState::fromInterpreter(L);
    return state ? state->directWrites() : nullptr;
}

// Makes the entry of the key at index in the direct table of the record (a table) at index
// anew: the setter its holders name, when that setter writes numbers directly, else none.
void refreshDirect(lua_State* L, int record, int key)
{
    DirectWrites* writes = directWritesOf(L);
    lua_rawgeti(L, record, DirectField);
    if (!writes || !lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    const int direct = lua_gettop(L);
    lua_pushvalue(L, key);
    lua_pushnil(L); // the entry
    lua_rawgeti(L, record, SetterHoldersField);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, key);
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, key);
            lua_rawget(L, -2);
            LuaWrapperBase* setter = LuaWrapperBase::wrapperAt(L, -1);
            if (setter && setter->writesNumbers() && setter->allowsSomeClass()) {
                const int id = writes->idOf(setter);
                lua_createtable(L, 3, 0);
                lua_pushvalue(L, -3);
                lua_rawseti(L, -2, 1);
                lua_pushvalue(L, -2);
                lua_rawseti(L, -2, 2);
                lua_pushinteger(L, id);
                lua_rawseti(L, -2, 3);
                lua_replace(L, direct + 2);
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_rawset(L, direct);
    lua_pop(L, 1);
}

// A class's direct table is made on the first write through its "__newindex", not as classes
// and properties are registered (hundreds of each at start-up, most never written to through
// every class): until then it is empty, with a metatable whose "__index" (makeDirect) fills it.
// Once made it is kept up to date property by property, until its chain changes.
bool directIsMade(lua_State* L, int record)
{
    const int base = lua_gettop(L);
    lua_rawgeti(L, record, DirectField);
    const bool made = lua_istable(L, -1) && !lua_getmetatable(L, -1);
    lua_settop(L, base);
    return made;
}

// Empties the direct table of the record (a table) at index and gives it back the metatable
// that makes it on the next write.
void unmakeDirect(lua_State* L, int record)
{
    lua_rawgeti(L, record, DirectField);
    lua_rawgeti(L, record, DirectMakerField);
    if (lua_istable(L, -2) && lua_istable(L, -1)) {
        clear(L, lua_gettop(L) - 1);
        lua_setmetatable(L, -2);
        lua_pop(L, 1);
        return;
    }
    lua_pop(L, 2);
}

// "__index" of a direct table not yet made: (direct, key) fills it with an entry for every
// property of the class's setters, drops its metatable and answers the key's entry.
// Upvalue: the record.
int makeDirect(lua_State* L)
{
    lua_settop(L, 2);
    const int record = lua_upvalueindex(1);
    lua_rawgeti(L, record, DirectField);
    lua_rawgeti(L, record, SetterHoldersField);
    if (!lua_rawequal(L, 1, 3) || !lua_istable(L, 4)) {
        lua_pushnil(L);
        return 1;
    }
    clear(L, 3);
    lua_pushnil(L);
    while (lua_next(L, 4)) {
        lua_pop(L, 1);
        refreshDirect(L, record, lua_gettop(L));
    }
    // Made in full: from now on a miss means no direct entry.
    lua_pushnil(L);
    lua_setmetatable(L, 3);
    lua_pushvalue(L, 2);
    lua_rawget(L, 3);
    return 1;
}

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
    // Every property may have moved: the direct table is made again on the next write.
    unmakeDirect(L, record);
}

// Notes the class at index among the dependents (a table at index) of every table in the chain
// of the record (a table) at index.
void noteDependents(lua_State* L, int record, int cls, int dependents)
{
    lua_rawgeti(L, record, ChainField);
    const int chain = lua_gettop(L);
    if (lua_istable(L, chain)) {
        lua_pushnil(L);
        while (lua_next(L, chain)) {
            lua_pop(L, 1);
            lua_pushvalue(L, -1);
            lua_rawget(L, dependents);
            if (!lua_istable(L, -1)) {
                lua_pop(L, 1);
                lua_newtable(L);
                lua_pushvalue(L, -2);
                lua_pushvalue(L, -2);
                lua_rawset(L, dependents);
            }
            lua_pushvalue(L, cls);
            lua_pushboolean(L, 1);
            lua_rawset(L, -3);
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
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
    if (directIsMade(L, record))
        refreshDirect(L, record, key);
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
// a property of every class whose lookups go through that table. Upvalues: the records and the
// dependents (see LinkUpvalue).
int propertyAdded(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 3);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_rawset(L, 1);
    if (lua_isnil(L, 3))
        return 0;
    lua_pushvalue(L, 1);
    lua_rawget(L, lua_upvalueindex(DependentsValue));
    if (!lua_istable(L, 4))
        return 0;
    lua_pushnil(L);
    while (lua_next(L, 4)) {
        lua_pop(L, 1);
        lua_pushvalue(L, -1);
        lua_rawget(L, lua_upvalueindex(RecordsValue));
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

    lua_createtable(L, DirectMakerField, 0);
    const int record = lua_gettop(L);
    for (int field : {GetterHoldersField, SetterHoldersField, ChainField, DirectField}) {
        lua_newtable(L);
        lua_rawseti(L, record, field);
    }
    lua_pushvalue(L, 2);
    lua_rawseti(L, record, GettersField);
    lua_pushvalue(L, 3);
    lua_rawseti(L, record, SettersField);
    lua_pushvalue(L, 1);
    lua_pushvalue(L, record);
    lua_rawset(L, lua_upvalueindex(RecordsValue));
    const int dependents = lua_upvalueindex(DependentsValue);
    gather(L, record);
    noteDependents(L, record, 1, dependents);

    // The other classes whose chains go through its tables, gathered once all are known
    // (gathering adds to the sets being read).
    lua_newtable(L);
    const int others = lua_gettop(L);
    for (int own : {2, 3}) {
        lua_pushvalue(L, own);
        lua_rawget(L, dependents);
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            while (lua_next(L, -2)) {
                lua_pop(L, 1);
                if (!lua_rawequal(L, -1, 1)) {
                    lua_pushvalue(L, -1);
                    lua_pushboolean(L, 1);
                    lua_rawset(L, others);
                }
            }
        }
        lua_pop(L, 1);
    }
    lua_pushnil(L);
    while (lua_next(L, others)) {
        lua_pop(L, 1);
        const int cls = lua_gettop(L);
        lua_pushvalue(L, cls);
        lua_rawget(L, lua_upvalueindex(RecordsValue));
        const int other = lua_gettop(L);
        if (lua_istable(L, other) && (chainHolds(L, other, 2) || chainHolds(L, other, 3))) {
            gather(L, other);
            noteDependents(L, other, cls, dependents);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);

    for (lua_CFunction function : {index, newIndex}) {
        lua_rawgeti(L, record, GetterHoldersField);
        lua_rawgeti(L, record, SetterHoldersField);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, 3);
        lua_pushvalue(L, 1);
        lua_pushcclosure(L, function, UpvalueCount);
    }
    // With direct writes, the usual "__newindex" is what the Lua one falls back to.
    if (lua_isfunction(L, lua_upvalueindex(MakeNewIndexValue))) {
        lua_createtable(L, 0, 1);
        lua_pushvalue(L, record);
        lua_pushcclosure(L, makeDirect, 1);
        lua_setfield(L, -2, "__index");
        lua_rawseti(L, record, DirectMakerField);
        unmakeDirect(L, record);
        const int usual = lua_gettop(L);
        lua_pushvalue(L, lua_upvalueindex(MakeNewIndexValue));
        lua_rawgeti(L, record, DirectField);
        lua_pushvalue(L, usual);
        lua_call(L, 2, 1);
        lua_replace(L, usual);
        lua_getfield(L, LUA_REGISTRYINDEX, SealedKey);
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, usual);
            lua_pushboolean(L, 1);
            lua_rawset(L, -3);
        }
        lua_pop(L, 1);
    }
    return 2;
}

} // namespace

// The states that write directly, by place; a place is handed out once a state asks and freed
// when it closes. Each state is used by one thread, which alone calls with its place.
constexpr int PlaceCount = 64;
std::atomic<DirectWrites*> places[PlaceCount];

DirectWrites::DirectWrites(LuaState* state) : m_state(state)
{
    for (int place = 1; place < PlaceCount; ++place) {
        DirectWrites* none = nullptr;
        if (places[place].compare_exchange_strong(none, this)) {
            m_place = place;
            return;
        }
    }
}

DirectWrites::~DirectWrites()
{
    if (m_place)
        places[m_place].store(nullptr);
}

int DirectWrites::idOf(LuaWrapperBase* setter)
{
    if (!setter->directWriteId()) {
        setter->setDirectWriteId(static_cast<int>(m_setters.size()));
        m_setters.push_back(setter);
    }
    return setter->directWriteId();
}

void DirectWrites::forget(int id)
{
    if (id > 0 && static_cast<std::size_t>(id) < m_setters.size())
        m_setters[static_cast<std::size_t>(id)] = nullptr;
}

void DirectWrites::allowClass(const std::type_info& type)
{
    if (!allowsClass(type))
        m_classes.push_back(&type);
}

bool DirectWrites::allowsClass(const std::type_info& type) const
{
    for (const std::type_info* allowed : m_classes)
        if (allowed == &type)
            return true;
    return false;
}

std::string DirectWrites::takeError()
{
    std::string error;
    error.swap(m_error);
    return error;
}

int DirectWrites::write(int place, double table, int id, double value) noexcept
{
    if (place <= 0 || place >= PlaceCount || id <= 0)
        return LuaWrapperBase::WriteRefused;
    DirectWrites* writes = places[place].load(std::memory_order_relaxed);
    if (!writes || static_cast<std::size_t>(id) >= writes->m_setters.size())
        return LuaWrapperBase::WriteRefused;
    LuaWrapperBase* setter = writes->m_setters[static_cast<std::size_t>(id)];
    // Any number may come: only one in the range of addresses converts.
    if (!setter || !(table >= 1.0 && table < 9007199254740992.0))
        return LuaWrapperBase::WriteRefused;
    const auto address = static_cast<std::uintptr_t>(table);
    Interface* object = writes->m_state->objectOfTable(reinterpret_cast<const void*>(address));
    if (!object)
        return LuaWrapperBase::WriteRefused;
    if (!writes->allowsClass(typeid(*object)))
        return WriteNever;
    return setter->writeNumber(object, value, writes->m_error);
}

void addObjectTable(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TTABLE)
        return;
    const int table = LuaIndexing::absolute(L, index);
    lua_getfield(L, LUA_REGISTRYINDEX, HandlesKey);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, table);
        lua_pushnumber(L, static_cast<lua_Number>(reinterpret_cast<std::uintptr_t>(lua_topointer(L, table))));
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

bool isSealed(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TFUNCTION)
        return false;
    const int function = LuaIndexing::absolute(L, index);
    lua_getfield(L, LUA_REGISTRYINDEX, SealedKey);
    bool sealed = false;
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, function);
        lua_rawget(L, -2);
        sealed = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return sealed;
}

namespace {

#ifdef OVRA_LUAJIT
// () raises what the failed direct write's target threw, as the usual path would have.
int raiseWriteError(lua_State* L)
{
    {
        DirectWrites* writes = directWritesOf(L);
        const std::string text = writes ? writes->takeError() : std::string();
        lua_pushlstring(L, text.data(), text.size());
    }
    return lua_error(L);
}

// make(direct, usual) -> "__newindex": a number written to a property with a direct entry goes
// to the setter's member through the FFI; everything else, and a write the member refused, is
// the usual "__newindex"'s. No global is read, so a changed environment changes nothing.
const char MakeNewIndexSource[] = R"LUA(
local ffi, address, place, raise, handles = ...
local write = ffi.cast("int (*)(int, double, int, double)", address)
local type, rawget = type, rawget
return function(direct, usual)
    return function(self, key, value)
        local entry = direct[key]
        if entry ~= nil and type(value) == "number" then
            local handle = handles[self]
            if handle ~= nil and rawget(entry[1], key) == entry[2] then
                local done = write(place, handle, entry[3], value)
                if done == 1 then
                    return
                elseif done == 2 then
                    -- raise ignores its argument: naming the library here makes every
                    -- closure that calls write hold it (see pushDirectWrites).
                    return raise(ffi)
                elseif done == 3 then
                    handles[self] = false
                end
            end
        end
        return usual(self, key, value)
    end
end
)LUA";

// Pushes the FFI library and takes it away from require: scripts do not get it. Pushes
// nothing and answers false when there is none.
bool takeFfi(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    const int loaded = lua_gettop(L);
    lua_getfield(L, loaded, "package");
    if (lua_istable(L, -1))
        lua_getfield(L, -1, "preload");
    else
        lua_pushnil(L);
    const int preload = lua_gettop(L);
    lua_getfield(L, loaded, "ffi");
    if (!lua_istable(L, -1) && lua_istable(L, preload)) {
        lua_pop(L, 1);
        lua_getfield(L, preload, "ffi");
        if (lua_isfunction(L, -1)) {
            lua_pushliteral(L, "ffi");
            if (lua_pcall(L, 1, 1, 0) != 0)
                lua_pushnil(L);
        }
    }
    lua_pushnil(L);
    lua_setfield(L, loaded, "ffi");
    if (lua_istable(L, preload)) {
        lua_pushnil(L);
        lua_setfield(L, preload, "ffi");
    }
    if (!lua_istable(L, -1)) {
        lua_settop(L, loaded - 1);
        return false;
    }
    lua_replace(L, loaded);
    lua_settop(L, loaded);
    return true;
}

// Sets the state's direct writes up and pushes make (see MakeNewIndexSource); pushes nil when
// it has none.
void pushDirectWrites(lua_State* L)
{
    LuaState* state = LuaState::fromInterpreter(L);
    if (state && !state->directWrites()) {
        auto writes = std::make_unique<DirectWrites>(state);
        const int base = lua_gettop(L);
        if (writes->place() && takeFfi(L) &&
            luaL_loadbuffer(L, MakeNewIndexSource, sizeof MakeNewIndexSource - 1, "=classaccess") == 0) {
            lua_insert(L, base + 1); // the chunk, then ffi
            // LuaJIT's FFI keeps state of its own that lives only as long as the library's
            // table. Out of require's reach it is an upvalue of every "__newindex" the chunk
            // makes: those are sealed from debug.getupvalue (LuaState), and no script can drop
            // them while their class lives. The registry, which scripts read, does not hold it.
            lua_pushlightuserdata(L, reinterpret_cast<void*>(&DirectWrites::write));
            lua_pushinteger(L, writes->place());
            lua_pushcfunction(L, raiseWriteError);
            lua_createtable(L, 0, 0);
            lua_createtable(L, 0, 1);
            lua_pushliteral(L, "k");
            lua_setfield(L, -2, "__mode");
            lua_setmetatable(L, -2);
            const int handles = lua_gettop(L);
            lua_pushvalue(L, handles);
            lua_insert(L, base + 1); // kept below the call
            if (lua_pcall(L, 5, 1, 0) == 0 && lua_isfunction(L, -1)) {
                state->setDirectWrites(std::move(writes));
                lua_pushvalue(L, base + 1);
                lua_setfield(L, LUA_REGISTRYINDEX, HandlesKey);
                lua_replace(L, base + 1);
                lua_settop(L, base + 1);
                return;
            }
        }
        lua_settop(L, base);
    }
    lua_pushnil(L);
}
#else
void pushDirectWrites(lua_State* L)
{
    lua_pushnil(L);
}
#endif

} // namespace

void install(lua_State* L)
{
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, SealedKey);

    lua_createtable(L, 0, 2);
    const int access = lua_gettop(L);
    lua_newtable(L); // the records, by class table
    lua_newtable(L); // the dependents, by getter or setter table
    lua_pushvalue(L, access + 1);
    lua_pushvalue(L, access + 2);
    pushDirectWrites(L);
    lua_pushcclosure(L, link, 3);
    lua_setfield(L, access, "link");
    lua_pushcclosure(L, propertyAdded, 2);
    lua_setfield(L, access, "propertyAdded");
    lua_setglobal(L, "instanceAccess");
}

} // namespace Ovra::ClassAccess
