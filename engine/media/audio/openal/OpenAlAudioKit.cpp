// OpenAlAudioKit: the device and its sources as channels, samples, and streams fed by the
// stream thread.
#include "media/audio/openal/OpenAlAudioKit.h"

#include "core/DebugLog.h"
#include "files/ArchiveFile.h"
#include "media/audio/openal/OpenAlStream.h"
#include "media/audio/openal/OpenAlStreamThread.h"
#include "media/audio/openal/SoundDecoding.h"

#include <AL/alext.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <numbers>
#include <utility>
#include <vector>

namespace Ovra {

namespace {

// A channel id is the source's index below its use count, so that an id kept after its sound
// ended never reaches the sound that took the source over.
constexpr int kIndexBits = 8;
// 256, the number of indexes that fit in the low 8 bits of an id; init() cuts a larger request
// down to it.
constexpr int kMaxChannels = 1 << kIndexBits;
// The 23 bits left above the index once the sign bit is kept clear. The highest id is therefore
// INT_MAX, and a negative id can only mean refused.
constexpr uint32_t kGenerationMask = (1u << (31 - kIndexBits)) - 1;

// About 90 ms of music per buffer at 44100 Hz; four of them outlast any stall of a turn.
constexpr int kMusicBlockFrames = 4096;
// Much shorter than one music block, which lasts about 93 ms at 44100 Hz, so several turns fall
// within the playing time of a single buffer.
constexpr int kStreamPeriodMs = 10;

// A user stream's sound comes from its owner, one block per call.
class FillSource : public iPcmSource
{
public:
    FillSource(int channels, int rate, iAudioKit::StreamFill fill)
        : m_channels(channels), m_rate(rate), m_fill(std::move(fill))
    {}
    int channels() const override { return m_channels; }
    int rate() const override { return m_rate; }
    // Reports the whole block as read every time, since the fill callback returns nothing. The
    // owner must therefore write all of the buffer, with silence where it has no sound. For 1024
    // stereo frames the callback is asked for 1024 x 2 x 2 = 4096 bytes.
    int read(int16_t* out, int frames) override
    {
        m_fill(out, frames * m_channels * static_cast<int>(sizeof(int16_t)));
        return frames;
    }
    // Sound made on demand has no earlier or later position to go to, and no length to report.
    bool seek(int64_t) override { return false; }
    int64_t length() const override { return 0; }

private:
    int m_channels;
    int m_rate;
    iAudioKit::StreamFill m_fill;
};

// The kits whose stream thread runs. Kept for ever (never destroyed): the exit hook that
// reads it runs among the static destructors.
struct LiveKits
{
    std::mutex lock;
    std::vector<OpenAlAudioKit*> kits;
};

LiveKits& liveKits()
{
    static LiveKits* const live = new LiveKits;
    return *live;
}

// The lock is held through all the stops, so a kit being destroyed on another thread waits in its
// destructor before it can leave the list, and no pointer here goes stale during the loop.
void stopLiveKitThreads()
{
    LiveKits& live = liveKits();
    std::lock_guard<std::mutex> guard(live.lock);
    for (OpenAlAudioKit* kit : live.kits)
        kit->stopThreads();
}

// exit() (Xlib's on a lost display, a library's, the end of main with a kit still alive) runs
// the atexit hooks and static destructors newest first, then the libraries' own destructors.
// Registered at the first thread start, after OpenAL made its static objects, this hook runs
// before any of OpenAL's exit code and stops the stream threads while OpenAL is whole.
void stopKitThreadsAtExit()
{
    static std::once_flag registered;
    // Several kits may start threads in one process, but the hook walks the whole list, so one
    // registration serves them all.
    std::call_once(registered, [] {
        std::atexit(&stopLiveKitThreads);
        // quick_exit() does not run the atexit hooks, so it needs its own registration.
        std::at_quick_exit(&stopLiveKitThreads);
    });
}

} // namespace

OpenAlAudioKit::OpenAlAudioKit() : OpenAlAudioKit(Options{})
{}

OpenAlAudioKit::OpenAlAudioKit(Options options) : m_options(std::move(options))
{}

// The order matters. The kit first leaves the list, so the exit hook cannot reach a half-destroyed
// object. The thread goes next, because its turns use the streams and sources that releaseAll()
// deletes. The device closes last, because those deletions need its context.
OpenAlAudioKit::~OpenAlAudioKit()
{
    {
        LiveKits& live = liveKits();
        std::lock_guard<std::mutex> guard(live.lock);
        live.kits.erase(std::remove(live.kits.begin(), live.kits.end(), this), live.kits.end());
    }
    m_thread.reset();
    releaseAll();
    m_device.close();
}

// Once it has succeeded, a further call returns true and ignores its arguments. After a failure
// m_ready stays false, so init may be tried again, and describe() gives the reason.
bool OpenAlAudioKit::init(int mixRate, int channels)
{
    if (m_ready)
        return true;
    if (mixRate <= 0 || channels <= 0) {
        m_failure = "no mix rate or channels were asked for";
        return false;
    }
    channels = std::min(channels, kMaxChannels);
    if (!m_device.open(m_options.loopback, m_options.deviceName, mixRate, channels)) {
        m_failure = m_device.getError();
        debugLog("Audio", "OpenAL: " + m_failure + "; the game runs silent");
        return false;
    }
    bool made;
    {
        AlLock lock(m_device.getContext());
        // Clears an error left by an earlier call, so that the check after alGenSources speaks of
        // that call alone.
        alGetError();
        std::vector<ALuint> sources(static_cast<size_t>(channels));
        alGenSources(channels, sources.data());
        // alGenSources makes all the sources or none, so after an error there is nothing to delete
        // and m_channels stays empty.
        made = alGetError() == AL_NO_ERROR;
        if (made) {
            const bool direct = alIsExtensionPresent("AL_SOFT_direct_channels");
            m_channels.resize(sources.size());
            for (size_t i = 0; i < sources.size(); ++i) {
                Channel& channel = m_channels[i];
                channel.source = sources[i];
                // The first use of each channel is its bare index.
                channel.generation = kGenerationMask;
                // Placed around the listener at a fixed distance: position pans, nothing fades.
                alSourcei(channel.source, AL_SOURCE_RELATIVE, AL_TRUE);
                // With no rolloff, distance does not change the level, so loudness comes from
                // AL_GAIN alone.
                alSourcef(channel.source, AL_ROLLOFF_FACTOR, 0.0f);
                // Stereo plays to the two speakers as it is, not through virtual ones.
                if (direct)
                    alSourcei(channel.source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
                resetSource(channel);
            }
        }
    }
    if (!made) {
        m_failure = "the device gave too few sources";
        debugLog("Audio", "OpenAL: " + m_failure + "; the game runs silent");
        m_device.close();
        return false;
    }
    // Set before the thread starts, because pumpStreams() does nothing until the kit is ready.
    m_ready = true;
    // Without this option no thread feeds the streams, and whoever owns the kit has to call
    // pumpStreams() itself.
    if (m_options.streamThread) {
        m_thread = std::make_unique<OpenAlStreamThread>([this] { pumpStreams(); }, kStreamPeriodMs);
        // A thread that fails to start does not fail init: samples need no thread and play as
        // usual. The kit joins the live list only when there is a running thread for the exit hook
        // to stop.
        if (m_thread->start()) {
            stopKitThreadsAtExit();
            LiveKits& live = liveKits();
            std::lock_guard<std::mutex> guard(live.lock);
            live.kits.push_back(this);
        } else {
            debugLog("Audio", "OpenAL: the stream thread did not start; music stays silent");
        }
    }
    debugLog("Audio", "OpenAL: " + m_device.getDescription() + ", " + std::to_string(m_device.getRate()) +
                          " Hz, " + std::to_string(channels) + " channels");
    return true;
}

// Takes things apart from the user down to what is used: streams leave their sources before their
// buffers are deleted, and sources go before the sample buffers, since OpenAL refuses to delete a
// buffer that is still attached. With no context, as after a failed init, there is nothing to
// release.
void OpenAlAudioKit::releaseAll()
{
    if (!m_device.getContext())
        return;
    std::lock_guard<std::recursive_mutex> pump(m_pumpMutex);
    AlLock lock(m_device.getContext());
    for (auto& [handle, stream] : m_streams) {
        stopStreamLocked(handle, *stream);
        stream->deleteBuffers();
    }
    m_streams.clear();
    for (Channel& channel : m_channels) {
        alSourceStop(channel.source);
        alSourcei(channel.source, AL_BUFFER, 0);
        alDeleteSources(1, &channel.source);
    }
    m_channels.clear();
    for (auto& [handle, sample] : m_samples)
        alDeleteBuffers(1, &sample.buffer);
    m_samples.clear();
    m_ready = false;
}

std::string OpenAlAudioKit::describe() const
{
    return m_ready ? m_device.getDescription() : m_failure;
}

// The rate comes from the device and not from the mixRate given to init, so lengths computed with
// it match what the device reports.
int OpenAlAudioKit::getOutputRate()
{
    return m_ready ? m_device.getRate() : 0;
}

// Turns the stored level into a source gain. An effect at volume 128 under a master of 128 gets
// 0.502 x 0.502, about 0.25; an absolute channel at 128 gets 0.502 whatever the master is.
void OpenAlAudioKit::applyGain(const Channel& channel)
{
    float gain = static_cast<float>(channel.volume) / 255.0f;
    if (!channel.absolute)
        gain *= static_cast<float>(m_master) / 255.0f;
    // The last edge before OpenAL Soft, which refuses a NaN, negative or -inf gain
    // (AL_INVALID_VALUE) and keeps the source's old gain, so a sound meant to fall silent plays
    // on; and takes +inf or a huge gain as it is. The levels are held to 0..255 already.
    if (!(gain >= 0.0f))
        gain = 0.0f;
    else if (gain > 1.0f)
        gain = 1.0f;
    alSourcef(channel.source, AL_GAIN, gain);
}

// Recomputes each effect channel from its stored volume, so repeated changes do not add up and
// going back to 255 restores the old levels. Sounds started later pick the master up in
// resetSource(). A call before init is dropped.
void OpenAlAudioKit::setEffectsMasterVolume(int volume)
{
    if (!m_ready)
        return;
    AlLock lock(m_device.getContext());
    m_master = std::clamp(volume, 0, 255);
    for (const Channel& channel : m_channels)
        if (!channel.absolute)
            applyGain(channel);
}

// Joins generation and index: generation 2 on index 5 gives 2 x 256 + 5 = 517. findChannel() takes
// the id apart again the same way.
int OpenAlAudioKit::channelId(int index) const
{
    return static_cast<int>((m_channels[static_cast<size_t>(index)].generation & kGenerationMask)
                            << kIndexBits) |
           index;
}

// Id 517 means index 5, generation 2. Once claimChannel() has moved channel 5 on to generation 3,
// the id finds nothing and the caller's change is refused. Until then the id of an ended sound
// still resolves. The pointer is into m_channels, so use it only under the lock.
OpenAlAudioKit::Channel* OpenAlAudioKit::findChannel(int id)
{
    if (id < 0)
        return nullptr;
    const size_t index = static_cast<size_t>(id) & (kMaxChannels - 1);
    if (index >= m_channels.size())
        return nullptr;
    Channel& channel = m_channels[index];
    if ((channel.generation & kGenerationMask) != (static_cast<uint32_t>(id) >> kIndexBits))
        return nullptr;
    return &channel;
}

// Returns the lowest free index, or -1 when all are busy; a sound that is playing is never cut off
// for a new one.
int OpenAlAudioKit::claimChannel()
{
    for (size_t i = 0; i < m_channels.size(); ++i) {
        Channel& channel = m_channels[i];
        // The source state alone is not enough here. A sample started paused is still in its
        // initial state, and a stream's source may have run out of buffers for a moment; both
        // would look free.
        if (channel.stream != 0 || channel.held)
            continue;
        ALint state = AL_STOPPED;
        alGetSourcei(channel.source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING || state == AL_PAUSED)
            continue;
        // This is what makes ids from the previous sound stale. The first claim wraps from the
        // mask set in init to 0, and the count wraps the same way after 2^23 uses.
        channel.generation = (channel.generation + 1) & kGenerationMask;
        return static_cast<int>(i);
    }
    return -1;
}

// Wipes all that the last sound left on the source, so callers set their own values after it and
// not before. The buffer can be taken off only because the rewind has stopped the source. The
// channel ends up as an effect at full volume, straight ahead.
void OpenAlAudioKit::resetSource(Channel& channel)
{
    // Rewound to its initial state, so that a channel started paused is told apart from one
    // whose sound has ended.
    alSourceRewind(channel.source);
    alSourcei(channel.source, AL_BUFFER, 0);
    alSourcei(channel.source, AL_LOOPING, AL_FALSE);
    alSourcef(channel.source, AL_PITCH, 1.0f);
    alSource3f(channel.source, AL_POSITION, 0.0f, 0.0f, -1.0f);
    channel.sample = 0;
    channel.stream = 0;
    channel.volume = 255;
    channel.absolute = false;
    channel.held = false;
    channel.ownRate = 0;
    applyGain(channel);
}

// Decodes the whole file to 16-bit samples and hands them to an OpenAL buffer. Any failure gives 0
// and leaves no buffer behind.
iAudioKit::Sample OpenAlAudioKit::loadSample(const uint8_t* data, uint32_t length)
{
    if (!m_ready)
        return 0;
    // Decoded before the lock: the loading thread does not hold up the main thread's sounds.
    Pcm pcm;
    if (!decodeWholeSound(data, length, pcm))
        return 0;
    AlLock lock(m_device.getContext());
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR)
        return 0;
    alBufferData(buffer, pcm.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.samples.data(),
                 static_cast<ALsizei>(pcm.samples.size() * sizeof(int16_t)), pcm.rate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    // Samples and streams draw from one counter, so it changes only under the lock. 0 means none
    // and is skipped when the counter wraps.
    Sample handle = m_nextHandle++;
    if (handle == 0)
        handle = m_nextHandle++;
    m_samples[handle] = {buffer, pcm.rate, pcm.channels, pcm.frames(), false};
    return handle;
}

// Counts the decoded 16-bit data, not the size of the files: one second of stereo at 44100 Hz is
// 44100 x 2 x 2 = 176400 bytes. Streams are not included.
int64_t OpenAlAudioKit::sampleBytes()
{
    if (!m_ready)
        return 0;
    AlLock lock(m_device.getContext());
    int64_t bytes = 0;
    for (const auto& [handle, sample] : m_samples)
        bytes += sample.frames * sample.channels * static_cast<int64_t>(sizeof(int16_t));
    return bytes;
}

void OpenAlAudioKit::freeSample(Sample sample)
{
    if (!m_ready)
        return;
    AlLock lock(m_device.getContext());
    const auto found = m_samples.find(sample);
    if (found == m_samples.end())
        return;
    // OpenAL keeps a buffer that a source still holds.
    for (Channel& channel : m_channels) {
        // Matches ended sounds too, since a channel keeps its sample and buffer until it is reset.
        // If one were passed over, deleting the buffer below would fail.
        if (channel.sample != sample)
            continue;
        alSourceStop(channel.source);
        alSourcei(channel.source, AL_BUFFER, 0);
        channel.sample = 0;
        // A channel that held the sample paused becomes free to claim again.
        channel.held = false;
    }
    alDeleteBuffers(1, &found->second.buffer);
    m_samples.erase(found);
}

// Only the stored flag changes. playSample() copies it to the source at the start, so a sound
// already playing keeps its own setting.
void OpenAlAudioKit::setSampleLooped(Sample sample, bool looped)
{
    if (!m_ready)
        return;
    AlLock lock(m_device.getContext());
    const auto found = m_samples.find(sample);
    if (found != m_samples.end())
        found->second.looped = looped;
}

int OpenAlAudioKit::getSampleFrequency(Sample sample)
{
    if (!m_ready)
        return 0;
    AlLock lock(m_device.getContext());
    const auto found = m_samples.find(sample);
    return found == m_samples.end() ? 0 : found->second.rate;
}

// A sample of 11025 frames at 22050 Hz on a 44100 Hz output counts as 22050 frames, which the
// caller turns into 500 ms.
int OpenAlAudioKit::getSampleLength(Sample sample)
{
    if (!m_ready)
        return 0;
    AlLock lock(m_device.getContext());
    const auto found = m_samples.find(sample);
    if (found == m_samples.end() || found->second.rate <= 0)
        return 0;
    // Counted at the output rate, whatever the file's own.
    const int64_t length = found->second.frames * m_device.getRate() / found->second.rate;
    // Held to INT_MAX so that a very long sound does not turn negative in the narrowing.
    return static_cast<int>(std::min<int64_t>(length, INT_MAX));
}

// Claims a channel, resets it, then attaches the buffer. With paused set, the source is left in
// its initial state and marked held, so the caller can set volume, pan and frequency before
// setPaused(id, false) lets the first sample be heard.
int OpenAlAudioKit::playSample(Sample sample, bool paused)
{
    if (!m_ready)
        return -1;
    AlLock lock(m_device.getContext());
    const auto found = m_samples.find(sample);
    if (found == m_samples.end())
        return -1;
    const int index = claimChannel();
    if (index < 0)
        return -1;
    Channel& channel = m_channels[static_cast<size_t>(index)];
    resetSource(channel);
    channel.sample = sample;
    // setFrequency() divides by this rate, so it must be set again after each reset.
    channel.ownRate = found->second.rate;
    alSourcei(channel.source, AL_BUFFER, static_cast<ALint>(found->second.buffer));
    alSourcei(channel.source, AL_LOOPING, found->second.looped ? AL_TRUE : AL_FALSE);
    channel.held = paused;
    if (!paused)
        alSourcePlay(channel.source);
    return channelId(index);
}

// Keeps the level and its kind on the channel as well as applying them, because
// setEffectsMasterVolume() later needs both to work the gain out again.
bool OpenAlAudioKit::setChannelVolume(int id, int volume, bool absolute)
{
    return changeChannel(id, [&](Channel& channel) {
        channel.volume = std::clamp(volume, 0, 255);
        channel.absolute = absolute;
        applyGain(channel);
        return true;
    });
}

bool OpenAlAudioKit::setVolume(int id, int volume)
{
    return setChannelVolume(id, volume, false);
}

bool OpenAlAudioKit::setVolumeAbsolute(int id, int volume)
{
    return setChannelVolume(id, volume, true);
}

bool OpenAlAudioKit::setPan(int id, int pan)
{
    return changeChannel(id, [&](Channel& channel) {
        // On a half circle in front of the listener: -1 hard left, 0 ahead, 1 hard right.
        const float position = std::clamp((static_cast<float>(pan) - 127.5f) / 127.5f, -1.0f, 1.0f);
        const float angle = position * std::numbers::pi_v<float> / 2.0f;
        // Pan 0 gives x = -1 and z = 0, pan 255 gives x = 1; pan 64 is an angle of about -45
        // degrees, so x and z are both about -0.7. The distance stays 1 throughout.
        alSource3f(channel.source, AL_POSITION, std::sin(angle), 0.0f, -std::cos(angle));
        return true;
    });
}

// Sets the speed as a ratio to the sound's own rate: 44100 Hz asked of a 22050 Hz sample is a
// pitch of 2. A rate of 0 or less is refused and the old pitch stays.
bool OpenAlAudioKit::setFrequency(int id, int hz)
{
    return changeChannel(id, [&](Channel& channel) {
        if (hz <= 0 || channel.ownRate <= 0)
            return false;
        alSourcef(channel.source, AL_PITCH, static_cast<float>(hz) / static_cast<float>(channel.ownRate));
        return true;
    });
}

// Takes only the OpenAL lock, not the pump mutex, so pausing does not wait while the stream thread
// decodes.
bool OpenAlAudioKit::setPaused(int id, bool paused)
{
    if (!m_ready)
        return false;
    bool nudge = false;
    {
        AlLock lock(m_device.getContext());
        Channel* channel = findChannel(id);
        if (!channel)
            return false;
        ALint state = AL_STOPPED;
        alGetSourcei(channel->source, AL_SOURCE_STATE, &state);
        // The stream is told as well as the source, because a source with an empty queue has
        // nothing to pause and would otherwise start on the next turn.
        if (channel->stream != 0)
            if (const std::shared_ptr<OpenAlStream> stream = findStream(channel->stream))
                stream->setHeld(paused);
        if (paused) {
            if (state == AL_PLAYING)
                alSourcePause(channel->source);
            // A sound that has ended is not held: its channel is free again.
            channel->held =
                state == AL_PLAYING || state == AL_PAUSED || (state == AL_INITIAL && channel->held);
        } else {
            channel->held = false;
            // The sample test keeps a stream's source that has not begun from being started here
            // with nothing queued.
            if (state == AL_PAUSED || (state == AL_INITIAL && channel->sample != 0))
                alSourcePlay(channel->source);
            // A stream whose queue is empty starts with the stream thread's next turn.
            nudge = channel->stream != 0;
        }
    }
    if (nudge)
        wakeStreamThread();
    return true;
}

// Needs the pump mutex because the channel may turn out to belong to a stream, and it must be
// taken before the OpenAL lock, the order kept wherever both are used. For a sample the id and the
// attached buffer stay until the channel is claimed again.
bool OpenAlAudioKit::stopChannel(int id)
{
    if (!m_ready)
        return false;
    std::lock_guard<std::recursive_mutex> pump(m_pumpMutex);
    AlLock lock(m_device.getContext());
    Channel* channel = findChannel(id);
    if (!channel)
        return false;
    if (channel->stream != 0) {
        if (const std::shared_ptr<OpenAlStream> stream = findStream(channel->stream))
            stopStreamLocked(channel->stream, *stream);
        return true;
    }
    alSourceStop(channel->source);
    channel->held = false;
    return true;
}

std::shared_ptr<OpenAlStream> OpenAlAudioKit::findStream(Stream stream)
{
    const auto found = m_streams.find(stream);
    return found == m_streams.end() ? nullptr : found->second;
}

// A thread cannot wait for its own end, so when exit() is called from within the stream thread the
// stop is left out.
void OpenAlAudioKit::stopThreads()
{
    // The object stays: a nudge from the main or the loading thread still finds it.
    if (m_thread && !m_thread->isCurrentThread())
        m_thread->stop();
}

void OpenAlAudioKit::wakeStreamThread()
{
    if (m_thread)
        m_thread->nudge();
}

iAudioKit::Stream OpenAlAudioKit::openStream(std::shared_ptr<ArchiveFile> file)
{
    if (!m_ready || !file)
        return 0;
    // Read whole here, on the caller's thread: the stream thread never touches an archive.
    const uint32_t size = file->getSize();
    const uint8_t* bytes = file->loadIntoMemory();
    if (!bytes || size == 0)
        return 0;
    // The decoder is given a copy of the bytes, so it does not depend on how long the file keeps
    // its own in memory.
    std::unique_ptr<iPcmSource> pcm = openSoundDecoder(std::vector<uint8_t>(bytes, bytes + size));
    if (!pcm)
        return 0;
    auto stream = std::make_shared<OpenAlStream>(std::move(pcm), kMusicBlockFrames, true);
    std::lock_guard<std::recursive_mutex> pump(m_pumpMutex);
    AlLock lock(m_device.getContext());
    if (!stream->createBuffers())
        return 0;
    Stream handle = m_nextHandle++;
    if (handle == 0)
        handle = m_nextHandle++;
    m_streams[handle] = std::move(stream);
    return handle;
}

iAudioKit::Stream OpenAlAudioKit::createUserStream(int channels, int sampleRate, int blockBytes,
                                                   StreamFill fill)
{
    if (!m_ready || (channels != 1 && channels != 2) || sampleRate <= 0 || !fill)
        return 0;
    // Whole frames only: 8192 bytes are 2048 stereo frames or 4096 mono ones. A block smaller than
    // one frame is refused.
    const int blockFrames = blockBytes / (channels * static_cast<int>(sizeof(int16_t)));
    if (blockFrames <= 0)
        return 0;
    auto stream = std::make_shared<OpenAlStream>(
        std::make_unique<FillSource>(channels, sampleRate, std::move(fill)), blockFrames, false);
    std::lock_guard<std::recursive_mutex> pump(m_pumpMutex);
    AlLock lock(m_device.getContext());
    if (!stream->createBuffers())
        return 0;
    Stream handle = m_nextHandle++;
    if (handle == 0)
        handle = m_nextHandle++;
    m_streams[handle] = std::move(stream);
    return handle;
}

// Binds the stream to a free channel and leaves the decoding to the stream thread. The returned id
// is the one for volume and pause calls; the stream handle is not a channel.
int OpenAlAudioKit::playStream(Stream handle)
{
    if (!m_ready)
        return -1;
    int id;
    {
        std::lock_guard<std::recursive_mutex> pump(m_pumpMutex);
        AlLock lock(m_device.getContext());
        const std::shared_ptr<OpenAlStream> stream = findStream(handle);
        if (!stream)
            return -1;
        // Played again while it plays: it goes on, on the channel it has.
        if (stream->isPlaying())
            return channelId(stream->getChannelIndex());
        const int index = claimChannel();
        if (index < 0)
            return -1;
        Channel& channel = m_channels[static_cast<size_t>(index)];
        resetSource(channel);
        channel.stream = handle;
        channel.ownRate = stream->getRate();
        // Music plays at its absolute volume until told otherwise.
        channel.absolute = true;
        // Needed a second time: resetSource() set the gain for an effect, so without this call
        // music would start scaled by the effects master.
        applyGain(channel);
        stream->attach(channel.source, index);
        id = channelId(index);
    }
    // Done after both locks are released, so the woken thread does not run straight into them.
    wakeStreamThread();
    return id;
}

// The caller must hold the pump mutex and the OpenAL lock. A stream that is not playing is left as
// it is. Clearing channel.stream is what lets claimChannel() give the channel out again.
void OpenAlAudioKit::stopStreamLocked(Stream handle, OpenAlStream& stream)
{
    if (!stream.isPlaying())
        return;
    Channel& channel = m_channels[static_cast<size_t>(stream.getChannelIndex())];
    stream.detach();
    if (channel.stream == handle) {
        channel.stream = 0;
        channel.held = false;
    }
}

bool OpenAlAudioKit::stopStream(Stream handle)
{
    if (!m_ready)
        return false;
    std::lock_guard<std::recursive_mutex> pump(m_pumpMutex);
    AlLock lock(m_device.getContext());
    const std::shared_ptr<OpenAlStream> stream = findStream(handle);
    if (!stream)
        return false;
    stopStreamLocked(handle, *stream);
    return true;
}

// Detaches before deleting the buffers, since OpenAL does not delete those still queued on a
// source. Holding the pump mutex means no decoding of this stream is under way on another thread.
bool OpenAlAudioKit::closeStream(Stream handle)
{
    if (!m_ready)
        return false;
    std::lock_guard<std::recursive_mutex> pump(m_pumpMutex);
    AlLock lock(m_device.getContext());
    const std::shared_ptr<OpenAlStream> stream = findStream(handle);
    if (!stream)
        return false;
    stopStreamLocked(handle, *stream);
    stream->deleteBuffers();
    m_streams.erase(handle);
    return true;
}

bool OpenAlAudioKit::setStreamTime(Stream handle, int ms)
{
    if (!m_ready || ms < 0)
        return false;
    bool moved;
    {
        std::lock_guard<std::recursive_mutex> pump(m_pumpMutex);
        AlLock lock(m_device.getContext());
        const std::shared_ptr<OpenAlStream> stream = findStream(handle);
        if (!stream)
            return false;
        // Milliseconds to frames, widened first so that the product does not overflow an int: 1500
        // ms at 44100 Hz is frame 66150.
        moved = stream->moveTo(static_cast<int64_t>(ms) * stream->getRate() / 1000);
    }
    if (moved)
        wakeStreamThread();
    return moved;
}

// The reverse of setStreamTime(): frame 66150 at 44100 Hz gives 1500 ms. An unknown handle reads
// as 0, the same as a stream at its start.
int OpenAlAudioKit::getStreamTime(Stream handle)
{
    if (!m_ready)
        return 0;
    AlLock lock(m_device.getContext());
    const std::shared_ptr<OpenAlStream> stream = findStream(handle);
    if (!stream || stream->getRate() <= 0)
        return 0;
    return static_cast<int>(std::min<int64_t>(stream->getPosition() * 1000 / stream->getRate(), INT_MAX));
}

int OpenAlAudioKit::getQueuedBuffers(Stream handle)
{
    if (!m_ready)
        return 0;
    AlLock lock(m_device.getContext());
    const std::shared_ptr<OpenAlStream> stream = findStream(handle);
    return stream ? stream->getQueuedBuffers() : 0;
}

// One turn of the stream thread in three steps: take played buffers back, decode new blocks, queue
// them. The pump mutex is held throughout, so no other thread can move or close a stream between
// the steps.
void OpenAlAudioKit::pumpStreams()
{
    if (!m_ready)
        return;
    std::lock_guard<std::recursive_mutex> pump(m_pumpMutex);
    // Shared pointers keep each stream alive until the turn ends, even if its entry leaves
    // m_streams meanwhile. The number is how many blocks it needs.
    std::vector<std::pair<std::shared_ptr<OpenAlStream>, int>> due;
    {
        AlLock lock(m_device.getContext());
        for (const auto& [handle, stream] : m_streams)
            if (const int blocks = stream->takeBack(); blocks > 0)
                due.emplace_back(stream, blocks);
    }
    if (due.empty())
        return;
    // Runs without the OpenAL lock, so slow decoding or a slow fill callback does not hold up
    // volume changes and new effects on the main thread.
    for (auto& [stream, blocks] : due)
        stream->decode(blocks);
    AlLock lock(m_device.getContext());
    for (auto& [stream, blocks] : due)
        stream->queue();
}

// Only mixes what the sources already hold. Streams are refilled by pumpStreams(), so a caller
// that runs without the stream thread must call that between renders. Returns false until init has
// succeeded.
bool OpenAlAudioKit::render(float* out, int frames)
{
    return m_ready && m_device.render(out, frames);
}

} // namespace Ovra
