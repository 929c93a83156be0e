// The single-instance guard over flock and a UNIX socket.
#include "platform/SingleInstance.h"

#include "core/ContentDigest.h"
#include "core/DebugLog.h"
#include "core/FileNames.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>

namespace Ovra {

namespace {

utf8string g_runtimeOverride;

// A command line longer than this is cut: it is a hint for the running game, not a channel.
constexpr std::size_t kMaxCommandLine = 64 * 1024;

// A socket's address. A path holds 107 bytes at most, which a runtime folder deep in a long TMPDIR
// passes: such a socket is named through its folder's descriptor, held while the address is.
class SocketAddress
{
public:
    SocketAddress() = default;
    SocketAddress(const SocketAddress&) = delete;
    SocketAddress& operator=(const SocketAddress&) = delete;
    ~SocketAddress()
    {
        if (m_folderFd >= 0)
            close(m_folderFd);
    }

    bool make(const std::string& path)
    {
        std::memset(&m_address, 0, sizeof m_address);
        m_address.sun_family = AF_UNIX;
        std::string name = path;
        const std::size_t slash = path.rfind('/');
        if (name.size() >= sizeof m_address.sun_path && slash != std::string::npos && slash > 0) {
            m_folderFd = open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (m_folderFd < 0)
                return false;
            name = "/proc/self/fd/" + std::to_string(m_folderFd) + path.substr(slash);
        }
        if (name.size() >= sizeof m_address.sun_path)
            return false;
        std::memcpy(m_address.sun_path, name.c_str(), name.size() + 1);
        return true;
    }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&m_address); }

private:
    sockaddr_un m_address{};
    int m_folderFd = -1;
};

// Only a process of the same user may hand over a command line, or receive one.
bool peerIsSameUser(int fd)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == getuid();
}

using Handover = SingleInstanceGuard::Handover;

// Ends a peer's connection at once: the answering thread may be waiting on it, which keeps the
// socket open past its close until that wait ends, so it is shut down first.
void closePeer(int fd)
{
    shutdown(fd, SHUT_RDWR);
    close(fd);
}

// The byte a running instance answers a complete command line with.
constexpr char kTaken = 'T';

std::function<void()> g_whileAwaitingAnswer;

// Waits for the running instance to say it took the line; false when it has not said so after
// AnswerWaitMs by the clock.
bool awaitAnswer(int fd, iClock& clock)
{
    const uint64_t start = clock.now();
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 50) > 0) {
            char answer = 0;
            const ssize_t n = recv(fd, &answer, 1, MSG_DONTWAIT);
            if (n == 1)
                return answer == kTaken;
            if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
                return false;
        }
        if (g_whileAwaitingAnswer)
            g_whileAwaitingAnswer();
        if (clock.now() - start >= SingleInstanceGuard::AnswerWaitMs)
            return false;
    }
}

// Hands the command line to the instance listening at the socket. Never waits long: a listener
// whose queue is full times the connection out, like a silent one.
Handover sendCommandLine(const std::string& socketPath, const utf8string& commandLine, iClock& clock)
{
    SocketAddress address;
    if (socketPath.empty() || !address.make(socketPath))
        return Handover::Unreached;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Handover::Unreached;
    timeval timeout{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    Handover result = Handover::Unreached;
    if (connect(fd, address.get(), sizeof(sockaddr_un)) == 0) {
        result = peerIsSameUser(fd) ? Handover::Delivered : Handover::Foreign;
        const std::string& bytes = commandLine.bytes();
        std::size_t sent = 0;
        const std::size_t total = result == Handover::Delivered ? std::min(bytes.size(), kMaxCommandLine) : 0;
        while (sent < total) {
            const ssize_t n = send(fd, bytes.data() + sent, total - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                result = Handover::Unreached;
                break;
            }
            sent += static_cast<std::size_t>(n);
        }
        // The line ends where this side stops sending; a running instance answers once it has it.
        if (result == Handover::Delivered && (shutdown(fd, SHUT_WR) != 0 || !awaitAnswer(fd, clock)))
            result = Handover::Unanswered;
    }
    close(fd);
    return result;
}

// A folder only this user can change: owned by the user, writable by nobody else. Anyone who
// can write to the folder can hold the lock or put a socket of theirs in its place.
bool isPrivateFolder(const char* folder, bool followLink)
{
    struct stat info
    {};
    const int result = followLink ? stat(folder, &info) : lstat(folder, &info);
    return result == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The scope as a short, stable part of a file name (64-bit FNV-1a in hexadecimal).
std::string scopeTag(const utf8string& scope)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx",
                  static_cast<unsigned long long>(contentDigest(scope.bytes())));
    return text;
}

