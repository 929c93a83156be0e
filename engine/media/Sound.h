// Sound: one sound effect with its own volume, pan and pitch factors, read whole from a file
// into a sample of the audio kit, played on a channel of its own each time, and its named
// loops. Without sound (no running kit) it loads no sample and plays nothing.
#pragma once

#include "core/Interface.h"
#include "core/ToStringable.h"
#include "core/utf8string.h"
#include "media/audio/iAudioKit.h"
#include "resources/iSoundEffect.h"

#include <map>
#include <memory>

namespace Ovra {

class Sound : public BaseObject, public ToStringable, public iSoundEffect
{
public:
    // The sound's own factors: each play multiplies its values by them.
    Sound(float volume, float pan, float pitch);
    // Frees the sample while the kit that made it still runs.
    ~Sound() override;
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Reads the file through the archives into a sample. 0 on success, and also without sound
    // (nothing is read then); -1 when the file cannot be opened, is empty or the kit refuses it.
    int loadFromFile(const utf8string& path);

    // Starts the sample on a new channel and answers it, -1 when nothing plays. A volume of
    // exactly -1 plays at the sound manager's music volume; otherwise volume, pan and pitch
    // are multiplied by the sound's factors. A looped play is registered with the sound
    // manager's loops under the empty name.
    int play(float volume, float pan, float pitch, bool looped) override;
    // Stops the loop last started under the name, then starts a looped play under it.
    void playNamedLoop(const utf8string& name, float volume, float pan, float pitch);
    // Stops the channel last started under the name; the name keeps that channel.
    void stopNamedLoop(const utf8string& name);

    // The sample's length in milliseconds; 0 without sound or sample.
    int getLength() const override;
    // The frequency the sample plays at with pitch 1, Hz; 0 without sound or sample.
    int getDefaultFrequency() const;
    bool hasSample() const { return m_sample != 0; }

    float getVolume() const { return m_volume; }
    float getPanning() const { return m_pan; }
    float getPitch() const { return m_pitch; }

private:
    // The running kit when it is the one that made the sample; null otherwise, so a sample
    // never reaches a kit that does not know it.
    std::shared_ptr<iAudioKit> sampleKit() const;

    iAudioKit::Sample m_sample = 0;
    std::weak_ptr<iAudioKit> m_kit;
    float m_volume;
    float m_pan;
    float m_pitch;
    std::map<utf8string, int> m_namedLoops;
};

} // namespace Ovra
