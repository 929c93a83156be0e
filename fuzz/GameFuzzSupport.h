// The game itself for the targets that link the game library (game*_fuzz): started once per
// process from the bundled data, headless (offscreen window, null audio, message boxes that
// answer at once), on a clock that moves only by its frames, with its saved data, settings and
// lock in a folder of its own. Also a budget for what a fuzz input runs in the game's Lua.
#pragma once

#include "FuzzSupport.h"

#include "core/Assert.h"
#include "core/DebugLog.h"
#include "frontend/CuvApp.h"
#include "lua/LuaHost.h"
#include "lua/LuaInterpreter.h"
#include "lua/LuaState.h"
#include "platform/PlatformServices.h"
#include "platform/SystemServices.h"
#include "platform/headless/HeadlessPlatformServices.h"
#include "testing/FakeClock.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

// Under the sanitizers: undefined behaviour stops the run like a crash does, and the graphics
// stack's own allocations (kept for the life of the process) are no leak of ours.
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libEGL_mesa.so\nleak:swrast_dri.so\nleak:libLLVM\nleak:libglapi.so\nleak:libgallium\n"
           "leak:libGLX_mesa.so\nleak:libdrm\nleak:libSDL2\nleak:libopenal\nleak:libfontconfig\n";
}

namespace OvraFuzz {

class GameApp : public Cuv::CuvApp
{
public:
    // The start-up of run() without its main loop; false when the game did not start.
    bool startUp()
    {
        setProgramDir(OVRA_SOURCE_DIR);
        setClock(m_clock);
        findDataFolder();
        if (isRunning())
            initLua();
        if (isRunning())
            loadManifest();
        if (isRunning())
            connectComponents();
        if (isRunning())
            start();
        return isRunning() && getLuaState() && getObjectFactory();
    }

    // Runs main-loop passes until count frames were drawn (a pass handles one window message
    // or draws one frame); bounded by the passes it may take.
    void frames(int count)
    {
        for (int pass = 0; pass < count * 4; ++pass) {
            const uint64_t before = m_clock.current();
            mainLoopStep();
            // A frame lets time pass on this clock: the task manager waits for its interval.
            if (m_clock.current() != before && --count <= 0)
                break;
        }
    }

    // The game's own shutdown, so the audio device is closed before its library's exit
    // handler looks for open ones.
    void finish() { shutdown(); }

private:
    Ovra::Testing::FakeClock m_clock;
};

// The running game, started by the first call; null when it could not start. It lives until
// the process ends.
inline GameApp* theGame()
{
    static GameApp* game = [] {
        // A folder of its own for everything the game writes.
        char folder[] = "/tmp/ovra-fuzz-XXXXXX";
        if (!mkdtemp(folder))
            return static_cast<GameApp*>(nullptr);
        const std::string root = folder;
        for (const char* sub : {"/home", "/data", "/config", "/run"})
            mkdir((root + sub).c_str(), 0700);
        setenv("HOME", (root + "/home").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        setenv("LC_ALL", "C", 1);
        if (!std::getenv("OVRA_FUZZ_VERBOSE"))
            Ovra::setDebugLogSink([](const Ovra::utf8string&) {});
        Ovra::setPlatformServices(std::make_shared<Ovra::HeadlessPlatformServices>());
        Ovra::luaHost().showMessageBox = &Ovra::showMessageBox;
        auto* app = new GameApp();
        Ovra::theApplication = app;
        QuietOutput quiet;
        if (!app->startUp()) {
            std::fprintf(stderr, "the game did not start\n");
            std::abort();
        }
        app->frames(2);
        std::atexit([] { theGame()->finish(); });
        // What fuzzed scripts reach: nothing that ends the process, runs programs or replaces
        // the budget's hook (nor turns LuaJIT's compiler back on, whose code runs no hook), no
        // foreign function interface, and no bytecode (whose loader trusts its input). Saving tables
        // still needs io and os.
        Ovra::LuaVar ignored(app->getLuaState().get());
        app->getLuaState()->runString(
            "os.exit = nil os.execute = nil "
            "debug.sethook = nil debug.debug = nil string.dump = nil load = nil "
            "jit = nil package.loaded.jit = nil package.preload.ffi = nil package.loaded.ffi = nil "
            "local plain = loadstring "
            "loadstring = function(text, name) "
            "  if type(text) == 'string' and text:byte(1) == 27 then return nil, 'binary chunk' end "
            "  return plain(text, name) end",
            ignored);
        return app;
    }();
    return game;
}

} // namespace OvraFuzz

// libFuzzer starts the game before the first input, so the start-up is not taken for the
// first input's coverage.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    OvraFuzz::theGame();
    return 0;
}

