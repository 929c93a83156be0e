// Tests of running and checking scripts from each archive kind, and of saving tables.
#include "files/ScriptLoading.h"

#include "core/DebugLog.h"
#include "core/Scrambler.h"
#include "files/ArchiveManager.h"
#include "files/PackageFormat.h"
#include "lua/LuaHost.h"
#include "lua/LuaInterpreter.h"
#include "testing/ArchiveTestSupport.h"
#include "testing/LuaTesting.h"

#include <gtest/gtest.h>

namespace Ovra {
namespace {

using testing::TempFolder;

// The scrambler undoes itself, so the unscrambling call also makes scrambled text; it works on
// this by-value copy.
std::string scrambled(std::string text)
{
    descrambleBuffer(text.data(), text.size());
    return text;
}

class ScriptLoadingTest : public Testing::LuaFixture
{
protected:
    void SetUp() override
    {
        LuaFixture::SetUp();
        installScriptLoading();
        // The sink captures this fixture, so TearDown has to remove it before m_log is gone. Each
        // entry ends with a newline, and an empty m_log means nothing was logged.
        setDebugLogSink([this](const utf8string& entry) { m_log += entry.bytes() + "\n"; });
    }
    void TearDown() override
    {
        // The archives pointer, the sink and the host's functions outlive a test: left set, the
        // pointer would refer to a destroyed m_archives in the next one.
        setScriptArchives(nullptr);
        setDebugLogSink({});
        luaHost().runScriptFile = {};
        luaHost().descrambleBuffer = {};
        luaHost().writeFile = {};
        LuaFixture::TearDown();
    }

    // The same files as a folder, a zip file and a package, registered in that order under
    // the prefixes "f/", "z/" and "p/".
    void addArchivesOfEachKind(const std::vector<std::pair<std::string, std::string>>& files)
    {
        PackageBuilder builder;
        std::vector<std::pair<std::string, std::string>> zipped;
        for (const auto& [name, bytes] : files) {
            // The archive's root is "folder", so this file is asked for as "f/" + name, matching
            // the prefixes stored in the other two.
            m_temp.write("folder/f/" + name, bytes);
            zipped.emplace_back("z/" + name, bytes);
            builder.addFile("p/" + name, bytes);
        }
        ASSERT_TRUE(testing::writeZip(m_temp / "scripts.zip", zipped));
        ASSERT_TRUE(builder.writeTo((m_temp / "scripts.dat").c_str()));
        m_archives.addArchive("folder", (m_temp / "folder").c_str(), false);
        m_archives.addArchive("zip", (m_temp / "scripts.zip").c_str(), false);
        m_archives.addArchive("package", (m_temp / "scripts.dat").c_str(), false);
        ASSERT_EQ(m_archives.getArchives().size(), 4);
        setScriptArchives(&m_archives);
    }

    double number(const char* expression) { return eval(expression).toNumber(); }

