// ResourceSection: adding and finding resources by name.
#include "resources/ResourceSection.h"

#include "resources/ResourceObject.h"

namespace Ovra {

// Keeps an ordered list of shared resources with one entry per name at the time of adding.
// Searches walk the list from the front and compare the raw bytes of the names, and the loaded
// check is simply the absence of a first unloaded entry.
ResourceSection::~ResourceSection() = default;

void ResourceSection::add(const std::shared_ptr<ResourceObject>& resource)
{
    // Null never enters the list, so the loops here dereference every held pointer without a
    // check.
    if (!resource)
        return;
    for (std::shared_ptr<ResourceObject>& held : m_resources) {
        if (held->getName().bytes() == resource->getName().bytes()) {
            held = resource;
            return;
        }
    }
    m_resources.pushBack(resource);
}

std::shared_ptr<ResourceObject> ResourceSection::find(const utf8string& name) const
{
    for (const std::shared_ptr<ResourceObject>& held : m_resources)
        if (held->getName().bytes() == name.bytes())
            return held;
    return nullptr;
}

bool ResourceSection::isLoaded() const
{
    return firstUnloaded() == nullptr;
}

std::shared_ptr<ResourceObject> ResourceSection::firstUnloaded() const
{
    for (const std::shared_ptr<ResourceObject>& held : m_resources)
        if (!held->hasData())
            return held;
    return nullptr;
}

} // namespace Ovra
