// Tone files written through libsndfile's virtual I/O into a string, and levels of stereo.
#include "testing/SoundFileFixtures.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace Ovra::Testing {

namespace {

// Lets libsndfile write a sound file into a string through five callbacks sharing one Growing,
// which pairs the bytes with a read and write position. makeToneFile fills interleaved samples
// from toneValue, hands them to the library and takes the bytes after closing; makeTone gives the
// same sine without a file. measureLevels goes the other way, from rendered samples to a level for
// each side.
struct Growing
{
    std::string bytes;
    sf_count_t position = 0;
};

sf_count_t growingLength(void* user)
{
    return static_cast<sf_count_t>(static_cast<Growing*>(user)->bytes.size());
}

sf_count_t growingSeek(sf_count_t offset, int whence, void* user)
{
    Growing& file = *static_cast<Growing*>(user);
    const sf_count_t base = whence == SEEK_CUR   ? file.position
                            : whence == SEEK_END ? static_cast<sf_count_t>(file.bytes.size())
                                                 : 0;
    // A seek before the start stops at 0; one past the end is kept, and the string grows at the
    // next write.
    file.position = std::max<sf_count_t>(0, base + offset);
    return file.position;
}

sf_count_t growingRead(void* destination, sf_count_t count, void* user)
{
    Growing& file = *static_cast<Growing*>(user);
    const sf_count_t size = static_cast<sf_count_t>(file.bytes.size());
    // Cut to what is left: with 100 bytes, position 90 and count 20, 10 are read.
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, size - file.position));
    std::memcpy(destination, file.bytes.data() + file.position, static_cast<size_t>(n));
    file.position += n;
    return n;
}

sf_count_t growingWrite(const void* source, sf_count_t count, void* user)
{
    Growing& file = *static_cast<Growing*>(user);
    // Grows just for the part past the end, so a header rewritten after seeking back replaces its
    // bytes and leaves the length alone.
    if (file.position + count > static_cast<sf_count_t>(file.bytes.size()))
        file.bytes.resize(static_cast<size_t>(file.position + count));
    std::memcpy(&file.bytes[static_cast<size_t>(file.position)], source, static_cast<size_t>(count));
    file.position += count;
    return count;
}

sf_count_t growingTell(void* user)
{
    return static_cast<Growing*>(user)->position;
}

int formatOf(SoundFormat format)
{
    switch (format) {
    case SoundFormat::Ogg:
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case SoundFormat::Flac:
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case SoundFormat::Wav:
        break;
    }
    return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
}

short toneValue(int frame, int rate, float level)
{
    // At rate 44100 a period is 100 frames, so level 0.5 peaks near 16384 at frame 25. A level
    // above 1 would not fit a short.
    return static_cast<short>(
        std::lround(32767.0 * level * std::sin(2.0 * std::numbers::pi * 441.0 * frame / rate)));
}

} // namespace

std::string makeToneFile(const ToneSpec& spec)
{
    // The order is the one SF_VIRTUAL_IO declares: length, seek, read, write, tell.
    SF_VIRTUAL_IO io = {growingLength, growingSeek, growingRead, growingWrite, growingTell};
    Growing file;
    SF_INFO info{};
    info.samplerate = spec.rate;
    info.channels = spec.channels;
    info.format = formatOf(spec.format);
    SNDFILE* handle = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!handle)
        return {};
    std::vector<short> samples(static_cast<size_t>(spec.frames) * spec.channels);
    for (int frame = 0; frame < spec.frames; ++frame)
        for (int channel = 0; channel < spec.channels; ++channel)
            samples[static_cast<size_t>(frame) * spec.channels + channel] =
                toneValue(frame, spec.rate, channel == 0 ? spec.level : spec.secondLevel);
    const bool written = sf_writef_short(handle, samples.data(), spec.frames) == spec.frames;
    // Closing finishes the header and any buffered data through the callbacks, so file must still
    // be alive here and its bytes are taken afterwards.
    sf_close(handle);
    return written ? file.bytes : std::string();
}

std::vector<short> makeTone(int rate, int frames, float level)
{
    std::vector<short> samples(static_cast<size_t>(frames));
    for (int frame = 0; frame < frames; ++frame)
        samples[static_cast<size_t>(frame)] = toneValue(frame, rate, level);
    return samples;
}

StereoLevels measureLevels(const std::vector<float>& stereo, int from)
{
    const size_t frames = stereo.size() / 2;
    double left = 0;
    double right = 0;
    size_t counted = 0;
    // A negative from starts at frame 0; one at or past the end counts nothing and gives zero
    // levels instead of dividing by zero.
    for (size_t frame = static_cast<size_t>(std::max(0, from)); frame < frames; ++frame, ++counted) {
        left += double(stereo[2 * frame]) * stereo[2 * frame];
        right += double(stereo[2 * frame + 1]) * stereo[2 * frame + 1];
    }
    if (counted == 0)
        return {};
    return {std::sqrt(left / counted), std::sqrt(right / counted)};
}

} // namespace Ovra::Testing
