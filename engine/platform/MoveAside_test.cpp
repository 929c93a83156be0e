// Tests of moving a refused file aside: the name, what is moved (never a link's target), and
// how many copies are kept.
#include "platform/MoveAside.h"

#include "core/DebugLog.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

    // Writes bytes to saves/players.dat and moves it aside as its owner does: the older copies
    // removed at once, or once the new file is in place. Answers the copy.
    utf8string moveAgain(const std::string& bytes, MovedAsideCopies older)
    {
        const std::string path = m_temp.write("saves/players.dat", bytes);
        utf8string copy;
        EXPECT_TRUE(moveFileAside(path.c_str(), "refused", &copy, older));
        if (older == MovedAsideCopies::KeepOlder)
            removeOlderMovedAsideCopies(path.c_str(), copy);
        return copy;
    }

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

// "YYYYMMDD-HHMMSS" of a time, as copies are named.
std::string stampOf(std::time_t time)
{
    std::tm utc{};
    ::gmtime_r(&time, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    return stamp;
}

// Copies named ahead of the clock (a clock that ran ahead, then was set right): the copy just
// made is never the one removed, at once or by the owner once its new file is in place, and
// later moves remove the copies in the order they were made.
TEST_F(MoveAsideTest, ACopyMadeWhileTheClockIsBehindTheOlderCopiesIsKept)
{
    const std::time_t hourAhead = std::time(nullptr) + 3600;
    struct Case
    {
        const char* what;
        std::vector<std::string> earlier; // the copies there, oldest first
        bool orderKnown;                  // the earlier names hold times a new one can follow
    };
    const Case cases[] = {
        {"an hour ahead", {stampOf(hourAhead), stampOf(hourAhead + 1), stampOf(hourAhead + 1) + "-01"}, true},
        {"a century ahead, the last second's counts used up",
         {"21001231-235958", "21001231-235959-98", "21001231-235959-99"},
         true},
        {"a name no later one fits after",
         {"20000101-000000", "20010101-000000", "99991231-235959-99"},
         false},
    };
    for (const Case& c : cases) {
        for (const MovedAsideCopies older : {MovedAsideCopies::RemoveOlder, MovedAsideCopies::KeepOlder}) {
            const std::string what =
                std::string(c.what) + (older == MovedAsideCopies::KeepOlder ? ", kept" : "");
            fs::remove_all(m_temp / "saves");
            ASSERT_TRUE(fs::create_directory(m_temp / "saves"));
            for (const std::string& name : c.earlier)
                m_temp.write("saves/players.dat.bad-" + name, name);
            std::vector<std::string> moved;
            for (int move = 0; move < 3; ++move) {
                m_log.clear();
                moved.push_back("profile " + std::to_string(move));
                const utf8string copy = moveAgain(moved.back(), older);
                EXPECT_EQ(m_log.find(copy.bytes() + " was removed"), std::string::npos) << what << "\n"
                                                                                        << m_log;
                ASSERT_TRUE(fs::exists(copy.bytes())) << what << move << "\n" << m_log;
                EXPECT_EQ(readWhole(copy.bytes()), moved.back()) << what << move;
                // players.dat.bad-YYYYMMDD-HHMMSS, a count after it or not
                const std::string name = fs::path(copy.bytes()).filename().string();
                EXPECT_TRUE(name.size() == 31 || (name.size() == 34 && name[31] == '-')) << what << name;
                std::set<std::string> held;
                for (const auto& entry : fs::directory_iterator(m_temp / "saves"))
                    if (entry.path().filename().string().rfind("players.dat.bad-", 0) == 0)
                        held.insert(readWhole(entry.path().string()));
                EXPECT_EQ(held.size(), static_cast<std::size_t>(kKeptMovedAsideCopies)) << what << move;
                if (!c.orderKnown)
                    continue;
                // The oldest go first: the earlier copies made way one by one.
                std::set<std::string> expected(c.earlier.begin() + move + 1, c.earlier.end());
                expected.insert(moved.begin(), moved.end());
                EXPECT_EQ(held, expected) << what << move << "\n" << m_log;
            }
        }
    }
}

// Names the game does not make (a copy a person renamed, a time that is no date, a count out
// of range) are never counted among the kept copies nor removed; a copy named after the last
// second a name can hold, which no later name follows, is taken for the oldest, so each new
// copy still costs only the oldest of the game's own.
TEST_F(MoveAsideTest, OnlyCopiesTheGameNamedAreCountedAndRemoved)
{
    const std::vector<std::string> others = {"zzz",
                                             "",
                                             "20000101-000000.txt",
                                             "20000101-000000-00",
                                             "20000101-000000-0x",
                                             "20000101-000000-1a",
                                             "20000101-000000-x1",
                                             "20000101-000000-100",
                                             "20000101-000000+01",
                                             "20000101-000000_01",
                                             "20001301-000000",
                                             "2000-01-01"};
    const std::string last = "99991231-235959-99";
    for (const MovedAsideCopies older : {MovedAsideCopies::RemoveOlder, MovedAsideCopies::KeepOlder}) {
        const std::string what =
            older == MovedAsideCopies::KeepOlder ? "kept, then removed" : "removed at once";
        fs::remove_all(m_temp / "saves");
        ASSERT_TRUE(fs::create_directory(m_temp / "saves"));
        for (const std::string& name : others)
            m_temp.write("saves/players.dat.bad-" + name, "by hand " + name);
        m_temp.write("saves/players.dat.bad-" + last, "the last stamp");
        std::vector<std::string> moved;
        for (int move = 0; move < 5; ++move) {
            moved.push_back("profile " + std::to_string(move));
            const utf8string copy = moveAgain(moved.back(), older);
            EXPECT_EQ(readWhole(copy.bytes()), moved.back()) << what << move;
            for (const std::string& name : others)
                EXPECT_EQ(readWhole(m_temp / ("saves/players.dat.bad-" + name)), "by hand " + name)
                    << what << move << " " << name << "\n"
                    << m_log;
            // The newest moves are held; the last stamp goes first, when a third copy is made.
            std::set<std::string> expected(moved.end() - std::min<std::size_t>(moved.size(), 3), moved.end());
            if (move < 2)
                expected.insert("the last stamp");
            std::set<std::string> held;
            for (const auto& entry : fs::directory_iterator(m_temp / "saves")) {
                const std::string bytes = readWhole(entry.path().string());
                if (entry.path().filename() != "players.dat" && bytes.rfind("by hand ", 0) != 0)
                    held.insert(bytes);
            }
            EXPECT_EQ(held, expected) << what << move << "\n" << m_log;
        }
    }
}

// A copy holding given bytes is found among the game's own copies of the file alone: not in a
// copy renamed by hand, another file's copy, a copy that only begins with them, nor through a
// link moved aside, whose target may change.
TEST_F(MoveAsideTest, FindsTheKeptCopyHoldingTheBytes)
{
    const std::string bytes = "Ada, 4321";
    const std::string path = m_temp / "saves/players.dat";
    const std::string target = m_temp.write("elsewhere", bytes);
    m_temp.write("saves/players.dat.bad-20000101-000000", "another profile");
    m_temp.write("saves/players.dat.bad-20000101-000001", bytes + " and more");
    m_temp.write("saves/players.dat.bad-20000101-000002.txt", bytes);
    m_temp.write("saves/scores.lua.bad-20000101-000000", bytes);
    ASSERT_EQ(::symlink(target.c_str(), (m_temp / "saves/players.dat.bad-20000101-000003").c_str()), 0);
    EXPECT_EQ(movedAsideCopyHolding(path.c_str(), bytes), utf8string());
    EXPECT_EQ(movedAsideCopyHolding(path.c_str(), "Ada"), utf8string());

    const std::string copy = m_temp.write("saves/players.dat.bad-20000101-000000-01", bytes);
    EXPECT_EQ(movedAsideCopyHolding(path.c_str(), bytes), utf8string(copy));
    EXPECT_EQ(movedAsideCopyHolding(path.c_str(), ""), utf8string());
    EXPECT_EQ(movedAsideCopyHolding((m_temp / "saves/none/players.dat").c_str(), bytes), utf8string());
}

} // namespace
} // namespace Ovra