// The lock file, opened only when a regular file stands at its name: never through a link, nor a
// FIFO or a device put there, which could block the start or take the process id somewhere
// else. -1 with why set to the cause otherwise.
int openLockFile(int folderFd, const std::string& name, int flags, utf8string& why)
{
    const int fd =
        openat(folderFd, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = utf8string(std::strerror(errno));
        return -1;
    }
    struct stat info
    {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = "not a regular file";
        close(fd);
        return -1;
    }
    return fd;
}

// The process id the holder wrote into the lock file; 0 when it holds none (or the file is gone
// or is no regular file).
int readProcessId(int folderFd, const std::string& name)
{
    utf8string why;
    const int fd = openLockFile(folderFd, name, O_RDONLY, why);
    if (fd < 0)
        return 0;
    char text[24] = {};
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    close(fd);
    if (n <= 0)
        return 0;
    const long id = std::strtol(text, nullptr, 10);
    return id > 0 && id <= 0x7FFFFFFF ? static_cast<int>(id) : 0;
}

void writeProcessId(int fd, const utf8string& path)
{
    const std::string text = std::to_string(getpid()) + "\n";
    bool ok = ftruncate(fd, 0) == 0;
    // A short write is followed by one that says why it stopped (no space, the size limit).
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        ok = n > 0;
        if (n == 0)
            errno = EIO;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    if (!ok)
        debugLog("SingleInstance", "cannot write the process id into the lock file " + path + ": " +
                                       utf8string(std::strerror(errno)));
}

} // namespace

SingleInstanceGuard::~SingleInstanceGuard()
{
    release();
}

void SingleInstanceGuard::setRuntimeFolderOverride(const utf8string& folder)
{
    g_runtimeOverride = folder;
}

utf8string SingleInstanceGuard::runtimeFolder()
{
    if (!g_runtimeOverride.empty())
        return g_runtimeOverride;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        if (isPrivateFolder(runtime, true))
            return runtime;
        debugLog("SingleInstance", "XDG_RUNTIME_DIR " + utf8string(runtime) +
                                       " is not private to this user: a private folder is used instead");
    }
    // A folder of our own: private to the user, and refused when someone else owns it.
    const std::string folder = "/tmp/ovra-" + std::to_string(getuid());
    mkdir(folder.c_str(), 0700);
    if (!isPrivateFolder(folder.c_str(), false))
        return utf8string();
    return utf8string(folder);
}

