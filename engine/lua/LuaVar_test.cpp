// Tests of the value handle: lifetime, conversions, indexing, readers, iteration and dumps.
// The fixture checks after each test that the stack height and registry are as they were.
#include "lua/LuaVar.h"
#include "testing/LuaTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace Ovra {
namespace {

using LuaVarTest = Testing::LuaFixture;

// Builds Lua values from script text or on the raw stack, wraps them in handles and compares what
// the handles report with what Lua itself holds. eval gives a handle on the value of an
// expression, while run executes statements whose globals later eval calls pick up. Tests that
// push onto the raw stack open a LuaStackGuard first, so the height is put back when the scope
// ends. Several tests walk a table of cases and stream the expression into the failure message. A
// distinction that recurs is UnsetRef, a handle with no value or interpreter behind it, against
// NilRef, a nil inside a known one.
TEST_F(LuaVarTest, UnsetAndNilHandlesBothReadAsNil)
{
    const LuaVar unset;
    const LuaVar nil(m_state.get());
    for (const LuaVar* handle : {&unset, &nil}) {
        EXPECT_TRUE(handle->isNil());
        EXPECT_FALSE(handle->isTable() || handle->isString() || handle->isNumber() || handle->isBoolean());
        EXPECT_FALSE(handle->isCallable());
        EXPECT_FALSE(handle->toBool());
        EXPECT_EQ(handle->toNumber(), 0);
        EXPECT_EQ(handle->toString(), "");
        EXPECT_EQ(handle->length(), 0);
        EXPECT_EQ(handle->countEntries(), 0);
        EXPECT_EQ(handle->toCppObject(), nullptr);
        EXPECT_EQ(handle->getCFunctionData(), nullptr);
        EXPECT_EQ(handle->type(), LUA_TNIL);
        EXPECT_EQ(handle->toDebugString(), "<nil>");
        EXPECT_TRUE(handle->begin() == handle->end());
    }
    // The two compare equal below but keep different references, so code that must tell them apart
    // has to look at getRef and not at ==.
    EXPECT_EQ(unset.getRef(), LuaVar::UnsetRef);
    EXPECT_EQ(nil.getRef(), LuaVar::NilRef);
    EXPECT_TRUE(unset == nil);

    // Pushing an unset handle pushes nil.
    LuaStackGuard guard(L());
    LuaVar adopted;
    // push also hands its state to a handle that had none, so adopted belongs to m_state from here
    // on.
    adopted.push(m_state.get());
    EXPECT_EQ(adopted.getState(), m_state.get());
    EXPECT_TRUE(lua_isnil(L(), -1));
}

// The inner scope ends before the last count is taken, so it is the destruction of the handles
// that brings the number back to before.
TEST_F(LuaVarTest, CopiesShareTheValueAndReleaseIt)
{
    const int before = m_state->liveReferences();
    {
        LuaVar table = LuaVar::newTable(m_state.get());
        LuaVar copy = table;
        LuaVar moved = std::move(copy);
        EXPECT_TRUE(copy.isNil());
        EXPECT_TRUE(moved == table);
        // Written through one handle and read through another, which shows that they share one
        // table and not copies of its contents.
        table["a"] = 1;
        EXPECT_EQ(moved["a"].toInt(), 1);
        EXPECT_EQ(m_state->liveReferences(), before + 1); // one slot for all three
        // Reassigning drops the old value: the table lives on in moved only.
        table = LuaVar::fromInt(m_state.get(), 7);
        EXPECT_EQ(table.toNumber(), 7);
        EXPECT_TRUE(moved.isTable());
        // Through the reference the assignment operator gets the same object as source and target.
        // If it released the old value before taking the new one, the 7 would be lost.
        const LuaVar& same = table;
        table = same; // self-assignment keeps the value
        EXPECT_EQ(table.toNumber(), 7);
    }
    EXPECT_EQ(m_state->liveReferences(), before);
}

// A table with weak keys serves as witness: it does not keep its keys alive, so the entry outlasts
// a collection only while something else, here the handle held, refers to the key.
TEST_F(LuaVarTest, ReleasedHandlesLetTheCollectorHaveTheValue)
{
    run("seen = setmetatable({}, {__mode = 'k'})");
    {
        const LuaVar held = eval("{}");
        LuaVar seen = eval("seen");
        seen[held] = true;
        run("collectgarbage()");
        EXPECT_EQ(seen.countEntries(), 1);
    }
    run("collectgarbage()");
    // next on an empty table returns nil, so nil here means that the entry went away with its key.
    EXPECT_EQ(eval("next(seen)").type(), LUA_TNIL);
}

// Fills, thins out and refills the set of references. 2000 handles are made, the 1000 at even
// indexes are released and 1000 more are appended, so reuse of a freed slot must not disturb a
// handle that still lives.
TEST_F(LuaVarTest, ManyHandlesEachKeepTheirOwnValue)
{
    std::vector<LuaVar> handles;
    // The text is the number itself, so a handle that landed on another's slot would show a wrong
    // number. The later batch is negated; its one overlap with the first, 0, falls on an even
    // index that is released by then.
    const auto text = [](int i) { return utf8string(std::to_string(i)); };
    for (int i = 0; i < 2000; ++i)
        handles.push_back(LuaVar(text(i).c_str(), m_state.get()));
    for (int i = 0; i < 2000; i += 2)
        handles[static_cast<size_t>(i)] = LuaVar();
    for (int i = 0; i < 1000; ++i)
        handles.push_back(LuaVar(text(-i).c_str(), m_state.get()));
    for (int i = 1; i < 2000; i += 2)
        ASSERT_EQ(handles[static_cast<size_t>(i)].toString(), text(i));
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(handles[static_cast<size_t>(2000 + i)].toString(), text(-i));
    // 2000 made, 1000 released and 1000 made again leave 2000. The nil handles at the even indexes
    // take no slot.
    EXPECT_EQ(m_state->liveReferences(), 2000);
    // Scripts taking references of their own never meet a handle's slot.
    LuaStackGuard guard(L());
    lua_pushstring(L(), "own");
    // luaL_ref picks a registry key by the library's own scheme, so it would overwrite a handle's
    // value if both could arrive at the same key.
    const int own = luaL_ref(L(), LUA_REGISTRYINDEX);
    for (int i = 1; i < 2000; i += 2)
        ASSERT_EQ(handles[static_cast<size_t>(i)].toString(), text(i));
    // The reference has to be given back, because the fixture compares the registry after the
    // test.
    luaL_unref(L(), LUA_REGISTRYINDEX, own);
}

// A handle that has had an interpreter keeps it when the source has none, so the result is NilRef
// in m_state. It can then still be written to by index without another setState.
TEST_F(LuaVarTest, AssigningAStatelessHandleMakesNilNotUnset)
{
    LuaVar live("text", m_state.get());
    live = LuaVar();
    EXPECT_TRUE(live.isNil());
    EXPECT_EQ(live.getRef(), LuaVar::NilRef);
    EXPECT_EQ(live.getState(), m_state.get());
}

// Building a handle from a stack index takes that value off the stack wherever it lies, and the
// values above it move down. The stack goes from 1, 2, 3 to 1, 3, then to 1, then to nothing.
TEST_F(LuaVarTest, TakesValuesFromTheStack)
{
    LuaStackGuard guard(L());
    lua_pushinteger(L(), 1);
    lua_pushinteger(L(), 2);
    lua_pushinteger(L(), 3);
    LuaVar middle(m_state.get(), -2);
    EXPECT_EQ(middle.toNumber(), 2);
    // The checks that follow work out their positions from this height, so the test stops here if
    // it is wrong.
    ASSERT_EQ(lua_gettop(L()), guard.savedTop() + 2);
    EXPECT_EQ(lua_tonumber(L(), -1), 3);
    LuaVar top(m_state.get(), -1);
    EXPECT_EQ(top.toNumber(), 3);
    EXPECT_EQ(lua_gettop(L()), guard.savedTop() + 1);
    LuaVar first(m_state.get(), guard.savedTop() + 1);
    EXPECT_EQ(first.toNumber(), 1);
    EXPECT_EQ(lua_gettop(L()), guard.savedTop());
    lua_pushnil(L());
    // Replaces the 1 that the handle held. A nil taken from the stack becomes NilRef and needs no
    // slot of its own.
    first.popFromStack();
    EXPECT_EQ(first.getRef(), LuaVar::NilRef);
}

// Each row sends one expression through two sets of functions. toBool, toNumber and toString keep
// to Lua's truth and number rules, while the convertTo functions are lenient: '12abc' as a whole
// is no number, so toNumber gives 0, but convertToNumber takes the leading 12.
TEST_F(LuaVarTest, ConversionsFollowLuaOrTheLenientRules)
{
    struct Case
    {
        const char* expression;
        bool toBool;
        double toNumber;
        const char* toString;
        bool convertToBool;
        double convertToNumber;
        const char* convertToString;
    };
    // An empty string and 0 are true in Lua yet convert to false. Of the strings listed, only the
    // exact text 'true' converts to true; a capital letter or a trailing space is enough to miss
    // it. 1/3 is written with 14 digits by toString and with six by convertToString.
    const Case cases[] = {
        {"'12abc'", true, 0, "12abc", false, 12, "12abc"},
        {"'  42  '", true, 42, "  42  ", false, 42, "  42  "},
        {"'true'", true, 0, "true", true, 0, "true"},
        {"'True'", true, 0, "True", false, 0, "True"},
        {"'true '", true, 0, "true ", false, 0, "true "},
        {"''", true, 0, "", false, 0, ""},
        {"'0x10'", true, 16, "0x10", false, 16, "0x10"},
        {"0", true, 0, "0", false, 0, "0"},
        {"2.0", true, 2, "2", true, 2, "2"},
        {"0.25", true, 0.25, "0.25", true, 0.25, "0.25"},
        {"100", true, 100, "100", true, 100, "100"},
        {"-1.5", true, -1.5, "-1.5", true, -1.5, "-1.5"},
        {"1/3", true, 1.0 / 3, "0.33333333333333", true, 1.0 / 3, "0.333333"},
        {"true", true, 0, "", true, 1, "true"},
        {"false", false, 0, "", false, 0, "false"},
        {"nil", false, 0, "", false, 0, ""},
        {"{}", true, 0, "", false, 0, ""},
        {"print", true, 0, "", false, 0, ""},
    };
    for (const Case& c : cases) {
        const LuaVar value = eval(c.expression);
        EXPECT_EQ(value.toBool(), c.toBool) << c.expression;
        EXPECT_DOUBLE_EQ(value.toNumber(), c.toNumber) << c.expression;
        EXPECT_EQ(value.toString(), c.toString) << c.expression;
        EXPECT_EQ(value.convertToBool(), c.convertToBool) << c.expression;
        // The tolerance of a millionth leaves room for a result with fewer digits: 0.333333 would
        // still pass for 1/3.
        EXPECT_NEAR(value.convertToNumber(), c.convertToNumber, 1e-6) << c.expression;
        EXPECT_EQ(value.convertToString(), c.convertToString) << c.expression;
    }
    EXPECT_EQ(eval("'abc'").toString().cachedLength(), -1);
    // Large whole numbers are written out in full here, where toDebugString gives 1e+20 for the
    // same value.
    EXPECT_EQ(eval("1e20").convertToString(), "100000000000000000000");
}

// No coercion takes part in the type tests: '5' is not a number although toNumber would read it as
// one, and 5 is not a string although toString would give its text.
TEST_F(LuaVarTest, TypeTestsAreExact)
{
    EXPECT_TRUE(eval("'5'").isString());
    EXPECT_FALSE(eval("'5'").isNumber());
    EXPECT_TRUE(eval("5").isNumber());
    EXPECT_FALSE(eval("5").isString());
    EXPECT_TRUE(eval("false").isBoolean());
    // The script name null stands for a light userdata, so to a handle it is something other than
    // nil.
    EXPECT_TRUE(eval("null").isLightUserdata());
    EXPECT_TRUE(eval("function() end").isFunction());
    EXPECT_FALSE(eval("function() end").isCFunction());
    EXPECT_TRUE(eval("print").isCFunction());
    EXPECT_EQ(eval("coroutine.create(function() end)").typeName(), "thread");
    // Spelled as two words, unlike Lua's own "userdata", so the name cannot be matched against the
    // result of Lua's type function.
    EXPECT_EQ(eval("io.stdout").typeName(), "user data");
}

// A value is callable if it is a function or if following __call from metatable to metatable
// arrives at one. chained leads to callable and from there to a function, while notCallable ends
// at the number 5.
TEST_F(LuaVarTest, CallableFollowsCallMetamethods)
{
    run("callable = setmetatable({}, {__call = function() end})\n"
        "chained = setmetatable({}, {__call = callable})\n"
        "notCallable = setmetatable({}, {__call = 5})\n"
        "loop = {} setmetatable(loop, {__call = loop})\n");
    EXPECT_TRUE(eval("print").isCallable());
    EXPECT_TRUE(eval("callable").isCallable());
    EXPECT_TRUE(eval("chained").isCallable());
    EXPECT_FALSE(eval("notCallable").isCallable());
    // loop names itself as its __call, so the search must give up at some point and answer false,
    // or it would never return.
    EXPECT_FALSE(eval("loop").isCallable());
    EXPECT_FALSE(eval("{}").isCallable());
    EXPECT_FALSE(eval("'print'").isCallable());
}

// Writing by index changes the handle itself: where it held nil, it holds a new table afterwards.
TEST_F(LuaVarTest, WritingIndexTurnsNilIntoATable)
{
    LuaVar value(m_state.get());
    value["x"] = 1;
    ASSERT_TRUE(value.isTable());
    EXPECT_EQ(value["x"].toInt(), 1);

    LuaVar unset;
    // A table has to live in some interpreter, so a handle without one is given its state before
    // the write.
    unset.setState(m_state.get());
    unset[1] = "first";
    EXPECT_TRUE(unset.isTable());
    EXPECT_EQ(unset.getAt(1).toString(), "first");

    // Reading access creates nothing.
    const LuaVar nil(m_state.get());
    EXPECT_TRUE(nil["x"].isNil());
    EXPECT_TRUE(nil[1].isNil());
    EXPECT_TRUE(nil.isNil());
    EXPECT_TRUE(nil.getAt(1).isNil());
    // With nothing to index, getAt returns an unset handle and not a nil of this interpreter, so
    // the result's state cannot be relied on.
    EXPECT_EQ(nil.getAt(1).getRef(), LuaVar::UnsetRef);
}

TEST_F(LuaVarTest, ValuesThatCannotBeIndexedReadNilAndTakeNoWrites)
{
    for (const char* expression : {"5", "true", "print", "null"}) {
        LuaVar value = eval(expression);
        EXPECT_TRUE(value["x"].isNil()) << expression;
        EXPECT_TRUE(value.getFirstOf("x|y").isNil()) << expression;
        value["x"] = 1; // refused, not raised
        // Only nil turns into a table on a write. Any other value must not be replaced by one.
        EXPECT_FALSE(value.isTable()) << expression;
    }
    // Strings index through their metatable, as in Lua.
    EXPECT_TRUE(eval("'abc'")["len"].isCallable());
}

// The key is looked up as written first, bars included, and only then split at each bar, the first
// alternative that is not nil being taken. For {b = 3} and "|a||b|" the whole key and a are
// absent, the empty pieces give nothing, and b yields 3.
TEST_F(LuaVarTest, GetFirstOfTriesTheWholeKeyThenEachAlternative)
{
    struct Case
    {
        const char* table;
        const char* key;
        const char* expected; // a Lua expression
    };
    // Only nil counts as absent, so {a = false, b = 1} stops at a and gives false. The last row
    // shows that alternatives are read by ordinary indexing and so find inherited fields too.
    const Case cases[] = {
        {"{time = 0.5}", "duration|time", "0.5"},
        {"{duration = 1, time = 0.5}", "duration|time", "1"},
        {"{}", "duration|time", "nil"},
        {"{['duration|time'] = 2, duration = 1}", "duration|time", "2"},
        {"{b = 3}", "|a||b|", "3"},
        {"{a = false, b = 1}", "a|b", "false"},
        {"{alpha = 4}", "alpha", "4"},
        {"setmetatable({}, {__index = {time = 9}})", "duration|time", "9"},
    };
    for (const Case& c : cases) {
        const LuaVar table = eval(c.table);
        EXPECT_TRUE(table.getFirstOf(c.key) == eval(c.expected)) << c.table << " " << c.key;
    }
    const LuaVar unset;
    // An unset result comes from a handle with nothing to look in, whereas a table that merely
    // lacks the key gives NilRef, as the next line shows.
    EXPECT_EQ(unset.getFirstOf("duration|time").getRef(), LuaVar::UnsetRef);
    EXPECT_EQ(eval("{}").getFirstOf("x").getRef(), LuaVar::NilRef);
}

// A reader returns whether the field had its type and writes the output only then, so a caller can
// preset a default and ignore the result. The outputs are reused from check to check, which is how
// an unchanged value after a failed read is proved.
TEST_F(LuaVarTest, TypedReadersWriteOnlyMatchingTypes)
{
    const LuaVar desc = eval("{name = 'box', count = 3.9, negative = -2.7, scale = 0.5, visible = false,"
                             " numeric = '12', w = 8, 'first', 2.5, true, kind = 'right'}");
    utf8string text = "keep";
    int number = -1;
    float real = -1;
    bool flag = true;

    EXPECT_TRUE(desc.readString("name", text));
    EXPECT_EQ(text, "box");
    EXPECT_FALSE(desc.readString("count", text));
    EXPECT_EQ(text, "box");
    // Fractions are cut off towards zero: 3.9 gives 3 and, below, -2.7 gives -2, where rounding
    // down would give -3.
    EXPECT_TRUE(desc.readInt("count", number));
    EXPECT_EQ(number, 3);
    EXPECT_TRUE(desc.readInt("negative", number));
    EXPECT_EQ(number, -2);
    EXPECT_FALSE(desc.readInt("numeric", number)); // a numeric string is no number
    EXPECT_EQ(number, -2);
    // Readers accept alternatives as getFirstOf does: width is absent, so w supplies the 8.
    EXPECT_TRUE(desc.readFloat("width|w", real));
    EXPECT_EQ(real, 8);
    EXPECT_TRUE(desc.readFloat("scale", real));
    EXPECT_EQ(real, 0.5f);
    EXPECT_TRUE(desc.readBool("visible", flag));
    EXPECT_FALSE(flag);
    // Lua would take 3.9 as true in a condition, but to the reader a number is no boolean.
    EXPECT_FALSE(desc.readBool("count", flag));
    EXPECT_FALSE(desc.readBool("missing", flag));

    // Positions count from 1, and named fields do not use any up: 'first', 2.5 and true are items
    // 1, 2 and 3 although kind and others stand around them.
    EXPECT_TRUE(desc.readStringAt(1, text));
    EXPECT_EQ(text, "first");
    EXPECT_TRUE(desc.readFloatAt(2, real));
    EXPECT_EQ(real, 2.5f);
    EXPECT_TRUE(desc.readIntAt(2, number));
    EXPECT_EQ(number, 2);
    EXPECT_TRUE(desc.readBoolAt(3, flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(desc.readIntAt(1, number));
    EXPECT_FALSE(desc.readStringAt(9, text));

    // The null pointer closes the list. A match gives its index from 0, so 'right' is 1; a missing
    // field and an unlisted word both give -1, and so does 'Left', because case matters.
    const char* const sides[] = {"left", "right", nullptr};
    EXPECT_EQ(desc.readEnumIndex("kind", sides), 1);
    EXPECT_EQ(desc.readEnumIndex("name", sides), -1);
    EXPECT_EQ(desc.readEnumIndex("missing", sides), -1);
    EXPECT_EQ(eval("'Left'").toEnumIndex(sides), -1);
    EXPECT_EQ(eval("'left'").toEnumIndex(sides), 0);

    // asString applies the same strict test to the value itself, so the number 1 is refused and
    // text stays as it is.
    EXPECT_TRUE(eval("'own'").asString(text));
    EXPECT_EQ(text, "own");
    EXPECT_FALSE(eval("1").asString(text));

    // No table at all: nothing is written.
    const LuaVar number5 = eval("5");
    EXPECT_FALSE(number5.readInt("x", number));
    EXPECT_FALSE(LuaVar().readString("x", text));
}

// Each coordinate is settled separately: the named field first, then item 1 for x or item 2 for y,
// and without a number the old content stays. One coordinate is enough for true. In {x = 'no', 9}
// the name holds a string, so x becomes 9 from item 1 while y stays -1.
TEST_F(LuaVarTest, PointsReadNamedOrPositionalNumbers)
{
    struct Case
    {
        const char* expression;
        float x, y;
        bool read;
    };
    const Case cases[] = {
        {"{x = 1, y = 2}", 1, 2, true}, {"{3, 4}", 3, 4, true},         {"{x = 5, 6, 7}", 5, 7, true},
        {"{y = 8}", -1, 8, true},       {"{x = 'no', 9}", 9, -1, true}, {"{x = 'no', y = {}}", -1, -1, false},
        {"5", -1, -1, false},           {"nil", -1, -1, false},
    };
    for (const Case& c : cases) {
        // No row supplies -1, so a -1 afterwards marks a coordinate that was left alone.
        PointF point{-1, -1};
        EXPECT_EQ(eval(c.expression).readPoint(point), c.read) << c.expression;
        EXPECT_EQ(point.x, c.x) << c.expression;
        EXPECT_EQ(point.y, c.y) << c.expression;
    }
    const PointF fromDefaults = eval("{y = 2}").toPoint({7, 7});
    EXPECT_EQ(fromDefaults.x, 7);
    EXPECT_EQ(fromDefaults.y, 2);
    const LuaVar holder = eval("{offset = {10, 20}}");
    EXPECT_EQ(holder["offset"].toPoint().y, 20);
}

// A plain target whose members show whether a setter ran and with which value. It has no base
// class, so the apply functions must work without one.
struct Widget
{
    utf8string title;
    float alpha = 1;
    void setTitle(const utf8string& text) { title = text; }
    void setAlpha(float value) { alpha = value; }
};

// The apply functions join a typed read to a call through a member pointer, and their result tells
// whether the setter ran. The number under wrong never reaches setTitle, so the title stays "Hi".
TEST_F(LuaVarTest, ApplyFieldCallsTheSetterOnlyForItsType)
{
    Widget widget;
    const LuaVar desc = eval("{title = 'Hi', alpha = 0.5, wrong = 3}");
    EXPECT_TRUE(desc.applyStringField("title", &widget, &Widget::setTitle));
    EXPECT_EQ(widget.title, "Hi");
    EXPECT_FALSE(desc.applyStringField("wrong", &widget, &Widget::setTitle));
    EXPECT_EQ(widget.title, "Hi");
    EXPECT_TRUE(desc.applyNumberField("alpha|a", &widget, &Widget::setAlpha));
    EXPECT_EQ(widget.alpha, 0.5f);
    EXPECT_FALSE(desc.applyNumberField("title", &widget, &Widget::setAlpha));
    // The field itself would match, so this false comes from the null target, which has to be
    // noticed before the setter is called on it.
    EXPECT_FALSE(desc.applyNumberField("alpha", static_cast<Widget*>(nullptr), &Widget::setAlpha));
}

// Tables without __eq are equal only to themselves, and values of different types are never equal,
// even where Lua would convert one to the other in arithmetic.
TEST_F(LuaVarTest, EqualityIsLuaEquality)
{
    // Both tables use the same mt, so whichever operand supplies __eq, the answer is true.
    run("mt = {__eq = function() return true end}\n"
        "a = setmetatable({}, mt) b = setmetatable({}, mt)");
    EXPECT_TRUE(eval("a") == eval("b"));
    EXPECT_FALSE(eval("{}") == eval("{}"));
    EXPECT_TRUE(eval("'x'") == "x");
    EXPECT_TRUE(eval("'x'") == utf8string("x"));
    EXPECT_TRUE(eval("'x'").equals("x"));
    EXPECT_FALSE(eval("'1'") == eval("1"));
    EXPECT_FALSE(eval("1") == "1");
    EXPECT_TRUE(eval("true") == true);
    // Truth is not equality: 1 passes as true in a condition and nil as false, yet neither equals
    // the boolean.
    EXPECT_FALSE(eval("1") == true);
    EXPECT_FALSE(eval("nil") == false);
    EXPECT_FALSE(LuaVar() == "x");
}

TEST_F(LuaVarTest, IterationVisitsEveryPairOnce)
{
    const LuaVar empty = eval("{}");
    EXPECT_TRUE(empty.begin() == empty.end());

    // Two array items plus a string, a boolean and a table as keys make five entries, so the walk
    // has to cover both the array items and the other keys.
    const LuaVar mixed = eval("{10, 20, name = 'n', [true] = false, [{}] = 1}");
    int count = 0;
    // Numbers are summed and names collected because Lua promises no order for a walk.
    double arraySum = 0;
    std::vector<std::string> names;
    for (const auto& entry : mixed) {
        ++count;
        if (entry.key().isNumber())
            arraySum += entry.value().toNumber();
        else if (entry.key().isString())
            names.push_back(entry.value().toString().bytes());
    }
    EXPECT_EQ(count, 5);
    EXPECT_EQ(arraySum, 30);
    EXPECT_EQ(names, std::vector<std::string>{"n"});
    EXPECT_EQ(mixed.countEntries(), 5);
    // The length covers only the items at 1 and 2, while countEntries also counts the three other
    // keys.
    EXPECT_EQ(mixed.length(), 2);

    // Two iterators at the same key of the same table are equal; the end only equals the end.
    LuaVar::iterator a = mixed.begin();
    LuaVar::iterator b = mixed.begin();
    EXPECT_TRUE(a == b);
    ++b;
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(a == mixed.end());
    // An end is not tied to its table: the number 5 has nothing to walk, so its begin is already
    // an end and equals the end of mixed.
    EXPECT_TRUE(eval("5").begin() == mixed.end());

    // Values may change while walking.
    LuaVar counts = eval("{a = 1, b = 2}");
    // Lua allows assignment to existing fields during a walk, but not the adding of new ones. Here
    // 1 * 10 + 2 * 10 gives the 30 checked below.
    for (const auto& entry : counts)
        counts[entry.key()] = entry.value().toNumber() * 10;
    EXPECT_EQ(counts["a"].toInt() + counts["b"].toInt(), 30);
}

TEST_F(LuaVarTest, IndexingNeverRaisesIntoNativeCode)
{
    // Ordinary indexing as Lua does it, but what would raise (a metamethod's error, a key Lua
    // refuses, a walk whose key the table lost) is written out and reads nil instead.
    run("boom = function() error('boom', 0) end");
    const struct
    {
        const char* table;
        const char* key;
        const char* expected; // the value read, as Lua text
        bool written;         // an error was written out
    } reads[] = {
        {"{ a = 1 }", "a", "1", false},
        {"setmetatable({}, { __index = { a = 2 } })", "a", "2", false},
        {"setmetatable({}, { __index = setmetatable({}, { __index = { a = 3 } }) })", "a", "3", false},
        {"setmetatable({}, { __index = function(t, k) return k .. '!' end })", "a", "'a!'", false},
        {"setmetatable({}, { __index = setmetatable({}, { __index = function() return 4 end }) })", "a", "4",
         false},
        {"setmetatable({}, { __index = boom })", "a", "nil", true},
        {"setmetatable({}, { __index = setmetatable({}, { __index = boom }) })", "a", "nil", true},
        {"setmetatable({ a = 5 }, { __index = boom })", "a", "5", false}, // found raw first
    };
    for (const auto& r : reads) {
        const LuaVar table = eval(r.table);
        // Both ways of reading run inside the capture, and the expected value is evaluated after
        // it, so only what the two reads wrote is searched.
        testing::internal::CaptureStdout();
        const LuaVar value = table.getFirstOf(r.key);
        const LuaVar viaEntry = table[r.key].toLuaVar();
        const std::string written = testing::internal::GetCapturedStdout();
        // Debug text keeps types apart, since strings are quoted in it: 4 and '4' would not match.
        EXPECT_EQ(value.toDebugString(), eval(r.expected).toDebugString()) << r.table;
        EXPECT_TRUE(value == viaEntry) << r.table;
        EXPECT_EQ(written.find("boom") != std::string::npos, r.written) << r.table;
    }

    // __newindex runs because x is absent. After its error the table must still be empty, so no
    // raw store may follow as a fallback.
    LuaVar table = eval("setmetatable({}, { __newindex = boom })");
    testing::internal::CaptureStdout();
    table["x"] = 1;
    EXPECT_NE(testing::internal::GetCapturedStdout().find("boom"), std::string::npos);
    EXPECT_EQ(table.countEntries(), 0);
    table = eval("{}");
    table[eval("0/0")] = 1; // Lua refuses NaN as a key
    // A handle that holds nil is refused as a key as well, and neither store may leave an entry
    // behind.
    table[LuaVar(m_state.get())] = 1;
    EXPECT_EQ(table.countEntries(), 0);

    // A walk whose current key was dropped and rehashed away ends where Lua would raise.
    table = eval("{ only = 1 }");
    LuaVar::iterator it = table.begin();
    run("walked = nil");
    table["only"].setNil();
    // The iterator still stands on only, which has just been removed. Growing to 64 entries forces
    // a rehash that discards the dead key; without that, Lua could still go on from it.
    for (int i = 0; i < 64; ++i)
        table[i + 1] = i;
    table[1].setNil();
    testing::internal::CaptureStdout();
    int steps = 0;
    // The step limit keeps a walk that never reaches its end from hanging the test.
    for (++it; !it.atEnd() && steps < 1000; ++it)
        ++steps;
    EXPECT_NE(testing::internal::GetCapturedStdout().find("invalid key to 'next'"), std::string::npos);
    EXPECT_TRUE(it.atEnd());
    run("boom = nil walked = nil");
}

// Without an indent, a table among the entries is expanded too and the one below it is cut to
// {..table..}. A call with an indent of one tab acts as that inner level, so there a is cut short
// already.
TEST_F(LuaVarTest, DebugStringExpandsOneLevel)
{
    EXPECT_EQ(eval("{a = {b = {}}}").toDebugString(), "{\n\t\"a\" = {\n\t\t\"b\" = {..table..}\n\t}\n}");
    EXPECT_EQ(eval("{a = {b = {}}}").toDebugString("\t"), "{\n\t\t\"a\" = {..table..}\n\t}");
    EXPECT_EQ(eval("{[{}] = 1}").toDebugString(), "{\n\t{table} = 1\n}");
    EXPECT_EQ(eval("1.5").toDebugString(), "1.5");
    EXPECT_EQ(eval("1e20").toDebugString(), "1e+20");
    EXPECT_EQ(eval("'s'").toDebugString(), "\"s\"");
    EXPECT_EQ(eval("false").toDebugString(), "false");
    EXPECT_EQ(eval("null").toDebugString(), "<light user data>");
    EXPECT_EQ(eval("io.stdout").toDebugString(), "<user data>");
    EXPECT_EQ(eval("print").toDebugString(), "<C function>");

    LuaStackGuard guard(L());
    const char* code = "\nreturn function() end";
    // Lua's short form would show a chunk name like this as [string "..."], while the dump is
    // expected to give it unchanged.
    luaL_loadbuffer(L(), code, std::strlen(code), "script/f.lua");
    lua_call(L(), 0, 1);
    const LuaVar function(m_state.get(), -1);
    EXPECT_EQ(function.toDebugString(), "<Lua function> script/f.lua:2");
}

// toCppObject without an output finds a pointer in a bare light userdata or in __cpp, and returns
// it only while the interpreter lists it as live.
TEST_F(LuaVarTest, NativeObjectsComeFromCppFieldsAndPointers)
{
    struct Thing : Interface
    {
    } thing, other;
    // What the engine hands to scripts (LuaObject does this for its table).
    m_state->addLiveObject(&thing);
    LuaVar table = m_state->newTable();
    EXPECT_EQ(table.toCppObject(), nullptr);
    table["__cpp"].assignPointer(&thing);
    EXPECT_EQ(table.toCppObject(), &thing);
    EXPECT_TRUE(table.getCpp().isLightUserdata());
    // The field is still there but no longer holds a pointer, so the conversion gives null even
    // though thing is still listed as live.
    table["__cpp"] = "<deleted>";
    EXPECT_EQ(table.toCppObject(), nullptr);

    // __cpp is read with ordinary indexing, so a class can supply it.
    LuaVar object = m_state->newTable();
    LuaVar metatable = m_state->newTable();
    metatable["__index"] = table;
    table["__cpp"].assignPointer(&thing);
    object.setMetatable(metatable);
    EXPECT_EQ(object.toCppObject(), &thing);
    EXPECT_TRUE(object.getCpp().isNil()); // raw

    LuaStackGuard guard(L());
    lua_pushlightuserdata(L(), &thing);
    EXPECT_EQ(LuaVar(m_state.get(), -1).toCppObject(), &thing);
    EXPECT_EQ(eval("5").toCppObject(), nullptr);

    // Only live objects convert: not a pointer the engine never handed out or took back, nor
    // any full userdata, whatever it holds.
    table["__cpp"].assignPointer(&other);
    EXPECT_EQ(table.toCppObject(), nullptr);
    lua_pushlightuserdata(L(), &other);
    EXPECT_EQ(LuaVar(m_state.get(), -1).toCppObject(), nullptr);
    *static_cast<Interface**>(lua_newuserdata(L(), sizeof(Interface*))) = &thing;
    EXPECT_EQ(LuaVar(m_state.get(), -1).toCppObject(), nullptr);
    // The pointer value stays the same and converted before, so the list has to be consulted on
    // each call and no earlier answer kept.
    m_state->removeLiveObject(&thing);
    lua_pushlightuserdata(L(), &thing);
    EXPECT_EQ(LuaVar(m_state.get(), -1).toCppObject(), nullptr);
}

// The overload with an output reports a pointer whether it is listed as live or not, so the
// address of a local int will do. The plain overload still refuses it.
TEST_F(LuaVarTest, CarriedPointersNeedNotBeLiveObjects)
{
    int cell = 0;
    LuaVar table = m_state->newTable();
    table["__cpp"].assignPointer(&cell);
    LuaStackGuard guard(L());
    lua_pushlightuserdata(L(), &cell);
    const LuaVar bare(m_state.get(), -1);
    const LuaVar* carriers[] = {&table, &bare};
    for (const LuaVar* value : carriers) {
        void* pointer = nullptr;
        EXPECT_TRUE(value->toCppObject(pointer));
        EXPECT_EQ(pointer, &cell);
        EXPECT_EQ(value->toCppObject(), nullptr);
    }
    // A destroyed object's marker, plain tables, other values and full userdata carry none.
    table["__cpp"] = "<deleted>";
    *static_cast<int**>(lua_newuserdata(L(), sizeof(int*))) = &cell;
    const LuaVar full(m_state.get(), -1);
    for (const LuaVar& value : {table, eval("{ x = 1 }"), eval("5"), eval("nil"), full}) {
        // Starts out non-null, so the check after the call shows that a failed lookup clears the
        // output.
        void* pointer = &cell;
        EXPECT_FALSE(value.toCppObject(pointer)) << value.toDebugString();
        EXPECT_EQ(pointer, nullptr);
    }
}

int withUpvalue(lua_State*)
{
    return 0;
}

// The result is the address behind the first upvalue: the stored pointer for a light userdata, the
// start of the block for a full one. print and a script function give null.
TEST_F(LuaVarTest, CFunctionDataIsTheFirstUpvalue)
{
    LuaStackGuard guard(L());
    int marker = 0;
    lua_pushlightuserdata(L(), &marker);
    lua_pushcclosure(L(), withUpvalue, 1);
    EXPECT_EQ(LuaVar(m_state.get(), -1).getCFunctionData(), &marker);
    void* block = lua_newuserdata(L(), 16);
    lua_pushcclosure(L(), withUpvalue, 1);
    EXPECT_EQ(LuaVar(m_state.get(), -1).getCFunctionData(), block);
    EXPECT_EQ(eval("print").getCFunctionData(), nullptr);
    EXPECT_EQ(eval("function() end").getCFunctionData(), nullptr);
}

TEST_F(LuaVarTest, RawAccessBypassesMetamethods)
{
    // These functions run only for keys that class does not hold itself, and they store nothing in
    // it. Each run adds a line to log, so an empty log proves raw access.
    run("log = {}\n"
        "class = setmetatable({}, {__index = function(t, k) log[#log + 1] = 'get ' .. k end,\n"
        "                          __newindex = function(t, k) log[#log + 1] = 'set ' .. k end})");
    LuaVar classTable = eval("class");
    LuaVar getters = classTable.getGetters();
    LuaVar setters = classTable.getSetters();
    EXPECT_TRUE(getters.isTable());
    EXPECT_TRUE(setters.isTable());
    EXPECT_TRUE(classTable.getGetters() == getters); // made once
    // Still 0 although getGetters and getSetters looked for absent fields and then created them,
    // so both steps bypass the metamethods.
    EXPECT_EQ(eval("#log").toNumber(), 0);

    classTable.rawSet("plain", LuaVar("v", m_state.get()));
    EXPECT_TRUE(classTable.rawGet("plain") == "v");
    EXPECT_TRUE(classTable.rawGet("absent").isNil());
    EXPECT_EQ(eval("#log").toNumber(), 0);

    // Ordinary indexing runs them.
    EXPECT_TRUE(classTable["other"].isNil());
    classTable["other"] = 1;
    EXPECT_TRUE(eval("log[1]") == "get other");
    EXPECT_TRUE(eval("log[2]") == "set other");
}

TEST_F(LuaVarTest, MetatablesAndAppending)
{
    LuaVar table = m_state->newTable();
    // Where there is no metatable the result has no state at all, unlike a nil read from a table.
    EXPECT_EQ(table.getMetatable().getState(), nullptr);
    LuaVar metatable = eval("{__index = {inherited = 1}}");
    table.setMetatable(metatable);
    EXPECT_TRUE(table.getMetatable() == metatable);
    EXPECT_EQ(table["inherited"].toInt(), 1);
    // A nil handle takes the metatable away, and the inherited field goes with it.
    table.setMetatable(LuaVar(m_state.get()));
    EXPECT_TRUE(table["inherited"].isNil());

    // Numbers share one metatable; a handle never sets it.
    LuaVar number = eval("5");
    number.setMetatable(metatable);
    EXPECT_TRUE(eval("getmetatable(1)").isNil());

    // Appending to nil makes the table first, as writing by index does, and each item goes in
    // after the last one.
    LuaVar list(m_state.get());
    list.pushBack(utf8string("a"));
    list.pushBack(LuaVar::fromInt(m_state.get(), 2));
    list.pushBack(utf8string("c"));
    EXPECT_EQ(list.length(), 3);
    EXPECT_EQ(list.getAt(2).toNumber(), 2);
    EXPECT_EQ(list.getAt(3).toString(), "c");
}

TEST_F(LuaVarTest, GlobalsAndStates)
{
    const LuaVar value = eval("1");
    EXPECT_TRUE(value.getGlobals() == m_state->getGlobals());
    EXPECT_EQ(value.luaStateOf(), L());
    EXPECT_EQ(LuaVar().luaStateOf(), nullptr);

    // Handles of another interpreter are not mixed in.
    LuaState other;
    LuaVar foreign("x", &other);
    LuaVar table = m_state->newTable();
    // A reference means something only in the registry it came from, so the string is not carried
    // over and the field stays nil.
    table["f"] = foreign;
    EXPECT_TRUE(table["f"].isNil());
    // The texts are the same, but values of different interpreters never compare equal.
    EXPECT_FALSE(foreign == LuaVar("x", m_state.get()));
    foreign = value; // moves over to this state
    EXPECT_EQ(foreign.getState(), m_state.get());
    EXPECT_EQ(foreign.toNumber(), 1);
}

} // namespace
} // namespace Ovra
