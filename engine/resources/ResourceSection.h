// ResourceSection: a named group of resources, looked up, loaded and unloaded together.
#pragma once

#include "core/Interface.h"
#include "core/OvVector.h"
#include "core/utf8string.h"

#include <memory>

namespace Ovra {

class ResourceObject;

class ResourceSection : public BaseObject
{
public:
    explicit ResourceSection(const utf8string& name) : m_name(name) {}
    ~ResourceSection() override;

    // A resource of the same name already here is replaced in its position.
    void add(const std::shared_ptr<ResourceObject>& resource);
    // Exact, case-sensitive name; empty when there is none.
    std::shared_ptr<ResourceObject> find(const utf8string& name) const;
    // Every resource has data; an empty section is loaded.
    bool isLoaded() const;
    // The first resource, in order, without data; empty when there is none.
    std::shared_ptr<ResourceObject> firstUnloaded() const;

    const utf8string& getName() const { return m_name; }
    const OvVector<std::shared_ptr<ResourceObject>>& getResources() const { return m_resources; }

private:
    OvVector<std::shared_ptr<ResourceObject>> m_resources;
    utf8string m_name;
};

} // namespace Ovra
