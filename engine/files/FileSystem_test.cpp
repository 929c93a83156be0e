// Tests of the file functions and of the folders the program writes to.
#include "files/FileSystem.h"

#include "core/DebugLog.h"
#include "testing/ArchiveTestSupport.h"
#include "testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Ovra {
namespace {

using testing::TempFolder;

int modeOf(const std::string& path)
{
    struct stat info;
    // Keeps only the nine permission bits. A path that cannot be examined gives -1, which equals
    // no mode, so a missing folder fails the comparison too.
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

TEST(FileSystem, CreateDirectoryTreeMakesPrivateParentsFirst)
{
    TempFolder temp;
    temp.write("a/keep", "");
    // Starts from an existing parent a, so both b and c have to be made, b first.
    createDirectoryTree((temp / "a/b/c").c_str());
    EXPECT_TRUE(directoryExists((temp / "a/b").c_str()));
    EXPECT_TRUE(directoryExists((temp / "a/b/c").c_str()));
    // b was not asked for by name, yet it gets the same private mode as the folder that was.
    EXPECT_EQ(modeOf(temp / "a/b"), 0700);
    EXPECT_EQ(modeOf(temp / "a/b/c"), 0700);
    // An existing folder counts as success and is left as it is.
    createDirectoryTree((temp / "a/b/c").c_str());
    EXPECT_TRUE(directoryExists((temp / "a/b/c").c_str()));

    EXPECT_TRUE(fileExists((temp / "a/keep").c_str()));
    EXPECT_FALSE(fileExists((temp / "a").c_str()));
    EXPECT_FALSE(directoryExists((temp / "a/keep").c_str()));
    // An empty path is turned down before the system is asked.
    EXPECT_FALSE(fileExists(""));
    EXPECT_FALSE(directoryExists((temp / "missing").c_str()));
}

// A folder that cannot be made is named with the system's cause, the first one that failed
// (what lies below it only follows), as mkdir -p names it.
TEST(FileSystem, CreateDirectoryTreeNamesTheFolderThatCouldNotBeMade)
{
    TempFolder temp;
    temp.write("file", "");
    struct Case
    {
        const char* what;
        std::string path;
        std::string failure;
    };
    // In the first two cases mkdir reports that the path exists; since it is no folder, the cause
    // becomes "Not a directory". In the second the recursion goes up from .local through inside to
    // file, fails there, and the outer calls return without replacing the message. In the third
    // the 300-letter parent fails before x is tried.
    const Case cases[] = {
        {"a file at its place", temp / "file", (temp / "file") + ": Not a directory"},
        {"a file in the way", temp / "file/inside/.local", (temp / "file") + ": Not a directory"},
        {"a name too long", temp / (std::string(300, 'n') + "/x"),
         (temp / std::string(300, 'n')) + ": File name too long"},
    };
    for (const Case& c : cases) {
        utf8string failure;
        EXPECT_FALSE(createDirectoryTree(c.path.c_str(), &failure)) << c.what;
        EXPECT_EQ(failure.bytes(), c.failure) << c.what;
    }
    // Success must not write to the failure text, whether the folders are made, as in the first
    // call, or already there, as in the second.
    utf8string failure = "untouched";
    EXPECT_TRUE(createDirectoryTree((temp / "made/below").c_str(), &failure));
    EXPECT_TRUE(createDirectoryTree((temp / "made/below").c_str(), &failure));
    EXPECT_EQ(failure, utf8string("untouched"));
}

// A home that may not be written in: Permission denied, at the first folder that could not be
// made. Root may write anywhere, so the check runs in a child, as root in a user namespace of
// its own, where the folders it owns keep their mode but no right overrides it.
TEST(FileSystemDeathTest, CreateDirectoryTreeNamesAFolderItMayNotWriteIn)
{
    // In this style the child is a fresh start of the test program that runs this test again up to
    // EXPECT_EXIT. The child therefore works in a temporary folder of its own, which it must
    // remove itself because _Exit runs no destructors.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (::geteuid() == 0) {
        // A machine may deny user namespaces: then no folder stops root, and the check cannot be made.
        const pid_t probe = ::fork();
        // Tried in a forked child because unshare changes the calling process for good. _exit
        // leaves without running the exit handlers inherited from the test program.
        if (probe == 0)
            ::_exit(::unshare(CLONE_NEWUSER) == 0 ? 0 : 1);
        int status = -1;
        ASSERT_EQ(::waitpid(probe, &status, 0), probe);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            GTEST_SKIP() << "root cannot enter a user namespace of its own here, so no folder refuses it";
    }
    TempFolder temp;
    ASSERT_TRUE(createDirectoryTree((temp / "home").c_str()));
    // Read and enter but not write: the folder can still be looked into, and only making something
    // in it is refused.
    ASSERT_EQ(::chmod((temp / "home").c_str(), 0500), 0);
    // The exit code tells the outcomes apart: 0 when creation failed as expected, 1 when it
    // succeeded, 3 when no user namespace could be entered. The pattern then checks that .local is
    // named, the first folder refused, and not share below it.
    EXPECT_EXIT(
        {
            int status = 3;
            if (::geteuid() != 0 || ::unshare(CLONE_NEWUSER) == 0) {
                utf8string failure;
                status = createDirectoryTree((temp / "home/.local/share").c_str(), &failure) ? 1 : 0;
                std::fprintf(stderr, "failure: %s\n", failure.c_str());
            } else {
                std::fprintf(stderr, "no user namespace: %s\n", std::strerror(errno));
            }
            ::chmod((temp / "home").c_str(), 0700);
            std::filesystem::remove_all(temp.path());
            std::_Exit(status);
        },
        ::testing::ExitedWithCode(0), "failure: [^\n]*/home/\\.local: Permission denied\n");
    // The child's cleanup reached only its own folder, so this one still exists with mode 0500.
    ASSERT_EQ(::chmod((temp / "home").c_str(), 0700), 0);
    EXPECT_FALSE(directoryExists((temp / "home/.local").c_str()));
}

class DataFolders : public ::testing::Test
{
protected:
    // The id source is shared by the whole process, so one left set would change the folder names
    // in later tests.
    void TearDown() override { setGameIdSource({}); }
    TempFolder m_temp;
    // Declared after m_temp because its initializer uses that path. Members are destroyed in
    // reverse order, so the setting ends before the folder does.
    testing::ScopedEnvironment m_dataHome{"XDG_DATA_HOME", m_temp.path().c_str()};
};

TEST_F(DataFolders, SavedDataAndTempFoldersSitBelowTheSharedFolder)
{
    const utf8string shared = getSharedDataDir();
    EXPECT_EQ(shared, utf8string((m_temp / "Quorvane/Games").c_str()));
    // No id source is set yet, so the fallback name is used.
    EXPECT_EQ(getSavedDataDir(), shared + "/Untitled");

    setGameIdSource([] { return utf8string("Cuv:Deluxe"); });
    // This one call makes the whole chain: the temporary folder asks for the saved-data folder,
    // which asks for the shared one, and each creates its own.
    const utf8string temp = getTempDir();
    // The colon is not kept in a file name; it becomes # and its hexadecimal code, 3A.
    EXPECT_EQ(temp, shared + "/Cuv#3ADeluxe/_temp");
    EXPECT_TRUE(directoryExists(shared + "/Cuv#3ADeluxe"));
    EXPECT_TRUE(directoryExists(temp));
    EXPECT_EQ(modeOf(temp.bytes()), 0700);
    // Quorvane is made only as a parent of Games, and must be private as well.
    EXPECT_EQ(modeOf((m_temp / "Quorvane").c_str()), 0700);
}

TEST_F(DataFolders, DataHomeFollowsTheXdgRules)
{
    struct Case
    {
        const char* dataHome;
        std::string home;
    };
    // A relative data home is ignored and one that is not set falls back in the same way, to
    // .local/share below HOME. The slash at the end of the second HOME must not appear doubled in
    // the result.
    const Case cases[] = {{"relative/ignored", m_temp.path()}, {nullptr, m_temp.path() + "/"}};
    for (const Case& c : cases) {
        // Replaces the value the fixture set, for one pass of the loop.
        testing::ScopedEnvironment dataHome("XDG_DATA_HOME", c.dataHome);
        testing::ScopedEnvironment home("HOME", c.home.c_str());
        EXPECT_EQ(getSharedDataDir(), utf8string((m_temp / ".local/share/Quorvane/Games").c_str())) << c.home;
    }
}

TEST(FileSystem, ListFilesGivesFullPathsAndEntersFoldersOnlyWhenRecursive)
{
    TempFolder temp;
    temp.write("top.txt", "");
    temp.write("sub/inner.txt", "");
    temp.write("sub/deeper/deep.txt", "");
    OvVector<utf8string> flat;
    ASSERT_TRUE(listFiles(temp.path().c_str(), flat, false));
    // The folder sub is not entered, and it is not listed as an entry either.
    ASSERT_EQ(flat.size(), 1);
    EXPECT_EQ(flat[0], utf8string((temp / "top.txt").c_str()));

    OvVector<utf8string> all;
    // The slash is already there this time. listFiles adds one only where it is missing, so the
    // paths come out without a double slash.
    ASSERT_TRUE(listFiles((temp.path() + "/").c_str(), all, true));
    std::vector<std::string> names;
    for (const utf8string& path : all)
        names.push_back(path.bytes());
    // The system lists entries in no fixed order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{temp / "sub/deeper/deep.txt", temp / "sub/inner.txt",
                                               temp / "top.txt"}));
    EXPECT_FALSE(listFiles((temp / "missing").c_str(), all, true));
}

