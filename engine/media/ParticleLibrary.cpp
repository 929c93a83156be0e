// ParticleLibrary: loading a file through the manager, its emitters, and the kit's emitters
// behind the engine's emitter interface.
#include "media/ParticleLibrary.h"

#include "media/ParticleManager.h"
#include "media/iParticleEmitter.h"
#include "media/particles/Emitter.h"
#include "media/particles/ParticleFile.h"

#include <new>
#include <string>

namespace Ovra {

namespace {

// One of the kit's emitters; the file it came from stays with it.
class KitEmitter : public iParticleEmitter
{
public:
    // Takes over the emitter and a share of its file. Each override below hands its arguments
    // unchanged to the kit's emitter, which is dereferenced unchecked, so it must not be null.
    KitEmitter(std::unique_ptr<Particles::Emitter> emitter, std::shared_ptr<Particles::ParticleFile> file)
        : m_file(std::move(file)), m_emitter(std::move(emitter))
    {}

    void prepare(float time, float step, float x, float y, float z, bool emitting) override
    {
        m_emitter->prepare(time, step, x, y, z, emitting);
    }
    void move(float time, float step) override { m_emitter->move(time, step); }
    void render() override { m_emitter->render(); }
    bool hasLiveParticles() const override { return m_emitter->hasLiveParticles(); }
    int particleCount() const override { return m_emitter->particleCount(); }

private:
    // Declared before m_emitter because members are destroyed in reverse order: the emitter goes
    // first, while its file is still held.
    std::shared_ptr<Particles::ParticleFile> m_file;
    std::unique_ptr<Particles::Emitter> m_emitter;
};

} // namespace

ParticleLibrary::ParticleLibrary(std::shared_ptr<ParticleManager> manager) : m_manager(std::move(manager))
{}

ParticleLibrary::~ParticleLibrary()
{
    // A library that never loaded has no textures to destroy. A KitEmitter may keep the file
    // itself alive beyond this point.
    if (m_file && m_manager)
        m_file->destroyTextures();
}

int ParticleLibrary::load(const utf8string& path)
{
    // Tested before the manager, so a library that has its file answers -1 in any case.
    if (m_file)
        return -1;
    if (!m_manager)
        return -2;
    std::shared_ptr<Particles::ParticleFile> file = m_manager->loadFile(path);
    if (!file)
        return -3;
    // An emitter whose texture could not be made draws nothing; the others still play.
    file->createTextures(path);
    // Stored only after the manager delivered a file, so a load that failed leaves the library
    // empty and may be tried again.
    m_file = std::move(file);
    m_path = path;
    return 0;
}

int ParticleLibrary::getEmitterCount() const
{
    return m_file ? m_file->emitterCount() : 0;
}

utf8string ParticleLibrary::getEmitterName(int index) const
{
    return m_file ? m_file->emitterName(index) : utf8string();
}

bool ParticleLibrary::hasEmitter(const utf8string& name) const
{
    return m_file && m_file->hasEmitter(name);
}

std::shared_ptr<iParticleEmitter> ParticleLibrary::createEmitter(const utf8string& name) const
{
    if (!m_file)
        return nullptr;
    std::unique_ptr<Particles::Emitter> emitter = m_file->createEmitter(name);
    if (!emitter)
        return nullptr;
    try {
        // The instance shares m_file, so it can outlive this library. Running out of memory here
        // gives the same empty result as an unknown name.
        return std::make_shared<KitEmitter>(std::move(emitter), m_file);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

utf8string ParticleLibrary::toString() const
{
    // For fx.particles with three emitters this appends "fx.particles" in quotes, then emitters:3
    // and a space.
    return ToStringable::toString() + "\"" + m_path +
           "\" emitters:" + utf8string(std::to_string(getEmitterCount())) + " ";
}

} // namespace Ovra
