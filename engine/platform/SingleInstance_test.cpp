// One running copy per game id; a second start hands its command line over and ends.
#include "platform/SingleInstance.h"

#include "testing/FakeClock.h"
#include "testing/SingleInstanceTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ios>
#include <sys/stat.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Ovra;

namespace {

class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/ovra-instance-XXXXXX";
        m_folder = mkdtemp(pattern);
        SingleInstanceGuard::setRuntimeFolderOverride(utf8string(m_folder));
    }
    void TearDown() override
    {
        SingleInstanceGuard::setRuntimeFolderOverride(utf8string());
        std::filesystem::remove_all(m_folder);
    }
    std::vector<std::string> received(SingleInstanceGuard& guard)
    {
        std::vector<std::string> lines;
        guard.poll([&](const utf8string& line) { lines.push_back(line.bytes()); });
        return lines;
    }
    std::string m_folder;
};

} // namespace

TEST_F(SingleInstanceTest, SecondProcessHandsItsCommandLineToTheFirst)
{
    SingleInstanceGuard first;
    ASSERT_FALSE(first.checkOtherInstance("Cuvola", "cuvola"));
    ASSERT_TRUE(first.holdsGuard());

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SingleInstanceGuard second;
        const bool other = second.checkOtherInstance("Cuvola", "cuvola --shift 3");
        _exit(other ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second start did not see the first";
    EXPECT_EQ(received(first), std::vector<std::string>{"cuvola --shift 3"});
    EXPECT_TRUE(received(first).empty());
}

TEST_F(SingleInstanceTest, SlowAndSilentPeersNeverHoldUpAPoll)
{
    Testing::FakeClock clock;
    SingleInstanceGuard guard;
    guard.setClock(clock);
    ASSERT_FALSE(guard.checkOtherInstance("Cuvola", ""));
    const int silent = Ovra::testing::connectToInstance(m_folder, "Cuvola");
    const int slow = Ovra::testing::connectToInstance(m_folder, "Cuvola");
    ASSERT_GE(silent, 0);
    ASSERT_GE(slow, 0);

    // One byte per poll, 100 ms apart: the line builds up over the polls, each of which
    // returns with what is there; the silent peer is dropped, unheard, after a second.
    const std::string line = "cuvola --shift 3";
    for (std::size_t i = 0; i < line.size(); ++i) {
        ASSERT_EQ(send(slow, &line[i], 1, MSG_NOSIGNAL), 1);
        clock.advance(100);
        EXPECT_TRUE(received(guard).empty()) << i;
        const bool silentDropped = i >= 10;
        EXPECT_EQ(guard.getPeerCount(), silentDropped ? 1u : 2u) << i;
        EXPECT_EQ(Ovra::testing::peerHasClosed(silent), silentDropped) << i;
    }
    close(slow);
    EXPECT_EQ(received(guard), std::vector<std::string>{line});
    EXPECT_EQ(guard.getPeerCount(), 0u);
    close(silent);
}

TEST_F(SingleInstanceTest, ALineIsCutAtItsCapAndTheSenderDropped)
{
    SingleInstanceGuard guard;
    ASSERT_FALSE(guard.checkOtherInstance("Cuvola", ""));
    const int peer = Ovra::testing::connectToInstance(m_folder, "Cuvola");
    ASSERT_GE(peer, 0);
    const std::string bytes(64 * 1024 + 100, 'a');
    ASSERT_EQ(send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    const std::vector<std::string> lines = received(guard);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], bytes.substr(0, 64 * 1024));
    EXPECT_TRUE(Ovra::testing::peerHasClosed(peer));
    close(peer);
}

TEST_F(SingleInstanceTest, GuardIsPerGameIdAndFreedOnRelease)
{
    SingleInstanceGuard a;
    SingleInstanceGuard b;
    EXPECT_FALSE(a.checkOtherInstance("One", ""));
    EXPECT_FALSE(b.checkOtherInstance("Two", ""));
    b.release();
    EXPECT_TRUE(b.checkOtherInstance("One", "x"));
    a.release();
    EXPECT_FALSE(b.checkOtherInstance("One", ""));
}

