// libvorbisfile reading Ogg Vorbis from memory, a block at a time.
#include "media/audio/openal/SoundDecoding.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace Ovra {

namespace {

// Lets libvorbisfile read a shared block of bytes as if it were a file, and turns the result into
// 16-bit frames. The callbacks move one cursor, and the decoder keeps its own place on top of it,
// so each read goes on from where the last read or seek ended. A source is handed out only after
// its headers were read and gave a usable format.
struct MemoryStream
{
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    size_t position = 0;
};

// Counts whole items as fread does, not bytes: with 22 bytes left, 10 items of 4 give 5, and the
// cursor moves by 20.
size_t streamRead(void* destination, size_t size, size_t count, void* user)
{
    MemoryStream& stream = *static_cast<MemoryStream*>(user);
    if (size == 0)
        return 0;
    const size_t left = stream.bytes->size() - stream.position;
    const size_t items = std::min(count, left / size);
    std::memcpy(destination, stream.bytes->data() + stream.position, items * size);
    stream.position += items * size;
    return items;
}

int streamSeek(void* user, ogg_int64_t offset, int whence)
{
    MemoryStream& stream = *static_cast<MemoryStream*>(user);
    const ogg_int64_t size = static_cast<ogg_int64_t>(stream.bytes->size());
    ogg_int64_t base = whence == SEEK_CUR   ? static_cast<ogg_int64_t>(stream.position)
                       : whence == SEEK_END ? size
                                            : 0;
    const ogg_int64_t target = base + offset;
    // The end itself is a valid target, as the library seeks there to learn the size. A refused
    // seek leaves the cursor where it was.
    if (target < 0 || target > size)
        return -1;
    stream.position = static_cast<size_t>(target);
    return 0;
}

long streamTell(void* user)
{
    return static_cast<long>(static_cast<MemoryStream*>(user)->position);
}

class VorbisSource : public iPcmSource
{
public:
    explicit VorbisSource(std::shared_ptr<const std::vector<uint8_t>> bytes)
    {
        m_stream.bytes = std::move(bytes);
        // No close callback: the bytes are released with the shared pointer.
        const ov_callbacks callbacks = {streamRead, streamSeek, nullptr, streamTell};
        if (ov_open_callbacks(&m_stream, &m_file, nullptr, 0, callbacks) != 0) {
            ov_clear(&m_file);
            return;
        }
        m_open = true;
        if (const vorbis_info* info = ov_info(&m_file, -1)) {
            m_sourceChannels = info->channels;
            m_rate = static_cast<int>(info->rate);
        }
        const ogg_int64_t total = ov_pcm_total(&m_file, -1);
        // A negative total is an error code, and becomes the 0 that means an unknown length.
        m_length = total > 0 ? total : 0;
    }
    ~VorbisSource() override
    {
        if (m_open)
            ov_clear(&m_file);
    }
    // m_file holds the address of m_stream, so a copy would read through the other object's
    // cursor.
    VorbisSource(const VorbisSource&) = delete;
    VorbisSource& operator=(const VorbisSource&) = delete;

    bool usable() const { return m_open && m_sourceChannels > 0 && m_rate > 0; }
    int channels() const override { return m_sourceChannels > 2 ? 1 : m_sourceChannels; }
    int rate() const override { return m_rate; }
    int64_t length() const override { return m_length; }
    bool seek(int64_t frame) override { return ov_pcm_seek(&m_file, frame) == 0; }

    // ov_read often gives less than it was asked for, so it is called until the frames are
    // complete or the data ends.
    int read(int16_t* out, int frames) override
    {
        int16_t* target = out;
        if (m_sourceChannels > 2) {
            // out has room for one value a frame only, so 1000 frames of six channels are first
            // decoded into 6000 values here, then mixed down.
            m_scratch.resize(static_cast<size_t>(frames) * m_sourceChannels);
            target = m_scratch.data();
        }
        const int frameBytes = 2 * m_sourceChannels;
        int done = 0;
        while (done < frames) {
            int section = 0;
            const long got = ov_read(&m_file, reinterpret_cast<char*>(target + done * m_sourceChannels),
                                     (frames - done) * frameBytes, 0, 2, 1, &section);
            // A hole in the data is skipped; the end and hard errors end the read.
            if (got == OV_HOLE)
                continue;
            if (got <= 0)
                break;
            // ov_read counts bytes: 4096 bytes of stereo, at 4 a frame, are 1024 frames.
            done += static_cast<int>(got / frameBytes);
        }
        if (m_sourceChannels > 2)
            mixDownToMono(m_scratch.data(), done, m_sourceChannels, out);
        return done;
    }

private:
    MemoryStream m_stream;
    OggVorbis_File m_file{};
    bool m_open = false;
    int m_sourceChannels = 0;
    int m_rate = 0;
    int64_t m_length = 0;
    std::vector<int16_t> m_scratch;
};

} // namespace

std::unique_ptr<iPcmSource> openVorbisDecoder(std::shared_ptr<const std::vector<uint8_t>> bytes)
{
    if (!bytes || bytes->empty())
        return nullptr;
    auto source = std::make_unique<VorbisSource>(std::move(bytes));
    // The constructor cannot return a failure, so a failed open shows up here.
    if (!source->usable())
        return nullptr;
    return source;
}

} // namespace Ovra
