// Tests of saved tables: both stored forms read back, and files replaced whole.
#include "files/SavedTables.h"

#include "files/SavedTablesInternal.h"
#include "files/UnknownFields.h"
#include "lua/data/LiteralChunk.h"
#include "platform/QuitSignals.h"
#include "testing/SavedDataTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Ovra {
namespace {

using testing::readWhole;

class SavedTablesTest : public testing::SavedDataFixture
{
protected:
    // What the copies of saves/file.lua moved aside hold.
    std::vector<std::string> copiesAside() const
    {
        std::vector<std::string> copies;
        for (const auto& entry : std::filesystem::directory_iterator(m_temp / "saves"))
            if (entry.path().filename().string().rfind("file.lua.bad-", 0) == 0)
                copies.push_back(readWhole(entry.path().string()));
        return copies;
    }

    // Keeps in unknown, as a save keeps the fields the game does not know, those of the Lua
    // global withUnknown that the record makeOwn() makes does not write; false when one is not
    // kept (the log says why).
    bool keepUnknownOf(UnknownFields& unknown)
    {
        SavedFields fields("record");
        UnknownFields::Budget budget;
        unknown.keep(eval("withUnknown"), eval("makeOwn()"), fields, budget);
        return fields.getFields().empty();
    }

    // Saves makeOwn() with the fields of unknown that selection takes, as "t" laid out to one
    // level, under the log name Record; builds, when given, counts the records made.
    bool saveRecord(const UnknownFields& unknown, UnknownFields::Selection& selection, const std::string& path,
                    SavedFileState& found, int* builds = nullptr)
    {
        const auto build = [&](UnknownFields::Selection* taken) {
            if (builds != nullptr)
                ++*builds;
            LuaVar record = eval("makeOwn()");
            if (taken != nullptr)
                unknown.writeInto(record, taken);
            return record;
        };
        return writeSavedRecord(*m_state, build, selection, path.c_str(), "t", 1, false, found, "Record");
    }
};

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
        {"while true do end", "not data: `while` at line 1"},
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

// The measure is what keeps unwritable saves off the disk: it must count what the saver writes,
// byte for byte, whatever the keys, values and layout; so must what it says one entry adds to a
// table that holds others, wherever the table stands (the save's search weighs fields by it).
// The saver's layout is known in both: a change to one is seen here.
TEST_F(SavedTablesTest, TheMeasureCountsWhatTheSaverWrites)
{
    const char* const tables[] = {
        "{}",
        "{ 1, 2, 3 }",
        "{ 1, 2, [4] = 4, [-1] = 'm', [0.5] = 'h' }",
        "{ a = 1, ['end'] = 2, ['1x'] = 3, _ok = true, ['a b'] = 'q\"\\\\', [''] = false }",
        "{ [true] = 1, [false] = 2, 'x' }",
        "{ '\\0\\1\\127\\128\\255 plain', 'caf\\195\\169', '\\n\\t' }",
        "{ 1/0, -1/0, 0/0, -0.0, 0.1, 1e300, 123, -5, 2^53 }",
        "{ a = { b = { c = {}, d = { 1, { 2 } } } }, { {} }, list = { x = { y = 'z' } } }",
        "(function() local s = { n = 1, 'a' } return { s, s, k = s, m = { s } } end)()",
        "{ nil, 'b', nil, nil, 'e', x = { nil, 2 }, [-1] = 0, [9] = 9, [2.5] = 1 }",
        "{ [1] = 1, [1e6] = 2, [3] = { [2] = 'b' } }",
    };
    for (const char* table : tables) {
        for (const int layout : {0, 1, 2, 3, 7}) {
            run(("measured = " + std::string(table)).c_str());
            const std::string text =
                eval(("serializeTable('t', measured, nil, " + std::to_string(layout) + ")[1]").c_str())
                    .toString()
                    .bytes();
            const SavedTextSize size = measureSavedText(eval("measured"), layout);
            EXPECT_TRUE(size.writable) << table;
            // "t = " before the table and a line break after it.
            EXPECT_EQ(size.bytes + 5, text.size()) << table << " laid out to " << layout << ":\n" << text;
        }
    }
    run("function nestedAt(depth, t) for i = 1, depth do t = { x = t } end return t end");
    const auto textAt = [&](int depth, int layout, const char* entry) {
        const std::string table = "nestedAt(" + std::to_string(depth) + ", { z = 1" + entry + " })";
        return eval(("serializeTable('t', " + table + ", nil, " + std::to_string(layout) + ")[1]").c_str())
            .toString()
            .bytes();
    };
    const char* const keys[] = {"'k'", "'a b'", "'end'", "0.5", "-7", "true"};
    for (const char* table : tables) {
        run(("measured = " + std::string(table)).c_str());
        for (const char* key : keys) {
            run((std::string("key = ") + key).c_str());
            for (const int layout : {0, 1, 2, 7}) {
                for (const int depth : {0, 1, 2}) {
                    const std::string with = textAt(depth, layout, ", [key] = measured");
                    const std::string without = textAt(depth, layout, "");
                    EXPECT_EQ(savedEntryBytes(eval("key"), eval("measured"), depth, layout), with.size() - without.size())
                        << table << " under " << key << " at depth " << depth << " laid out to " << layout << ":\n"
                        << with;
                }
            }
        }
    }
    run("measured = nil key = nil nestedAt = nil");
}

// Only keys 1 to n and nothing else make a list, written without keys. Number keys beside or in
// place of such a run keep their keys: the text is what the measure counts, and it reads back to
// an equal table.
TEST_F(SavedTablesTest, NumberKeysOutsideAListKeepTheirKeys)
{
    const char* const tables[] = {
        "{ [1.5] = 'x', [2] = 'y' }",
        "{ [2] = 'y', [1.5] = 'x', [1] = 'z' }",
        "{ [1] = 'a', [3] = 'b' }",
        "{ [0] = 'a', [1] = 'b' }",
        "{ [0] = 'a', [2] = 'b' }",
        "{ [-1] = 'a' }",
        "{ [-1] = 'a', [2] = 'b' }",
        "{ [2^53] = 'a' }",
        "{ 'a', [2^53] = 'b' }",
        "{ 'a', 'b', [2.5] = 'c' }",
        "{ x = 'a', [2] = 'b' }",
        "{ [true] = 'a', [2] = 'b' }",
        "{ [1/0] = 'a', [2] = 'b' }",
    };
    const std::string path = m_temp / "keys.lua";
    for (const char* table : tables) {
        run(("saved = " + std::string(table)).c_str());
        for (const int layout : {0, 1}) {
            const LuaVar text =
                eval(("serializeTable('t', saved, nil, " + std::to_string(layout) + ")[1]").c_str());
            ASSERT_TRUE(text.isString()) << table << ": " << m_log;
            EXPECT_EQ(measureSavedText(eval("saved"), layout).bytes + 5, text.toString().bytes().size())
                << table << " laid out to " << layout;
            ASSERT_TRUE(writeSavedTable(*m_state, eval("saved"), path.c_str(), "t", layout, false))
                << table << m_log;
            LuaVar back(m_state.get());
            ASSERT_TRUE(readSavedTable(*m_state, path.c_str(), "t", back)) << table << m_log;
            m_state->getGlobals()["back"] = back;
            EXPECT_TRUE(
                eval("(function() for k, v in pairs(saved) do if back[k] ~= v then return false end end "
                     "for k in pairs(back) do if saved[k] == nil then return false end end "
                     "return true end)()")
                    .toBool())
                << table << " read back from\n"
                << readWhole(path);
        }
    }
    run("saved = nil back = nil");
}

// A list with holes is written with nil in each, so that the interpreter and the reader both
// read it back as it was read, its entries no number keys outside a list: a list of thousands
// with one hole must not cost the file's bound on such keys. The nils stay no more than the
// table's entries, so a sparse table keeps its keys and its text follows its entries.
TEST_F(SavedTablesTest, AListWithHolesReadsBackAsItWasRead)
{
    struct Case
    {
        const char* table; // run by the interpreter
        std::size_t looseKeys; // what the reader counts of the text written
    };
    const Case cases[] = {
        {"{ nil, 'b', 'c' }", 0},
        {"{ 'a', nil, 'c' }", 0},
        {"{ 'a', 'b', nil }", 0},
        {"{ 'a', 'b', 'c', nil, nil, nil, 'g' }", 0},
        {"{ nil, nil, 'c', nil, 'e', 'f' }", 0},
        // More holes than entries, but a few: still a list, as the interpreter read it.
        {"{ 'a', nil, nil, nil, 'e' }", 0},
        {"{ nil, nil, 'c', nil, 'e', nil, nil, 'h' }", 0},
        {"{ nil, nil, 1 }", 0},
        {"{ nil, nil, nil, nil, nil, nil, nil, nil, nil, 'j' }", 0},
        // Past the entries and eight more: keys.
        {"{ nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, 'k' }", 1},
        {"{ 'a', nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, 'm' }", 1},
        {"{ 'a', nil, nil, nil, nil, nil, nil, nil, nil, nil, 'k', [20] = 't' }", 1},
        {"{ 'a', nil, 'c', x = 1, ['y z'] = { nil, 2 }, [true] = false }", 0},
        {"{ 'a', nil, 'c', [-1] = 'm', [0] = 'z', [2.5] = 'h' }", 3},
        {"(function() local t = {} for i = 1, 1000 do t[i] = 1 end for i = 1002, 6001 do t[i] = 1 end "
         "return t end)()",
         0},
        {"{ [2] = 'b' }", 0},
        {"{ [3] = 'c' }", 0},
        {"{ [11] = 'c' }", 1},
        {"{ [1] = 1, [1e6] = 2 }", 1},
        {"{ 'a', 'b', [5] = 'e', [1e6] = 'm', [1e6 + 1] = 'n' }", 2},
        {"{ [2^53] = 'a', [1/0] = 'b', [-1/0] = 'c' }", 3},
    };
    run("function sameTables(a, b) "
        "  if type(a) ~= 'table' or type(b) ~= 'table' then return a == b end "
        "  for k, v in pairs(a) do if not sameTables(v, b[k]) then return false end end "
        "  for k in pairs(b) do if a[k] == nil then return false end end "
        "  return true "
        "end");
    for (const Case& c : cases) {
        run(("saved = " + std::string(c.table)).c_str());
        for (const int layout : {0, 1}) {
            const std::string text =
                eval(("serializeTable('t', saved, nil, " + std::to_string(layout) + ")[1]").c_str())
                    .toString()
                    .bytes();
            const std::string what = std::string(c.table) + " laid out to " + std::to_string(layout) + ":\n" +
                                     text.substr(0, 400);
            EXPECT_EQ(measureSavedText(eval("saved"), layout).bytes + 5, text.size()) << what;
            // At most a nil for each entry and eight more: the text follows the entries, not the
            // largest key.
            EXPECT_LT(text.size(), 40 * (eval("(function() local n = 0 for _ in pairs(saved) do n = n + 1 "
                                              "end return n end)()")
                                             .toNumber() +
                                         9))
                << what;
            // The interpreter reads an equal table.
            run(("t = nil " + text).c_str());
            EXPECT_TRUE(eval("sameTables(saved, t)").toBool()) << what;
            // So does the reader, counting the loose keys it must: not one more.
            for (const std::size_t bound : {c.looseKeys, c.looseKeys - 1}) {
                if (bound == static_cast<std::size_t>(-1))
                    continue;
                LiteralChunkLimits limits;
                limits.maxLooseNumberKeys = bound;
                LuaVar globals(m_state.get());
                utf8string error;
                const bool read = readLiteralChunk(*m_state, text, "t.lua", globals, error, limits);
                EXPECT_EQ(read, bound == c.looseKeys) << what << "\n" << error;
                if (!read)
                    continue;
                m_state->getGlobals()["back"] = LuaVar(globals["t"]);
                EXPECT_TRUE(eval("sameTables(saved, back)").toBool()) << what;
            }
        }
    }
    run("saved = nil t = nil back = nil sameTables = nil");
}

// An empty table is a level of nesting to the reader as any other: the measure counts it so, and
// what is one level too deep for the reader does not fit, wherever its empty table stands.
TEST_F(SavedTablesTest, AnEmptyTableIsALevelOfNesting)
{
    struct Case
    {
        const char* value;
        int levels;
    };
    const Case cases[] = {
        {"5", 0},
        {"'text'", 0},
        {"{}", 1},
        {"{ {} }", 2},
        {"{ a = 1, b = {} }", 2},
        {"{ {}, { {} }, 'x' }", 3},
        {"{ 1, { 2 } }", 2},
    };
    for (const Case& c : cases) {
        run(("measured = " + std::string(c.value)).c_str());
        for (const int layout : {0, 2})
            EXPECT_EQ(measureSavedText(eval("measured"), layout).levels, c.levels) << c.value << layout;
    }
    // Chains of tables around an innermost one that is empty or holds one that is.
    const Case innermost[] = {{"{}", 1}, {"{ {}, { 1 } }", 2}};
    const int most = maxSavedTableLevels();
    for (const int levels : {most, most + 1}) {
        for (const Case& inner : innermost) {
            run(("measured = " + std::string(inner.value) + " for i = " + std::to_string(inner.levels + 1) +
                 ", " + std::to_string(levels) + " do measured = { measured } end")
                    .c_str());
            utf8string why;
            EXPECT_EQ(fitsSavedTable(eval("measured"), "t", 1, &why), levels == most)
                << levels << inner.value;
            EXPECT_EQ(measureSavedText(eval("measured"), 1).levels, levels) << levels << inner.value;
            if (levels > most) {
                EXPECT_NE(why.bytes().find("would nest tables deeper"), std::string::npos) << why;
            }
        }
    }
    run("measured = nil");
}

// A file of a kilobyte can share one table along 2^40 paths; what it would take to write is
// counted with each table walked once per layout level, and found past what can be read.
TEST_F(SavedTablesTest, ATableSharedAlongCountlessPathsIsWalkedOnce)
{
    run("local t = { leaf = 1 } for i = 1, 40 do t = { a = t, b = t } end shared = t");
    for (const int layout : {0, 3}) {
        const SavedTextSize size = measureSavedText(eval("shared"), layout);
        EXPECT_TRUE(size.writable);
        EXPECT_GT(size.bytes, kMaxSavedTableBytes);
        EXPECT_EQ(size.levels, 41);
        EXPECT_LE(size.tablesWalked, 41u * (layout + 1)) << layout;
    }
    utf8string why;
    EXPECT_FALSE(isPlainData(eval("shared"), &why));
    EXPECT_NE(why.bytes().find("would take more than the 16777216 bytes"), std::string::npos) << why;
    run("shared = nil");
}

// A table met along more than one path is written once for each: a loop over a few bytes of
// locals makes megabytes of text and tables, which cost every save to write and check. Such a
// value is no data a saved record keeps, whatever its size; equal tables apart are.
TEST_F(SavedTablesTest, AValueThatMeetsATableTwiceIsNotKept)
{
    struct Case
    {
        const char* value;
        bool shares;
    };
    const Case cases[] = {
        {"{ s, s }", true},
        {"{ a = s, b = { s } }", true},
        {"{ { s }, { { s } } }", true},
        {"{ s, { a = 1 }, { a = 1 } }", false},
        {"{ s, k = { 1, 2 } }", false},
        {"{ n = 1 }", false},
    };
    run("s = { leaf = 1 }");
    for (const Case& c : cases) {
        run(("measured = " + std::string(c.value)).c_str());
        for (const int layout : {0, 1, 3})
            EXPECT_EQ(measureSavedText(eval("measured"), layout).shares, c.shares) << c.value << layout;
        utf8string why;
        EXPECT_EQ(isPlainData(eval("measured"), &why), !c.shares) << c.value;
        EXPECT_EQ(why, utf8string(c.shares ? "holds a table met along more than one path" : "")) << c.value;
    }
    run("measured = nil s = nil");
}

// The reader refuses files past its size and tables past its depth; the writer writes neither,
// so a save never turns a file the game reads into one it refuses. The file there is kept.
TEST_F(SavedTablesTest, WhatTheReaderWouldRefuseIsNeverWritten)
{
    struct Case
    {
        const char* what;
        const char* table;
        bool written;
    };
    const Case cases[] = {
        // 5 MiB of bytes the saver writes as \128 each: 20 MiB of text.
        {"a string written four times its size", "{ s = ('\\128'):rep(5 * 2^20) }", false},
        {"many numbers each written long",
         "(function() local t = {} for i = 1, 1200000 do t[i] = 0.1 end return t end)()", false},
        {"tables 101 levels deep", "(function() local t = {} for i = 2, 101 do t = { t } end return t end)()",
         false},
        {"tables 100 levels deep", "(function() local t = {} for i = 2, 100 do t = { t } end return t end)()",
         true},
        {"a string that fits", "{ s = ('x'):rep(2^20) }", true},
    };
    for (const Case& c : cases) {
        const std::string path = m_temp.write("file.lua", "kept = 1");
        run(("saved = " + std::string(c.table)).c_str());
        m_log.clear();
        EXPECT_EQ(writeSavedTable(*m_state, eval("saved"), path.c_str(), "t", 1, true), c.written) << c.what;
        run("saved = nil");
        if (!c.written) {
            EXPECT_EQ(readWhole(path), "kept = 1") << c.what;
            EXPECT_NE(m_log.find(path + " not saved: the table would "), std::string::npos)
                << c.what << m_log;
            EXPECT_NE(m_log.find("; the file there is kept"), std::string::npos) << c.what << m_log;
            continue;
        }
        LuaVar back(m_state.get());
        EXPECT_TRUE(readSavedTable(*m_state, path.c_str(), "t", back)) << c.what << m_log;
        EXPECT_TRUE(back.isTable()) << c.what;
    }
}

// A file the game read but cannot write its table back to is moved aside at the first save
// that fails, once: the next start does not read it again only to fail the same way, and the
// saves after it have nothing more to move. A file read as unreadable stays where it is.
TEST_F(SavedTablesTest, AFileTheGameCannotWriteBackIsKeptAsideOnce)
{
    const std::string text = "t = { 1 }";
    const std::string path = m_temp.write("saves/file.lua", text);
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    run("saved = (function() local t = {} for i = 2, 101 do t = { t } end return t end)()");
    for (const SavedFileState::Kind kind : {SavedFileState::Taken, SavedFileState::Refused}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            std::filesystem::remove(entry.path());
        m_temp.write("saves/file.lua", text);
        SavedFileState found;
        LuaVar back(m_state.get());
        ASSERT_TRUE(readSavedTable(*m_state, path.c_str(), "t", back, &found));
        ASSERT_EQ(found.kind, SavedFileState::Taken);
        if (kind == SavedFileState::Refused)
            found.refuse("not taken whole");
        EXPECT_FALSE(writeSavedTable(*m_state, eval("saved"), path.c_str(), "t", 1, false, &found)) << kind;
        EXPECT_FALSE(std::filesystem::exists(path)) << kind;
        EXPECT_EQ(copiesAside(), std::vector<std::string>{text}) << kind;
        EXPECT_FALSE(writeSavedTable(*m_state, eval("saved"), path.c_str(), "t", 1, false, &found)) << kind;
        EXPECT_EQ(copiesAside().size(), 1u) << kind;
    }
    m_temp.write("saves/file.lua", text);
    SavedFileState unreadable;
    unreadable.kind = SavedFileState::Unreadable;
    unreadable.reason = "cannot be read";
    EXPECT_FALSE(writeSavedTable(*m_state, eval("saved"), path.c_str(), "t", 1, false, &unreadable));
    EXPECT_EQ(readWhole(path), text);
    run("saved = nil");
}

// A file another program replaced or changed after the game read it (or put where there was
// none) holds what the game never read: the save keeps it aside, once, says so, and writes.
// The same file, or none at all, is simply written over; so is one whose bytes are still those
// read however its times, mode or links changed, one holding what the save writes, and one a
// copy kept before holds already: a copy of those would push out a copy that matters.
TEST_F(SavedTablesTest, AFileChangedOnDiskSinceItWasReadIsKeptAsideBeforeTheSave)
{
    const std::string path = m_temp / "saves/file.lua";
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const std::string read = "t = { 'read' }\n";
    const std::string other = "t = { 'Anna' }\n"; // as long as what was read
    ASSERT_EQ(other.size(), read.size());
    run("saved = { 'Ada', 4321 }");
    ASSERT_TRUE(writeSavedTable(*m_state, eval("saved"), (m_temp / "written.lua").c_str(), "t", 1, false));
    const std::string written = readWhole(m_temp / "written.lua");
    const std::string keptCopy = "file.lua.bad-20000101-000000";
    struct Case
    {
        std::string what;
        bool readAny; // a file was there to read
        std::function<void()> change;
        const char* kept; // what is kept aside, if anything
        const char* keptBefore = nullptr; // what a copy made before holds
    };
    std::vector<Case> cases = {
        {"left alone", true, [] {}, nullptr},
        {"removed", true, [&] { std::filesystem::remove(path); }, nullptr},
        {"replaced by a file as long", true,
         [&] {
             m_temp.write("saves/other", other);
             std::filesystem::rename(m_temp / "saves/other", path);
         },
         other.c_str()},
        {"replaced by a file with the same bytes", true,
         [&] {
             m_temp.write("saves/other", read);
             std::filesystem::rename(m_temp / "saves/other", path);
         },
         nullptr},
        {"rewritten in place", true, [&] { m_temp.write("saves/file.lua", "t = { 'Bob', 9999 }"); },
         "t = { 'Bob', 9999 }"},
        {"rewritten in place as long", true, [&] { m_temp.write("saves/file.lua", other); }, other.c_str()},
        {"put where there was none", false, [&] { m_temp.write("saves/file.lua", other); }, other.c_str()},
        {"put where there was none, holding what the save writes", false,
         [&] { m_temp.write("saves/file.lua", written); }, nullptr},
        {"replaced by what a copy kept before holds", true, [&] { m_temp.write("saves/file.lua", other); },
         nullptr, other.c_str()},
    };
    for (const testing::MetadataChange change : testing::kMetadataChanges)
        cases.push_back({testing::describe(change), true,
                         [&path, change] { testing::changeOnlyMetadata(path, change); }, nullptr});
    for (const Case& c : cases) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        if (c.readAny)
            m_temp.write("saves/file.lua", read);
        if (c.keptBefore != nullptr)
            m_temp.write("saves/" + keptCopy, c.keptBefore);
        SavedFileState found;
        LuaVar back(m_state.get());
        EXPECT_EQ(readSavedTable(*m_state, path.c_str(), "t", back, &found), c.readAny) << c.what;
        c.change();
        m_log.clear();
        ASSERT_TRUE(writeSavedTable(*m_state, eval("saved"), path.c_str(), "t", 1, false, &found)) << c.what;
        EXPECT_EQ(readWhole(path), written) << c.what;
        std::vector<std::string> expected;
        for (const char* copy : {c.keptBefore, c.kept})
            if (copy != nullptr)
                expected.push_back(copy);
        EXPECT_EQ(copiesAside(), expected) << c.what << "\n" << m_log;
        EXPECT_EQ(m_log.find(path + " (changed on disk since the game read it) was moved aside") !=
                      std::string::npos,
                  c.kept != nullptr)
            << c.what << "\n"
            << m_log;
        if (c.keptBefore != nullptr) {
            EXPECT_NE(m_log.find(path +
                                 " (changed on disk since the game read it) is written over without a "
                                 "copy: a copy moved aside before holds the same bytes (" +
                                 (folder / keptCopy).string() + ")"),
                      std::string::npos)
                << c.what << "\n"
                << m_log;
        }
        // Once: the file the save wrote is the one the next save finds.
        ASSERT_TRUE(writeSavedTable(*m_state, eval("saved"), path.c_str(), "t", 1, false, &found)) << c.what;
        EXPECT_EQ(copiesAside(), expected) << c.what << "\n" << m_log;
    }
    run("saved = nil");
}

