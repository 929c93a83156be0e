// The registry store: key files, path rules, typed tables over both layers, single texts and
// writes that never leave a half-written key.
#include "platform/Registry.h"

#include "core/DebugLog.h"
#include "platform/AtomicFile.h"
#include "platform/RegistryKeyFile.h"
#include "testing/LuaTesting.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Ovra {
namespace {

namespace fs = std::filesystem;

using testing::readWhole;

// A values file's lines in order, whatever order the table gave them in.
std::vector<std::string> sortedLines(const std::string& text)
{
    std::vector<std::string> lines;
    // The step expression moves start past the newline just found, so each piece is cut without
    // its '\n'. Text after the last newline is not collected: "a=1\nb" gives one line, "a=1". The
    // files compared here end in a newline.
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start = end + 1))
        lines.push_back(text.substr(start, end - start));
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Gives each test two temporary folders of its own as the two registry layers, on top of the Lua
// state of the base fixture. The layer roots and the write hook are set through free functions and
// so outlive a test object; that is why TearDown has to undo them.
class RegistryTest : public Testing::LuaFixture
{
protected:
    void SetUp() override
    {
        LuaFixture::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on with an
        // empty root, for which resolveFolder would refuse each key path.
        ASSERT_FALSE(m_machine.empty());
        ASSERT_FALSE(m_user.empty());
        setRegistryRootFolder(RegistryRoot::LocalMachine, m_machine);
        setRegistryRootFolder(RegistryRoot::CurrentUser, m_user);
    }
    void TearDown() override
    {
        // Runs even when an ASSERT ended the test early. A hook may capture locals of its test by
        // reference, as the commit counter in InterruptedWriteKeepsTheOldKey, so it must not stay
        // installed once the test body has returned.
        setAtomicWriteHook(nullptr);
        setRegistryRootFolder(RegistryRoot::LocalMachine, {});
        setRegistryRootFolder(RegistryRoot::CurrentUser, {});
        LuaFixture::TearDown();
    }

    // The key file of a key path under a root folder.
    static std::string keyFile(const std::string& root, const std::string& keyPath)
    {
        utf8string folder;
        // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and
        // cannot be used in a function that returns one. After a failure the returned path is
        // useless, but the key path is in the message.
        EXPECT_TRUE(RegistryKeyFile::resolveFolder(root.c_str(), keyPath.c_str(), folder)) << keyPath;
        return folder.bytes() + "/" + RegistryKeyFile::ValuesFileName;
    }
    // Writes raw values into a key, the way another program (or an older version) would.
    static void writeKey(const std::string& root, const std::string& keyPath,
                         std::initializer_list<std::pair<const char*, const char*>> values)
    {
        RegistryKeyFile key;
        // The texts go in as they are stored, type mark included ("number:1"), so a test can also
        // write forms the table writer would not produce, such as "boolean:yes".
        for (const auto& [name, text] : values)
            key.set(name, text);
        utf8string folder;
        ASSERT_TRUE(RegistryKeyFile::resolveFolder(root.c_str(), keyPath.c_str(), folder));
        // The key is saved without a load before it, so it replaces the whole values file: values
        // already there are lost, not merged. ASSERT leaves only this helper on failure; the
        // calling test runs on.
        ASSERT_TRUE(key.save(folder));
    }
    // Reads the stored texts directly, past the conversion to Lua values, so a test can check the
    // type mark and the exact number format. A missing file loads as an empty key and returns
    // true, so a key that was never written shows up only when find answers null.
    static RegistryKeyFile readKey(const std::string& root, const std::string& keyPath)
    {
        RegistryKeyFile key;
        utf8string folder;
        EXPECT_TRUE(RegistryKeyFile::resolveFolder(root.c_str(), keyPath.c_str(), folder));
        EXPECT_TRUE(key.load(folder));
        return key;
    }

    // Saves the global "saved" under the key, loads it into the global "loaded".
    void saveAndLoad(const char* keyPath)
    {
        // The save takes no root and writes to the user's layer, so the load has to name
        // CurrentUser to read the same key back.
        saveTableToRegistry(eval("saved"), keyPath);
        LuaVar loaded(m_state.get());
        loadTableFromRegistry(loaded, keyPath, RegistryRoot::CurrentUser);
        // The handle starts as nil and the table is made during the load, so scripts cannot see it
        // until it is stored as a global. Had nothing been read, "loaded" would be nil.
        LuaVar globals = loaded.getGlobals();
        globals["loaded"] = loaded;
    }

    // The folders must stay declared above the two path strings: members are initialised in the
    // order of declaration, and the strings are taken from folders that must already exist.
    testing::TempFolder m_machineFolder;
    testing::TempFolder m_userFolder;
    const std::string m_machine = m_machineFolder.path();
    const std::string m_user = m_userFolder.path();
};

