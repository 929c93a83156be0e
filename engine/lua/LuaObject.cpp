// The Lua table of a native object: its creation, its description, its death.
#include "lua/LuaObject.h"

#include "core/ToStringable.h"
#include "lua/ClassAccess.h"
#include "lua/LuaClass.h"
#include "lua/LuaHost.h"
#include "lua/LuaWrapper.h"

namespace Ovra {

LuaObject::~LuaObject()
{
    // First of all: from here on no value from Lua converts back to this object.
    if (LuaState* state = m_table.getState()) {
        state->removeLiveObject(this);
        if (m_table.isTable())
            state->removeObjectTable(tablePointer());
    }
    if (m_table.getState() && !m_table.isNil() && !(m_table == false)) {
        if (m_table.rawGet("__cpp").toBool())
            markCppDeleted();
        m_table.setMetatable(LuaVar(m_table.getState()));
        setDeletedFlag();
        m_table.setNil();
    }
}

void LuaObject::markCppDeleted()
{
    m_table.rawSet("__cpp", LuaVar("<deleted>", m_table.getState()));
}

void LuaObject::setDeletedFlag()
{
    lua_State* L = m_table.luaStateOf();
    lua_pushboolean(L, 1);
    LuaVar flag(m_table.getState());
    flag.popFromStack();
    m_table.rawSet("__deleted", flag);
}

void LuaObject::createTable()
{
    LuaState* state = luaHost().luaState;
    if (!state || !state->interpreter())
        return;
    // Lua 5.1 puts the key of every write into the table before it calls "__newindex", so
    // each property a script sets stays behind as a key without value. With room for a few of
    // those from the start, writing x and y every frame never makes the table rehash (which
    // costs an allocation per write once the hash part is full).
    lua_State* L = state->interpreter();
    lua_createtable(L, 0, ObjectTableSlots);
    ClassAccess::addObjectTable(L, -1);
    m_table = LuaVar(state);
    m_table.popFromStack();
    m_table["__cpp"].assignPointer(static_cast<Interface*>(this));
    state->addLiveObject(this);
    state->addObjectTable(tablePointer(), this);
}

const void* LuaObject::tablePointer() const
{
    lua_State* L = m_table.luaStateOf();
    LuaStackGuard guard(L);
    m_table.pushOnto(L);
    return lua_topointer(L, -1);
}

void LuaObject::setLuaClass(const utf8string& className)
{
    if (m_table.isNil())
        createTable();
    if (m_table.isNil())
        return;
    m_table.setMetatable(getLuaClass(className, m_table.getState()));
}

void LuaObject::setup(const LuaVar& desc)
{
    LuaVar nested = LuaTableRef(desc, "setup").toLuaVar();
    if (nested.isTable())
        setup(nested);

    LuaTableRef(m_table, "copySetupTable").callMethod(desc, ownSetupKeySet());

    LuaVar init = LuaTableRef(desc, "init").toLuaVar();
    if (init.isCallable() && !m_table.isNil())
        m_table["init"] = init;
}

LuaVar LuaObject::ownSetupKeySet() const
{
    if (!m_ownSetupKeys || !m_table.getState())
        return LuaVar();
    const OwnSetupKeys* outermost = m_ownSetupKeys;
    while (outermost->m_outer)
        outermost = outermost->m_outer;
    lua_State* L = m_table.luaStateOf();
    LuaStackGuard guard(L);
    void* cacheKey = const_cast<const char**>(outermost->m_keys.data());
    lua_pushlightuserdata(L, cacheKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        for (const OwnSetupKeys* own = m_ownSetupKeys; own; own = own->m_outer) {
            for (const char* key : own->m_keys) {
                lua_pushboolean(L, 1);
                lua_setfield(L, -2, key);
            }
        }
        lua_pushlightuserdata(L, cacheKey);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    LuaVar set(m_table.getState());
    set.popFromStack();
    return set;
}

void LuaObject::storeOnTick(const LuaVar& value)
{
    if (!m_table.isNil())
        m_table.rawSet("onTick", value);
}

void LuaObject::registerLuaClass(LuaState* state)
{
    LuaVar cls = createLuaClass("LuaObject", state, utf8string());
    bindMethod(cls, "setup", &LuaObject::setup);
}

void pushLuaObject(LuaState* state, const LuaObject* object)
{
    if (lua_State* L = state ? state->interpreter() : nullptr)
        pushLuaObjectOnto(L, object);
}

void pushLuaObjectOnto(lua_State* L, const LuaObject* object)
{
    if (!object)
        lua_pushnil(L);
    else
        object->getLuaObject().pushOnto(L);
}

utf8string objectToString(const LuaVar& value)
{
    LuaVar subject = value;
    // The object comes from the value itself: an object's pointer names it only inside its own
    // table.
    Interface* object = subject.toCppObject();
    if (subject.isTable()) {
        LuaVar cpp = subject.rawGet("__cpp");
        if (cpp == "<deleted>")
            return "<deleted>";
        subject = cpp;
    }
    if (subject.isLightUserdata()) {
        if (auto* text = dynamic_cast<ToStringable*>(object))
            return text->toString();
    }
    return subject.convertToString();
}

} // namespace Ovra
