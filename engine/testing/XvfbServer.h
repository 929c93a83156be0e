// An X server of a test's own: Xvfb on a display number the test holds for as long as the object
// lives, for the cases the offscreen driver cannot show (no window manager, a server that goes
// away).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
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

// An Xvfb started: its process (0 when it did not start), and the display number it wrote once it
// listened, or why there is none.
struct StartedXvfb
{
    pid_t pid = 0;
    std::string number;
    std::string error;
};

// Xvfb with the arguments given, writing its display number to a pipe of its own (-displayfd)
// once it listens; a server that cannot start closes the pipe. At a load near 100 the server took
// more than 20 s to listen now and then (it compiles its keymap as it starts): it has a minute.
inline StartedXvfb startXvfb(const std::string& binary, std::vector<std::string> args)
{
    StartedXvfb started;
    int channel[2];
    if (::pipe(channel) != 0) {
        started.error = "no pipe";
        return started;
    }
    args.insert(args.begin(), {binary, "-displayfd", std::to_string(channel[1])});
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, channel[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&started.pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(channel[1]);
    if (spawned != 0) {
        started.pid = 0;
        ::close(channel[0]);
        started.error = "Xvfb did not start: " + std::string(std::strerror(spawned));
        return started;
    }
    pollfd p{channel[0], POLLIN, 0};
    char c = 0;
    while (::poll(&p, 1, 60000) == 1 && ::read(channel[0], &c, 1) == 1 && c != '\n')
        started.number += c;
    ::close(channel[0]);
    if (started.number.empty())
        started.error = "Xvfb ended or gave no display number within 60 s";
    return started;
}

// Ended with the object, unless killed before.
class XvfbServer
{
public:
    XvfbServer() = default;
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    ~XvfbServer()
    {
        kill(SIGTERM);
        if (m_holder >= 0)
            ::close(m_holder);
    }

    bool start(const std::string& binary, const char* screen, std::string& error)
    {
        std::string held;
        if (!holdDisplayNumber(held)) {
            error = "no display number between :600 and :999 was free";
            return false;
        }
        // -noreset: a server resets as its last client goes, and refuses connections while it
        // does; SDL's start connects, disconnects and connects again, and a loaded machine's reset
        // is slow enough to be met there ("no window"). On the socket file alone: the number's
        // abstract socket is the test's.
        const StartedXvfb started = startXvfb(binary, {":" + held, "-screen", "0", screen, "-nolisten", "tcp",
                                                       "-nolisten", "local", "-noreset"});
        m_pid = started.pid;
        error = started.error;
        if (!error.empty())
            return false;
        display = ":" + started.number;
        return true;
    }

    // Ends the server with the signal and waits for it; answers its wait status. SIGKILL takes it
    // away as a crash would. The server looks at its SIGTERM only once its wait for clients is
    // over: one that came just before the server went into that wait (a busy machine preempts it
    // there) left it waiting with no client, for good, and the test with it. The signal is sent
    // again every half second; a server still there KillWaitSeconds later is killed.
    int kill(int signal)
    {
        if (m_pid <= 0)
            return 0;
        const auto start = std::chrono::steady_clock::now();
        auto sent = start;
        ::kill(m_pid, signal);
        int status = 0;
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            const auto now = std::chrono::steady_clock::now();
            if (now - start >= std::chrono::seconds(KillWaitSeconds)) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                break;
            }
            if (now - sent >= std::chrono::milliseconds(500)) {
                ::kill(m_pid, signal);
                sent = now;
            }
            ::usleep(2000);
        }
        m_pid = 0;
        return status;
    }
    static constexpr int KillWaitSeconds = 10;

    std::string display;

private:
    // Every server listens first on its number's abstract socket and gives up a number whose
    // socket it cannot bind: bound here and never listening, the number is this object's, before
    // its server starts and after it ended. A client still on its way to a server the test ended
    // (a game that lost its display starts its box program) is refused, where the number taken
    // by another test's next server would put its windows on that server: a window there steals
    // the focus of that test's game, and a server held grabbed never answers it.
    bool holdDisplayNumber(std::string& number)
    {
        if (m_holder >= 0)
            ::close(m_holder);
        m_holder = -1;
        for (int each = 600; each < 1000; ++each) {
            const int holder = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (holder < 0)
                return false;
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string name = "/tmp/.X11-unix/X" + std::to_string(each);
            std::memcpy(address.sun_path + 1, name.data(), name.size());
            const socklen_t length =
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            if (::bind(holder, reinterpret_cast<sockaddr*>(&address), length) != 0 || !fileIsFree(name)) {
                ::close(holder);
                continue;
            }
            m_holder = holder;
            number = std::to_string(each);
            return true;
        }
        return false;
    }
    // Whether a server of ours can listen on the number's socket file. A server started with its
    // abstract socket off listens on the file alone (its queue full answers EAGAIN: taken too).
    // One that was killed leaves the file behind: a server removes it before it listens, but not
    // one of another user's in the shared folder, and then gives up; it is removed here, or the
    // number passed over.
    static bool fileIsFree(const std::string& path)
    {
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (probe < 0)
            return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.data(), path.size());
        const bool refused = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
                             (errno == ECONNREFUSED || errno == ENOENT);
        ::close(probe);
        return refused && (::unlink(path.c_str()) == 0 || errno == ENOENT);
    }

    pid_t m_pid = 0;
    int m_holder = -1;
};

} // namespace Ovra::testing
