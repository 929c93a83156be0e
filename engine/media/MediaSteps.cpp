// The sound and particle makers of animation steps.
#include "media/MediaSteps.h"

#include "media/ModifierParticles.h"
#include "media/ModifierSound.h"
#include "modifiers/ModifierHost.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"

namespace Ovra {

namespace {

ModifierPtr makeSound(const utf8string& sound, float volume, float pan, float pitch, bool loop,
                      bool waitForEnd)
{
    const int flags = (loop ? ModifierSound::Loop : 0) | (waitForEnd ? ModifierSound::WaitForEnd : 0);
    return std::make_shared<ModifierSound>(sound, volume, pan, pitch, flags);
}

// Without a resource manager, or with a name it does not know, the library is empty and the
// effects show nothing.
ModifierPtr makeParticles(const utf8string& particle, const utf8string& emitter, PointF at, int intervalMs,
                          int loops)
{
    ResourceManager* resources = currentResourceManager();
    std::shared_ptr<ParticleLibrary> library = resources ? resources->getParticle(particle) : nullptr;
    // The tree makes the target the client when it attaches the modifier: a reference taken
    // here could end a target nothing else holds yet.
    return ModifierParticles::create(SmartPtr<GameNode>(), std::move(library), emitter, at.x, at.y,
                                     intervalMs, loops);
}

} // namespace

void connectMediaSteps()
{
    ModifierHost& host = modifierHost();
    host.makeSound = &makeSound;
    host.makeParticles = &makeParticles;
}

void disconnectMediaSteps()
{
    ModifierHost& host = modifierHost();
    host.makeSound = nullptr;
    host.makeParticles = nullptr;
}

} // namespace Ovra
