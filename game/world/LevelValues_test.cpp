// Tests of the level's values through a real interpreter: where the base comes from, the
// factors and summands in their order, absent and false entries, the difficulty function and
// the script methods with their argument forms.
#include "world/Level.h"

#include "testing/ClassBridgeTesting.h"

#include <gtest/gtest.h>

#include <string>

namespace Cuv {
namespace {

using Ovra::utf8string;

// Checks the level's value calculation by writing tables into a level and a sprite from Lua and
// comparing the numbers that come back. SetUp publishes both objects as globals and gives the
// level a difficulty function, through which each entry found passes. Most tests call calcValue or
// calcValueI from C++, the last one goes through the script methods. The tests share the two
// global names, so TearDown clears them and the current level before it releases the objects.
class LevelValuesTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Level::registerLuaClass(m_state.get());
        SpriteExt::registerLuaClass(m_state.get());
        level = Ovra::SmartPtr<Level>(new Level());
        sprite = Ovra::SmartPtr<SpriteExt>(new SpriteExt());
        // Scripts and C++ now work on the same tables: what a test assigns to level or s is what
        // calcValue reads.
        m_state->getGlobal("level") = level->getLuaObject();
        m_state->getGlobal("s") = sprite->getLuaObject();
        // Numbers as they are; a table by the player's difficulty.
        run("difficulty = 2\n"
            "function level:getDifficultyValue(v)\n"
            "  if type(v) == 'table' then return v[difficulty] end\n"
            "  return v\n"
            "end");
    }
    void TearDown() override
    {
        run("level = nil s = nil difficulty = nil");
        // One test makes its level the current one; cleared here so that the next test does not
        // inherit it.
        currentLevel = nullptr;
        sprite = nullptr;
        level = nullptr;
        ClassBridgeFixture::TearDown();
    }

    Ovra::SmartPtr<Level> level;
    Ovra::SmartPtr<SpriteExt> sprite;
};

TEST_F(LevelValuesTest, BaseTimesFactorsPlusSummands)
{
    struct Case
    {
        // Lua source that is run before the calculation to set up the tables of this case.
        const char* tables;
        const char* name;
        float defaultValue;
        // When false, null is passed for the sprite, and whatever the case wrote into s must have
        // no effect.
        bool withSprite;
        float expected;
    };
    // The sprite's base replaces the level's, but the level's factors and summands still apply to
    // it: in the fourth case 4 * 2 + 3 = 11, not 10 * 2 + 3 = 23. The default is scaled and
    // shifted like a found base: 5 * 2 + 3 = 13. In the case with all tables the factors are
    // different primes and the summands different powers of ten, so a table left out or used twice
    // changes the result: 2310 + 1111 = 3421.
    const Case cases[] = {
        {"", "x", 5, false, 5},
        {"level.values = {x = 10} level.valueMultipliers = {x = 2} level.valueAdders = {x = 3}", "x", 0,
         false, 23},
        {"level.valueMultipliers = {x = 2} level.valueAdders = {x = 3}", "x", 5, false, 13},
        {"level.values = {x = 10} level.valueMultipliers = {x = 2} level.valueAdders = {x = 3} "
         "s.values = {x = 4}",
         "x", 0, true, 11},
        {"s.tip = 7", "tip", 0, true, 7},
        {"s.tip = 7 level.values = {tip = 1}", "tip", 0, true, 7},
        {"s.values = {tip = 2} s.tip = 7", "tip", 0, true, 2},
        {"level.values = {tip = 6} s.tip = 7", "tip", 0, false, 6},
        {"level.values = {x = 10} level.valueMultipliers = {x = 0} level.valueAdders = {x = 3} "
         "level.upgradeAdders = {x = 4}",
         "x", 0, false, 7},
        // false is absent, 0 is present.
        {"level.values = {x = false} level.valueMultipliers = {x = false} level.valueAdders = {x = 0}", "x",
         5, false, 5},
        {"s.values = {tip = false} s.tip = false level.values = {tip = 6}", "tip", 0, true, 6},
        {"level.values = {x = 0}", "x", 5, false, 0},
        // Every table, to tell the order: the base scaled by all four, then shifted by all four.
        {"s.values = {v = 2} s.valueMultipliers = {v = 3} s.upgradeMultipliers = {v = 5} "
         "level.valueMultipliers = {v = 7} level.upgradeMultipliers = {v = 11} "
         "s.valueAdders = {v = 1} s.upgradeAdders = {v = 10} level.valueAdders = {v = 100} "
         "level.upgradeAdders = {v = 1000}",
         "v", 0, true, 2 * 3 * 5 * 7 * 11 + 1111},
        // The sprite's tables count only when the sprite is asked about.
        {"s.values = {v = 2} s.valueMultipliers = {v = 3} level.values = {v = 4}", "v", 0, false, 4},
        {"level.values = {x = {10, 20, 30}} level.valueAdders = {x = {1, 2, 3}}", "x", 0, false, 22},
        // Anything but a number from the difficulty function counts 0.
        {"level.values = {x = '7'} level.valueAdders = {x = 1}", "x", 5, false, 1},
        {"level.values = {x = {}}", "x", 5, false, 0},
        // Not a table: skipped.
        {"level.values = 3 level.valueMultipliers = 'x' level.valueAdders = {x = 1}", "x", 5, false, 6},
        // Single precision: each +1 is lost against 2^24.
        {"level.values = {x = 16777216} level.valueAdders = {x = 1} level.upgradeAdders = {x = 1}", "x", 0,
         false, 16777216},
    };
    for (const Case& c : cases) {
        // The objects live through the whole loop, so keys of the previous case are removed first.
        // rawset writes to the tables directly, without calling metamethods.
        run("for _, key in ipairs{'values', 'valueMultipliers', 'upgradeMultipliers', 'valueAdders', "
            "'upgradeAdders', 'tip'} do rawset(level, key, nil) rawset(s, key, nil) end");
        run(c.tables);
        EXPECT_EQ(level->calcValue(c.name, c.defaultValue, c.withSprite ? sprite.get() : nullptr), c.expected)
            << c.tables;
    }
}

