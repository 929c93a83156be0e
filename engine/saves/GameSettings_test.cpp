// Tests of the game settings: defaults, the registry layers, the crash marker and message 514.
#include "saves/GameSettings.h"

#include "core/MessageData.h"
#include "core/MessageSender.h"
#include "platform/RegistryKeyFile.h"
#include "testing/SavedDataTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Ovra {
namespace {

constexpr const char* kGameId = "TestGame";

class GameSettingsTest : public testing::SavedDataFixture
{
protected:
    void releaseObjects() override { m_settings.reset(); }

    GameSettings& start()
    {
        m_settings = std::make_unique<GameSettings>(m_state.get(), kGameId);
        m_settings->load();
        return *m_settings;
    }

    // What the user's layer holds now, read into a fresh table.
    LuaVar storedUserValues()
    {
        LuaVar table(m_state.get());
        loadTableFromRegistry(table, makeRegistryPath(kGameId), RegistryRoot::CurrentUser);
        return table;
    }

    void writeValue(RegistryRoot root, const char* name, const char* typedText)
    {
        utf8string folder;
        ASSERT_TRUE(
            RegistryKeyFile::resolveFolder(getRegistryRootFolder(root), makeRegistryPath(kGameId), folder));
        RegistryKeyFile key;
        key.load(folder);
        key.set(name, typedText);
        ASSERT_TRUE(key.save(folder));
    }

    // Removes the user's stored values, so that whether the next step writes them shows.
    void forgetStore()
    {
        utf8string folder;
        ASSERT_TRUE(RegistryKeyFile::resolveFolder(getRegistryRootFolder(RegistryRoot::CurrentUser),
                                                   makeRegistryPath(kGameId), folder));
        std::filesystem::remove(std::filesystem::path(folder.bytes()) / RegistryKeyFile::ValuesFileName);
    }
    bool storeWritten() { return !storedUserValues()["shutdowncorrect"].toLuaVar().isNil(); }

    std::string userFile()
    {
        utf8string folder;
        EXPECT_TRUE(RegistryKeyFile::resolveFolder(getRegistryRootFolder(RegistryRoot::CurrentUser),
                                                   makeRegistryPath(kGameId), folder));
        return folder.bytes() + "/" + RegistryKeyFile::ValuesFileName;
    }
    // Replaces the user's values file by these bytes, with no copy of an earlier one beside it.
    void writeUserFile(const std::string& bytes)
    {
        const std::filesystem::path file = userFile();
        std::filesystem::remove_all(file.parent_path());
        m_temp.write(std::filesystem::relative(file, m_temp.path()).string(), bytes);
    }
    // The copies moved aside beside the user's file.
    std::vector<std::string> copiesAside()
    {
        std::vector<std::string> copies;
        const std::filesystem::path file = userFile();
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
            if (entry.path().filename().string().rfind(file.filename().string() + ".bad-", 0) == 0)
                copies.push_back(entry.path().string());
        return copies;
    }
    // Whether the Lua condition holds, with the settings table as "s".
    bool holds(const char* condition)
    {
        LuaVar globals = m_settings->getSettings().getGlobals();
        globals["s"] = m_settings->getSettings();
        return eval(condition).toBool();
    }

