// Calls into Lua: the protected call and its packed result, snippets, callbacks copied out
// of description tables, and deep copies.
#include "lua/LuaCall.h"

#include "lua/LuaIndexing.h"

namespace Ovra {

namespace LuaArgument {

void push(LuaState* state, const LuaVar& value)
{
    // A handle of no state, or of another interpreter, has no value here.
    if (value.getState() == state)
        value.pushOnto(state->interpreter());
    else
        lua_pushnil(state->interpreter());
}

void push(LuaState* state, const LuaTableRef& entry)
{
    if (entry.getState() == state)
        entry.push();
    else
        lua_pushnil(state->interpreter());
}

} // namespace LuaArgument

LuaVar LuaVar::protectedCall(int nargs, int base) const
{
    lua_State* L = luaStateOf();
    if (!L)
        return LuaVar();
    m_state->pushMessageHandler();
    lua_insert(L, base + 1);
    return finishCall(L, nargs, base);
}

LuaVar LuaVar::finishCall(lua_State* L, int nargs, int base) const
{
    const int handler = base + 1;
    LuaVar result(m_state);
    if (lua_pcall(L, nargs, LUA_MULTRET, handler) != 0) {
        // The handler has written the traceback; the error value it left is dropped.
        lua_settop(L, base);
        return result;
    }
    const int count = lua_gettop(L) - handler;
    if (count == 1) {
        result.popFromStack();
        lua_pop(L, 1); // the handler: the stack is at base
        return result;
    }
    if (count > 1) {
        lua_createtable(L, count, 0);
        for (int i = 1; i <= count; ++i) {
            lua_pushvalue(L, handler + i);
            lua_rawseti(L, -2, i);
        }
        result.popFromStack();
    }
    lua_settop(L, base);
    return result;
}

LuaVar LuaVar::runSnippet(const utf8string& code) const
{
    lua_State* L = luaStateOf();
    if (!L)
        return LuaVar();
    LuaStackGuard guard(L);
    pushRaw(L);
    LuaIndexing::setGlobal(m_state, L, "_this");
    const utf8string text =
        "local _wrapper_func = function(self)\t" + code +
        "\t\t\t\t\t\t\tend\t\t\t\t\t\t\t\t\tlocal _this = _G._this;\t\t\t\t_G._this = nil;"
        "\t\t\t\t\t\treturn _wrapper_func(_this)\t\t\t";
    LuaVar result(m_state);
    m_state->runString(text, result);
    // A snippet that does not compile never reaches the line that clears _this; the object
    // must not stay reachable through a global.
    lua_pushnil(L);
    LuaIndexing::setGlobal(m_state, L, "_this");
    return result;
}

void LuaVar::deepCopyFrom(const LuaVar& other)
{
    if (!other.isTable()) {
        *this = other;
        return;
    }
    const LuaVar source = other; // other may be this handle
    setState(source.m_state);
    setNewTable();
    const LuaVar globals = getGlobals();
    const LuaVar tableLibrary = globals["table"];
    const LuaVar copyInto = tableLibrary["copy_into"];
    copyInto.call(*this, source, -1, false, false);
}

LuaVar LuaVar::deepCopy() const
{
    LuaVar copy;
    copy.deepCopyFrom(*this);
    return copy;
}

LuaVar callLuaWithString(const LuaTableRef& function, const utf8string& text)
{
    return function.toLuaVar().call(text);
}

LuaVar callLuaWithTwoStrings(const LuaTableRef& function, const utf8string& first, const utf8string& second)
{
    return function.toLuaVar().call(first, second);
}

LuaVar callLuaWithTwoValues(const LuaTableRef& function, const LuaVar& first, const LuaVar& second)
{
    return function.toLuaVar().call(first, second);
}

bool copyLuaCallback(const char* key, LuaVar& target, const LuaVar& desc)
{
    LuaState* state = desc.getState();
    if (!state || !target.isTable())
        return false;
    LuaVar value = desc.rawGet(key);
    if (value.isString()) {
        LuaVar evaluated(state);
        state->runString("return " + value.toString(), evaluated);
        value = evaluated;
    }
    if (!value.isCallable())
        return false;
    target.rawSet(key, value);
    return true;
}

LuaVar getLuaClass(const utf8string& name, LuaState* state)
{
    if (!state || !state->interpreter())
        return LuaVar(state);
    // Before the class library has loaded there are no classes to find.
    const LuaVar getClass = state->getGlobal("getClass");
    if (!getClass.isCallable())
        return LuaVar(state);
    return getClass.call(name);
}

} // namespace Ovra
