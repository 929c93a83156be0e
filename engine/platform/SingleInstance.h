// The single-instance guard: one running copy per game id and saves folder. The first start
// holds a lock (flock) on the saves folder itself, writes its process id into a lock file there,
// and listens on a UNIX socket in the runtime folder; a second start finds the lock taken, hands
// its command line over through the socket when it can reach it, and ends.
#pragma once

#include "core/Clock.h"
#include "core/utf8string.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Ovra {

class SingleInstanceGuard
{
public:
    SingleInstanceGuard() = default;
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // Answers true when another instance with this game id and saves folder runs: this start
    // must end. The command line has been handed to it when handedOver() says so; a start with
    // another runtime folder (another login session, a sandbox) cannot reach its socket, yet
    // shares its saves all the same. Answers false when this is the first instance, which then
    // holds the guard.
    // The lock is held on the saves folder, so that every copy that can write those saves meets
    // it whatever its environment, and no file removed or put in the lock file's place frees
    // it; the lock file (also locked, for a file system that cannot lock a folder) only tells
    // the holder's process id, and is opened only as a regular file, never through a link. The
    // socket lives in the runtime folder, named by the game id and the saves folder. Copies
    // with saves folders of their own do not see each other.
    // When no guard can be taken over the saves folder (it cannot be opened or locked), the
    // answer is false, no guard is held and getGuardFailure() says why: the caller must not
    // write those saves. Without a saves folder the lock is the lock file in the runtime folder,
    // named by the game id alone, and there a lock whose holder is a process of another user is
    // no instance of ours: the answer is false and it is told nothing; nor is a runtime lock
    // that cannot be taken any failure (there are no saves to keep).
    bool checkOtherInstance(const utf8string& gameId, const utf8string& commandLine,
                            const utf8string& savesFolder = utf8string());
    // What became of the command line after a check that answered true.
    enum class Handover
    {
        // The running instance said it took it.
        Delivered,
        // Nothing listens there: the instance runs with another runtime folder, or without one,
        // or its holder no longer runs the game.
        Unreached,
        // Something listens there but never said it took the line within AnswerWaitMs.
        Unanswered,
        // A process of another user listens there; it got nothing.
        Foreign,
    };
    Handover getHandover() const { return m_handover; }
    bool handedOver() const { return m_handover == Handover::Delivered; }
    static constexpr uint64_t AnswerWaitMs = 3000;
    // Runs between the looks for the running instance's answer: a test whose running instance
    // lives in the same process answers there (and moves its clock on).
    static void setWhileAwaitingAnswer(std::function<void()> task);

    // The first instance: accepts second starts and reads what they have sent so far, then
    // passes each command line that is complete (its sender stopped sending, or it reached the
    // 64 KiB cap) to receive, and tells its sender it was taken. Never blocks: a line may arrive
    // over several calls, and a peer that sends nothing for PeerSilenceMs is dropped unheard.
    // Without a receive the complete lines are taken and kept for the next call that has one
    // (while the game cannot act on them, as under a message box).
    void poll(const std::function<void(const utf8string& commandLine)>& receive);
    static constexpr uint64_t PeerSilenceMs = 1000;
    // Connections read at the same time; later ones wait in the socket's queue.
    static constexpr std::size_t MaxPeers = 8;

    // The clock that times silent peers: the steady clock unless the application's is set.
    void setClock(iClock& clock) { m_clock = &clock; }
    std::size_t getPeerCount() const { return m_peers.size(); }

    bool holdsGuard() const { return m_holdsGuard; }
    // The folder the guard holds (the saves folder, or the runtime folder without one), open while
    // it is held, else -1. Whatever becomes of the folder's path, this is the folder the guard
    // keeps other copies out of: writes go there (GuardedFolderScope of platform/AtomicFile.h).
    int getFolderDescriptor() const { return m_holdsGuard ? m_folderFd : -1; }
    // After a check that answered false and holds no guard over the saves folder: what could
    // not be done and its cause ("cannot open /x/saves: Permission denied"); empty otherwise.
    const utf8string& getGuardFailure() const { return m_guardFailure; }
    void release();

    // The lock file of the last check.
    const utf8string& getLockPath() const { return m_lockPath; }
    // The running instance's process id as its lock file gives it, after a check that found
    // one; 0 when the file does not say.
    int getOtherProcessId() const { return m_otherProcessId; }

    // The folder for the socket (and the lock of a guard without a saves folder): $XDG_RUNTIME_DIR
    // when it is owned by the user and writable by no one else, else a private folder in /tmp
    // (empty when that is not ours).
    static utf8string runtimeFolder();
    // Tests point the guard at a folder of their own.
    static void setRuntimeFolderOverride(const utf8string& folder);

private:
    // A second start being read: its socket, what it sent so far, when it last sent.
    struct Peer
    {
        int fd;
        std::string bytes;
        uint64_t lastHeard;
    };
    void acceptPeers();
    // Reads what the peer has sent; true when it is done with (line complete, silent or failed).
    bool readPeer(Peer& peer, std::vector<std::string>& complete);

    // The end of a check that met a running instance: its process id, the hand-over.
    bool meetRunningInstance(const std::string& lockName, const utf8string& commandLine, bool guardsSaves);
    // The end of a check that could take no guard: why, and no guard held.
    bool failGuard(bool guardsSaves, const utf8string& what, int error, const utf8string& why = utf8string());

    int m_folderFd = -1; // the folder of the lock file; with saves, the guard is its flock
    int m_lockFd = -1;   // the lock file, holding the process id
    bool m_holdsGuard = false;
    utf8string m_guardFailure;
    int m_listenFd = -1;
    // The socket file as bound, so that release removes only that one.
    uint64_t m_socketDevice = 0;
    uint64_t m_socketInode = 0;
    int m_otherProcessId = 0;
    Handover m_handover = Handover::Unreached;
    std::vector<std::string> m_heldLines;
    utf8string m_lockPath;
    utf8string m_socketPath;
    std::vector<Peer> m_peers;
    iClock* m_clock = &steadyClock();
};

// This process's command line, its arguments joined by blanks.
utf8string getProcessCommandLine();

} // namespace Ovra
