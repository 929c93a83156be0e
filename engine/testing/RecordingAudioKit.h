// RecordingAudioKit: an audio kit that plays nothing and writes down every call with its
// integers ("setVolume 3 127"), keeps the state the calls leave, and refuses what a test asks
// it to. Stream positions are set by the test; a user stream's fill is called by hand.
#pragma once

#include "media/audio/iAudioKit.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Ovra {

class RecordingAudioKit : public iAudioKit
{
public:
    // What a channel was last given; -1 for what it was never given.
    struct Channel
    {
        Sample sample = 0;
        Stream stream = 0;
        int volume = -1;
        int absoluteVolume = -1;
        int pan = -1;
        int frequency = -1;
        bool paused = false;
        bool stopped = false;
    };
    struct StreamState
    {
        std::shared_ptr<ArchiveFile> file;
        StreamFill fill;
        int userChannels = 0;
        int userRate = 0;
        int channel = -1;
        bool playing = false;
        bool closed = false;
        int timeMs = 0;
    };

    // What the kit answers; a test changes them before the calls they govern.
    bool initWorks = true;
    bool loadsWork = true;
    bool playsWork = true;
    bool streamsOpen = true;
    int outputRate = 44100;
    // Given to every sample loaded from now on.
    int sampleFrequency = 22050;
    int sampleLength = 44100;

    bool init(int mixRate, int channels) override;
    int getOutputRate() override;
    void setEffectsMasterVolume(int volume) override;

    Sample loadSample(const uint8_t* data, uint32_t length) override;
    void freeSample(Sample sample) override;
    void setSampleLooped(Sample sample, bool looped) override;
    int getSampleFrequency(Sample sample) override;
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

    // The calls so far, oldest first; takeCalls also forgets them.
    std::vector<std::string> calls() const;
    std::vector<std::string> takeCalls();
    // Only the calls of that name, each without the name ("3 127").
    std::vector<std::string> callsNamed(const std::string& name) const;

    // The state the calls left; a default record for what does not exist.
    Channel channel(int channel) const;
    StreamState stream(Stream stream) const;
    int effectsMasterVolume() const;
    int liveSamples() const;
    bool isSampleLooped(Sample sample) const;
    // The bytes a sample was made from.
    std::string sampleData(Sample sample) const;
    // Moves a stream as if it had played that far.
    void setStreamPosition(Stream stream, int ms);
    // Runs a user stream's fill once as the streaming thread would; false without one.
    bool fillUserStream(Stream stream, void* buffer, int bytes);

private:
    struct SampleState
    {
        std::string bytes;
        int frequency = 0;
        int length = 0;
        bool looped = false;
    };

    void record(const std::string& name, std::initializer_list<long long> values);
    // A channel that exists and is not stopped.
    Channel* live(int channel);
    // Records the call and stores the value in a live channel.
    bool setChannelValue(const char* name, int channel, int value, int Channel::*field);
    bool endStream(const char* name, Stream stream, bool close);

    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
    std::map<Sample, SampleState> m_samples;
    std::map<int, Channel> m_channels;
    std::map<Stream, StreamState> m_streams;
    int m_effectsMaster = -1;
    uint32_t m_nextHandle = 1;
    int m_nextChannel = 0;
};

} // namespace Ovra
