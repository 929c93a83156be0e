// Sound files of any bytes, as the OpenAL kit reads them: whole through libsndfile for a
// sample, and as music a block at a time (libvorbisfile or libsndfile), with a seek.
#include "media/audio/openal/SoundDecoding.h"

#include <vector>

using namespace Ovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Pcm pcm;
    if (decodeWholeSound(data, size, pcm) && (pcm.channels < 1 || pcm.channels > 2 || pcm.rate <= 0))
        __builtin_trap();

    std::unique_ptr<iPcmSource> music = openSoundDecoder(std::vector<uint8_t>(data, data + size));
    if (!music)
        return 0;
    if (music->channels() < 1 || music->channels() > 2 || music->rate() <= 0)
        __builtin_trap();
    std::vector<int16_t> block(4096 * 2);
    for (int turn = 0; turn < 16; ++turn) {
        const int got = music->read(block.data(), 4096);
        if (got < 0 || got > 4096)
            __builtin_trap();
        if (got == 0)
            break;
        if (turn == 4)
            music->seek(music->length() / 2);
    }
    return 0;
}
