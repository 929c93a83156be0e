// The bundled days' targets at normal against their guests: a player who serves every group
// of a day at a slow steady pace reaches its target, whatever guests a seed brings. A group's
// order has as many products as its trigger says (courses times products); a seed only draws
// which products they are, and every product sells at one price, so what such a player earns
// is the same on every seed: the price of each product, and for each group the tip of guests
// whose patience has run down one step by the time they pay, no more.
// Bonuses (a whole order at once, hand-overs in a row, the courier's) are not counted on.
#include "lua/LuaState.h"
#include "lua/LuaTableRef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace Cuv {
namespace {

using Ovra::LuaTableRef;
using Ovra::LuaVar;

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a script of the bundled package; its plan files only need room1Level, which keeps the
// plan it is handed.
void runScript(Ovra::LuaState& lua, const char* name)
{
    LuaVar result;
    ASSERT_TRUE(lua.runString(Ovra::utf8string(readText(std::string(OVRA_SOURCE_DIR "/data/") + name)), result))
        << name;
}

int valueOf(const LuaVar& values, const char* key)
{
    const LuaVar value = LuaTableRef(values, key).toLuaVar();
    return value.isNumber() ? static_cast<int>(value.toNumber()) : -1;
}

TEST(DayTargets, ServingEveryGroupAtASteadyPaceReachesTheNormalTarget)
{
    Ovra::LuaState lua;
    ASSERT_TRUE(lua.init());
    LuaVar result;
    ASSERT_TRUE(lua.runString("loadfile = function() end; room1Level = function(plan) dayPlan = plan end", result));
    runScript(lua, "script/levels/room1.lua");
    const LuaVar values = LuaTableRef(lua.getGlobal("levelDesc").toLuaVar(), "values").toLuaVar();
    const int perProduct = valueOf(values, "moneyPerProduct");
    const int tip = valueOf(values, "tipNormal");
    ASSERT_GT(perProduct, 0);
    ASSERT_GT(tip, 0);

    for (const char* day : {"script/levels/room1_shift1.lua", "script/levels/room1_shift2.lua",
                            "script/levels/room1_shift3.lua", "script/levels/room1_shift4.lua"}) {
        runScript(lua, day);
        const LuaVar plan = lua.getGlobal("dayPlan").toLuaVar();
        ASSERT_TRUE(plan.isTable()) << day;
        int groups = 0, earned = 0;
        const LuaVar triggers = LuaTableRef(plan, "triggers").toLuaVar();
        for (int i = 1; i <= triggers.length(); ++i) {
            const LuaVar trigger = triggers[i].toLuaVar();
            if (LuaTableRef(trigger, "trigger").toLuaVar().toString() != "group")
                continue;
            const int steps = std::max(valueOf(trigger, "steps"), 1);
            const int products = std::max(valueOf(trigger, "products"), 1);
            ++groups;
            earned += perProduct * steps * products + tip;
        }
        const LuaVar target = LuaTableRef(LuaTableRef(plan, "targets").toLuaVar(), "target").toLuaVar();
        const int normal = target.isTable() ? static_cast<int>(target[2].toLuaVar().toNumber())
                                            : static_cast<int>(target.toNumber());
        EXPECT_GT(groups, 0) << day;
        EXPECT_GE(earned, normal) << day << ": " << groups << " groups served at a steady pace earn " << earned;
    }
}

} // namespace
} // namespace Cuv