// What stands at the path when the save comes is kept aside under what it is: a file the game
// refused at the start and another program replaced since is no longer the damaged one, but one
// changed on disk; a file the save cannot read (too large for a saved table, or not readable to
// the user) is taken for changed, never written over. One refused unread keeps its reason,
// since nothing tells it from its replacement.
TEST_F(SavedTablesTest, WhatStandsAtThePathAtTheSaveIsKeptAsideUnderWhatItIs)
{
    const std::string path = m_temp / "saves/file.lua";
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const std::string tooLarge(kMaxSavedTableBytes + 1, ' ');
    run("saved = { 'Ada', 4321 }");
    struct Case
    {
        const char* what;
        std::string atStart;
        std::function<void()> change;
        std::size_t keptBytes; // the size of the copy kept aside
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"damaged, left alone", "t = {", [] {}, 5, "damaged or not a saved table"},
        {"damaged, then replaced", "t = {", [&] { m_temp.write("saves/file.lua", "t = { 'Bob' }"); }, 13,
         "changed on disk since the game read it"},
        {"taken, then replaced by a file too large to read", "t = { 'read' }",
         [&] { m_temp.write("saves/file.lua", tooLarge); }, tooLarge.size(), "changed on disk since the game read it"},
        {"taken, then made unreadable", "t = { 'read' }",
         [&] { std::filesystem::permissions(path, std::filesystem::perms::none); }, 14,
         "changed on disk since the game read it"},
        {"too large at the start, then replaced", tooLarge, [&] { m_temp.write("saves/file.lua", "t = { 'Bob' }"); },
         13, "larger than a saved table can be"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Root reads what no one may.
        if (std::string(c.what).find("unreadable") != std::string::npos && ::geteuid() == 0)
            continue;
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        m_temp.write("saves/file.lua", c.atStart);
        SavedFileState found;
        LuaVar back(m_state.get());
        readSavedTable(*m_state, path.c_str(), "t", back, &found);
        c.change();
        m_log.clear();
        ASSERT_TRUE(writeSavedTable(*m_state, eval("saved"), path.c_str(), "t", 1, false, &found)) << m_log;
        LuaVar written(m_state.get());
        EXPECT_TRUE(readSavedTable(*m_state, path.c_str(), "t", written)) << m_log;
        std::vector<std::filesystem::path> copies;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().rfind("file.lua.bad-", 0) == 0)
                copies.push_back(entry.path());
        ASSERT_EQ(copies.size(), 1u) << m_log;
        EXPECT_EQ(std::filesystem::file_size(copies[0]), c.keptBytes);
        EXPECT_NE(m_log.find(path + " (" + c.reason + ") was moved aside"), std::string::npos) << m_log;
        std::filesystem::permissions(copies[0], std::filesystem::perms::owner_all);
    }
    run("saved = nil");
}

