// Moving a refused file aside under a dated name, and dropping the oldest such copies.
#include "platform/MoveAside.h"

#include "core/DebugLog.h"
#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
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
    // The copies the game named (see isCopyName), sorted: by time, and a count after a time
    // sorts after it. Anything else beside the file (a copy a person renamed) is never counted
    // among them, nor removed.
    std::vector<std::string> names;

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

// "YYYYMMDD-HHMMSS" of a time.
std::string copyStamp(std::time_t time)
{
    std::tm utc{};
    ::gmtime_r(&time, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    return stamp;
}

// The time in a copy's name ("YYYYMMDD-HHMMSS", a count after it or not); false when the name
// holds none.
bool copyTime(const std::string& name, std::size_t prefixSize, std::time_t& time)
{
    const std::string stamp = name.substr(std::min(prefixSize, name.size()), 15);
    std::tm utc{};
    int end = 0;
    if (std::sscanf(stamp.c_str(), "%4d%2d%2d-%2d%2d%2d%n", &utc.tm_year, &utc.tm_mon, &utc.tm_mday,
                    &utc.tm_hour, &utc.tm_min, &utc.tm_sec, &end) != 6 ||
        end != 15)
        return false;
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    time = ::timegm(&utc);
    return copyStamp(time) == stamp;
}

// Whether a name beside the file is one renameToCopy makes: the prefix, a time, and a count
// from 01 to 99 after it or none.
bool isCopyName(const std::string& name, const std::string& prefix)
{
    std::time_t time = 0;
    if (name.compare(0, prefix.size(), prefix) != 0 || !copyTime(name, prefix.size(), time))
        return false;
    const std::string count = name.substr(prefix.size() + 15);
    return count.empty() ||
           (count.size() == 3 && count[0] == '-' && std::isdigit(static_cast<unsigned char>(count[1])) &&
            std::isdigit(static_cast<unsigned char>(count[2])) && count != "-00");
}

void listCopies(Copies& copies)
{
    const int listFd = ::dup(copies.folderFd);
    if (DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr) {
        while (const dirent* entry = ::readdir(dir))
            if (isCopyName(entry->d_name, copies.prefix))
                copies.names.emplace_back(entry->d_name);
        ::closedir(dir);
    } else if (listFd >= 0) {
        ::close(listFd);
    }
    std::sort(copies.names.begin(), copies.names.end());
}

// Renames the file to a free copy name. The name sorts after every copy there is, so the newest
// copy is always the last by name, whatever was removed before: after the clock's time, or,
// when the clock is behind the newest copy (it ran ahead, then was set right), after that
// copy's time. Only when no later name fits (the newest copy is named after the last second
// a name can hold, "99991231-235959-99") does any free name do; removeOlderCopies then takes
// the copies named after it for older.
bool renameToCopy(const Copies& copies, std::string& to)
{
    std::vector<std::string> stamps{copyStamp(std::time(nullptr))};
    std::time_t newest = 0;
    if (!copies.names.empty() && copyTime(copies.names.back(), copies.prefix.size(), newest)) {
        stamps.push_back(copyStamp(newest));
        stamps.push_back(copyStamp(newest + 1));
    }
    for (const bool ordered : {true, false}) {
        for (const std::string& stamp : stamps) {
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
            if (!ordered)
                break; // any free name: the clock's time will do
        }
    }
    errno = EEXIST;
    return false;
}

// Removes all but the newest kKeptMovedAsideCopies of the listed copies, newest by name (see
// renameToCopy). The copy named keep (the one just made) is the newest whatever its name. A
// copy named after it was there before it (keep could not be named after it), so it is older
// than keep, and, standing in the way of the order, it is taken for older than every other:
// once it is gone, names follow the order again.
void removeOlderCopies(const utf8string& path, const Copies& copies, const std::string& keep)
{
    const bool listed = std::binary_search(copies.names.begin(), copies.names.end(), keep);
    std::vector<std::string> older; // oldest first
    if (listed)
        std::copy(std::upper_bound(copies.names.begin(), copies.names.end(), keep), copies.names.end(),
                  std::back_inserter(older));
    for (const std::string& name : copies.names)
        if (!listed || name < keep)
            older.push_back(name);
    const std::size_t kept = kKeptMovedAsideCopies - (listed ? 1 : 0);
    for (std::size_t i = 0; i + kept < older.size(); ++i) {
        const utf8string copy(copies.folder + "/" + older[i]);
        if (::unlinkat(copies.folderFd, older[i].c_str(), 0) == 0)
            debugLog("Files", copy + " was removed: only the newest " +
                                  utf8string(std::to_string(kKeptMovedAsideCopies)) + " copies of " + path +
                                  " are kept");
        else
            debugLog("Files", copy + " could not be removed: " + utf8string(std::strerror(errno)));
    }
}

} // namespace

void removeOlderMovedAsideCopies(const utf8string& path, const utf8string& justMade)
{
    Copies copies;
    if (path.empty() || !openCopies(path.bytes(), copies))
        return;
    listCopies(copies);
    const std::size_t slash = justMade.bytes().find_last_of('/');
    removeOlderCopies(path, copies,
                      slash == std::string::npos ? justMade.bytes() : justMade.bytes().substr(slash + 1));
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
    copies.names.insert(std::upper_bound(copies.names.begin(), copies.names.end(), name), name);
    if (older == MovedAsideCopies::RemoveOlder)
        removeOlderCopies(path, copies, name);
    if (movedTo != nullptr)
        *movedTo = utf8string(to);
    return true;
}

utf8string movedAsideCopyHolding(const utf8string& path, std::string_view bytes)
{
    Copies copies;
    if (path.empty() || !openCopies(path.bytes(), copies))
        return utf8string();
    listCopies(copies);
    std::string held;
    // Newest first: the copy most likely to be it. One larger than bytes is not read.
    for (auto name = copies.names.rbegin(); name != copies.names.rend(); ++name)
        if (readRegularFileAt(copies.folderFd, *name, bytes.size(), held, nullptr, false) && held == bytes)
            return utf8string(copies.folder + "/" + *name);
    return utf8string();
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