TEST(RegistryPath, SplitsKeyPathFromValueName)
{
    struct Case
    {
        const char* path;
        const char* key;
        const char* value;
    };
    // The results are as if one trailing separator were taken off and the rest cut at its last
    // separator. "a/b/" becomes "a/b" and splits into "a" and "b"; "a//" becomes "a/" and splits
    // into "a" and an empty name. Slashes inside the key come back as backslashes.
    const Case cases[] = {
        {"a/b/name", "a\\b", "name"}, {"a\\b\\name", "a\\b", "name"}, {"name", "", "name"},
        {"a/b/", "a", "b"},           {"a\\b\\", "a", "b"},           {"a//", "a", ""},
        {"\\name", "", "name"},
    };
    for (const Case& c : cases) {
        utf8string path = c.path;
        utf8string value;
        // The first argument is both input and output: it goes in as the whole path and comes back
        // as the key path alone, which is why each case works on a copy.
        splitRegistryPath(path, value);
        EXPECT_EQ(path, c.key) << c.path;
        EXPECT_EQ(value, c.value) << c.path;
    }
    utf8string empty;
    utf8string value = "kept";
    splitRegistryPath(empty, value);
    // An empty path leaves the value name as the caller had it instead of clearing it.
    EXPECT_EQ(value, "kept");
    EXPECT_EQ(makeRegistryPath("Cuvola"), "Software\\Quorvane\\Games\\Cuvola");
}

TEST(RegistryPath, KeyPathsStayBelowTheRoot)
{
    utf8string folder;
    ASSERT_TRUE(RegistryKeyFile::resolveFolder("/r", "Software\\Quorvane/Games\\x y", folder));
    EXPECT_EQ(folder, "/r/Software/Quorvane/Games/x y");
    ASSERT_TRUE(RegistryKeyFile::resolveFolder("/r/", "", folder));
    // The trailing slash of the root is dropped and an empty key path adds nothing, so the root
    // key's folder has one spelling whichever way the root was given.
    EXPECT_EQ(folder, "/r");

    // "\\abs", "/abs", "a\\\\b" and "a\\" fail for an empty component, the others for one that
    // starts with a dot. Note the difference from splitRegistryPath, which accepts a trailing
    // separator: a path has to be split before its key part is resolved.
    const char* refused[] = {"..",   "a\\..\\b", "a/../../etc", ".",       "a\\.\\b",   "\\abs",
                             "/abs", "a\\\\b",   "a\\",         ".values", "a\\.hidden"};
    for (const char* keyPath : refused)
        EXPECT_FALSE(RegistryKeyFile::resolveFolder("/r", keyPath, folder)) << keyPath;
    // The length is given so that the NUL byte becomes part of the path; taken as a plain C string
    // the literal would end after "a", which is a valid key.
    EXPECT_FALSE(RegistryKeyFile::resolveFolder("/r", utf8string("a\0b", 3), folder));
    EXPECT_FALSE(RegistryKeyFile::resolveFolder("", "a", folder));
}

TEST_F(RegistryTest, RefusedPathsWriteNothing)
{
    // The user root is moved one level down so that "..\\escaped" would land in m_user, a folder
    // this test owns and can look into, rather than somewhere outside it.
    const std::string inside = m_user + "/inner";
    ASSERT_TRUE(fs::create_directory(inside));
    setRegistryRootFolder(RegistryRoot::CurrentUser, inside);
    EXPECT_FALSE(writeRegistryString("x", RegistryRoot::CurrentUser, "..\\escaped\\name"));
    run("saved = {a = 1}");
    saveTableToRegistry(eval("saved"), "..\\escaped");
    EXPECT_FALSE(fs::exists(m_user + "/escaped"));
    // An empty root also shows that no folder was created on the way to a refused key, which
    // looking for "escaped" alone would not.
    EXPECT_TRUE(fs::is_empty(inside));
}

TEST_F(RegistryTest, EveryKindRoundTripsWithFullPrecision)
{
    // In a raw string the backslashes reach Lua untouched, so "\195\175" and "\0" are Lua escapes:
    // decimal byte values, and a NUL in the middle of a text. longText has 100000 characters and
    // longName 1000, long enough to show up a fixed-size line buffer yet well below
    // MaxValuesFileBytes.
    run(R"(
        longText = string.rep("0123456789", 10000)
        longName = string.rep("n", 1000)
        saved = {
            yes = true, no = false,
            half = 0.5, tiny = 1e-7, third = 1/3, huge = -1.2345678901234567e300, whole = 42,
            text = "hi", empty = "", colon = "a:b",
            unicode = "na\195\175ve \226\130\172 \240\157\132\158",
            tricky = "line1\nline2\r\\back=slash\0after",
            [7] = "seven", [true] = "flag",
            ["name=with\\odd\nbits"] = "odd",
        }
        saved[longName] = longText
    )");
    saveAndLoad("Software\\Quorvane\\Games\\Test");
    // Value names are texts, so the keys 7 and true come back as "7" and "true". Numbers are
    // compared with ==, so 1/3 has to survive to its last bit. The second loop finds entries that
    // should not be there; it compares with nil because expected.no is false and a plain truth
    // test would reject it.
    run(R"(
        local expected = {
            yes = true, no = false,
            half = 0.5, tiny = 1e-7, third = 1/3, huge = -1.2345678901234567e300, whole = 42,
            text = "hi", empty = "", colon = "a:b",
            unicode = "na\195\175ve \226\130\172 \240\157\132\158",
            tricky = "line1\nline2\r\\back=slash\0after",
            ["7"] = "seven", ["true"] = "flag",
            ["name=with\\odd\nbits"] = "odd",
            [longName] = longText,
        }
        for k, v in pairs(expected) do
            assert(loaded[k] == v, "entry " .. tostring(k):sub(1, 40) .. " came back as " .. tostring(loaded[k]):sub(1, 40))
        end
        for k in pairs(loaded) do assert(expected[k] ~= nil, "unexpected entry " .. tostring(k)) end
    )");
}

