// OpenAlStream: one stream of the OpenAL kit: where its sound comes from (a music decoder or
// a caller's fill), the few AL buffers it keeps queued on its channel's source, and what each
// queued buffer holds, so that the position heard can be told.
#pragma once

#include "media/audio/openal/SoundDecoding.h"

#include <AL/al.h>

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace Ovra {

// Two locks guard a stream, taken in this order: the kit's pump lock for what decoding
// touches (the source of sound and the decoding position), the AL lock for what OpenAL holds
// (the source, the buffers and the queue).
class OpenAlStream
{
public:
    static constexpr int kBuffers = 4;

    // Music repeats at its end; a user stream is fed for ever.
    OpenAlStream(std::unique_ptr<iPcmSource> pcm, int blockFrames, bool loops);
    OpenAlStream(const OpenAlStream&) = delete;
    OpenAlStream& operator=(const OpenAlStream&) = delete;

    int getRate() const { return m_rate; }
    bool canSeek() const { return m_loops; }

    // Both locks. Buffers are made once and deleted only by deleteBuffers.
    bool createBuffers();
    void deleteBuffers();

    // Both locks. Starts feeding the source from the position the stream is at; the next
    // pump queues the first buffers and starts it.
    void attach(ALuint source, int channelIndex);
    // Both locks. Stops the source and takes every buffer back; the next play starts at the
    // beginning.
    void detach();
    // Both locks. Moves to frame: at once when playing (the queue starts over), else where
    // the next play starts. False for a user stream.
    bool moveTo(int64_t frame);

    // AL lock.
    bool isPlaying() const { return m_source != 0; }
    int getChannelIndex() const { return m_channelIndex; }
    // A held stream is paused by its channel: the pump neither refills nor restarts it.
    void setHeld(bool held) { m_held = held; }
    // The frame being heard; where the next play starts when not playing.
    int64_t getPosition() const;
    int getQueuedBuffers() const { return static_cast<int>(m_queued.size()); }

    // One turn of the stream thread, in three steps: takeBack (AL lock) collects the buffers
    // the source has played; decode (pump lock only) fills that many blocks, calling a user
    // stream's fill; queue (AL lock) hands them to the source and restarts it when it ran dry.
    int takeBack();
    void decode(int blocks);
    void queue();

private:
    struct Segment
    {
        int64_t start;
        int frames;
    };
    // Fills one block from the decoding position, starting over at the end of music; the
    // frames it got.
    int decodeBlock(int16_t* out);
    void clearQueue();
    int64_t wrap(int64_t frame) const;

    std::unique_ptr<iPcmSource> m_pcm;
    int m_channels;
    int m_rate;
    ALenum m_format;
    int m_blockFrames;
    bool m_loops;

    // Pump lock.
    int64_t m_decodeFrame = 0;
    bool m_ended = false;
    // Learnt at the first end when the decoder did not know it; read under the AL lock too.
    std::atomic<int64_t> m_loopLength{0};
    struct Block
    {
        int64_t start = 0;
        int frames = 0;
        std::vector<int16_t> samples;
    };
    std::vector<Block> m_decoded;

    // AL lock.
    std::array<ALuint, kBuffers> m_buffers{};
    bool m_hasBuffers = false;
    std::vector<ALuint> m_free;
    std::deque<Segment> m_queued;
    ALuint m_source = 0;
    int m_channelIndex = -1;
    bool m_held = false;
    int64_t m_heard = 0;
    int64_t m_nextStart = 0;
};

} // namespace Ovra
