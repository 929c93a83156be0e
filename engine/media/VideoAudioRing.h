// VideoAudioRing: what a playing video shares with the audio kit's stream thread: two buffers
// of decoded sound waiting to be handed over, the record of which stream frames carried the
// video's time, and the video clock that follows what the kit has played of them.
#pragma once

#include "core/Clock.h"

#include <cstdint>
#include <deque>
#include <mutex>

namespace Ovra {

// One mutex guards everything here. It is held while a buffer is filled or copied out and while
// the counters or the clock change, never while decoding: the main thread decodes into plain
// floats first and the stream thread only copies.
//
// The clock: without sound, the timer since the start, less the pauses. With sound, the timer
// until the first picture opens the gate, then the time at the gate plus the sound the kit has
// played since. The kit plays a block well after it took it (it keeps several queued), so the
// time follows the stream position the kit reports, mapped through the record of hand-overs;
// silence handed while decoding lags does not move it.
class VideoAudioRing
{
public:
    static constexpr int kBufferSamples = 8192;
    static constexpr int kBufferBytes = kBufferSamples * 2;

    explicit VideoAudioRing(iClock& clock) : m_clock(clock) {}
    VideoAudioRing(const VideoAudioRing&) = delete;
    VideoAudioRing& operator=(const VideoAudioRing&) = delete;

    // Main thread, before the kit stream plays: the clock follows sound of 1 or 2 channels at
    // rate Hz once the gate opens; 0 channels for none (the timer goes on from where it is).
    void enableSound(int channels, int rate);
    bool hasSound() const;
    int getChannels() const;

    // Main thread.
    // Starts the timer at the first call.
    void startClock();
    // Seconds of the video, frozen while paused.
    double getTime() const;
    // The frame of the kit stream being played now, as the kit reports it.
    void hear(int64_t streamFrame);
    // Freezes or resumes the clock; a resumed clock goes on from where it froze.
    void setPaused(bool paused);
    bool isPaused() const;
    // Hand-overs wait for the first picture, so the sound starts with it.
    void openGate();
    bool isGateOpen() const;
    // Once the decoded sound has ended, hand-overs go on with silence and keep the clock going.
    void setSoundEnded(bool ended);
    int getFullBuffers() const;
    // Interleaves up to frames frames of the first channels of planar samples (each held to
    // -1..1) into the buffer being filled; answers the frames taken, 0 when both are full.
    int write(const float* const* planes, int frames);
    // Pads a partly filled buffer with silence and counts it full, so the end of the sound is
    // heard too; false when no buffer was partly filled.
    bool flushPartial();

    // Stream thread: one block for the kit. A full buffer when the hand-over is due, silence
    // otherwise (before the first picture, while paused, or while decoding lags behind).
    void fill(void* buffer, int bytes);

private:
    // Stream frames handed over in one run that moved the clock, and the clock's frames there.
    struct Segment
    {
        int64_t streamStart;
        int64_t clockStart;
        int64_t frames;
    };
    // At most this many runs are remembered between two hear calls; older ones are long played.
    static constexpr std::size_t kMaxSegments = 256;

    double timerSeconds(uint64_t now) const;

    iClock& m_clock;
    mutable std::mutex m_mutex;
    int m_channels = 0;
    int m_rate = 0;
    bool m_started = false;
    uint64_t m_baseTime = 0;
    uint64_t m_pauseStart = 0;
    bool m_paused = false;
    bool m_gateOpen = false;
    double m_gateTime = 0.0;
    bool m_soundEnded = false;

    int64_t m_streamFrames = 0;
    int64_t m_clockFrames = 0;
    int64_t m_heardFrames = 0;
    std::deque<Segment> m_segments;

    int16_t m_buffers[2][kBufferSamples] = {};
    int m_fill[2] = {0, 0};
    int m_readIndex = 0;
    int m_fullCount = 0;
};

} // namespace Ovra