// A refused file is kept aside before the save, unless nothing of it would be lost: a copy made
// before holds its bytes (a person put the copy back, and it is refused again), or the save
// writes the very same bytes. A file written over without a copy stays refused until the save
// has written: should the write fail, the next save finds it as it was.
TEST_F(SavedTablesTest, ARefusedFileIsCopiedOnlyWhenItsBytesWouldBeLost)
{
    const std::string path = m_temp / "saves/file.lua";
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const std::string refused = "t = { 'from another version' }\n";
    run("saved = { 'Ada', 4321 }");
    ASSERT_TRUE(writeSavedTable(*m_state, eval("saved"), (m_temp / "written.lua").c_str(), "t", 1, false));
    const std::string written = readWhole(m_temp / "written.lua");
    struct Case
    {
        const char* what;
        std::string onDisk;
        const char* keptBefore; // what a copy made before holds
        std::vector<std::string> copies;
    };
    const Case cases[] = {
        {"kept by no copy", refused, "older", {"older", refused}},
        {"kept by a copy made before", refused, refused.c_str(), {refused}},
        {"the bytes the save writes", written, nullptr, {}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        m_temp.write("saves/file.lua", c.onDisk);
        if (c.keptBefore != nullptr)
            m_temp.write("saves/file.lua.bad-20000101-000000", c.keptBefore);
        SavedFileState found;
        LuaVar back(m_state.get());
        ASSERT_TRUE(readSavedTable(*m_state, path.c_str(), "t", back, &found)) << c.what;
        found.refuse("from another version");
        m_log.clear();
        int writes = 0;
        setAtomicWriteHook([&writes](const utf8string&, const utf8string&) { return ++writes > 1; });
        EXPECT_FALSE(writeSavedTable(*m_state, eval("saved"), path.c_str(), "t", 1, false, &found)) << c.what;
        EXPECT_EQ(readWhole(path), c.onDisk) << c.what << "\n" << m_log;
        EXPECT_EQ(found.kind, SavedFileState::Refused) << c.what;
        ASSERT_TRUE(writeSavedTable(*m_state, eval("saved"), path.c_str(), "t", 1, false, &found)) << c.what;
        setAtomicWriteHook({});
        EXPECT_EQ(readWhole(path), written) << c.what;
        std::vector<std::string> copies = copiesAside();
        std::sort(copies.begin(), copies.end());
        std::vector<std::string> expected = c.copies;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(copies, expected) << c.what << "\n" << m_log;
    }
    run("saved = nil");
}

// One value nested past the reader's depth comes back as a marker in its place: the rest of
// the file is read, and the value is no data that can be kept.
TEST_F(SavedTablesTest, AValueNestedTooDeepIsMarkedAndTheRestRead)
{
    const std::string d = std::string(151, '{') + std::string(151, '}');
    const std::string path =
        m_temp.write("file.lua", "t = { kept = 'yes', deep = " + d + ", [2] = { " + d + " } }");
    LuaVar back(m_state.get());
    SavedFileState found;
    ASSERT_TRUE(readSavedTable(*m_state, path.c_str(), "t", back, &found)) << m_log;
    EXPECT_EQ(found.kind, SavedFileState::Taken);
    EXPECT_EQ(LuaVar(back["kept"]).toString(), utf8string("yes"));
    for (const LuaVar& deep : {LuaVar(back["deep"]), LuaVar(LuaVar(back[2])[1])}) {
        // Some level of it stands for what lies below.
        LuaVar level = deep;
        while (level.isTable())
            level = LuaVar(level[1]);
        EXPECT_EQ(level.type(), LUA_TLIGHTUSERDATA);
        utf8string why;
        EXPECT_FALSE(isPlainData(deep, &why));
        EXPECT_EQ(why, utf8string("is nested too deep"));
    }
}

// A saved file is read with the reader's own bound on number keys outside a list, 4096 in a
// file: a table holding the key past it comes back as a marker in its place, the rest is read.
TEST_F(SavedTablesTest, ATableHoldingNumberKeysPastTheBoundIsMarkedAndTheRestRead)
{
    for (const int keys : {4096, 4097}) {
        std::string loose;
        for (int i = 0; i < keys; ++i)
            loose += "[" + std::to_string(i) + ".5] = 1, ";
        const std::string path = m_temp.write("file.lua", "t = { kept = 'yes', keys = { " + loose + "} }");
        LuaVar back(m_state.get());
        SavedFileState found;
        ASSERT_TRUE(readSavedTable(*m_state, path.c_str(), "t", back, &found)) << keys << m_log;
        EXPECT_EQ(found.kind, SavedFileState::Taken) << keys;
        EXPECT_EQ(LuaVar(back["kept"]).toString(), utf8string("yes")) << keys;
        utf8string why;
        EXPECT_EQ(isPlainData(LuaVar(back["keys"]), &why), keys == 4096) << keys;
        if (keys == 4096) {
            m_state->getGlobals()["back"] = back;
            EXPECT_TRUE(eval("back.keys[0.5] == 1 and back.keys[4095.5] == 1").toBool());
            run("back = nil");
        } else {
            EXPECT_EQ(why, utf8string("holds too many number keys outside a list"));
        }
    }
}

// The sandbox's refusals are logged once as such.
TEST_F(SavedTablesTest, ARefusalIsNotSaidTwice)
{
    const std::string path = m_temp.write("file.lua", testing::scrambledCopy("\033Lua\x51 garbage"));
    LuaVar back(m_state.get());
    EXPECT_FALSE(readSavedTable(*m_state, path.c_str(), "t", back));
    EXPECT_NE(m_log.find(path + " refused: precompiled chunk"), std::string::npos) << m_log;
    EXPECT_EQ(m_log.find("refused: refused"), std::string::npos) << m_log;
}

// The measure foresees the reader's size and depth, not all of its limits: the text made is
// read back through the reader itself before it replaces anything. What the reader refuses (a
// text of empty tables under the size bound that would hold more than the reader's memory
// bound, here made small) is not written, the file there stays in its place, not even moved
// aside, and the log or the caller that asks is told why; what it takes is written as ever.
TEST_F(SavedTablesTest, TextTheReaderWouldRefuseNeverReplacesTheFile)
{
    struct Case
    {
        int tables; // each {}: 8 bytes of text, about 96 of the reader's count
        bool written;
    };
    const Case cases[] = {{30'000, false}, {20'000, true}};
    const std::size_t bound = setSavedTableMemoryBound(2u << 20);
    struct Restore
    {
        std::size_t bound;
        ~Restore() { setSavedTableMemoryBound(bound); }
    } restore{bound};
    for (const bool scramble : {false, true}) {
        for (const Case& c : cases) {
            std::filesystem::remove_all(m_temp / "saves");
            const std::string path = m_temp.write("saves/file.lua", "kept = 1");
            run(("saved = {} for i = 1, " + std::to_string(c.tables) + " do saved[i] = {} end").c_str());
            m_log.clear();
            SavedFileState found;
            found.refuse("damaged");
            utf8string why("stale");
            EXPECT_EQ(writeSavedTable(*m_state, eval("saved"), path.c_str(), "t", 1, scramble, &found, &why),
                      c.written)
                << c.tables << scramble << m_log;
            run("saved = nil");
            std::size_t files = 0;
            for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_temp / "saves"))
                ++files;
            if (!c.written) {
                EXPECT_EQ(readWhole(path), "kept = 1") << c.tables << scramble;
                EXPECT_EQ(files, 1u) << c.tables << scramble;
                EXPECT_EQ(found.kind, SavedFileState::Refused);
                EXPECT_EQ(why.bytes().find("would not be read back (refused: "), 0u) << why;
                EXPECT_NE(why.bytes().find("the values would take more than"), std::string::npos) << why;
                EXPECT_EQ(m_log.find("not saved"), std::string::npos) << m_log;
                // Unasked, the log says it (a file not read at this start stays where it is).
                run(("saved = {} for i = 1, " + std::to_string(c.tables) + " do saved[i] = {} end").c_str());
                EXPECT_FALSE(writeSavedTable(*m_state, eval("saved"), path.c_str(), "t", 1, scramble));
                run("saved = nil");
                EXPECT_EQ(readWhole(path), "kept = 1");
                EXPECT_NE(
                    m_log.find(path + " not saved: the table " + why.bytes() + "; the file there is kept"),
                    std::string::npos)
                    << m_log;
                continue;
            }
            EXPECT_TRUE(why.empty()) << why;
            EXPECT_EQ(files, 2u) << "the new file and the damaged one aside";
            LuaVar back(m_state.get());
            ASSERT_TRUE(readSavedTable(*m_state, path.c_str(), "t", back)) << m_log;
            EXPECT_EQ(back.length(), c.tables);
        }
    }
}

