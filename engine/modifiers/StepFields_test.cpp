// The one-pass read of step tables: the same answers as LuaVar's typed readers (alternatives
// after the whole key, a wrong type as absent, __index honoured), positions, nested tables,
// and the stack left as it was.
#include "modifiers/StepFields.h"

#include "scene/GameNode.h"
#include "testing/ClassBridgeTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Ovra {
namespace {

using Testing::ClassBridgeFixture;
using K = StepKey;

// Runs Lua source through the fixture and reads the resulting tables with StepFields. One test
// puts each table through both StepFields and LuaVar and compares success, value and type, one
// reads values of many Lua types from a single table, and one nests fields and measures the stack.
// Where the stack is measured, the fields live in inner blocks, because their destructor is what
// brings the top back.
class StepFieldsTest : public ClassBridgeFixture
{};

TEST_F(StepFieldsTest, ReadsAsTheTypedReadersOfLuaVarDo)
{
    struct Case
    {
        const char* table;
        StepKey key;
        // Must spell the same key as the StepKey beside it, since LuaVar looks up by this text and
        // StepFields by the enum.
        const char* typedKey;
    };
    // The pairs probe precedence and type. With dX = 'far' the string hides dx = 3, so both
    // readers must fail, and loop = 2 is found under "loops|loop" but not under "loops" alone.
    const Case cases[] = {
        {"{ ['dX|dx'] = 1, dX = 2, dx = 3 }", K::DX, "dX|dx"},
        {"{ dX = 2, dx = 3 }", K::DX, "dX|dx"},
        {"{ dx = 3 }", K::DX, "dX|dx"},
        {"{ dX = 'far', dx = 3 }", K::DX, "dX|dx"},
        {"{ x = '12' }", K::X, "x"},
        {"{ x = -2.7 }", K::X, "x"},
        {"{ rscaley = 4, rScaley = 5 }", K::RScaleY, "rScaleY|rScaley|rscaleY|rscaley"},
        {"{ loop = 2 }", K::FrameLoops, "loops|loop"},
        {"{ loop = 2 }", K::Loops, "loops"},
        {"{ [1] = 5, [true] = 6 }", K::X, "x"},
        {"setmetatable({ y = 1 }, { __index = { x = 4 } })", K::X, "x"},
        {"setmetatable({}, { __index = function(t, k) if k == 'dx' then return 8 end end })", K::DX, "dX|dx"},
        {"5", K::X, "x"},
    };
    for (const Case& c : cases) {
        const LuaVar table = eval(c.table);
        const StepFields fields(table);
        // Both outputs start at -1, a value none of the tables hold, so a failed read that still
        // wrote its output would show.
        float expectedFloat = -1;
        float gotFloat = -1;
        const bool hasFloat = table.readFloat(c.typedKey, expectedFloat);
        EXPECT_EQ(fields.readFloat(c.key, gotFloat), hasFloat) << c.table;
        EXPECT_EQ(gotFloat, expectedFloat) << c.table;
        int expectedInt = -1;
        int gotInt = -1;
        EXPECT_EQ(fields.readInt(c.key, gotInt), table.readInt(c.typedKey, expectedInt)) << c.table;
        EXPECT_EQ(gotInt, expectedInt) << c.table;
        EXPECT_EQ(fields.type(c.key), table.getFirstOf(c.typedKey).type()) << c.table;
    }
}

TEST_F(StepFieldsTest, TypedReadsTextsTruthAndObjects)
{
    GameNode::registerLuaClass(m_state.get());
    SmartPtr<GameNode> node(new GameNode("n"));
    // Makes the node reachable from the Lua source below, which names it as n.
    m_state->getGlobal("n") = node->getLuaObject();
    const StepFields fields(eval("{ style = 'easeIn', visible = false, closed = true, sharp = 1, "
                                 "target = n, client = {}, play = 7 }"));
    EXPECT_FALSE(fields.empty());
    EXPECT_EQ(fields.text(K::Style), "easeIn");
    EXPECT_EQ(fields.text(K::Play), "") << "a number is no text";
    utf8string text;
    EXPECT_FALSE(fields.readString(K::Play, text));
    bool flag = false;
    EXPECT_TRUE(fields.has(K::Visible));
    EXPECT_FALSE(fields.isTrue(K::Visible));
    EXPECT_TRUE(fields.readBool(K::Closed, flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(fields.readBool(K::Sharp, flag)) << "1 is no boolean";
    EXPECT_TRUE(fields.isTrue(K::Sharp));
    EXPECT_EQ(fields.node(K::Target), node.get());
    // An empty table passes the type test in node but carries no object, while the absent wave is
    // turned away by that test.
    EXPECT_EQ(fields.node(K::Client), nullptr);
    EXPECT_EQ(fields.node(K::Wave), nullptr);
    EXPECT_TRUE(fields.value(K::Wave).isNil());
    // Drops the global's hold on the node's table.
    run("n = nil");
}

TEST_F(StepFieldsTest, PositionsAndNestedTablesKeepTheStack)
{
    const int top = lua_gettop(L());
    {
        const StepFields outer(eval("{ blink = { 0.5, 0.25, 100, startAlpha = 0.75 }, wave = { [9] = 2 } }"));
        EXPECT_GT(lua_gettop(L()), top);
        {
            // These fields sit above the outer ones on the same stack, so they have to end first;
            // the inner block sees to that.
            const StepFields blink(outer.value(K::Blink));
            float rest = 0;
            float blinked = 0;
            int fadeIn = 0;
            int fadeOut = -1;
            EXPECT_TRUE(blink.readFloat(K::StartAlpha, 1, rest));
            EXPECT_EQ(rest, 0.75f) << "the name wins over the position";
            // endAlpha is not in the table, so position 2 supplies 0.25.
            EXPECT_TRUE(blink.readFloat(K::EndAlpha, 2, blinked));
            EXPECT_EQ(blinked, 0.25f);
            EXPECT_TRUE(blink.readInt(K::FadeIn, 3, fadeIn));
            EXPECT_EQ(fadeIn, 100);
            // Neither the name nor position 4 exists, and fadeOut must keep its -1.
            EXPECT_FALSE(blink.readInt(K::FadeOut, 4, fadeOut));
            EXPECT_EQ(fadeOut, -1);
            EXPECT_TRUE(blink.valueAt(5).isNil());
        }
        const StepFields wave(outer.value(K::Wave));
        int loops = 0;
        EXPECT_TRUE(wave.readInt(K::Loops, 9, loops));
        EXPECT_EQ(loops, 2);
        // Only values found by name count for empty, so the element just read at position 9
        // changes nothing.
        EXPECT_TRUE(wave.empty()) << "positions are no names";
    }
    EXPECT_EQ(lua_gettop(L()), top);

    // A table of many other keys finds nothing and still leaves the stack.
    run("big = {} for i = 1, 500 do big['k' .. i] = i; big[i] = i end");
    {
        // None of the 500 string keys is a step name. Each failed lookup has to be popped, or the
        // leftovers would outgrow the space reserved for the names.
        const StepFields fields(eval("big"));
        EXPECT_TRUE(fields.empty());
        EXPECT_FALSE(fields.has(K::X));
    }
    EXPECT_EQ(lua_gettop(L()), top);
    run("big = nil");
}

} // namespace
} // namespace Ovra
