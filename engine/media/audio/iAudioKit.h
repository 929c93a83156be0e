// iAudioKit: what the sound classes ask of the audio back end, in the units they compute with:
// channels are small integers (negative: refused), volumes and pans 0..255, frequencies in Hz,
// stream positions in milliseconds. Samples and streams are handles only the kit reads (0: none).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace Ovra {

class ArchiveFile;

// The kit guards its own state: samples are loaded and freed on the resource loading thread as
// well as on the main thread; everything else is called from the main thread.
class iAudioKit
{
public:
    using Sample = uint32_t;
    using Stream = uint32_t;
    // Fills one block of a user stream with 16-bit signed samples, channels interleaved. Runs on
    // the kit's streaming thread.
    using StreamFill = std::function<void(void* buffer, int bytes)>;

    virtual ~iAudioKit() = default;

    // Opens the output, mixing at mixRate Hz over that many channels. False leaves the kit
    // unusable, and the game runs silent.
    virtual bool init(int mixRate, int channels) = 0;
    // The rate the output mixes at, Hz.
    virtual int getOutputRate() = 0;
    // Scales every channel whose volume is set with setVolume (the sound effects); channels set
    // with setVolumeAbsolute (music, video sound) ignore it.
    virtual void setEffectsMasterVolume(int volume) = 0;

    // A sample made from a whole sound file in memory, not looped; 0 when the kit refuses it.
    virtual Sample loadSample(const uint8_t* data, uint32_t length) = 0;
    virtual void freeSample(Sample sample) = 0;
    // Whether channels started from now on repeat the sample.
    virtual void setSampleLooped(Sample sample, bool looped) = 0;
    // The frequency the sample plays at unless a channel is given another, Hz.
    virtual int getSampleFrequency(Sample sample) = 0;
    // The length counted in frames of the output rate, so that length x 1000 / getOutputRate()
    // is the duration in milliseconds whatever the sample's own rate.
    virtual int getSampleLength(Sample sample) = 0;
    // The bytes of sound the kit holds for its samples; 0 where it keeps none of its own.
    virtual int64_t sampleBytes() { return 0; }

    // Starts the sample on a free channel, paused when asked, at the sample's own volume, pan
    // and frequency; -1 when no channel can take it.
    virtual int playSample(Sample sample, bool paused) = 0;
    virtual bool setVolume(int channel, int volume) = 0;
    virtual bool setVolumeAbsolute(int channel, int volume) = 0;
    // 0 full left, 255 full right.
    virtual bool setPan(int channel, int pan) = 0;
    virtual bool setFrequency(int channel, int hz) = 0;
    virtual bool setPaused(int channel, bool paused) = 0;
    virtual bool stopChannel(int channel) = 0;

    // Music, decoded as it plays from the archive file, which the stream keeps; it repeats at
    // its end. 0 when the kit cannot play the file.
    virtual Stream openStream(std::shared_ptr<ArchiveFile> file) = 0;
    // Sound fed by fill in blocks of blockBytes: 16-bit samples, 1 or 2 channels, at sampleRate.
    virtual Stream createUserStream(int channels, int sampleRate, int blockBytes, StreamFill fill) = 0;
    // Plays from the stream's position and answers its channel; a stream that already plays
    // goes on and answers the channel it has. -1 when refused.
    virtual int playStream(Stream stream) = 0;
    // Stops the stream, which stays open; it plays from its start again unless setStreamTime
    // moves it.
    virtual bool stopStream(Stream stream) = 0;
    virtual bool closeStream(Stream stream) = 0;
    virtual bool setStreamTime(Stream stream, int ms) = 0;
    virtual int getStreamTime(Stream stream) = 0;

    // Stops the kit's own threads for good, waiting for them: the program is about to end
    // without the kit's destructor, so nothing of the engine may still be inside the audio
    // library when that library's exit handlers run. Streams play no further; the rest works.
    virtual void stopThreads() {}
};

} // namespace Ovra
