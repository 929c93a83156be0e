// SpriteExt: blinks and the sprite's looped sample. A sprite loops at most one sample, keyed
// by its name inside its sound, and stops it when it goes.
#include "sprites/SpriteExt.h"

#include "media/Sound.h"
#include "media/SoundManager.h"
#include "modifiers/ModifierBlink.h"
#include "modifiers/ModifierGroup.h"
#include "resources/ResourceManager.h"
#include "screens/SceneManager.h"

namespace Cuv {

using Ovra::utf8string;

void SpriteExt::blink(float valueA, float valueB, int fadeAB, int fadeBA, int holdB, int holdA, int count)
{
    const std::shared_ptr<Ovra::ModifierGroup> group = Ovra::addSceneAnimationGroup("Blink");
    group->add(Ovra::makeModifierBlink(Ovra::SmartPtr<Ovra::GameNode>(this), valueA, valueB, fadeAB, fadeBA,
                                       holdB, holdA, count));
}

void SpriteExt::blinkValues(float valueA, float valueB, int count)
{
    // Fades to B in 100 and back in 50, with no hold at B and 100 at A: 250 for one blink.
    blink(valueA, valueB, 100, 50, 0, 100, count);
}

void SpriteExt::blinkCount(int count)
{
    blinkValues(1.0f, 0.0f, count);
}

void SpriteExt::blinkDefault()
{
    blinkCount(3);
}

void SpriteExt::loopSample(const utf8string& name, float volume, float pan, float pitch)
{
    Ovra::ResourceManager* manager = resources();
    if (!manager || !Ovra::SoundManager::current())
        return;
    // The old loop stops before the new sound is looked up, so an unknown name still ends it and
    // leaves the sprite with none. Without a resource or sound manager nothing changes.
    stopLoopSample();
    if (const std::shared_ptr<Ovra::Sound> sound = manager->getSound(name)) {
        sound->playNamedLoop(name, volume, pan, pitch);
        m_loopedSample = name;
    }
}

void SpriteExt::stopLoopSample()
{
    Ovra::ResourceManager* manager = resources();
    if (!manager || !Ovra::SoundManager::current() || m_loopedSample.empty())
        return;
    // The sound is found again by the stored name, which is also the loop's key. The name is
    // cleared even if the sound is gone, so a second call does nothing.
    if (const std::shared_ptr<Ovra::Sound> sound = manager->getSound(m_loopedSample))
        sound->stopNamedLoop(m_loopedSample);
    m_loopedSample = utf8string();
}

} // namespace Cuv