    std::unique_ptr<GameSettings> m_settings;
};

TEST_F(GameSettingsTest, FreshStoreHasEveryDefaultAndStoresOnlyPersistentOptions)
{
    GameSettings settings(m_state.get(), kGameId);
    const LuaVar& table = settings.getSettings();
    EXPECT_TRUE(settings.isFullscreen());
    EXPECT_TRUE(settings.getUseHints());
    EXPECT_TRUE(settings.useCustomCursors());
    EXPECT_FLOAT_EQ(settings.getSoundVolume(), 1.0f);
    EXPECT_FLOAT_EQ(settings.getMusicVolume(), 1.0f);
    EXPECT_TRUE(settings.isShutdownCorrect());
    for (const char* key : {"onlinescores", "showmoregames", "showpromos"})
        EXPECT_TRUE(LuaVar(table[key]) == true) << key;
    EXPECT_TRUE(LuaVar(table["moregamesurl"]) == "");
    for (const char* key : {"showmoregames", "showpromos", "moregamesurl", "volatile"})
        EXPECT_TRUE(LuaVar(table["volatile"][key]) == true) << key;
    for (const char* key : {"fullscreen", "usehints", "customcursors", "soundvolume", "musicvolume",
                            "onlinescores", "shutdowncorrect"})
        EXPECT_TRUE(LuaVar(table["volatile"][key]) == false) << key;

    settings.load();
    // The marker is cleared and stored at once; volatile options never reach the store.
    EXPECT_FALSE(settings.isShutdownCorrect());
    const LuaVar stored = storedUserValues();
    EXPECT_TRUE(LuaVar(stored["shutdowncorrect"]) == false);
    EXPECT_TRUE(LuaVar(stored["fullscreen"]) == true);
    EXPECT_DOUBLE_EQ(LuaVar(stored["musicvolume"]).toNumber(), 1.0);
    for (const char* key : {"showmoregames", "showpromos", "moregamesurl", "volatile"})
        EXPECT_TRUE(LuaVar(stored[key]).isNil()) << key;
}

// Every option the constructor makes has a rule its default fits, so no option is left out of
// the checks and no default is mended.
TEST_F(GameSettingsTest, EveryOptionHasARuleItsDefaultFits)
{
    GameSettings settings(m_state.get(), kGameId);
    LuaVar table = settings.getSettings();
    int options = 0;
    table.getGlobals()["s"] = table;
    run("names = {} for k in pairs(s) do if k ~= 'volatile' then names[#names + 1] = k end end");
    const LuaVar names = eval("names");
    for (int i = 1; !LuaVar(names[i]).isNil(); ++i) {
        const utf8string name = LuaVar(names[i]).toString();
        bool found = false;
        for (const RegistryRule& rule : GameSettings::options())
            found = found || name == rule.name;
        EXPECT_TRUE(found) << name.c_str();
        ++options;
    }
    EXPECT_EQ(options, static_cast<int>(GameSettings::options().size()));
    EXPECT_FALSE(holdTableToRules(table, GameSettings::options()));
}

TEST_F(GameSettingsTest, ARunThatEndsWithoutTheOrderlyExitMakesTheNextOneWindowed)
{
    start(); // first run: the marker is stored false, then the program crashes
    m_settings.reset();

    GameSettings& crashed = start();
    EXPECT_FALSE(crashed.isFullscreen());
    // The stored choice is untouched until something saves.
    EXPECT_TRUE(LuaVar(storedUserValues()["fullscreen"]) == true);
    // The orderly exit of this run stores the marker (and the windowed state it ran in).
    crashed.setShutdownCorrect(true);
    crashed.save();
    m_settings.reset();

    GameSettings& next = start();
    EXPECT_FALSE(next.isFullscreen());
    next.setFullscreen(true);
    next.setShutdownCorrect(true);
    next.save();
    m_settings.reset();
    EXPECT_TRUE(start().isFullscreen());
}

TEST_F(GameSettingsTest, TheUsersValuesReplaceTheMachinesAndMachineValuesAreNeverCopied)
{
    writeValue(RegistryRoot::LocalMachine, "showpromos", "boolean:false");
    writeValue(RegistryRoot::LocalMachine, "musicvolume", "number:0.25");
    writeValue(RegistryRoot::LocalMachine, "soundvolume", "number:0.75");
    writeValue(RegistryRoot::CurrentUser, "musicvolume", "number:0.5");

    GameSettings& settings = start();
    EXPECT_TRUE(LuaVar(settings.getSettings()["showpromos"]) == false);
    EXPECT_FLOAT_EQ(settings.getMusicVolume(), 0.5f);
    EXPECT_FLOAT_EQ(settings.getSoundVolume(), 0.75f);
    settings.save();
    const LuaVar stored = storedUserValues();
    // A volatile option set for the machine stays the machine's.
    EXPECT_TRUE(LuaVar(stored["showpromos"]).isNil());
    EXPECT_DOUBLE_EQ(LuaVar(stored["soundvolume"]).toNumber(), 0.75);
}

TEST_F(GameSettingsTest, SettersChangeTheTableAndOnlySaveWritesTheStore)
{
    GameSettings& settings = start();
    settings.setMusicVolume(0.3f);
    settings.setSoundVolume(0.4f);
    settings.setUseHints(false);
    EXPECT_FLOAT_EQ(settings.getMusicVolume(), 0.3f);
    EXPECT_FLOAT_EQ(settings.getSoundVolume(), 0.4f);
    EXPECT_FALSE(settings.getUseHints());
    EXPECT_DOUBLE_EQ(LuaVar(storedUserValues()["musicvolume"]).toNumber(), 1.0);
    settings.save();
    const LuaVar stored = storedUserValues();
    EXPECT_NEAR(LuaVar(stored["musicvolume"]).toNumber(), 0.3, 1e-6);
    EXPECT_NEAR(LuaVar(stored["soundvolume"]).toNumber(), 0.4, 1e-6);
    EXPECT_TRUE(LuaVar(stored["usehints"]) == false);
    // Scripts change options through the same table.
    LuaVar table = settings.getSettings();
    table["usehints"] = true;
    EXPECT_TRUE(settings.getUseHints());
}

TEST_F(GameSettingsTest, FullscreenMessageIsStoredAndSaved)
{
    GameSettings& settings = start();
    MessageSender sender;
    sender.addListener(&settings);
    sender.send(
        Message(GameSettings::FullscreenChangedMessage, std::make_shared<TemplateMessageData<bool>>(false)));
    EXPECT_FALSE(settings.isFullscreen());
    EXPECT_TRUE(LuaVar(storedUserValues()["fullscreen"]) == false);

    // Other ids and a missing datum change nothing.
    sender.send(Message(513, std::make_shared<TemplateMessageData<bool>>(true)));
    sender.send(Message(GameSettings::FullscreenChangedMessage));
    EXPECT_FALSE(settings.isFullscreen());
    sender.removeListener(&settings);
}

TEST_F(GameSettingsTest, OnlyAChangeOrTheOrderlyExitWritesTheStore)
{
    GameSettings& settings = start(); // writes: the crash marker changed
    MessageSender sender;
    sender.addListener(&settings);
    const auto fullscreen = [&](bool on) {
        sender.send(
            Message(GameSettings::FullscreenChangedMessage, std::make_shared<TemplateMessageData<bool>>(on)));
    };
    struct Step
    {
        const char* what;
        std::function<void()> act;
        bool writes;
    };
    const Step steps[] = {
        {"a save with nothing changed", [&] { settings.save(); }, false},
        {"the window reporting the full screen it already had", [&] { fullscreen(true); }, false},
        {"a volatile option changed",
         [&] {
             LuaVar(settings.getSettings())["showpromos"] = false;
             settings.save();
         },
         false},
        {"leaving full screen", [&] { fullscreen(false); }, true},
        {"the same message again", [&] { fullscreen(false); }, false},
        {"a script changing an option",
         [&] {
             LuaVar(settings.getSettings())["musicvolume"] = 0.5;
             settings.save();
         },
         true},
        {"a value set back to what is stored",
         [&] {
             settings.setMusicVolume(0.5f);
             settings.save();
         },
         false},
        {"the orderly exit",
         [&] {
             settings.setShutdownCorrect(true);
             settings.save();
         },
         true},
    };
    for (const Step& step : steps) {
        forgetStore();
        step.act();
        EXPECT_EQ(storeWritten(), step.writes) << step.what;
    }
    sender.removeListener(&settings);
}

// Lines just under the file's bound, after the given ones; make(i) writes the line of k<i>.
std::string fileUpTo(std::size_t bound, std::string bytes, const std::function<std::string(int)>& make)
{
    for (int i = 0;; ++i) {
        const std::string line = make(i);
        if (bytes.size() + line.size() > bound)
            return bytes;
        bytes += line;
    }
}

std::string numberLine(int i)
{
    return "k" + std::to_string(i) + "=number:" + std::to_string(i) + "\n";
}

// Values that grow when written back: booleans written out in full, and texts whose raw
// carriage returns are escaped.
std::string growingLine(int i)
{
    char line[64];
    std::snprintf(line, sizeof line, i % 2 ? "k%07d=boolean:1\n" : "k%07d=string:a\rb\n", i);
    return line;
}

// A settings file the reader takes can hold values that grow when written back; when the
// game set them all in this run, it must never replace the file by one the next start would
// refuse (losing every setting in it), and quits without delay.
TEST_F(GameSettingsTest, AFileTheGamesOwnValuesWouldOutgrowIsKeptAsItIs)
{
    // The last run did not end in order: the start saves nothing before the script runs.
    const std::string bytes =
        fileUpTo(RegistryKeyFile::MaxValuesFileBytes, "shutdowncorrect=boolean:false\n", growingLine);
    utf8string folder;
    ASSERT_TRUE(RegistryKeyFile::resolveFolder(getRegistryRootFolder(RegistryRoot::CurrentUser),
                                               makeRegistryPath(kGameId), folder));
    const std::string file = folder.bytes() + "/" + RegistryKeyFile::ValuesFileName;
    m_temp.write(std::filesystem::relative(file, m_temp.path()).string(), bytes);

    GameSettings& settings = start();
    EXPECT_TRUE(LuaVar(settings.getSettings()["k0000001"]) == true);
    // A script sets all but one of them anew: they are the game's own now, too many without
    // the one left as read.
    ASSERT_TRUE(holds(
        "(function() for k, v in pairs(s) do if k:match('^k%d+$') and k ~= 'k0000000' then"
        " if type(v) == 'boolean' then s[k] = false else s[k] = 'a\\rc' end end end return true end)()"));
    settings.setUseHints(false);
    settings.setShutdownCorrect(true);
    settings.save();

    EXPECT_TRUE(testing::readWhole(file) == bytes);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.bytes()))
        ++entries;
    EXPECT_EQ(entries, 1) << "no copy, no temporary file";
    EXPECT_NE(m_log.find(file + " not saved"), std::string::npos) << m_log;
    EXPECT_EQ(m_log.find("did not set in this run"), std::string::npos) << m_log;
    EXPECT_TRUE(holds("s.k0000001 == false and s.k0000000 == 'a\\rb'")) << "the table keeps what it holds";
    EXPECT_TRUE(LuaVar(storedUserValues()["k0000001"]) == true) << "the next start reads it";
}