TEST_F(RegistryTest, StoresTypedTextsAndSkipsVolatileEntries)
{
    // Of these eight entries three are not stored: n because the volatile table names it, t
    // because it is a table and f because it is a function. The volatile entry itself is stored
    // with an empty text, which leaves the five values counted at the end.
    run("saved = {x = true, n = 2, s = 'hi', t = {}, f = print, volatile = {n = true}, half = 0.5, tiny = "
        "1e-7}");
    saveTableToRegistry(eval("saved"), "a\\b");
    const RegistryKeyFile key = readKey(m_user, "a\\b");
    struct Case
    {
        const char* name;
        const char* text;
    };
    const Case stored[] = {{"x", "boolean:true"},
                           {"s", "string:hi"},
                           {"volatile", ""},
                           {"half", "number:0.5"},
                           {"tiny", "number:1e-07"}};
    for (const Case& c : stored) {
        const utf8string* text = key.find(c.name);
        ASSERT_NE(text, nullptr) << c.name;
        EXPECT_EQ(*text, c.text) << c.name;
    }
    for (const char* skipped : {"n", "t", "f"})
        EXPECT_EQ(key.find(skipped), nullptr) << skipped;
    EXPECT_EQ(key.getValues().size(), 5);
}

TEST_F(RegistryTest, SavingKeepsValuesTheTableDoesNotWrite)
{
    writeKey(m_user, "k", {{"other", "string:stays"}, {"a", "number:1"}});
    run("saved = {a = 2}");
    // A save merges into the key already on disk: "a" goes from 1 to 2 and "other", which the
    // table does not have, stays. Taking an entry out of a table therefore does not take its value
    // out of the key.
    saveTableToRegistry(eval("saved"), "k");
    const RegistryKeyFile key = readKey(m_user, "k");
    ASSERT_NE(key.find("other"), nullptr);
    EXPECT_EQ(*key.find("other"), "string:stays");
    EXPECT_EQ(*key.find("a"), "number:2");
}

TEST_F(RegistryTest, ReadingRules)
{
    // After "boolean:" only the exact text "false" gives false; "FALSE", "yes" and nothing at all
    // give true. A number is read as far as it goes, so "2.5kg" is 2.5, and "abc" or nothing is 0.
    // A string is all that follows the first colon, so "a:b" keeps its own. Without a colon, or
    // with a type that is unknown or in other case, the value does not reach the table.
    writeKey(m_user, "k",
             {{"yes", "boolean:yes"},
              {"no", "boolean:false"},
              {"bare", "boolean:"},
              {"upper", "boolean:FALSE"},
              {"bad", "number:abc"},
              {"none", "number:"},
              {"lead", "number:2.5kg"},
              {"colons", "string:a:b"},
              {"blank", "string:"},
              {"plain", "no colon here"},
              {"other", "other:1"},
              {"caps", "String:x"},
              {"empty", ""},
              {"found", "string:new"}});
    // The table has entries before the load to show how the two meet: "found" is overwritten,
    // "untouched" has no stored value and stays, and "plain" stays because its stored text has no
    // type.
    run("loaded = {found = 'old', untouched = 'kept', plain = 'before'}");
    LuaVar loaded = eval("loaded");
    loadTableFromRegistry(loaded, "k", RegistryRoot::CurrentUser);
    run(R"(
        local expected = {yes = true, no = false, bare = true, upper = true, bad = 0, none = 0,
                          lead = 2.5, colons = "a:b", blank = "", found = "new", untouched = "kept",
                          plain = "before"}
        for k, v in pairs(expected) do assert(loaded[k] == v, k .. " is " .. tostring(loaded[k])) end
        for _, k in ipairs({"other", "caps", "empty"}) do assert(loaded[k] == nil, k) end
    )");
}

TEST_F(RegistryTest, NilHandleBecomesATableOnlyWhenSomethingIsRead)
{
    LuaVar table(m_state.get());
    loadTableFromRegistry(table, "missing", RegistryRoot::CurrentUser);
    // The handle stays nil when the key holds nothing, so a caller can tell "no settings stored"
    // from an empty table.
    EXPECT_TRUE(table.isNil());
    writeKey(m_user, "k", {{"a", "string:x"}});
    loadTableFromRegistry(table, "k", RegistryRoot::CurrentUser);
    ASSERT_TRUE(table.isTable());
    EXPECT_EQ(table["a"].toString(), "x");
}

TEST_F(RegistryTest, MachineLayerIsReadFirstAndTheUserWins)
{
    const char* keyPath = "Software\\Quorvane\\Games\\Test";
    writeKey(m_machine, keyPath, {{"a", "number:1"}, {"b", "number:2"}});
    writeKey(m_user, keyPath, {{"b", "number:3"}, {"c", "boolean:true"}});
    LuaVar settings(m_state.get());
    // Both loads fill the same table, so the later one wins: "b" is 2 after the machine layer and
    // 3 after the user's. Loading in the other order would let machine values override the user's
    // choice.
    loadTableFromRegistry(settings, keyPath, RegistryRoot::LocalMachine);
    loadTableFromRegistry(settings, keyPath, RegistryRoot::CurrentUser);
    EXPECT_EQ(settings["a"].toNumber(), 1);
    EXPECT_EQ(settings["b"].toNumber(), 3);
    EXPECT_TRUE(settings["c"].toBool());

    // Writing never touches the machine layer.
    const std::string machineBefore = readWhole(keyFile(m_machine, keyPath));
    // The merged table is saved, so "a", which came from the machine layer, is now written to the
    // user's key as well. As that layer is read last, this copy hides later changes of "a" in the
    // machine layer.
    saveTableToRegistry(settings, keyPath);
    EXPECT_FALSE(
        writeRegistryString("x", RegistryRoot::LocalMachine, std::string(keyPath).append("\\s").c_str()));
    EXPECT_EQ(readWhole(keyFile(m_machine, keyPath)), machineBefore);
    EXPECT_EQ(*readKey(m_user, keyPath).find("a"), "number:1");
}

