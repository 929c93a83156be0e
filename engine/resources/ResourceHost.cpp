// The process-wide resource host.
#include "resources/ResourceHost.h"

#include "files/ArchiveFile.h"
#include "files/ArchiveManager.h"

namespace Ovra {

namespace {
// Keeps a bare pointer to the installed host, which it does not own, and answers the lookups of
// the resource code through it.
iResourceHost* g_host = nullptr;
} // namespace

iResourceHost* resourceHost()
{
    return g_host;
}

void setResourceHost(iResourceHost* host)
{
    g_host = host;
}

const ArchiveManager* resourceArchives()
{
    return g_host ? g_host->getResourceArchives() : nullptr;
}

ResourceManager* currentResourceManager()
{
    return g_host ? g_host->getCurrentResourceManager() : nullptr;
}

// The plain file is also the way out when a host is installed but gives no archives.
std::shared_ptr<ArchiveFile> openResourceFile(const utf8string& path)
{
    if (const ArchiveManager* archives = resourceArchives())
        return archives->openFile(path);
    return ArchiveFile::openPlain(path);
}

} // namespace Ovra
