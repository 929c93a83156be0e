// The class library's instance lookups: replaced methods are seen at once, properties of Lua
// classes and properties added later reach every class below, and an object's own table finds
// its object.
#include "lua/ClassAccess.h"

#include "core/DebugLog.h"
#include "core/SmartPtr.h"
#include "lua/LuaState.h"
#include "lua/LuaWrapper.h"
#include "testing/ClassBridgeTesting.h"

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

using namespace Ovra;
using namespace Ovra::Testing;

namespace {

class ClassAccessTest : public ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        TestNode::registerLuaClass(m_state.get());
        m_node = SmartPtr<TestNode>(new TestNode);
        m_other = SmartPtr<TestNode>(new TestNode);
        m_state->getGlobal("node") = m_node->getLuaObject();
        m_state->getGlobal("other") = m_other->getLuaObject();
        run("TestNode, TestBase = getClass('TestNode'), getClass('TestBase')");
    }
    void TearDown() override
    {
        run("node, other, TestNode, TestBase = nil");
        m_node.reset();
        m_other.reset();
        ClassBridgeFixture::TearDown();
    }

    std::string text(const char* expression) { return eval(expression).convertToString().bytes(); }

    // A script change, then what an expression must read after it.
    struct Step
    {
        const char* change; // run after the checks of the step before
        const char* expression;
        const char* expected;
    };
    template <size_t N> void runSteps(const Step (&steps)[N])
    {
        for (const Step& step : steps) {
            run(step.change);
            EXPECT_EQ(text(step.expression), step.expected) << "after: " << step.change;
        }
    }

    SmartPtr<TestNode> m_node;
    SmartPtr<TestNode> m_other;
};

// A class whose TestNode part does not start where the object does, so a cast to it moves
// the pointer.
struct Padding
{
    virtual ~Padding() = default;
    char bytes[40] = {};
};
struct OffsetNode : Padding, TestNode
{};

} // namespace

TEST_F(ClassAccessTest, ReplacedMethodsAreSeenAtOnceEvenAfterTheyWereCalled)
{
    const Step steps[] = {
        {"", "node:add(3, 4) .. ' ' .. other:add(3, 4)", "7 7"},
        // On the class that binds it: every object sees the replacement.
        {"TestNode.add = function(self, a, b) return a * b end", "node:add(3, 4) .. ' ' .. other:add(3, 4)",
         "12 12"},
        // On an instance: only that object does, until it lets go of it.
        {"node.add = function() return 'own' end", "node:add(3, 4) .. ' ' .. other:add(3, 4)", "own 12"},
        {"node.add = nil", "node:add(3, 4)", "12"},
        // An inherited method, replaced on the parent, then overridden and given back below.
        {"", "node:baseValue()", "7"},
        {"TestBase.baseValue = function() return 8 end", "node:baseValue()", "8"},
        {"TestNode.baseValue = function() return 9 end", "node:baseValue() .. ' ' .. other:baseValue()",
         "9 9"},
        {"TestNode.baseValue = nil", "node:baseValue()", "8"},
        // A Lua class below the native one sees its parent's replacement too.
        {"createClass('Helper', 'TestNode') setmetatable(other, getClass('Helper'))", "other:add(2, 5)",
         "10"},
        {"TestNode.add = function(self, a, b) return a - b end", "other:add(2, 5)", "-3"},
    };
    runSteps(steps);
}

TEST_F(ClassAccessTest, LuaClassesKeepTheirGettersAndSetters)
{
    run("local C = createClass('Scaled', 'TestNode')\n"
        "C.__getters.double = function(self) return self.x * 2 end\n"
        "C.__setters.double = function(self, v) self.x = v / 2 end\n"
        "C.__getters.name = function(self) return 'scaled' end\n"
        "function C:describe() return self.name .. ' ' .. self.double end");
    m_node->setLuaClass("Scaled");
    run("node.double = 10");
    EXPECT_EQ(m_node->x, 5);
    EXPECT_EQ(text("node.double"), "10");
    // The Lua getter takes the place of the native one for its class only.
    m_node->name = "native";
    m_other->name = "native";
    EXPECT_EQ(text("node:describe()"), "scaled 10");
    EXPECT_EQ(text("other.name"), "native");
    run("node.x = 2 node.extra = 'kept'");
    EXPECT_EQ(m_node->x, 2);
    EXPECT_TRUE(eval("rawget(node, 'double') == nil and rawget(node, 'extra') == 'kept'").toBool());
}