TEST_F(LevelValuesTest, LookingUpCreatesNothing)
{
    // Covers both ways to miss: a table that is absent, and one that is there but lacks the entry.
    run("level.values = {y = 1} s.valueAdders = {}");
    EXPECT_EQ(level->calcValue("tip", 5, sprite.get()), 5);
    // rawget and next see only what is really stored in the tables, so an entry left behind by a
    // lookup would show here. next(level.values, 'y') being nil means that no key follows 'y'.
    EXPECT_TRUE(
        eval("rawget(level, 'valueMultipliers') == nil and rawget(level, 'upgradeAdders') == nil and "
             "rawget(s, 'values') == nil and rawget(s, 'tip') == nil and next(s.valueAdders) == nil and "
             "level.values.tip == nil and next(level.values, 'y') == nil")
            .toBool());
}

TEST_F(LevelValuesTest, AMissingOrFailingDifficultyFunctionIsReportedAndCountsZero)
{
    // Both the base and a summand are present, so the function is called twice and each failure
    // counts 0: the result is 0 + 0. The default 5 does not come back, since an entry for x was
    // found.
    run("level.values = {x = 10} level.valueAdders = {x = 3}");
    for (const char* function : {"nil", "function() error('no difficulty') end"}) {
        // Assigning nil takes the function off the level, so the call itself fails; the second
        // form fails inside the function.
        run((std::string("level.getDifficultyValue = ") + function).c_str());
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(level->calcValue("x", 5, nullptr), 0) << function;
        const std::string printed = ::testing::internal::GetCapturedStdout();
        // The first letter tells the two cases apart: 'n' for nil, which must report the call of a
        // nil value, otherwise the function's own message.
        EXPECT_NE(printed.find(function[0] == 'n' ? "attempt to call" : "no difficulty"), std::string::npos)
            << printed;
    }
}

TEST_F(LevelValuesTest, IntegerValuesTruncateTowardZero)
{
    // The fraction is dropped, so -2.9 gives -2 where rounding down would give -3. A value too
    // large for an int stops at INT_MAX instead of wrapping.
    const std::pair<const char*, int> cases[] = {{"2.9", 2}, {"-2.9", -2}, {"1e12", INT_MAX}, {"-0.5", 0}};
    for (const auto& [value, expected] : cases) {
        run((std::string("level.values = {x = ") + value + "}").c_str());
        EXPECT_EQ(level->calcValueI("x", 5, nullptr), expected) << value;
        EXPECT_EQ(eval("level:calcValueI('x')").toNumber(), expected) << value;
    }
    // nullptr cannot be an int, so this picks the overload without a default, which uses 0.
    EXPECT_EQ(level->calcValueI("missing", nullptr), 0);
    EXPECT_EQ(level->calcValueI("missing", 7, nullptr), 7);

    // The sprite's own forms ask the current level.
    currentLevel = level;
    run("s.values = {x = -3.5}");
    // The same entry read both ways: the integer form cuts -3.5 to -3, the float form keeps it.
    EXPECT_EQ(sprite->calcValueInt("x", 0), -3);
    EXPECT_EQ(sprite->calcValue("x", 0), -3.5f);
}

TEST_F(LevelValuesTest, ScriptMethodsTakeANameOrATable)
{
    // The result tells which base was used: the sprite's 'tip' gives 4 * 3 = 12, the level's own
    // gives 1 * 3 = 3.
    run("level.values = {x = 10, tip = 1} level.valueMultipliers = {tip = 3} s.values = {tip = 4}");
    struct Case
    {
        const char* call;
        double expected;
    };
    // Arguments of the wrong type are ignored, not converted. The text '5' is no default, so 0
    // remains; a plain table in third place is no sprite, so the level's 3 comes back; and in {5,
    // 5} the first 5 names nothing, while the second still serves as the default.
    const Case cases[] = {
        {"level:calcValue('x')", 10},
        {"level:calcValue('missing')", 0},
        {"level:calcValue{'missing', 5}", 5},
        {"level:calcValue{'missing', '5'}", 0},
        {"level:calcValue{'tip', 0, s}", 12},
        {"level:calcValue{'tip', 0, {}}", 3},
        {"level:calcValue{'tip'}", 3},
        {"level:calcValue{5, 5}", 5},
        {"level:calcValue(5)", 0},
        {"level:calcValue()", 0},
        // Two values after self arrive packed in one table.
        {"level:calcValue('missing', 5)", 5},
        {"level:calcValue('tip', 2, s)", 12},
        {"level:calcValueI('missing', 5.5)", 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(c.call).toNumber(), c.expected) << c.call;
}

} // namespace
} // namespace Cuv