// A file filled to its bound with values of no option (another version's, a heap made by
// hand), which the game reads and never sets: they go at the first save rather than the
// game's own settings, logged, and the original is kept aside, once; the options the file
// held, a carried value the game set anew and a value a script added are written.
TEST_F(GameSettingsTest, UnknownValuesThatFillTheFileGoRatherThanTheGamesOwnSettings)
{
    const std::string options = "musicvolume=number:0.5\nshutdowncorrect=boolean:false\n";
    // About the size of such a file met in play: 4,194,283 bytes, the game's lines making it
    // some hundred bytes more than the bound when written back.
    const std::size_t size = RegistryKeyFile::MaxValuesFileBytes - 21;
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"numbers", fileUpTo(size, options, numberLine)},
        {"values that grow when written back", fileUpTo(size, options, growingLine)},
    };
    for (const Case& c : cases) {
        writeUserFile(c.bytes);
        GameSettings& settings = start();
        EXPECT_TRUE(holds("s.k2 == 2 or s.k0000002 == 'a\\rb'")) << c.what;
        ASSERT_TRUE(holds("(function() s.k7 = 70 s.k0000007 = 70 s.mine = 'set' return true end)()"))
            << c.what;
        settings.setUseHints(false);
        settings.setShutdownCorrect(true);
        m_log.clear();
        settings.save();

        const std::string file = userFile();
        EXPECT_LT(testing::readWhole(file).size(), 1000u) << c.what;
        const std::vector<std::string> copies = copiesAside();
        ASSERT_EQ(copies.size(), 1u) << c.what << m_log;
        EXPECT_TRUE(testing::readWhole(copies[0]) == c.bytes) << c.what;
        EXPECT_NE(m_log.find(file + ": "), std::string::npos) << c.what << m_log;
        EXPECT_NE(m_log.find(" values the game did not set in this run were dropped"), std::string::npos)
            << c.what << m_log;
        EXPECT_EQ(m_log.find("not saved"), std::string::npos) << c.what << m_log;
        EXPECT_TRUE(holds("s.k2 == nil and s.k0000002 == nil and s.k7 == 70")) << c.what;
        const LuaVar stored = storedUserValues();
        EXPECT_DOUBLE_EQ(LuaVar(stored["musicvolume"]).toNumber(), 0.5) << c.what;
        EXPECT_TRUE(LuaVar(stored["usehints"]) == false) << c.what;
        EXPECT_DOUBLE_EQ(LuaVar(stored["k7"]).toNumber(), 70) << c.what;
        EXPECT_DOUBLE_EQ(LuaVar(stored["k0000007"]).toNumber(), 70) << c.what;
        EXPECT_TRUE(LuaVar(stored["mine"]) == "set") << c.what;
        EXPECT_TRUE(LuaVar(stored["k2"]).isNil() && LuaVar(stored["k0000002"]).isNil()) << c.what;

        // The next start reads the small file and its saves write it, with no more copies.
        m_log.clear();
        GameSettings& next = start();
        next.setMusicVolume(0.25f);
        next.save();
        EXPECT_EQ(copiesAside().size(), 1u) << c.what << m_log;
        EXPECT_EQ(m_log.find("not saved"), std::string::npos) << c.what << m_log;
        EXPECT_DOUBLE_EQ(LuaVar(storedUserValues()["musicvolume"]).toNumber(), 0.25) << c.what;
    }
}