TEST_F(ClassAccessTest, PropertiesAddedLaterReachEveryClassBelow)
{
    // Lua objects of Lua classes only: the library needs no native object.
    run("createClass('Top') createClass('Mid', 'Top') createClass('Leaf', 'Mid')\n"
        "leaf = setmetatable({}, getClass('Leaf'))\n"
        "getClass('Top').answer = 'method'\n"
        "first = leaf.answer\n"
        "getClass('Top').__getters.answer = function(self) return 'getter' end\n"
        "getClass('Mid').__setters.answer = function(self, v) rawset(self, 'seen', v) end\n"
        "leaf.answer = 5");
    EXPECT_EQ(text("first"), "method");
    EXPECT_EQ(text("leaf.answer"), "getter");
    EXPECT_TRUE(eval("leaf.seen == 5 and rawget(leaf, 'answer') == nil").toBool());
    // A getter taken away leaves the class entry of that name.
    run("getClass('Top').__getters.answer = nil");
    EXPECT_EQ(text("leaf.answer"), "method");
    // Linking a class anew changes what the classes below it inherit.
    run("createClass('Side') getClass('Side').__getters.side = function() return 'side' end\n"
        "setupMetatable('Mid', 'Side')");
    EXPECT_EQ(text("leaf.side"), "side");
    EXPECT_EQ(text("tostring(leaf.answer)"), "nil");
    // Properties added after it follow the new chain, not the old one.
    run("getClass('Side').__getters.later = function() return 'later' end\n"
        "getClass('Top').__getters.gone = function() return 'gone' end");
    EXPECT_EQ(text("leaf.later"), "later");
    EXPECT_EQ(text("tostring(leaf.gone)"), "nil");
    run("leaf, first = nil");
}

TEST_F(ClassAccessTest, ReplacedGettersAndSettersAreSeenAtOnceEvenAfterTheyWereUsed)
{
    run("Sub = createClass('Sub', 'TestNode') setmetatable(other, Sub)\n"
        "function write(o, v) o.x = v return tostring(o.x) .. ' ' .. tostring(rawget(o, 'seen')) end");
    const Step steps[] = {
        {"", "write(node, 3) .. ' ' .. write(other, 4)", "3 nil 4 nil"},
        // Replaced where the native one was bound: both classes use the replacement.
        {"TestNode.__setters.x = function(self, v) rawset(self, 'seen', v) end",
         "write(node, 5) .. ' ' .. write(other, 6)", "3 5 4 6"},
        // Overridden below, then given back: the nearer one first, then the parent's again.
        {"Sub.__setters.x = function(self, v) rawset(self, 'seen', -v) end", "write(other, 7)", "4 -7"},
        {"Sub.__setters.x = nil", "write(other, 8)", "4 8"},
        // Getters alike, and a getter taken away leaves nothing to read.
        {"TestNode.__getters.x = function() return 'got' end", "node.x .. ' ' .. other.x", "got got"},
        {"Sub.__getters.x = function() return 'sub' end", "node.x .. ' ' .. other.x", "got sub"},
        {"TestNode.__getters.x = nil Sub.__getters.x = nil", "tostring(node.x) .. ' ' .. tostring(other.x)",
         "nil nil"},
    };
    runSteps(steps);
    EXPECT_EQ(m_node->x, 3);
    EXPECT_EQ(m_other->x, 4);
    run("Sub, write = nil");
}

