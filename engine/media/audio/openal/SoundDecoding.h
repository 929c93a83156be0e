// Sound files held in memory turned into 16-bit PCM for OpenAL: whole, for samples, or a
// block at a time, for music. Files of more than two channels are mixed down to mono.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ovra {

// Interleaved 16-bit frames of one or two channels.
struct Pcm
{
    int channels = 0;
    int rate = 0;
    std::vector<int16_t> samples;

    int64_t frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

// The whole sound, through openSoundDecoder. False when it cannot read the bytes, they hold
// no sound, or the sound is too long to be a sample.
bool decodeWholeSound(const uint8_t* data, size_t length, Pcm& out);

// Sound read a block at a time, from the start or from a frame it was moved to.
class iPcmSource
{
public:
    virtual ~iPcmSource() = default;
    // 1 or 2.
    virtual int channels() const = 0;
    virtual int rate() const = 0;
    // Up to frames frames into out; 0 at the end.
    virtual int read(int16_t* out, int frames) = 0;
    virtual bool seek(int64_t frame) = 0;
    // In frames; 0 when unknown.
    virtual int64_t length() const = 0;
};

// A sound file's bytes: Ogg through libvorbisfile, anything else (WAV, FLAC and the rest)
// through libsndfile. Ogg never reaches libsndfile, whose Ogg reader leaks on broken files.
// Null when the decoder cannot read it.
std::unique_ptr<iPcmSource> openSoundDecoder(std::vector<uint8_t> bytes);

// The two decoders openSoundDecoder chooses between.
std::unique_ptr<iPcmSource> openVorbisDecoder(std::shared_ptr<const std::vector<uint8_t>> bytes);
std::unique_ptr<iPcmSource> openSndfileDecoder(std::shared_ptr<const std::vector<uint8_t>> bytes);

// Mixes frames of many channels down to one.
void mixDownToMono(const int16_t* in, int64_t frames, int channels, int16_t* out);

} // namespace Ovra
