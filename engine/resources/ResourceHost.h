// iResourceHost: what resources need of the program around them (the archives their files
// come from, the data folder, the window, the factories), so that resources sit below the
// application that provides it. The application installs itself while it lives.
#pragma once

#include "core/utf8string.h"

#include <memory>

namespace Ovra {

class ArchiveFile;
class ArchiveManager;
class GameWindow;
class MessageSender;
class ObjectFactory;
class ParticleManager;
class ResourceManager;

class iResourceHost
{
public:
    virtual ~iResourceHost() = default;

    // Where resource files are looked up; null finds nothing.
    virtual const ArchiveManager* getResourceArchives() const { return nullptr; }
    // The folder that relative resource files are loaded from.
    virtual utf8string getResourceDataFolder() const { return utf8string(); }
    // The game window, whose screen decides the double-size images.
    virtual const GameWindow* getResourceWindow() const { return nullptr; }
    virtual ObjectFactory* getResourceObjectFactory() const { return nullptr; }
    // The resource manager that descriptions naming a resource reach.
    virtual ResourceManager* getCurrentResourceManager() const { return nullptr; }
    // Where the resource manager listens; it leaves when it goes.
    virtual MessageSender* getResourceMessageSender() { return nullptr; }
    // The particle kit's device side that particle libraries load through.
    virtual std::shared_ptr<ParticleManager> getResourceParticleManager() const { return nullptr; }
};

// The installed host; null before the application started and after it ended.
iResourceHost* resourceHost();
void setResourceHost(iResourceHost* host);
// The installed host's archives; null without a host.
const ArchiveManager* resourceArchives();
// The installed host's current resource manager; null without a host or a manager.
ResourceManager* currentResourceManager();
// Opens a file through the host's archives; a plain file without a host.
std::shared_ptr<ArchiveFile> openResourceFile(const utf8string& path);

} // namespace Ovra