bool SingleInstanceGuard::checkOtherInstance(const utf8string& gameId, const utf8string& commandLine,
                                             const utf8string& savesFolder)
{
    release();
    m_otherProcessId = 0;
    m_handover = Handover::Unreached;
    m_lockPath.clear();
    m_socketPath.clear();
    m_guardFailure.clear();
    // The id names files: made safe so it cannot climb out of the folder.
    const std::string name = makeSafeFileName(gameId.empty() ? utf8string("Untitled") : gameId).bytes();
    const utf8string runtime = runtimeFolder();
    if (!runtime.empty())
        m_socketPath =
            utf8string(runtime.bytes() + "/" + name +
                       (savesFolder.empty() ? std::string() : "-" + scopeTag(savesFolder)) + ".sock");
    const bool guardsSaves = !savesFolder.empty();
    const std::string lockFolder = guardsSaves ? savesFolder.bytes() : runtime.bytes();
    if (lockFolder.empty())
        return false; // nowhere to keep a guard, and no saves to keep: run unguarded
    const std::string lockName = name + ".lock";
    m_lockPath = utf8string(lockFolder + "/" + lockName);

    // The saves' guard is held on the folder itself: deleting or replacing the lock file cannot
    // free it, and it needs no right to write there. A runtime folder is shared by every game
    // id, so there the lock file alone carries the guard.
    m_folderFd = open(lockFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd < 0)
        return failGuard(guardsSaves, "cannot open " + utf8string(lockFolder), errno);
    bool locked = false;
    if (guardsSaves) {
        if (flock(m_folderFd, LOCK_EX | LOCK_NB) == 0)
            locked = true;
        else if (errno == EWOULDBLOCK)
            return meetRunningInstance(lockName, commandLine, guardsSaves);
        else // a file system that locks no folders (NFS): the lock file has to carry it
            debugLog("SingleInstance", "cannot lock the folder " + utf8string(lockFolder) + ": " +
                                           utf8string(std::strerror(errno)) +
                                           "; the lock file is locked instead");
    }
    // The lock file tells a second start the holder's process id, and is locked too, for a
    // holder that could lock only the file.
    utf8string why;
    m_lockFd = openLockFile(m_folderFd, lockName, O_RDWR | O_CREAT, why);
    if (m_lockFd < 0) {
        if (!locked)
            return failGuard(guardsSaves, "cannot open the lock file " + m_lockPath, 0, why);
        debugLog("SingleInstance", "cannot open the lock file " + m_lockPath + ": " + why +
                                       "; the guard on its folder holds without it");
    } else if (flock(m_lockFd, LOCK_EX | LOCK_NB) == 0) {
        locked = true;
    } else if (errno == EWOULDBLOCK) {
        return meetRunningInstance(lockName, commandLine, guardsSaves);
    } else if (!locked) {
        return failGuard(guardsSaves, "cannot lock " + m_lockPath, errno);
    }
    m_holdsGuard = true;
    // Tells a second start which process it met.
    if (m_lockFd >= 0)
        writeProcessId(m_lockFd, m_lockPath);

    // First instance: listen for later starts. A socket left by a crashed run is stale, since
    // the lock was free; the socket's name holds the saves folder's tag, so only this lock's
    // holder binds it.
    SocketAddress address;
    if (m_socketPath.empty() || !address.make(m_socketPath.bytes()))
        return false;
    unlink(m_socketPath.c_str());
    m_listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listenFd >= 0 && (bind(m_listenFd, address.get(), sizeof(sockaddr_un)) != 0 ||
                            listen(m_listenFd, 4) != 0)) {
        close(m_listenFd);
        m_listenFd = -1;
    }
    if (m_listenFd >= 0) {
        chmod(m_socketPath.c_str(), 0600);
        struct stat bound
        {};
        if (stat(m_socketPath.c_str(), &bound) == 0) {
            m_socketDevice = bound.st_dev;
            m_socketInode = bound.st_ino;
        }
        startAnswering();
    }
    return false;
}

bool SingleInstanceGuard::meetRunningInstance(const std::string& lockName, const utf8string& commandLine,
                                              bool guardsSaves)
{
    m_otherProcessId = readProcessId(m_folderFd, lockName);
    release();
    m_handover = sendCommandLine(m_socketPath.bytes(), commandLine, *m_clock);
    // In a runtime folder another user may hold a lock of the same name: not an instance of
    // ours, so this start runs, unguarded, and tells it nothing. A lock in the saves folder
    // is held by whoever writes those saves, whoever listens at the socket.
    if (m_handover == Handover::Foreign && !guardsSaves) {
        debugLog("SingleInstance", "the lock " + m_lockPath + " is held by another user's process: ignored");
        m_otherProcessId = 0;
        return false;
    }
    return true;
}

