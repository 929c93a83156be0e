// Tests of the game settings: defaults, the registry layers, the crash marker and message 514.
#include "saves/GameSettings.h"

#include "core/MessageData.h"
#include "core/MessageSender.h"
#include "platform/RegistryKeyFile.h"
#include "testing/SavedDataTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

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

// A settings file the reader takes can hold values that grow when written back; the game must
// never replace it by one the next start would refuse (losing every setting in it), and quits
// without delay.
TEST_F(GameSettingsTest, AFileThatWouldOutgrowTheReaderIsKeptAsItIs)
{
    // Just under the limit, of values that grow when written back: booleans written out in
    // full, and texts whose raw carriage returns are escaped.
    std::string bytes;
    char line[64];
    for (int i = 0;; ++i) {
        const int length = std::snprintf(line, sizeof line, i % 2 ? "k%07d=boolean:1\n" : "k%07d=string:a\rb\n", i);
        if (bytes.size() + static_cast<std::size_t>(length) > RegistryKeyFile::MaxValuesFileBytes)
            break;
        bytes.append(line, static_cast<std::size_t>(length));
    }
    utf8string folder;
    ASSERT_TRUE(RegistryKeyFile::resolveFolder(getRegistryRootFolder(RegistryRoot::CurrentUser),
                                               makeRegistryPath(kGameId), folder));
    const std::string file = folder.bytes() + "/" + RegistryKeyFile::ValuesFileName;
    m_temp.write(std::filesystem::relative(file, m_temp.path()).string(), bytes);

    // The start's save (the crash marker), and the orderly exit's after a change.
    GameSettings& settings = start();
    EXPECT_TRUE(LuaVar(settings.getSettings()["k0000001"]) == true);
    settings.setUseHints(false);
    settings.setShutdownCorrect(true);
    settings.save();

    EXPECT_TRUE(testing::readWhole(file) == bytes);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.bytes()))
        ++entries;
    EXPECT_EQ(entries, 1) << "no copy, no temporary file";
    EXPECT_NE(m_log.find(file + " not saved"), std::string::npos) << m_log;
    EXPECT_TRUE(LuaVar(storedUserValues()["k0000001"]) == true) << "the next start reads it";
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

} // namespace
} // namespace Ovra
