// Sound: one sound effect with its own volume, panning and pitch, read whole from a file
// into a sample of the audio kit. Without a running audio kit it loads to no sample.
#pragma once

#include "core/Interface.h"
#include "core/utf8string.h"

namespace Ovra {

class Sound : public BaseObject
{
public:
    Sound(float volume, float panning, float pitch);
    ~Sound() override = default;

    // -1 when the audio kit runs and no sample results; 0 otherwise. Without a running
    // audio kit the file is not read and there is no sample.
    int load(const utf8string& file);

    bool hasSample() const { return m_hasSample; }
    // The sample's length as the audio kit reports it; 0 without a sample.
    int getLengthMs() const { return m_lengthMs; }
    float getVolume() const { return m_volume; }
    float getPanning() const { return m_panning; }
    float getPitch() const { return m_pitch; }

    // Whether an audio kit is running; none exists in this build yet.
    static bool isAudioKitRunning();

private:
    float m_volume;
    float m_panning;
    float m_pitch;
    bool m_hasSample = false;
    int m_lengthMs = 0;
};

} // namespace Ovra
