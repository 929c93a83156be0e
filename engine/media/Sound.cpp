// Sound: loading a sound effect's sample.
#include "media/Sound.h"

namespace Ovra {

Sound::Sound(float volume, float panning, float pitch) : m_volume(volume), m_panning(panning), m_pitch(pitch)
{}

bool Sound::isAudioKitRunning()
{
    return false;
}

int Sound::load(const utf8string& /*file*/)
{
    // The sample belongs to the audio kit; with none running a sound stays silent.
    if (!isAudioKitRunning())
        return 0;
    return m_hasSample ? 0 : -1;
}

} // namespace Ovra
