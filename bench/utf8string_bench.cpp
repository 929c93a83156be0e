// utf8string costs: code point indexing against byte indexing, counting against the cached
// count, and walking every code point of a growing text by index (quadratic) against the
// forward iterator (linear).
#include "core/utf8string.h"

#include <benchmark/benchmark.h>

#include <string>

using Ovra::utf8string;

namespace {

constexpr int kCodePoints = 10000;
constexpr int kStride = 97;
constexpr int kPositions = (kCodePoints + kStride - 1) / kStride;

// 10,000 code points cycling through 1-, 2-, 3- and 4-byte characters.
const utf8string& mixedText()
{
    static const utf8string text = [] {
        const char* const pieces[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9D\x84\x9E"};
        std::string bytes;
        for (int i = 0; i < kCodePoints; ++i)
            bytes += pieces[i % 4];
        utf8string counted(bytes);
        counted.length();
        return counted;
    }();
    return text;
}

void codePointIndexing(benchmark::State& state)
{
    const utf8string& text = mixedText();
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int n = 0; n < kCodePoints; n += kStride)
            sum += text.at(n);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(codePointIndexing);

// The same number of positions, read straight from the bytes.
void byteIndexing(benchmark::State& state)
{
    const std::string& bytes = mixedText().bytes();
    const std::size_t byteStride = bytes.size() / kPositions;
    for (auto _ : state) {
        uint32_t sum = 0;
        for (std::size_t i = 0; i < kPositions; ++i)
            sum += static_cast<unsigned char>(bytes[i * byteStride]);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(byteIndexing);

// Both copy the bytes; only the first has to count them.
void lengthUncounted(benchmark::State& state)
{
    const std::string& bytes = mixedText().bytes();
    for (auto _ : state) {
        utf8string fresh(bytes);
        benchmark::DoNotOptimize(fresh.length());
    }
}
BENCHMARK(lengthUncounted);

void lengthCached(benchmark::State& state)
{
    for (auto _ : state) {
        utf8string copy(mixedText());
        benchmark::DoNotOptimize(copy.length());
    }
}
BENCHMARK(lengthCached);

// The first n code points of a text cycling through 1- to 4-byte characters.
utf8string cyclingText(int n)
{
    const char* const pieces[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9D\x84\x9E"};
    std::string bytes;
    for (int i = 0; i < n; ++i)
        bytes += pieces[i % 4];
    return utf8string(bytes);
}

void walkByIndex(benchmark::State& state)
{
    const utf8string text = cyclingText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        uint32_t sum = 0;
        const int count = text.length();
        for (int i = 0; i < count; ++i)
            sum += text.at(i);
        benchmark::DoNotOptimize(sum);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(walkByIndex)->RangeMultiplier(4)->Range(1 << 10, 1 << 14)->Complexity();

void walkByIterator(benchmark::State& state)
{
    const utf8string text = cyclingText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        uint32_t sum = 0;
        for (const uint32_t cp : text.codePoints())
            sum += cp;
        benchmark::DoNotOptimize(sum);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(walkByIterator)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Complexity();

} // namespace