// A value a script set in this run is the game's own also once a save has written it: when
// the unknown values go at a later save, it stays.
TEST_F(GameSettingsTest, AValueSetEarlierInTheRunStaysWhenTheUnknownOnesGo)
{
    // The start's save fits, a little under the bound.
    writeUserFile(fileUpTo(RegistryKeyFile::MaxValuesFileBytes - 2000, "", numberLine));
    GameSettings& settings = start();
    ASSERT_TRUE(holds("(function() s.mine = 'set' return true end)()"));
    settings.save();
    ASSERT_TRUE(copiesAside().empty()) << m_log;
    ASSERT_TRUE(LuaVar(storedUserValues()["mine"]) == "set");

    // Then one more of its own leaves no room for the unknown ones.
    ASSERT_TRUE(holds("(function() s.notes = string.rep('n', 4000) return true end)()"));
    m_log.clear();
    settings.save();
    EXPECT_EQ(copiesAside().size(), 1u) << m_log;
    const LuaVar stored = storedUserValues();
    EXPECT_TRUE(LuaVar(stored["mine"]) == "set") << m_log;
    EXPECT_EQ(LuaVar(stored["notes"]).toString().bytes().size(), 4000u);
    EXPECT_TRUE(LuaVar(stored["k1"]).isNil());
}

