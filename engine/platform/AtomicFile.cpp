// The atomic file writer: a private temporary file beside the target, synced and renamed over it.
#include "platform/AtomicFile.h"

#include "core/DebugLog.h"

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
std::string temporaryName(const std::string& path)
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
    return path + std::string(kTemporaryInfix) + digits;
}

// The new file, created so that nothing standing at its name (a link, a leftover, someone
// else's file) is opened; -1 when no name could be had.
int createTemporary(const std::string& path, std::string& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporaryName(path);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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

// A rename is durable once the folder that holds the name is synced too. The new file is in
// place by then, so a folder that cannot be synced is no failure of the write.
void syncFolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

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
    std::string temporary;
    const int fd = createTemporary(target, temporary);
    if (!check(fd >= 0))
        return fail(EIO);
    bool ok = check(writeAll(fd, bytes));
    // Only a complete file may be seen by more than its owner; the sync then keeps the mode too.
    if (ok && mode != 0600)
        ok = check(::fchmod(fd, static_cast<mode_t>(mode)) == 0);
    ok = ok && check(::fsync(fd) == 0);
    ok = check(::close(fd) == 0) && ok;
    if (ok && writeHook()) {
        ok = writeHook()(path, utf8string(temporary));
        if (!ok && failure == 0)
            failure = ECANCELED;
    }
    ok = ok && check(std::rename(temporary.c_str(), target.c_str()) == 0);
    if (!ok) {
        ::unlink(temporary.c_str());
        return fail(EIO);
    }
    syncFolderOf(target);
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

std::vector<utf8string> removeAtomicWriteLeftovers(const utf8string& folder)
{
    std::vector<utf8string> removed;
    // The entries are looked at and removed relative to the folder opened once, never through
    // a link standing in the folder.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return removed;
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
    ::close(folderFd);
    return removed;
}

namespace {

// The folders swept in the live scope; none outside one.
struct SweepState
{
    bool active = false;
    std::set<std::string> swept;
};

SweepState& sweepState()
{
    static SweepState state;
    return state;
}

} // namespace

AtomicWriteSweepScope::AtomicWriteSweepScope()
{
    sweepState().active = true;
    sweepState().swept.clear();
}

AtomicWriteSweepScope::~AtomicWriteSweepScope()
{
    sweepState().active = false;
    sweepState().swept.clear();
}

void sweepAtomicWriteFolder(const utf8string& folder)
{
    SweepState& state = sweepState();
    if (!state.active || folder.empty() || !state.swept.insert(folder.bytes()).second)
        return;
    for (const utf8string& name : removeAtomicWriteLeftovers(folder))
        debugLog("Files", "removed " + name + ", left in " + folder + " by a write cut short");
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
