// Runs the opener of web addresses as a child process and reaps it without waiting.
#include "platform/UrlOpener.h"

#include "core/DebugLog.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Ovra {

namespace {

// The run's end in words for the log.
std::string describeEnd(int status)
{
    if (WIFEXITED(status))
        return "exited with " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "was ended by signal " + std::to_string(WTERMSIG(status));
    return "ended";
}

} // namespace

UrlOpener::~UrlOpener()
{
    // Quietly: this may run as the program ends, after the log is gone.
    for (int child : m_running)
        ::waitpid(child, nullptr, WNOHANG);
}

int UrlOpener::start(const std::string& url)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Nothing of the game's own either: a browser it starts would keep the game's output open
    // long after the game ended, and a reader of that output would never see its end.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The saves' lock and the single-instance socket would otherwise live on in a browser it
    // starts, and a later start of the game would take the browser for a running game.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The game ignores SIGPIPE and SIGXFSZ and its threads block signals; the browser must not.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string program = m_program;
    std::string address = url;
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t child = 0;
    const int error = posix_spawnp(&child, m_program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        debugLog("Open address", utf8string(m_program + " could not be started: " + std::strerror(error)));
        return 0;
    }
    m_running.pushBack(child);
    return child;
}

OvVector<UrlOpenOutcome> UrlOpener::poll()
{
    OvVector<UrlOpenOutcome> ended;
    for (int i = 0; i < m_running.size();) {
        const pid_t child = m_running[i];
        int status = 0;
        const pid_t answer = ::waitpid(child, &status, WNOHANG);
        if (answer == 0 || (answer < 0 && errno == EINTR)) {
            ++i;
            continue;
        }
        m_running.eraseAt(i);
        if (answer < 0) {
            // Reaped by someone else (SIGCHLD ignored): nothing says it failed.
            ended.pushBack({child, true});
            continue;
        }
        const bool opened = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!opened)
            debugLog("Open address", utf8string(m_program + " " + describeEnd(status)));
        ended.pushBack({child, opened});
    }
    return ended;
}

} // namespace Ovra