// A write that fails (a full disk) is said in the log, keeps what is stored, and the next save
// writes the options even when nothing changed since.
TEST_F(GameSettingsTest, AFailedWriteIsLoggedAndTriedAgainAtTheNextSave)
{
    GameSettings& settings = start();
    int attempts = 0;
    setAtomicWriteHook([&](const utf8string&, const utf8string&) {
        ++attempts;
        return false;
    });
    m_log.clear();
    settings.setMusicVolume(0.5f);
    settings.save();
    EXPECT_EQ(attempts, 1);
    EXPECT_NE(m_log.find("not saved: it could not be written"), std::string::npos) << m_log;
    EXPECT_DOUBLE_EQ(LuaVar(storedUserValues()["musicvolume"]).toNumber(), 1.0);

    setAtomicWriteHook({});
    settings.save();
    EXPECT_DOUBLE_EQ(LuaVar(storedUserValues()["musicvolume"]).toNumber(), 0.5);
}

// Each row is one line of the user's settings file: what the option becomes, the line the log
// gives after the file's name (none for a usable line), and whether the start's save keeps the
// original aside before writing the mended file, which the next start then reads cleanly.
TEST_F(GameSettingsTest, EveryStoredLineIsHeldToItsOptionsTypeAndRangeAndADamagedFileIsKeptAside)
{
    struct Case
    {
        const char* line;
        const char* becomes; // a Lua condition on the settings, "s"
        const char* logged;
        bool keptAside;
    };
    const Case cases[] = {
        // Volumes: 0 to 1; what is no number gives way to the default.
        {"soundvolume=number:nan", "s.soundvolume == 1",
         R"("soundvolume" stored as "number:nan" is not a number from 0 to 1; it is 1 now)", true},
        {"musicvolume=number:1e308", "s.musicvolume == 1",
         R"("musicvolume" stored as "number:1e308" is not a number from 0 to 1; it is 1 now)", true},
        {"musicvolume=number:inf", "s.musicvolume == 1",
         R"("musicvolume" stored as "number:inf" is not a number from 0 to 1; it is 1 now)", true},
        {"soundvolume=number:-inf", "s.soundvolume == 0",
         R"("soundvolume" stored as "number:-inf" is not a number from 0 to 1; it is 0 now)", true},
        {"soundvolume=number:-7", "s.soundvolume == 0",
         R"("soundvolume" stored as "number:-7" is not a number from 0 to 1; it is 0 now)", true},
        {"soundvolume=boolean:maybe", "s.soundvolume == 1",
         R"("soundvolume" stored as "boolean:maybe" is not a number from 0 to 1; it is 1 now)", true},
        {"musicvolume=string:loud", "s.musicvolume == 1",
         R"("musicvolume" stored as "string:loud" is not a number from 0 to 1; it is 1 now)", true},
        {"musicvolume=string:0.25", "s.musicvolume == 0.25",
         R"("musicvolume" stored as "string:0.25" is not a number from 0 to 1; it is 0.25 now)", true},
        {"soundvolume=number:abc", "s.soundvolume == 1",
         R"("soundvolume" stored as "number:abc" is not a number from 0 to 1; it is 1 now)", true},
        {"soundvolume=number:0.5kg", "s.soundvolume == 1",
         R"("soundvolume" stored as "number:0.5kg" is not a number from 0 to 1; it is 1 now)", true},
        // Flags and texts.
        {"fullscreen=boolean:maybe", "s.fullscreen == true",
         R"("fullscreen" stored as "boolean:maybe" is not a boolean; it is true now)", true},
        {"usehints=number:0", "s.usehints == true",
         R"("usehints" stored as "number:0" is not a boolean; it is true now)", true},
        {"customcursors=string:no", "s.customcursors == true",
         R"("customcursors" stored as "string:no" is not a boolean; it is true now)", true},
        {"onlinescores=boolean:true\x01\x7F\xFF", "s.onlinescores == true",
         R"("onlinescores" stored as "boolean:true\x01\x7F\xFF" is not a boolean; it is true now)", true},
        {"fullscreen=", "s.fullscreen == true",
         R"("fullscreen" stored as "" is not a boolean; it is true now)", true},
        {"usehints=yes", "s.usehints == true",
         R"("usehints" stored as "yes" is not a boolean; it is true now)", true},
        // Volatile options are never written back, so a damaged one is dropped from the file.
        {"moregamesurl=number:5", "s.moregamesurl == ''",
         R"("moregamesurl" stored as "number:5" is not a string; it is "" now)", true},
        {"showpromos=boolean:nope", "s.showpromos == true",
         R"("showpromos" stored as "boolean:nope" is not a boolean; it is true now)", true},
        // The marks of the volatile options stay a table.
        {"volatile=boolean:true", "type(s.volatile) == 'table' and s.volatile.moregamesurl == true",
         R"("volatile" stored as "boolean:true" would replace a table; it is dropped)", true},
        {"not a setting at all", "s.fullscreen == true",
         R"(line 1 "not a setting at all" is no name=value line; it is dropped)", true},
        // Usable lines, as written or as a person would write them.
        {"soundvolume=number:0.5", "s.soundvolume == 0.5", "", false},
        {"musicvolume=number:1.0", "s.musicvolume == 1", "", false},
        {"soundvolume=number:0", "s.soundvolume == 0", "", false},
        {"fullscreen=boolean:false", "s.fullscreen == false", "", false},
        {"usehints=boolean:false", "s.usehints == false", "", false},
        {"moregamesurl=string:http://example.com/?a=b", "s.moregamesurl == 'http://example.com/?a=b'", "",
         false},
        {"myscriptsetting=number:nan", "s.myscriptsetting ~= s.myscriptsetting", "", false},
        {"volatile=", "type(s.volatile) == 'table'", "", false},
    };
    for (const Case& c : cases) {
        const std::string original = std::string(c.line) + "\n";
        writeUserFile(original);
        m_log.clear();
        start();
        const std::string file = userFile();
        EXPECT_TRUE(holds(c.becomes)) << c.line;
        if (*c.logged != '\0') {
            EXPECT_NE(m_log.find(file + ": " + c.logged), std::string::npos) << c.line << "\n" << m_log;
        } else {
            EXPECT_EQ(m_log.find(file + ":"), std::string::npos) << c.line << "\n" << m_log;
        }
        const std::vector<std::string> copies = copiesAside();
        ASSERT_EQ(copies.size(), c.keptAside ? 1u : 0u) << c.line << "\n" << m_log;
        if (c.keptAside) {
            EXPECT_EQ(testing::readWhole(copies[0]), original) << c.line;
        }
        // The orderly exit, so that the next start is not windowed for a crash.
        m_settings->setShutdownCorrect(true);
        m_settings->save();
        m_settings.reset();

        // The mended file reads cleanly, and the start after stays as it is.
        m_log.clear();
        start();
        EXPECT_TRUE(holds(c.becomes)) << c.line << " read again";
        EXPECT_EQ(m_log.find(file), std::string::npos) << c.line << "\n" << m_log;
        EXPECT_EQ(copiesAside().size(), c.keptAside ? 1u : 0u) << c.line;
        m_settings.reset();
    }
}

