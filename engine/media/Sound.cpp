// Sound: loading the sample, the two play paths and the named loops.
#include "media/Sound.h"

#include "core/MathUtil.h"
#include "files/ArchiveFile.h"
#include "media/SoundManager.h"
#include "media/SoundUnits.h"
#include "resources/ResourceHost.h"

#include <cstdint>

namespace Ovra {

Sound::Sound(float volume, float pan, float pitch) : m_volume(volume), m_pan(pan), m_pitch(pitch)
{}

Sound::~Sound()
{
    // sampleKit is empty unless the kit that loaded the sample is still the running one, so the
    // handle is never passed to a different kit.
    if (const std::shared_ptr<iAudioKit> kit = sampleKit())
        kit->freeSample(m_sample);
}

std::shared_ptr<iAudioKit> Sound::sampleKit() const
{
    if (m_sample == 0 || !soundAvailable())
        return nullptr;
    // A sample handle means something only to the kit that made it. Once that kit is replaced or
    // gone the sample counts as absent, and play returns -1.
    std::shared_ptr<iAudioKit> running = SoundManager::runningKit();
    return running && running == m_kit.lock() ? running : nullptr;
}

int Sound::loadFromFile(const utf8string& path)
{
    std::shared_ptr<iAudioKit> kit = SoundManager::runningKit();
    // Without audio this is no failure: the sound simply stays without a sample.
    if (!kit)
        return 0;
    std::shared_ptr<ArchiveFile> file = openResourceFile(path);
    if (!file)
        return -1;
    const uint32_t size = file->getSize();
    const uint8_t* bytes = file->loadIntoMemory();
    if (!bytes || size == 0)
        return -1;
    const iAudioKit::Sample sample = kit->loadSample(bytes, size);
    // 0 stands for no sample. Returning here leaves an earlier sample in use, because it is freed
    // only after the new one has loaded.
    if (sample == 0)
        return -1;
    // A second load replaces the first sample.
    if (const std::shared_ptr<iAudioKit> old = sampleKit())
        old->freeSample(m_sample);
    m_sample = sample;
    m_kit = kit;
    return 0;
}

int Sound::play(float volume, float pan, float pitch, bool looped)
{
    const std::shared_ptr<iAudioKit> kit = sampleKit();
    SoundManager* manager = SoundManager::current();
    if (!kit || !manager)
        return -1;
    // Exactly -1 selects the manager's music volume, with neither m_volume nor the clamp applied.
    // Otherwise the two factors multiply: 0.8 * 0.5 = 0.4, while 2 * 1 is cut to 1.
    const float effectiveVolume =
        volume == -1.0f ? manager->getMusicVolume() : clampSoundValue(volume * m_volume, 0.0f, 1.0f);
    // Pan is multiplied as well, so a 0 on either side centres the sound.
    const float effectivePan = clampSoundValue(pan * m_pan, -1.0f, 1.0f);
    const float effectivePitch = pitch * m_pitch;
    // Looping is set on the sample and not on a channel, so it has to be set before the sample is
    // played.
    kit->setSampleLooped(m_sample, looped);

    int channel;
    if (floatNearlyEqual(effectiveVolume, 1.0f) && floatNearlyEqual(effectivePan, 0.0f) &&
        floatNearlyEqual(effectivePitch, 1.0f)) {
        // The sample's own defaults apply.
        channel = kit->playSample(m_sample, false);
    } else {
        // A sample of 44100 at pitch 0.5 asks for 22050.
        const int frequency =
            toKitFrequency(static_cast<double>(kit->getSampleFrequency(m_sample)) * effectivePitch);
        // Started paused so that it is heard only with its own settings.
        channel = kit->playSample(m_sample, true);
        if (channel >= 0) {
            // Volume 0.4 gives 0.4 * 255 = 102. Pan maps -1 to 0, 0 to 127.5 and 1 to 255 before
            // conversion.
            kit->setVolume(channel, toKitLevel(effectiveVolume * 255.0));
            kit->setPan(channel, toKitLevel(effectivePan * 127.5 + 127.5));
            kit->setFrequency(channel, frequency);
            kit->setPaused(channel, false);
        }
    }
    // A refused channel is recorded all the same; stopping it later does nothing.
    if (looped)
        manager->registerLoop(utf8string(), channel);
    return channel;
}

void Sound::playNamedLoop(const utf8string& name, float volume, float pan, float pitch)
{
    // The old loop has to stop first: the next line overwrites its channel number, the only way to
    // find it by name.
    stopNamedLoop(name);
    m_namedLoops[name] = play(volume, pan, pitch, true);
}

void Sound::stopNamedLoop(const utf8string& name)
{
    if (!soundAvailable())
        return;
    const auto found = m_namedLoops.find(name);
    if (found == m_namedLoops.end())
        return;
    if (const std::shared_ptr<iAudioKit> kit = SoundManager::runningKit())
        kit->stopChannel(found->second);
}

int Sound::getLength() const
{
    const std::shared_ptr<iAudioKit> kit = sampleKit();
    if (!kit)
        return 0;
    // The rate is the divisor below, so zero and negative ones end here. With 88200 samples and a
    // rate of 44100 the result is 88200 * 1000 / 44100 = 2000 ms.
    const int rate = kit->getOutputRate();
    if (rate <= 0)
        return 0;
    // 64 bits: a long sample times 1000 does not fit an int.
    const int64_t ms = static_cast<int64_t>(kit->getSampleLength(m_sample)) * 1000 / rate;
    return ms > INT32_MAX ? INT32_MAX : static_cast<int>(ms);
}

int Sound::getDefaultFrequency() const
{
    const std::shared_ptr<iAudioKit> kit = sampleKit();
    return kit ? kit->getSampleFrequency(m_sample) : 0;
}

} // namespace Ovra