TEST_F(RegistryTest, SingleTextsRoundTrip)
{
    // The colon and the three-byte UTF-8 character must come back unchanged: a colon inside a
    // single text is not to be taken for the end of a type mark.
    const utf8string id = "4242424:1234567 \xE2\x82\xAC";
    EXPECT_TRUE(writeRegistryString(id, RegistryRoot::CurrentUser, "Software\\Vantu\\Games\\UniqueId"));
    // Written with backslashes and read with slashes: both spellings name the same key. The last
    // component is the value's name, so the file lies in the folder of "Games" and there is no
    // folder for "UniqueId".
    EXPECT_EQ(readRegistryString(RegistryRoot::CurrentUser, "Software/Vantu/Games/UniqueId"), id);
    EXPECT_TRUE(fs::exists(m_user + "/Software/Vantu/Games/" + RegistryKeyFile::ValuesFileName));
    // A missing value, a missing key and a value that exists only in the other layer all answer an
    // empty text, so a caller cannot tell them from a stored empty one. The layers are not
    // searched in turn here.
    EXPECT_EQ(readRegistryString(RegistryRoot::CurrentUser, "Software\\Vantu\\Games\\Other"), "");
    EXPECT_EQ(readRegistryString(RegistryRoot::CurrentUser, "No\\Such\\Key"), "");
    EXPECT_EQ(readRegistryString(RegistryRoot::LocalMachine, "Software\\Vantu\\Games\\UniqueId"), "");
    // A bare name lives in the root key itself.
    EXPECT_TRUE(writeRegistryString("top", RegistryRoot::CurrentUser, "name"));
    EXPECT_EQ(readRegistryString(RegistryRoot::CurrentUser, "name"), "top");
}

TEST_F(RegistryTest, InterruptedWriteKeepsTheOldKey)
{
    run("saved = {a = 1, s = 'old'}");
    saveTableToRegistry(eval("saved"), "k");
    const std::string file = keyFile(m_user, "k");
    const std::string before = readWhole(file);
    ASSERT_FALSE(before.empty());

    int commits = 0;
    // Returning false makes the write fail at the point where the hook is asked. The counter
    // proves that both the table save and the single text got that far; without it the test would
    // also pass if they had given up earlier for some other reason.
    setAtomicWriteHook([&](const utf8string&, const utf8string&) {
        ++commits;
        return false;
    });
    run("saved = {a = 2, s = 'new', extra = true}");
    saveTableToRegistry(eval("saved"), "k");
    EXPECT_FALSE(writeRegistryString("x", RegistryRoot::CurrentUser, "k\\single"));
    EXPECT_EQ(commits, 2);
    EXPECT_EQ(readWhole(file), before);
    // No temporary file is left behind beside the key.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(fs::path(file).parent_path()))
        ++entries;
    // The one entry is the values file itself.
    EXPECT_EQ(entries, 1);

    setAtomicWriteHook(nullptr);
    LuaVar loaded(m_state.get());
    loadTableFromRegistry(loaded, "k", RegistryRoot::CurrentUser);
    EXPECT_EQ(loaded["s"].toString(), "old");
    EXPECT_EQ(loaded["a"].toNumber(), 1);
}

// Files that are no settings file: each is refused without waiting or reading it, the table
// keeps its defaults, and the first save moves the file aside before writing a new one.
TEST_F(RegistryTest, RefusedKeyFileIsMovedAsideBeforeTheFirstSave)
{
    std::string log;
    setDebugLogSink([&](const utf8string& entry) { log += entry.bytes() + "\n"; });
    const std::string file = keyFile(m_user, "k");
    const std::string folder = fs::path(file).parent_path().string();
    struct Case
    {
        const char* name;
        std::function<void()> make;
        // Tells whether the copy is still the same object. A fifo and a link are judged by their
        // kind and target, not by content: reading the fifo would block and /dev/zero never ends.
        std::function<bool(const std::string& copy)> kept;
    };
    // The text alone fills the limit; the 11 characters of "big=string:" and the newline put the
    // file 12 bytes over it.
    const std::string tooLarge = "big=string:" + std::string(RegistryKeyFile::MaxValuesFileBytes, 'x') + "\n";
    const Case cases[] = {
        {"fifo", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         [](const std::string& copy) { return fs::is_fifo(copy); }},
        {"link to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", file.c_str()), 0); },
         [](const std::string& copy) { return fs::read_symlink(copy) == "/dev/zero"; }},
        {"too large", [&] { m_userFolder.write(fs::relative(file, m_user).string(), tooLarge); },
         [&](const std::string& copy) { return readWhole(copy) == tooLarge; }},
    };
    for (const Case& c : cases) {
        // The case before left a new values file and a moved copy. With either still there, mkfifo
        // and symlink would fail because the name is taken, or the count of copies would be off.
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.make();
        log.clear();
        run("loaded = {fullscreen = true}");
        LuaVar loaded = eval("loaded");
        loadTableFromRegistry(loaded, "k", RegistryRoot::CurrentUser);
        // A refused file reads as an empty key, so the default set before the load is still there.
        EXPECT_TRUE(eval("loaded.fullscreen").toBool()) << c.name;
        EXPECT_NE(log.find(file), std::string::npos) << c.name << log;

        run("saved = {fullscreen = false}");
        saveTableToRegistry(eval("saved"), "k");
        std::vector<std::string> copies;
        // rfind with position 0 matches only at the start of the name, which picks out the copies
        // moved aside and passes over ".values" itself.
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().rfind(".values.bad-", 0) == 0)
                copies.push_back(entry.path().string());
        ASSERT_EQ(copies.size(), 1u) << c.name;
        EXPECT_TRUE(c.kept(copies[0])) << c.name;
        EXPECT_EQ(readWhole(file), "fullscreen=boolean:false\n") << c.name;
    }
    setDebugLogSink(nullptr);
}