// A settings file that is not one at all: the log names a few of its lines, escaped, and counts
// the rest, the defaults stay, and the file is kept aside byte for byte.
TEST_F(GameSettingsTest, ABinaryFileGivesAFewEscapedLogLinesAndIsKeptAside)
{
    std::string binary;
    uint32_t seed = 12345;
    while (binary.size() < 3072) {
        seed = seed * 1664525u + 1013904223u;
        binary += static_cast<char>(seed >> 24);
        // Lines of all kinds: with and without '=', some with a NUL.
        if (binary.size() % 97 == 0)
            binary += binary.size() % 2 ? "=\n" : "\n";
    }
    writeUserFile(binary);
    m_log.clear();
    GameSettings& settings = start();
    EXPECT_TRUE(settings.isFullscreen());
    EXPECT_FLOAT_EQ(settings.getSoundVolume(), 1.0f);
    EXPECT_FLOAT_EQ(settings.getMusicVolume(), 1.0f);

    const std::string file = userFile();
    int lines = 0;
    for (std::size_t at = m_log.find(file + ": "); at != std::string::npos;
         at = m_log.find(file + ": ", at + 1))
        ++lines;
    // A few lines and a count of the others, for the lines that are no value and for the values
    // of no type: far fewer than the file's lines.
    EXPECT_GE(lines, 2) << m_log;
    EXPECT_LE(lines, 2 * (RegistryKeyFile::ShownProblems + 1)) << m_log;
    EXPECT_NE(m_log.find(" more lines are no name=value line"), std::string::npos) << m_log;
    EXPECT_NE(m_log.find(" more values were not taken as stored"), std::string::npos) << m_log;
    // Nothing of the file reaches the log raw: only printable text, whole UTF-8 characters and
    // the log's own line breaks and tabs.
    for (std::size_t i = 0; i < m_log.size(); ++i) {
        const auto c = static_cast<unsigned char>(m_log[i]);
        if (c < 0x80) {
            EXPECT_TRUE(c >= 0x20 || c == '\n' || c == '\t') << "byte " << int(c) << " at " << i;
            EXPECT_NE(c, 0x7F) << i;
            continue;
        }
        int continuation = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : -1;
        ASSERT_GT(continuation, 0) << "byte " << int(c) << " at " << i;
        for (; continuation > 0; --continuation)
            ASSERT_EQ(static_cast<unsigned char>(m_log[++i]) & 0xC0, 0x80) << i;
    }

    const std::vector<std::string> copies = copiesAside();
    ASSERT_EQ(copies.size(), 1u) << m_log;
    EXPECT_TRUE(testing::readWhole(copies[0]) == binary);
    m_settings.reset();
    m_log.clear();
    start();
    EXPECT_EQ(m_log.find(file), std::string::npos) << m_log;
    EXPECT_EQ(copiesAside().size(), 1u);
}

