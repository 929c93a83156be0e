// Tests of moving a refused file aside: the name, what is moved (never a link's target), and
// how many copies are kept.
#include "platform/MoveAside.h"

#include "core/DebugLog.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Ovra {
namespace {

namespace fs = std::filesystem;
using testing::readWhole;
using testing::TempFolder;

std::set<std::string> copiesOf(const TempFolder& temp, const std::string& name)
{
    std::set<std::string> copies;
    for (const auto& entry : fs::directory_iterator(temp.path())) {
        const std::string file = entry.path().filename().string();
        if (file.rfind(name + ".bad-", 0) == 0)
            copies.insert(file);
    }
    return copies;
}

class MoveAsideTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setDebugLogSink([this](const utf8string& entry) { m_log += entry.bytes() + "\n"; });
    }
    void TearDown() override { setDebugLogSink(nullptr); }

    TempFolder m_temp;
    std::string m_log;
};

TEST_F(MoveAsideTest, KeepsTheBytesUnderADatedNameAndSaysWhy)
{
    const std::string path = m_temp.write("players.dat", "what the player had");
    ASSERT_TRUE(moveFileAside(path.c_str(), "version 2, not 1"));
    EXPECT_FALSE(fs::exists(path));
    const std::set<std::string> copies = copiesOf(m_temp, "players.dat");
    ASSERT_EQ(copies.size(), 1u);
    const std::string copy = *copies.begin();
    // players.dat.bad-YYYYMMDD-HHMMSS
    EXPECT_EQ(copy.size(), std::string("players.dat.bad-").size() + 15) << copy;
    EXPECT_EQ(readWhole(m_temp / copy), "what the player had");
    EXPECT_NE(m_log.find(path), std::string::npos) << m_log;
    EXPECT_NE(m_log.find("version 2, not 1"), std::string::npos) << m_log;

    // Nothing there is nothing to move.
    m_log.clear();
    EXPECT_TRUE(moveFileAside(path.c_str(), "again"));
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(copiesOf(m_temp, "players.dat").size(), 1u);
}

TEST_F(MoveAsideTest, MovesTheLinkOrFifoItselfNeverItsTarget)
{
    const std::string target = m_temp.write("target", "kept where it is");
    const std::string link = m_temp / "settings";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    const std::string fifo = m_temp / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    ASSERT_TRUE(moveFileAside(link.c_str(), "not a regular file"));
    ASSERT_TRUE(moveFileAside(fifo.c_str(), "not a regular file"));
    EXPECT_EQ(readWhole(target), "kept where it is");
    const std::string movedLink = m_temp / *copiesOf(m_temp, "settings").begin();
    EXPECT_TRUE(fs::is_symlink(movedLink));
    EXPECT_EQ(fs::read_symlink(movedLink).string(), target);
    EXPECT_TRUE(fs::is_fifo(m_temp / *copiesOf(m_temp, "fifo").begin()));
}

TEST_F(MoveAsideTest, KeepsOnlyTheNewestCopies)
{
    // Old copies from earlier days, and more moves within one second than are kept.
    m_temp.write("scores.lua.bad-20000101-000000", "oldest");
    m_temp.write("scores.lua.bad-20010101-000000", "older");
    m_temp.write("other.lua.bad-20000101-000000", "another file's copy");
    std::string last;
    for (int i = 0; i < 5; ++i) {
        last = "refused " + std::to_string(i);
        ASSERT_TRUE(moveFileAside(m_temp.write("scores.lua", last).c_str(), "garbage"));
    }
    const std::set<std::string> copies = copiesOf(m_temp, "scores.lua");
    ASSERT_EQ(copies.size(), static_cast<std::size_t>(kKeptMovedAsideCopies));
    EXPECT_EQ(copies.count("scores.lua.bad-20010101-000000"), 0u);
    // The newest name holds the last file moved.
    EXPECT_EQ(readWhole(m_temp / *copies.rbegin()), last);
    EXPECT_TRUE(fs::exists(m_temp / "other.lua.bad-20000101-000000"));

    // Each removal is logged, naming the copy: the two old ones and two of the five new ones.
    const std::string removed =
        " was removed: only the newest 3 copies of " + (m_temp / "scores.lua") + " are kept";
    std::size_t logged = 0;
    for (std::size_t at = m_log.find(removed); at != std::string::npos; at = m_log.find(removed, at + 1))
        ++logged;
    EXPECT_EQ(logged, 4u) << m_log;
    for (const char* gone : {"scores.lua.bad-20000101-000000", "scores.lua.bad-20010101-000000"})
        EXPECT_NE(m_log.find((m_temp / gone) + removed), std::string::npos) << gone << "\n" << m_log;

    // A copy that cannot be removed (a folder moved aside) says why.
    ASSERT_TRUE(fs::create_directory(m_temp / "scores.lua.bad-19990101-000000"));
    m_log.clear();
    ASSERT_TRUE(moveFileAside(m_temp.write("scores.lua", "once more").c_str(), "garbage"));
    EXPECT_NE(
        m_log.find((m_temp / "scores.lua.bad-19990101-000000") + " could not be removed: Is a directory"),
        std::string::npos)
        << m_log;
}

} // namespace
} // namespace Ovra
