// Runs a piece of work in a forked child and reports how it ended and the most resident memory
// it took, so a test can hold a hostile input to a memory bound and survive a crash it causes.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>

namespace Ovra::testing {

struct ChildOutcome
{
    bool finished = false; // exited normally, with the work's answer written back
    bool answer = false;   // what the work returned
    int signal = 0;        // the signal that ended the child, if one did
    long peakGrowthKb = 0; // peak resident size above the size at the start, by getrusage

    std::string describe() const
    {
        if (signal != 0)
            return "the child died of signal " + std::to_string(signal);
        return finished ? "answer " + std::to_string(answer) + ", peak growth " +
                              std::to_string(peakGrowthKb) + " KiB"
                        : std::string("the child ended without an answer");
    }
};

// The child starts with a fresh peak: the kernel's high-water mark is reset to the present
// resident size (its own signal record holds no earlier peak, unlike this process's).
inline ChildOutcome runMeasuredChild(const std::function<bool()>& work)
{
    ChildOutcome outcome;
    int channel[2];
    if (::pipe(channel) != 0)
        return outcome;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const int reset = ::open("/proc/self/clear_refs", O_WRONLY);
        const bool wasReset = reset >= 0 && ::write(reset, "5", 1) == 1;
        if (reset >= 0)
            ::close(reset);
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        const long start = usage.ru_maxrss;
        const bool answer = work();
        ::getrusage(RUSAGE_SELF, &usage);
        // Without the reset the inherited peak hides the child's own: report it as unbounded.
        const int64_t report[2] = {answer ? 1 : 0, wasReset ? usage.ru_maxrss - start : INT64_MAX};
        const bool written =
            ::write(channel[1], report, sizeof report) == static_cast<ssize_t>(sizeof report);
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    int64_t report[2] = {0, 0};
    const bool read =
        child > 0 && ::read(channel[0], report, sizeof report) == static_cast<ssize_t>(sizeof report);
    ::close(channel[0]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    if (child > 0 && WIFSIGNALED(status))
        outcome.signal = WTERMSIG(status);
    outcome.finished = read && child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    outcome.answer = report[0] != 0;
    outcome.peakGrowthKb = static_cast<long>(report[1]);
    return outcome;
}

} // namespace Ovra::testing
