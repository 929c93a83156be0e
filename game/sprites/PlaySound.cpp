// The one-shot sound effect of game code.
#include "sprites/PlaySound.h"

#include "media/Sound.h"
#include "media/SoundManager.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"

namespace Cuv {

// Plays a named sound once through the current resource manager, checking for both managers before
// the lookup, so without a sound manager the resource is not even requested.
void playSound(const Ovra::utf8string& name, float volume, float pan, float pitch)
{
    Ovra::ResourceManager* resources = Ovra::currentResourceManager();
    if (!resources || !Ovra::SoundManager::current())
        return;
    if (const std::shared_ptr<Ovra::Sound> sound = resources->getSound(name))
        sound->play(volume, pan, pitch, false);
}

} // namespace Cuv
