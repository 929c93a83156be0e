// Reads a players file of the game's own form as the game reads it (table literals, nothing
// run), beside the interpreter loading and running the same text: 1 and 2 MiB, and just under the
// 16 MiB a saved table may be. x_loader is the reader's time over the loader's (at most 1 is the
// goal); held_per_byte is what the values read hold in the interpreter per byte of the file,
// loader_peak_per_byte the loader's peak (its bytecode and constants beside the values).
// loader_refused is 1 where the interpreter cannot load the text at all (a function of more
// than 65536 constants): the reader's figures stand alone there.
// BM_NumberKeyedField reads a profile holding a field of number keys chosen to share one chain
// of the interpreter's hash, beside one of as many random keys, as saved files are read (a
// value past a bound left out): x_random is the first's time over the second's (about 1 is the
// goal, where the chain made it grow with the square of the keys).
// BM_SaveWithFieldsNoRecordTakesBack saves seven profiles of 100 upgrade groups of 100 items
// (14.6 MB, all the game's own fields) with 500 fields the game does not know in one of them, five
// of them lists no record can take back (4097 number keys outside a list each, when 4096 are read
// in a file), as the players file is saved: builds is how many times the save built the record,
// x_plain its time over that of the same save with the five lists short strings (close to 1 is
// the goal: a search that built the record 42 times took 30 times as long).
#include "core/DebugLog.h"
#include "files/ArchiveManager.h"
#include "files/SavedTables.h"
#include "files/ScriptLoading.h"
#include "files/UnknownFields.h"
#include "lua/data/LiteralChunk.h"
#include "lua/LuaState.h"
#include "testing/CollidingNumbers.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Ovra;

// Profiles as the game writes them: names, money, statistics, hints seen, upgrades.
std::string makePlayersFile(std::size_t kFileBytes)
{
    std::string text = "playerManager = {\n    currentPlayer = \"Player 1\",\n    players = {\n";
    std::string revisions = "    revisions = {\n";
    for (int i = 1; text.size() + revisions.size() < kFileBytes - 2048; ++i) {
        const std::string n = std::to_string(i);
        text += "        {class = \"CuvPlayer\", _name = \"Player " + n + "\", _rev = " + n +
                ", _money = " + std::to_string(i * 37 % 100000) + ", level = " + std::to_string(i % 40) +
                ", episode = 2, stats = {" + std::to_string(i % 300) + ", 120, 95, 0.75, 1e-3, 250}, " +
                "neverShowHints = {\"hint_oven\", \"hint_tray\", \"hint_coffee\"}, upgrades = {oven = {level = 2, "
                "bought = true}, tray = {level = 1}}, options = {music = 0.8, sound = 1, fullscreen = false}},\n";
        revisions += "        [\"Player " + n + "\"] = " + n + ",\n";
    }
    return text + "    },\n" + revisions + "    },\n    version = \"1\"\n}\n";
}

struct Peak
{
    std::size_t used = 0;
    std::size_t peak = 0;
};

