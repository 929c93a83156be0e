// The atomic file writer: a private temporary file beside the target, synced and renamed over it.
#include "platform/AtomicFile.h"

#include "core/DebugLog.h"
#include "core/FileNames.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Ovra {

namespace {

// A temporary file's name: the file's name, the infix, then the suffix's hexadecimal digits.
constexpr std::string_view kTemporaryInfix = ".tmp-";
constexpr std::size_t kTemporaryDigits = 12;

AtomicWriteHook& writeHook()
{
    static AtomicWriteHook hook;
    return hook;
}

// A name no other write (in this process or another) is likely to pick. O_EXCL makes a clash
// safe: it only costs another try.
std::string temporaryName(const std::string& name)
{
    static std::atomic<uint64_t> counter{0};
    uint64_t x = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                 (static_cast<uint64_t>(::getpid()) << 40) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    // splitmix64's finaliser spreads the bits, so neighbouring tries differ everywhere.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    static_assert(kTemporaryDigits == 12, "the suffix below has 12 digits");
    char digits[16];
    std::snprintf(digits, sizeof digits, "%012llx", static_cast<unsigned long long>(x & 0xFFFFFFFFFFFFull));
    return name + std::string(kTemporaryInfix) + digits;
}

// The new file, created in the folder so that nothing standing at its name (a link, a
// leftover, someone else's file) is opened; -1 when no name could be had.
int createTemporary(int folderFd, const std::string& name, std::string& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporaryName(name);
        const int fd =
            ::openat(folderFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0)
            errno = EIO; // no progress and no error: nothing more would be taken
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The guarded folder of the live GuardedFolderScope: its path as the writers name it (made
// normal) and a descriptor of its own; none outside a scope.
struct GuardedFolder
{
    std::string path;
    int fd = -1;
    bool toldMoved = false;
    bool toldRemoved = false;
};

GuardedFolder& guardedFolder()
{
    static GuardedFolder folder;
    return folder;
}

// The part of folder below the guarded folder ("" for the folder itself); false when folder is
// not at or below it. A ".." in that part could climb out of the held folder, so such a path
// is left to its name.
bool belowGuardedFolder(const std::string& folder, std::string& rest)
{
    const GuardedFolder& guarded = guardedFolder();
    if (guarded.fd < 0)
        return false;
    const std::string normal = normalizePath(utf8string(folder)).bytes();
    if (normal == guarded.path) {
        rest.clear();
        return true;
    }
    if (normal.size() <= guarded.path.size() || normal.compare(0, guarded.path.size(), guarded.path) != 0 ||
        normal[guarded.path.size()] != '/')
        return false;
    rest = normal.substr(guarded.path.size() + 1);
    const std::string padded = "/" + rest + "/";
    return padded.find("/../") == std::string::npos;
}

// Says once that the guarded folder is no longer at its path: moved (where to, as the system
// knows it) or removed. Writes go on relative to it all the same, and fail in a removed one.
void tellWhereTheGuardedFolderWent()
{
    GuardedFolder& guarded = guardedFolder();
    struct stat held
    {};
    struct stat named
    {};
    if (::fstat(guarded.fd, &held) != 0)
        return;
    if (held.st_nlink == 0) {
        if (!guarded.toldRemoved)
            debugLog("Files", utf8string(guarded.path) +
                                  " was removed while the game ran: nothing more can be saved there, nor "
                                  "anywhere else, by this copy");
        guarded.toldRemoved = true;
        return;
    }
    if (::stat(guarded.path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
        return;
    if (guarded.toldMoved)
        return;
    guarded.toldMoved = true;
    char where[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(guarded.fd);
    const ssize_t length = ::readlink(link.c_str(), where, sizeof where - 1);
    const std::string now = length > 0 ? std::string(where, static_cast<std::size_t>(length)) : "elsewhere";
    debugLog("Files", utf8string(guarded.path) + " was moved to " + utf8string(now) +
                          " while the game ran: this copy goes on saving there, never into what now "
                          "stands at " +
                          utf8string(guarded.path));
}

// The folder below the guarded one, opened relative to it; the last step is never a link when
// noLink is set.
int openBelowGuardedFolder(const std::string& rest, bool noLink)
{
    tellWhereTheGuardedFolderWent();
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (noLink ? O_NOFOLLOW : 0);
    return ::openat(guardedFolder().fd, rest.empty() ? "." : rest.c_str(), flags);
}

std::string folderPartOf(const std::string& path, std::string* name = nullptr)
{
    const std::size_t slash = path.find_last_of('/');
    if (name != nullptr)
        *name = slash == std::string::npos ? path : path.substr(slash + 1);
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

GuardedFolderScope::GuardedFolderScope(const utf8string& path, int folderFd)
{
    GuardedFolder& guarded = guardedFolder();
    if (guarded.fd >= 0)
        ::close(guarded.fd);
    // A descriptor of its own (a new open, not a dup), so that it shares no lock with the guard's.
    guarded = GuardedFolder();
    guarded.fd =
        path.empty() || folderFd < 0 ? -1 : ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    guarded.path = normalizePath(path).bytes();
}

GuardedFolderScope::~GuardedFolderScope()
{
    GuardedFolder& guarded = guardedFolder();
    if (guarded.fd >= 0)
        ::close(guarded.fd);
    guarded = GuardedFolder();
}

int openFolderOfFile(const utf8string& path, std::string& name)
{
    const std::string folder = folderPartOf(path.bytes(), &name);
    std::string rest;
    if (belowGuardedFolder(folder, rest))
        return openBelowGuardedFolder(rest, false);
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool writeFileAtomically(const utf8string& path, std::string_view bytes, unsigned mode, int* error)
{
    // The errno of the first failing step, read right after it: later calls (the cleanup)
    // overwrite errno.
    int failure = 0;
    const auto check = [&failure](bool ok) {
        if (!ok && failure == 0)
            failure = errno != 0 ? errno : EIO;
        return ok;
    };
    const auto fail = [&](int why) {
        if (error != nullptr)
            *error = failure != 0 ? failure : why;
        return false;
    };
    const std::string& target = path.bytes();
    if (target.empty() || target.back() == '/')
        return fail(EINVAL);
    std::string name;
    const int folderFd = openFolderOfFile(path, name);
    if (!check(folderFd >= 0))
        return fail(EIO);
    std::string temporary;
    const int fd = createTemporary(folderFd, name, temporary);
    if (!check(fd >= 0)) {
        ::close(folderFd);
        return fail(EIO);
    }
    bool ok = check(writeAll(fd, bytes));
    // Only a complete file may be seen by more than its owner; the sync then keeps the mode too.
    if (ok && mode != 0600)
        ok = check(::fchmod(fd, static_cast<mode_t>(mode)) == 0);
    ok = ok && check(::fsync(fd) == 0);
    ok = check(::close(fd) == 0) && ok;
    if (ok && writeHook()) {
        ok = writeHook()(path, utf8string(target.substr(0, target.find_last_of('/') + 1) + temporary));
        if (!ok && failure == 0)
            failure = ECANCELED;
    }
    ok = ok && check(::renameat(folderFd, temporary.c_str(), folderFd, name.c_str()) == 0);
    if (!ok) {
        ::unlinkat(folderFd, temporary.c_str(), 0);
        ::close(folderFd);
        return fail(EIO);
    }
    // A rename is durable once the folder that holds the name is synced too. The new file is in
    // place by then, so a folder that cannot be synced is no failure of the write.
    ::fsync(folderFd);
    ::close(folderFd);
    if (error != nullptr)
        *error = 0;
    return true;
}

bool isAtomicWriteTemporaryName(std::string_view name)
{
    const std::size_t tail = kTemporaryInfix.size() + kTemporaryDigits;
    if (name.size() <= tail || name.find('/') != std::string_view::npos)
        return false;
    const std::string_view suffix = name.substr(name.size() - tail);
    if (suffix.substr(0, kTemporaryInfix.size()) != kTemporaryInfix)
        return false;
    for (const char c : suffix.substr(kTemporaryInfix.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

namespace {

// The leftovers in the folder opened as folderFd (which stays open), removed; their names.
// The entries are looked at and removed relative to the folder, never through a link in it.
std::vector<utf8string> removeLeftoversIn(int folderFd)
{
    std::vector<utf8string> removed;
    std::vector<std::string> names;
    const int listFd = ::dup(folderFd);
    if (DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr) {
        while (const dirent* entry = ::readdir(dir))
            if (isAtomicWriteTemporaryName(entry->d_name))
                names.emplace_back(entry->d_name);
        ::closedir(dir);
    } else if (listFd >= 0) {
        ::close(listFd);
    }
    for (const std::string& name : names) {
        struct stat info
        {};
        if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
            ::unlinkat(folderFd, name.c_str(), 0) == 0)
            removed.emplace_back(name);
    }
    return removed;
}

} // namespace

std::vector<utf8string> removeAtomicWriteLeftovers(const utf8string& folder)
{
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return {};
    std::vector<utf8string> removed = removeLeftoversIn(folderFd);
    ::close(folderFd);
    return removed;
}

namespace {

// The folders swept in the live scope, and the locks held on those outside the guarded folder;
// none outside a scope.
struct SweepState
{
    bool active = false;
    std::set<std::string> swept;
    std::vector<int> lockedFolders;
};

SweepState& sweepState()
{
    static SweepState state;
    return state;
}

void endSweepScope()
{
    SweepState& state = sweepState();
    for (const int fd : state.lockedFolders)
        ::close(fd); // drops its lock
    state = SweepState();
}

// The folder opened for its sweep, under a guard of it: the program's own below the guarded
// folder, else a lock of its own, kept while the scope lives. -1 when it is not to be swept.
int openFolderToSweep(const utf8string& folder)
{
    std::string rest;
    if (belowGuardedFolder(folder.bytes(), rest))
        return openBelowGuardedFolder(rest, true);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        // Held by another copy (one with saves of its own may share these settings): its writes
        // in progress have temporary files here too.
        debugLog("Files", folder + " is not swept of leftovers: " +
                              (error == EWOULDBLOCK
                                   ? utf8string("another copy of the game writes there")
                                   : "it cannot be locked (" + utf8string(std::strerror(error)) + ")"));
        ::close(fd);
        errno = error;
        return -1;
    }
    sweepState().lockedFolders.push_back(fd);
    return ::dup(fd);
}

} // namespace

AtomicWriteSweepScope::AtomicWriteSweepScope()
{
    endSweepScope();
    sweepState().active = true;
}

AtomicWriteSweepScope::~AtomicWriteSweepScope()
{
    endSweepScope();
}

void sweepAtomicWriteFolder(const utf8string& folder)
{
    SweepState& state = sweepState();
    if (!state.active || folder.empty() || !state.swept.insert(normalizePath(folder).bytes()).second)
        return;
    const int fd = openFolderToSweep(folder);
    if (fd < 0) {
        // A folder not made yet is named again once it is (before the first write into it), so
        // that its lock is taken before this copy ever writes there.
        if (errno == ENOENT)
            state.swept.erase(normalizePath(folder).bytes());
        return;
    }
    for (const utf8string& name : removeLeftoversIn(fd))
        debugLog("Files", "removed " + name + ", left in " + folder + " by a write cut short");
    ::close(fd);
}

utf8string describeWriteError(int error)
{
    return utf8string(std::strerror(error));
}

void setAtomicWriteHook(AtomicWriteHook hook)
{
    writeHook() = std::move(hook);
}

} // namespace Ovra
