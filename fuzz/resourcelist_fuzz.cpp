// Resource list files of any bytes, run and filed into sections by the resource manager.
// The script gets an instruction budget, a memory ceiling and no file or process access;
// without metatables the reader's own field reads cannot run script code.
#include "FuzzSupport.h"

#include "core/DebugLog.h"
#include "lua/LuaInterpreter.h"
#include "lua/LuaState.h"
#include "lua/ObjectFactory.h"
#include "media/MediaResources.h"
#include "platform/PlatformServices.h"
#include "platform/headless/HeadlessPlatformServices.h"
#include "resources/ResourceFactories.h"
#include "resources/ResourceManager.h"

#include <memory>

using namespace Ovra;

namespace {

constexpr long MaxMemory = 64L << 20;
constexpr long MaxHookCalls = 2000; // 1000 instructions each
long g_memory = 0;
long g_hookCalls = 0;
lua_Alloc g_baseAlloc = nullptr;
void* g_baseData = nullptr;

void* limitedAlloc(void* ud, void* block, size_t oldSize, size_t newSize)
{
    const long grow = static_cast<long>(newSize) - static_cast<long>(block ? oldSize : 0);
    if (newSize != 0 && grow > 0 && g_memory + grow > MaxMemory)
        return nullptr;
    void* result = g_baseAlloc(ud, block, oldSize, newSize);
    if (result || newSize == 0)
        g_memory += grow;
    return result;
}

void countInstructions(lua_State* L, lua_Debug*)
{
    if (++g_hookCalls > MaxHookCalls)
        luaL_error(L, "instruction budget spent");
}

class FuzzManager : public ResourceManager
{
public:
    FuzzManager(LuaState* state, ObjectFactory* factory) : ResourceManager(state), m_factory(factory) {}

protected:
    bool usesDoubleSizeImages() const override { return false; }
    ObjectFactory* objectFactory() const override { return m_factory; }

private:
    ObjectFactory* m_factory;
};

struct Setup
{
    Setup()
    {
        // Nearly every input fails to compile, each with a log line that would bury the
        // fuzzer's own report.
        setDebugLogSink([](const utf8string&) {});
        setPlatformServices(std::make_shared<HeadlessPlatformServices>());
        lua_State* L = state->interpreter();
        g_baseAlloc = lua_getallocf(L, &g_baseData);
        lua_setallocf(L, limitedAlloc, g_baseData);
        // Compiled code runs no count hook.
        LuaInterpreter::interpretOnly(L);
        lua_sethook(L, countInstructions, LUA_MASKCOUNT, 1000);
        for (const char* name : {"os", "io", "debug", "package", "require", "dofile", "loadfile", "module",
                                 "setmetatable", "getmetatable", "newproxy", "jit"}) {
            lua_pushnil(L);
            lua_setglobal(L, name);
        }
        registerResourceFactories(factory);
        registerMediaResourceFactories(factory);
    }
    std::shared_ptr<LuaState> state = std::make_shared<LuaState>();
    ObjectFactory factory{state.get()};
    FuzzManager manager{state.get(), &factory};
    OvraFuzz::InputFile input;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup* setup = new Setup();
    g_hookCalls = 0;
    lua_gc(setup->state->interpreter(), LUA_GCCOLLECT, 0);
    const std::string& path = setup->input.write(data, size);
    setup->manager.loadResourceList(utf8string(path));
    return 0;
}
