// Creating objects by class name.
#include "lua/ObjectFactory.h"

#include "core/MessageBoxCodes.h"
#include "lua/LuaClass.h"
#include "lua/LuaHost.h"

namespace Ovra {

ObjectFactory::ObjectFactory(LuaState* state) : m_state(state)
{
    if (!m_state || !m_state->interpreter())
        return;
    // Scripts get a copy each call: a script that edits its answer must not change how Lua
    // classes map to native ones.
    pushWrapper(m_state, std::function<LuaVar()>([this] { return copyCppClassNames(); }));
    m_state->getEngineTable()["getCppClassNames"] = LuaClassDetail::popBound(m_state);
}

// The bound function points at this factory: scripts must not reach it once it is gone.
ObjectFactory::~ObjectFactory()
{
    m_classNames = LuaVar();
    if (m_state && m_state->interpreter())
        m_state->getEngineTable()["getCppClassNames"].setNil();
}

void ObjectFactory::registerFactory(const utf8string& name, std::shared_ptr<Factory> factory)
{
    m_factories[name] = factory;
    m_classNames = LuaVar();
    if (factory && m_state)
        factory->registerLuaClass(m_state);
}

void ObjectFactory::registerSharedFactory(const utf8string& name, std::shared_ptr<SharedFactory> factory)
{
    m_sharedFactories[name] = factory;
    m_classNames = LuaVar();
    if (factory && m_state)
        factory->registerLuaClass(m_state);
}

SmartPtr<iRefCountImpl> ObjectFactory::create(const LuaVar& desc)
{
    utf8string className;
    if (!desc.readString("class", className))
        return SmartPtr<iRefCountImpl>();
    return createByName(className, desc);
}

std::shared_ptr<BaseObject> ObjectFactory::createShared(const LuaVar& desc)
{
    utf8string className;
    if (!desc.readString("class", className))
        return nullptr;
    return createSharedByName(className, desc);
}

std::shared_ptr<BaseObject> ObjectFactory::createShared(const utf8string& className)
{
    return createSharedByName(className, LuaVar::newTable(m_state));
}

// Both maps create the same way: the class's own factory, else the factory of its nearest
// native ancestor with the Lua class given to the new object afterwards; init runs last.
template <typename Map>
auto ObjectFactory::createFrom(const Map& factories, const utf8string& className, const LuaVar& desc) const
    -> decltype(factories.begin()->second->create(desc))
{
    decltype(factories.begin()->second->create(desc)) object;
    auto it = factories.find(className);
    if (it != factories.end()) {
        if (it->second)
            object = it->second->create(desc);
    } else {
        const utf8string base = topMostCppClassName(className);
        auto baseIt = base.empty() ? factories.end() : factories.find(base);
        if (baseIt == factories.end() || !baseIt->second) {
            reportTypeNotFound(className, desc);
            return object;
        }
        object = baseIt->second->create(desc);
        if (auto* luaObject = dynamic_cast<LuaObject*>(object.get()))
            luaObject->getLuaObject().setMetatable(getLuaClass(className, m_state));
    }
    callInit(dynamic_cast<LuaObject*>(object.get()), desc);
    return object;
}

SmartPtr<iRefCountImpl> ObjectFactory::createByName(const utf8string& className, const LuaVar& desc)
{
    return createFrom(m_factories, className, desc);
}

std::shared_ptr<BaseObject> ObjectFactory::createSharedByName(const utf8string& className, const LuaVar& desc)
{
    return createFrom(m_sharedFactories, className, desc);
}

LuaVar ObjectFactory::getCppClassNames() const
{
    if (!m_classNames.isTable())
        m_classNames = copyCppClassNames();
    return m_classNames;
}

LuaVar ObjectFactory::copyCppClassNames() const
{
    LuaVar copy = LuaVar::newTable(m_state);
    for (const auto& entry : m_factories)
        copy[entry.first] = true;
    for (const auto& entry : m_sharedFactories)
        copy[entry.first] = true;
    return copy;
}

utf8string ObjectFactory::topMostCppClassName(const utf8string& className) const
{
    if (!m_state || !m_state->interpreter())
        return utf8string();
    // The class library takes the cached names as its second argument, so creating an object
    // through an ancestor builds no table.
    LuaVar function = LuaTableRef(m_state->getGlobals(), "getTopMostCppClassName").toLuaVar();
    LuaVar base = function.call(className, getCppClassNames());
    return base.isString() ? base.toString() : utf8string();
}

void ObjectFactory::reportTypeNotFound(const utf8string& className, const LuaVar& desc) const
{
    showHostMessageBox("Type not found: " + className + " in Lua " + desc.toDebugString(utf8string()) + "\n",
                       utf8string(), MessageBoxOk);
}

void ObjectFactory::callInit(const LuaObject* object, const LuaVar& desc) const
{
    if (object)
        object->callHook("init", desc);
}

} // namespace Ovra
