// SilentAudioKit: the kit of a machine without sound output. It never starts, so the sound
// classes do nothing and the game runs silent.
#pragma once

#include "media/audio/iAudioKit.h"

namespace Ovra {

// Answers each call at once with the value that means refused or none, and holds no state, so
// calls may come in any order and from any thread. A caller that checks init() stops there; one
// that goes on gets handles and channels it can tell are not real. What is not overridden here,
// sampleBytes() and stopThreads(), keeps the base defaults of 0 and nothing.
class SilentAudioKit : public iAudioKit
{
public:
    bool init(int, int) override { return false; }
    int getOutputRate() override { return 0; }
    void setEffectsMasterVolume(int) override {}

    Sample loadSample(const uint8_t*, uint32_t) override { return 0; }
    void freeSample(Sample) override {}
    void setSampleLooped(Sample, bool) override {}
    int getSampleFrequency(Sample) override { return 0; }
    int getSampleLength(Sample) override { return 0; }

    // -1 and not 0, because channel 0 would be a real channel; the handles above use 0 for none.
    int playSample(Sample, bool) override { return -1; }
    bool setVolume(int, int) override { return false; }
    bool setVolumeAbsolute(int, int) override { return false; }
    bool setPan(int, int) override { return false; }
    bool setFrequency(int, int) override { return false; }
    bool setPaused(int, bool) override { return false; }
    bool stopChannel(int) override { return false; }

    Stream openStream(std::shared_ptr<ArchiveFile>) override { return 0; }
    Stream createUserStream(int, int, int, StreamFill) override { return 0; }
    int playStream(Stream) override { return -1; }
    bool stopStream(Stream) override { return false; }
    bool closeStream(Stream) override { return false; }
    bool setStreamTime(Stream, int) override { return false; }
    int getStreamTime(Stream) override { return 0; }
};

} // namespace Ovra
