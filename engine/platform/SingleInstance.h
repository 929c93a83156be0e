// The single-instance guard: one running copy per game id (and scope, such as the data folder).
// The first start holds a lock file in the runtime folder, with its process id in it, and
// listens on a UNIX socket beside it; a second start finds the lock taken, hands its command
// line over through the socket and ends.
#pragma once

#include "core/utf8string.h"

#include <functional>

namespace Ovra {

class SingleInstanceGuard
{
public:
    SingleInstanceGuard() = default;
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // Answers true when another instance with this game id and scope runs; the command line has
    // then been handed to it. Answers false when this is the first instance, which then holds the
    // guard. Instances of different scopes (two copies of the game in different folders) do not
    // see each other; an empty scope names the guard by the game id alone.
    bool checkOtherInstance(const utf8string& gameId, const utf8string& commandLine,
                            const utf8string& scope = utf8string());

    // The first instance: takes the command lines second starts handed over since the last
    // call and passes each to receive. Never blocks.
    void poll(const std::function<void(const utf8string& commandLine)>& receive);

    bool holdsGuard() const { return m_lockFd >= 0; }
    void release();

    // The lock file of the last check.
    const utf8string& getLockPath() const { return m_lockPath; }
    // The running instance's process id as its lock file gives it, after a check that found
    // one; 0 when the file does not say.
    int getOtherProcessId() const { return m_otherProcessId; }

    // The folder for the lock and the socket: $XDG_RUNTIME_DIR, else a private folder in /tmp.
    static utf8string runtimeFolder();
    // Tests point the guard at a folder of their own.
    static void setRuntimeFolderOverride(const utf8string& folder);

private:
    int m_lockFd = -1;
    int m_listenFd = -1;
    int m_otherProcessId = 0;
    utf8string m_lockPath;
    utf8string m_socketPath;
};

// This process's command line, its arguments joined by blanks.
utf8string getProcessCommandLine();

} // namespace Ovra
