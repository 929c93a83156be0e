// ParticleManager: the application component "ParticleManager". It owns the particle kit's
// library and the one device the kit draws through, and loads particle files from the
// archives. Without a kit (it could not be made) it loads nothing.
#pragma once

#include "core/Interface.h"
#include "core/utf8string.h"

#include <functional>
#include <memory>

namespace Ovra {

namespace Particles {
class Library;
class ParticleFile;
} // namespace Particles

class ParticleDevice;
class Renderer;

class ParticleManager : public BaseObject
{
public:
    // Makes the kit's library; null when it cannot be made.
    using KitMaker = std::function<std::unique_ptr<Particles::Library>()>;

    ParticleManager();
    // With another way of making the kit (tests).
    explicit ParticleManager(KitMaker makeKit);
    // Shuts the kit down before the device it draws through goes.
    ~ParticleManager() override;
    ParticleManager(const ParticleManager&) = delete;
    ParticleManager& operator=(const ParticleManager&) = delete;

    // Makes the kit and, when there is one, the device over the renderer (which may be
    // empty: no textures can then be made). A second call starts over.
    void init(const std::shared_ptr<Renderer>& renderer);

    // The particle file at path, read through the archives and named by its path (in the
    // kit's reasons and its textures' names). Empty without a kit, when no file is found or
    // when the kit refuses it; refusals are logged with the kit's reason.
    std::shared_ptr<Particles::ParticleFile> loadFile(const utf8string& path);

    bool hasKit() const { return m_kit != nullptr; }
    // Empty until init made a kit.
    const std::shared_ptr<ParticleDevice>& getDevice() const { return m_device; }

private:
    void shutdownKit();

    KitMaker m_makeKit;
    std::shared_ptr<ParticleDevice> m_device;
    std::unique_ptr<Particles::Library> m_kit;
};

} // namespace Ovra
