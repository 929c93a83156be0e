// The content scrambler: XOR with a key stream from the drand48-style generator.
#include "core/Scrambler.h"

#include "core/Random.h"

#include <atomic>

namespace Ovra {

namespace {

// XORs buffers with a generator stream seeded from a process-wide key, atomic so that threads may
// set and read it; the overload without a key reads it once per call.
std::atomic<uint64_t> g_scrambleKey{kDefaultScrambleKey};

} // namespace

void setScrambleKey(uint64_t key)
{
    g_scrambleKey = key & ((1ULL << 48) - 1);
}

uint64_t getScrambleKey()
{
    return g_scrambleKey;
}

void descrambleBuffer(void* buffer, std::size_t length)
{
    descrambleBuffer(buffer, length, g_scrambleKey);
}

void descrambleBuffer(void* buffer, std::size_t length, uint64_t key)
{
    if (buffer == nullptr)
        return;
    // Each call starts the stream afresh, which lets a second pass restore the bytes; a buffer
    // scrambled whole must therefore be restored from its start.
    Rand stream(static_cast<int32_t>(key & 0xFFFFFFFFu), static_cast<int16_t>((key >> 32) & 0xFFFFu));
    uint8_t block[256];
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (std::size_t done = 0; done < length; done += sizeof block) {
        stream.fillBuffer(block);
        const std::size_t count = length - done < sizeof block ? length - done : sizeof block;
        for (std::size_t i = 0; i < count; ++i)
            bytes[done + i] ^= block[i];
    }
}

} // namespace Ovra