TEST_F(ClassAccessTest, NativeSettersRaiseTheirErrorsAndNamedOnesAreCalledAsUsual)
{
    LuaVar cls = getLuaClass("TestNode", m_state.get());
    bindSetter(cls, "boom", nullptr, [](TestNode*, int) { throw std::runtime_error("no boom here"); });
    // A declared parameter name makes the setter take the general call path.
    const LuaVar named =
        bindSetter(cls, "named", nullptr, [](TestNode* node, float v) { node->setX(v * 2); });
    wrapperOf(named)->addParam("self");
    run("ok, message = pcall(function() node.boom = 1 end)");
    EXPECT_FALSE(eval("ok").toBool());
    EXPECT_NE(text("message").find("no boom here"), std::string::npos) << text("message");
    run("node.x = 2 node.named = 5");
    EXPECT_EQ(m_node->x, 10);
    EXPECT_EQ(m_node->order, (std::vector<std::string>{"x=2", "x=10"}));
    run("ok, message = nil");
}

// Lua 5.1 puts the key of every write into the table before "__newindex" runs; an object's
// table must have room for those keys, or each write would rehash it.
TEST_F(ClassAccessTest, WritingPropertiesEveryFrameAllocatesNothing)
{
    run("nodes = {}\n"
        "function frame(v) for _, o in ipairs(nodes) do o.x = v o.name = 'n' end end");
    std::vector<SmartPtr<TestNode>> nodes;
    for (int i = 0; i < 50; ++i) {
        nodes.push_back(SmartPtr<TestNode>(new TestNode));
        m_state->getGlobal("nodes")[i + 1] = nodes.back()->getLuaObject();
    }
    run("frame(1) frames = function() for v = 2, 20 do frame(v) end end");
    lua_State* L = m_state->interpreter();
    // Once without counting: LuaJIT compiles the loops the first time they run hot.
    lua_getglobal(L, "frames");
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
    lua_getglobal(L, "frames");
    const uint64_t before = m_state->allocations();
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
    EXPECT_EQ(m_state->allocations() - before, 0u);
    EXPECT_EQ(nodes.back()->x, 20);
    run("nodes, frame, frames = nil");
}

TEST_F(ClassAccessTest, APropertyWithoutGetterReadsTheClassEntry)
{
    run("TestNode.__setters.label = function(self, v) labelled = v end\n"
        "TestNode.label = 'entry'\n"
        "node.label = 3");
    EXPECT_EQ(text("node.label"), "entry");
    EXPECT_EQ(text("labelled"), "3");
    EXPECT_TRUE(eval("rawget(node, 'label') == nil").toBool());
    // A getter and a method of one name: the property wins.
    run("TestNode.x = function() return 'method' end");
    m_node->x = 6;
    EXPECT_EQ(text("node.x"), "6");
    run("labelled = nil");
}

TEST_F(ClassAccessTest, AnObjectsOwnTableFindsItsObjectWhateverItsCppFieldHolds)
{
    m_node->x = 3;
    m_other->x = 4;
    run("saved = rawget(other, '__cpp') rawset(node, '__cpp', saved)");
    EXPECT_EQ(text("node:getX()"), "3");
    run("rawset(node, '__cpp', nil)");
    EXPECT_EQ(text("node:getX()"), "3");
    // No other table names it through a copy of "__cpp": that value is the same after the
    // object dies and another one takes its address.
    testing::internal::CaptureStdout();
    EXPECT_EQ(text("TestNode.getX({__cpp = saved})"), "");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(text("other:getX()"), "4");
    run("saved = nil");
}

TEST_F(ClassAccessTest, ObjectsOfDerivedClassesCastRightWhicheverCameBefore)
{
    SmartPtr<OffsetNode> offset(new OffsetNode);
    offset->x = 11;
    m_node->x = 22;
    m_state->getGlobal("offset") = offset->getLuaObject();
    SmartPtr<TestBase> base(new TestBase);
    m_state->getGlobal("base") = base->getLuaObject();
    // The same members alternately on objects of three classes: a cast remembered for one
    // class must not serve another.
    int refused = 0;
    setDebugLogSink([&](const utf8string&) { ++refused; });
    testing::internal::CaptureStdout(); // the reports' tracebacks
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(text("offset:getX() .. ' ' .. node:getX() .. ' ' .. offset:getX()"), "11 22 11");
        EXPECT_EQ(text("base:baseValue() + offset:baseValue() + node:baseValue()"), "21");
        EXPECT_EQ(text("tostring(TestNode.getX(base))"), "nil");
        EXPECT_EQ(text("offset:getX()"), "11");
    }
    testing::internal::GetCapturedStdout();
    setDebugLogSink(nullptr);
    EXPECT_EQ(refused, 3);
    run("offset = nil base = nil");
}

