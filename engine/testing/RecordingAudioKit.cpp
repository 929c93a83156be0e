// RecordingAudioKit: the calls it writes down and the state they leave.
#include "testing/RecordingAudioKit.h"

#include "files/ArchiveFile.h"

#include <initializer_list>

namespace Ovra {

// Stands in for an audio device: it writes calls down as text lines and keeps just enough state
// for samples, streams and channels to answer them. Loading or opening gives a handle, playing a
// handle gives a channel number, and the channel setters work on that number until it is stopped.
// Flags such as loadsWork and playsWork make calls fail on demand, after they were recorded. One
// mutex guards the call list and the maps; record and live do not take it themselves, so their
// callers must hold it.
void RecordingAudioKit::record(const std::string& name, std::initializer_list<long long> values)
{
    std::string line = name;
    // Values follow the name, parted by blanks, as in "setPan 3 128"; callsNamed relies on this
    // form.
    for (long long value : values)
        line += " " + std::to_string(value);
    m_calls.push_back(line);
}

// Finds a channel that was started and not stopped, or null. The pointer leads into m_channels, so
// use it only while the lock is held.
RecordingAudioKit::Channel* RecordingAudioKit::live(int channel)
{
    const auto found = m_channels.find(channel);
    return found == m_channels.end() || found->second.stopped ? nullptr : &found->second;
}

// Shared body of the integer setters; the member pointer picks the field to store into. The call
// is recorded even when the channel is unknown or stopped, and the answer is then false.
bool RecordingAudioKit::setChannelValue(const char* name, int channel, int value, int Channel::*field)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record(name, {channel, value});
    Channel* state = live(channel);
    if (state)
        state->*field = value;
    return state != nullptr;
}

bool RecordingAudioKit::init(int mixRate, int channels)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record("init", {mixRate, channels});
    return initWorks;
}

int RecordingAudioKit::getOutputRate()
{
    // Neither recorded nor locked, unlike most calls here.
    return outputRate;
}

void RecordingAudioKit::setEffectsMasterVolume(int volume)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record("setEffectsMasterVolume", {volume});
    m_effectsMaster = volume;
}

iAudioKit::Sample RecordingAudioKit::loadSample(const uint8_t* data, uint32_t length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record("loadSample", {length});
    if (!loadsWork)
        return 0;
    // Samples and streams draw from the same counter, so a handle never names both; 0 is the
    // answer for a failed load.
    const Sample sample = m_nextHandle++;
    // Copies the bytes, so the caller's buffer may go afterwards. Frequency and length are the
    // preset values, not read from the data.
    m_samples[sample] = {std::string(reinterpret_cast<const char*>(data), length), sampleFrequency,
                         sampleLength, false};
    return sample;
}

void RecordingAudioKit::freeSample(Sample sample)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record("freeSample", {sample});
    // Channels already playing the sample keep their state; only later plays of the handle fail.
    m_samples.erase(sample);
}

void RecordingAudioKit::setSampleLooped(Sample sample, bool looped)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The flag is recorded as a number, so looping sample 1 reads "setSampleLooped 1 1".
    record("setSampleLooped", {sample, looped});
    if (auto found = m_samples.find(sample); found != m_samples.end())
        found->second.looped = looped;
}

int RecordingAudioKit::getSampleFrequency(Sample sample)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_samples.find(sample);
    return found == m_samples.end() ? 0 : found->second.frequency;
}

int RecordingAudioKit::getSampleLength(Sample sample)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_samples.find(sample);
    return found == m_samples.end() ? 0 : found->second.length;
}

int RecordingAudioKit::playSample(Sample sample, bool paused)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record("playSample", {sample, paused});
    // A refused play uses up no channel number.
    if (!playsWork || !m_samples.count(sample))
        return -1;
    const int channel = m_nextChannel++;
    Channel& state = m_channels[channel];
    state.sample = sample;
    state.paused = paused;
    return channel;
}

bool RecordingAudioKit::setVolume(int channel, int volume)
{
    return setChannelValue("setVolume", channel, volume, &Channel::volume);
}

bool RecordingAudioKit::setVolumeAbsolute(int channel, int volume)
{
    // Kept apart from the plain volume, so setting one leaves the other as it was.
    return setChannelValue("setVolumeAbsolute", channel, volume, &Channel::absoluteVolume);
}

bool RecordingAudioKit::setPan(int channel, int pan)
{
    return setChannelValue("setPan", channel, pan, &Channel::pan);
}

bool RecordingAudioKit::setFrequency(int channel, int hz)
{
    return setChannelValue("setFrequency", channel, hz, &Channel::frequency);
}

bool RecordingAudioKit::setPaused(int channel, bool paused)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record("setPaused", {channel, paused});
    Channel* state = live(channel);
    if (state)
        state->paused = paused;
    return state != nullptr;
}

bool RecordingAudioKit::stopChannel(int channel)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record("stopChannel", {channel});
    Channel* state = live(channel);
    // Marked rather than erased, so channel() can still show its last state while the setters now
    // answer false.
    if (state)
        state->stopped = true;
    return state != nullptr;
}

