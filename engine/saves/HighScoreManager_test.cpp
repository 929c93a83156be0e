// Tests of the high-score manager: the scores file saved, read back and rewritten.
#include "saves/HighScoreManager.h"

#include "files/FileSystem.h"
#include "testing/SavedDataTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace Ovra {
namespace {

using testing::numberKeyedFields;
using testing::numbersCollidingInTheTablesHash;
using testing::QuickestReads;
using testing::quickestReads;
using testing::randomNumbers;
using testing::readWhole;
using testing::scrambledCopy;

class HighScoreManagerTest : public testing::SavedDataFixture
{
protected:
    void SetUp() override
    {
        SavedDataFixture::SetUp();
        m_factory->registerSharedFactory("HighScoreEntry",
                                         std::make_shared<SharedFactoryOf<HighScoreEntry>>());
    }
    void releaseObjects() override { m_manager.reset(); }

    HighScoreManager& load(const char* version)
    {
        m_manager.reset();
        m_manager = std::make_unique<HighScoreManager>(m_state.get(), "online", version, m_factory.get(),
                                                       savedDataFolder());
        m_manager->load();
        return *m_manager;
    }

    std::string scoresPath() const { return savedDataFolder() + "/players/scores.lua"; }
    // The file's table, read back as data.
    LuaVar storedScores()
    {
        LuaVar table(m_state.get());
        EXPECT_TRUE(readSavedTable(*m_state, scoresPath().c_str(), "highscoreTables", table));
        return table;
    }

    // The bytes of each moved-aside copy of the scores file, oldest first.
    std::vector<std::string> copiesOfScores() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(savedDataFolder() + "/players"))
            if (entry.path().filename().string().rfind("scores.lua.bad-", 0) == 0)
                names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        std::vector<std::string> copies;
        for (const std::string& name : names)
            copies.push_back(readWhole(name));
        return copies;
    }

    std::unique_ptr<HighScoreManager> m_manager;
};

TEST_F(HighScoreManagerTest, FirstStartWritesNothingUntilTheOrderlyExit)
{
    HighScoreManager& manager = load("2");
    EXPECT_TRUE(manager.getTables().empty());
    EXPECT_FALSE(fileExists(scoresPath().c_str()));
    EXPECT_TRUE(directoryExists((savedDataFolder() + "/players").c_str()));

    manager.save();
    // Stored scrambled.
    EXPECT_EQ(readWhole(scoresPath()).find("highscoreTables"), std::string::npos);
    const LuaVar stored = storedScores();
    EXPECT_TRUE(LuaVar(stored["version"]) == "2");
    EXPECT_EQ(LuaVar(stored["uid"]).toNumber(), manager.getUid());
    EXPECT_GE(manager.getUid(), 0);
    EXPECT_EQ(LuaVar(stored["tables"]).countEntries(), 0);
}

TEST_F(HighScoreManagerTest, TablesAreSavedAndReadBackAndLastScoresLastOneRun)
{
    HighScoreManager& first = load("2");
    auto easy = std::make_shared<HighScoreTable>();
    easy->getEntries().pushBack(std::make_shared<HighScoreEntry>("Ann", 300));
    easy->getEntries().pushBack(std::make_shared<HighScoreEntry>("Bob", 120));
    easy->setLastScore(120);
    easy->setMaxEntries(10);
    easy->setUid(77);
    first.getTables()["easy"] = easy;
    first.getTables()["hard"] = std::make_shared<HighScoreTable>();
    first.save();
    const int uid = first.getUid();

    // A table without entries is written without the key; without maxEntries it keeps -1.
    const LuaVar stored = storedScores();
    EXPECT_TRUE(LuaVar(stored["tables"]["hard"]["entries"]).isNil());
    EXPECT_EQ(LuaVar(stored["tables"]["hard"]["maxEntries"]).toNumber(), -1);
    EXPECT_EQ(LuaVar(stored["tables"]["easy"]["lastScore"]).toNumber(), 120);

    HighScoreManager& second = load("2");
    EXPECT_EQ(second.getUid(), uid);
    ASSERT_EQ(second.getTables().size(), 2u);
    const HighScoreTable& readEasy = *second.getTables()["easy"];
    EXPECT_EQ(readEasy.getLastScore(), -1);
    EXPECT_EQ(readEasy.getMaxEntries(), 10);
    EXPECT_EQ(readEasy.getUid(), 77);
    ASSERT_EQ(readEasy.getEntries().size(), 2);
    EXPECT_EQ(readEasy.getEntries()[0]->getName(), "Ann");
    EXPECT_EQ(readEasy.getEntries()[0]->getScore(), 300);
    EXPECT_EQ(readEasy.getEntries()[1]->getName(), "Bob");
    EXPECT_EQ(second.getTables()["hard"]->getMaxEntries(), -1);
    EXPECT_TRUE(second.getTables()["hard"]->getEntries().empty());
    // Loading wrote the file back at once, with the last score forgotten.
    EXPECT_EQ(LuaVar(storedScores()["tables"]["easy"]["lastScore"]).toNumber(), -1);
}

TEST_F(HighScoreManagerTest, AFileOfAnotherVersionIsRewrittenAtOnce)
{
    m_temp.write(
        "saved/players/scores.lua",
        scrambledCopy("highscoreTables = { version = '1', uid = 5, tables = {"
                      " easy = { maxEntries = 3, entries = { { class = 'HighScoreEntry', name = 'Ann',"
                      " score = 9 } } } } }"));
    const std::string older = readWhole(scoresPath());
    HighScoreManager& manager = load("2");
    EXPECT_TRUE(manager.getTables().empty());
    EXPECT_NE(manager.getUid(), 5);
    // The old file is kept beside the new one.
    EXPECT_EQ(copiesOfScores(), std::vector<std::string>{older});
    const LuaVar stored = storedScores();
    EXPECT_TRUE(LuaVar(stored["version"]) == "2");
    EXPECT_EQ(LuaVar(stored["uid"]).toNumber(), manager.getUid());
    EXPECT_EQ(LuaVar(stored["tables"]).countEntries(), 0);
}

