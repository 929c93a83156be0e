// The playtest program: the skilled player plays the bundled week headless, at each difficulty
// asked for, on a fixed frame step, and the table of its days is printed.
// Usage: cuvola_playtest [--difficulty easy|normal|hard|all] [--seed N] [--speed K] [--trace 0-2]
// [--data FOLDER]. --trace 1 prints each action and what the player sees every five seconds,
// --trace 2 what it sees on every look. --speed makes each frame's step K times as long in game time (1 to 4); the
// same seed and speed give the same table. It ends with status 1 when a day at normal was lost
// (or a week did not end), 2 on a wrong command line.
#include "lua/LuaHost.h"
#include "platform/PlatformServices.h"
#include "platform/SystemServices.h"
#include "platform/headless/HeadlessPlatformServices.h"
#include "playtest/PlaytestApp.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Cuv;

struct Options
{
    std::vector<int> difficulties{0, 1, 2};
    uint64_t seed = 20261214;
    int speed = 3;
    int trace = 0;
    std::string data;
};

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--difficulty") {
            if (value == "all")
                options.difficulties = {0, 1, 2};
            else if (value == "easy" || value == "normal" || value == "hard")
                options.difficulties = {value == "easy" ? 0 : value == "normal" ? 1 : 2};
            else
                return false;
        } else if (name == "--seed") {
            options.seed = std::strtoull(value.c_str(), nullptr, 10);
        } else if (name == "--speed") {
            options.speed = std::atoi(value.c_str());
        } else if (name == "--trace") {
            options.trace = std::atoi(value.c_str());
        } else if (name == "--data") {
            options.data = value;
        } else {
            return false;
        }
    }
    // Past the task manager's longest step (100 ms) a faster clock would only skip game time.
    return argc % 2 == 1 && options.speed >= 1 && options.speed <= 4 && options.trace >= 0 && options.trace <= 2;
}

// A machine of its own for each week: fresh, private XDG folders.
std::filesystem::path privateFolders()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "cuvola-playtest-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return {};
    const std::filesystem::path root(pattern);
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "HOME"}) {
        const std::filesystem::path folder = root / name;
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        ::setenv(name, folder.c_str(), 1);
    }
    return root;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s [--difficulty easy|normal|hard|all] [--seed N] [--speed 1-4] [--trace 0-2] "
                     "[--data FOLDER]\n",
                     argv[0]);
        return 2;
    }
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    // Message boxes answer at once.
    Ovra::setPlatformServices(std::make_shared<Ovra::HeadlessPlatformServices>());
    Ovra::luaHost().showMessageBox = &Ovra::showMessageBox;

    std::vector<DayResult> rows;
    std::string failures;
    bool failed = false;
    for (const int difficulty : options.difficulties) {
        const std::filesystem::path folders = privateFolders();
        const WeekRun week = playWeek(difficulty, options.seed, options.speed, options.trace, options.data);
        if (!folders.empty())
            std::filesystem::remove_all(folders);
        rows.insert(rows.end(), week.days.begin(), week.days.end());
        if (!week.failure.empty()) {
            failures += std::string("playtest (") + difficultyName(difficulty) + "): " + week.failure + "\n";
            failed = true;
        }
        for (const DayResult& row : week.days)
            failed = failed || (difficulty == 1 && !row.won);
    }
    std::printf("playtest: seed %llu, speed %d\n%s", static_cast<unsigned long long>(options.seed), options.speed,
                formatWeekTable(rows).c_str());
    std::printf("%s", failures.c_str());
    Ovra::setPlatformServices(nullptr);
    Ovra::luaHost().showMessageBox = nullptr;
    return failed ? 1 : 0;
}
