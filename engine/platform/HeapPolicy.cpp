// The heap policy on glibc.
#include "platform/HeapPolicy.h"

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#endif

namespace Ovra {

namespace {

// glibc's own adaptive thresholds stop at these sizes (32 MiB for mappings on 64-bit, twice that
// for trimming); fixing them there keeps its behaviour for large blocks and ends the give-back
// and take-again of freed memory between frames.
constexpr int kMapThreshold = 32 * 1024 * 1024;
constexpr int kTrimThreshold = 2 * kMapThreshold;

// About what a start-up of the game allocates on its main thread; below the trimming threshold,
// so that it stays in the heap once freed.
constexpr std::size_t kHugePageReserve = 56u * 1024 * 1024;
constexpr std::size_t kReservePiece = kHugePageReserve / 2;
static_assert(kReservePiece < std::size_t(kMapThreshold) && kHugePageReserve < std::size_t(kTrimThreshold));

#if defined(__GLIBC__)
// The size of the system's huge pages when it hands them out on request; 0 when it does not.
std::size_t hugePageSize()
{
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    if (!std::getline(mode, modes) || modes.find("[never]") != std::string::npos)
        return 0;
    std::ifstream size("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
    std::size_t bytes = 0;
    if (!(size >> bytes) || bytes == 0 || (bytes & (bytes - 1)) != 0)
        return 0;
    return bytes;
}
#endif

} // namespace

void keepHeapForFrames()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kMapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
#endif
}

void reserveHugePageHeap()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        const std::size_t huge = kGlibcHeap ? hugePageSize() : 0;
        if (huge == 0)
            return;
        // In pieces below the mapping threshold, so that they come from the heap; adjacent
        // pieces leave out at most one huge page between them.
        void* pieces[kHugePageReserve / kReservePiece] = {};
        for (void*& piece : pieces) {
            piece = std::malloc(kReservePiece);
            if (!piece)
                break;
            // Only whole huge pages inside the piece: the advice must not reach memory it does
            // not own.
            const auto start = (reinterpret_cast<std::uintptr_t>(piece) + huge - 1) & ~(huge - 1);
            const auto end = (reinterpret_cast<std::uintptr_t>(piece) + kReservePiece) & ~(huge - 1);
            if (end > start)
                madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
        }
        // Freed, they join the top of the heap, which the next allocations are cut from.
        for (void* piece : pieces)
            std::free(piece);
    });
#endif
}

} // namespace Ovra
