// utf8string costs: code point indexing against byte indexing, and counting against the cached count.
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

} // namespace