void* countingAllocate(void* ud, void* block, size_t oldSize, size_t newSize)
{
    auto* peak = static_cast<Peak*>(ud);
    if (newSize == 0) {
        std::free(block);
        peak->used -= oldSize;
        return nullptr;
    }
    void* grown = std::realloc(block, newSize);
    if (grown != nullptr) {
        peak->used = peak->used - oldSize + newSize;
        peak->peak = std::max(peak->peak, peak->used);
    }
    return grown;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The argument is the file's size in MiB.
void BM_PlayersFile(benchmark::State& run)
{
    const std::string text = makePlayersFile((static_cast<std::size_t>(run.range(0)) << 20) - 4096);
    bool loaderRefused = false;
    double readerSeconds = 0;
    double loaderSeconds = 0;
    double held = 0;
    double loaderPeak = 0;
    for (auto _ : run) {
        {
            auto state = std::make_shared<LuaState>();
            lua_State* L = state->interpreter();
            lua_gc(L, LUA_GCCOLLECT, 0);
            const double before = lua_gc(L, LUA_GCCOUNT, 0) * 1024.0 + lua_gc(L, LUA_GCCOUNTB, 0);
            LuaVar out(state.get());
            utf8string error;
            const auto start = std::chrono::steady_clock::now();
            if (!readLiteralChunk(*state, text, "players.dat", out, error))
                run.SkipWithError(error.c_str());
            readerSeconds += secondsSince(start);
            lua_gc(L, LUA_GCCOLLECT, 0);
            held = lua_gc(L, LUA_GCCOUNT, 0) * 1024.0 + lua_gc(L, LUA_GCCOUNTB, 0) - before;
        }
        {
            Peak peak;
            lua_State* L = lua_newstate(countingAllocate, &peak);
            if (L == nullptr)
                L = luaL_newstate(); // an interpreter that takes no allocator: no peak to tell
            const auto start = std::chrono::steady_clock::now();
            if (luaL_loadbuffer(L, text.data(), text.size(), "players.dat") != 0) {
                loaderRefused = true;
                lua_close(L);
                continue;
            }
            lua_newtable(L);
            lua_setfenv(L, -2);
            if (lua_pcall(L, 0, 0, 0) != 0)
                run.SkipWithError(lua_tostring(L, -1));
            loaderSeconds += secondsSince(start);
            loaderPeak = static_cast<double>(peak.peak);
            lua_close(L);
        }
    }
    const double bytes = static_cast<double>(text.size());
    run.counters["file_MiB"] = bytes / (1 << 20);
    run.counters["reader_s"] = readerSeconds / static_cast<double>(run.iterations());
    run.counters["loader_s"] = loaderSeconds / static_cast<double>(run.iterations());
    run.counters["held_per_byte"] = held / bytes;
    run.counters["loader_refused"] = loaderRefused ? 1 : 0;
    if (!loaderRefused) {
        run.counters["x_loader"] = readerSeconds / loaderSeconds;
        run.counters["loader_peak_per_byte"] = loaderPeak / bytes;
    }
}
BENCHMARK(BM_PlayersFile)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(1)->Arg(2)->Arg(16);

double secondsToRead(const std::string& text)
{
    auto state = std::make_shared<LuaState>();
    LuaVar out(state.get());
    utf8string error;
    LiteralChunkLimits limits;
    limits.markLeftOut = true;
    const auto start = std::chrono::steady_clock::now();
    readLiteralChunk(*state, text, "players.dat", out, error, limits);
    return secondsSince(start);
}

// The argument is the number of keys.
void BM_NumberKeyedField(benchmark::State& run)
{
    const auto fileWith = [](const std::vector<double>& keys) {
        return "playerManager = { version = \"1\", currentPlayer = \"Ada\", revisions = { Ada = 3 },\n"
               "  players = { { class = \"CuvPlayer\", _name = \"Ada\", _rev = 3, _money = 4321,\n"
               "    x = {" +
               testing::numberKeyedFields(keys) + "} } } }\n";
    };
    const auto count = static_cast<std::size_t>(run.range(0));
    const std::string colliding = fileWith(testing::numbersCollidingInTheTablesHash(count));
    const std::string random = fileWith(testing::randomNumbers(count));
    double collidingSeconds = 0;
    double randomSeconds = 0;
    for (auto _ : run) {
        collidingSeconds += secondsToRead(colliding);
        randomSeconds += secondsToRead(random);
    }
    run.counters["file_MiB"] = static_cast<double>(colliding.size()) / (1 << 20);
    run.counters["colliding_s"] = collidingSeconds / static_cast<double>(run.iterations());
    run.counters["random_s"] = randomSeconds / static_cast<double>(run.iterations());
    run.counters["x_random"] = collidingSeconds / randomSeconds;
}
BENCHMARK(BM_NumberKeyedField)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(40'000)->Arg(160'000);

// Seven profiles of 100 upgrade groups of 100 items, in the global own, and a profile of them
// with 500 fields the game does not know in stored; copyOf(t) copies a table's top level.
const char* const kUpgradedProfiles = R"(
local long = string.rep("x", 195)
own = { version = "1", currentPlayer = "P1", revisions = {}, players = {} }
for p = 1, 7 do
    local groups = {}
    for g = 1, 100 do
        local status = {}
        for i = 1, 100 do status[long .. "_" .. g .. "_" .. i] = i end
        groups["group" .. g] = { s = "item1", ae = false, status = status }
    end
    own.players[p] = { class = "Player", _name = "P" .. p, _rev = 1, upgrades = groups }
    own.revisions["P" .. p] = 1
end
function copyOf(t)
    local copy = {}
    for k, v in pairs(t) do copy[k] = v end
    return copy
end
function withFields(unwritable)
    stored = copyOf(own.players[1])
    for i = 0, 499 do
        local name = string.format("a%03d", i)
        stored[name] = name
        if unwritable and i % 100 == 50 then
            local list = {}
            for j = 5001, 9097 do list[j] = 1 end
            stored[name] = list
        end
    end
end
)";