    TempFolder m_temp;
    ArchiveManager m_archives;
    std::string m_log;
};

TEST_F(ScriptLoadingTest, ScriptsRunFromEveryArchiveKindAndScrambledOnesAreUnscrambled)
{
    // Each script adds one to count, so three scripts in three archives must end at 9; a first,
    // failed compile that ran something would push it higher.
    addArchivesOfEachKind({{"plain.lua", "count = (count or 0) + 1 return 'plain'"},
                           {"secret.lua", scrambled("count = (count or 0) + 1 return 'secret'")},
                           {"bom.lua", "\xEF\xBB\xBF"
                                       "count = (count or 0) + 1 return 'bom'"}});
    for (const char* kind : {"f/", "z/", "p/"}) {
        for (const char* name : {"plain", "secret", "bom"}) {
            const std::string path = std::string(kind) + name + ".lua";
            EXPECT_EQ(runFile(*m_state, path.c_str()).toString(), name) << path;
        }
    }
    EXPECT_EQ(number("count"), 9);
    EXPECT_TRUE(runFile(*m_state, "f/missing.lua").isNil());
    // Neither an unscrambled retry that succeeds nor a missing file writes to the log.
    EXPECT_EQ(m_log, "");
}

TEST_F(ScriptLoadingTest, ByteOrderMarkCountsOnlyAtTheStart)
{
    // long.lua is 3 + 600 + 8 = 611 bytes, more than the reader's 512-byte block: the first call
    // hands over 509 bytes after the mark, and `return 7` arrives in the second, where no mark is
    // looked for.
    addArchivesOfEachKind({{"middle.lua", "x = 1\n\xEF\xBB\xBF"
                                          "y = 2\n"},
                           {"short.lua", "\xEF\xBB\xBF"},
                           {"long.lua", "\xEF\xBB\xBF" + std::string(600, '\n') + "return 7"}});
    // Kept where it is, so its bytes reach the interpreter: plain Lua refuses them, LuaJIT
    // (which takes any byte above 127 into a name) reads them as the start of one.
    EXPECT_EQ(checkFile(*m_state, "f/middle.lua"), LuaInterpreter::isLuaJit());
    runFile(*m_state, "f/middle.lua");
    // Nil either way: plain Lua runs nothing, and LuaJIT assigns to a global whose name starts
    // with the mark's bytes.
    EXPECT_TRUE(eval("y").isNil());
    EXPECT_TRUE(checkFile(*m_state, "f/short.lua"));
    EXPECT_EQ(runFile(*m_state, "p/long.lua").toNumber(), 7);
}

TEST_F(ScriptLoadingTest, CheckFileCompilesEntriesOfEveryKindAndLogsSyntaxErrors)
{
    // secretbroken.lua fails twice, as stored and again unscrambled, so it covers the path where
    // the retry itself ends in an error.
    addArchivesOfEachKind({{"good.lua", "return 1"},
                           {"broken.lua", "return = 1"},
                           {"secret.lua", scrambled("return 2")},
                           {"secretbroken.lua", scrambled("return )")}});
    for (const char* kind : {"f/", "z/", "p/"}) {
        const std::string prefix = kind;
        EXPECT_TRUE(checkFile(*m_state, (prefix + "good.lua").c_str())) << prefix;
        EXPECT_TRUE(checkFile(*m_state, (prefix + "secret.lua").c_str())) << prefix;
        EXPECT_FALSE(checkFile(*m_state, (prefix + "broken.lua").c_str())) << prefix;
        EXPECT_FALSE(checkFile(*m_state, (prefix + "secretbroken.lua").c_str())) << prefix;
        EXPECT_FALSE(checkFile(*m_state, (prefix + "missing.lua").c_str())) << prefix;
        EXPECT_NE(m_log.find("Script " + prefix + "broken.lua does not compile"), std::string::npos) << m_log;
    }

    m_log.clear();
    EXPECT_TRUE(runFile(*m_state, "z/secretbroken.lua").isNil());
    EXPECT_NE(m_log.find("z/secretbroken.lua"), std::string::npos) << m_log;
    // The message expected is the one for `return )`, the text as the second compile sees it.
    EXPECT_NE(m_log.find("unexpected symbol"), std::string::npos) << m_log;
}

TEST_F(ScriptLoadingTest, AnUnreadableZipEntryIsNoEmptyScript)
{
    std::string script = "ran = true\n";
    // The numbers run 0, 919, 838, ... and repeat only after 1000 lines, which keeps the packed
    // entry long enough for the damage below to land inside it.
    for (int i = 0; i < 4000; ++i)
        script += "-- " + std::to_string(i * 7919 % 1000) + "\n";
    ASSERT_TRUE(testing::writeZip(m_temp / "damaged.zip", {{"s.lua", script}}));
    std::string zipBytes = testing::readWhole(m_temp / "damaged.zip");
    // Byte 200 lies past the entry's short header and name, and the zip's directory is at the end,
    // so the entry is still found and its content is what fails. XOR with a nonzero value changes
    // each of the 60 bytes.
    for (std::size_t i = 200; i < 260; ++i)
        zipBytes[i] = static_cast<char>(zipBytes[i] ^ 0x5A);
    m_temp.write("damaged.zip", zipBytes);
    m_archives.addArchive("zip", (m_temp / "damaged.zip").c_str(), false);
    setScriptArchives(&m_archives);

    EXPECT_FALSE(checkFile(*m_state, "s.lua"));
    LuaVar out(m_state.get());
    EXPECT_FALSE(runScript(*m_state, "s.lua", out, 0));
    // ran is set by the first line, so even a part of the script that was unpacked and run would
    // show.
    EXPECT_TRUE(eval("ran == nil").toBool());
    EXPECT_NE(m_log.find("Script s.lua cannot be read"), std::string::npos) << m_log;
}

TEST_F(ScriptLoadingTest, LoadfileRunsTheFileAndGivesItsFirstResult)
{
    addArchivesOfEachKind(
        {{"two.lua", "return 1, 2"}, {"none.lua", "ran = true"}, {"fails.lua", "error('no')"}});
    // This loadfile runs the file, where stock Lua's returns the compiled chunk. An error in the
    // file (c), a missing one (d) and an argument of 42 (e) give nil without raising, or the later
    // assignments would not be reached.
    run("a = loadfile('f/two.lua') b = loadfile('p/none.lua', 'ignored') c = loadfile('z/fails.lua')"
        " d = loadfile('f/missing.lua') e = loadfile(42)");
    EXPECT_EQ(number("a"), 1);
    EXPECT_TRUE(eval("b == nil and c == nil and d == nil and e == nil and ran").toBool());
}

TEST_F(ScriptLoadingTest, RememberedScriptsRunAgainInOrderOncePerName)
{
    addArchivesOfEachKind(
        {{"one.lua", "trace = (trace or '') .. '1'"}, {"two.lua", "trace = (trace or '') .. '2'"}});
    runFile(*m_state, "f/one.lua", true, true);
    runFile(*m_state, "p/two.lua", true, false);
    // Already listed: it runs but adds no entry, and its extra of false does not replace the first
    // call's true.
    runFile(*m_state, "f/one.lua", true, false);
    runFile(*m_state, "z/two.lua", false, false);
    ASSERT_EQ(m_state->rememberedScripts().size(), 2);
    EXPECT_EQ(m_state->rememberedScripts()[0].name, "f/one.lua");
    EXPECT_TRUE(m_state->rememberedScripts()[0].extra);
    rerunRememberedScripts(*m_state);
    // The four calls above leave '1212'; the two remembered scripts add '12'. z/two.lua ran
    // unremembered and is not repeated.
    EXPECT_EQ(eval("trace").toString(), "121212");
}

TEST_F(ScriptLoadingTest, CheckBufferLeavesAScrambledBufferUnscrambled)
{
    std::string plain = "return 1";
    EXPECT_TRUE(checkBuffer(*m_state, plain.data(), plain.size()));
    EXPECT_EQ(plain, "return 1");
    std::string secret = scrambled("return 2");
    // The first compile fails on the scrambled bytes; the buffer is then unscrambled in place,
    // which the next line sees.
    EXPECT_TRUE(checkBuffer(*m_state, secret.data(), secret.size()));
    EXPECT_EQ(secret, "return 2");
    std::string broken = "return )";
    EXPECT_FALSE(checkBuffer(*m_state, broken.data(), broken.size()));
}

// Adds the project's data folder to the archives and runs engine/core.lua, which must define
// serializeTable, since saveTable gets its text from that script function.
class SavedTables : public ScriptLoadingTest
{
protected:
    void SetUp() override
    {
        ScriptLoadingTest::SetUp();
        m_archives.addArchive("data", OVRA_SOURCE_DIR "/data", false);
        setScriptArchives(&m_archives);
        runFile(*m_state, "engine/core.lua", true, true);
        ASSERT_TRUE(eval("type(serializeTable) == 'function'").toBool());
        // Reads a saved file back as data: compiled as text, run without any globals.
        run("function readBack(path, name)\n"
            "  local f = assert(io.open(path, 'rb')) local text = f:read('*a') f:close()\n"
            "  local chunk = assert(loadstring(text)) local env = {} setfenv(chunk, env) chunk()\n"
            "  return env[name]\n"
            "end\n"
            "function same(a, b)\n"
            "  if type(a) ~= type(b) then return false end\n"
            "  if type(a) ~= 'table' then return a == b end\n"
            "  for k, v in pairs(a) do if not same(v, b[k]) then return false end end\n"
            "  for k in pairs(b) do if a[k] == nil then return false end end\n"
            "  return true\n"
            "end\n");
    }