// A file whose every line is usable stays where it is, however a person wrote it: line breaks
// of another system, blank lines, numbers written long, options of the game's scripts.
TEST_F(GameSettingsTest, AFileWhoseEveryLineIsUsableIsNeverMovedAside)
{
    writeUserFile("fullscreen=boolean:true\r\n"
                  "\n"
                  "usehints=boolean:false\r\n"
                  "customcursors=boolean:true\n"
                  "soundvolume=number:0.50\n"
                  "musicvolume=number:+1e-1\n"
                  "onlinescores=boolean:false\n"
                  "   \n"
                  "shutdowncorrect=boolean:true\n"
                  "lastlevel=number:12\n"
                  "nickname=string:Jos\xC3\xA9 = \\\\best\n"
                  "volatile=\n");
    GameSettings& settings = start();
    EXPECT_FALSE(settings.getUseHints());
    EXPECT_FLOAT_EQ(settings.getSoundVolume(), 0.5f);
    EXPECT_FLOAT_EQ(settings.getMusicVolume(), 0.1f);
    EXPECT_TRUE(holds("s.lastlevel == 12 and s.nickname == [[Jos\xC3\xA9 = \\best]] and not s.onlinescores"));
    settings.setShutdownCorrect(true);
    settings.save();
    EXPECT_TRUE(copiesAside().empty()) << m_log;
    EXPECT_EQ(m_log.find(userFile()), std::string::npos) << m_log;
}