void BM_SaveWithFieldsNoRecordTakesBack(benchmark::State& run)
{
    auto state = std::make_shared<LuaState>();
    lua_State* L = state->interpreter();
    // The lines saying what each save dropped.
    setDebugLogSink([](const utf8string&) {});
    installScriptLoading();
    ArchiveManager archives;
    archives.addArchive("data", OVRA_SOURCE_DIR "/data", false);
    setScriptArchives(&archives);
    runFile(*state, "engine/core.lua");
    if (luaL_dostring(L, kUpgradedProfiles) != 0) {
        run.SkipWithError(lua_tostring(L, -1));
        return;
    }
    char folder[] = "/tmp/saved-data-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        run.SkipWithError("no temporary folder");
        return;
    }
    const utf8string path = utf8string(folder) + "/players.dat";
    const LuaVar own(state->getGlobal("own"));
    const LuaVar copyOf(state->getGlobal("copyOf"));
    // One save of the players file, as the player manager makes it: seconds and builds.
    const auto save = [&](bool unwritable, int& builds) {
        LuaVar(state->getGlobal("withFields")).call(unwritable);
        UnknownFields unknown;
        SavedFields fields;
        UnknownFields::Budget budget;
        unknown.keep(LuaVar(state->getGlobal("stored")), LuaVar(own["players"][1]), fields, budget);
        const auto build = [&](UnknownFields::Selection* selection) {
            ++builds;
            LuaVar table = copyOf.call(own);
            LuaVar players = LuaVar::newTable(state.get());
            for (int p = 1; p <= 7; ++p) {
                LuaVar entry = copyOf.call(LuaVar(own["players"][p]));
                if (p == 1 && selection != nullptr)
                    unknown.writeInto(entry, selection);
                players[p] = entry;
            }
            table["players"] = players;
            return table;
        };
        UnknownFields::Selection selection;
        SavedFileState found;
        // Neither save pays for the garbage of the other.
        lua_gc(L, LUA_GCCOLLECT, 0);
        const auto start = std::chrono::steady_clock::now();
        if (!writeSavedRecord(*state, build, selection, path, "playerManager", 3, false, found, "Bench"))
            run.SkipWithError("not saved");
        return secondsSince(start);
    };
    double seconds = 0;
    double plainSeconds = 0;
    int builds = 0;
    int plainBuilds = 0;
    for (auto _ : run) {
        plainSeconds += save(false, plainBuilds);
        seconds += save(true, builds);
    }
    const auto iterations = static_cast<double>(run.iterations());
    run.counters["file_MiB"] = static_cast<double>(std::filesystem::file_size(path.c_str())) / (1 << 20);
    run.counters["save_s"] = seconds / iterations;
    run.counters["plain_s"] = plainSeconds / iterations;
    run.counters["x_plain"] = seconds / plainSeconds;
    run.counters["builds"] = builds / iterations;
    run.counters["plain_builds"] = plainBuilds / iterations;
    std::filesystem::remove_all(folder);
    setScriptArchives(nullptr);
    setDebugLogSink({});
}
BENCHMARK(BM_SaveWithFieldsNoRecordTakesBack)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
