// Test helper for descriptions handed on by setup.
#include "testing/SetupDescriptionTesting.h"

#include "lua/LuaState.h"
#include "lua/ObjectFactory.h"
#include "scene/GameNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Ovra::Testing {

namespace {

// Records in Lua which table a class's copySetupTable and an inherited init receive while the
// factory makes one object, then compares both with the description by identity. The Lua and C++
// halves meet in the globals seen, desc and made: a first chunk sets up the recorder before the
// object is made, and a last one clears it after the checks.
void runChunk(lua_State* L, const std::string& code, const char* what)
{
    LuaStackGuard guard(L);
    if (luaL_dostring(L, code.c_str()) != 0)
        ADD_FAILURE() << what << ": " << lua_tostring(L, -1);
}

bool holds(lua_State* L, const std::string& expression)
{
    LuaStackGuard guard(L);
    if (luaL_dostring(L, ("return " + expression).c_str()) != 0) {
        ADD_FAILURE() << expression << ": " << lua_tostring(L, -1);
        return false;
    }
    // The chunk's first result lies just above the saved top, and nil or false there counts as not
    // holding.
    return lua_toboolean(L, guard.savedTop() + 1) != 0;
}

} // namespace

void expectSetupGetsTheDescription(LuaState& state, ObjectFactory& factory, const SetupDescriptionCase& row)
{
    SCOPED_TRACE(row.description);
    lua_State* L = state.interpreter();
    const std::string cls = std::string("getClass('") + row.className + "')";
    // The recorder passes its call on to the global copySetupTable, so setup still runs. init and
    // x sit in the metatable's __index, not in desc itself.
    runChunk(L,
             "seen = {}\n" + cls +
                 ".copySetupTable = function(self, desc, own)\n"
                 "    seen.copied = desc\n"
                 "    return copySetupTable(self, desc, own)\n"
                 "end\n"
                 "desc = setmetatable(" +
                 row.description +
                 ", { __index = { init = function(self, desc) seen.init = desc end, x = 3 } })",
             "the row's description");
    const LuaVar desc = state.getGlobal("desc").toLuaVar();
    // Each kept alive through the checks.
    const std::shared_ptr<BaseObject> shared = row.shared ? factory.createShared(desc) : nullptr;
    const SmartPtr<GameNode> node = row.shared ? SmartPtr<GameNode>() : factory.createAs<GameNode>(desc);
    const LuaObject* made = row.shared ? asLuaObject(shared.get()) : asLuaObject(node.get());
    EXPECT_TRUE(made) << "not made";
    if (made) {
        state.getGlobal("made") = made->getLuaObject();
        EXPECT_TRUE(holds(L, "rawequal(seen.copied, desc)")) << "copySetupTable got another table";
        EXPECT_TRUE(holds(L, "rawequal(seen.init, desc)")) << "init got another table or none";
        if (!row.shared) {
            EXPECT_TRUE(holds(L, "made.x == 3")) << "the inherited x was lost";
        }
        EXPECT_TRUE(holds(L, row.kept)) << row.kept;
    }
    // Reached even when nothing was made, since the EXPECT checks do not return; otherwise the
    // recorder would stay on the class for later rows.
    runChunk(L, cls + ".copySetupTable = nil\nmade = nil; desc = nil; seen = nil", "clean-up");
}

} // namespace Ovra::Testing
