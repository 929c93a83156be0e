// Tests of table entries: ordinary indexing, assignment forms, nesting and stack bookkeeping.
#include "lua/LuaTableRef.h"
#include "testing/LuaTesting.h"

#include <gtest/gtest.h>

namespace Ovra {
namespace {

using LuaTableRefTest = Testing::LuaFixture;

// The stack is traced from top: push makes it top + 1, the pushed string top + 2, and popAssign
// takes that string off again, leaving top + 1 with the 5 from the first push still there.
TEST_F(LuaTableRefTest, PushAndPopAssignMoveTheStackByOne)
{
    LuaVar table = eval("{x = 5}");
    // The value pushed for x is not popped by hand; the guard puts the stack back when the test
    // ends.
    LuaStackGuard guard(L());
    const int top = lua_gettop(L());
    table["x"].push();
    ASSERT_EQ(lua_gettop(L()), top + 1);
    EXPECT_EQ(lua_tonumber(L(), -1), 5);

    lua_pushstring(L(), "assigned");
    table["y"].popAssign();
    EXPECT_EQ(lua_gettop(L()), top + 1);
    EXPECT_TRUE(table["y"] == "assigned");
}

// Each assignment goes through a temporary entry, so what is checked is the table's content after
// the entry is gone, read back through a new entry for the same key.
TEST_F(LuaTableRefTest, AssignmentFormsStoreTheirValues)
{
    LuaVar table = m_state->newTable();
    table["int"] = 3;
    table["float"] = 0.5f;
    table["double"] = 2.25;
    table["bool"] = true;
    table["text"] = "t";
    table["utf8"] = utf8string("u");
    table["handle"] = LuaVar("h", m_state.get());
    // A handle without a state stores nil, so the key does not appear in the table.
    table["stateless"] = LuaVar();
    // Assigning one entry to another copies the value; the left side still names the key copy.
    table["copy"] = table["text"];
    table["gone"] = 1;
    table["gone"].setNil();
    table["sub"].setNewTable();
    int marker = 0;
    table["pointer"].assignPointer(&marker);
    table["null"].assignPointer(nullptr);

    EXPECT_EQ(table["int"].toInt(), 3);
    EXPECT_EQ(table["float"].toNumber(), 0.5f);
    EXPECT_EQ(table["double"].toNumber(), 2.25f);
    EXPECT_TRUE(table["bool"].toBool());
    EXPECT_TRUE(table["bool"].isBoolean());
    EXPECT_EQ(table["text"].toString(), "t");
    EXPECT_EQ(table["utf8"].toString(), "u");
    EXPECT_EQ(table["handle"].toString(), "h");
    EXPECT_TRUE(table["stateless"].isNil());
    EXPECT_EQ(table["copy"].toString(), "t");
    EXPECT_TRUE(table["gone"].isNil());
    EXPECT_TRUE(table["sub"].isTable());
    {
        LuaStackGuard guard(L());
        table["pointer"].push();
        EXPECT_EQ(lua_touserdata(L(), -1), &marker);
    }
    // A pointer to no live object never converts back to one.
    EXPECT_EQ(table["pointer"].toLuaVar().toCppObject(), nullptr);
    EXPECT_TRUE(table["null"].isNil());
    // Ten keys remain: int, float, double, bool, text, utf8, handle, copy, sub and pointer. The
    // keys stateless, gone and null hold nil, and a Lua table keeps no nil fields.
    EXPECT_EQ(table.countEntries(), 10);
}

TEST_F(LuaTableRefTest, AnEntryKeepsTheTableNotTheValue)
{
    LuaVar table = eval("{n = 1}");
    LuaTableRef entry = table["n"];
    table = LuaVar(); // the entry still holds the table
    // With the variable cleared, the entry's own handle is what keeps the table from being
    // collected here.
    run("collectgarbage()");
    EXPECT_EQ(entry.toInt(), 1);
    // This writes 2 into the table under n; the entry does not turn into a number itself.
    entry = 2;
    EXPECT_EQ(entry.toInt(), 2);
    EXPECT_TRUE(entry.table()["n"].isNumber());
    EXPECT_TRUE(entry.key() == "n");
}

// Indexing an entry reads it first and stores a new table when it is nil, so one statement builds
// {a = {b = {c = 7}}} from an empty root.
TEST_F(LuaTableRefTest, NestedIndexingCreatesMissingTables)
{
    LuaVar root = m_state->newTable();
    root["a"]["b"]["c"] = 7;
    EXPECT_EQ(root["a"]["b"]["c"].toInt(), 7);
    root["list"][1] = "first";
    EXPECT_TRUE(root["list"].isTable());
    EXPECT_EQ(root["list"].toLuaVar().length(), 1);

    root["e"].ensureTable();
    EXPECT_TRUE(root["e"].isTable());
    root["n"] = 4;
    root["n"].ensureTable(); // not nil: kept
    EXPECT_EQ(root["n"].toInt(), 4);

    // A key given as a handle and the same text given as a C string reach the same field.
    LuaVar key("k", m_state.get());
    root["byHandle"][key] = true;
    EXPECT_TRUE(root["byHandle"]["k"] == true);
}

// The proxy table stays empty throughout: reads of absent keys go to __index and writes of absent
// keys to __newindex. Raw access would give nil for hi and would leave x in the proxy itself.
TEST_F(LuaTableRefTest, IndexingRunsMetamethods)
{
    run("store = {}\n"
        "proxy = setmetatable({}, {__index = function(t, k) return k .. '!' end,\n"
        "                          __newindex = function(t, k, v) store[k] = v end})");
    LuaVar proxy = eval("proxy");
    EXPECT_TRUE(proxy["hi"] == "hi!");
    proxy["x"] = 3;
    EXPECT_EQ(eval("store.x").toNumber(), 3);
    EXPECT_EQ(eval("rawget(proxy, 'x')").type(), LUA_TNIL);
}

TEST_F(LuaTableRefTest, ReadsConvertTheEntry)
{
    const LuaVar table = eval("{n = -3.7, s = '2.5', t = 'true', f = function() end, list = {1, 2}}");
    EXPECT_EQ(table["n"].toInt(), -3);
    EXPECT_EQ(table["s"].toNumber(), 2.5f); // Lua's own string conversion
    EXPECT_EQ(table["s"].toInt(), 2);
    EXPECT_TRUE(table["t"].parseBool());
    EXPECT_FALSE(table["s"].parseBool());
    EXPECT_TRUE(table["f"].isCallable());
    EXPECT_TRUE(table["s"].isString());
    EXPECT_FALSE(table["s"].isNumber());
    EXPECT_TRUE(table["missing"].isNil());
    EXPECT_EQ(table["missing"].toString(), "");

    int visited = 0;
    // The two iterators come from separate temporaries: begin from the entry's value, end from the
    // outer table. The loop still stops, because two iterators that have ended compare equal
    // whatever table they came from.
    for (auto it = table["list"].begin(); it != table["list"].end(); ++it)
        visited += static_cast<int>(it->value().toNumber());
    EXPECT_EQ(visited, 3);
    EXPECT_TRUE(table["missing"].begin() == table["missing"].end());

    const LuaVar holder = eval("{desc = {name = 'n'}}");
    utf8string name;
    EXPECT_TRUE(holder["desc"].readString("name", name));
    EXPECT_EQ(name, "n");
}

TEST_F(LuaTableRefTest, EqualityNeedsTheSameType)
{
    const LuaVar table = eval("{s = 'yes', b = true, n = 1}");
    EXPECT_TRUE(table["s"] == "yes");
    EXPECT_TRUE(table["s"] == utf8string("yes"));
    EXPECT_FALSE(table["s"] == true);
    EXPECT_TRUE(table["b"] == true);
    EXPECT_FALSE(table["b"] == "true");
    EXPECT_FALSE(table["n"] == "1");
    // An absent entry is nil, and nil is not equal to false in Lua, though both count as untrue.
    EXPECT_FALSE(table["missing"] == false);
}

// The number 5 is not nil, so indexing it does not replace it with a table; the entry then reads
// as nil and ignores writes. A pending value is still popped, which keeps the caller's stack count
// right.
TEST_F(LuaTableRefTest, EntriesOfNonTablesAreInert)
{
    LuaVar number = eval("5");
    LuaTableRef entry = number["x"];
    entry = 1;
    EXPECT_TRUE(entry.isNil());
    LuaStackGuard guard(L());
    lua_pushinteger(L(), 9);
    const int top = lua_gettop(L());
    entry.popAssign(); // still pops
    EXPECT_EQ(lua_gettop(L()), top - 1);

    const LuaTableRef stateless(LuaVar(), "x");
    EXPECT_TRUE(stateless.isNil());
    EXPECT_FALSE(stateless.toBool());
}

} // namespace
} // namespace Ovra
