// A case's work in a forked child that the parent ends at a bound of the case's own: a child held
// in a call no thread of its own can end (Xlib waiting for an event that never comes) fails the
// case with its own line instead of sitting until CTest's timeout. What the child wrote to its
// standard error comes back with its end.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace Ovra::testing {

struct BoundedChildEnd
{
    int boundSeconds = 0;
    bool inTime = false; // the child ended before the bound; else the parent killed it there
    int status = 0;      // its wait status, when it ended in time
    std::string said;    // what it wrote to its standard error

    bool passed() const { return inTime && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
    std::string describe() const
    {
        std::string how;
        if (!inTime)
            how = "the child still ran " + std::to_string(boundSeconds) + " s after it began and was killed";
        else if (WIFSIGNALED(status))
            how = "the child died of signal " + std::to_string(WTERMSIG(status));
        else
            how = "the child ended with status " + std::to_string(WEXITSTATUS(status));
        return said.empty() ? how + ", saying nothing" : how + ", saying:\n" + said;
    }
};

// Runs body in a forked child, which ends with status 0 once body returns (body may end it sooner
// with std::_Exit and a status of its own); a child still running boundSeconds after the fork is
// killed. The child reports through its status and its standard error, never through gtest's
// assertions, which stay in the child.
inline BoundedChildEnd runChildWithin(int boundSeconds, const std::function<void()>& body)
{
    BoundedChildEnd end;
    end.boundSeconds = boundSeconds;
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        end.said = "no pipe for the child's words";
        return end;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        ::dup2(channel[1], STDERR_FILENO);
        body();
        std::fflush(stderr);
        std::_Exit(0);
    }
    ::close(channel[1]);
    if (child < 0) {
        ::close(channel[0]);
        end.said = "the child could not be forked";
        return end;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(boundSeconds);
    // Reads what the child wrote, waiting at most ms for it; whether anything was read.
    const auto readSaid = [&](int ms) {
        pollfd readable{channel[0], POLLIN, 0};
        if (::poll(&readable, 1, ms) != 1)
            return false;
        char bytes[512];
        const ssize_t n = ::read(channel[0], bytes, sizeof bytes);
        if (n > 0)
            end.said.append(bytes, static_cast<std::size_t>(n));
        return n > 0;
    };
    for (;;) {
        if (::waitpid(child, &end.status, WNOHANG) == child) {
            end.inTime = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        if (!readSaid(20))
            ::usleep(1000);
    }
    // The rest of its words; a process it left behind may hold the pipe, so no waiting for more.
    while (readSaid(0)) {
    }
    ::close(channel[0]);
    return end;
}

} // namespace Ovra::testing
