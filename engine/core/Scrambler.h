// The program's own content scrambler: stored scripts, "enc" archives and saved tables pass
// through it. It keeps the length and is its own inverse.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Ovra {

// The key used until the settings choose another one.
inline constexpr uint64_t kDefaultScrambleKey = 0x7A3C9E51D2B4ULL;

// Only the low 48 bits count.
void setScrambleKey(uint64_t key);
uint64_t getScrambleKey();

// XORs the bytes in place with a stream drawn from the engine's generator seeded with the key,
// so one pass scrambles and a second pass restores.
void descrambleBuffer(void* buffer, std::size_t length);
void descrambleBuffer(void* buffer, std::size_t length, uint64_t key);

} // namespace Ovra
