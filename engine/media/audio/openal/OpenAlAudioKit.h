// OpenAlAudioKit: the audio kit on OpenAL Soft. A pool of sources serves as the channels;
// samples are decoded whole with libsndfile; music and user streams are fed a few buffers
// at a time by one stream thread. Stereo samples play unpanned: OpenAL places only mono.
#pragma once

#include "media/audio/iAudioKit.h"
#include "media/audio/openal/OpenAlDevice.h"

#include <AL/al.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Ovra {

class OpenAlStream;
class OpenAlStreamThread;

class OpenAlAudioKit : public iAudioKit
{
public:
    struct Options
    {
        // The output to open; empty for the system's default.
        std::string deviceName;
        // Mixes only in render(), so a test hears exactly the frames it asks for.
        bool loopback = false;
        // Without it the owner calls pumpStreams() in its place.
        bool streamThread = true;
    };

    OpenAlAudioKit();
    explicit OpenAlAudioKit(Options options);
    // Stops the stream thread, then lets go of every source, buffer and the device.
    ~OpenAlAudioKit() override;
    OpenAlAudioKit(const OpenAlAudioKit&) = delete;
    OpenAlAudioKit& operator=(const OpenAlAudioKit&) = delete;

    bool init(int mixRate, int channels) override;
    int getOutputRate() override;
    void setEffectsMasterVolume(int volume) override;

    Sample loadSample(const uint8_t* data, uint32_t length) override;
    void freeSample(Sample sample) override;
    void setSampleLooped(Sample sample, bool looped) override;
    int getSampleFrequency(Sample sample) override;
    int64_t sampleBytes() override;
    int getSampleLength(Sample sample) override;

    int playSample(Sample sample, bool paused) override;
    bool setVolume(int channel, int volume) override;
    bool setVolumeAbsolute(int channel, int volume) override;
    bool setPan(int channel, int pan) override;
    bool setFrequency(int channel, int hz) override;
    bool setPaused(int channel, bool paused) override;
    bool stopChannel(int channel) override;

    Stream openStream(std::shared_ptr<ArchiveFile> file) override;
    Stream createUserStream(int channels, int sampleRate, int blockBytes, StreamFill fill) override;
    int playStream(Stream stream) override;
    bool stopStream(Stream stream) override;
    bool closeStream(Stream stream) override;
    bool setStreamTime(Stream stream, int ms) override;
    int getStreamTime(Stream stream) override;
    // Also run for every living kit by exit() and quick_exit(), before OpenAL's own exit
    // handlers close what the stream thread is using.
    void stopThreads() override;

    // One turn of the stream thread: every playing stream gets back the buffers it has
    // played, refilled and queued again. A user stream's fill runs here, without the AL lock.
    void pumpStreams();
    // Loopback only: mixes frames of interleaved stereo floats into out.
    bool render(float* out, int frames);
    // Which OpenAL and which device, or why there is none.
    std::string describe() const;
    // Buffers a stream has queued on its source right now.
    int getQueuedBuffers(Stream stream);

private:
    struct SampleData
    {
        ALuint buffer = 0;
        int rate = 0;
        int channels = 0;
        int64_t frames = 0;
        bool looped = false;
    };
    struct Channel
    {
        ALuint source = 0;
        // Counts the uses of the source, so a channel id of an earlier use is refused.
        uint32_t generation = 0;
        Sample sample = 0;
        Stream stream = 0;
        int volume = 255;
        // Set with setVolumeAbsolute (or a stream's): the effects master volume leaves it be.
        bool absolute = false;
        // Paused by setPaused or started paused: busy even though OpenAL holds it stopped.
        bool held = false;
        // The rate a frequency is measured against: the sample's or the stream's own.
        int ownRate = 0;
    };

    bool isReady() const { return m_ready; }
    int channelId(int index) const;
    // The channel an id names while that use of it lasts; null otherwise. AL lock.
    Channel* findChannel(int id);
    // Runs change on the channel an id names, under the AL lock; false when the kit is not
    // ready, the id names no channel, or change answers false.
    template <typename Change> bool changeChannel(int id, Change change)
    {
        if (!m_ready)
            return false;
        AlLock lock(m_device.getContext());
        Channel* channel = findChannel(id);
        return channel && change(*channel);
    }
    bool setChannelVolume(int id, int volume, bool absolute);
    // A channel playing nothing, claimed for a new use; -1 when all are busy. AL lock.
    int claimChannel();
    void resetSource(Channel& channel);
    void applyGain(const Channel& channel);
    std::shared_ptr<OpenAlStream> findStream(Stream stream);
    // Pump and AL locks.
    void stopStreamLocked(Stream handle, OpenAlStream& stream);
    void wakeStreamThread();
    void releaseAll();

    Options m_options;
    OpenAlDevice m_device;
    bool m_ready = false;
    std::string m_failure;
    int m_master = 255;
    std::vector<Channel> m_channels;
    std::map<Sample, SampleData> m_samples;
    std::map<Stream, std::shared_ptr<OpenAlStream>> m_streams;
    uint32_t m_nextHandle = 1;
    // Held by a pump from start to end and by every change of a stream's play, so none of
    // them lands halfway through a pump and no fill runs after its stream stopped.
    std::recursive_mutex m_pumpMutex;
    std::unique_ptr<OpenAlStreamThread> m_thread;
};

} // namespace Ovra