// A quit signal that arrives while a file is read stops the reading at once, in either stored
// form; the file, of which nothing can be said, is neither moved aside as damaged nor written
// over by the save that follows at quit. A save's read-back is not stopped by it: the quit's
// own save must still be written.
TEST_F(SavedTablesTest, AQuitSignalStopsTheReadingAndTheFileIsKeptAsItIs)
{
    std::string plain = "t = {";
    for (int i = 0; i < 20'000; ++i)
        plain += "1, ";
    plain += "}";
    for (const bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled ? "scrambled" : "plain");
        const std::string text = scrambled ? testing::scrambledCopy(plain) : plain;
        std::filesystem::remove_all(m_temp / "stop");
        const std::string path = m_temp.write("stop/players.dat", text);
        {
            QuitSignalScope quitSignals;
            std::raise(SIGTERM);
            ASSERT_TRUE(QuitSignalScope::received());
            SavedFileState found;
            LuaVar back(m_state.get());
            EXPECT_FALSE(readSavedTable(*m_state, path.c_str(), "t", back, &found));
            EXPECT_EQ(found.kind, SavedFileState::Unreadable);
            EXPECT_NE(m_log.find(path + " not read to its end: the game is quitting"), std::string::npos)
                << m_log;
            run("saved = { 1 }");
            EXPECT_FALSE(writeSavedTable(*m_state, eval("saved"), path.c_str(), "t", 1, false, &found));
            const std::string other =
                (std::filesystem::path(path).parent_path().parent_path() / "other.dat").string();
            run("saved = {} for i = 1, 20000 do saved[i] = i end");
            EXPECT_TRUE(writeSavedTable(*m_state, eval("saved"), other.c_str(), "t", 1, scrambled)) << m_log;
            run("saved = nil");
            std::filesystem::remove(other);
        }
        // A new scope starts without the signal, for the tests after this one.
        {
            QuitSignalScope cleared;
        }
        ASSERT_FALSE(QuitSignalScope::received());
        EXPECT_EQ(readWhole(path), text);
        std::size_t files = 0;
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
            files += entry.path().filename().string().rfind("players.dat", 0) == 0 ? 1 : 0;
        EXPECT_EQ(files, 1u) << "no copy moved aside";
        // Without the signal the same file is what it is: read whole.
        SavedFileState found;
        LuaVar back(m_state.get());
        EXPECT_TRUE(readSavedTable(*m_state, path.c_str(), "t", back, &found)) << m_log;
        EXPECT_EQ(found.kind, SavedFileState::Taken);
        EXPECT_EQ(back.length(), 20'000);
    }
}

// A record the next start would refuse is never written, whether the fields the game does not
// know make it so or the game's own record does: an unknown field that is too much with the
// record and the fields before it goes alone and the record is written with the others (the
// file read kept aside, once); a record that is too much by itself is not written at all, and
// the file read is moved aside once, so that the next start does not pay for it again. A record
// with nothing unknown is not said to drop anything.
TEST_F(SavedTablesTest, AnUnknownFieldTheRecordCannotTakeGoesAloneOrTheRecordIsNotWritten)
{
    const char* const deep = "(function() local t = {} for i = 2, 101 do t = { t } end return t end)()";
    // n number keys outside a list; together past the reader's bound of 4096 in a file.
    const auto loose = [](int n) {
        return "(function() local t = {} for i = 1, " + std::to_string(n) + " do t[i + 0.5] = i end return t end)()";
    };
    std::string many = "{ a = " + loose(4000);
    for (int i = 10; i < 70; ++i)
        many += ", f" + std::to_string(i) + " = " + loose(100);
    many += " }";
    struct Case
    {
        const char* what;
        std::string own;
        std::string unknown;  // a table of the record's unknown fields, or none
        bool written;
        const char* kept;     // true of the record written back
        const char* dropped;  // the fields said to be dropped, as the log lists them
    };
    const Case cases[] = {
        {"the record too deep, nothing unknown", std::string("{ name = 'Ann', deep = ") + deep + " }", "", false,
         nullptr, nullptr},
        {"the record too deep, a small unknown field", std::string("{ name = 'Ann', deep = ") + deep + " }",
         "{ x = 1 }", false, nullptr, nullptr},
        {"all of it fits", "{ name = 'Ann' }", "{ x = 1, y = " + loose(4000) + " }", true, "back.x == 1 and back.y[1.5] == 1",
         nullptr},
        {"two fields past the bound on number keys together", "{ name = 'Ann' }",
         "{ a = 'a', b = " + loose(3000) + ", c = " + loose(3000) + ", d = 'd' }", true,
         "back.a == 'a' and back.b[3000.5] == 3000 and back.c == nil and back.d == 'd'", "record: c"},
        {"three fields past it, in a record inside", "{ name = 'Ann', inner = { own = 1 } }",
         "{ inner = { own = 1, b = " + loose(3000) + ", c = " + loose(3000) + ", d = " + loose(3000) +
             ", e = 'e' }, z = 'z' }",
         true,
         "back.inner.own == 1 and back.inner.b[1.5] == 1 and back.inner.c == nil and back.inner.d == nil and "
         "back.inner.e == 'e' and back.z == 'z'",
         "record: inner.c and record: inner.d"},
        // The record's own keys count first: the third field is one too many beside them, and
        // the field after it fits.
        {"fields past it beside the record's own",
         "{ name = 'Ann', o1 = " + loose(1000) + ", o2 = " + loose(1000) + ", o3 = " + loose(1000) + " }",
         "{ a = " + loose(500) + ", b = " + loose(500) + ", c = " + loose(500) + ", d = 'd' }", true,
         "back.o3[1000.5] == 1000 and back.b[500.5] == 500 and back.c == nil and back.d == 'd'", "record: c,"},
        {"one field past it alone", "{ name = 'Ann' }", "{ a = " + loose(5000) + ", b = 'b' }", true,
         "back.a == nil and back.b == 'b'", "record: a"},
        // The fields after the one gone alone are numbered anew: each is still weighed by its own count.
        {"one field past it alone, then two past it together", "{ name = 'Ann' }",
         "{ a = " + loose(5000) + ", b = " + loose(3000) + ", c = " + loose(3000) + ", d = 'd' }", true,
         "back.a == nil and back.b[3000.5] == 3000 and back.c == nil and back.d == 'd'", "record: c"},
        {"more fields past it than the record is tried for", "{ name = 'Ann' }", many, true,
         "back.a[1.5] == 1 and back.f10 == nil and back.f69 == nil", "record: f10, record: f11"},
    };
    const std::string original = "t = { name = 'Ann' }";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(m_temp / "saves");
        const std::string path = m_temp.write("saves/file.lua", original);
        run(("function makeOwn() return " + c.own + " end").c_str());
        run(("withUnknown = makeOwn() for k, v in pairs(" + (c.unknown.empty() ? "{}" : c.unknown) +
             ") do if type(v) == 'table' and withUnknown[k] then for k2, v2 in pairs(v) do withUnknown[k][k2] = v2 "
             "end else withUnknown[k] = v end end")
                .c_str());
        UnknownFields unknown;
        ASSERT_TRUE(keepUnknownOf(unknown)) << m_log;
        SavedFileState found;
        found.kind = SavedFileState::Taken;
        UnknownFields::Selection selection;
        m_log.clear();
        EXPECT_EQ(saveRecord(unknown, selection, path, found), c.written) << m_log.substr(0, 2000);
        // (Where the record is refused with and without them, what is said of them is left open.)
        if (c.unknown.empty() || c.written) {
            EXPECT_EQ(m_log.find("the game does not know") != std::string::npos, c.dropped != nullptr)
                << m_log.substr(0, 2000);
        }
        if (c.dropped != nullptr) {
            EXPECT_NE(m_log.find(path + " with " + c.dropped), std::string::npos) << m_log.substr(0, 2000);
        }
        // The file read is kept aside when the save drops something of it or cannot write it.
        const bool keptAside = !c.written || c.dropped != nullptr;
        EXPECT_EQ(copiesAside(), keptAside ? std::vector<std::string>{original} : std::vector<std::string>{});
        if (!c.written) {
            EXPECT_FALSE(std::filesystem::exists(path));
            EXPECT_EQ(found.kind, SavedFileState::Missing);
            const std::size_t said = m_log.find(path + " not saved: the table would nest tables deeper");
            EXPECT_NE(said, std::string::npos) << m_log;
            EXPECT_NE(m_log.find("; the file there is moved aside", said), std::string::npos) << m_log;
            continue;
        }
        EXPECT_EQ(m_log.find("not saved"), std::string::npos) << m_log.substr(0, 2000);
        EXPECT_EQ(found.kind, SavedFileState::Taken);
        LuaVar back(m_state.get());
        ASSERT_TRUE(readSavedTable(*m_state, path.c_str(), "t", back)) << m_log.substr(0, 2000);
        m_state->getGlobals()["back"] = back;
        EXPECT_TRUE(eval(("back.name == 'Ann' and " + std::string(c.kept)).c_str()).toBool());
        // Given up for good: the next save writes the same, saying nothing and keeping nothing.
        const std::string text = readWhole(path);
        m_log.clear();
        ASSERT_TRUE(saveRecord(unknown, selection, path, found));
        EXPECT_EQ(m_log, "");
        EXPECT_TRUE(readWhole(path) == text);
        EXPECT_EQ(copiesAside().size(), keptAside ? 1u : 0u);
    }
    run("makeOwn = nil withUnknown = nil back = nil");
}

