// Loads a settings key of 160,000 lines and one of 100 lines into a Lua table, as the game's
// settings are loaded at start, and saves such a table back, as the game does at every change
// and when it quits. x_small is the large key's time over the small one's, and per_line the
// same per line: near 1 when reading (or saving) grows linearly with the file.
#include "lua/LuaState.h"
#include "platform/Registry.h"
#include "platform/RegistryKeyFile.h"
#include "testing/TempFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace Ovra;

constexpr int kLargeLines = 160000;
constexpr int kSmallLines = 100;

struct Fixture
{
    Fixture()
    {
        for (const int lines : {kSmallLines, kLargeLines}) {
            std::string bytes;
            char line[64];
            for (int i = 0; i < lines; ++i)
                bytes.append(line, std::snprintf(line, sizeof line, "k%06d=number:%d\n", i, i));
            folder.write("Key" + std::to_string(lines) + "/" + RegistryKeyFile::ValuesFileName, bytes);
        }
        setRegistryRootFolder(RegistryRoot::CurrentUser, folder.path().c_str());
    }
    testing::TempFolder folder;
    std::shared_ptr<LuaState> state = std::make_shared<LuaState>();
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

// Loads the key of that many lines; answers the entries read.
int loadKey(int lines)
{
    LuaVar table(fixture().state.get());
    loadTableFromRegistry(table, utf8string("Key" + std::to_string(lines)), RegistryRoot::CurrentUser);
    return table.countEntries();
}

double secondsOf(int lines)
{
    const auto start = std::chrono::steady_clock::now();
    if (loadKey(lines) != lines)
        std::abort();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LoadSettingsKey(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state)
        if (loadKey(lines) != lines)
            state.SkipWithError("the key did not load whole");
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_LoadSettingsKey)->Arg(kSmallLines)->Arg(kLargeLines)->Unit(benchmark::kMillisecond);

// The key file alone (read and parse), without the Lua table.
void BM_ReadLargeKeyFile(benchmark::State& state)
{
    const utf8string folder(fixture().folder / ("Key" + std::to_string(kLargeLines)));
    for (auto _ : state) {
        RegistryKeyFile key;
        if (!key.load(folder) || key.getValues().size() != kLargeLines)
            state.SkipWithError("the key did not load whole");
    }
}
BENCHMARK(BM_ReadLargeKeyFile)->Unit(benchmark::kMillisecond);

// Both loads alternate within each iteration, so both see the same machine state.
void BM_LargeOverSmall(benchmark::State& state)
{
    double small = 0.0;
    double large = 0.0;
    for (auto _ : state) {
        small += secondsOf(kSmallLines);
        large += secondsOf(kLargeLines);
    }
    state.counters["x_small"] = small > 0.0 ? large / small : 0.0;
    state.counters["per_line"] = small > 0.0 ? (large / kLargeLines) / (small / kSmallLines) : 0.0;
}
BENCHMARK(BM_LargeOverSmall)->Unit(benchmark::kMillisecond);

// Saves the table loaded from the key of that many lines back over it; answers the seconds.
double saveSecondsOf(int lines)
{
    const utf8string path("Key" + std::to_string(lines));
    LuaVar table(fixture().state.get());
    loadTableFromRegistry(table, path, RegistryRoot::CurrentUser);
    const auto start = std::chrono::steady_clock::now();
    saveTableToRegistry(table, path);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SaveLargeOverSmall(benchmark::State& state)
{
    double small = 0.0;
    double large = 0.0;
    for (auto _ : state) {
        small += saveSecondsOf(kSmallLines);
        large += saveSecondsOf(kLargeLines);
    }
    state.counters["x_small"] = small > 0.0 ? large / small : 0.0;
    state.counters["per_line"] = small > 0.0 ? (large / kLargeLines) / (small / kSmallLines) : 0.0;
}
BENCHMARK(BM_SaveLargeOverSmall)->Unit(benchmark::kMillisecond);

} // namespace
