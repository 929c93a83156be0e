// The atomic file writer: a private temporary file beside the target, synced and renamed over it.
#include "platform/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Ovra {

namespace {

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
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".tmp-%012llx",
                  static_cast<unsigned long long>(x & 0xFFFFFFFFFFFFull));
    return path + suffix;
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

utf8string describeWriteError(int error)
{
    return utf8string(std::strerror(error));
}

void setAtomicWriteHook(AtomicWriteHook hook)
{
    writeHook() = std::move(hook);
}

} // namespace Ovra