// A refused key file stays where it is until a good replacement is there: when the new file
// cannot be written, the file moved aside is put back, and the failure is logged.
TEST_F(RegistryTest, RefusedKeyFileIsPutBackWhenNoNewOneCanBeWritten)
{
    std::string log;
    setDebugLogSink([&](const utf8string& entry) { log += entry.bytes() + "\n"; });
    const std::string file = keyFile(m_user, "k");
    const std::string folder = fs::path(file).parent_path().string();
    const std::string tooLarge = "big=string:" + std::string(RegistryKeyFile::MaxValuesFileBytes, 'x') + "\n";
    m_userFolder.write(fs::relative(file, m_user).string(), tooLarge);
    // Lists the whole folder rather than just the copies, so a temporary file left behind by the
    // failed write would break the comparison too.
    const auto filesInKey = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    };

    setAtomicWriteHook([](const utf8string&, const utf8string&) { return false; });
    run("saved = {fullscreen = false}");
    EXPECT_FALSE(saveTableToRegistry(eval("saved"), "k"));
    EXPECT_EQ(filesInKey(), std::vector<std::string>{RegistryKeyFile::ValuesFileName});
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts on a mismatch, more
    // than 4 MiB each.
    EXPECT_TRUE(readWhole(file) == tooLarge);
    // A write stopped by the hook is reported as ECANCELED, so the log line carries that error's
    // text as its reason.
    EXPECT_NE(log.find(file + " not saved: it could not be written (" + std::strerror(ECANCELED) + ")"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("was put back to " + file), std::string::npos) << log;

    // Once a file can be written, the refused one is kept beside it.
    setAtomicWriteHook(nullptr);
    // The file put back is still too large, so this save refuses it afresh and moves it aside
    // again. Nothing has to be remembered from the failed attempt.
    EXPECT_TRUE(saveTableToRegistry(eval("saved"), "k"));
    EXPECT_EQ(readWhole(file), "fullscreen=boolean:false\n");
    EXPECT_EQ(filesInKey().size(), 2u);
    setDebugLogSink(nullptr);
}

// A failed save of a refused key file has cost none of the older copies moved aside: they go
// only once the new file is in place, and then the oldest makes way for the refused one.
TEST_F(RegistryTest, AFailedSettingsSaveCostsNoOlderCopy)
{
    const std::string file = keyFile(m_user, "k");
    const std::string folder = fs::path(file).parent_path().string();
    // The names end in date and time from the largest unit to the smallest, so their order as text
    // is their order in age. Each file holds its own name as content, which lets the comparison
    // notice a copy that was overwritten or swapped.
    const std::vector<std::string> older = {".values.bad-20000101-000000", ".values.bad-20010101-000000",
                                            ".values.bad-20020101-000000"};
    for (const std::string& name : older)
        m_userFolder.write(fs::relative(folder + "/" + name, m_user).string(), name);
    const std::string tooLarge = "big=string:" + std::string(RegistryKeyFile::MaxValuesFileBytes, 'x') + "\n";
    m_userFolder.write(fs::relative(file, m_user).string(), tooLarge);
    const auto copies = [&] {
        std::map<std::string, std::string> held;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().rfind(".values.bad-", 0) == 0)
                held[entry.path().filename().string()] = readWhole(entry.path().string());
        return held;
    };
    std::map<std::string, std::string> before;
    for (const std::string& name : older)
        before[name] = name;

    run("saved = {fullscreen = false}");
    setAtomicWriteHook([](const utf8string&, const utf8string&) { return false; });
    EXPECT_FALSE(saveTableToRegistry(eval("saved"), "k"));
    EXPECT_EQ(copies(), before);
    EXPECT_TRUE(readWhole(file) == tooLarge);

    setAtomicWriteHook(nullptr);
    EXPECT_TRUE(saveTableToRegistry(eval("saved"), "k"));
    EXPECT_EQ(readWhole(file), "fullscreen=boolean:false\n");
    const std::map<std::string, std::string> after = copies();
    // At most three copies are kept: the three older ones and the refused file would make four, so
    // older[0] goes.
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after.count(older[0]), 0u);
    EXPECT_EQ(after.count(older[1]), 1u);
    EXPECT_EQ(after.count(older[2]), 1u);
    // The map is sorted by name, so its last entry is the newest copy, and that has to be the file
    // just refused.
    EXPECT_TRUE(after.rbegin()->second == tooLarge);
}