// Touching the scores file, setting its mode again or linking to it while the game runs leaves
// its bytes as the game wrote them: session after session the save writes over it without a
// copy, and the copy kept of a file the game refused before stays.
TEST_F(HighScoreManagerTest, AFileWhoseBytesNothingChangedIsWrittenOverWithoutACopy)
{
    for (const testing::MetadataChange change : testing::kMetadataChanges) {
        std::filesystem::remove_all(savedDataFolder());
        m_temp.write(
            "saved/players/scores.lua",
            scrambledCopy("highscoreTables = { version = '1', uid = 5, tables = { easy = { entries = {"
                          " { class = 'HighScoreEntry', name = 'Ann', score = 4321 } } } } }"));
        const std::vector<std::string> kept = {readWhole(scoresPath())};
        load("2");
        ASSERT_EQ(copiesOfScores(), kept) << testing::describe(change);
        for (int session = 0; session < 4; ++session) {
            HighScoreManager& manager = load("2");
            testing::changeOnlyMetadata(scoresPath(), change);
            m_log.clear();
            manager.save();
            EXPECT_EQ(copiesOfScores(), kept) << testing::describe(change) << " " << session << "\n" << m_log;
            EXPECT_EQ(m_log.find("moved aside"), std::string::npos) << testing::describe(change) << "\n"
                                                                    << m_log;
        }
    }
}

TEST_F(HighScoreManagerTest, EntriesThatAreNotHighScoreEntriesAreDroppedAndRefusedFilesKept)
{
    m_temp.write("saved/players/scores.lua",
                 "highscoreTables = { version = '2', uid = 5, tables = { easy = { entries = {"
                 " { class = 'LuaObject' }, { class = 'Unknown' }, 'text',"
                 " { class = 'HighScoreEntry', name = 'Ann', score = 9 } } } } }");
    const std::string foreign = readWhole(scoresPath());
    HighScoreManager& manager = load("2");
    EXPECT_EQ(manager.getUid(), 5);
    ASSERT_EQ(manager.getTables().size(), 1u);
    ASSERT_EQ(manager.getTables()["easy"]->getEntries().size(), 1);
    EXPECT_EQ(manager.getTables()["easy"]->getEntries()[0]->getScore(), 9);
    EXPECT_TRUE(m_platform->getShownBoxes().empty());
    // The file the dropped entries came from is kept beside the one load wrote back.
    EXPECT_EQ(copiesOfScores(), std::vector<std::string>{foreign});
    std::filesystem::remove_all(savedDataFolder() + "/players");

    const std::string hostile = "highscoreTables = { version = '2' } while true do end";
    m_temp.write("saved/players/scores.lua", hostile);
    EXPECT_TRUE(load("2").getTables().empty());
    EXPECT_EQ(readWhole(scoresPath()), hostile);
    EXPECT_TRUE(copiesOfScores().empty());
    // The orderly exit writes the tables, after moving the refused file aside.
    EXPECT_TRUE(m_manager->save());
    EXPECT_EQ(copiesOfScores(), std::vector<std::string>{hostile});
    EXPECT_NE(m_log.find(scoresPath() + " (damaged"), std::string::npos) << m_log;
}

// A field the game cannot use as stored is replaced (by its default, or brought into range),
// the log names it with the value as stored and what is used, and the original file is kept
// beside the one load writes back. A file whose every field is usable is not moved aside.
// Each file is data: the damage is done to the table here and the file is what the game's
// writer makes of it.
TEST_F(HighScoreManagerTest, AFieldNotUsedAsStoredIsLoggedAndTheFileKeptAside)
{
    const std::string valid = "highscoreTables = { version = '2', uid = 5, tables = { easy = { maxEntries = "
                              "3, lastScore = 4, uid = 7,"
                              " entries = { { class = 'HighScoreEntry', name = 'Ann', score = 900 },"
                              " { class = 'HighScoreEntry', name = 'Bob', score = 800 } } } } }\n"
                              "local t = highscoreTables\n";
    struct Case
    {
        const char* damage; // a statement on t, the file's table
        const char* taken;  // what the game goes on with (see describe)
        const char* logged; // null: the file is usable whole
        // Written into the file's table as text: what the writer cannot make.
        const char* inserted = "";
    };
    const Case cases[] = {
        {"", "5 easy(3,7):Ann=900,Bob=800", nullptr},
        {"t.tables = 'x'", "5", "tables = \"x\" is no table; no tables are used"},
        {"t.tables.easy = 5", "5 easy(-1,0):", "tables.easy = 5 is no table; an empty table is used"},
        {"t.tables.easy.entries = true", "5 easy(3,7):", "tables.easy.entries = true is no table"},
        {"t.tables.easy.entries[1].class = 'LuaObject'", "5 easy(3,7):Bob=800",
         "tables.easy.entries[1] = a table is of class \"LuaObject\", no high-score entry; it is dropped"},
        {"t.tables.easy.entries[2] = 'text'", "5 easy(3,7):Ann=900",
         "tables.easy.entries[2] = \"text\" is no high-score entry; it is dropped"},
        // An entry past a gap is read, and written back in the gap's place: never in silence.
        {"t.tables.easy.entries[5] = { class = 'HighScoreEntry', name = 'Cy', score = 700 }",
         "5 easy(3,7):Ann=900,Bob=800,Cy=700",
         "tables.easy.entries[5] = a table is past a gap in the list, after [2]; it is read all the same, "
         "and written back in the gap's place"},
        {"t.tables.easy.entries[1] = nil", "5 easy(3,7):Bob=800",
         "tables.easy.entries[2] = a table is past a gap in the list, which has no [1]"},
        {"t.tables.easy.entries[1].score = 1/0", "5 easy(3,7):Ann=2147483647,Bob=800",
         "high-score entry \"Ann\": score = inf is out of range (-2147483648 to 2147483647); 2147483647 is "
         "used"},
        {"t.tables.easy.entries[2].score = 'lots'", "5 easy(3,7):Ann=900,Bob=0",
         "high-score entry \"Bob\": score = \"lots\" is no number; 0 is used"},
        // The entry's script property takes the number as its text.
        {"t.tables.easy.entries[1].name = 42", "5 easy(3,7):42=900,Bob=800",
         "high-score entry: name = 42 is no text; \"42\" is used"},
        {"t.tables.easy.maxEntries = 2.5", "5 easy(2,7):Ann=900,Bob=800",
         "tables.easy.maxEntries = 2.5 is not whole"},
        {"t.tables.easy.uid = 0/0", "5 easy(3,0):Ann=900,Bob=800",
         "tables.easy.uid = nan is no number; 0 is used"},
        {"t.uid = -2^40", "-2147483648 easy(3,7):Ann=900,Bob=800",
         "uid = -1099511627776 is out of range (-2147483648 to 2147483647); -2147483648 is used"},
        // Fields the game does not know are written back as read: no damage, unless they
        // cannot be written back.
        {"t.newer = { 1, x = 'y' } t.tables.easy.newer = true t.tables.easy.entries[2].newer = 'z'",
         "5 easy(3,7):Ann=900,Bob=800", nullptr},
        // A table that holds itself is made by code alone: see WhatIsNoDataIsLoggedAndTheFileKeptAside.
        {"", "5 easy(3,7):Ann=900,Bob=800", "high scores: [a table] = 1 has a key of type table",
         "[{}] = 1, "},
        // A list's named key is its own field, never an entry; a table is known by its name.
        {"t.tables.easy.entries.best = { class = 'HighScoreEntry', name = 'Cy', score = 1 }",
         "5 easy(3,7):Ann=900,Bob=800", nullptr},
        {"t.tables[1] = { maxEntries = 2 }", "5 easy(3,7):Ann=900,Bob=800",
         "tables[1] = a table has a key of type number; it is dropped"},
        {"t.tables[true] = { maxEntries = 2 }", "5 easy(3,7):Ann=900,Bob=800",
         "tables[true] = a table has a key of type boolean; it is dropped"},
    };
    const auto describe = [](HighScoreManager& manager) {
        std::string out = std::to_string(manager.getUid());
        for (const auto& [name, table] : manager.getTables()) {
            out += " " + name.bytes() + "(" + std::to_string(table->getMaxEntries()) + "," +
                   std::to_string(table->getUid()) + "):";
            for (int i = 0; i < table->getEntries().size(); ++i)
                out += (i == 0 ? "" : ",") + table->getEntries()[i]->getName().bytes() + "=" +
                       std::to_string(table->getEntries()[i]->getScore());
        }
        return out;
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(savedDataFolder());
        std::string text = literalOf("highscoreTables", valid + c.damage);
        const std::string head = "highscoreTables = {";
        ASSERT_EQ(text.rfind(head, 0), 0u) << text;
        text.insert(head.size(), c.inserted);
        SCOPED_TRACE(text);
        const std::string original = m_temp.write("saved/players/scores.lua", scrambledCopy(text));
        const std::string bytes = readWhole(original);
        m_log.clear();
        EXPECT_EQ(describe(load("2")), c.taken) << c.damage << c.inserted;
        const bool damaged = c.logged != nullptr;
        EXPECT_EQ(m_log.find(scoresPath() + " not taken whole") != std::string::npos, damaged)
            << c.damage << m_log;
        if (damaged) {
            EXPECT_NE(m_log.find(c.logged), std::string::npos) << c.damage << m_log;
            EXPECT_EQ(copiesOfScores(), std::vector<std::string>{bytes}) << c.damage;
            EXPECT_NE(m_log.find(scoresPath() + " (not taken whole"), std::string::npos) << c.damage << m_log;
        } else {
            EXPECT_EQ(m_log, "") << c.damage;
            EXPECT_TRUE(copiesOfScores().empty()) << c.damage;
        }
        // What was written back is usable whole: read again, nothing more is moved aside.
        m_log.clear();
        EXPECT_EQ(describe(load("2")), c.taken) << c.damage;
        EXPECT_EQ(m_log, "") << c.damage;
        EXPECT_EQ(copiesOfScores().size(), damaged ? 1u : 0u) << c.damage;
    }
}

