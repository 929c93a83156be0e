// Instructions a piece of benchmark work takes: the processor's own counter where the kernel
// grants it (perf_event_open), otherwise the program runs itself again under callgrind, which
// counts that work alone. Instruction counts do not depend on what else the machine is doing.
// Include in one file of a benchmark program, whose main is countedBenchmarkMain (or calls
// runCountedWorkIfAsked first).
#pragma once

#include <benchmark/benchmark.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>

namespace Ovra::Bench {

// Builds what the work needs (warming it up as it likes) and returns the work itself.
using PrepareWork = std::function<std::function<void()>()>;

inline std::map<std::string, PrepareWork>& countedWorks()
{
    static std::map<std::string, PrepareWork> works;
    return works;
}

inline void addCountedWork(const std::string& name, PrepareWork prepare)
{
    countedWorks()[name] = std::move(prepare);
}

// The one place callgrind collects in (--toggle-collect names it).
[[gnu::noinline]] inline void countedRegion(const std::function<void()>& work)
{
    work();
    asm volatile("" ::: "memory");
}

// In the copy started under callgrind: runs the asked work and ends the program.
inline void runCountedWorkIfAsked()
{
    const char* name = std::getenv("OVRA_COUNTED_WORK");
    if (!name)
        return;
    auto it = countedWorks().find(name);
    if (it == countedWorks().end())
        std::_Exit(3);
    const std::function<void()> work = it->second();
    countedRegion(work);
    std::fflush(nullptr);
    std::_Exit(0);
}

// The main of a benchmark program with counted work: the counted run when asked, else the
// benchmarks.
inline int countedBenchmarkMain(int argc, char** argv)
{
    runCountedWorkIfAsked();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

struct InstructionCount
{
    double instructions = -1.0; // negative when nothing could count
    // Of those, the ones in code that belongs to no file (code compiled at run time);
    // negative when the counter cannot tell.
    double unattributed = -1.0;
    const char* counter = "none";
};

namespace Detail {

inline long openInstructionCounter()
{
    perf_event_attr attr;
    std::memset(&attr, 0, sizeof(attr));
    attr.size = sizeof(attr);
    attr.type = PERF_TYPE_HARDWARE;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.disabled = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    return syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0);
}

inline std::string selfPath()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return {};
    path[n] = '\0';
    return path;
}

inline std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The collected instruction total of a callgrind output file; negative when missing.
inline double callgrindTotal(const std::string& file)
{
    std::ifstream in(file);
    std::string line;
    double total = -1.0;
    while (std::getline(in, line)) {
        if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0)
            total = std::strtod(line.c_str() + line.find(':') + 1, nullptr);
    }
    return total;
}

// The self cost of functions in no object ("[???]"), from callgrind's own report.
inline double callgrindUnattributed(const std::string& file)
{
    const std::string command =
        "callgrind_annotate --inclusive=no --threshold=100 " + quoted(file) + " 2>/dev/null";
    FILE* report = popen(command.c_str(), "r");
    if (!report)
        return -1.0;
    double total = 0.0;
    char line[4096];
    while (std::fgets(line, sizeof(line), report)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        if (text.size() < 5 || text.compare(text.size() - 5, 5, "[???]") != 0)
            continue;
        std::string number;
        for (char c : text) {
            if (c >= '0' && c <= '9')
                number += c;
            else if (c != ',' && c != ' ')
                break;
        }
        if (!number.empty())
            total += std::strtod(number.c_str(), nullptr);
    }
    return pclose(report) == 0 ? total : -1.0;
}

} // namespace Detail

// Counts the named work once. environment is put before the command of a callgrind run
// (for example "LP_NUM_THREADS=0", so that a driver's threads work inside the counted call).
inline InstructionCount countInstructions(const std::string& name, const std::string& environment = "")
{
    InstructionCount result;
    auto it = countedWorks().find(name);
    if (it == countedWorks().end())
        return result;

    const long fd = Detail::openInstructionCounter();
    if (fd >= 0) {
        const std::function<void()> work = it->second();
        ioctl(static_cast<int>(fd), PERF_EVENT_IOC_RESET, 0);
        ioctl(static_cast<int>(fd), PERF_EVENT_IOC_ENABLE, 0);
        countedRegion(work);
        ioctl(static_cast<int>(fd), PERF_EVENT_IOC_DISABLE, 0);
        uint64_t count = 0;
        const bool read = ::read(static_cast<int>(fd), &count, sizeof(count)) == sizeof(count);
        close(static_cast<int>(fd));
        if (read) {
            result.instructions = static_cast<double>(count);
            result.counter = "perf";
            return result;
        }
    }

    if (std::system("command -v valgrind >/dev/null 2>&1") != 0)
        return result;
    const std::string out = "/tmp/ovra-counted-" + std::to_string(getpid()) + "-" + name + ".out";
    const std::string command = "OVRA_COUNTED_WORK=" + Detail::quoted(name) + " " + environment +
                                " valgrind --tool=callgrind --collect-atstart=no"
                                " --toggle-collect='Ovra::Bench::countedRegion*' --callgrind-out-file=" +
                                Detail::quoted(out) + " " + Detail::quoted(Detail::selfPath()) +
                                " >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) {
        result.instructions = Detail::callgrindTotal(out);
        if (result.instructions >= 0.0) {
            result.counter = "callgrind";
            result.unattributed = Detail::callgrindUnattributed(out);
        }
    }
    std::remove(out.c_str());
    return result;
}

// Whether the counts came (taken); when they did not, the benchmark is marked as skipped.
inline bool countsTaken(benchmark::State& state, bool taken)
{
    if (!taken)
        state.SkipWithError("no instruction counter (perf events refused and no valgrind)");
    return taken;
}

} // namespace Ovra::Bench
