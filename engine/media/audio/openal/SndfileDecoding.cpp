// libsndfile reading from memory a block at a time, the choice of decoder, a whole sound read
// for a sample, and the mix-down of files with more than two channels.
#include "media/audio/openal/SoundDecoding.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace Ovra {

namespace {

// More than this many samples is not a sound effect: 128 MiB of PCM, and it keeps a buffer's
// byte count within OpenAL's int.
constexpr int64_t kMaxSampleValues = int64_t(1) << 26;
constexpr int kReadFrames = 4096;

// A read-only file in memory for libsndfile's virtual I/O.
struct MemoryFile
{
    const uint8_t* data;
    sf_count_t length;
    sf_count_t position = 0;
};

sf_count_t memoryLength(void* user)
{
    return static_cast<MemoryFile*>(user)->length;
}

sf_count_t memorySeek(sf_count_t offset, int whence, void* user)
{
    MemoryFile& file = *static_cast<MemoryFile*>(user);
    sf_count_t base = whence == SEEK_CUR ? file.position : whence == SEEK_END ? file.length : 0;
    const sf_count_t target = base + offset;
    if (target < 0 || target > file.length)
        return -1;
    file.position = target;
    return target;
}

sf_count_t memoryRead(void* destination, sf_count_t count, void* user)
{
    MemoryFile& file = *static_cast<MemoryFile*>(user);
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, file.length - file.position));
    std::memcpy(destination, file.data + file.position, static_cast<size_t>(n));
    file.position += n;
    return n;
}

sf_count_t memoryWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t memoryTell(void* user)
{
    return static_cast<MemoryFile*>(user)->position;
}

SF_VIRTUAL_IO g_memoryIo = {memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};

// An open libsndfile reader over a memory file; float files are scaled to the full 16 bits.
struct SndfileReader
{
    MemoryFile file;
    SF_INFO info{};
    SNDFILE* handle = nullptr;

    SndfileReader(const uint8_t* data, size_t length) : file{data, static_cast<sf_count_t>(length)}
    {
        handle = sf_open_virtual(&g_memoryIo, SFM_READ, &info, &file);
        if (handle)
            sf_command(handle, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    }
    ~SndfileReader()
    {
        if (handle)
            sf_close(handle);
    }
    SndfileReader(const SndfileReader&) = delete;
    SndfileReader& operator=(const SndfileReader&) = delete;

    bool usable() const { return handle && info.channels > 0 && info.samplerate > 0; }
    int outputChannels() const { return info.channels > 2 ? 1 : info.channels; }

    // Up to frames frames in the output's channels; scratch holds what is mixed down.
    int read(int16_t* out, int frames, std::vector<int16_t>& scratch)
    {
        if (info.channels <= 2)
            return static_cast<int>(sf_readf_short(handle, out, frames));
        scratch.resize(static_cast<size_t>(frames) * info.channels);
        const int got = static_cast<int>(sf_readf_short(handle, scratch.data(), frames));
        mixDownToMono(scratch.data(), got, info.channels, out);
        return got;
    }
};

class SndfileSource : public iPcmSource
{
public:
    explicit SndfileSource(std::shared_ptr<const std::vector<uint8_t>> bytes)
        : m_bytes(std::move(bytes)), m_reader(m_bytes->data(), m_bytes->size())
    {}

    bool usable() const { return m_reader.usable(); }
    int channels() const override { return m_reader.outputChannels(); }
    int rate() const override { return m_reader.info.samplerate; }
    int read(int16_t* out, int frames) override { return m_reader.read(out, frames, m_scratch); }
    bool seek(int64_t frame) override { return sf_seek(m_reader.handle, frame, SEEK_SET) >= 0; }
    int64_t length() const override { return std::max<int64_t>(0, m_reader.info.frames); }

private:
    std::shared_ptr<const std::vector<uint8_t>> m_bytes;
    SndfileReader m_reader;
    std::vector<int16_t> m_scratch;
};

} // namespace

void mixDownToMono(const int16_t* in, int64_t frames, int channels, int16_t* out)
{
    for (int64_t frame = 0; frame < frames; ++frame) {
        int32_t sum = 0;
        for (int channel = 0; channel < channels; ++channel)
            sum += in[frame * channels + channel];
        out[frame] = static_cast<int16_t>(sum / channels);
    }
}

bool decodeWholeSound(const uint8_t* data, size_t length, Pcm& out)
{
    if (!data || length == 0)
        return false;
    std::unique_ptr<iPcmSource> source = openSoundDecoder(std::vector<uint8_t>(data, data + length));
    if (!source)
        return false;
    out.channels = source->channels();
    out.rate = source->rate();
    out.samples.clear();
    // The header's frame count is not trusted: read until the data ends.
    std::vector<int16_t> block(static_cast<size_t>(kReadFrames) * out.channels);
    for (;;) {
        const int got = source->read(block.data(), kReadFrames);
        if (got <= 0)
            break;
        if (static_cast<int64_t>(out.samples.size()) + int64_t(got) * out.channels > kMaxSampleValues)
            return false;
        out.samples.insert(out.samples.end(), block.begin(), block.begin() + int64_t(got) * out.channels);
    }
    return !out.samples.empty();
}

std::unique_ptr<iPcmSource> openSndfileDecoder(std::shared_ptr<const std::vector<uint8_t>> bytes)
{
    if (!bytes || bytes->empty())
        return nullptr;
    auto source = std::make_unique<SndfileSource>(std::move(bytes));
    if (!source->usable())
        return nullptr;
    return source;
}

std::unique_ptr<iPcmSource> openSoundDecoder(std::vector<uint8_t> bytes)
{
    auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    if (shared->size() >= 4 && std::memcmp(shared->data(), "OggS", 4) == 0)
        return openVorbisDecoder(shared);
    return openSndfileDecoder(shared);
}

} // namespace Ovra