TEST(FileSystem, CurrentAndProgramFolders)
{
    TempFolder temp;
    // The working folder belongs to the whole process, so it is put back below, before the
    // temporary folder goes.
    const utf8string before = getCurrentDir();
    ASSERT_TRUE(setCurrentDir(temp.path().c_str()));
    // Compared with what the library reports and not with temp.path(), because the system returns
    // the path with links resolved.
    EXPECT_EQ(getCurrentDir(), utf8string(std::filesystem::current_path().string()));
    EXPECT_FALSE(setCurrentDir((temp / "missing").c_str()));
    setCurrentDir(before);

    const utf8string program = getModuleFileName();
    ASSERT_FALSE(program.empty());
    EXPECT_TRUE(fileExists(program));
    EXPECT_TRUE(directoryExists(getProgramDir()));
    // The program folder comes without a closing separator, so one is added before comparing.
    EXPECT_TRUE(program.bytes().starts_with(getProgramDir().bytes() + "/"));
}

TEST(FileSystem, FopenUtf8WithoutModeOpensNothing)
{
    TempFolder temp;
    const std::string path = temp.write("f.txt", "x");
    // A null mode is passed on as an empty one, which fopen rejects even though the file exists.
    EXPECT_EQ(fopenUtf8(nullptr, path.c_str()), nullptr);
    FILE* file = fopenUtf8("rb", path.c_str());
    ASSERT_NE(file, nullptr);
    std::fclose(file);
}

