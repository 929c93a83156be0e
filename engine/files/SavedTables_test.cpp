// Tests of saved tables: both stored forms read back, and files replaced whole.
#include "files/SavedTables.h"

#include "testing/SavedDataTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace Ovra {
namespace {

using testing::readWhole;

class SavedTablesTest : public testing::SavedDataFixture
{};

TEST_F(SavedTablesTest, PlainAndScrambledFilesReadBackToTheSameTable)
{
    run("saved = { name = 'caf\\195\\169', list = { 1, 2.5, true }, nested = { deep = { 'x' } } }");
    const LuaVar saved = eval("saved");
    for (const bool scramble : {false, true}) {
        const std::string path = m_temp / (scramble ? "scrambled.lua" : "plain.lua");
        ASSERT_TRUE(writeSavedTable(*m_state, saved, path.c_str(), "savedTable", 2, scramble));
        EXPECT_EQ(readWhole(path).rfind("savedTable = ", 0) == 0, !scramble);
        LuaVar back(m_state.get());
        ASSERT_TRUE(readSavedTable(*m_state, path.c_str(), "savedTable", back));
        LuaVar globals = m_state->getGlobals();
        globals["back"] = back;
        EXPECT_TRUE(eval("back.name == saved.name and back.list[2] == 2.5 and back.list[3] == true"
                         " and back.nested.deep[1] == 'x' and back ~= saved")
                        .toBool());
        LuaVar other(m_state.get());
        EXPECT_TRUE(readSavedTable(*m_state, path.c_str(), "otherName", other));
        EXPECT_TRUE(other.isNil());
    }
    run("back = nil saved = nil");
    LuaVar missing(m_state.get());
    EXPECT_FALSE(readSavedTable(*m_state, (m_temp / "missing.lua").c_str(), "savedTable", missing));
}

TEST_F(SavedTablesTest, ATableTheSaverRefusesLeavesTheFileAlone)
{
    const std::string path = m_temp.write("file.lua", "old");
    run("cyclic = {} cyclic.self = cyclic");
    EXPECT_FALSE(writeSavedTable(*m_state, eval("cyclic"), path.c_str(), "t", 1, true));
    EXPECT_EQ(readWhole(path), "old");
    run("cyclic = nil");
}

TEST_F(SavedTablesTest, FilesAreReplacedPrivatelyAndNeverWrittenThroughALink)
{
    const std::string target = m_temp.write("elsewhere", "keep");
    const std::string path = m_temp / "file.dat";
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    run("saved = { 1 }");
    ASSERT_TRUE(writeSavedTable(*m_state, eval("saved"), path.c_str(), "t", 1, false));
    run("saved = nil");
    EXPECT_EQ(readWhole(path).rfind("t = ", 0), 0u);
    EXPECT_EQ(readWhole(target), "keep");
    struct stat info;
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A damaged file is reported with the error of its text, under the file's own name (a long
// folder would otherwise leave only the start of the path in the message), whether the text is
// stored scrambled or plain; the error of the other form speaks of bytes nobody wrote.
TEST_F(SavedTablesTest, ADamagedFileIsReportedWithItsTextsErrorUnderItsOwnName)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"savedTable = { a = 1 }\nbroken here\n", "players.dat:2: '=' expected near 'here'"},
        {"hello world", "players.dat:1: '=' expected near 'world'"},
        {"while true do end", "instruction limit reached"},
        {"savedTable = { name = 'caf\xC3\xA9' }\n}", "players.dat:2: unexpected symbol near '}'"},
    };
    const std::string folder = "a-folder-name-long-enough-to-push-the-file-name-past-sixty-bytes";
    for (const Case& c : cases) {
        for (const bool scramble : {true, false}) {
            const std::string path =
                m_temp.write(folder + "/players.dat", scramble ? testing::scrambledCopy(c.text) : c.text);
            m_log.clear();
            LuaVar back(m_state.get());
            EXPECT_FALSE(readSavedTable(*m_state, path.c_str(), "savedTable", back));
            EXPECT_NE(m_log.find(path + " refused: "), std::string::npos) << c.text << scramble << m_log;
            EXPECT_NE(m_log.find(c.error), std::string::npos) << c.text << scramble << m_log;
            EXPECT_EQ(m_log.find("char("), std::string::npos) << c.text << scramble << m_log;
        }
    }
}

// A save that cannot be written says why.
TEST_F(SavedTablesTest, AFailedSaveNamesTheReason)
{
    // Permissions do not stop the superuser the tests may run as; a file standing where the
    // folder should be stops everyone.
    const std::string notAFolder = m_temp.write("plain-file", "x");
    run("saved = { 1 }");
    m_log.clear();
    EXPECT_FALSE(
        writeSavedTable(*m_state, eval("saved"), (notAFolder + "/scores.lua").c_str(), "t", 1, true));
    run("saved = nil");
    EXPECT_NE(m_log.find("scores.lua not saved: it could not be written (" +
                         std::string(std::strerror(ENOTDIR)) + ")"),
              std::string::npos)
        << m_log;
}

} // namespace
} // namespace Ovra
