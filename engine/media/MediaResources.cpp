// The resource manager's media getters, kept beside the resource types they read, and the
// factories of those types.
#include "media/MediaResources.h"

#include "media/ParticleLibrary.h"
#include "media/ResourceParticle.h"
#include "media/ResourceSound.h"
#include "media/ResourceStream.h"
#include "media/Sound.h"
#include "media/SoundStream.h"
#include "resources/ResourceContent.h"
#include "resources/ResourceFactories.h"
#include "resources/ResourceManager.h"

namespace Ovra {

// Looks media up by reference and hands each found resource to contentOf with the wanted type, so
// a resource of another type yields null instead of a wrong cast. The unload calls pass a type
// check to unloadAllOfType, which leaves resources of other types alone. The registration ties
// entry class names to the resource types.
std::shared_ptr<ParticleLibrary> ResourceManager::getParticle(const utf8string& reference)
{
    return contentOf<ResourceParticle>(getResource(reference));
}

std::shared_ptr<Sound> ResourceManager::getSound(const utf8string& reference)
{
    return contentOf<ResourceSound>(getResource(reference));
}

std::shared_ptr<SoundStream> ResourceManager::getStream(const utf8string& reference)
{
    return contentOf<ResourceStream>(getResource(reference));
}

void ResourceManager::unloadAllStreams()
{
    unloadAllOfType(&isResourceOf<ResourceStream>);
}

void ResourceManager::unloadAllSounds()
{
    unloadAllOfType(&isResourceOf<ResourceSound>);
}

void registerMediaResourceFactories(ObjectFactory& factory)
{
    // The strings are the class values of Lua entries: { class = 'Pyro', ... } creates a
    // ResourceParticle, so a changed string orphans its entries.
    registerDefaultResourceFactory<ResourceSound>(factory, "Sound");
    registerDefaultResourceFactory<ResourceStream>(factory, "Stream");
    registerDefaultResourceFactory<ResourceParticle>(factory, "Pyro");
}

} // namespace Ovra
