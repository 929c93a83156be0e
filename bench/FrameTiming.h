// What the frame benchmarks share: every heap allocation of the program counted (include
// this in one file of a benchmark program only: it replaces operator new), the time of one
// call, and a second thread started once so shared pointers count atomically, as in the game.
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

namespace Ovra::Bench {

inline std::atomic<long> allocations{0};

} // namespace Ovra::Bench

void* operator new(std::size_t size)
{
    Ovra::Bench::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

// Over-aligned types (modifiers are cache-line aligned) come through these; without them
// their allocations would go uncounted.
void* operator new(std::size_t size, std::align_val_t align)
{
    Ovra::Bench::allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t alignment = static_cast<std::size_t>(align);
    // aligned_alloc wants a multiple of the alignment.
    if (void* memory = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment))
        return memory;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size, std::align_val_t align)
{
    return operator new(size, align);
}

// The replaced operator new allocates with malloc; GCC, seeing both inlined, takes free for
// a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}

#pragma GCC diagnostic pop

namespace Ovra::Bench {

// Seconds one call of work on f took.
template <typename F, typename R> double secondsOf(F& f, R (F::*work)())
{
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize((f.*work)());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The game runs other threads (the resource loader, the sound streams), and with them the
// reference counts of shared pointers are atomic: measured that way too.
inline void startAThread()
{
    static const bool started = [] {
        std::thread([] {}).join();
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

// The frame of a fixture with `frame()` and `handLoop()`, timed alone with its allocations.
template <typename F> void runFrames(benchmark::State& state, F& f, long items)
{
    startAThread();
    const long before = allocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.frame());
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * items);
}

// The fixture's hand-written loop timed alone.
template <typename F> void runHandLoops(benchmark::State& state, F& f, long items)
{
    startAThread();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.handLoop());
    state.SetItemsProcessed(state.iterations() * items);
}

// Frame and hand loop alternate within each iteration, so both see the same machine state;
// ratioName gets frame time over hand-loop time.
template <typename F> void runFrameOverHandLoop(benchmark::State& state, F& f, const char* ratioName)
{
    startAThread();
    double frame = 0.0;
    double hand = 0.0;
    long counted = 0;
    for (auto _ : state) {
        hand += secondsOf(f, &F::handLoop);
        const long before = allocations.load();
        frame += secondsOf(f, &F::frame);
        counted += allocations.load() - before;
    }
    state.counters[ratioName] = hand > 0.0 ? frame / hand : 0.0;
    state.counters["allocs_per_frame"] =
        static_cast<double>(counted) / static_cast<double>(state.iterations());
}

} // namespace Ovra::Bench