TEST_F(SingleInstanceTest, CopiesInOtherFoldersRunSideBySideAndASecondStartLearnsTheHolder)
{
    SingleInstanceGuard first;
    ASSERT_FALSE(first.checkOtherInstance("Cuvola", "first", "/home/cook/one/data"));
    SingleInstanceGuard elsewhere;
    EXPECT_FALSE(elsewhere.checkOtherInstance("Cuvola", "", "/home/cook/two/data")) << "another copy";
    EXPECT_TRUE(elsewhere.holdsGuard());
    EXPECT_NE(elsewhere.getLockPath(), first.getLockPath());

    SingleInstanceGuard second;
    EXPECT_TRUE(second.checkOtherInstance("Cuvola", "cuvola again", "/home/cook/one/data"));
    EXPECT_EQ(second.getLockPath(), first.getLockPath());
    const std::string lock = second.getLockPath().bytes();
    EXPECT_EQ(lock.rfind(m_folder + "/Cuvola-", 0), 0u) << lock;
    EXPECT_EQ(lock.substr(lock.size() - 5), ".lock");
    EXPECT_EQ(second.getOtherProcessId(), getpid()) << "the holder writes its process id into the lock";
    EXPECT_EQ(received(first), std::vector<std::string>{"cuvola again"});
    EXPECT_TRUE(received(elsewhere).empty());
}

TEST_F(SingleInstanceTest, GameIdCannotNameAFileOutsideTheRuntimeFolder)
{
    SingleInstanceGuard guard;
    EXPECT_FALSE(guard.checkOtherInstance("../../escape", ""));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_folder).parent_path() / "escape.lock"));
    SingleInstanceGuard untitled;
    EXPECT_FALSE(untitled.checkOtherInstance("", ""));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(m_folder) / "Untitled.lock"));
}

// Anyone who can write to a shared runtime folder could hold the lock there or listen in the
// game's place; only a folder private to the user is taken.
TEST(SingleInstanceRuntimeFolder, OnlyAPrivateXdgRuntimeDirIsTrusted)
{
    char pattern[] = "/tmp/ovra-runtime-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string before = saved ? saved : "";
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
    EXPECT_EQ(SingleInstanceGuard::runtimeFolder(), utf8string(folder));
    for (const mode_t shared : {0777, 01777, 0770, 0720}) {
        ASSERT_EQ(chmod(folder.c_str(), shared), 0);
        const utf8string chosen = SingleInstanceGuard::runtimeFolder();
        EXPECT_NE(chosen, utf8string(folder)) << std::oct << shared;
        EXPECT_EQ(chosen, utf8string("/tmp/ovra-" + std::to_string(getuid()))) << std::oct << shared;
    }
    if (saved)
        setenv("XDG_RUNTIME_DIR", before.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(folder);
}

// A lock held by another user's process is no instance of ours: the second start runs and
// sends it nothing.
TEST_F(SingleInstanceTest, ALockHeldByAnotherUserGetsNoCommandLine)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs a process of another user, which only the superuser can start";
    SingleInstanceGuard foreign;
    ASSERT_FALSE(foreign.checkOtherInstance("Cuvola", "root"));
    // Opened up as a careless or hostile holder would leave them.
    ASSERT_EQ(chmod(m_folder.c_str(), 0777), 0);
    ASSERT_EQ(chmod((m_folder + "/Cuvola.lock").c_str(), 0666), 0);
    ASSERT_EQ(chmod((m_folder + "/Cuvola.sock").c_str(), 0666), 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        SingleInstanceGuard second;
        _exit(second.checkOtherInstance("Cuvola", "secret command line") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second start took another user's lock for an instance";
    EXPECT_TRUE(received(foreign).empty());
}

TEST(ProcessCommandLine, IsTheArgumentsJoinedByBlanks)
{
    const utf8string line = getProcessCommandLine();
    EXPECT_TRUE(line.contains("platform_tests")) << line;
}