// A key file that exists but cannot be read is never written over.
TEST_F(RegistryTest, UnreadableKeyFileIsKept)
{
    const std::string file = keyFile(m_user, "k");
    fs::create_directories(fs::path(file).parent_path());
    // A link loop cannot be opened even by the superuser.
    ASSERT_EQ(::symlink(file.c_str(), file.c_str()), 0);
    run("saved = {a = 1}");
    std::string log;
    setDebugLogSink([&](const utf8string& entry) { log += entry.bytes() + "\n"; });
    // A save reads the key first to merge into it. Here that load fails, and saving regardless
    // would replace values nobody has seen with the table's one entry.
    saveTableToRegistry(eval("saved"), "k");
    setDebugLogSink(nullptr);
    // The log says why, as the system does.
    EXPECT_NE(log.find(file + " cannot be read (" + std::strerror(ELOOP) + "): it is kept and not written"),
              std::string::npos)
        << log;
    EXPECT_FALSE(writeRegistryString("x", RegistryRoot::CurrentUser, "k\\single"));
    // Replacing a file by renaming another over it would succeed even on a broken link, so the
    // test checks that the link itself is still there and still points to itself.
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(fs::read_symlink(file), file);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(fs::path(file).parent_path()))
        ++entries;
    // The link is the one entry: an unreadable file is not moved aside either, unlike one that
    // load refuses.
    EXPECT_EQ(entries, 1);
}

// Values the reader does not take as they are stored: each is logged with what became of it,
// the save writes the table's value (or nothing) in its place, and the original file is kept
// aside. Values in the writer's form leave the file where it is.
TEST_F(RegistryTest, ValuesNotTakenAsStoredAreLoggedAndTheOriginalIsKeptAside)
{
    std::string log;
    setDebugLogSink([&](const utf8string& entry) { log += entry.bytes() + "\n"; });
    const std::string file = keyFile(m_user, "k");
    const std::string folder = fs::path(file).parent_path().string();
    struct Case
    {
        const char* line;
        const char* loaded; // a Lua condition on the table read, "t"
        const char* logged; // after the file's name; empty: nothing
        const char* saved;  // the file the save writes
    };
    // The table always has a volatile entry, so each saved file has the line "volatile=".
    // "number:1e3" is rewritten as 1000 without a log line or a copy, because its value is taken
    // exactly as stored. "k=" is not read into the table but is no damage either, so the save
    // leaves it in the key, whereas "k=plain" is dropped from it.
    const Case cases[] = {
        {"k=boolean:yes", "t.k == true",
         R"("k" stored as "boolean:yes" is not a boolean (true or false); it is true now)",
         "volatile=\nk=boolean:true\n"},
        {"k=number:2.5kg", "t.k == 2.5", R"("k" stored as "number:2.5kg" is not a number; it is 2.5 now)",
         "volatile=\nk=number:2.5\n"},
        {"k=plain", "t.k == nil",
         R"("k" stored as "plain" has no type (boolean:, number: or string:); it is dropped)", "volatile=\n"},
        {"volatile=boolean:true", "type(t.volatile) == 'table'",
         R"("volatile" stored as "boolean:true" would replace a table; it is dropped)", "volatile=\n"},
        {"k=number:1e3", "t.k == 1000", "", "k=number:1000\nvolatile=\n"},
        {"k=string:", "t.k == ''", "", "k=string:\nvolatile=\n"},
        {"k=", "t.k == nil", "", "k=\nvolatile=\n"},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder);
        m_userFolder.write(fs::relative(file, m_user).string(), std::string(c.line) + "\n");
        log.clear();
        run("t = {volatile = {}}");
        LuaVar table = eval("t");
        // The result says whether something in the file was not taken as stored, not whether a
        // value was found: it is false for the last three lines, though two of them set t.k.
        EXPECT_EQ(loadTableFromRegistry(table, "k", RegistryRoot::CurrentUser), *c.logged != '\0') << c.line;
        EXPECT_TRUE(eval(c.loaded).toBool()) << c.line;
        if (*c.logged != '\0') {
            EXPECT_NE(log.find(file + ": " + c.logged), std::string::npos) << c.line << "\n" << log;
        } else {
            EXPECT_EQ(log.find(file), std::string::npos) << c.line << "\n" << log;
        }
        EXPECT_TRUE(saveTableToRegistry(table, "k")) << c.line;
        EXPECT_EQ(sortedLines(readWhole(file)), sortedLines(c.saved)) << c.line;
        int copies = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().rfind(".values.bad-", 0) == 0) {
                ++copies;
                // The copy must hold the original line byte for byte, because the new file has the
                // converted value, such as 2.5 in place of "2.5kg".
                EXPECT_EQ(readWhole(entry.path().string()), std::string(c.line) + "\n") << c.line;
            }
        EXPECT_EQ(copies, *c.logged != '\0' ? 1 : 0) << c.line << "\n" << log;
    }
    setDebugLogSink(nullptr);
}