iAudioKit::Stream RecordingAudioKit::openStream(std::shared_ptr<ArchiveFile> file)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Written directly because record takes only numbers; a null file shows as "-".
    m_calls.push_back("openStream " + (file ? file->getPath().bytes() : std::string("-")));
    if (!streamsOpen || !file)
        return 0;
    const Stream stream = m_nextHandle++;
    m_streams[stream].file = std::move(file);
    return stream;
}

iAudioKit::Stream RecordingAudioKit::createUserStream(int channels, int sampleRate, int blockBytes,
                                                      StreamFill fill)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record("createUserStream", {channels, sampleRate, blockBytes});
    // A stream without a fill callback is refused just as when streams are set not to open.
    if (!streamsOpen || !fill)
        return 0;
    const Stream stream = m_nextHandle++;
    StreamState& state = m_streams[stream];
    state.fill = std::move(fill);
    state.userChannels = channels;
    state.userRate = sampleRate;
    return stream;
}

int RecordingAudioKit::playStream(Stream stream)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record("playStream", {stream});
    const auto found = m_streams.find(stream);
    if (!playsWork || found == m_streams.end() || found->second.closed)
        return -1;
    StreamState& state = found->second;
    // Playing a stream that already plays answers its present channel. After stopStream, the next
    // play gets a new number.
    if (!state.playing) {
        state.channel = m_nextChannel++;
        m_channels[state.channel].stream = stream;
        state.playing = true;
    }
    return state.channel;
}

// Stops an open stream's channel; closing also closes it, stopping rewinds it.
bool RecordingAudioKit::endStream(const char* name, Stream stream, bool close)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record(name, {stream});
    const auto found = m_streams.find(stream);
    if (found == m_streams.end() || found->second.closed)
        return false;
    StreamState& state = found->second;
    // The channel entry is sure to exist, since playing is set only where playStream has just made
    // one.
    if (state.playing)
        m_channels[state.channel].stopped = true;
    state.playing = false;
    if (close)
        state.closed = true;
    else
        state.timeMs = 0;
    return true;
}

bool RecordingAudioKit::stopStream(Stream stream)
{
    return endStream("stopStream", stream, false);
}

bool RecordingAudioKit::closeStream(Stream stream)
{
    return endStream("closeStream", stream, true);
}

bool RecordingAudioKit::setStreamTime(Stream stream, int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record("setStreamTime", {stream, ms});
    const auto found = m_streams.find(stream);
    if (found == m_streams.end() || found->second.closed)
        return false;
    found->second.timeMs = ms;
    return true;
}

int RecordingAudioKit::getStreamTime(Stream stream)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record("getStreamTime", {stream});
    const auto found = m_streams.find(stream);
    // A closed stream still answers its last time here, whereas setStreamTime refuses it.
    return found == m_streams.end() ? 0 : found->second.timeMs;
}

std::vector<std::string> RecordingAudioKit::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

std::vector<std::string> RecordingAudioKit::takeCalls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> taken;
    // The swap empties the record in the same locked step, so no call is lost or handed out twice.
    taken.swap(m_calls);
    return taken;
}

std::vector<std::string> RecordingAudioKit::callsNamed(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> out;
    for (const std::string& call : m_calls) {
        // A call recorded without values gives an empty string, which keeps one result for each
        // matching call.
        if (call == name)
            out.emplace_back();
        else if (call.compare(0, name.size() + 1, name + " ") == 0)
            out.push_back(call.substr(name.size() + 1));
    }
    return out;
}

RecordingAudioKit::Channel RecordingAudioKit::channel(int channel) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_channels.find(channel);
    // An unknown number gives a default Channel. The result is a copy, so later calls do not
    // change it.
    return found == m_channels.end() ? Channel() : found->second;
}

RecordingAudioKit::StreamState RecordingAudioKit::stream(Stream stream) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_streams.find(stream);
    return found == m_streams.end() ? StreamState() : found->second;
}

int RecordingAudioKit::effectsMasterVolume() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_effectsMaster;
}

int RecordingAudioKit::liveSamples() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counts samples loaded and not yet freed, whether or not they play.
    return static_cast<int>(m_samples.size());
}

bool RecordingAudioKit::isSampleLooped(Sample sample) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_samples.find(sample);
    return found != m_samples.end() && found->second.looped;
}

std::string RecordingAudioKit::sampleData(Sample sample) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_samples.find(sample);
    return found == m_samples.end() ? std::string() : found->second.bytes;
}

void RecordingAudioKit::setStreamPosition(Stream stream, int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Lets a test move the playing time without a recorded call. An unknown handle gets a new
    // entry here.
    m_streams[stream].timeMs = ms;
}

bool RecordingAudioKit::fillUserStream(Stream stream, void* buffer, int bytes)
{
    StreamFill fill;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_streams.find(stream);
        if (found == m_streams.end() || found->second.closed || !found->second.fill)
            return false;
        // The callback is copied under the lock and run after its release: std::mutex is not
        // recursive, so a fill that calls back into the kit would otherwise deadlock. The stream
        // may therefore be closed while its fill still runs.
        fill = found->second.fill;
    }
    fill(buffer, bytes);
    return true;
}

} // namespace Ovra