bool SingleInstanceGuard::failGuard(bool guardsSaves, const utf8string& what, int error,
                                    const utf8string& why)
{
    release();
    const utf8string cause = error != 0 ? utf8string(std::strerror(error)) : why;
    // Without saves there is nothing two copies could write over: the start runs unguarded.
    if (guardsSaves)
        m_guardFailure = what + ": " + cause;
    else
        debugLog("SingleInstance", what + ": " + cause + "; this start runs unguarded");
    return false;
}

void SingleInstanceGuard::poll(const std::function<void(const utf8string& commandLine)>& receive)
{
    if (m_listenFd < 0)
        return;
    std::vector<std::string> complete;
    bool dropped = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        answerPeers();
        dropped = dropSilentPeers();
        if (receive) {
            complete = std::move(m_heldLines);
            m_heldLines.clear();
        }
    }
    // A peer gone from the list is no longer the answering thread's to wait on.
    if (dropped)
        wakeAnswering();
    // Handed on last: receive may do anything, even release the guard.
    for (const std::string& line : complete)
        receive(utf8string(line));
}

std::size_t SingleInstanceGuard::getPeerCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_peers.size();
}

bool SingleInstanceGuard::answerPeers()
{
    const bool accepting = acceptPeers();
    for (std::size_t i = 0; i < m_peers.size();) {
        const std::size_t before = m_heldLines.size();
        if (readPeer(m_peers[i])) {
            // The second start waits to hear that its line was taken.
            if (m_heldLines.size() > before)
                send(m_peers[i].fd, &kTaken, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            closePeer(m_peers[i].fd);
            m_peers.erase(m_peers.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    return accepting;
}

bool SingleInstanceGuard::dropSilentPeers()
{
    const uint64_t now = m_clock->now();
    bool dropped = false;
    for (std::size_t i = 0; i < m_peers.size();) {
        Peer& peer = m_peers[i];
        if (peer.heard) {
            peer.heard = false;
            peer.lastHeard = now;
        } else if (now - peer.lastHeard >= PeerSilenceMs) {
            closePeer(peer.fd);
            m_peers.erase(m_peers.begin() + static_cast<std::ptrdiff_t>(i));
            dropped = true;
            continue;
        }
        ++i;
    }
    return dropped;
}

bool SingleInstanceGuard::acceptPeers()
{
    while (m_peers.size() < MaxPeers) {
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED;
        if (!peerIsSameUser(fd)) {
            close(fd);
            continue;
        }
        // Its silence is timed from the next poll on.
        m_peers.push_back({fd, std::string(), 0, true});
    }
    return true;
}

bool SingleInstanceGuard::readPeer(Peer& peer)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = recv(peer.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            peer.heard = true;
            peer.bytes.append(buffer, static_cast<std::size_t>(n));
            if (peer.bytes.size() >= kMaxCommandLine) {
                peer.bytes.resize(kMaxCommandLine);
                m_heldLines.push_back(std::move(peer.bytes));
                return true;
            }
            continue;
        }
        if (n == 0) {
            // The sender writes the whole line and closes.
            m_heldLines.push_back(std::move(peer.bytes));
            return true;
        }
        if (errno == EINTR)
            continue;
        return errno != EAGAIN && errno != EWOULDBLOCK;
    }
}

void SingleInstanceGuard::startAnswering()
{
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0) {
        debugLog("SingleInstance", "cannot make the answering thread's wake-up (" +
                                       utf8string(std::strerror(errno)) +
                                       "): second starts are answered between frames only");
        return;
    }
    m_stopAnswering = false;
    // The thread takes none of the signals meant for the game (a quit, a child's end): those
    // reach the threads that were there before, as without it. A fault is its own.
    sigset_t blocked;
    sigset_t previous;
    sigfillset(&blocked);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
        sigdelset(&blocked, fault);
    pthread_sigmask(SIG_SETMASK, &blocked, &previous);
    try {
        m_answering = std::thread([this] { answerWhileHeld(); });
    } catch (const std::system_error& error) {
        debugLog("SingleInstance", "cannot start the answering thread (" + utf8string(error.what()) +
                                       "): second starts are answered between frames only");
        close(m_wakeFd);
        m_wakeFd = -1;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void SingleInstanceGuard::answerWhileHeld()
{
    std::vector<pollfd> watched;
    // False after a connection could not be taken (out of descriptors): the queue is looked at
    // again a little later, not at once, for ever.
    bool accepting = true;
    for (;;) {
        watched.clear();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopAnswering)
                return;
            watched.push_back({m_wakeFd, POLLIN, 0});
            // A full table of peers leaves the next second starts in the socket's queue.
            if (accepting && m_peers.size() < MaxPeers)
                watched.push_back({m_listenFd, POLLIN, 0});
            for (const Peer& peer : m_peers)
                watched.push_back({peer.fd, POLLIN, 0});
        }
        // Every change worth a look (a connection, bytes, a peer dropped, the end) wakes it.
        if (::poll(watched.data(), watched.size(), accepting ? -1 : 100) < 0 && errno != EINTR)
            return;
        if ((watched[0].revents & POLLIN) != 0) {
            uint64_t wakes = 0;
            [[maybe_unused]] const ssize_t cleared = read(m_wakeFd, &wakes, sizeof wakes);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopAnswering)
            return;
        accepting = answerPeers();
    }
}

void SingleInstanceGuard::wakeAnswering()
{
    if (m_wakeFd < 0)
        return;
    const uint64_t one = 1;
    // Fails only with the counter full, when a wake-up is waiting already.
    [[maybe_unused]] const ssize_t written = write(m_wakeFd, &one, sizeof one);
}

void SingleInstanceGuard::stopAnswering()
{
    if (m_answering.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopAnswering = true;
        }
        wakeAnswering();
        m_answering.join();
    }
    if (m_wakeFd >= 0) {
        close(m_wakeFd);
        m_wakeFd = -1;
    }
}

