// Fixture for tests of settings, players and scores: the program's interpreter with the
// engine's class library and table saver, an object factory, and a private temporary folder
// holding the saved-data folder and both registry roots.
#pragma once

#include "core/DebugLog.h"
#include "core/Scrambler.h"
#include "files/ArchiveManager.h"
#include "files/SavedTables.h"
#include "files/ScriptLoading.h"
#include "files/UnknownFields.h"
#include "lua/LuaHost.h"
#include "lua/ObjectFactory.h"
#include "platform/AtomicFile.h"
#include "platform/Registry.h"
#include "testing/ArchiveTestSupport.h"
#include "testing/CollidingNumbers.h"
#include "testing/LuaTesting.h"
#include "testing/ScopedHeadlessPlatform.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Ovra::testing {

inline std::string scrambledCopy(std::string bytes)
{
    descrambleBuffer(bytes.data(), bytes.size());
    return bytes;
}

// While it lives, a file keeps no more than bytes of fields the game does not know (see
// UnknownFields::setMaxFileBytes): its bound reached with small files.
class ScopedUnknownFieldsBound
{
public:
    explicit ScopedUnknownFieldsBound(std::size_t bytes) : m_replaced(UnknownFields::setMaxFileBytes(bytes)) {}
    ~ScopedUnknownFieldsBound() { UnknownFields::setMaxFileBytes(m_replaced); }
    ScopedUnknownFieldsBound(const ScopedUnknownFieldsBound&) = delete;
    ScopedUnknownFieldsBound& operator=(const ScopedUnknownFieldsBound&) = delete;

private:
    std::size_t m_replaced;
};

// Lua that makes, from a few hundred bytes of locals t0 .. t40, one table met along 2^40 paths
// (t40): what only running a file could ever make of it.
inline std::string tableSharedAlong2To40PathsCode()
{
    std::string code = "local t0 = { leaf = 1 }\n";
    for (int i = 1; i <= 40; ++i)
        code += "local t" + std::to_string(i) + " = { a = t" + std::to_string(i - 1) + ", b = t" +
                std::to_string(i - 1) + " }\n";
    return code;
}

// The five of fiveHundredFieldsWithFiveUnwritableLists that no record can take back.
inline const char* const kFiveUnwritableLists[] = {"a050", "a150", "a250", "a350", "a450"};

// 500 fields the game does not know, a000 ... a499 = 'a000' ... 'a499', but for the five above:
// lists of 5000 leading nils and 4097 values, each read with no number key outside a list and
// written back with 4097 of them (its holes too many to write as nils), more than a file can
// hold.
inline std::string fiveHundredFieldsWithFiveUnwritableLists()
{
    std::string list = "{ ";
    for (int i = 0; i < 5000; ++i)
        list += "nil, ";
    for (int i = 0; i < 4097; ++i)
        list += "1, ";
    list += "}";
    std::string fields;
    for (int i = 0; i < 500; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "a%03d", i);
        const bool unwritable = std::any_of(std::begin(kFiveUnwritableLists), std::end(kFiveUnwritableLists),
                                            [&](const char* five) { return std::string(five) == name; });
        fields += std::string(i == 0 ? "" : ", ") + name + " = " + (unwritable ? list : "'" + std::string(name) + "'");
    }
    return fields;
}

// What a person or a backup tool may do to a saved file while the game runs that changes its
// change time and never its bytes.
enum class MetadataChange
{
    Touched,
    ModeSetAgain,
    HardLinked,
};
inline const MetadataChange kMetadataChanges[] = {MetadataChange::Touched, MetadataChange::ModeSetAgain,
                                                  MetadataChange::HardLinked};

inline const char* describe(MetadataChange change)
{
    switch (change) {
    case MetadataChange::Touched:
        return "touched";
    case MetadataChange::ModeSetAgain:
        return "set to the mode it had";
    case MetadataChange::HardLinked:
        return "hard-linked from elsewhere";
    }
    return "";
}

