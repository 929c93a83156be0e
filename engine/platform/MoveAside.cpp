// Moving a refused file aside under a dated name, and dropping the oldest such copies.
#include "platform/MoveAside.h"

#include "core/DebugLog.h"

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

// A rename that never replaces a file already at the new name (an earlier copy).
bool renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: check, then rename.
    struct stat info
    {};
    if (::lstat(to.c_str(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

struct Copies
{
    std::string folder;
    std::string prefix; // the file's name followed by ".bad-"
    std::vector<std::string> names; // sorted: by time, and a count after a time sorts after it
};

Copies listCopies(const std::string& path)
{
    Copies copies;
    const std::size_t slash = path.find_last_of('/');
    copies.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    copies.prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".bad-";
    if (DIR* dir = ::opendir(copies.folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::strncmp(entry->d_name, copies.prefix.c_str(), copies.prefix.size()) == 0)
                copies.names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(copies.names.begin(), copies.names.end());
    return copies;
}

// Renames from to a free copy name. The name sorts after every copy there is, so the newest
// copy is always the last by name, whatever was removed before; only when the clock went back
// too far for that does any free name do.
bool renameToCopy(const std::string& from, const Copies& copies, std::string& to)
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
            to = copies.folder + "/" + name;
            if (renameNoReplace(from, to))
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
        if (::unlink(older.c_str()) == 0)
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
    if (!path.empty())
        removeOlderCopies(path, listCopies(path.bytes()));
}

bool moveFileAside(const utf8string& path, const utf8string& reason, utf8string* movedTo, MovedAsideCopies older)
{
    if (movedTo != nullptr)
        movedTo->clear();
    const std::string& from = path.bytes();
    struct stat info
    {};
    if (from.empty() || ::lstat(from.c_str(), &info) != 0)
        return from.empty() || errno == ENOENT || errno == ENOTDIR;

    Copies copies = listCopies(from);
    std::string to;
    if (!renameToCopy(from, copies, to)) {
        debugLog("Files", path + " (" + reason + ") could not be moved aside: " + utf8string(std::strerror(errno)) +
                              "; it is kept and not written over");
        return false;
    }
    debugLog("Files", path + " (" + reason + ") was moved aside to " + utf8string(to) +
                          "; a new one is written in its place");
    copies.names.push_back(to.substr(copies.folder.size() + 1));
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
    if (!renameNoReplace(copy.bytes(), path.bytes())) {
        debugLog("Files", copy + " could not be put back to " + path + ": " + utf8string(std::strerror(errno)) +
                              "; it is kept there");
        return false;
    }
    debugLog("Files", copy + " was put back to " + path + ": nothing could be written in its place");
    return true;
}

} // namespace Ovra
