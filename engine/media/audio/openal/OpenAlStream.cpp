// OpenAlStream: decoding blocks, queueing them on the source, and telling the position.
#include "media/audio/openal/OpenAlStream.h"

#include <algorithm>

namespace Ovra {

// Keeps an AL source supplied from a small ring of buffers, refilled with blocks read from a
// decoder or a caller's fill. Each turn runs takeBack, decode and queue in that order, and
// m_decoded carries the blocks from the second step to the third. m_queued mirrors the source's
// own queue, oldest first, which is what lets a playing offset be turned into a frame of the
// music. The buffers must exist before a source is attached.
OpenAlStream::OpenAlStream(std::unique_ptr<iPcmSource> pcm, int blockFrames, bool loops)
    : m_pcm(std::move(pcm)), m_channels(m_pcm->channels()), m_rate(m_pcm->rate()),
      m_format(m_channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16), m_blockFrames(blockFrames),
      m_loops(loops), m_loopLength(m_pcm->length())
{
    m_decoded.resize(kBuffers);
    for (Block& block : m_decoded)
        block.samples.resize(static_cast<size_t>(m_blockFrames) * m_channels);
}

bool OpenAlStream::createBuffers()
{
    // Clears any older error, so that the check below sees only what alGenBuffers did.
    alGetError();
    alGenBuffers(kBuffers, m_buffers.data());
    if (alGetError() != AL_NO_ERROR)
        return false;
    m_hasBuffers = true;
    m_free.assign(m_buffers.begin(), m_buffers.end());
    return true;
}

void OpenAlStream::deleteBuffers()
{
    // OpenAL refuses to delete a buffer that is still on a source, so the queue is emptied first.
    detach();
    if (m_hasBuffers)
        alDeleteBuffers(kBuffers, m_buffers.data());
    m_hasBuffers = false;
    m_free.clear();
}

// Leaves the source stopped and all buffers free, but not m_heard or the decoder; callers that go
// on playing set those.
void OpenAlStream::clearQueue()
{
    if (m_source != 0) {
        alSourceStop(m_source);
        // A stopped source lets go of its whole queue at once.
        alSourcei(m_source, AL_BUFFER, 0);
    }
    m_queued.clear();
    if (m_hasBuffers)
        m_free.assign(m_buffers.begin(), m_buffers.end());
}

void OpenAlStream::attach(ALuint source, int channelIndex)
{
    m_source = source;
    m_channelIndex = channelIndex;
    m_held = false;
    // A looping source never marks its buffers as processed, so takeBack would get none back.
    // Music repeats in decodeBlock instead.
    alSourcei(m_source, AL_LOOPING, AL_FALSE);
    clearQueue();
    // The start is used once: after this play, the next begins at 0 unless moveTo sets another.
    const int64_t start = m_nextStart;
    m_nextStart = 0;
    m_heard = start;
    m_ended = false;
    if (m_loops) {
        m_pcm->seek(start);
        m_decodeFrame = start;
    }
}

void OpenAlStream::detach()
{
    clearQueue();
    m_source = 0;
    m_channelIndex = -1;
    m_held = false;
    m_nextStart = 0;
}

bool OpenAlStream::moveTo(int64_t frame)
{
    if (!m_loops)
        return false;
    // Negative frames become 0 and frames past a known end wrap: with a length of 1000, 2500
    // becomes 500.
    frame = wrap(std::max<int64_t>(0, frame));
    if (m_source == 0) {
        m_nextStart = frame;
        return true;
    }
    clearQueue();
    m_heard = frame;
    m_ended = false;
    m_pcm->seek(frame);
    m_decodeFrame = frame;
    return true;
}

int64_t OpenAlStream::wrap(int64_t frame) const
{
    const int64_t length = m_loopLength.load();
    return m_loops && length > 0 ? frame % length : frame;
}

// Walks the queued segments until the offset falls inside one. A block may run across the loop
// point, hence the wrap: a segment from 900 with 200 frames, heard at offset 150, gives 1050,
// which is 50 in music of 1000 frames.
int64_t OpenAlStream::getPosition() const
{
    if (m_source == 0)
        return m_nextStart;
    if (m_queued.empty())
        return wrap(m_heard);
    // The offset counts from the first buffer still queued.
    ALint offset = 0;
    alGetSourcei(m_source, AL_SAMPLE_OFFSET, &offset);
    int64_t left = std::max(0, offset);
    for (const Segment& segment : m_queued) {
        if (left < segment.frames)
            return wrap(segment.start + left);
        left -= segment.frames;
    }
    const Segment& last = m_queued.back();
    return wrap(last.start + last.frames);
}

int OpenAlStream::takeBack()
{
    if (m_source == 0 || m_held)
        return 0;
    ALint processed = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0 && !m_queued.empty()) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_source, 1, &buffer);
        // Nothing came off the source, so m_queued must keep its entry too.
        if (buffer == 0)
            break;
        m_free.push_back(buffer);
        // Keeps the end of the last played block, so the position still holds when the queue runs
        // dry.
        m_heard = m_queued.front().start + m_queued.front().frames;
        m_queued.pop_front();
    }
    // Counts all free buffers, not just those collected now, so the first turn after attach asks
    // for a full set.
    return m_ended ? 0 : static_cast<int>(m_free.size());
}

