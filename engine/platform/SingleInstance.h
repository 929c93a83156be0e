// The single-instance guard: one running copy per game id and saves folder. The first start
// holds a lock (flock) on the saves folder itself, writes its process id into a lock file there,
// and listens on a UNIX socket in the runtime folder, answered by a thread of its own; a second
// start finds the lock taken, hands its command line over through the socket when it can reach
// it, and ends.
#pragma once

#include "core/Clock.h"
#include "core/utf8string.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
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
    // Runs between the looks for the running instance's answer: a test moves its clock on
    // there, or plays a running instance that answers late or wrongly.
    static void setWhileAwaitingAnswer(std::function<void()> task);

    // The first instance: from the moment it holds the guard, a thread of its own accepts second
    // starts, reads what they send and tells each sender its command line was taken as soon as
    // the line is complete (its sender stopped sending, or it reached the 64 KiB cap), whatever
    // the game is doing meanwhile: a start still loading on a slow machine, or a long frame, would
    // otherwise outlast the second start's bounded wait, which then ends unheard. The lines are
    // kept until poll passes them to receive, on the caller's thread. poll also reads what has
    // arrived itself, so that a line complete when it is called is passed on in that call. Never
    // blocks: a line may arrive over several calls, and a peer that sends nothing for
    // PeerSilenceMs by the guard's clock, as poll sees it, is dropped unheard. Without a receive
    // the complete lines are kept for the next call that has one (while the game cannot act on
    // them, as under a message box).
    void poll(const std::function<void(const utf8string& commandLine)>& receive);
    static constexpr uint64_t PeerSilenceMs = 1000;
    // Connections read at the same time; later ones wait in the socket's queue.
    static constexpr std::size_t MaxPeers = 8;

    // The clock that times silent peers: the steady clock unless the application's is set.
    void setClock(iClock& clock) { m_clock = &clock; }
    std::size_t getPeerCount() const;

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
    // A second start being read: its socket, what it sent so far, when it last sent by the
    // guard's clock, and whether it was heard since poll last looked (the answering thread
    // never reads the clock, which may be a test's, moved on by the caller's thread).
    struct Peer
    {
        int fd;
        std::string bytes;
        uint64_t lastHeard;
        bool heard;
    };
    // With m_mutex held: accepts waiting second starts, reads every peer, and answers and keeps
    // each line that is complete. False when a waiting connection could not be taken.
    bool answerPeers();
    bool acceptPeers();
    // Reads what the peer has sent; true when it is done with (line complete or failed).
    bool readPeer(Peer& peer);
    // With m_mutex held: drops the peers silent for PeerSilenceMs; true when it dropped one.
    bool dropSilentPeers();
    // The answering thread: waits for a second start to connect or send, and answers it.
    void startAnswering();
    void answerWhileHeld();
    void stopAnswering();
    void wakeAnswering();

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
    utf8string m_lockPath;
    utf8string m_socketPath;
    iClock* m_clock = &steadyClock();
    // Shared with the answering thread, under m_mutex: the peers and the lines taken.
    mutable std::mutex m_mutex;
    std::vector<Peer> m_peers;
    std::vector<std::string> m_heldLines;
    bool m_stopAnswering = false;
    std::thread m_answering;
    int m_wakeFd = -1; // an eventfd that wakes the answering thread
};

// This process's command line, its arguments joined by blanks.
utf8string getProcessCommandLine();

} // namespace Ovra
