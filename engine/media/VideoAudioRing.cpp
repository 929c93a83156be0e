// VideoAudioRing: filling and handing over the two buffers, and the clock they drive.
#include "media/VideoAudioRing.h"

#include <algorithm>
#include <cstring>

namespace Ovra {

// Anything above two channels becomes two, so write reads just the first two planes. A rate of
// zero or less also clears the channels, which keeps getTime from dividing by zero.
void VideoAudioRing::enableSound(int channels, int rate)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_channels = std::clamp(channels, 0, 2);
    m_rate = rate > 0 ? rate : 0;
    if (m_rate == 0)
        m_channels = 0;
}

bool VideoAudioRing::hasSound() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_channels > 0;
}

int VideoAudioRing::getChannels() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_channels;
}

void VideoAudioRing::startClock()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_started)
        return;
    m_started = true;
    m_baseTime = m_clock.now();
    // If the clock starts while paused, it reads 0, and resuming moves the base past the whole
    // wait.
    m_pauseStart = m_baseTime;
}

// Call with m_mutex held. The comparison keeps the unsigned subtraction from wrapping.
double VideoAudioRing::timerSeconds(uint64_t now) const
{
    return now > m_baseTime ? static_cast<double>(now - m_baseTime) / 1000.0 : 0.0;
}

double VideoAudioRing::getTime() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_started)
        return 0.0;
    if (m_channels > 0 && m_gateOpen)
        return m_gateTime + static_cast<double>(m_heardFrames) / m_rate;
    return timerSeconds(m_paused ? m_pauseStart : m_clock.now());
}

void VideoAudioRing::hear(int64_t streamFrame)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Drops a run once the next one has begun, leaving at the front the run that holds streamFrame
    // or the last one before it.
    while (m_segments.size() > 1 && m_segments[1].streamStart <= streamFrame)
        m_segments.pop_front();
    if (m_segments.empty() || m_segments.front().streamStart > streamFrame)
        return;
    const Segment& segment = m_segments.front();
    // The cap stops the time at the end of a run while uncounted silence plays. With mono runs {0,
    // 0, 8192} and {16384, 8192, 8192}, frame 10000 gives 8192 and frame 20000 gives 8192 + 3616 =
    // 11808.
    const int64_t heard = segment.clockStart + std::min(streamFrame - segment.streamStart, segment.frames);
    // A position reported late never moves the clock back.
    m_heardFrames = std::max(m_heardFrames, heard);
}

void VideoAudioRing::setPaused(bool paused)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (paused == m_paused)
        return;
    m_paused = paused;
    // Resuming shifts the base by the length of the pause: base 1000, paused at 1500 and resumed
    // at 6500 gives base 6000, so the timer still reads 0.5 s.
    const uint64_t now = m_clock.now();
    if (paused)
        m_pauseStart = now;
    else if (m_started && now > m_pauseStart)
        m_baseTime += now - m_pauseStart;
}

bool VideoAudioRing::isPaused() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_paused;
}

void VideoAudioRing::openGate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_gateOpen)
        return;
    m_gateOpen = true;
    // Heard frames are still 0 here, so the switch from timer to sound makes no jump.
    m_gateTime = m_started ? timerSeconds(m_paused ? m_pauseStart : m_clock.now()) : 0.0;
}

bool VideoAudioRing::isGateOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_gateOpen;
}

void VideoAudioRing::setSoundEnded(bool ended)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_soundEnded = ended;
}

int VideoAudioRing::getFullBuffers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fullCount;
}

int VideoAudioRing::write(const float* const* planes, int frames)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fullCount == 2 || m_channels == 0 || frames <= 0)
        return 0;
    const int index = (m_readIndex + m_fullCount) % 2;
    int& fill = m_fill[index];
    // Takes whole frames up to the end of this buffer only. An empty buffer takes 4096 of 5000
    // stereo frames, and the caller must offer the other 904 again.
    const int taken = std::min((kBufferSamples - fill) / m_channels, frames);
    int16_t* out = m_buffers[index] + fill;
    for (int i = 0; i < taken; ++i)
        for (int c = 0; c < m_channels; ++c) {
            float sample = planes[c][i];
            // Written as a negation so that NaN, which fails every comparison, also becomes -1
            // before the integer cast.
            if (!(sample >= -1.0f))
                sample = -1.0f;
            else if (sample > 1.0f)
                sample = 1.0f;
            *out++ = static_cast<int16_t>(sample * 32767.0f);
        }
    fill += taken * m_channels;
    if (fill >= kBufferSamples)
        ++m_fullCount;
    return taken;
}

bool VideoAudioRing::flushPartial()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fullCount == 2)
        return false;
    const int index = (m_readIndex + m_fullCount) % 2;
    int& fill = m_fill[index];
    if (fill == 0)
        return false;
    std::fill(m_buffers[index] + fill, m_buffers[index] + kBufferSamples, int16_t(0));
    fill = kBufferSamples;
    ++m_fullCount;
    return true;
}

void VideoAudioRing::fill(void* buffer, int bytes)
{
    if (!buffer || bytes <= 0)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_channels == 0) {
        std::memset(buffer, 0, static_cast<std::size_t>(bytes));
        return;
    }
    const int64_t frames = bytes / 2 / m_channels;
    // Once the sound has ended, a block is due even with no full buffer, so silence then moves the
    // clock.
    const bool due = m_started && !m_paused && m_gateOpen && (m_soundEnded || m_fullCount > 0);
    if (due) {
        Segment* last = m_segments.empty() ? nullptr : &m_segments.back();
        // A run grows only if both counters follow on from it. Silence that was not due advances
        // the stream count alone, so the next due block opens a new run.
        if (last && last->streamStart + last->frames == m_streamFrames &&
            last->clockStart + last->frames == m_clockFrames) {
            last->frames += frames;
        } else {
            if (m_segments.size() == kMaxSegments)
                m_segments.pop_front();
            m_segments.push_back({m_streamFrames, m_clockFrames, frames});
        }
        m_clockFrames += frames;
    }
    // Counts silent blocks too, because the position given to hear includes them.
    m_streamFrames += frames;
    if (!due || m_fullCount == 0) {
        std::memset(buffer, 0, static_cast<std::size_t>(bytes));
        return;
    }
    const int copied = std::min(bytes, kBufferBytes);
    std::memcpy(buffer, m_buffers[m_readIndex], static_cast<std::size_t>(copied));
    std::memset(static_cast<uint8_t*>(buffer) + copied, 0, static_cast<std::size_t>(bytes - copied));
    m_fill[m_readIndex] = 0;
    // Lowering the count and flipping the read index together leave write's target unchanged, so a
    // partly filled buffer goes on filling where it was.
    --m_fullCount;
    m_readIndex ^= 1;
}

} // namespace Ovra
