// Moving a refused file aside under a dated name, and dropping the oldest such copies.
#include "platform/MoveAside.h"

#include "core/DebugLog.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Ovra {

namespace {

// A rename in the folder that never replaces a file already at the new name (an earlier copy).
bool renameNoReplace(int folderFd, const std::string& from, const std::string& to)
{
    if (::renameat2(folderFd, from.c_str(), folderFd, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: check, then rename.
    struct stat info
    {};
    if (::fstatat(folderFd, to.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(folderFd, from.c_str(), folderFd, to.c_str()) == 0;
}

// The copies of one file, all in its folder, which is opened once (relative to the guarded
// folder when it lies there: see GuardedFolderScope) and found by that descriptor alone.
struct Copies
{
    std::string folder;
    int folderFd = -1;
    std::string name;
    std::string prefix; // the file's name followed by ".bad-"
    std::vector<std::string> names; // sorted: by time, and a count after a time sorts after it

    Copies() = default;
    Copies(const Copies&) = delete;
    Copies& operator=(const Copies&) = delete;
    ~Copies()
    {
        if (folderFd >= 0)
            ::close(folderFd);
    }
};

// Opens the folder of path; false, with errno set, when it cannot be.
bool openCopies(const std::string& path, Copies& copies)
{
    const std::size_t slash = path.find_last_of('/');
    copies.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    copies.folderFd = openFolderOfFile(utf8string(path), copies.name);
    copies.prefix = copies.name + ".bad-";
    return copies.folderFd >= 0;
}

void listCopies(Copies& copies)
{
    const int listFd = ::dup(copies.folderFd);
    if (DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr) {
        while (const dirent* entry = ::readdir(dir))
            if (std::strncmp(entry->d_name, copies.prefix.c_str(), copies.prefix.size()) == 0)
                copies.names.emplace_back(entry->d_name);
        ::closedir(dir);
    } else if (listFd >= 0) {
        ::close(listFd);
    }
    std::sort(copies.names.begin(), copies.names.end());
}

// Renames the file to a free copy name. The name sorts after every copy there is, so the newest
// copy is always the last by name, whatever was removed before; only when the clock went back
// too far for that does any free name do.
bool renameToCopy(const Copies& copies, std::string& to)
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    for (const bool ordered : {true, false}) {
        for (int count = 0; count < 100; ++count) {
            char suffix[8] = "";
            if (count > 0)
                std::snprintf(suffix, sizeof suffix, "-%02d", count);
            const std::string name = copies.prefix + stamp + suffix;
            if (ordered && !copies.names.empty() && name <= copies.names.back())
                continue;
            to = name;
            if (renameNoReplace(copies.folderFd, copies.name, to))
                return true;
            if (errno != EEXIST)
                return false;
        }
    }
    errno = EEXIST;
    return false;
}

// Removes all but the newest kKeptMovedAsideCopies of the listed copies.
void removeOlderCopies(const utf8string& path, const Copies& copies)
{
    for (std::size_t i = 0; i + kKeptMovedAsideCopies < copies.names.size(); ++i) {
        const utf8string older(copies.folder + "/" + copies.names[i]);
        if (::unlinkat(copies.folderFd, copies.names[i].c_str(), 0) == 0)
            debugLog("Files", older + " was removed: only the newest " +
                                  utf8string(std::to_string(kKeptMovedAsideCopies)) + " copies of " + path +
                                  " are kept");
        else
            debugLog("Files", older + " could not be removed: " + utf8string(std::strerror(errno)));
    }
}

} // namespace

void removeOlderMovedAsideCopies(const utf8string& path)
{
    Copies copies;
    if (path.empty() || !openCopies(path.bytes(), copies))
        return;
    listCopies(copies);
    removeOlderCopies(path, copies);
}

bool moveFileAside(const utf8string& path, const utf8string& reason, utf8string* movedTo, MovedAsideCopies older)
{
    if (movedTo != nullptr)
        movedTo->clear();
    const std::string& from = path.bytes();
    if (from.empty())
        return true;
    Copies copies;
    struct stat info
    {};
    if (!openCopies(from, copies) ||
        ::fstatat(copies.folderFd, copies.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || errno == ENOTDIR;

    listCopies(copies);
    std::string name;
    if (!renameToCopy(copies, name)) {
        debugLog("Files", path + " (" + reason + ") could not be moved aside: " + utf8string(std::strerror(errno)) +
                              "; it is kept and not written over");
        return false;
    }
    const std::string to = copies.folder + "/" + name;
    debugLog("Files", path + " (" + reason + ") was moved aside to " + utf8string(to) +
                          "; a new one is written in its place");
    copies.names.push_back(name);
    if (older == MovedAsideCopies::RemoveOlder)
        removeOlderCopies(path, copies);
    if (movedTo != nullptr)
        *movedTo = utf8string(to);
    return true;
}

bool putMovedFileBack(const utf8string& copy, const utf8string& path)
{
    if (copy.empty())
        return false;
    // The copy was made beside the file, in the folder the file's name finds now.
    Copies folder;
    const std::size_t slash = copy.bytes().find_last_of('/');
    const std::string copyName = slash == std::string::npos ? copy.bytes() : copy.bytes().substr(slash + 1);
    if (!openCopies(path.bytes(), folder) || !renameNoReplace(folder.folderFd, copyName, folder.name)) {
        debugLog("Files", copy + " could not be put back to " + path + ": " + utf8string(std::strerror(errno)) +
                              "; it is kept there");
        return false;
    }
    debugLog("Files", copy + " was put back to " + path + ": nothing could be written in its place");
    return true;
}

} // namespace Ovra
