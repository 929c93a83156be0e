// ResourceParticle: loading a particle file into a library.
#include "media/ResourceParticle.h"

#include "media/ParticleLibrary.h"
#include "media/ParticleManager.h"
#include "resources/ResourceHost.h"

namespace Ovra {

ResourceParticle::~ResourceParticle() = default;

void ResourceParticle::load(ResourceManager* /*manager*/)
{
    // After unload another holder may still keep the library alive; it is then taken back and the
    // file is not loaded again.
    if (!m_library)
        m_library = m_weakLibrary.lock();
    if (m_library) {
        setLoaded();
        return;
    }
    std::shared_ptr<ParticleManager> particles =
        resourceHost() ? resourceHost()->getResourceParticleManager() : nullptr;
    // Made even without a host or a manager: load then returns -2, and the resource holds a
    // library without a file.
    m_library = std::make_shared<ParticleLibrary>(std::move(particles));
    m_weakLibrary = m_library;
    if (m_library->load(resolvePath(getFile())) < 0)
        setStatus(StatusUnspecified);
    setLoaded();
}

void ResourceParticle::unload()
{
    ResourceObject::unload();
    // The weak reference stays, so load and lockResourceContent can still find a library that
    // others hold.
    m_library.reset();
}

bool ResourceParticle::hasData() const
{
    // Tells whether a library exists, not whether its file loaded; the library's own hasData
    // answers that.
    return m_library != nullptr || !m_weakLibrary.expired();
}

std::shared_ptr<ParticleLibrary> ResourceParticle::lockResourceContent() const
{
    return m_library ? m_library : m_weakLibrary.lock();
}

void ResourceParticle::registerLuaClass(LuaState* state)
{
    registerResourceClass(state, "ResourceParticle");
}

} // namespace Ovra