// Called as plain functions, the lookups read self, the key and the value where they lie,
// whatever else follows or is missing.
TEST_F(ClassAccessTest, LookupsCalledDirectlyReadTheirOwnArguments)
{
    m_node->x = 5;
    EXPECT_EQ(text("getmetatable(node).__index(node, 'x', 'surplus', 9)"), "5");
    run("getmetatable(node).__newindex(node, 'x', 7, 'surplus')");
    EXPECT_EQ(m_node->x, 7);
    EXPECT_EQ(text("getmetatable(node).__index(node, 'add', 'surplus')(node, 1, 2)"), "3");
    run("getmetatable(node).__newindex(node, 'x')");
    EXPECT_EQ(m_node->x, 0) << "a missing value is nil, which the setter reads as 0";
}

TEST_F(ClassAccessTest, LookupsCalledWithJunkFailInsteadOfCrashing)
{
    // Each runs protected, with the class linked afresh (new lookups) before it.
    const char* const scripts[] = {
        "return C.__index()",
        "return C.__index(5, 'add')",
        "C.__newindex(5, 'k', 'v')",
        "C.__newindex()",
        "instanceAccess.propertyAdded(5, 'k', 1)",
        "instanceAccess.link(5)",
        // The tables behind the lookups are out of reach.
        "debug.setupvalue(C.__index, 1, 5) debug.setupvalue(instanceAccess.link, 1, 5) return o.x",
        ("debug.setfenv(C.__index, {}) debug.setfenv(instanceAccess.propertyAdded, {}) "
         "C.__getters.late = print return o.late"),
    };
    for (const char* script : scripts) {
        run("C = createClass('Probed', 'TestNode') o = setmetatable({}, C)");
        run((std::string("ok = pcall(function() ") + script + " end)").c_str());
        run("C, o, ok = nil");
    }
    m_node->x = 5;
    EXPECT_EQ(text("node.x + node:add(1, 2)"), "8");
    run("C = createClass('Probed', 'TestNode') C.__getters.late = function() return 'late' end "
        "o = setmetatable({}, C)");
    EXPECT_EQ(text("o.late"), "late");
    run("C, o = nil");
}

// Under LuaJIT a number written to a setter of one number goes from compiled code straight into
// objects of the classes that setter allows; scripts see what the usual path gives them. The
// loops run long enough to be compiled; under plain Lua they check the usual path.
class DirectWriteTest : public ClassAccessTest
{
protected:
    void SetUp() override
    {
        ClassAccessTest::SetUp();
        allow("x", typeid(TestNode));
    }
    void allow(const char* property, const std::type_info& type)
    {
        LuaVar cls = eval("TestNode");
        allowDirectWrites(cls, property, type);
        const LuaWrapperBase* setter = wrapperOf(eval((std::string("TestNode.__setters.") + property).c_str()));
        ASSERT_NE(setter, nullptr) << property;
        EXPECT_TRUE(setter->allowsNumberWrites(type));
    }
    void hot(const std::string& body) { run(("for i = 1, 300 do " + body + " end").c_str()); }
};

