// What the engine relies on of either interpreter: a count hook that stops any loop once the
// state is interpreted only.
#include "lua/LuaInterpreter.h"

#include "testing/LuaTesting.h"

#include <string>

using namespace Ovra;
using namespace Ovra::Testing;

namespace {

class LuaInterpreterTest : public LuaFixture
{
protected:
    static void stopHere(lua_State* L, lua_Debug*) { luaL_error(L, "instruction limit reached"); }
};

} // namespace

// A loop LuaJIT has compiled before the limit was set runs as machine code, which no hook
// reaches: made interpreted only, the state runs it through the hook again.
TEST_F(LuaInterpreterTest, ACountHookStopsALoopCompiledBeforeItWasSet)
{
    run("function spin(n) local x = 0 for i = 1, n do x = x + i % 3 end return x end spin(100000)");
    LuaInterpreter::interpretOnly(L());
    lua_sethook(L(), stopHere, LUA_MASKCOUNT, 100000);
    lua_getglobal(L(), "spin");
    lua_pushnumber(L(), 3e8);
    const int status = lua_pcall(L(), 1, 1, 0);
    lua_sethook(L(), nullptr, 0, 0);
    ASSERT_NE(status, 0) << "the loop ran to its end";
    EXPECT_NE(std::string(lua_tostring(L(), -1)).find("instruction limit reached"), std::string::npos);
    lua_pop(L(), 1);
    run("spin = nil");
}