    // The table expression is evaluated in Lua and saved under the name savedTable, the global
    // that running the file sets.
    LuaVar save(const char* tableExpression, const std::string& path, bool scramble, int number = 3)
    {
        return saveTable(*m_state, eval(tableExpression), path.c_str(), "savedTable", scramble, number);
    }
};

TEST_F(SavedTables, SerializeTableRoundTrips)
{
    // Values that are easy to lose in text: 1/3 comes back changed if written with too few digits,
    // 2^-1074 is the smallest positive double, 1/0 has no numeral, and 'end', 'with space' and ''
    // cannot stand as bare keys.
    run("original = {\n"
        "  'first', 'with \"quotes\" and \\'single\\'', 'line\\nbreak\\r\\n', 'zero\\0byte', "
        "'\\255\\128\\1',\n"
        "  nested = { deeper = { deepest = { 1, 2, { 3 } } }, empty = {} },\n"
        "  [10] = true, [11] = false, [-3] = -0.5, [0.25] = 'quarter', [1e300] = 'huge key',\n"
        "  ints = { 0, -1, 2^31, 2^53, -2^53, 123456789012 },\n"
        "  floats = { 0.1, 1/3, -1e-300, 1e300, 2^-1074, 1/0, -1/0, 3.141592653589793 },\n"
        "  ['end'] = 'reserved word', ['with space'] = 1, [''] = 'empty key', _under = 2,\n"
        "  [true] = 'true key', [false] = 'false key',\n"
        "}");
    for (int depth : {0, 1, 3, 100}) {
        const std::string path = m_temp / ("saved" + std::to_string(depth) + ".lua");
        const LuaVar text = save("original", path, false, depth);
        ASSERT_TRUE(text.isString()) << depth;
        // The caller gets the same text as the file when nothing is scrambled.
        EXPECT_EQ(text.toString().bytes(), testing::readWhole(path));
        run(("copy = readBack('" + path + "', 'savedTable')").c_str());
        EXPECT_TRUE(eval("same(original, copy)").toBool()) << testing::readWhole(path);
    }
    // The text written is plain ASCII.
    for (unsigned char c : testing::readWhole(m_temp / "saved3.lua"))
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
}

TEST_F(SavedTables, CyclesAndUnsavableValuesAreRefused)
{
    run("cyclic = { a = {} } cyclic.a.back = cyclic");
    const std::string path = m_temp / "never.lua";
    EXPECT_TRUE(save("cyclic", path, false).isNil());
    EXPECT_TRUE(save("{ f = print }", path, false).isNil());
    EXPECT_TRUE(save("{ [{}] = 1 }", path, false).isNil());
    // None of the three refusals may leave a file, so the text has to be complete before writing
    // starts.
    EXPECT_FALSE(std::filesystem::exists(path));
    // A table met twice without a cycle is written twice.
    run("shared = {1} twice = { a = shared, b = shared }");
    EXPECT_TRUE(save("twice", path, false).isString());
    run(("copy = readBack('" + path + "', 'savedTable')").c_str());
    EXPECT_TRUE(eval("same(twice, copy)").toBool());
}

TEST_F(SavedTables, ScrambledSavesReadBackThroughTheRetry)
{
    const std::string path = m_temp / "players.dat";
    ASSERT_TRUE(save("{ name = 'Ann', score = 12 }", path, true).isString());
    EXPECT_EQ(testing::readWhole(path).find("Ann"), std::string::npos);
    EXPECT_TRUE(checkFile(*m_state, path.c_str()));
    runFile(*m_state, path.c_str());
    EXPECT_EQ(eval("savedTable.name").toString(), "Ann");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST_F(SavedTables, AHandleSavesItselfThroughTheSameWriter)
{
    // LuaVar::saveToFile reaches the atomic writer through the host, as installed here.
    const std::string path = m_temp / "handle.dat";
    m_temp.write("handle.dat", "old");
    const LuaVar saved =
        eval("{ name = 'Bo', list = { 1, 2 } }").saveToFile(path.c_str(), "savedTable", true, 3);
    ASSERT_TRUE(saved.isString());
    // The caller receives plain text while the file holds its scrambled form.
    EXPECT_EQ(testing::readWhole(path), scrambled(saved.toString().bytes()));
    runFile(*m_state, path.c_str());
    EXPECT_TRUE(eval("savedTable.name == 'Bo' and savedTable.list[2] == 2").toBool());
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    run("savedTable = nil");
}

TEST_F(SavedTables, TheSaverFollowsTheScriptsVerdict)
{
    const std::string path = m_temp / "x.lua";
    // A true second entry refuses the save even though there is text; with that entry absent, as
    // next, the text is taken.
    run("serializeTable = function() return { 'written', true } end");
    EXPECT_TRUE(save("{}", path, false).isNil());
    run("serializeTable = function() return { 'written' } end");
    EXPECT_EQ(save("{}", path, false).toString(), "written");
    // A bare string is accepted like the table form, and a nil second result counts as no refusal.
    run("serializeTable = function() return 'written', nil end");
    EXPECT_EQ(save("{}", path, false).toString(), "written");
    // An error in the script and a serializeTable that is no function both end as nil, not as a
    // failure of the caller.
    run("serializeTable = function() error('broken') end");
    EXPECT_TRUE(save("{}", path, false).isNil());
    run("serializeTable = 5");
    EXPECT_TRUE(save("{}", path, false).isNil());
    run("serializeTable = function() return { 'written' } end");
    EXPECT_TRUE(save("{}", m_temp / "no folder/x.lua", true).isNil()) << "a file that cannot be written";
    // The engine writes the file itself, whole and already scrambled; the script only makes
    // the text.
    run("serializeTable = function(name, t, fileName) return { 'written to ' .. tostring(fileName) } end");
    // The path is not handed to the script: it would appear after 'written to '.
    EXPECT_EQ(save("{}", path, true).toString(), "written to ");
    EXPECT_EQ(testing::readWhole(path), scrambled("written to "));
}

} // namespace
} // namespace Ovra
