// Reads 10,000 small entries by name from a package and from a folder, so the cost of a
// lookup plus a small read shows for each archive kind.
#include "files/Archive.h"
#include "files/ArchiveFile.h"
#include "files/PackageFormat.h"
#include "testing/ArchiveTestSupport.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace Ovra;

constexpr int kEntries = 10000;

// The folder tree and the package get the same names and the same bytes, so a difference in time
// between the benchmarks comes from the archive kind and not from the data.
struct Fixture
{
    Fixture()
    {
        PackageBuilder builder;
        for (int i = 0; i < kEntries; ++i) {
            // The remainder spreads the entries over 100 directories of 100 files each: entry 1234
            // becomes data/set34/entry1234.txt.
            const std::string name =
                "data/set" + std::to_string(i % 100) + "/entry" + std::to_string(i) + ".txt";
            const std::string bytes = "content of entry " + std::to_string(i);
            folder.write("tree/" + name, bytes);
            builder.addFile(name, bytes);
            names.emplace_back(name.c_str());
        }
        builder.writeTo((folder / "pack.dat").c_str());
    }
    testing::TempFolder folder;
    // The lookup keys are built once here, so that making the strings stays out of the timed
    // loops.
    std::vector<utf8string> names;
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

void readAllEntries(benchmark::State& state, Archive& archive)
{
    // The longest content, "content of entry 9999", has 21 bytes, so one read into this buffer can
    // take a whole entry.
    char buffer[64];
    for (auto _ : state) {
        std::size_t total = 0;
        for (const utf8string& name : fixture().names) {
            auto file = archive.openFile(name);
            // An entry that does not open adds zero and the loop goes on; the total serves only to
            // keep the reads from being optimised away.
            total += file ? file->read(buffer, sizeof buffer) : 0;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_PackageEntriesByName(benchmark::State& state)
{
    Archive archive((fixture().folder / "pack.dat").c_str(), "pack", Archive::Package, false);
    readAllEntries(state, archive);
}
BENCHMARK(BM_PackageEntriesByName)->Unit(benchmark::kMillisecond);

void BM_FolderEntriesByName(benchmark::State& state)
{
    Archive archive((fixture().folder / "tree").c_str(), "tree", Archive::Folder, false);
    readAllEntries(state, archive);
}
BENCHMARK(BM_FolderEntriesByName)->Unit(benchmark::kMillisecond);

// The directory lookup alone, without opening a stream per entry.
void BM_PackageLookupOnly(benchmark::State& state)
{
    // Opening the archive, and building the fixture on first use, happens before the loop and is
    // not timed.
    Archive archive((fixture().folder / "pack.dat").c_str(), "pack", Archive::Package, false);
    for (auto _ : state) {
        int found = 0;
        for (const utf8string& name : fixture().names)
            found += archive.findEntry(name) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_PackageLookupOnly)->Unit(benchmark::kMillisecond);

} // namespace