// A newer version's fields, or a tool's, survive this version at every level of the file:
// the file itself, a table and an entry.
TEST_F(HighScoreManagerTest, FieldsTheGameDoesNotKnowAreWrittenBackAsRead)
{
    m_temp.write("saved/players/scores.lua",
                 "highscoreTables = { version = '2', uid = 5, secretBonus = 77, tables = { easy = {"
                 " maxEntries = 3, season = { 'spring', n = 2 }, entries = {"
                 " { class = 'HighScoreEntry', name = 'Ann', score = 9, medal = 'gold' },"
                 " best = { class = 'HighScoreEntry', name = 'Cy', score = 1 } } },"
                 " hard = { newer = true, entries = { top = 'x' } } } }");
    for (int round = 0; round < 2; ++round) {
        HighScoreManager& manager = load("2");
        ASSERT_EQ(manager.getTables().size(), 2u) << round;
        // A named key of the list is no entry of it.
        EXPECT_EQ(manager.getTables()["easy"]->getEntries().size(), 1) << round;
        EXPECT_EQ(manager.getTables()["hard"]->getEntries().size(), 0) << round;
        // The game's own fields win over anything kept.
        manager.getTables()["easy"]->setMaxEntries(4);
        ASSERT_TRUE(manager.save());
        LuaVar globals = m_state->getGlobals();
        globals["stored"] = storedScores();
        EXPECT_TRUE(eval("stored.secretBonus == 77 and stored.tables.easy.season[1] == 'spring'"
                         " and stored.tables.easy.season.n == 2 and stored.tables.easy.maxEntries == 4"
                         " and stored.tables.easy.entries[1].medal == 'gold'"
                         " and stored.tables.easy.entries[1].score == 9 and stored.tables.hard.newer == true"
                         " and stored.tables.easy.entries.best.name == 'Cy' and stored.tables.easy.entries[2] == nil"
                         " and stored.tables.hard.entries.top == 'x' and stored.tables.hard.entries[1] == nil")
                        .toBool())
            << round;
        run("stored = nil");
    }
    EXPECT_EQ(m_log, "");
    EXPECT_TRUE(copiesOfScores().empty());
}

