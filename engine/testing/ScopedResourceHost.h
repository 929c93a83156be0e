// ScopedResourceHost: archives of the test's own, installed as the resources' host for one
// test and replaced by the previous host afterwards.
#pragma once

#include "files/ArchiveManager.h"
#include "resources/ResourceHost.h"

namespace Ovra {

class ScopedResourceHost : public ArchiveManager, public iResourceHost
{
public:
    ScopedResourceHost() : m_previous(resourceHost()) { setResourceHost(this); }
    ~ScopedResourceHost() override { setResourceHost(m_previous); }
    ScopedResourceHost(const ScopedResourceHost&) = delete;
    ScopedResourceHost& operator=(const ScopedResourceHost&) = delete;

    const ArchiveManager* getResourceArchives() const override { return this; }

private:
    iResourceHost* m_previous;
};

// The same, with the test's own resource manager as the current one.
class ScopedResourceManagerHost : public ScopedResourceHost
{
public:
    ResourceManager* getCurrentResourceManager() const override { return resources; }
    ResourceManager* resources = nullptr;
};

} // namespace Ovra
