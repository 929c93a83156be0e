// The time from starting the game to its first presented frame. The program runs under the
// offscreen video driver and OpenAL's null backend, from a copy of the bundled data whose
// manifest (bench/startup/Application.lua) is the game's own plus a probe that prints a line
// once the first frame was presented and ends the program. Cold: a fresh profile and an empty
// shader cache each run; warm: the profile and cache a first run left. Five runs each, median.
// Beside it, when there is one, a second subject alternates with this build's runs and its
// median is printed too: another build of the program named by OVRA_STARTUP_BASELINE, or else
// the reference engine (`love`, when installed) on bench/startup/reference, the same frame in
// the engine scripters already use, so that the goal can be read against this machine.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int Runs = 5;
constexpr int RunSeconds = 30;
constexpr double ColdGoalMs = 300.0;
constexpr double WarmGoalMs = 200.0;
constexpr const char* Marker = "first frame presented";

// The full name of a program found on PATH; empty when there is none.
std::string findOnPath(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / name;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        start = end + 1;
    }
    return "";
}

// A folder of its own with the program, the data beside it and the home the runs use.
struct StartupFolder
{
    StartupFolder()
    {
        char pattern[] = "/tmp/ovra-startup-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        root = pattern;
        const fs::path source = OVRA_SOURCE_DIR;
        const fs::path built = fs::canonical("/proc/self/exe").parent_path().parent_path() / "cuvola";
        if (!fs::exists(built))
            return;
        // The data folder is looked for beside the program.
        fs::copy_file(built, root / "cuvola");
        if (const char* baseline = std::getenv("OVRA_STARTUP_BASELINE")) {
            if (!fs::exists(baseline))
                return;
            fs::copy_file(baseline, root / "baseline");
            second = {(root / "baseline").string(), {}, "baseline_median_ms"};
        } else if (const std::string love = findOnPath("love"); !love.empty()) {
            second = {love, {(source / "bench" / "startup" / "reference").string()}, "reference_median_ms"};
        }
        fs::create_directories(root / "data" / "script");
        for (const auto& entry : fs::directory_iterator(source / "data")) {
            if (entry.path().filename() != "script")
                fs::create_directory_symlink(entry.path(), root / "data" / entry.path().filename());
        }
        for (const auto& entry : fs::directory_iterator(source / "data" / "script")) {
            const fs::path name = entry.path().filename() == "Application.lua" ? "Application.game.lua"
                                                                               : entry.path().filename();
            fs::create_symlink(entry.path(), root / "data" / "script" / name);
        }
        for (const char* name : {"Application.lua", "StartupProbe.lua"})
            fs::copy_file(source / "bench" / "startup" / name, root / "data" / "script" / name);
        ready = true;
    }
    ~StartupFolder()
    {
        std::error_code ignored;
        if (!root.empty())
            fs::remove_all(root, ignored);
    }

    // A new home: profile, runtime folder and shader cache.
    fs::path freshHome(const std::string& name)
    {
        const fs::path home = root / name;
        std::error_code ignored;
        fs::remove_all(home, ignored);
        for (const char* sub : {"run", "config", "data", "cache"}) {
            fs::create_directories(home / sub);
            fs::permissions(home / sub, fs::perms::owner_all);
        }
        return home;
    }

    // Milliseconds from the start to the probe's line; negative when it never came.
    double run(const fs::path& home) { return run(home, (root / "cuvola").string(), {}); }
    double runSecond(const fs::path& home) { return run(home, second.program, second.arguments); }

    double run(const fs::path& home, const std::string& program, const std::vector<std::string>& arguments)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("XDG_", 0) != 0 && entry.rfind("MESA_SHADER_CACHE", 0) != 0 &&
                entry.rfind("SDL_VIDEODRIVER=", 0) != 0 && entry.rfind("ALSOFT_DRIVERS=", 0) != 0)
                env.push_back(entry);
        }
        env.push_back("SDL_VIDEODRIVER=offscreen");
        env.push_back("ALSOFT_DRIVERS=null");
        env.push_back("XDG_RUNTIME_DIR=" + (home / "run").string());
        env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
        env.push_back("XDG_DATA_HOME=" + (home / "data").string());
        env.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
        env.push_back("MESA_SHADER_CACHE_DIR=" + (home / "cache" / "mesa").string());
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return -1.0;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        const int devNull = open("/dev/null", O_WRONLY);
        posix_spawn_file_actions_adddup2(&actions, devNull, STDERR_FILENO);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);

        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        close(devNull);
        double ms = -1.0;
        if (spawned == 0) {
            // A program that never says it presented (one stuck on an error screen nobody can
            // close) is ended once the deadline passes.
            const auto deadline = start + std::chrono::seconds(RunSeconds);
            std::string output;
            char buffer[256];
            for (;;) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                pollfd ready{pipeFds[0], POLLIN, 0};
                if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0)
                    break;
                const ssize_t n = read(pipeFds[0], buffer, sizeof(buffer));
                if (n <= 0)
                    break;
                output.append(buffer, static_cast<size_t>(n));
                if (output.find(Marker) != std::string::npos) {
                    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                             .count();
                    break;
                }
            }
            int status = 0;
            if (ms < 0.0)
                kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        close(pipeFds[0]);
        return ms;
    }

    fs::path root;
    bool ready = false;
    // The subject that alternates with the program; no program when there is none.
    struct Subject
    {
        std::string program;
        std::vector<std::string> arguments;
        const char* counter = nullptr;
    } second;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_StartupToFirstPresent(benchmark::State& state)
{
    const bool warm = state.range(0) == 1;
    StartupFolder folder;
    if (!folder.ready) {
        state.SkipWithError("the program or its data could not be laid out");
        return;
    }
    std::vector<double> times;
    std::vector<double> secondTimes;
    fs::path home;
    fs::path secondHome;
    if (warm) {
        home = folder.freshHome("warm");
        folder.run(home); // leaves the profile and the shader cache
        if (!folder.second.program.empty()) {
            secondHome = folder.freshHome("warm-second");
            folder.runSecond(secondHome);
        }
    }
    for (auto _ : state) {
        times.clear();
        secondTimes.clear();
        for (int i = 0; i < Runs; ++i) {
            if (!folder.second.program.empty())
                secondTimes.push_back(folder.runSecond(warm ? secondHome : folder.freshHome("cold")));
            const double ms = folder.run(warm ? home : folder.freshHome("cold"));
            if (ms < 0.0) {
                state.SkipWithError("the program ended without presenting a frame");
                return;
            }
            times.push_back(ms);
        }
    }
    state.counters["median_ms"] = median(times);
    state.counters["goal_max_ms"] = warm ? WarmGoalMs : ColdGoalMs;
    // A second subject that failed a run has no median to show.
    if (!secondTimes.empty() && *std::min_element(secondTimes.begin(), secondTimes.end()) >= 0.0)
        state.counters[folder.second.counter] = median(secondTimes);
    state.SetLabel(warm ? "warm profile and shader cache" : "fresh profile, empty shader cache");
}
BENCHMARK(BM_StartupToFirstPresent)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
