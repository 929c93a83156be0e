// The user's folders under the XDG base-directory rules.
#include "platform/XdgFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <utility>

namespace Ovra {

namespace {

// Looks for each folder first in its own environment variable and then below the home folder, with
// HOME asked before the password database. Both variables count only when absolute; otherwise the
// next source is tried, and an empty result tells the caller that none was left.
bool isAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

std::optional<utf8string> g_passwordHomeOverride;

utf8string homeFolder()
{
    const char* home = std::getenv("HOME");
    if (isAbsolute(home))
        return home;
    // A set override ends the search: one that is not absolute gives no home instead of falling
    // through to getpwuid.
    if (g_passwordHomeOverride)
        return isAbsolute(g_passwordHomeOverride->c_str()) ? *g_passwordHomeOverride : utf8string();
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && isAbsolute(entry->pw_dir))
        return entry->pw_dir;
    return {};
}

// The rules say a relative value is invalid and must be ignored.
utf8string xdgFolder(const char* variable, const char* belowHome)
{
    const char* folder = std::getenv(variable);
    if (isAbsolute(folder))
        return folder;
    utf8string home = homeFolder();
    if (home.empty())
        return {};
    // Keeps a home of "/" from giving "//.config".
    if (!home.endsWith("/"))
        home += "/";
    return home + belowHome;
}

} // namespace

utf8string getXdgDataHome()
{
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

utf8string getXdgConfigHome()
{
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

void setPasswordDatabaseHomeOverride(std::optional<utf8string> home)
{
    g_passwordHomeOverride = std::move(home);
}

} // namespace Ovra
