// Fixture for tests of settings, players and scores: the program's interpreter with the
// engine's class library and table saver, an object factory, and a private temporary folder
// holding the saved-data folder and both registry roots.
#pragma once

#include "core/DebugLog.h"
#include "core/Scrambler.h"
#include "files/ArchiveManager.h"
#include "files/SavedTables.h"
#include "files/ScriptLoading.h"
#include "lua/LuaHost.h"
#include "lua/ObjectFactory.h"
#include "platform/AtomicFile.h"
#include "platform/Registry.h"
#include "testing/ArchiveTestSupport.h"
#include "testing/LuaTesting.h"
#include "testing/ScopedHeadlessPlatform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace Ovra::testing {

inline std::string scrambledCopy(std::string bytes)
{
    descrambleBuffer(bytes.data(), bytes.size());
    return bytes;
}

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

// count distinct finite doubles, none a whole number below 2^31, whose hash in the
// interpreter's tables (its mix of the double's two 32-bit halves, the upper one shifted left by
// one) agrees in its low `bits` bits: a table keyed by them keeps them all in one chain.
inline std::vector<double> numbersCollidingInTheTablesHash(std::size_t count, int bits = 22)
{
    const auto rol = [](uint32_t x, int n) { return (x << n) | (x >> (32 - n)); };
    const auto hashOf = [&](uint32_t lo, uint32_t hi) {
        lo ^= hi;
        hi = rol(hi, 14);
        lo -= hi;
        hi = rol(hi, 5);
        hi ^= lo;
        hi -= rol(lo, 13);
        return hi;
    };
    const uint32_t mask = (1u << bits) - 1;
    // The bits of the mixed upper half that the low bits of the hash do not depend on.
    std::vector<int> freeBits;
    for (int b = 0; b < 32; ++b)
        if ((b + 32 - 13) % 32 >= bits)
            freeBits.push_back(b);
    std::mt19937 random(1);
    std::vector<double> out;
    std::unordered_set<uint64_t> seen;
    while (out.size() < count) {
        const uint32_t a0 = static_cast<uint32_t>(random());
        const uint32_t wanted = (rol(a0, 13) ^ a0) & mask;
        uint32_t base = 0;
        for (int j = 0; j < bits; ++j)
            if ((wanted >> j) & 1)
                base |= 1u << ((j + 13) % 32);
        if (base & 1)
            continue;
        for (uint32_t f = 0; f < (1u << freeBits.size()) && out.size() < count; ++f) {
            uint32_t h = base;
            for (std::size_t i = 0; i < freeBits.size(); ++i)
                if ((f >> i) & 1)
                    h |= 1u << freeBits[i];
            if (h & 1)
                continue;
            const uint32_t lo = (a0 + rol(h, 14)) ^ h;
            if ((hashOf(lo, h) & mask) != 0)
                continue;
            for (const uint32_t sign : {0u, 1u}) {
                const uint32_t hi = (h >> 1) | (sign << 31);
                const uint32_t exponent = (hi >> 20) & 0x7FF;
                if (exponent == 0 || exponent == 0x7FF)
                    continue;
                const uint64_t bitsOf = (static_cast<uint64_t>(hi) << 32) | lo;
                double d;
                std::memcpy(&d, &bitsOf, sizeof d);
                if ((d == std::floor(d) && std::fabs(d) < 2147483648.0) || !seen.insert(bitsOf).second)
                    continue;
                out.push_back(d);
                if (out.size() == count)
                    break;
            }
        }
    }
    return out;
}

// The keys as a table constructor's fields, each holding 1: "[k1]=1,[k2]=1,...".
inline std::string numberKeyedFields(const std::vector<double>& keys)
{
    std::string fields;
    char key[40];
    for (const double k : keys) {
        std::snprintf(key, sizeof key, "%.17g", k);
        fields += std::string("[") + key + "]=1,";
    }
    return fields;
}

// As many random doubles (none whole), the same size of text: what the colliding ones cost
// is judged against them.
inline std::vector<double> randomNumbers(std::size_t count)
{
    std::mt19937_64 random(2);
    std::uniform_real_distribution<double> spread(-1e300, 1e300);
    std::vector<double> out(count);
    for (double& d : out)
        d = spread(random) + 0.5;
    return out;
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
