#include "platform/HeapPolicy.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Ovra {
namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// A block freed between frames stays in the heap for the next frame instead of going back to
// the system (and coming back page by page).
TEST(HeapPolicy, FreedFrameMemoryStaysInTheHeap)
{
    keepHeapForFrames();
    keepHeapForFrames();
    constexpr size_t size = 8 * 1024 * 1024;
    const size_t mappedBefore = mallinfo2().hblkhd;
    void* block = std::malloc(size);
    ASSERT_NE(block, nullptr);
    // Served from the heap itself: the default policy maps a block this large of its own.
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);
    std::free(block);
    EXPECT_GE(mallinfo2().fordblks, size) << "the freed block is kept for the next frame";
}
#else
TEST(HeapPolicy, SettingItIsHarmless)
{
    // The sanitizers bring their own allocator; the policy must then change nothing.
    keepHeapForFrames();
    void* block = std::malloc(1024);
    EXPECT_NE(block, nullptr);
    std::free(block);
}
#endif

} // namespace
} // namespace Ovra