// However damaged a file is, its reading logs a few of its lines and counts the others.
TEST_F(RegistryTest, ADamagedFileLogsAFewOfItsLinesAndCountsTheRest)
{
    std::string log;
    setDebugLogSink([&](const utf8string& entry) { log += entry.bytes() + "\n"; });
    std::string bytes;
    for (int i = 0; i < 50; ++i)
        bytes += "no value " + std::to_string(i) + "\nv" + std::to_string(i) + "=untyped\n";
    const std::string file = keyFile(m_user, "k");
    m_userFolder.write(fs::relative(file, m_user).string(), bytes);
    LuaVar table(m_state.get());
    EXPECT_TRUE(loadTableFromRegistry(table, "k", RegistryRoot::CurrentUser));
    const auto count = [&](const std::string& text) {
        int found = 0;
        // Searches on from one past each hit, so several matches within one log entry are counted
        // as well.
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++found;
        return found;
    };
    // The two kinds of damage are counted apart. Each shows three entries and one line for the
    // rest, which makes eight; each has 50 cases, so the rest is 47.
    EXPECT_EQ(count(file + ": "), 2 * (RegistryKeyFile::ShownProblems + 1)) << log;
    EXPECT_EQ(count(": 47 more lines are no name=value line; dropped too"), 1) << log;
    EXPECT_EQ(count(": 47 more values were not taken as stored"), 1) << log;
    EXPECT_EQ(count(R"(: line 5 "no value 2" is no name=value line; it is dropped)"), 1) << log;

    // The save names the damage once more, in one line, as it keeps the file aside.
    log.clear();
    run("saved = {a = 1}");
    EXPECT_TRUE(saveTableToRegistry(eval("saved"), "k"));
    // The save reads the file again but does not list its lines a second time. The one entry it
    // does write has " (" after the file's name instead of ": ", so this count misses it on
    // purpose.
    EXPECT_EQ(count(file + ": "), 0) << log;
    EXPECT_EQ(count(file + " (50 lines were no name=value line) was moved aside to "), 1) << log;
    EXPECT_EQ(readWhole(file), "a=number:1\n");
    setDebugLogSink(nullptr);
}

// Only an editor writes a name twice: the earlier line is named in the log (by its number, its
// name and its text) and the original file is kept aside before the save that drops it.
TEST_F(RegistryTest, AnEarlierLineOfANameSetAgainIsNamedAndTheOriginalKeptAside)
{
    std::string log;
    setDebugLogSink([&](const utf8string& entry) { log += entry.bytes() + "\n"; });
    const std::string file = keyFile(m_user, "k");
    const std::string bytes = "a=number:1\nb=number:2\na=number:3\nb=number:4\nb=number:5\n";
    m_userFolder.write(fs::relative(file, m_user).string(), bytes);
    LuaVar table(m_state.get());
    EXPECT_TRUE(loadTableFromRegistry(table, "k", RegistryRoot::CurrentUser));
    LuaVar globals = table.getGlobals();
    globals["t"] = table;
    EXPECT_TRUE(eval("t.a == 3 and t.b == 5").toBool());
    for (const char* line : {R"(: line 1 sets "a" to "number:1", which line 3 sets again; it is dropped)",
                             R"(: line 2 sets "b" to "number:2", which line 4 sets again; it is dropped)",
                             R"(: line 4 sets "b" to "number:4", which line 5 sets again; it is dropped)"})
        EXPECT_NE(log.find(file + line), std::string::npos) << line << "\n" << log;

    log.clear();
    EXPECT_TRUE(saveTableToRegistry(table, "k"));
    EXPECT_NE(log.find(file + " (3 lines were set again by a later line) was moved aside to "),
              std::string::npos)
        << log;
    int copies = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(file).parent_path()))
        if (entry.path().filename().string().rfind(".values.bad-", 0) == 0) {
            ++copies;
            EXPECT_EQ(readWhole(entry.path().string()), bytes);
        }
    EXPECT_EQ(copies, 1);
    run("t = nil");
    setDebugLogSink(nullptr);
}

// An entry with a rule never takes a value the rule refuses: a number is held to the range, and
// anything else gives way to what the table held, or to the preset when that does not fit
// either. Values a script sets are held the same way before they are stored.
TEST_F(RegistryTest, RuledEntriesAreHeldToTheirRangeOrFallBack)
{
    // For "v" the cases below bear out a range from 0 to 1 and a preset of 0.75; the boolean's
    // preset 0 stands for false. The rule for "s" gives no preset, and its fallback is the empty
    // text.
    const RegistryRule rules[] = {{"v", RegistryType::Number, 0, 1, 0.75},
                                  {"b", RegistryType::Boolean, 0, 0, 0},
                                  {"s", RegistryType::String}};
    struct Case
    {
        const char* before; // the table before reading
        const char* line;
        const char* after; // a Lua condition on it, "t"
    };
    // A number beyond the range is held to it (5 becomes 1), but nan is refused and 0.25 stays. A
    // text counts as a number only when all of it is one: "0.5" is taken, " 0.5" is not. The old 7
    // does not fit either, so the preset 0.75 is used rather than the nearest bound. "number:"
    // falls back here, while without a rule it reads as 0.
    const Case cases[] = {
        {"{v = 0.25}", "v=number:nan", "t.v == 0.25"},   {"{v = 0.25}", "v=number:5", "t.v == 1"},
        {"{v = 0.25}", "v=string: 0.5", "t.v == 0.25"},  {"{v = 0.25}", "v=string:0.5", "t.v == 0.5"},
        {"{v = 7}", "v=boolean:true", "t.v == 0.75"},    {"{}", "v=number:", "t.v == 0.75"},
        {"{b = true}", "b=number:0", "t.b == true"},     {"{}", "b=string:true", "t.b == false"},
        {"{s = 'kept'}", "s=number:1", "t.s == 'kept'"}, {"{s = 1}", "s=boolean:true", "t.s == ''"},
        {"{v = 0.25}", "v=number:0.5", "t.v == 0.5"},
    };
    const std::string file = keyFile(m_user, "k");
    for (const Case& c : cases) {
        m_userFolder.write(fs::relative(file, m_user).string(), std::string(c.line) + "\n");
        run((std::string("t = ") + c.before).c_str());
        LuaVar table = eval("t");
        loadTableFromRegistry(table, "k", RegistryRoot::CurrentUser, rules);
        EXPECT_TRUE(eval(c.after).toBool()) << c.before << " " << c.line;
    }

    std::string log;
    setDebugLogSink([&](const utf8string& entry) { log += entry.bytes() + "\n"; });
    // 0/0 is nan in Lua. With no stored value in play, the entry itself is what breaks the rule,
    // so there is nothing older to return to and the presets apply.
    run("t = {v = 0/0, b = 'yes', s = 's'}");
    LuaVar table = eval("t");
    EXPECT_TRUE(holdTableToRules(table, rules));
    EXPECT_TRUE(eval("t.v == 0.75 and t.b == false and t.s == 's'").toBool());
    EXPECT_NE(log.find(R"(The setting "b" was set to "yes", not a boolean; it is false now)"),
              std::string::npos)
        << log;
    // The result tells whether anything had to be changed. A second call finds nothing, so the
    // values put in by the first one satisfy the rules themselves.
    EXPECT_FALSE(holdTableToRules(table, rules));
    setDebugLogSink(nullptr);
}

