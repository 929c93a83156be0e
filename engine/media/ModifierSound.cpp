// The sound modifier and its makers.
#include "media/ModifierSound.h"

#include "media/Sound.h"
#include "media/SoundNode.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"

namespace Ovra {

namespace {

// Gives null without a resource manager, which the modifier treats like an unknown name: it
// finishes without playing.
std::shared_ptr<Sound> findSound(const utf8string& reference)
{
    ResourceManager* resources = currentResourceManager();
    return resources ? resources->getSound(reference) : nullptr;
}

} // namespace

ModifierSound::ModifierSound(const utf8string& soundName, float volume, float pan, float pitch, int flags)
    : ModifierSound(volume, pan, pitch, flags, findSound(soundName))
{}

ModifierSound::ModifierSound(float volume, float pan, float pitch, int flags, std::shared_ptr<Sound> sound)
    : m_sound(std::move(sound)), m_volume(volume), m_pitch(pitch), m_pan(pan), m_soundFlags(flags)
{}

// Called from both update and finish; the started flag keeps the second call from playing the
// sound again. With the sound system off the length is 0, so a waiting modifier has nothing to
// wait for.
void ModifierSound::play()
{
    if (m_started || !m_sound)
        return;
    m_sound->play(m_volume, m_pan, m_pitch, (m_soundFlags & Loop) != 0);
    m_timeLeft = m_sound->getLength();
    m_started = true;
}

// Returns -1 while the modifier goes on, otherwise the part of dt that the next step may use. A
// waiting sound of 500 ms updated by 200 three times has 300, 100 and then -100 ms left, so the
// last call returns 100.
int ModifierSound::update(int dt)
{
    play();
    if (!m_sound) {
        finish();
        return dt;
    }
    // Comes before the countdown, which would otherwise end the loop after one length of the
    // sound.
    if (m_soundFlags == (Loop | WaitForEnd))
        return -1;
    if (!(m_soundFlags & WaitForEnd)) {
        finish();
        return dt;
    }
    m_timeLeft -= dt;
    // Exactly 0 ms left also ends the modifier, and nothing is passed on.
    if (m_timeLeft >= 1)
        return -1;
    finish();
    return -m_timeLeft;
}

void ModifierSound::finish()
{
    if (isFinished())
        return;
    // The base is finished first; play then starts a sound that no update has reached yet.
    Modifier::finish();
    play();
}

utf8string ModifierSound::toString() const
{
    utf8string text = Modifier::toString();
    if (!getDoneFlag())
        text += "Sound: <" + (m_sound ? m_sound->toShortString() : utf8string("NULL")) + ">";
    return text;
}

int ModifierSound::soundNodeLength(const SoundNode* node)
{
    // A missing node and a node without a sound both give 0.
    return node && node->getSound() ? node->getSound()->getLength() : 0;
}

std::shared_ptr<ModifierSound> makeModifierSound(const utf8string& name, const utf8string& section,
                                                 float volume, float pan, float pitch, int flags)
{
    // An empty section must not leave a trailing colon in the reference.
    const utf8string reference = section.empty() ? name : name + ":" + section;
    return std::make_shared<ModifierSound>(reference, volume, pan, pitch, flags);
}

std::shared_ptr<ModifierSound> makeModifierSound(std::shared_ptr<Sound> sound, float volume, float pan,
                                                 float pitch, int flags)
{
    return std::make_shared<ModifierSound>(volume, pan, pitch, flags, std::move(sound));
}

} // namespace Ovra
