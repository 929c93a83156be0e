// Runs the opener of web addresses as a child process and reaps it without waiting.
#include "platform/UrlOpener.h"

#include "core/DebugLog.h"
#include "platform/ChildProcess.h"

#include <cerrno>
#include <cstring>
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
    // Its standard files too are /dev/null: a browser it starts would keep the game's output
    // open long after the game ended, and a reader of that output would never see its end.
    int error = 0;
    const pid_t child = startChild(m_program, {m_program, url}, ChildFiles{}, false, &error);
    if (child == 0) {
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
