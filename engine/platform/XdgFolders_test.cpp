// The XDG folders: absolute variables win, relative ones fall back to the home folder.
#include "platform/XdgFolders.h"

#include "platform/Registry.h"
#include "testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace Ovra {
namespace {

using ScopedEnv = testing::ScopedEnvironment;

// Checks the folder lookup, and the registry roots that build on it, by changing environment
// variables for the length of a scope. With HOME fixed, each expected path shows which source
// supplied it.
TEST(XdgFolders, ConfigHomeFollowsTheBaseDirectoryRules)
{
    ScopedEnv home("HOME", "/home/tester");
    {
        ScopedEnv config("XDG_CONFIG_HOME", "/elsewhere/config");
        EXPECT_EQ(getXdgConfigHome(), "/elsewhere/config");
    }
    for (const char* ignored : {"relative/config", ""}) {
        ScopedEnv config("XDG_CONFIG_HOME", ignored);
        EXPECT_EQ(getXdgConfigHome(), "/home/tester/.config") << ignored;
    }
    // Takes the variable away so that the tester's own setting cannot decide the result.
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(getXdgDataHome(), "/home/tester/.local/share");
}

TEST(XdgFolders, RegistryRootsDefaultToTheConfigFolders)
{
    ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(getRegistryRootFolder(RegistryRoot::CurrentUser), "/cfg");
    EXPECT_EQ(getRegistryRootFolder(RegistryRoot::LocalMachine), "/etc/xdg");
    setRegistryRootFolder(RegistryRoot::CurrentUser, "/tmp/user");
    EXPECT_EQ(getRegistryRootFolder(RegistryRoot::CurrentUser), "/tmp/user");
    // An empty folder drops the override, so the root follows XDG_CONFIG_HOME again and
    // "/tmp/user" does not leak into later tests.
    setRegistryRootFolder(RegistryRoot::CurrentUser, {});
    EXPECT_EQ(getRegistryRootFolder(RegistryRoot::CurrentUser), "/cfg");
}

} // namespace
} // namespace Ovra