// Music shorter than a block repeats within it: 600 frames in a block of 1000 are read once, then
// 400 more from the start, leaving m_decodeFrame at 400. Two empty reads with only a restart
// between them end the stream, which prevents an endless loop.
int OpenAlStream::decodeBlock(int16_t* out)
{
    int done = 0;
    bool restarted = false;
    while (done < m_blockFrames) {
        const int got = m_pcm->read(out + static_cast<size_t>(done) * m_channels, m_blockFrames - done);
        if (got > 0) {
            done += got;
            m_decodeFrame += got;
            restarted = false;
            continue;
        }
        // The end: music starts over, unless it holds nothing to start over with.
        if (!m_loops || restarted || !m_pcm->seek(0)) {
            m_ended = true;
            break;
        }
        if (m_loopLength.load() <= 0)
            m_loopLength = m_decodeFrame;
        m_decodeFrame = 0;
        restarted = true;
    }
    return done;
}

void OpenAlStream::decode(int blocks)
{
    blocks = std::min(blocks, kBuffers);
    for (int i = 0; i < kBuffers; ++i) {
        Block& block = m_decoded[i];
        block.frames = 0;
        // A fill may have stopped its own stream.
        if (i >= blocks || m_ended || m_source == 0)
            continue;
        // Noted before decodeBlock moves m_decodeFrame on.
        block.start = m_decodeFrame;
        block.frames = decodeBlock(block.samples.data());
    }
}

void OpenAlStream::queue()
{
    if (m_source == 0)
        return;
    for (Block& block : m_decoded) {
        if (block.frames <= 0 || m_free.empty())
            continue;
        const ALuint buffer = m_free.back();
        m_free.pop_back();
        // Only the frames obtained are sent: 600 stereo frames make 2400 bytes.
        alBufferData(buffer, m_format, block.samples.data(),
                     static_cast<ALsizei>(block.frames * m_channels * sizeof(int16_t)), m_rate);
        alSourceQueueBuffers(m_source, 1, &buffer);
        m_queued.push_back({block.start, block.frames});
        block.frames = 0;
    }
    // A stream held since takeBack still gets its decoded blocks queued, so none are lost, but it
    // isn't started.
    if (m_held || m_queued.empty())
        return;
    ALint state = AL_STOPPED;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    // Started here the first time, and again after the queue ran dry.
    if (state != AL_PLAYING)
        alSourcePlay(m_source);
}

} // namespace Ovra
