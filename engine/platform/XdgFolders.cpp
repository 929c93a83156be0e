// The user's folders under the XDG base-directory rules.
#include "platform/XdgFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace Ovra {

namespace {

bool isAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

utf8string homeFolder()
{
    const char* home = std::getenv("HOME");
    if (isAbsolute(home))
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && isAbsolute(entry->pw_dir))
        return entry->pw_dir;
    return {};
}

} // namespace

utf8string getXdgDataHome()
{
    // The rules say a relative value is invalid and must be ignored.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (isAbsolute(dataHome))
        return dataHome;
    utf8string home = homeFolder();
    if (home.empty())
        return {};
    if (!home.endsWith("/"))
        home += "/";
    return home + ".local/share";
}

} // namespace Ovra
