// Pasting 1,000 to 1,000,000 characters into a text field through insertText: into a field
// without a length limit, where every character is filtered and kept, and into the name field's
// 20-character limit, which refuses such a paste whole. Google Benchmark fits each to a cost
// class: the first should come out O(N), the second O(1), as the paste is read only until it
// is known to be too long.
#include "widgets/LabelInput.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace Ovra;

// n code points of a copied page: letters, spaces, punctuation and an accented letter.
utf8string pastedText(int n)
{
    const std::string line = "The quick brown fox jumps, doesn't it? \xC3\xA9 ";
    std::string bytes;
    while (static_cast<int>(bytes.size()) < 2 * n)
        bytes += line;
    return utf8string(bytes).substr(0, n);
}

void pasteInto(benchmark::State& state, int maxLength, const char* filter)
{
    const utf8string text = pastedText(static_cast<int>(state.range(0)));
    SmartPtr<LabelInput> field(new LabelInput());
    field->setMaxLength(maxLength);
    field->setFilter(filter);
    for (auto _ : state) {
        field->setText(utf8string());
        field->insertText(text);
        benchmark::DoNotOptimize(field->getText().byteLength());
    }
    state.SetComplexityN(state.range(0));
    state.counters["kept"] = field->getText().length();
}

void pasteUnlimited(benchmark::State& state)
{
    pasteInto(state, -1, "");
}
BENCHMARK(pasteUnlimited)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity()->Unit(benchmark::kMicrosecond);

// Only letters pass: every character is looked up in the filter, and most are kept.
void pasteFilteredUnlimited(benchmark::State& state)
{
    pasteInto(state, -1, "abcdefghijklmnopqrstuvwxyzTQ");
}
BENCHMARK(pasteFilteredUnlimited)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);

void pasteRefusedByNameLength(benchmark::State& state)
{
    pasteInto(state, 20, "");
}
BENCHMARK(pasteRefusedByNameLength)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);

} // namespace
