// The object-factory entries of the resource types: resource list entries name them by
// their factory name ("Image", "Mask", "Sound"...).
#pragma once

#include "lua/ObjectFactory.h"

#include <functional>
#include <memory>

namespace Ovra {

class Renderer;

// Creates one resource type with its constructor argument and reads the entry into it.
template <typename T> class ResourceFactory : public SharedFactory
{
public:
    explicit ResourceFactory(std::function<std::shared_ptr<T>()> make) : m_make(std::move(make)) {}
    void registerLuaClass(LuaState* state) override { T::registerLuaClass(state); }
    std::shared_ptr<BaseObject> create(const LuaVar& desc) override
    {
        std::shared_ptr<T> resource = m_make();
        resource->readSetup(desc);
        return resource;
    }

private:
    std::function<std::shared_ptr<T>()> m_make;
};

// Registers a resource type made by its default constructor under its factory name.
template <typename T> void registerDefaultResourceFactory(ObjectFactory& factory, const char* name)
{
    factory.registerSharedFactory(name,
                                  std::make_shared<ResourceFactory<T>>([] { return std::make_shared<T>(); }));
}

// "Image", "Font" and "Shader", made for the renderer.
void registerRendererResourceFactories(ObjectFactory& factory, const std::shared_ptr<Renderer>& renderer);
// "Mask" (the media types register with registerMediaResourceFactories).
void registerResourceFactories(ObjectFactory& factory);

} // namespace Ovra
