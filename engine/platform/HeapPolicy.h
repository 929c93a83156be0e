// How the C library's heap hands memory back to the system. A frame that allocates a few
// megabytes and frees them again (the software GL driver does, for its vertices and tile bins)
// otherwise gives them back at every free and takes them again, page by page, the next frame.
#pragma once

// Any C library header says which C library this is.
#include <cstdlib>

namespace Ovra {

// Whether glibc's own heap serves this build. The sanitizers bring allocators of their own,
// which the policies below leave alone.
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kGlibcHeap = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
inline constexpr bool kGlibcHeap = false;
#else
inline constexpr bool kGlibcHeap = true;
#endif
#else
inline constexpr bool kGlibcHeap = true;
#endif

// Keeps freed heap memory up to a bound instead of returning it at once, and serves blocks
// below a larger size from the heap rather than from a mapping of their own. Idempotent; a
// C library without such settings is left as it is.
void keepHeapForFrames();

// Grows the heap by a block that the next allocations are cut from, and asks the system to back
// it with huge pages. The start-up touches tens of megabytes of fresh heap (the GL driver, the
// sound device's mixing state, decoded images and their textures); in small pages each first
// touch is a page fault, which inside a virtual machine costs ten microseconds or more, and in
// huge pages it is one fault every two megabytes. Call it after keepHeapForFrames, which keeps
// the block in the heap once freed. Idempotent; where the system has no huge pages for the
// asking, or a sanitizer's allocator serves the build, nothing changes. (An allocator preloaded
// in glibc's place gets the block and the advice like any other; the advice stays inside it.)
void reserveHugePageHeap();

} // namespace Ovra
