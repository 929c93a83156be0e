#include "platform/HeapPolicy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Ovra {
namespace {

#if defined(__GLIBC__)
// A block freed between frames stays in the heap for the next frame instead of going back to
// the system (and coming back page by page).
TEST(HeapPolicy, FreedFrameMemoryStaysInTheHeap)
{
    if (!kGlibcHeap)
        GTEST_SKIP() << "a sanitizer's allocator serves this build";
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

// The flags the kernel shows for the mapping that holds address ("" when none does).
std::string mappingFlags(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0;
        std::uintptr_t to = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
            inside = from <= at && at < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return line;
    }
    return "";
}

bool systemGivesHugePagesOnRequest()
{
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    return std::getline(mode, modes) && modes.find("[never]") == std::string::npos;
}

// Memory allocated after the reserve, as the start-up's is, lies where the kernel was asked for
// huge pages; where it hands out none, the heap is left as it was.
TEST(HeapPolicy, MemoryAfterTheReserveIsAdvisedForHugePages)
{
    if (!kGlibcHeap)
        GTEST_SKIP() << "a sanitizer's allocator serves this build";
    keepHeapForFrames();
    reserveHugePageHeap();
    reserveHugePageHeap();
    constexpr size_t size = 8 * 1024 * 1024;
    auto* block = static_cast<char*>(std::malloc(size));
    ASSERT_NE(block, nullptr);
    const std::string flags = mappingFlags(block + size / 2);
    std::free(block);
    ASSERT_FALSE(flags.empty()) << "the block's mapping was not found";
    if (systemGivesHugePagesOnRequest())
        EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
    else
        EXPECT_EQ(flags.find(" hg"), std::string::npos) << flags;
}
#endif

TEST(HeapPolicy, SettingItIsHarmless)
{
    // Under the sanitizers' allocators too, the policies change nothing the program sees.
    keepHeapForFrames();
    reserveHugePageHeap();
    void* block = std::malloc(1024);
    EXPECT_NE(block, nullptr);
    std::free(block);
}

} // namespace
} // namespace Ovra