// The machine's layer is read only: its damaged values are logged and held like the user's, the
// user's file gets the held values, and nothing is moved aside.
TEST_F(GameSettingsTest, DamageInTheMachinesLayerIsLoggedAndNeverMovedAside)
{
    writeValue(RegistryRoot::LocalMachine, "soundvolume", "number:nan");
    writeValue(RegistryRoot::LocalMachine, "musicvolume", "number:0.5");
    writeValue(RegistryRoot::CurrentUser, "usehints", "boolean:false");
    m_log.clear();
    GameSettings& settings = start();
    EXPECT_FLOAT_EQ(settings.getSoundVolume(), 1.0f);
    EXPECT_NE(m_log.find(R"("soundvolume" stored as "number:nan" is not a number from 0 to 1; it is 1 now)"),
              std::string::npos)
        << m_log;
    EXPECT_DOUBLE_EQ(LuaVar(storedUserValues()["soundvolume"]).toNumber(), 1.0);
    EXPECT_TRUE(copiesAside().empty()) << m_log;
    EXPECT_EQ(m_log.find("moved aside"), std::string::npos) << m_log;
}

// A script may set anything in the settings table: the volumes it reads back, and what a save
// stores, are held to the options' ranges, with a log line naming what was set.
TEST_F(GameSettingsTest, WhatScriptsSetIsHeldToTheOptionsBeforeItIsUsedOrStored)
{
    GameSettings& settings = start();
    struct Case
    {
        const char* script;
        float sound, music;
        const char* stored; // a Lua condition on the stored values, "s"
        const char* logged;
    };
    const Case cases[] = {
        {"qvf.soundvolume = 0/0; qvf.musicvolume = 1e308", 1, 1, "s.soundvolume == 1 and s.musicvolume == 1",
         R"(The setting "soundvolume" was set to )"},
        {"qvf.soundvolume = -7; qvf.musicvolume = 'loud'", 0, 1, "s.soundvolume == 0 and s.musicvolume == 1",
         R"(The setting "musicvolume" was set to "loud", not a number from 0 to 1; it is 1 now)"},
        {"qvf.soundvolume = '0.25'; qvf.musicvolume = -1/0", 0.25f, 0,
         "s.soundvolume == 0.25 and s.musicvolume == 0",
         R"(The setting "musicvolume" was set to -inf, not a number from 0 to 1; it is 0 now)"},
        {"qvf.fullscreen = 'no'; qvf.soundvolume = nil", 1, 0, "s.fullscreen == true and s.soundvolume == 1",
         R"(The setting "fullscreen" was set to "no", not a boolean; it is true now)"},
    };
    LuaVar globals = settings.getSettings().getGlobals();
    globals["qvf"] = settings.getSettings();
    for (const Case& c : cases) {
        run(c.script);
        EXPECT_FLOAT_EQ(settings.getSoundVolume(), c.sound) << c.script;
        EXPECT_FLOAT_EQ(settings.getMusicVolume(), c.music) << c.script;
        m_log.clear();
        settings.save();
        globals["s"] = storedUserValues();
        EXPECT_TRUE(eval(c.stored).toBool()) << c.script;
        EXPECT_NE(m_log.find(c.logged), std::string::npos) << c.script << "\n" << m_log;
        EXPECT_TRUE(copiesAside().empty()) << c.script;
    }
}

TEST_F(GameSettingsTest, VolumeSettersHoldTheRangeAndRefuseNaN)
{
    GameSettings& settings = start();
    struct Case
    {
        float set, sound;
    };
    const Case cases[] = {{0.5f, 0.5f},           {2.0f, 1.0f},     {std::nanf(""), 1.0f}, {-3.0f, 0.0f},
                          {-std::nanf(""), 0.0f}, {INFINITY, 1.0f}, {-INFINITY, 0.0f}};
    for (const Case& c : cases) {
        settings.setSoundVolume(c.set);
        settings.setMusicVolume(c.set);
        EXPECT_FLOAT_EQ(settings.getSoundVolume(), c.sound) << c.set;
        EXPECT_FLOAT_EQ(settings.getMusicVolume(), c.sound) << c.set;
        EXPECT_FLOAT_EQ(static_cast<float>(LuaVar(settings.getSettings()["soundvolume"]).toNumber()),
                        c.sound);
    }
}

} // namespace
} // namespace Ovra
