// Opening files that come from outside the program (the user's folders, the archives) without
// trusting what stands at the path: only a regular file is ever read, and opening never waits
// on a FIFO or a device.
#pragma once

#include "core/utf8string.h"

#include <cstddef>
#include <cstdio>
#include <string>

namespace Ovra {

// Why a file could not be had. Missing is the one ordinary case: nothing there.
enum class FileOpenFailure
{
    None,
    Missing,    // no file at the path (or a folder on the way is missing)
    NotRegular, // a folder, FIFO, socket or device stands there (also reached through a link)
    TooLarge,   // larger than the reader's limit
    Unreadable, // it exists but cannot be opened or read (permissions, a link loop, I/O errors)
};

// A short text for logs: "missing", "not a regular file", ...
const char* describeFileOpenFailure(FileOpenFailure failure);
// The same with the cause of a file that cannot be read, from the errno its failure left:
// "cannot be read (Permission denied)".
utf8string describeFileOpenFailure(FileOpenFailure failure, int error);

// Opens the file for reading: the open itself cannot block (O_NONBLOCK), the descriptor is
// checked with fstat to be a regular file, and blocking reads are restored. -1 on failure, with
// the reason in failure when it is given and the cause in errno.
int openRegularFile(const utf8string& path, FileOpenFailure* failure = nullptr);
// The same for a name in the folder open as folderFd (AT_FDCWD: the working folder). Without
// followLink, a link standing at the name is not followed: it is no regular file to read.
int openRegularFileAt(int folderFd, const std::string& name, FileOpenFailure* failure = nullptr,
                      bool followLink = true);
// The same as a stream opened "rb"; null on failure.
FILE* openRegularFileStream(const utf8string& path, FileOpenFailure* failure = nullptr);

// Reads the whole regular file into bytes, refusing one larger than maxBytes (by its size and
// by what reading really gives, so a file that grows meanwhile is caught too). False with the
// reason in failure and the cause in errno; bytes are then empty.
bool readRegularFile(const utf8string& path, std::size_t maxBytes, std::string& bytes,
                     FileOpenFailure* failure = nullptr);
// The same for a name in the folder open as folderFd (see openRegularFileAt).
bool readRegularFileAt(int folderFd, const std::string& name, std::size_t maxBytes, std::string& bytes,
                       FileOpenFailure* failure = nullptr, bool followLink = true);

} // namespace Ovra