namespace OvraFuzz {

// An instruction and memory budget for the game's Lua while one input runs. The soft memory
// limit and the instructions are checked between instructions, where the error is the
// script's own; the hard limit, met first by one large allocation, fails the allocation, which
// may be inside native code, so it stays well above the soft one.
class LuaBudget
{
public:
    LuaBudget(lua_State* L, long instructions, long memoryBytes) : m_L(L)
    {
        install(L);
        s_calls = 0;
        s_maxCalls = instructions / 1000 + 1;
        s_soft = s_used + memoryBytes;
        s_hard = s_soft + memoryBytes / 2;
        // Compiled code runs no count hook: the game's scripts stay interpreted while fuzzed.
        Ovra::LuaInterpreter::interpretOnly(L);
        lua_sethook(L, &LuaBudget::hook, LUA_MASKCOUNT, 1000);
    }
    ~LuaBudget()
    {
        lua_sethook(m_L, nullptr, 0, 0);
        // Coroutines made meanwhile keep the hook: it no longer stops them.
        s_hard = s_soft = s_maxCalls = LONG_MAX;
    }
    LuaBudget(const LuaBudget&) = delete;
    LuaBudget& operator=(const LuaBudget&) = delete;

    // Whether the hard limit fails allocations, for as long as it lives. A harness that
    // allocates in the interpreter outside protected calls (pushing arguments, making objects)
    // turns it off there: a failed allocation outside a protected call ends the process.
    class HardLimit
    {
    public:
        explicit HardLimit(bool on) : m_was(s_hardLimited) { s_hardLimited = on; }
        ~HardLimit() { s_hardLimited = m_was; }
        HardLimit(const HardLimit&) = delete;
        HardLimit& operator=(const HardLimit&) = delete;

    private:
        bool m_was;
    };

private:
    // Counts the bytes the interpreter holds from now on, over its own allocator.
    static void install(lua_State* L)
    {
        if (s_base)
            return;
        s_base = lua_getallocf(L, &s_baseData);
        s_used = static_cast<long>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
        lua_setallocf(L, &LuaBudget::allocate, nullptr);
    }
    static void* allocate(void*, void* block, size_t oldSize, size_t newSize)
    {
        const long grow = static_cast<long>(newSize) - static_cast<long>(block ? oldSize : 0);
        if (s_hardLimited && newSize > 0 && grow > 0 && s_used + grow > s_hard)
            return nullptr;
        void* result = s_base(s_baseData, block, oldSize, newSize);
        if (result || newSize == 0)
            s_used += grow;
        return result;
    }
    static void hook(lua_State* L, lua_Debug*)
    {
        if (++s_calls > s_maxCalls)
            luaL_error(L, "instruction budget spent");
        if (s_used > s_soft) {
            lua_gc(L, LUA_GCCOLLECT, 0);
            if (s_used > s_soft)
                luaL_error(L, "memory budget spent");
        }
    }

    lua_State* m_L;
    static inline lua_Alloc s_base = nullptr;
    static inline void* s_baseData = nullptr;
    static inline long s_used = 0;
    static inline long s_soft = LONG_MAX;
    static inline long s_hard = LONG_MAX;
    static inline long s_calls = 0;
    static inline long s_maxCalls = 0;
    static inline bool s_hardLimited = true;
};

// A folder of the game's private data for one target's files, emptied for every input (files
// moved aside by earlier inputs included).
inline std::string freshFolder(const char* name)
{
    const char* home = std::getenv("XDG_DATA_HOME");
    const std::filesystem::path folder = std::filesystem::path(home ? home : "/tmp") / name;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder, ignored);
    return folder.string();
}

inline void writeBytes(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (size)
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A saved file that changes when read back and saved again: the reader and the writer disagree.
inline void requireSameSave(const std::string& first, const std::string& second, const char* what)
{
    if (first == second)
        return;
    std::fprintf(stderr, "%s: saved again after reading back, the file differs\n--- first\n%s\n--- second\n%s\n",
                 what, first.c_str(), second.c_str());
    std::abort();
}

} // namespace OvraFuzz
