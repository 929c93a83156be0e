// The Lua class "Modifier": the members scripts call on every modifier.
#include "modifiers/Modifier.h"

#include "lua/LuaClass.h"
#include "lua/LuaState.h"
#include "lua/LuaWrapper.h"
#include "modifiers/ModifierGroup.h"
#include "scene/GameNode.h"

namespace Ovra {

namespace {

// A group name from Lua: anything but a string gives an empty name.
utf8string groupName(const LuaVar& name)
{
    return name.isString() ? name.toString() : utf8string();
}

// The table of a linked modifier, nil when the link was refused.
LuaVar tableOf(const ModifierPtr& linked)
{
    return linked ? linked->getLuaObject() : LuaVar();
}

} // namespace

LuaVar Modifier::luaAdd(const LuaVar& value)
{
    return tableOf(add(fromLua(value)));
}

LuaVar Modifier::luaAtEnd(const LuaVar& value)
{
    return tableOf(atEnd(fromLua(value)));
}

LuaVar Modifier::luaAlso(const LuaVar& value)
{
    return tableOf(also(fromLua(value)));
}

LuaVar Modifier::luaAddGroup(const LuaVar& name)
{
    return tableOf(addGroup(groupName(name)));
}

LuaVar Modifier::luaAtEndGroup(const LuaVar& name)
{
    return tableOf(atEndGroup(groupName(name)));
}

LuaVar Modifier::luaAlsoGroup(const LuaVar& name)
{
    return tableOf(alsoGroup(groupName(name)));
}

GameNode* Modifier::luaGetClient() const
{
    return getClient().get();
}

void Modifier::luaSetClient(const LuaVar& value)
{
    if (value.isNil()) {
        setClient(SmartPtr<GameNode>());
        return;
    }
    Interface* object = value.toCppObject();
    if (!object)
        return;
    auto* node = dynamic_cast<GameNode*>(object);
    // A node nothing holds reads as no client; holding it here for the call would free it.
    if (node && node->isUnreferenced())
        node = nullptr;
    setClient(SmartPtr<GameNode>(node));
}

void Modifier::bindToString(LuaVar& cls)
{
    LuaState* state = cls.getState();
    if (!state || !state->interpreter())
        return;
    pushWrapper(state, std::function<utf8string(LuaVar)>(&objectToString));
    cls["__tostring"].popAssign();
}

void Modifier::registerLuaClass(LuaState* state)
{
    if (!hasLuaClass("LuaObject", state))
        LuaObject::registerLuaClass(state);
    LuaVar cls = createLuaClass("Modifier", state, "LuaObject");
    if (cls.isNil())
        return;
    bindGetter(cls, "name", "getName", &Modifier::getName);
    // The bridge's own argument rules: a table, or several values (gathered into one), give
    // an empty name, as anything else that is neither a string nor a number.
    bindSetter(cls, "name", "setName", &Modifier::setName);
    bindGetter(cls, "client", "getClient", &Modifier::luaGetClient);
    bindSetter(cls, "client", "setClient", &Modifier::luaSetClient);
    bindSetter(cls, "onTick", "setOnTick", &Modifier::setOnTick);
    bindGetter(cls, "isDone", "getIsDone", &Modifier::luaIsDone);
    bindReadOnly(cls, "isDone");
    bindGetter(cls, "hasChildren", "getHasChildren", &Modifier::luaHasChildren);
    bindReadOnly(cls, "hasChildren");
    bindGetter(cls, "hasContents", "getHasContents", &Modifier::luaHasContents);
    bindReadOnly(cls, "hasContents");
    bindMethod(cls, "setStatus", &Modifier::luaSetStatus);
    bindMethod(cls, "clearStatus", &Modifier::luaClearStatus);
    bindMethod(cls, "add", &Modifier::luaAdd);
    bindMethod(cls, "addGroup", &Modifier::luaAddGroup);
    bindMethod(cls, "atEnd", &Modifier::luaAtEnd);
    bindMethod(cls, "atEndGroup", &Modifier::luaAtEndGroup);
    bindMethod(cls, "also", &Modifier::luaAlso);
    bindMethod(cls, "alsoGroup", &Modifier::luaAlsoGroup);
    bindMethod(cls, "finish", &Modifier::luaFinish);
    bindMethod(cls, "remove", &Modifier::luaRemove);
    bindMethod(cls, "getChild", &Modifier::getChild);
    bindMethod(cls, "setup", &Modifier::setup);
    bindToString(cls);
}

} // namespace Ovra