// A saved file is read as data, never run. What only code can make (a function, a table that
// holds itself, one shared along 2^40 paths by a kilobyte of locals, a statement on a table)
// refuses the file whole: the log says what was met and on which line, none of its scores are
// taken, the file stays as it is until the save, which keeps it aside and writes the scores the
// game has; the next start takes that whole.
TEST_F(HighScoreManagerTest, WhatIsNoDataIsLoggedAndTheFileKeptAside)
{
    const std::string scores =
        "highscoreTables = { version = '2', uid = 5, tables = { easy = { maxEntries = 3,"
        " entries = { { class = 'HighScoreEntry', name = 'Ann', score = 9 } } } } }\n";
    const std::string dag = testing::tableSharedAlong2To40PathsCode();
    struct Case
    {
        const char* what;
        std::string text;
        const char* said;
    };
    const Case cases[] = {
        {"a function in a list",
         "highscoreTables = { version = '2', uid = 5, tables = { easy = { maxEntries = 3,\n"
         " entries = { { class = 'HighScoreEntry', name = 'Ann', score = 9 }, f = function() end } } } }",
         "not data: `function` at line 2"},
        {"a function as a key",
         "highscoreTables = { version = '2', uid = 5, tables = { easy = { maxEntries = 3,\n\n"
         " entries = { { class = 'HighScoreEntry', name = 'Ann', score = 9 } }, [function() end] = 1 } } }",
         "not data: `function` at line 3"},
        {"a table that holds itself", scores + "local t = highscoreTables\nt.tables.easy.loop = t\n",
         "not data: `local` at line 2"},
        {"an entry that holds the file's table",
         scores + "highscoreTables.tables.easy.entries[1].loop = highscoreTables\n",
         "not data: `.` at line 2"},
        {"a table shared along 2^40 paths",
         dag + "highscoreTables = { version = '2', uid = 5, dagUnknown = t40, tables = { easy = {"
               " maxEntries = 3, entries = { { class = 'HighScoreEntry', name = 'Ann', score = 9 } } } } }",
         "not data: `local` at line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(savedDataFolder());
        const std::string bytes = readWhole(m_temp.write("saved/players/scores.lua", scrambledCopy(c.text)));
        m_log.clear();
        HighScoreManager& manager = load("2");
        EXPECT_TRUE(manager.getTables().empty());
        EXPECT_NE(manager.getUid(), 5);
        EXPECT_NE(m_log.find(scoresPath() + " refused: " + c.said), std::string::npos) << m_log;
        EXPECT_TRUE(readWhole(scoresPath()) == bytes);
        EXPECT_TRUE(copiesOfScores().empty());
        ASSERT_TRUE(manager.save()) << m_log;
        EXPECT_EQ(copiesOfScores(), std::vector<std::string>{bytes});
        EXPECT_NE(m_log.find(scoresPath() + " (damaged"), std::string::npos) << m_log;
        // What was written back is read whole.
        m_log.clear();
        EXPECT_TRUE(load("2").getTables().empty());
        EXPECT_EQ(m_log, "");
        EXPECT_EQ(copiesOfScores().size(), 1u);
    }
}

TEST_F(HighScoreManagerTest, AFileThatCannotBeReadIsKept)
{
    std::filesystem::create_directories(savedDataFolder() + "/players");
    ASSERT_EQ(::symlink(scoresPath().c_str(), scoresPath().c_str()), 0);
    HighScoreManager& manager = load("2");
    EXPECT_FALSE(manager.save());
    EXPECT_EQ(std::filesystem::read_symlink(scoresPath()), scoresPath());
    EXPECT_TRUE(copiesOfScores().empty());
    EXPECT_NE(m_log.find(scoresPath() + " not saved"), std::string::npos) << m_log;
}

// Unknown fields that can each be written back, but together with the scores are more than the
// reader takes: the one that makes it so is dropped at the save, rather than the scores or the
// other, wherever in the file they stand (the file's own first, then each table's in the order the
// game writes it); the file that held it is kept aside once, and what is written is read whole at
// the next start.
TEST_F(HighScoreManagerTest, UnknownFieldsTooLargeTogetherAreDroppedAtTheSave)
{
    // Each kept at the read: the file's bound on them set past their text.
    const testing::ScopedUnknownFieldsBound bound(32u << 20);
    // Bytes the saver writes as \128 each: 1 MiB of text in the small one, 15.5 MiB in the large
    // one, which the file can hold alone but not with the small one.
    const std::string small = "'" + std::string(1u << 18, '\x80') + "'";
    const std::string large = "'" + std::string(31u << 17, '\x80') + "'";
    const std::string ann = "entries = { { class = 'HighScoreEntry', name = 'Ann', score = 9 } }";
    // The first in the order the game writes them is the small one, which stays.
    struct Case
    {
        const char* where;
        std::string tables, beside;
        const char* kept;    // where the small field stands
        const char* dropped; // the large one, as the log names it
    };
    const Case cases[] = {
        {"both beside the tables", "easy = { maxEntries = 3, " + ann + " }", "first = " + small + ", second = " + large,
         "stored.first", "high scores: second"},
        {"one beside the tables, one in a table", "easy = { maxEntries = 3, second = " + large + ", " + ann + " }",
         "first = " + small, "stored.first", "high scores: tables.easy.second"},
        {"one in each of two tables",
         "easy = { maxEntries = 3, first = " + small + ", " + ann + " }, hard = { second = " + large + " }", "",
         "stored.tables.easy.first", "high scores: tables.hard.second"},
        // "entries" is written before "first".
        {"one in a table, one in its entry",
         "easy = { maxEntries = 3, first = " + large +
             ", entries = { { class = 'HighScoreEntry', name = 'Ann', score = 9, second = " + small + " } } }",
         "", "stored.tables.easy.entries[1].second", "high scores: tables.easy.first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        std::filesystem::remove_all(savedDataFolder() + "/players");
        const std::string original = readWhole(m_temp.write(
            "saved/players/scores.lua", "highscoreTables = { version = '2', uid = 5, tables = { " + c.tables + " }" +
                                            (c.beside.empty() ? "" : ", " + c.beside) + " }"));
        for (int start = 0; start < 2; ++start) {
            m_log.clear();
            HighScoreManager& manager = load("2");
            EXPECT_EQ(manager.getUid(), 5) << start;
            ASSERT_EQ(manager.getTables().count("easy"), 1u) << start;
            const auto& entries = manager.getTables()["easy"]->getEntries();
            ASSERT_EQ(entries.size(), 1) << start;
            EXPECT_EQ(entries[0]->getName(), "Ann") << start;
            EXPECT_EQ(entries[0]->getScore(), 9) << start;
            EXPECT_EQ(m_log.find(" with " + std::string(c.dropped) +
                                 ", a field the game does not know, the table would be larger than a saved "
                                 "table can be read back") != std::string::npos,
                      start == 0)
                << start << m_log.substr(0, 2000);
            ASSERT_TRUE(manager.save()) << start << m_log.substr(0, 2000);
            // The small field is written back, and it alone.
            const std::string text = readWhole(scoresPath());
            EXPECT_GT(text.size(), 1u << 20) << start;
            EXPECT_LT(text.size(), (1u << 20) + 4096) << start;
            m_state->getGlobals()["stored"] = storedScores();
            EXPECT_TRUE(eval(("#" + std::string(c.kept) + " == 2^18").c_str()).toBool()) << start;
            run("stored = nil");
        }
        const std::vector<std::string> copies = copiesOfScores();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_TRUE(copies[0] == original);
    }
}

// A field keyed by numbers chosen to collide in the interpreter's hash costs the scores what its
// size says: the file reads about as fast as one of as many random keys. Past the bound on
// number keys outside a list it is dropped alone, logged, and the original kept aside once.
TEST_F(HighScoreManagerTest, NumberKeysChosenToCollideCostNoMoreThanOthers)
{
    const auto fileWith = [](const std::vector<double>& keys) {
        return "highscoreTables = { version = '2', uid = 5, tables = { easy = { maxEntries = 3, entries = {"
               " { class = 'HighScoreEntry', name = 'Ann', score = 9 } } } }, x = {" +
               numberKeyedFields(keys) + "} }";
    };
    const std::string colliding = fileWith(numbersCollidingInTheTablesHash(40'000));
    const std::string random = fileWith(randomNumbers(40'000));
    const QuickestReads quickest = quickestReads(*m_state, m_temp.write("timed/colliding.lua", colliding),
                                                 m_temp.write("timed/random.lua", random), "highscoreTables", 4, 0.1);
    EXPECT_LT(quickest.first, 4 * quickest.second + 0.1)
        << "colliding keys " << quickest.first << " s, random ones " << quickest.second << " s";

    for (const std::string& text : {colliding, random}) {
        std::filesystem::remove_all(savedDataFolder() + "/players");
        m_temp.write("saved/players/scores.lua", text);
        for (int start = 0; start < 2; ++start) {
            m_log.clear();
            HighScoreManager& manager = load("2");
            ASSERT_EQ(manager.getTables().count("easy"), 1u) << start;
            EXPECT_EQ(manager.getTables()["easy"]->getEntries().size(), 1) << start;
            ASSERT_TRUE(manager.save()) << start << m_log.substr(0, 2000);
            if (start == 0) {
                EXPECT_NE(m_log.find("x = a table is unknown and holds too many number keys outside a list"),
                          std::string::npos)
                    << m_log.substr(0, 2000);
            } else {
                EXPECT_EQ(m_log, "");
            }
        }
        const std::vector<std::string> copies = copiesOfScores();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_TRUE(copies[0] == text);
    }
}

// The scores file keeps of fields the game does not know no more text than the players file (a
// smaller bound here): the file's own are met first, then each table's, its entries' before
// its own. What passes the bound is dropped, said, and the file kept aside once; the scores are
// kept, and the next start takes what was written whole. Fields within the bound are kept.
TEST_F(HighScoreManagerTest, UnknownFieldsPastTheFilesBoundAreDroppedAndTheScoresKept)
{
    const testing::ScopedUnknownFieldsBound bound(1000);
    const auto text = [](std::size_t letters, char letter) { return "'" + std::string(letters, letter) + "'"; };
    struct Case
    {
        const char* what;
        std::string beside, table, entry; // unknown fields of the file, the table and Ann's entry
        const char* kept;                 // true of the file written, s
        const char* said;                 // null when nothing is
    };
    const Case cases[] = {
        {"beside the tables, past it", "x = " + text(999, 'x') + ", ", "", "", "s.x == nil",
         "high scores: x = \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" is unknown and would take more than "
         "what is left of the 1000 bytes a file keeps of such fields, so it cannot be kept; it is dropped"},
        {"in an entry, past what the file's own left", "y = " + text(600, 'y') + ", ", "",
         ", z = " + text(500, 'z'), "#s.y == 600 and s.tables.easy.entries[1].z == nil",
         "high-score entry \"Ann\": z = \"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz...\" is unknown and would "
         "take more than what is left of the 1000 bytes"},
        {"within it", "y = " + text(400, 'y') + ", ", "w = " + text(400, 'w') + ", ", ", z = " + text(100, 'z'),
         "#s.y == 400 and #s.tables.easy.w == 400 and #s.tables.easy.entries[1].z == 100", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(savedDataFolder() + "/players");
        const std::string original = readWhole(m_temp.write(
            "saved/players/scores.lua", "highscoreTables = { version = '2', uid = 5, " + c.beside +
                                            "tables = { easy = { maxEntries = 3, " + c.table +
                                            "entries = { { class = 'HighScoreEntry', name = 'Ann', score = 9" +
                                            c.entry + " } } } } }"));
        // Each start saves what it took.
        for (int start = 0; start < 2; ++start) {
            m_log.clear();
            HighScoreManager& manager = load("2");
            ASSERT_EQ(manager.getTables().count("easy"), 1u) << start;
            const auto& entries = manager.getTables()["easy"]->getEntries();
            ASSERT_EQ(entries.size(), 1) << start;
            EXPECT_EQ(entries[0]->getName(), "Ann") << start;
            EXPECT_EQ(entries[0]->getScore(), 9) << start;
            if (start == 0 && c.said != nullptr)
                EXPECT_NE(m_log.find(c.said), std::string::npos) << m_log;
            else
                EXPECT_EQ(m_log, "") << start;
            m_state->getGlobals()["s"] = storedScores();
            EXPECT_TRUE(eval(c.kept).toBool()) << start;
            run("s = nil");
        }
        const std::vector<std::string> copies = copiesOfScores();
        ASSERT_EQ(copies.size(), c.said != nullptr ? 1u : 0u);
        if (!copies.empty()) {
            EXPECT_TRUE(copies[0] == original);
        }
    }
}

// Score tables that each hold far less than the memory bound but pass it together (six of
// 300,000 empty tables beside easy, 26 MB each as the reader counts) cost only themselves, at the
// real bound: the largest go, never the list of tables holding them, so Ann's score stays. The
// log names memory as the reason, the original is kept aside once, and the next start is quiet.
TEST_F(HighScoreManagerTest, SeveralLargeTablesSideBySideCostOnlyThemselves)
{
    std::string list = "{ ";
    for (int i = 0; i < 300'000; ++i)
        list += "{},";
    list += " }";
    std::string beside;
    for (int i = 0; i < 6; ++i)
        beside += ", j" + std::to_string(i) + " = " + list;
    const std::string original =
        readWhole(m_temp.write("saved/players/scores.lua",
                               "highscoreTables = { version = '2', uid = 5, tables = { easy = { entries = {\n"
                               "  { class = 'HighScoreEntry', name = 'Ann', score = 4321 } } }" +
                                   beside + " } }\n"));
    for (int start = 0; start < 2; ++start) {
        m_log.clear();
        HighScoreManager& manager = load("2");
        ASSERT_EQ(manager.getTables().count("easy"), 1u) << start << m_log.substr(0, 2000);
        const auto& entries = manager.getTables()["easy"]->getEntries();
        ASSERT_EQ(entries.size(), 1) << start;
        EXPECT_EQ(entries[0]->getName(), "Ann") << start;
        EXPECT_EQ(entries[0]->getScore(), 4321) << start;
        EXPECT_EQ(manager.getTables().size(), 7u) << start;
        if (start == 0) {
            EXPECT_NE(
                m_log.find("high scores: tables.j0 = a table would take too much memory to read; an empty "
                           "table is used"),
                std::string::npos)
                << m_log.substr(0, 2000);
        } else {
            EXPECT_EQ(m_log, "");
        }
    }
    const std::vector<std::string> copies = copiesOfScores();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies[0] == original);
}

// Small values side by side past the memory bound go a run at a time, never the table holding
// them: 40,000 empty tables in Ann's score table, or 40,000 number fields in the file's table
// before the score tables. Over two starts Ann keeps her score, the original is kept aside once,
// and the next start is quiet. (What went lies past the unknown fields the game keeps.)
TEST_F(HighScoreManagerTest, ManySmallValuesBesideTheTablesCostOnlyThemselves)
{
    struct Restore
    {
        const std::size_t bound = setSavedTableMemoryBound(2u << 20);
        ~Restore() { setSavedTableMemoryBound(bound); }
    } restore;
    const auto many = [](const char* form) {
        std::string text;
        for (int i = 0; i < 40'000; ++i) {
            std::string item = form;
            if (const std::size_t at = item.find('#'); at != std::string::npos)
                item.replace(at, 1, std::to_string(i));
            text += item + ", ";
        }
        return text;
    };
    const std::string easy =
        "easy = { entries = { { class = 'HighScoreEntry', name = 'Ann', score = 4321 } } }";
    const std::string files[] = {
        "tables = { easy = { " + many("{}") + "entries = { { class = 'HighScoreEntry', name = 'Ann', "
        "score = 4321 } } } }",
        many("f# = 1") + "tables = { " + easy + " }",
        "tables = { " + many("{}") + easy + " }",
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file.substr(0, 120));
        std::filesystem::remove_all(savedDataFolder() + "/players");
        const std::string original = readWhole(m_temp.write(
            "saved/players/scores.lua", "highscoreTables = { version = '2', uid = 5, " + file + " }\n"));
        for (int start = 0; start < 2; ++start) {
            m_log.clear();
            HighScoreManager& manager = load("2");
            ASSERT_EQ(manager.getTables().count("easy"), 1u) << start << m_log.substr(0, 2000);
            const auto& entries = manager.getTables()["easy"]->getEntries();
            ASSERT_EQ(entries.size(), 1) << start;
            EXPECT_EQ(entries[0]->getName(), "Ann") << start;
            EXPECT_EQ(entries[0]->getScore(), 4321) << start;
            EXPECT_EQ(m_log.empty(), start == 1) << m_log.substr(0, 2000);
        }
        EXPECT_EQ(copiesOfScores(), std::vector<std::string>{original});
    }
}

// Where nothing inside it can go instead, the value the reader leaves out past the memory bound
// is the table of many small values holding it (values of a list that free nothing apart from
// it): whatever it stood for (the file's table, its score tables, one of them, a table's
// entries), the log says that memory is why it went, and the original is kept aside.
TEST_F(HighScoreManagerTest, WhatTheMemoryBoundLeftOutIsSaidSo)
{
    struct Restore
    {
        const std::size_t bound = setSavedTableMemoryBound(2u << 20);
        ~Restore() { setSavedTableMemoryBound(bound); }
    } restore;
    // 140,000 numbers in a list: over 2 MiB as the reader counts, and none frees anything alone.
    std::string numbers;
    for (int i = 0; i < 140'000; ++i)
        numbers += "1, ";
    const std::string easy =
        "easy = { entries = { { class = 'HighScoreEntry', name = 'Ann', score = 4321 } } }";
    struct Case
    {
        const char* what;
        std::string file; // the file's fields beside its version
        bool annKept;
        const char* said;
    };
    const Case cases[] = {
        {"the file's table", numbers + "tables = { " + easy + " }", false,
         "its score tables, which would take too much memory to read"},
        {"the score tables", "tables = { " + easy + ", " + numbers + "}", false,
         "high scores: tables = a table would take too much memory to read; no tables are used"},
        {"a score table", "tables = { " + easy + ", hard = { " + numbers + "} }", true,
         "high scores: tables.hard = a table would take too much memory to read; an empty table is used"},
        {"a table's entries",
         "tables = { easy = { entries = { " + numbers +
             "} } }",
         false,
         "high scores: tables.easy.entries = a table would take too much memory to read; no entries are "
         "used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(savedDataFolder() + "/players");
        const std::string original = readWhole(m_temp.write(
            "saved/players/scores.lua", "highscoreTables = { version = '2', " + c.file + " }\n"));
        m_log.clear();
        HighScoreManager& manager = load("2");
        const bool annKept = manager.getTables().count("easy") == 1 &&
                             manager.getTables()["easy"]->getEntries().size() == 1 &&
                             manager.getTables()["easy"]->getEntries()[0]->getScore() == 4321;
        EXPECT_EQ(annKept, c.annKept);
        EXPECT_NE(m_log.find(c.said), std::string::npos) << m_log.substr(0, 3000);
        EXPECT_EQ(copiesOfScores(), std::vector<std::string>{original});
    }
}

// Scores the file holds past the bounds of its lists are taken only up to each bound, said in
// the log, and the original is kept aside once; many tables in unknown fields are data like any
// other: kept, written back and read whole at the next start. Every score taken lives on, start
// after start. (A few kilobytes of code once made such files, sharing one list or looping; as
// data, the file holds each table it makes.)
TEST_F(HighScoreManagerTest, WhatTheNextStartWouldRefuseNeverReplacesTheScores)
{
    std::string shared =
        "local list = {}\n"
        "for i = 1, 700 do list[i] = { class = 'HighScoreEntry', name = 'Ada', score = 4321 } end\n"
        "highscoreTables = { version = '2', uid = 5, tables = {} }\n"
        "for i = 0, 99 do highscoreTables.tables['level' .. i] = { maxEntries = 10, entries = list } end\n";
    struct Case
    {
        const char* what;
        std::string chunk; // run here; the file is what the game's writer makes of it
        std::size_t tables;
        int entries;
        const char* said; // at the first start; null: taken whole
    };
    const Case cases[] = {
        {"100 tables of 700 entries each", shared, 100, HighScoreTable::kMaxEntries,
         "entries = a table holds more than 100 entries; only the first 100 are read"},
        // At most 500 unknown fields of a record are kept: 400 of 200 tables each.
        {"80000 tables in unknown fields",
         "highscoreTables = { version = '2', uid = 5, tables = { easy = { maxEntries = 10, entries = {"
         " { class = 'HighScoreEntry', name = 'Ada', score = 4321 } } } } }\n"
         "for i = 1, 400 do local f = {} for j = 1, 200 do f[j] = { a = 1 } end highscoreTables[i] = f end\n",
         1, 1, nullptr},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(savedDataFolder());
        const std::string original =
            readWhole(m_temp.write("saved/players/scores.lua", literalOf("highscoreTables", c.chunk)));
        const bool keptAside = c.said != nullptr;
        for (int start = 0; start < 2; ++start) {
            m_log.clear();
            HighScoreManager& manager = load("2");
            EXPECT_EQ(manager.getUid(), 5) << c.what << start;
            ASSERT_EQ(manager.getTables().size(), c.tables) << c.what << start << m_log.substr(0, 2000);
            for (const auto& [name, table] : manager.getTables()) {
                ASSERT_EQ(table->getEntries().size(), c.entries) << c.what << start << name;
                EXPECT_EQ(table->getEntries()[0]->getName(), "Ada") << c.what << start << name;
                EXPECT_EQ(table->getEntries()[c.entries - 1]->getScore(), 4321) << c.what << start << name;
            }
            if (keptAside) {
                EXPECT_EQ(m_log.find(c.said) != std::string::npos, start == 0)
                    << c.what << start << m_log.substr(0, 2000);
            } else {
                EXPECT_EQ(m_log, "") << c.what << start;
            }
            // The save at quit.
            EXPECT_TRUE(manager.save()) << c.what << start;
            EXPECT_EQ(m_log.find("does not know"), std::string::npos)
                << c.what << start << m_log.substr(0, 2000);
        }
        const std::vector<std::string> copies = copiesOfScores();
        const std::string written = scrambledCopy(readWhole(scoresPath()));
        if (!keptAside) {
            EXPECT_TRUE(copies.empty()) << c.what;
            EXPECT_NE(written.find("a = 1"), std::string::npos) << c.what;
            continue;
        }
        ASSERT_EQ(copies.size(), 1u) << c.what;
        EXPECT_TRUE(copies[0] == original) << c.what;
    }
}

// Lists past their bounds (more tables than are kept, more entries in a table) are taken only up
// to each bound, said in the log, and the file kept aside at the save, which then writes what
// was taken; the next start takes that whole. Lists at their bound are taken whole. The largest
// case is as many entries as a file under the bound holds (a small file of code once made 10
// million by sharing one list).
TEST_F(HighScoreManagerTest, ListsPastTheirBoundsAreTakenThatFarAndTheFileKeptAside)
{
    struct Case
    {
        int tables;
        int entries;
        const char* said; // empty when taken whole
    };
    const Case cases[] = {
        {HighScoreManager::kMaxTables, HighScoreTable::kMaxEntries, ""},
        {HighScoreManager::kMaxTables + 1, 1,
         "high scores: tables = a table holds more than 100 entries; only "
         "the first 100 are read"},
        {2, HighScoreTable::kMaxEntries + 1,
         "high scores: tables.n1.entries = a table holds more than 100 "
         "entries; only the first 100 are read"},
        // 250,000 entries: 11 MB.
        {1000, 250, "entries = a table holds more than 100 entries; only the first 100 are read"},
    };
    for (const Case& c : cases) {
        std::string list = "{entries={";
        for (int i = 0; i < c.entries; ++i)
            list += "{class='HighScoreEntry',name='Ann',score=9},";
        list += "}},";
        std::string text = "highscoreTables = { version = '2', uid = 5, tables = {";
        for (int i = 1; i <= c.tables; ++i)
            text += "n" + std::to_string(i) + "=" + list;
        text += "} }";
        ASSERT_LT(text.size(), kMaxSavedTableBytes);
        std::filesystem::remove_all(savedDataFolder());
        const std::string bytes = readWhole(m_temp.write("saved/players/scores.lua", text));
        const std::string what = std::to_string(c.tables) + " x " + std::to_string(c.entries);
        m_log.clear();
        HighScoreManager& manager = load("2");
        const bool whole = std::string(c.said).empty();
        EXPECT_EQ(manager.getTables().size(), std::min<std::size_t>(c.tables, HighScoreManager::kMaxTables))
            << what;
        for (const auto& [name, table] : manager.getTables())
            ASSERT_EQ(table->getEntries().size(), std::min(c.entries, HighScoreTable::kMaxEntries)) << what;
        if (!whole) {
            EXPECT_NE(m_log.find(c.said), std::string::npos) << what << m_log.substr(0, 2000);
        }
        EXPECT_EQ(m_log.find("not saved"), std::string::npos) << what << m_log;
        // load wrote what it took; the file it read is the one copy kept aside.
        EXPECT_EQ(copiesOfScores(), whole ? std::vector<std::string>{} : std::vector<std::string>{bytes})
            << what;
        m_log.clear();
        HighScoreManager& again = load("2");
        EXPECT_EQ(again.getTables().size(), std::min<std::size_t>(c.tables, HighScoreManager::kMaxTables))
            << what;
        EXPECT_EQ(m_log.find("not taken whole"), std::string::npos) << what << m_log;
        EXPECT_EQ(copiesOfScores().size(), whole ? 0u : 1u) << what;
    }
}

// A score entry's name, and a table's, is taken up to SavedFields::kMaxTextBytes: an entry or
// a table named past it is dropped (logged, the file kept aside), never the other scores; names
// of megabytes cost nothing more, and what is written then is taken whole.
TEST_F(HighScoreManagerTest, AScoreNamedPastTheBoundIsDroppedAndTheOthersKept)
{
    const std::size_t bound = SavedFields::kMaxTextBytes;
    const auto entry = [](const std::string& name, int score) {
        return "{ class = \"HighScoreEntry\", name = \"" + name + "\", score = " + std::to_string(score) +
               " }, ";
    };
    const auto file = [&](const std::string& middle, const std::string& tableName) {
        return "highscoreTables = { version = \"2\", uid = 5, tables = { easy = { maxEntries = 3, entries = "
               "{ " +
               entry("Ann", 900) + middle + entry("Bob", 800) + "} }, [\"" + tableName +
               "\"] = { maxEntries = 1 } } }\n";
    };
    const std::string huge(7u << 20, 'h');
    struct Case
    {
        const char* what;
        std::string text;
        std::size_t entries;
        std::size_t tables;
        const char* said; // empty when taken whole
    };
    const Case cases[] = {
        {"names at the bound", file(entry(std::string(bound, 'c'), 850), std::string(bound, 't')), 3, 2, ""},
        {"an entry's name past it", file(entry(std::string(bound + 1, 'c'), 850), "hard"), 2, 2,
         "tables.easy.entries[2] = a table has a name longer than 256 bytes; it is dropped"},
        {"two names of 7 MiB", file(entry(huge, 850) + entry(huge, 840), "hard"), 2, 2,
         "tables.easy.entries[3] = a table has a name longer than 256 bytes; it is dropped"},
        {"a table's name past it", file("", std::string(bound + 1, 't')), 2, 1,
         "has a key that is longer than 256 bytes; it is dropped"},
    };
    for (const Case& c : cases) {
        ASSERT_LT(c.text.size(), kMaxSavedTableBytes) << c.what;
        std::filesystem::remove_all(savedDataFolder());
        const std::string bytes = readWhole(m_temp.write("saved/players/scores.lua", c.text));
        const bool whole = std::string(c.said).empty();
        for (int start = 0; start < 2; ++start) {
            m_log.clear();
            HighScoreManager& manager = load("2");
            ASSERT_EQ(manager.getTables().size(), c.tables) << c.what << start << m_log.substr(0, 2000);
            const auto& easy = manager.getTables().at("easy")->getEntries();
            ASSERT_EQ(easy.size(), c.entries) << c.what << start;
            EXPECT_EQ(easy[0]->getName(), utf8string("Ann")) << c.what;
            EXPECT_EQ(easy[c.entries - 1]->getName(), utf8string("Bob")) << c.what;
            EXPECT_EQ(!whole && m_log.find(c.said) != std::string::npos, !whole && start == 0)
                << c.what << start << m_log;
            EXPECT_EQ(m_log.find("not taken whole") != std::string::npos, !whole && start == 0)
                << c.what << start << m_log.substr(0, 2000);
            EXPECT_LT(m_log.size(), 4096u) << c.what;
            EXPECT_EQ(copiesOfScores(), whole ? std::vector<std::string>{} : std::vector<std::string>{bytes})
                << c.what << start;
        }
        EXPECT_LT(std::filesystem::file_size(scoresPath()), 4096u) << c.what;
    }
}

// A list with a hole in a field the game does not know is written back as it was read, nil in
// the hole, and costs nothing of the file's bound on number keys outside a list: the scores and
// every unknown field stay over start after start, and nothing is kept aside.
TEST_F(HighScoreManagerTest, AListWithAHoleInAnUnknownFieldIsWrittenBackAsRead)
{
    std::string x = "{ ";
    for (int i = 1; i <= 6001; ++i)
        x += i == 1001 ? "nil, " : "1, ";
    x += "}";
    m_temp.write("saved/players/scores.lua",
                 "highscoreTables = { version = '2', uid = 5, own = \"the file's\", tables = {"
                 " easy = { maxEntries = 3, entries = { { class = 'HighScoreEntry', name = 'Ada', score = 4321,"
                 " keep = 'me', x = " + x + " } } }, hard = { note = \"Bob's own note\" } } }\n");
    for (int start = 0; start < 2; ++start) {
        m_log.clear();
        HighScoreManager& manager = load("2");
        ASSERT_EQ(manager.getTables().count("easy"), 1u) << start;
        ASSERT_EQ(manager.getTables()["easy"]->getEntries().size(), 1) << start;
        EXPECT_EQ(manager.getTables()["easy"]->getEntries()[0]->getScore(), 4321) << start;
        EXPECT_EQ(m_log, "") << start;
        m_state->getGlobals()["stored"] = storedScores();
        EXPECT_TRUE(eval("stored.own == \"the file's\" and stored.tables.hard.note == \"Bob's own note\" and "
                         "stored.tables.easy.entries[1].keep == 'me'")
                        .toBool())
            << start;
        EXPECT_TRUE(eval("(function() local n = 0 for k, v in pairs(stored.tables.easy.entries[1].x) do "
                         "if v ~= 1 or k % 1 ~= 0 or k < 1 or k > 6001 or k == 1001 then return false end "
                         "n = n + 1 end return n == 6000 end)()")
                        .toBool())
            << start;
        run("stored = nil");
    }
    EXPECT_TRUE(copiesOfScores().empty());
}

// Other names the scores file assigns beside its table would go at the save without a word:
// logged, and the original kept aside once.
TEST_F(HighScoreManagerTest, OtherNamesAtTheFilesTopLevelAreLoggedAndTheFileKeptAside)
{
    const std::string original = readWhole(m_temp.write(
        "saved/players/scores.lua", "highscoreTables = { version = '2', uid = 5, tables = { easy = { maxEntries = 3"
                                    " } } }\nother = { 1, 2, 3 }\n"));
    for (int start = 0; start < 2; ++start) {
        m_log.clear();
        HighScoreManager& manager = load("2");
        EXPECT_EQ(manager.getUid(), 5) << start;
        EXPECT_EQ(m_log.find(scoresPath() +
                             " not taken whole: names at its top level that the game does not use (other); the "
                             "file is moved aside before the next save") != std::string::npos,
                  start == 0)
            << start << m_log;
    }
    EXPECT_EQ(copiesOfScores(), std::vector<std::string>{original});
}

// The scores twin of Ada's file with 500 fields the game does not know, five of them lists no
// record can take back (see fiveHundredFieldsWithFiveUnwritableLists), in tables.easy beside
// Ann's 4321, and a note in tables.hard: over two starts the five go, each said alone, and Ann's
// 4321, the note and the 495 other fields stay; the file read is kept aside once.
TEST_F(HighScoreManagerTest, OnlyTheFieldsNoRecordCanTakeBackGoHoweverManyTheFileHolds)
{
    const std::string original = readWhole(m_temp.write(
        "saved/players/scores.lua",
        "highscoreTables = { version = '2', uid = 5, tables = { easy = { maxEntries = 3, " +
            testing::fiveHundredFieldsWithFiveUnwritableLists() +
            ", entries = { { class = 'HighScoreEntry', name = 'Ann', score = 4321 } } },"
            " hard = { note = \"the hard table's own note\" } } }\n"));
    for (int start = 0; start < 2; ++start) {
        m_log.clear();
        HighScoreManager& manager = load("2");
        ASSERT_EQ(manager.getTables().count("easy"), 1u) << start << m_log.substr(0, 2000);
        ASSERT_EQ(manager.getTables()["easy"]->getEntries().size(), 1) << start;
        EXPECT_EQ(manager.getTables()["easy"]->getEntries()[0]->getScore(), 4321) << start;
        ASSERT_TRUE(manager.save()) << start << m_log.substr(0, 2000);
        if (start == 0) {
            for (const char* name : testing::kFiveUnwritableLists)
                EXPECT_NE(m_log.find(scoresPath() + " with high scores: tables.easy." + name +
                                     ", a field the game does not know, the table would not be read back (refused: "
                                     "more than 4096 number keys outside a list); it is dropped alone, and the file "
                                     "is kept aside before the save\n"),
                          std::string::npos)
                    << name << m_log.substr(0, 3000);
            std::size_t dropped = 0;
            for (std::size_t at = m_log.find("dropped"); at != std::string::npos; at = m_log.find("dropped", at + 1))
                ++dropped;
            EXPECT_EQ(dropped, 5u) << m_log.substr(0, 3000);
        } else {
            EXPECT_EQ(m_log, "");
        }
        m_state->getGlobals()["stored"] = storedScores();
        EXPECT_TRUE(eval("stored.tables.hard.note == \"the hard table's own note\" and "
                         "stored.tables.easy.entries[1].score == 4321")
                        .toBool())
            << start;
        EXPECT_EQ(eval("(function() local n = 0 for k, v in pairs(stored.tables.easy) do if k:match('^a%d%d%d$') "
                       "then if v ~= k then return -1 end n = n + 1 end end return n end)()")
                      .toNumber(),
                  495)
            << start;
        run("stored = nil");
    }
    const std::vector<std::string> copies = copiesOfScores();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies[0] == original);
}

} // namespace
} // namespace Ovra