// The save is tried once, then once more after each stage of the search that gives up fields,
// and the search stops at the first save written, failed for a reason of its own (the disk's:
// no field is to blame, none goes) or refused with no field left to give up. Counted: the builds
// of the record and the texts made of it (each save tried, each field tried alone, the reader's
// foresight); a stage that gives up nothing makes no text.
TEST_F(SavedTablesTest, TheSaveIsTriedAgainOnlyAfterAStageGaveUpFields)
{
    struct Restore
    {
        const std::size_t bound = setSavedTableMemoryBound(LiteralChunkLimits().maxMemory);
        ~Restore() { setSavedTableMemoryBound(bound); }
    } restore;
    const std::string deep = "(function() local t = {} for i = 2, 101 do t = { t } end return t end)()";
    const std::string list5000 = "(function() local t = {} for i = 1, 5000 do t[i] = i end return t end)()";
    const std::string loose5000 =
        "(function() local t = {} for i = 1, 5000 do t[i + 0.5] = i end return t end)()";
    struct Case
    {
        const char* what;
        std::string own;
        std::string unknown;
        std::size_t memory; // the reader's bound, or 0: its own
        bool folderIsAFile; // the save cannot be written
        bool written;
        SavedFileState::Kind after;
        int builds;
        int texts;
        const char* said; // of the fields; nullptr: nothing is said of them
    };
    const Case cases[] = {
        // Tried, refused; the stages of number keys and of the size give up nothing; the
        // reader's foresight, a text, gives up a, which is tried alone, then the save.
        {"a field past the memory bound beside the record", "{ name = 'Ann' }",
         "{ a = " + list5000 + ", b = 'b' }", 64u << 10, false, true, SavedFileState::Taken, 2, 4,
         "with record: a, a field the game does not know, the table would not be read back (refused: the "
         "values would take more than 65536 bytes); it is dropped alone"},
        // Refused by the measure, no text made, and nothing to give up.
        {"the record too deep, nothing unknown", "{ name = 'Ann', deep = " + deep + " }", "", 0, false, false,
         SavedFileState::Missing, 1, 0, nullptr},
        // a goes before the first save (its text tried alone); then nothing is left to give up.
        {"the record too deep, beside a field no record takes", "{ name = 'Ann', deep = " + deep + " }",
         "{ a = " + loose5000 + " }", 0, false, false, SavedFileState::Missing, 2, 1,
         "with record: a, a field the game does not know, the table would not be read back (refused: more "
         "than 4096 number keys outside a list); it is dropped alone"},
        {"a folder that cannot be written", "{ name = 'Ann' }", "{ a = 'a', b = 'b' }", 0, true, false,
         SavedFileState::Taken, 1, 1, nullptr},
    };
    run("realSerializeTable = serializeTable "
        "serializeTable = function(...) texts = texts + 1 return realSerializeTable(...) end");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setSavedTableMemoryBound(c.memory != 0 ? c.memory : restore.bound);
        std::filesystem::remove_all(m_temp / "saves");
        const std::string original = "t = { name = 'Ann' }";
        const std::string path = c.folderIsAFile ? m_temp.write("saves", "not a folder") + "/file.lua"
                                                 : m_temp.write("saves/file.lua", original);
        run(("function makeOwn() return " + c.own + " end").c_str());
        run(("withUnknown = makeOwn() for k, v in pairs(" + (c.unknown.empty() ? "{}" : c.unknown) +
             ") do withUnknown[k] = v end")
                .c_str());
        UnknownFields unknown;
        ASSERT_TRUE(keepUnknownOf(unknown)) << m_log;
        int builds = 0;
        SavedFileState found;
        found.kind = SavedFileState::Taken;
        UnknownFields::Selection selection;
        m_log.clear();
        run("texts = 0");
        EXPECT_EQ(saveRecord(unknown, selection, path, found, &builds), c.written) << m_log.substr(0, 2000);
        EXPECT_EQ(builds, c.builds) << m_log.substr(0, 2000);
        EXPECT_EQ(eval("texts").toNumber(), c.texts) << m_log.substr(0, 2000);
        EXPECT_EQ(found.kind, c.after);
        if (c.said != nullptr) {
            EXPECT_NE(m_log.find(path + " " + c.said), std::string::npos) << m_log.substr(0, 2000);
        } else {
            EXPECT_EQ(m_log.find("the game does not know"), std::string::npos) << m_log.substr(0, 2000);
        }
        if (c.folderIsAFile) {
            EXPECT_NE(m_log.find(path + " not saved: it could not be written"), std::string::npos) << m_log;
        } else if (!c.written) {
            EXPECT_NE(m_log.find(path + " not saved: the table would nest tables deeper"), std::string::npos)
                << m_log;
            EXPECT_EQ(copiesAside(), std::vector<std::string>{original});
        }
    }
    run("serializeTable = realSerializeTable realSerializeTable = nil texts = nil");
    run("makeOwn = nil withUnknown = nil");
}