TEST(FileSystem, ReadingOpensOnlyRegularFilesWithoutWaiting)
{
    TempFolder temp;
    const std::string fifo = temp / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = temp / "zero";
    // A link to a device that never ends. Opening looks at what the link leads to, so the link
    // does not hide the device.
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    // A FIFO without a writer would block a plain fopen for ever.
    for (const std::string& path : {fifo, zero, temp.path()}) {
        // Both reading modes take the route that accepts only regular files. It turns the folder
        // down as well, although a plain fopen may open one for reading and fail only at the first
        // read.
        EXPECT_EQ(fopenUtf8("rb", path.c_str()), nullptr) << path;
        EXPECT_EQ(fopenUtf8("r", path.c_str()), nullptr) << path;
    }
}

TEST(FileSystem, ListingSkipsLinksAndSpecialFiles)
{
    TempFolder temp;
    temp.write("a/file.txt", "x");
    // Two links back up the tree made the old walk exponential; links to files are skipped too.
    ASSERT_EQ(::symlink(temp.path().c_str(), (temp / "a/up").c_str()), 0);
    ASSERT_EQ(::symlink(temp.path().c_str(), (temp / "a/up2").c_str()), 0);
    // The target is a regular file inside the folder, yet the link is judged as a link. Otherwise
    // the same content would be listed twice.
    ASSERT_EQ(::symlink((temp / "a/file.txt").c_str(), (temp / "a/alias.txt").c_str()), 0);
    ASSERT_EQ(::mkfifo((temp / "a/fifo").c_str(), 0600), 0);
    std::string log;
    setDebugLogSink([&](const utf8string& entry) { log += entry.bytes() + "\n"; });
    OvVector<utf8string> files;
    const bool listed = listFiles(temp.path().c_str(), files, true);
    // Removed before the checks, because a failing ASSERT leaves the test at once and the sink
    // would still refer to the dead log.
    setDebugLogSink(nullptr);
    ASSERT_TRUE(listed);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0], utf8string((temp / "a/file.txt").c_str()));
    // Skipping is not silent: each entry left out is logged with its full path.
    for (const char* skipped : {"a/up", "a/up2", "a/alias.txt", "a/fifo"})
        EXPECT_NE(log.find(temp / skipped), std::string::npos) << skipped << log;
}

} // namespace
} // namespace Ovra
