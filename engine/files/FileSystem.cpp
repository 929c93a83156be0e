// File-system paths and folders on POSIX: the folders live under the XDG data home.
#include "files/FileSystem.h"

#include "core/DebugLog.h"
#include "core/FileNames.h"
#include "platform/RegularFile.h"
#include "platform/XdgFolders.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Ovra {

namespace {

GameIdSource& gameIdSource()
{
    static GameIdSource source;
    return source;
}

bool statPath(const utf8string& path, struct stat& info)
{
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

} // namespace

FILE* fopenUtf8(const char* mode, const utf8string& path)
{
    // Whatever the engine reads comes from folders others can write to: a FIFO or a device
    // there must neither hang the game nor feed it endless bytes.
    if (mode != nullptr && (std::strcmp(mode, "r") == 0 || std::strcmp(mode, "rb") == 0))
        return openRegularFileStream(path);
    return std::fopen(path.c_str(), mode != nullptr ? mode : "");
}

bool fileExists(const utf8string& path)
{
    struct stat info;
    return statPath(path, info) && !S_ISDIR(info.st_mode);
}

bool directoryExists(const utf8string& path)
{
    struct stat info;
    return statPath(path, info) && S_ISDIR(info.st_mode);
}

bool createDirectoryTree(const utf8string& path, utf8string* failure)
{
    if (path.empty())
        return false;
    if (directoryExists(path))
        return true;
    const std::string& bytes = path.bytes();
    const std::size_t slash = bytes.find_last_of("\\/");
    // The first folder that could not be made is the cause; those below it only follow.
    if (slash != std::string::npos && slash != 0 &&
        !createDirectoryTree(utf8string(bytes.substr(0, slash)), failure))
        return false;
    if (::mkdir(path.c_str(), 0700) != 0) {
        int error = errno;
        struct stat info
        {};
        if (error == EEXIST) {
            // Made meanwhile, or there but no folder (a file), or there but out of reach.
            if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                return true;
            error = ::stat(path.c_str(), &info) != 0 ? errno : ENOTDIR;
        }
        if (failure != nullptr)
            *failure = path + ": " + utf8string(std::strerror(error));
        return false;
    }
    grantEveryoneFullAccess(path);
    return true;
}

utf8string getCurrentDir()
{
    std::string buffer(PATH_MAX, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return utf8string(std::move(buffer));
}

bool setCurrentDir(const utf8string& path)
{
    return ::chdir(path.c_str()) == 0;
}

utf8string getModuleFileName()
{
    std::string buffer(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size())
        return {};
    buffer.resize(static_cast<std::size_t>(length));
    return utf8string(std::move(buffer));
}

utf8string getProgramDir()
{
    const utf8string program = getModuleFileName();
    const std::size_t slash = program.bytes().find_last_of("\\/");
    if (slash == std::string::npos)
        return program;
    return utf8string(program.bytes().substr(0, slash));
}

utf8string getSharedDataDir()
{
    utf8string folder = getXdgDataHome();
    if (folder.empty())
        return {};
    if (!folder.endsWith("/") && !folder.endsWith("\\"))
        folder += "/";
    folder = normalizePath(folder + "Quorvane/Games");
    createDirectoryTree(folder);
    return folder;
}

utf8string getSavedDataDir()
{
    utf8string folder = getSharedDataDir();
    if (folder.empty())
        return {};
    // An empty id would put the game's files straight into the shared folder.
    utf8string gameId = gameIdSource() ? gameIdSource()() : utf8string();
    if (gameId.empty())
        gameId = "Untitled";
    folder += "/" + makeSafeFileName(gameId);
    createDirectoryTree(folder);
    return folder;
}

utf8string getTempDir()
{
    const utf8string saved = getSavedDataDir();
    if (saved.empty())
        return {};
    utf8string folder = normalizePath(saved + "/_temp");
    createDirectoryTree(folder);
    return folder;
}

void setGameIdSource(GameIdSource source)
{
    gameIdSource() = std::move(source);
}

bool listFiles(const utf8string& folder, OvVector<utf8string>& files, bool recursive)
{
    utf8string prefix = folder;
    if (!prefix.endsWith("/"))
        prefix += "/";
    DIR* dir = ::opendir(prefix.c_str());
    if (dir == nullptr)
        return false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const utf8string path = prefix + utf8string(name);
        // The entry itself, not what it points at: a link to a folder above would make the
        // walk endless (or exponential, with two of them), and a link can lead out of the folder.
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0)
            continue;
        if (S_ISREG(info.st_mode))
            files.pushBack(path);
        else if (S_ISDIR(info.st_mode) && recursive)
            listFiles(path, files, true);
        else if (!S_ISDIR(info.st_mode))
            debugLog("FileSystem", path + " skipped: " + (S_ISLNK(info.st_mode) ? "a link" : "not a regular file"));
    }
    ::closedir(dir);
    return true;
}

bool grantEveryoneFullAccess(const utf8string& /*path*/)
{
    return true;
}

} // namespace Ovra