// A field given up is in no file but the one read: that file is kept aside before any save
// writes over it. When the record is refused and nothing is written, the file is moved aside
// then; should that fail (here its copy's name would be too long), it stays refused, so that the
// next save, whose record fits, keeps it too rather than write over the field's only copy.
TEST_F(SavedTablesTest, AFileHoldingAFieldGivenUpIsNotWrittenOverWhenItCannotBeKeptAside)
{
    // With ".lua", 238 bytes: a temporary name beside it (17 bytes more) fits the file system's
    // 255, a copy's (".bad-" and a stamp, 20 more) does not.
    const std::string original = "t = { name = 'Ann', a = 'only here' }";
    const std::string path = m_temp.write("saves/" + std::string(234, 'n') + ".lua", original);
    run("function makeOwn() return { name = 'Ann', deep = (function() local t = {} for i = 2, 101 do "
        "t = { t } end return t end)() } end");
    run("withUnknown = makeOwn() "
        "withUnknown.a = (function() local t = {} for i = 1, 5000 do t[i + 0.5] = i end return t end)()");
    UnknownFields unknown;
    ASSERT_TRUE(keepUnknownOf(unknown)) << m_log;
    SavedFileState found;
    LuaVar back(m_state.get());
    ASSERT_TRUE(readSavedTable(*m_state, path.c_str(), "t", back, &found)) << m_log;
    UnknownFields::Selection selection;
    m_log.clear();
    EXPECT_FALSE(saveRecord(unknown, selection, path, found));
    ASSERT_NE(m_log.find("could not be moved aside"), std::string::npos) << "the copy's name was taken: " << m_log;
    EXPECT_NE(m_log.find("with record: a, a field the game does not know"), std::string::npos) << m_log;
    run("function makeOwn() return { name = 'Ann' } end");
    m_log.clear();
    EXPECT_FALSE(saveRecord(unknown, selection, path, found));
    EXPECT_EQ(readWhole(path), original);
    EXPECT_EQ(found.kind, SavedFileState::Refused);
    EXPECT_NE(m_log.find("could not be moved aside"), std::string::npos) << m_log;
    run("makeOwn = nil withUnknown = nil");
}

