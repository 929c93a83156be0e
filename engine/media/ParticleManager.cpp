// ParticleManager: making the kit and its device, and loading particle files through it.
#include "media/ParticleManager.h"

#include "core/DebugLog.h"
#include "files/ArchiveFile.h"
#include "media/ParticleDevice.h"
#include "media/PyroFileFile.h"
#include "media/particles/Library.h"
#include "media/particles/ParticleFile.h"
#include "resources/ResourceHost.h"

#include <exception>

namespace Ovra {

namespace {

std::unique_ptr<Particles::Library> makeKitLibrary()
{
    return std::make_unique<Particles::Library>();
}

} // namespace

// Only remembers how to make the kit; nothing is made until init.
ParticleManager::ParticleManager() : ParticleManager(&makeKitLibrary)
{}

ParticleManager::ParticleManager(KitMaker makeKit) : m_makeKit(std::move(makeKit))
{}

ParticleManager::~ParticleManager()
{
    shutdownKit();
}

// Shared by init and the destructor. It does nothing when there is no kit or device, so the first
// init may call it too.
void ParticleManager::shutdownKit()
{
    // The kit keeps the device's address and its buffers: it lets go of them before the
    // device goes.
    if (m_kit)
        m_kit->shutdown();
    m_kit.reset();
    m_device.reset();
}

void ParticleManager::init(const std::shared_ptr<Renderer>& renderer)
{
    // The old kit goes before a new one is tried, so a failure leaves no kit at all and not the
    // previous one.
    shutdownKit();
    try {
        // An empty maker counts as one that returned null; calling it would throw.
        m_kit = m_makeKit ? m_makeKit() : nullptr;
    } catch (const std::exception& e) {
        m_kit.reset();
        debugLog("Particles", utf8string("The particle kit cannot be made: ") + e.what());
    }
    if (!m_kit)
        return;
    m_device = std::make_shared<ParticleDevice>(renderer);
    // The kit gets a bare pointer; m_device keeps the device alive until shutdownKit has run.
    m_kit->init(m_device.get());
}

std::shared_ptr<Particles::ParticleFile> ParticleManager::loadFile(const utf8string& path)
{
    if (!m_kit)
        return nullptr;
    const std::shared_ptr<ArchiveFile> file = openResourceFile(path);
    // A file that is not found gives an empty result without a log entry from here.
    if (!file || !file->isOpen())
        return nullptr;
    // The adapter and the archive file last only until this function returns.
    PyroFileFile io(*file);
    utf8string error;
    std::unique_ptr<Particles::ParticleFile> loaded = m_kit->loadFile(io, path, error);
    if (!loaded) {
        debugLog("Particles", "Particle file not loaded: " + error);
        return nullptr;
    }
    return std::shared_ptr<Particles::ParticleFile>(std::move(loaded));
}

} // namespace Ovra
