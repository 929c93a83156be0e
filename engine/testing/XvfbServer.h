// An X server of a test's own: Xvfb on a display number it picks itself (-displayfd), for the
// cases the offscreen driver cannot show (no window manager, a server that goes away).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace Ovra::testing {

// The program's path found through PATH; empty when it is not there.
inline std::string findInPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// Ended with the object, unless killed before.
class XvfbServer
{
public:
    XvfbServer() = default;
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    ~XvfbServer() { kill(SIGTERM); }

    bool start(const std::string& binary, const char* screen, std::string& error)
    {
        int channel[2];
        if (::pipe(channel) != 0) {
            error = "no pipe";
            return false;
        }
        const std::string fd = std::to_string(channel[1]);
        // -noreset: a server resets as its last client goes, and refuses connections while it
        // does; SDL's start connects, disconnects and connects again, and a loaded machine's reset
        // is slow enough to be met there ("no window").
        std::vector<std::string> args = {binary, "-displayfd", fd,    "-screen", "0",
                                         screen, "-nolisten",  "tcp", "-noreset"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, channel[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawn(&m_pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(channel[1]);
        if (spawned != 0) {
            m_pid = 0;
            ::close(channel[0]);
            error = "Xvfb did not start: " + std::string(std::strerror(spawned));
            return false;
        }
        // The number arrives once the server listens; a server that cannot start closes the pipe.
        // At a load near 100 the server took more than 20 s to listen now and then (it compiles
        // its keymap as it starts): it has a minute.
        std::string number;
        pollfd p{channel[0], POLLIN, 0};
        char c = 0;
        while (::poll(&p, 1, 60000) == 1 && ::read(channel[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(channel[0]);
        if (number.empty()) {
            error = "Xvfb gave no display number within 60 s";
            return false;
        }
        display = ":" + number;
        return true;
    }

    // Ends the server with the signal and waits for it; SIGKILL takes it away as a crash would.
    void kill(int signal)
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, signal);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }

    std::string display;

private:
    pid_t m_pid = 0;
};

} // namespace Ovra::testing