// However many unknown fields the record cannot take back, the save judges each field once: it
// builds the record with all of them, then with those it keeps, and says truly why each went.
// Fields that pass the reader's memory bound together go as the reader would leave them out;
// where it would leave out a value of the record's own instead, the fields go from the first one
// that does not fit, found by halving: a few builds more, never one for each field that goes.
// Past the file's size, each field is judged by the measure: those after the first that goes stay
// where they fit, and what the reader then foresees is judged after. Each case is 500 fields;
// every field but those given up is written back, and the next save writes the same and builds
// once.
TEST_F(SavedTablesTest, TheSaveBuildsTheRecordAFewTimesHoweverManyFieldsGo)
{
    struct Restore
    {
        const std::size_t kept = UnknownFields::setMaxFileBytes(8u << 20);
        const std::size_t bound = setSavedTableMemoryBound(LiteralChunkLimits().maxMemory);
        ~Restore()
        {
            UnknownFields::setMaxFileBytes(kept);
            setSavedTableMemoryBound(bound);
        }
    } restore;
    // n number keys outside a list: past 4096 no record takes one back.
    const auto loose = [](int n) {
        return "(function() local t = {} for i = 1, " + std::to_string(n) + " do t[i + 0.5] = i end return t end)()";
    };
    const std::string list400 = "(function() local t = {} for i = 1, 400 do t[i] = i end return t end)()";
    struct Case
    {
        const char* what;
        int every;         // each field numbered a multiple of this is the large one
        std::string large; // the others are short strings
        std::size_t memory;
        int dropped;       // -1: some of the large ones, none of the others; -2: all from one on
        const char* kept;  // true of the record read back
        int mostBuilds;
        const char* said;  // in the log
        std::string own = "{ name = 'Ann' }";
    };
    const Case cases[] = {
        {"5 fields no record takes back", 100, loose(4097), 0, 5, "back.f001 == 'f001' and back.f100 == nil", 2,
         "with record: f400, a field the game does not know, the table would not be read back (refused: more than "
         "4096 number keys outside a list); it is dropped alone"},
        {"50 past the memory bound alone", 10, "(function() local t = {} for i = 1, 5000 do t[i] = i end return t end)()",
         64u << 10, 50, "back.f001 == 'f001' and back.f490 == nil and back.f499 == 'f499'", 2,
         "with record: f190, a field the game does not know, the table would not be read back (refused: the values "
         "would take more than 65536 bytes); it is dropped alone"},
        {"fields past the number keys together", 1, loose(100), 0, 500 - 40,
         "back.f039[1.5] == 1 and back.f040 == nil and back.f499 == nil", 2,
         "with record: f040, record: f041, record: f042, record: f043, record: f044 and 455 more, fields the game "
         "does not know, the table would hold more than 4096 number keys outside a list beside the record and the "
         "fields kept before them (more than the next start reads); they are dropped"},
        // Each a few KiB as the reader counts: some of them fit the bound together.
        {"fields past the memory bound together", 2, list400, 256u << 10, -1,
         "back.f001 == 'f001' and back.f499 == 'f499'", 3,
         "fields the game does not know, beside the record and the other fields, the next start would leave them "
         "out of the table: each would take too much memory to read; they are dropped"},
        // The record's own list is what the reader would leave out first: the fields that fit go
        // on from the first, and from the first that does not the rest go.
        {"fields past the memory bound beside a larger value of the record's own", 2, list400, 256u << 10, -2,
         "back.f001 == 'f001' and back.f499 == nil and #back.big == 8000", 13,
         "fields the game does not know, the table cannot take the first of them with the fields before it (it "
         "would not be read back (refused: the values would take more than 262144 bytes)), and the rest go with it; "
         "they are dropped",
         "(function() local t = { name = 'Ann', big = {} } for i = 1, 8000 do t.big[i] = i end return t end)()"},
        // Beside a record of nearly a file's size, the large fields past the size go and every
        // small one after them stays: the measure foresees each, and one build more says so.
        {"fields past the file's size beside a large record", 10, "string.rep('y', 40000)", 0, -1,
         "back.f001 == 'f001' and back.f490 == nil and back.f499 == 'f499' and #back.big == 16000000", 3,
         "fields the game does not know, the table would be larger than a saved table can be read back (16777216 "
         "bytes) beside the record and the fields kept before them; they are dropped",
         "{ name = 'Ann', big = string.rep('x', 16000000) }"},
        // Each large field 40 kB of text and 2000 tables: those the size keeps are past the
        // memory bound together. The size goes first (no reader is asked of a text past it),
        // then the reader's foresight: the large fields go as the reader would leave them out,
        // and every small one stays, where halving would drop all from the first that fails.
        {"fields past the file's size, and those it keeps past the memory bound", 10,
         "{ s = string.rep('y', 40000), t = (function() local t = {} for i = 1, 2000 do t[i] = {} end "
         "return t end)() }",
         16'000'000 + (3u << 20), -1,
         "back.f001 == 'f001' and back.f499 == 'f499' and #back.big == 16000000", 4,
         "fields the game does not know, beside the record and the other fields, the next start would leave "
         "them out of the table: each would take too much memory to read; they are dropped",
         "{ name = 'Ann', big = string.rep('x', 16000000) }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.memory != 0)
            setSavedTableMemoryBound(c.memory);
        else
            setSavedTableMemoryBound(restore.bound);
        std::filesystem::remove_all(m_temp / "saves");
        const std::string path = m_temp.write("saves/file.lua", "t = { name = 'Ann' }");
        run(("function makeOwn() return " + c.own + " end").c_str());
        // The record's own values are no unknown field: the fields are read beside its name alone.
        std::string code = "withUnknown = { name = 'Ann' }\n";
        for (int i = 0; i < 500; ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "f%03d", i);
            code += std::string("withUnknown.") + name + " = " + (i % c.every == 0 ? c.large : "'" + std::string(name) + "'") + "\n";
        }
        run(code.c_str());
        UnknownFields unknown;
        ASSERT_TRUE(keepUnknownOf(unknown)) << m_log.substr(0, 2000);
        int builds = 0;
        SavedFileState found;
        found.kind = SavedFileState::Taken;
        UnknownFields::Selection selection;
        m_log.clear();
        ASSERT_TRUE(saveRecord(unknown, selection, path, found, &builds)) << m_log.substr(0, 2000);
        EXPECT_LE(builds, c.mostBuilds);
        EXPECT_NE(m_log.find(c.said), std::string::npos) << m_log.substr(0, 2000);
        LuaVar back(m_state.get());
        ASSERT_TRUE(readSavedTable(*m_state, path.c_str(), "t", back)) << m_log.substr(0, 2000);
        m_state->getGlobals()["back"] = back;
        // Every field that can be is written back.
        const std::string count = "(function() local n, large = 0, 0 for k, v in pairs(back) do if k:match('^f') then "
                                  "n = n + 1 if type(v) == 'table' or #v > 100 then large = large + 1 end end end return ";
        const int written = static_cast<int>(eval((count + "n end)()").c_str()).toNumber());
        const int large = static_cast<int>(eval((count + "large end)()").c_str()).toNumber());
        if (c.dropped >= 0) {
            EXPECT_EQ(written, 500 - c.dropped);
        } else if (c.dropped == -2) {
            const std::string prefix = "(function() for i = 0, 499 do if (back[string.format('f%03d', i)] == nil) ~= "
                                       "(i >= " + std::to_string(written) + ") then return false end end return true end)()";
            EXPECT_TRUE(eval(prefix.c_str()).toBool());
            EXPECT_GT(written, 10);
        } else {
            EXPECT_EQ(written - large, 500 - 500 / c.every);
            EXPECT_GT(large, 10);
            EXPECT_LT(large, 500 / c.every);
        }
        EXPECT_TRUE(eval(("back.name == 'Ann' and " + std::string(c.kept)).c_str()).toBool());
        // Given up for good: the next save builds once, and writes the same.
        const std::string text = readWhole(path);
        builds = 0;
        m_log.clear();
        ASSERT_TRUE(saveRecord(unknown, selection, path, found, &builds));
        EXPECT_EQ(builds, 1);
        EXPECT_EQ(m_log, "");
        EXPECT_TRUE(readWhole(path) == text);
        run("withUnknown = nil back = nil makeOwn = nil");
    }
}

} // namespace
} // namespace Ovra