TEST_F(DirectWriteTest, NumbersLandWhereTheUsualPathPutsThemAndScriptSettersStillWin)
{
    hot("node.x = i + 0.25");
    EXPECT_EQ(m_node->x, 300.25f);
    EXPECT_EQ(m_node->order.size(), 300u);
    hot("node.x = '7'");
    EXPECT_EQ(m_node->x, 7);
    // A setter replaced in place (no new key) wins at once over compiled writes.
    run("TestNode.__setters.x = function(self, v) rawset(self, 'seen', v) end");
    hot("node.x = i");
    EXPECT_EQ(m_node->x, 7);
    EXPECT_EQ(text("rawget(node, 'seen')"), "300");
    run("TestNode.__setters.x = TestNode.setX rawset(node, 'seen', nil)");
    hot("node.x = i * 2");
    EXPECT_EQ(m_node->x, 600);
    // A Lua class's own setter, for an object of that class.
    run("Sub = createClass('DirectSub', 'TestNode') "
        "Sub.__setters.x = function(self, v) rawset(self, 'sub', v) end "
        "setmetatable(other, Sub)");
    hot("other.x = i node.x = i");
    EXPECT_EQ(m_other->x, 0);
    EXPECT_EQ(text("rawget(other, 'sub')"), "300");
    EXPECT_EQ(m_node->x, 300);
    run("setmetatable(other, TestNode) Sub = nil");
    // A class whose setter object lies apart from the object's start, allowed too.
    SmartPtr<OffsetNode> offset(new OffsetNode);
    allow("x", typeid(OffsetNode));
    m_state->getGlobal("offset") = offset->getLuaObject();
    hot("offset.x = i node.x = -i");
    EXPECT_EQ(offset->x, 300);
    EXPECT_EQ(m_node->x, -300);
    run("offset = nil");
}

TEST_F(DirectWriteTest, ADestroyedObjectsTableWritesIntoNoOtherObject)
{
    auto* doomed = new TestNode;
    m_state->getGlobal("dead") = doomed->getLuaObject();
    hot("dead.x = i");
    EXPECT_EQ(doomed->x, 300);
    SmartPtr<TestNode>{doomed}.reset();
    // Objects made after it may take its address; none of them hears of the writes.
    std::vector<SmartPtr<TestNode>> later;
    for (int i = 0; i < 8; ++i)
        later.push_back(SmartPtr<TestNode>(new TestNode));
    setDebugLogSink([](const utf8string&) {});
    testing::internal::CaptureStdout();
    hot("dead.x = i");
    testing::internal::GetCapturedStdout();
    setDebugLogSink(nullptr);
    for (const auto& node : later)
        EXPECT_EQ(node->x, 0);
    run("dead = nil");
}

TEST_F(DirectWriteTest, ATargetThatThrowsRaisesItsTextAsTheUsualPathDoes)
{
    LuaVar cls = eval("TestNode");
    bindSetter(cls, "risky", nullptr, [](TestNode* node, float v) {
        if (v < 0)
            throw std::runtime_error("negative");
        node->setX(v);
    });
    allow("risky", typeid(TestNode));
    run("ok, message = pcall(function() for i = 1, 300 do node.risky = 299 - i end end)");
    EXPECT_FALSE(eval("ok").toBool());
    EXPECT_EQ(text("message"), "negative");
    EXPECT_EQ(m_node->x, 0);
    run("ok, message = nil");
}

TEST_F(DirectWriteTest, ScriptsReachNeitherTheFfiNorTheLookupsUpvalues)
{
    EXPECT_FALSE(eval("pcall(require, 'ffi')").toBool());
    EXPECT_TRUE(eval("package.loaded.ffi == nil").toBool());
    run("found = false for k, v in pairs(debug.getregistry()) do "
        "if type(v) == 'table' and rawget(v, 'cast') and rawget(v, 'cdef') then found = true end end");
    EXPECT_FALSE(eval("found").toBool()) << "the FFI lies in the registry";
    run("found = nil");
    EXPECT_TRUE(eval("debug.getupvalue(getmetatable(node).__newindex, 1) == nil").toBool());
    // Plain Lua refuses a native function's environment; LuaJIT's lookup reads no global.
    run("debug.setupvalue(getmetatable(node).__newindex, 1, 5) pcall(setfenv, getmetatable(node).__newindex, {})");
    hot("node.x = i");
    EXPECT_EQ(m_node->x, 300);
}

// A script may empty the registry it can read; compiled writes and the state's close still hold.
TEST_F(DirectWriteTest, AScriptThatClearsTheRegistryBreaksNoWrite)
{
    run("local r = debug.getregistry() for k in pairs(r) do "
        "if type(k) == 'string' and k:find('^Ovra') then r[k] = nil end end "
        "collectgarbage() collectgarbage()");
    hot("node.x = i");
    EXPECT_EQ(m_node->x, 300);
    run("collectgarbage() collectgarbage()");
    hot("node.x = i + 1");
    EXPECT_EQ(m_node->x, 301);
}