// Does it to the file at path (a hard link goes to path + ".link"), again until the file's
// change time has moved: a clock that ticks coarsely may give two changes one time.
inline void changeOnlyMetadata(const std::string& path, MetadataChange change)
{
    struct stat before
    {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0) << path;
    for (int attempt = 0; attempt < 2000; ++attempt) {
        switch (change) {
        case MetadataChange::Touched:
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), nullptr, 0), 0) << path;
            break;
        case MetadataChange::ModeSetAgain:
            ASSERT_EQ(::chmod(path.c_str(), before.st_mode & 07777), 0) << path;
            break;
        case MetadataChange::HardLinked:
            ::unlink((path + ".link").c_str());
            ASSERT_EQ(::link(path.c_str(), (path + ".link").c_str()), 0) << path;
            break;
        }
        struct stat after
        {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0) << path;
        ASSERT_EQ(after.st_ino, before.st_ino) << path;
        if (after.st_ctim.tv_sec != before.st_ctim.tv_sec || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec)
            return;
        ::usleep(1000);
    }
    FAIL() << path << ": its change time never moved";
}

// The seconds of the quickest of a few reads of each file through the saved-table reader, taken
// in turn, so that a machine busy for a moment slows one read, not the verdict; stops once the
// first is within factor of the second (and slack seconds).
struct QuickestReads
{
    double first = 0;
    double second = 0;
};
inline QuickestReads quickestReads(LuaState& state, const std::string& first, const std::string& second,
                                   const char* globalName, double factor, double slack)
{
    QuickestReads quickest;
    const auto secondsToRead = [&](const std::string& path) {
        LuaVar out(&state);
        const auto began = std::chrono::steady_clock::now();
        readSavedTable(state, path.c_str(), globalName, out);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    };
    for (int round = 0; round < 3 && (round == 0 || quickest.first >= factor * quickest.second + slack); ++round) {
        const double a = secondsToRead(first);
        const double b = secondsToRead(second);
        quickest.first = round == 0 ? a : std::min(quickest.first, a);
        quickest.second = round == 0 ? b : std::min(quickest.second, b);
    }
    return quickest;
}

class SavedDataFixture : public Testing::LuaFixture
{
protected:
    void SetUp() override
    {
        LuaFixture::SetUp();
        luaHost().luaState = m_state.get();
        installScriptLoading();
        m_archives = std::make_unique<ArchiveManager>();
        m_archives->addArchive("data", OVRA_SOURCE_DIR "/data", false);
        setScriptArchives(m_archives.get());
        runFile(*m_state, "engine/core.lua");
        ASSERT_TRUE(eval("type(serializeTable) == 'function' and type(isKindOf) == 'function'").toBool());
        setRegistryRootFolder(RegistryRoot::LocalMachine, (m_temp / "machine").c_str());
        setRegistryRootFolder(RegistryRoot::CurrentUser, (m_temp / "user").c_str());
        m_factory = std::make_unique<ObjectFactory>(m_state.get());
        setDebugLogSink([this](const utf8string& entry) { m_log += entry.bytes() + "\n"; });
    }

    void TearDown() override
    {
        // Everything that holds Lua values goes before the interpreter's checks.
        releaseObjects();
        m_factory.reset();
        setDebugLogSink({});
        setAtomicWriteHook({});
        setRegistryRootFolder(RegistryRoot::LocalMachine, utf8string());
        setRegistryRootFolder(RegistryRoot::CurrentUser, utf8string());
        setScriptArchives(nullptr);
        m_archives.reset();
        LuaHost& host = luaHost();
        host.luaState = nullptr;
        host.runScriptFile = {};
        host.descrambleBuffer = {};
        lua_gc(L(), LUA_GCCOLLECT, 0);
        LuaFixture::TearDown();
    }

    // Derived fixtures drop their managers and objects here.
    virtual void releaseObjects() {}

    std::string savedDataFolder() const { return m_temp / "saved"; }

    // The text the game's writer makes of the table that code, run here in the test's own
    // interpreter, leaves in the global name. Saved files hold table literals alone, so a fixture
    // built by a loop or a statement on a table is built here and reaches the file as data.
    std::string literalOf(const std::string& name, const std::string& code)
    {
        run(code.c_str());
        const LuaVar written = eval(("serializeTable('" + name + "', " + name + ", nil, 1)[1]").c_str());
        EXPECT_TRUE(written.isString()) << code;
        run((name + " = nil").c_str());
        return written.toString().bytes();
    }

    TempFolder m_temp;
    std::unique_ptr<ArchiveManager> m_archives;
    std::unique_ptr<ObjectFactory> m_factory;
    ScopedHeadlessPlatform m_platform;
    std::string m_log;
};

} // namespace Ovra::testing
