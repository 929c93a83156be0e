// Opening and reading regular files only, over open(O_NONBLOCK) and fstat.
#include "platform/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Ovra {

namespace {

// Turns a path, or a name in an open folder, into a descriptor, a stream or the whole contents.
// The path forms hand AT_FDCWD to the At forms, and both the stream and the reader open through
// openRegularFileAt, so the type check stands in one place. The return value alone tells success;
// the failure pointer is optional and may be null.
void report(FileOpenFailure* failure, FileOpenFailure value)
{
    if (failure != nullptr)
        *failure = value;
}

FileOpenFailure failureOfErrno(int error)
{
    switch (error) {
    // ENOTDIR counts as missing: in plain.txt/x a file stands where a folder is needed, so nothing
    // can exist below it.
    case ENOENT:
    case ENOTDIR:
        return FileOpenFailure::Missing;
    case ENXIO: // a socket, or a device without its driver
    case ENODEV:
    case EISDIR:
        return FileOpenFailure::NotRegular;
    default:
        return FileOpenFailure::Unreadable;
    }
}

} // namespace

const char* describeFileOpenFailure(FileOpenFailure failure)
{
    switch (failure) {
    case FileOpenFailure::None:
        return "read";
    case FileOpenFailure::Missing:
        return "missing";
    case FileOpenFailure::NotRegular:
        return "not a regular file";
    case FileOpenFailure::TooLarge:
        return "larger than such a file can be";
    case FileOpenFailure::Unreadable:
        return "cannot be read";
    }
    // Reached only with a value that is none of the enumerators.
    return "cannot be read";
}

utf8string describeFileOpenFailure(FileOpenFailure failure, int error)
{
    const utf8string text(describeFileOpenFailure(failure));
    // Only Unreadable gains the system's text; the other reasons already say it all.
    if (failure != FileOpenFailure::Unreadable || error == 0)
        return text;
    return text + " (" + utf8string(std::strerror(error)) + ")";
}

int openRegularFile(const utf8string& path, FileOpenFailure* failure)
{
    return openRegularFileAt(AT_FDCWD, path.bytes(), failure);
}

int openRegularFileAt(int folderFd, const std::string& name, FileOpenFailure* failure, bool followLink)
{
    report(failure, FileOpenFailure::None);
    if (name.empty()) {
        report(failure, FileOpenFailure::Missing);
        return -1;
    }
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int fd = ::openat(folderFd, name.c_str(),
                            O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        report(failure, failureOfErrno(errno));
        return -1;
    }
    // Checked on the descriptor itself, so nothing can be swapped in between.
    struct stat info
    {};
    if (::fstat(fd, &info) != 0) {
        // close may change errno, so the cause of the fstat failure is kept across it.
        const int error = errno;
        ::close(fd);
        report(failure, FileOpenFailure::Unreadable);
        errno = error;
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        report(failure, FileOpenFailure::NotRegular);
        // No call failed here, so errno is given a value of its own instead of a leftover one.
        errno = EINVAL;
        return -1;
    }
    // Only the open needed O_NONBLOCK. If the flags cannot be read, the descriptor is still
    // returned, with the flag left on.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

FILE* openRegularFileStream(const utf8string& path, FileOpenFailure* failure)
{
    const int fd = openRegularFile(path, failure);
    if (fd < 0)
        return nullptr;
    // On success the stream owns fd and fclose closes it; on failure fd is still this function's
    // to close.
    FILE* stream = ::fdopen(fd, "rb");
    if (stream == nullptr) {
        ::close(fd);
        report(failure, FileOpenFailure::Unreadable);
    }
    return stream;
}

bool readRegularFile(const utf8string& path, std::size_t maxBytes, std::string& bytes, FileOpenFailure* failure)
{
    return readRegularFileAt(AT_FDCWD, path.bytes(), maxBytes, bytes, failure);
}

bool readRegularFileAt(int folderFd, const std::string& name, std::size_t maxBytes, std::string& bytes,
                       FileOpenFailure* failure, bool followLink)
{
    bytes.clear();
    const int fd = openRegularFileAt(folderFd, name, failure, followLink);
    if (fd < 0)
        return false;
    struct stat info
    {};
    FileOpenFailure result = FileOpenFailure::None;
    // Refuses early, before any read: 1000 bytes against a limit of 999. If fstat fails, the loop
    // below still keeps the limit.
    if (::fstat(fd, &info) == 0 && static_cast<unsigned long long>(info.st_size) > maxBytes)
        result = FileOpenFailure::TooLarge;
    char block[65536];
    int error = 0;
    // Each block is checked before it is appended, so bytes never outgrows maxBytes. With a limit
    // of 100000, a first block of 65536 fits; a second full one would make 131072 and ends as
    // TooLarge.
    while (result == FileOpenFailure::None) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = errno;
            result = FileOpenFailure::Unreadable;
        } else if (got == 0)
            break;
        else if (bytes.size() + static_cast<std::size_t>(got) > maxBytes)
            result = FileOpenFailure::TooLarge;
        else
            bytes.append(block, static_cast<std::size_t>(got));
    }
    ::close(fd);
    report(failure, result);
    // A failure midway leaves no partial contents behind.
    if (result != FileOpenFailure::None)
        bytes.clear();
    if (error != 0)
        errno = error; // the read's cause, not the close's
    return result == FileOpenFailure::None;
}

} // namespace Ovra
