// For memory a pool of the engine keeps and hands out again itself: under AddressSanitizer, what
// lies free in the pool is poisoned, so a use after it went back is reported just as a use after
// free is; in other builds these do nothing. The sanitizer build thus runs the pools' own code.
#pragma once

#include <cstddef>

// Defined where the functions below do something (tests of the poisoning use it too).
#if defined(__SANITIZE_ADDRESS__)
#define OVRA_POOL_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OVRA_POOL_POISONING 1
#endif
#endif

#if defined(OVRA_POOL_POISONING)
#include <sanitizer/asan_interface.h>
#endif

namespace Ovra {

// The block went back to its pool: from now on any access to it is an error.
inline void poisonPooledMemory(const void* block, std::size_t bytes)
{
#if defined(OVRA_POOL_POISONING)
    if (block && bytes)
        ASAN_POISON_MEMORY_REGION(block, bytes);
#else
    (void)block;
    (void)bytes;
#endif
}

// The pool hands the block out again.
inline void unpoisonPooledMemory(const void* block, std::size_t bytes)
{
#if defined(OVRA_POOL_POISONING)
    if (block && bytes)
        ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#else
    (void)block;
    (void)bytes;
#endif
}

} // namespace Ovra
