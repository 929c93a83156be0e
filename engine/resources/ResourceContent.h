// Typed access to what a resource holds, for the resource manager's typed getters (the
// media resources' getters live beside their types in media/).
#pragma once

#include "resources/ResourceObject.h"

#include <memory>
#include <utility>

namespace Ovra {

template <typename T> bool isResourceOf(const ResourceObject& resource)
{
    return dynamic_cast<const T*>(&resource) != nullptr;
}

// The typed content of a resource; empty for another type.
template <typename T>
auto contentOf(const std::shared_ptr<ResourceObject>& resource)
    -> decltype(std::declval<T&>().lockResourceContent())
{
    auto* typed = dynamic_cast<T*>(resource.get());
    if (!typed)
        return nullptr;
    return typed->lockResourceContent();
}

} // namespace Ovra
