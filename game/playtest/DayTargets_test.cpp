// The bundled days' targets against their guests: the target at normal is 10 below what a
// player who serves every group of a day at a slow steady pace earns, whatever guests a seed
// brings, so such a player reaches it with a little to spare and a quicker one beats it; easy
// is 30 below normal and hard 20 above. A group's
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

TEST(DayTargets, TheNormalTargetIsTenBelowServingEveryGroupAtASteadyPace)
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
        ASSERT_TRUE(target.isTable()) << day << ": a target for each difficulty";
        const int easy = static_cast<int>(target[1].toLuaVar().toNumber());
        const int normal = static_cast<int>(target[2].toLuaVar().toNumber());
        const int hard = static_cast<int>(target[3].toLuaVar().toNumber());
        EXPECT_GT(groups, 0) << day;
        EXPECT_EQ(normal, earned - 10) << day << ": " << groups << " groups served at a steady pace earn " << earned;
        EXPECT_EQ(easy, normal - 30) << day;
        EXPECT_EQ(hard, normal + 20) << day;
    }
}

} // namespace
} // namespace Cuv