// A class's direct writes are looked up on the first write through it, not as classes and
// properties are registered (hundreds at start-up), and looked up again once a nearer setter or
// a new property changes what a written key reaches.
TEST_F(DirectWriteTest, SettersAreFoundOnTheFirstWriteAndAgainWhenTheClassChanges)
{
    if (m_state->directWrites()) {
        const LuaWrapperBase* setter = wrapperOf(eval("TestNode.__setters.x"));
        EXPECT_EQ(setter->directWriteId(), 0);
        run("node.x = 4");
        EXPECT_GT(setter->directWriteId(), 0);
        EXPECT_EQ(m_node->x, 4);
    }
    run("Sub = createClass('LateSub', 'TestNode') setmetatable(other, Sub)");
    hot("other.x = i other.late = i");
    EXPECT_EQ(m_other->x, 300);
    EXPECT_EQ(text("rawget(other, 'late')"), "300");
    run("rawset(other, 'late', nil) "
        "Sub.__setters.x = function(self, v) rawset(self, 'sub', v) end "
        "TestNode.__setters.late = TestNode.setX");
    hot("other.x = i + 1 other.late = -i");
    EXPECT_EQ(text("rawget(other, 'sub')"), "301");
    EXPECT_EQ(m_other->x, -300);
    EXPECT_EQ(text("rawget(other, 'late') == nil"), "true");
    run("setmetatable(other, TestNode) Sub = nil");
}

// The numbers compiled code passes are checked: none that names no live object of an allowed
// class, no setter or no state writes anything.
TEST_F(DirectWriteTest, NumbersThatNameNothingWriteNothing)
{
    ClassAccess::DirectWrites* writes = m_state->directWrites();
    if (!writes)
        GTEST_SKIP() << "no direct writes without LuaJIT";
    const int place = writes->place();
    run("node.x = 0"); // a setter gets its number on its first write
    const int id = wrapperOf(eval("TestNode.__setters.x"))->directWriteId();
    ASSERT_GT(place, 0);
    ASSERT_GT(id, 0);
    lua_State* L = m_state->interpreter();
    auto addressOf = [&](const char* expression) {
        eval(expression).push();
        const double address = static_cast<double>(reinterpret_cast<std::uintptr_t>(lua_topointer(L, -1)));
        lua_pop(L, 1);
        return address;
    };
    const double node = addressOf("node");
    run("plain = {}");
    struct Case
    {
        int place;
        double table;
        int id;
    };
    const Case cases[] = {
        {0, node, id},
        {-1, node, id},
        {64, node, id},
        {place, node, 0},
        {place, node, -3},
        {place, node, 1000000},
        {place, std::nan(""), id},
        {place, -node, id},
        {place, node + 8, id},
        {place, 1e300, id},
        {place, addressOf("plain"), id},
        {place, addressOf("TestNode"), id},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassAccess::DirectWrites::write(c.place, c.table, c.id, 5), LuaWrapperBase::WriteRefused)
            << c.place << " " << c.table << " " << c.id;
    EXPECT_EQ(m_node->x, 0);
    EXPECT_EQ(ClassAccess::DirectWrites::write(place, node, id, 5), LuaWrapperBase::WriteDone);
    EXPECT_EQ(m_node->x, 5);
    // An object of a class the setter does not allow, and a setter that is gone.
    SmartPtr<OffsetNode> offset(new OffsetNode);
    m_state->getGlobal("offset") = offset->getLuaObject();
    EXPECT_EQ(ClassAccess::DirectWrites::write(place, addressOf("offset"), id, 6),
              ClassAccess::DirectWrites::WriteNever);
    EXPECT_EQ(offset->x, 0);
    // Such an object stops trying, and its writes land the usual way.
    run("for i = 1, 300 do offset.x = i end");
    EXPECT_EQ(offset->x, 300);
    writes->forget(id);
    EXPECT_EQ(ClassAccess::DirectWrites::write(place, node, id, 7), LuaWrapperBase::WriteRefused);
    EXPECT_EQ(m_node->x, 5);
    run("plain, offset = nil");
}
