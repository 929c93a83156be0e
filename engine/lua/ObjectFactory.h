// Creating objects by class name from description tables: one factory per native class, and
// classes written in Lua created through their nearest native ancestor.
#pragma once

#include "core/RefCountable.h"
#include "core/SmartPtr.h"
#include "lua/LuaObject.h"

#include <map>
#include <memory>

namespace Ovra {

// Creates one class of counted objects (the node classes).
class Factory
{
public:
    virtual ~Factory() = default;
    virtual void registerLuaClass(LuaState* state) = 0;
    // Constructs the object, holds it and applies the description.
    virtual SmartPtr<iRefCountImpl> create(const LuaVar& desc) = 0;
};

// Creates one class of shared objects (modifiers, painters, sounds, resources).
class SharedFactory
{
public:
    virtual ~SharedFactory() = default;
    virtual void registerLuaClass(LuaState* state) = 0;
    virtual std::shared_ptr<BaseObject> create(const LuaVar& desc) = 0;
};

// The factory of a node class T (a class's `_Factory`).
template <typename T> class NodeFactory : public Factory
{
public:
    void registerLuaClass(LuaState* state) override { T::registerLuaClass(state); }
    SmartPtr<iRefCountImpl> create(const LuaVar& desc) override
    {
        SmartPtr<T> object(new T());
        object->setup(desc);
        return SmartPtr<iRefCountImpl>(object.get());
    }
};

// The factory of a shared class T.
template <typename T> class SharedFactoryOf : public SharedFactory
{
public:
    void registerLuaClass(LuaState* state) override { T::registerLuaClass(state); }
    std::shared_ptr<BaseObject> create(const LuaVar& desc) override
    {
        auto object = std::make_shared<T>();
        object->setup(desc);
        return object;
    }
};

class ObjectFactory
{
public:
    // Binds qvf.getCppClassNames to this factory.
    explicit ObjectFactory(LuaState* state);
    ~ObjectFactory();
    ObjectFactory(const ObjectFactory&) = delete;
    ObjectFactory& operator=(const ObjectFactory&) = delete;

    // Stores the factory under the name (replacing an earlier one) and registers its class.
    void registerFactory(const utf8string& name, std::shared_ptr<Factory> factory);
    void registerSharedFactory(const utf8string& name, std::shared_ptr<SharedFactory> factory);

    // The object of the class desc.class names; null without a string "class".
    SmartPtr<iRefCountImpl> create(const LuaVar& desc);
    template <typename T> SmartPtr<T> createAs(const LuaVar& desc) { return create(desc).dynamicCast<T>(); }
    SmartPtr<iRefCountImpl> createByName(const utf8string& className, const LuaVar& desc);

    std::shared_ptr<BaseObject> createShared(const LuaVar& desc);
    // With a new empty description.
    std::shared_ptr<BaseObject> createShared(const utf8string& className);
    std::shared_ptr<BaseObject> createSharedByName(const utf8string& className, const LuaVar& desc);

    // A table whose keys are every registered class name, each with the value true. Built on
    // the first call after a registration and shared until the next one: read it, don't change
    // it. Scripts never see this table: qvf.getCppClassNames answers a new one per call.
    LuaVar getCppClassNames() const;

    LuaState* getState() const { return m_state; }

private:
    // What qvf.getCppClassNames answers: the same names in a new table.
    LuaVar copyCppClassNames() const;
    // The name of the nearest native ancestor of a Lua class; empty when there is none.
    utf8string topMostCppClassName(const utf8string& className) const;
    void reportTypeNotFound(const utf8string& className, const LuaVar& desc) const;
    template <typename Map>
    auto createFrom(const Map& factories, const utf8string& className, const LuaVar& desc) const
        -> decltype(factories.begin()->second->create(desc));
    // Calls the object's init, when it has one, with its table and the description.
    void callInit(const LuaObject* object, const LuaVar& desc) const;

    LuaState* m_state;
    std::map<utf8string, std::shared_ptr<Factory>> m_factories;
    std::map<utf8string, std::shared_ptr<SharedFactory>> m_sharedFactories;
    // Every object created through an ancestor looks its class up here; nil until first asked.
    mutable LuaVar m_classNames;
};

} // namespace Ovra