void SingleInstanceGuard::setWhileAwaitingAnswer(std::function<void()> task)
{
    g_whileAwaitingAnswer = std::move(task);
}

void SingleInstanceGuard::release()
{
    stopAnswering();
    for (const Peer& peer : m_peers)
        close(peer.fd);
    m_peers.clear();
    m_heldLines.clear();
    if (m_listenFd >= 0) {
        close(m_listenFd);
        m_listenFd = -1;
        // Only our own socket goes: when the saves folder was moved away while this copy ran,
        // another copy may hold a new folder at its path, and listen at the same name.
        struct stat bound
        {};
        if (stat(m_socketPath.c_str(), &bound) == 0 && bound.st_dev == m_socketDevice &&
            bound.st_ino == m_socketInode)
            unlink(m_socketPath.c_str());
    }
    if (m_lockFd >= 0) {
        // The file stays (an earlier version locks the file alone, and removing it could let
        // two of those lock two files of one name); only the process id goes, which no longer
        // runs the game.
        if (m_holdsGuard && ftruncate(m_lockFd, 0) != 0)
            debugLog("SingleInstance", "cannot clear the process id from the lock file " + m_lockPath + ": " +
                                           utf8string(std::strerror(errno)));
        close(m_lockFd); // drops its flock
        m_lockFd = -1;
    }
    if (m_folderFd >= 0) {
        close(m_folderFd); // drops the guard
        m_folderFd = -1;
    }
    m_holdsGuard = false;
}

utf8string getProcessCommandLine()
{
    FILE* file = std::fopen("/proc/self/cmdline", "rb");
    if (!file)
        return utf8string();
    std::string bytes;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() < kMaxCommandLine)
        bytes.append(buffer, n);
    std::fclose(file);
    while (!bytes.empty() && bytes.back() == '\0')
        bytes.pop_back();
    for (char& c : bytes)
        if (c == '\0')
            c = ' ';
    return utf8string(bytes);
}

} // namespace Ovra
