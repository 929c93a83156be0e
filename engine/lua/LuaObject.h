// LuaObject: the base of every native object scripts see. It owns the object's Lua table,
// whose "__cpp" field points back to the object and whose metatable is the object's Lua class;
// on destruction the table is marked dead so scripts that still hold it can tell.
#pragma once

#include "core/Interface.h"
#include "core/utf8string.h"
#include "lua/LuaVar.h"

#include <span>
#include <type_traits>

namespace Ovra {

class LuaObject : public Interface
{
public:
    LuaObject() = default;
    // A copy is a new object with a table of its own, made by its constructors.
    LuaObject(const LuaObject&) : LuaObject() {}
    LuaObject& operator=(const LuaObject&) { return *this; }
    ~LuaObject() override;

    // Applies a description table: a nested "setup" table first, then the class library's
    // copySetupTable (handed the description itself and the set of keys the classes' setups read
    // with their own rules, see OwnSetupKeys), then a callable "init" is kept for the factory to
    // call.
    virtual void setup(const LuaVar& desc);

    // Every constructor calls this with its own class name; the most derived one wins.
    void setLuaClass(const utf8string& className);
    // Makes the table and ties it to the object; needs the program's Lua state.
    void createTable();

    const LuaVar& getLuaObject() const { return m_table; }
    LuaVar& getLuaObject() { return m_table; }
    // The entry name of the object's table (ordinary indexing: found in the class too).
    LuaTableRef getLuaMember(const char* name) const { return LuaTableRef(m_table, name); }
    // Calls the script hook name as a method when the table or its class defines it;
    // answers the hook's result, nil when there is none.
    template <typename... Args> LuaVar callHook(const char* name, const Args&... args) const
    {
        // Read once: the entry may come from the class through __index.
        const LuaVar hook = LuaTableRef(m_table, name).toLuaVar();
        if (!hook.isCallable())
            return LuaVar();
        return hook.call(m_table, args...);
    }

    // Raw set of the object's own "onTick" entry.
    void storeOnTick(const LuaVar& value);

    static void registerLuaClass(LuaState* state);

protected:
    // Held by a class's setup while it hands the description on to its base: names the keys
    // that class reads itself with their own types. The class library's copySetupTable assigns
    // every key through the property setters, which take values of other types too (and may
    // mean another thing by the same name), so such a value would not be ignored: it is handed
    // the set of the keys named along the running setup and leaves them alone, while it and
    // init still get the description the object is made from.
    class OwnSetupKeys
    {
    public:
        OwnSetupKeys(LuaObject& object, std::span<const char* const> keys)
            : m_object(object), m_keys(keys), m_outer(object.m_ownSetupKeys)
        {
            object.m_ownSetupKeys = this;
        }
        ~OwnSetupKeys() { m_object.m_ownSetupKeys = m_outer; }
        OwnSetupKeys(const OwnSetupKeys&) = delete;
        OwnSetupKeys& operator=(const OwnSetupKeys&) = delete;

    private:
        friend class LuaObject;
        LuaObject& m_object;
        std::span<const char* const> m_keys;
        const OwnSetupKeys* m_outer;
    };

    void markCppDeleted();
    void setDeletedFlag();
    // The address of the table, the key the state finds this object by.
    const void* tablePointer() const;

private:
    // The set (key = true) of the keys named by the OwnSetupKeys held now, nil when none. The
    // setup below a class's own is the same code every time, so the set is made once per Lua
    // state and kept in the registry under the outermost class's key list.
    LuaVar ownSetupKeySet() const;

    // Hash slots a new object table starts with: "__cpp" and the keys of a few properties.
    static constexpr int ObjectTableSlots = 8;

    LuaVar m_table;
    const OwnSetupKeys* m_ownSetupKeys = nullptr;
};

// Pushes an object's Lua table, nil for a null object or one without a table.
void pushLuaObject(LuaState* state, const LuaObject* object);
// The same onto a given thread of the object's state (a coroutine's own stack).
void pushLuaObjectOnto(lua_State* L, const LuaObject* object);
// The LuaObject part of an object, null when it has none.
template <typename T> const LuaObject* asLuaObject(const T* object)
{
    if constexpr (std::is_base_of_v<LuaObject, T>)
        return object;
    else if constexpr (std::is_polymorphic_v<T>)
        return dynamic_cast<const LuaObject*>(object);
    else
        return nullptr;
}
template <typename T>
void pushLuaObject(LuaState* state, T* object) requires(!std::is_same_v<std::remove_cv_t<T>, LuaObject>)
{
    if constexpr (std::is_base_of_v<LuaObject, T>)
        pushLuaObject(state, static_cast<const LuaObject*>(object));
    else
        pushLuaObject(state, dynamic_cast<const LuaObject*>(object));
}

// The text scripts see for an object: its toString, "<deleted>" for a dead one.
utf8string objectToString(const LuaVar& value);

} // namespace Ovra
