// Event: the scripted event of a shift. Its Lua table is the event's script: the game calls
// its hooks by name at fixed moments and reads a few of its fields ("completed", "won",
// "customCursor"); the class gives the hooks that need one a default that does nothing.
#pragma once

#include "core/Interface.h"
#include "core/OvVector.h"
#include "core/utf8string.h"
#include "lua/LuaObject.h"
#include "lua/ObjectFactory.h"

namespace Cuv {

class Event : public Ovra::BaseObject, public Ovra::LuaObject
{
public:
    using _Factory = Ovra::SharedFactoryOf<Event>;

    // With the Lua class "Event"; a derived class sets its own afterwards.
    Event();
    ~Event() override;

    // The product names the event asks for: the script's "getProductNames" gives a table,
    // whose values become names (strings as they are, numbers in Lua's text form, anything
    // else empty), or one string; anything else gives none.
    virtual Ovra::OvVector<Ovra::utf8string> getProductNames();

    // The event's step in each frame the level adds time: the script's "onTick" with dt, when
    // the table has a truthy one.
    virtual void update(int dt);
    // The script's "onMouseMoved" (x, y, leftButtonDown) when the table has a truthy one;
    // whether its first result is truthy, false without one.
    bool handleMouseMoved(float x, float y, bool leftButtonDown);

    // Calls the table's hook as a method and answers the truth of its first result. Used
    // for the hooks the game calls without asking whether the script defines them: a
    // missing one is a reported script error and counts as false.
    template <typename... Args> bool hookAnswer(const char* name, const Args&... args) const;

    // "Event" on "LuaObject" with the hooks' defaults.
    static void registerLuaClass(Ovra::LuaState* state);

private:
    // The defaults behind the script's hooks: nothing, and a click that is not taken.
    void hookDefault() {}
    bool defaultOnClick() { return false; }

    // The first result of table:name(args); nil after an error.
    template <typename... Args> Ovra::LuaVar firstResult(const char* name, const Args&... args) const;
};

template <typename... Args> Ovra::LuaVar Event::firstResult(const char* name, const Args&... args) const
{
    const Ovra::LuaVar& table = getLuaObject();
    Ovra::LuaState* state = table.getState();
    lua_State* L = state ? state->interpreter() : nullptr;
    if (!L || !table.isTable())
        return Ovra::LuaVar();
    // Only the first result: a hook answering several values must not turn into a table.
    const int base = lua_gettop(L);
    state->pushMessageHandler();
    Ovra::LuaTableRef(table, name).toLuaVar().pushOnto(L);
    table.pushOnto(L);
    (Ovra::LuaArgument::pushAny(state, args), ...);
    Ovra::LuaVar result(state);
    if (lua_pcall(L, static_cast<int>(sizeof...(Args)) + 1, 1, base + 1) == 0)
        result.popFromStack();
    lua_settop(L, base);
    return result;
}

template <typename... Args> bool Event::hookAnswer(const char* name, const Args&... args) const
{
    return firstResult(name, args...).toBool();
}

} // namespace Cuv
