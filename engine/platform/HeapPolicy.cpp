// The heap policy on glibc.
#include "platform/HeapPolicy.h"

// Any C library header says which C library this is.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Ovra {

namespace {

// glibc's own adaptive thresholds stop at these sizes (32 MiB for mappings on 64-bit, twice that
// for trimming); fixing them there keeps its behaviour for large blocks and ends the give-back
// and take-again of freed memory between frames.
constexpr int kMapThreshold = 32 * 1024 * 1024;
constexpr int kTrimThreshold = 2 * kMapThreshold;

} // namespace

void keepHeapForFrames()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kMapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
#endif
}

} // namespace Ovra