TEST(RegistryKeyFile, EscapesNamesAndTextsLineByLine)
{
    RegistryKeyFile key;
    // The lengths count the NUL bytes, at which a plain C string would end: nine bytes for the
    // name, eleven for the text.
    const utf8string oddName("a=b\\c\nd\0e", 9);
    const utf8string oddText("x=y\\z\r\n\0end", 11);
    key.set(oddName, oddText);
    key.set("plain", "string:v");
    const std::string bytes = key.serialize();
    // '=' is escaped in the name but not in the text, since the first unescaped one ends the name
    // and later ones can only be text. CR and LF have to be escaped in both: a raw LF would split
    // the line in two, and a raw CR at its end would be taken for part of a CR LF ending.
    EXPECT_EQ(bytes, std::string("a\\=b\\\\c\\nd\\0e=x=y\\\\z\\r\\n\\0end\nplain=string:v\n"));

    RegistryKeyFile read;
    read.parse(bytes);
    ASSERT_EQ(read.getValues().size(), 2);
    ASSERT_NE(read.find(oddName), nullptr);
    EXPECT_EQ(*read.find(oddName), oddText);

    // Hand-edited files: CR LF endings, lines without '=', a name given twice, no final newline.
    read.parse("a=string:1\r\nnot a value\n\nb=string:2\na=string:3");
    // parse starts afresh, so the odd name from the first call is gone and only "a" and "b"
    // remain. The CR is not part of the first text, and the last line counts although no newline
    // ends it.
    ASSERT_EQ(read.getValues().size(), 2);
    EXPECT_EQ(*read.find("a"), "string:3");
    EXPECT_EQ(*read.find("b"), "string:2");
    EXPECT_EQ(read.getReplacedLineCount(), 1);
}

// What reaches the log of a file's bytes: text as it is, anything else escaped, never a raw
// byte of a binary file.
TEST(RegistryKeyFile, LogQuotingKeepsTextAndEscapesEveryOtherByte)
{
    struct Case
    {
        std::string bytes;
        const char* shown;
    };
    // A byte sequence that is not valid UTF-8 is escaped byte by byte, so the log itself stays
    // valid UTF-8. "\xC2\x85" is well formed but a control character, and so is escaped too. The
    // last case has 60 bytes against the default limit of 48; the dots stand outside the closing
    // quote, so they cannot be mistaken for content.
    const Case cases[] = {
        {"soundvolume", R"("soundvolume")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {std::string("\x01\x1F\x7F\0z", 5), R"("\x01\x1F\x7F\x00z")"},
        {"Jos\xC3\xA9 \xE2\x82\xAC\xF0\x9D\x84\x9E", "\"Jos\xC3\xA9 \xE2\x82\xAC\xF0\x9D\x84\x9E\""},
        {"\xC3", R"("\xC3")"},                         // cut short
        {"\xC0\x80", R"("\xC0\x80")"},                 // overlong
        {"\xED\xA0\x80", R"("\xED\xA0\x80")"},         // a surrogate
        {"\xC2\x85", R"("\xC2\x85")"},                 // a C1 control
        {"\xF4\x90\x80\x80", R"("\xF4\x90\x80\x80")"}, // past U+10FFFF
        {std::string(60, 'x'), "\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegistryKeyFile::quoteForLog(c.bytes).bytes(), c.shown) << c.shown;
}

TEST(RegistryKeyFile, LinesThatAreNoValueAreCountedButBlankOnesAreNot)
{
    RegistryKeyFile key;
    // The empty line and those of spaces or a tab are blank and not counted. "not a value" has no
    // '=', and in "\\=escaped" the only one is escaped and belongs to the name, so the count is 2.
    key.parse("a=string:1\n\n   \n\t\nnot a value\r\nb=string:2\n\\=escaped\n");
    EXPECT_EQ(key.getValues().size(), 2);
    EXPECT_EQ(key.getUnreadableLineCount(), 2);
    key.parse("a=string:1\r\n\r\nb=string:2");
    // The count belongs to the last parse and does not add up over calls. The line holding nothing
    // but a CR is blank as well.
    EXPECT_EQ(key.getUnreadableLineCount(), 0);
}

} // namespace
} // namespace Ovra
