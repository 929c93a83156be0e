// Tests of math.random and math.randomseed over the program-wide generator. This file runs
// under both interpreters (the other one's copy is the engine_lua_*_tests twin program), so
// the sequences below are the same under each.
#include "core/Random.h"
#include "lua/LuaRandom.h"
#include "testing/LuaTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace Ovra {
namespace {

// Each test seeds the program-wide generator itself and leaves the one it found.
class LuaRandomTest : public Testing::LuaFixture
{
protected:
    void SetUp() override
    {
        m_previous = getGlobalRandom();
        LuaFixture::SetUp();
    }
    void TearDown() override
    {
        LuaFixture::TearDown();
        setGlobalRandom(m_previous);
    }

    // What one math.random call of that form gives after the generator's step: Lua 5.1's
    // formula over the state's 48 bits.
    static double expected(Random& random, int low, int high, bool real)
    {
        const double unit = static_cast<double>(random.step()) / 281474976710656.0;
        return real ? unit : std::floor(unit * (high - low + 1)) + low;
    }

    // The first error message of a chunk, "" when it ran.
    std::string failure(const char* code)
    {
        if (luaL_dostring(L(), code) == 0)
            return "";
        std::string message = lua_tostring(L(), -1);
        lua_pop(L(), 1);
        return message;
    }

private:
    std::shared_ptr<Random> m_previous;
};

TEST_F(LuaRandomTest, EachFormDrawsTheNextStepOfTheSeededProgramWideGenerator)
{
    struct Form
    {
        const char* call;
        int low, high;
        bool real;
    };
    const Form forms[] = {
        {"math.random()", 0, 0, true},      {"math.random(6)", 1, 6, false},
        {"math.random(3, 5)", 3, 5, false}, {"math.random(-10, -1)", -10, -1, false},
        {"math.random(1)", 1, 1, false},    {"math.random(2147483647)", 1, 2147483647, false},
    };
    setGlobalRandom(std::make_shared<Random>(100, 0));
    Random reference(100, 0);
    for (int round = 0; round < 20; ++round)
        for (const Form& form : forms) {
            SCOPED_TRACE(std::string(form.call) + " in round " + std::to_string(round));
            const double drawn = eval(form.call).toNumber();
            EXPECT_EQ(drawn, expected(reference, form.low, form.high, form.real));
            if (form.real) {
                EXPECT_GE(drawn, 0.0);
                EXPECT_LT(drawn, 1.0);
            } else {
                EXPECT_GE(drawn, form.low);
                EXPECT_LE(drawn, form.high);
            }
        }
    // One stream: the game's own draws go on where the script's stopped.
    EXPECT_EQ(getGlobalRandom()->state(), reference.state());
}

TEST_F(LuaRandomTest, TheSameSeedGivesTheSameDrawsAgain)
{
    run("math.randomseed(42)\n"
        "first = {}\n"
        "for i = 1, 50 do first[i] = math.random(1000) end\n"
        "math.randomseed(42)\n"
        "same = true\n"
        "for i = 1, 50 do same = same and first[i] == math.random(1000) end");
    EXPECT_TRUE(eval("same").toBool());
    Random reference(42, 0);
    EXPECT_EQ(eval("first[1]").toNumber(), expected(reference, 1, 1000, false));
    EXPECT_EQ(eval("first[2]").toNumber(), expected(reference, 1, 1000, false));
}

TEST_F(LuaRandomTest, EmptyIntervalsAndExtraArgumentsAreErrors)
{
    setGlobalRandom(std::make_shared<Random>(7, 0));
    const uint64_t before = getGlobalRandom()->state();
    EXPECT_NE(failure("return math.random(0)").find("interval is empty"), std::string::npos);
    EXPECT_NE(failure("return math.random(5, 4)").find("interval is empty"), std::string::npos);
    EXPECT_NE(failure("return math.random(1, 2, 3)").find("wrong number of arguments"), std::string::npos);
    EXPECT_NE(failure("return math.random('x')").find("number expected"), std::string::npos);
    EXPECT_NE(failure("math.randomseed()").find("number expected"), std::string::npos);
    // A refused call draws nothing.
    EXPECT_EQ(getGlobalRandom()->state(), before);
}

} // namespace
} // namespace Ovra
