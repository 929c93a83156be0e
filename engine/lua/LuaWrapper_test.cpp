// Bound functions: the argument rules, conversions, results and the wrappers' lifetime.
#include "lua/LuaWrapper.h"

#include "core/DebugLog.h"
#include "lua/LuaInterpreter.h"
#include "core/SmartPtr.h"

#include "testing/ClassBridgeTesting.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

using namespace Ovra;
using namespace Ovra::Testing;

namespace {

// A script call and the number it answers.
struct NumberCase
{
    const char* call;
    double expected;
};

class LuaWrapperTest : public ClassBridgeFixture
{
protected:
    // A short text for a fetched value: the object's table reads "obj".
    std::string describe(const LuaVar& value)
    {
        if (value.isNil())
            return "nil";
        if (value == m_obj)
            return "obj";
        if (value.isNumber()) {
            char text[32];
            std::snprintf(text, sizeof text, "%g", value.toNumber());
            return text;
        }
        if (value.isString())
            return "'" + value.toString().bytes() + "'";
        if (value.isTable()) {
            std::string text = "{";
            for (int i = 1; i <= value.length(); ++i)
                text += (i > 1 ? "," : "") + describe(value.getAt(i));
            return text + "}";
        }
        return value.typeName().bytes();
    }

    // Binds a recorder of k parameters as the global f; its fetched values land in m_got.
    void bindRecorder(int k, const std::vector<std::pair<const char*, LuaVar>>& params = {})
    {
        LuaState* state = m_state.get();
        LuaWrapperBase* wrapper = nullptr;
        auto record = [this](std::initializer_list<LuaVar> values) {
            m_got.clear();
            for (const LuaVar& v : values)
                m_got += (m_got.empty() ? "" : " ") + describe(v);
        };
        switch (k) {
        case 1:
            wrapper = pushWrapper(state, std::function<void(LuaVar)>([=](LuaVar a) { record({a}); }));
            break;
        case 2:
            wrapper = pushWrapper(state, std::function<void(LuaVar, LuaVar)>([=](LuaVar a, LuaVar b) {
                                      record({a, b});
                                  }));
            break;
        case 3:
            wrapper = pushWrapper(
                state, std::function<void(LuaVar, LuaVar, LuaVar)>([=](LuaVar a, LuaVar b, LuaVar c) {
                    record({a, b, c});
                }));
            break;
        }
        lua_setglobal(L(), "f");
        for (const auto& [names, value] : params)
            wrapper->addParam(names, value);
    }

    void TearDown() override
    {
        m_obj = LuaVar();
        run("f = nil obj = nil");
        ClassBridgeFixture::TearDown();
    }

    LuaVar m_obj;
    std::string m_got;
};

} // namespace

TEST_F(LuaWrapperTest, ArgumentsAreFetchedByTheEngineRules)
{
    run("obj = {}");
    m_obj = eval("obj");
    struct Case
    {
        int arity;
        bool named; // parameters declared as "", "x", "y" with defaults nil, nil, 9
        const char* call;
        const char* expected;
    };
    const Case cases[] = {
        // Positional calls.
        {1, false, "f(5)", "5"},
        {2, false, "f(obj, 0.5)", "obj 0.5"},
        {3, false, "f(obj, 1, 2)", "obj 1 2"},
        {3, false, "f(obj, 1, 2, 3)", "obj 1 2"},
        // A table of named arguments after the object, or in place of all arguments.
        {3, true, "f(obj, {x = 1, y = 2})", "obj 1 2"},
        {3, true, "f(obj, {5, 6})", "obj 6 9"},
        {3, true, "f({x = 3})", "nil 3 9"},
        {3, false, "f({})", "{} nil nil"},
        {1, false, "f({7})", "{7}"},
        // Surplus arguments of a two-parameter method are packed into one table.
        {2, false, "f(obj, 1, 2, 3)", "obj {1,2,3}"},
        {2, false, "f(4, 1, 2, 3)", "4 1"},
        // A setter without declared names takes an empty table as the value itself.
        {2, false, "f(obj, {})", "obj {}"},
        {2, true, "f(obj, {x = 8})", "obj 8"},
        // Calls the rules fetch nothing from.
        {3, false, "f(obj, 1)", "nil nil nil"},
        {3, false, "f(1)", "nil nil nil"},
        {3, false, "f()", "nil nil nil"},
        // No arguments: the defaults, when every parameter is declared.
        {3, true, "f()", "nil nil 9"},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<const char*, LuaVar>> params;
        if (c.named) {
            params = {{"", LuaVar(m_state.get())},
                      {"x", LuaVar(m_state.get())},
                      {"y", LuaVar::fromInt(m_state.get(), 9)}};
            params.resize(static_cast<size_t>(c.arity));
        }
        bindRecorder(c.arity, params);
        m_got = "not called";
        run(c.call);
        EXPECT_EQ(m_got, c.expected) << c.call << " with " << c.arity << " parameters";
    }
}

TEST_F(LuaWrapperTest, AlternativeNamesAreTriedInOrder)
{
    bindRecorder(2, {{"", LuaVar(m_state.get())}, {"alpha|a", LuaVar(m_state.get())}});
    run("f({}, {a = 0.25})");
    EXPECT_EQ(m_got, "{} 0.25");
    run("f({}, {alpha = 1, a = 0.25})");
    EXPECT_EQ(m_got, "{} 1");
}

TEST_F(LuaWrapperTest, ParametersAndResultsConvertByType)
{
    LuaState* state = m_state.get();
    pushFunction(state, std::function<int(int, float, bool)>([](int i, float f, bool b) {
                     return b ? i * 10 + static_cast<int>(f * 2) : -1;
                 }));
    lua_setglobal(L(), "mix");
    pushFunction(state, std::function<utf8string(utf8string)>([](utf8string s) { return s + "!"; }));
    lua_setglobal(L(), "shout");
    pushFunction(state, std::function<utf8string()>([] { return utf8string("ab\0cd", 5); }));
    lua_setglobal(L(), "zero");
    pushFunction(state, std::function<float(PointF)>([](PointF p) { return p.x * 100 + p.y; }));
    lua_setglobal(L(), "point");

    EXPECT_EQ(eval("mix(3.9, 1.5, true)").toNumber(), 33); // truncated toward zero
    EXPECT_EQ(eval("mix(-3.9, 0, 1)").toNumber(), -30);
    EXPECT_EQ(eval("mix('12', '0.5', nil)").toNumber(), -1);
    EXPECT_EQ(eval("mix('12abc', 0, true)").toNumber(), 0);
    EXPECT_EQ(eval("shout(5)").toString(), "5!");
    EXPECT_EQ(eval("shout({})").toString(), "!");
    EXPECT_EQ(eval("#zero()").toNumber(), 2); // cut at the zero byte
    EXPECT_EQ(eval("point({x = 1, y = 2})").toNumber(), 102);
    EXPECT_EQ(eval("point({3, 4})").toNumber(), 304);
    run("mix = nil shout = nil zero = nil point = nil");
}

TEST_F(LuaWrapperTest, NumbersWithDeclaredNamesFollowTheSameRules)
{
    // The bound call's quick path for numbers must not bypass the named-argument rules.
    LuaState* state = m_state.get();
    auto* three = pushFunction(
        state, std::function<int(int, int, int)>([](int a, int b, int c) { return a * 100 + b * 10 + c; }));
    lua_setglobal(L(), "three");
    three->addParam("a");
    three->addParam("x");
    three->addParam("y", LuaVar::fromInt(state, 9));
    auto* two = pushFunction(state, std::function<int(int, int)>([](int a, int b) { return a * 10 + b; }));
    lua_setglobal(L(), "two");
    two->addParam("a");
    two->addParam("x");
    const NumberCase cases[] = {
        {"three(1, 2, 3)", 123},    {"three(1, {x = 2})", 129},    {"three({a = 4, x = 5})", 459},
        {"three(1, 2, 3, 4)", 123}, {"three(1, {x = 2}, 3)", 103}, {"two(1, 2)", 12},
        {"two(1, {x = 7})", 17},    {"two({a = 3, x = 4})", 34},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eval(c.call).toNumber(), c.expected) << c.call;
    run("three = nil two = nil");
}

namespace {
int twice(TestNode* node, int value)
{
    return node ? value * 2 + static_cast<int>(node->x) : -1;
}
} // namespace

TEST_F(LuaWrapperTest, EveryKindOfTargetIsBoundAndCalled)
{
    TestNode::registerLuaClass(m_state.get());
    LuaVar cls = getLuaClass("TestNode", m_state.get());
    int offset = 1; // a captured value, not a constant the lambda could read without capturing
    bindMethod(cls, "viaConstMember", &TestNode::getId);
    bindMethod(cls, "viaFunction", &twice);
    bindMethod(cls, "viaLambda", [offset](TestNode* node, int value) { return node ? value + offset : -1; });
    bindMethod(cls, "viaMutableLambda", [calls = 0](TestNode*) mutable { return ++calls; });
    bindMethod(cls, "viaStdFunction",
               std::function<int(TestNode*, int)>([](TestNode*, int value) { return -value; }));
    SmartPtr<TestNode> node(new TestNode);
    node->x = 100;
    m_state->getGlobal("node") = node->getLuaObject();
    const NumberCase cases[] = {
        {"node:add(2, 3)", 5},          {"node:viaConstMember()", 42},    {"node:viaFunction(4)", 108},
        {"node:viaLambda(4)", 5},       {"node:viaMutableLambda()", 1},   {"node:viaMutableLambda()", 2},
        {"node:viaStdFunction(4)", -4}, {"node.viaFunction(nil, 4)", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eval(c.call).toNumber(), c.expected) << c.call;
    run("node = nil");
}

TEST_F(LuaWrapperTest, MethodsNeedTheirObject)
{
    TestNode::registerLuaClass(m_state.get());
    SmartPtr<TestNode> node(new TestNode);
    LuaVar table = node->getLuaObject();
    lua_pushvalue(L(), LUA_GLOBALSINDEX);
    LuaVar globals(m_state.get());
    globals.popFromStack();
    globals["node"] = table;

    EXPECT_EQ(eval("node:add(2, 3)").toNumber(), 5);
    EXPECT_TRUE(eval("node.add(nil, 2, 3)").isNil()); // no object: nothing runs, nil
    EXPECT_TRUE(eval("node.getX(5)").isNil());        // a number is no object
    EXPECT_TRUE(eval("node.getX({})").isNil());       // a table without __cpp neither
    run("node.setX(5)");
    EXPECT_EQ(node->x, 0);
    run("node = nil");
}

TEST_F(LuaWrapperTest, LuaOwnsTheWrapper)
{
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    pushFunction(m_state.get(), std::function<void()>([token] {}));
    token.reset();
    lua_setglobal(L(), "g");
    EXPECT_FALSE(watch.expired());
    run("g = nil");
    lua_gc(L(), LUA_GCCOLLECT, 0);
    EXPECT_TRUE(watch.expired());

    // An empty function object pushes nil.
    pushFunction(m_state.get(), std::function<void()>());
    EXPECT_TRUE(lua_isnil(L(), -1));
    lua_pop(L(), 1);
}

TEST_F(LuaWrapperTest, NativeExceptionsBecomeLuaErrors)
{
    pushFunction(m_state.get(), std::function<void()>([] { throw std::runtime_error("broken"); }));
    lua_setglobal(L(), "boom");
    EXPECT_EQ(eval("select(2, pcall(boom))").toString(), "broken");
    run("boom = nil");
}

// LuaJIT raises a Lua error by unwinding the native stack. One raised inside a bound function
// (as an unprotected call back into a failing script would) passes the wrapper's handling of
// native exceptions untouched, reaches its protected call with its own value, and the native
// objects on the way (the fetched argument, a copy held in the body) are destroyed. Plain Lua
// jumps past native frames instead, which is why bound code never lets one through there.
TEST_F(LuaWrapperTest, LuaErrorsRaisedInsideBoundFunctionsReachTheirProtectedCall)
{
    if (!LuaInterpreter::isLuaJit())
        GTEST_SKIP() << "plain Lua jumps past native frames";
    auto alive = std::make_shared<int>(0);
    lua_State* L = this->L();
    pushFunction(m_state.get(), std::function<void(LuaVar)>([alive, L](LuaVar) {
                     std::shared_ptr<int> held = alive;
                     lua_pushliteral(L, "raised by a script");
                     lua_error(L);
                 }));
    lua_setglobal(L, "raise");
    EXPECT_EQ(eval("select(2, pcall(raise, {}))").toString(), "raised by a script");
    EXPECT_EQ(alive.use_count(), 2); // ours and the bound function's
    // The wrapper is not left counted as running: collected, it is destroyed at once.
    run("raise = nil collectgarbage()");
    EXPECT_EQ(alive.use_count(), 1);
}

namespace {

// Scripts handing bound functions values that are not the objects they stand for: nothing may
// reach a native object that is not alive, and no script error may unwind through native code.
class LuaBoundaryTest : public ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        TestNode::registerLuaClass(m_state.get());
        run("TestNode = getClass('TestNode')");
        setDebugLogSink([this](const utf8string& entry) { m_log += entry.bytes() + "\n"; });
        // A plain function with an object parameter (not first: that would be an adapter's
        // own object, which adapters report themselves).
        pushFunction(m_state.get(), std::function<utf8string(LuaVar, TestNode*)>([](LuaVar, TestNode* node) {
                         return node ? node->name : utf8string("none");
                     }));
        lua_setglobal(L(), "nodeName");
    }
    void TearDown() override
    {
        setDebugLogSink({});
        run("nodeName = nil probe = nil TestNode = nil");
        ClassBridgeFixture::TearDown();
    }

    // Runs code with the tracebacks it writes kept out of the test's output.
    std::string quietly(const char* code)
    {
        testing::internal::CaptureStdout();
        run(code);
        return testing::internal::GetCapturedStdout();
    }

    std::string m_log;
};

} // namespace

TEST_F(LuaBoundaryTest, ForeignAndStaleValuesNeverReachANativeObject)
{
    SmartPtr<TestNode> live(new TestNode);
    live->name = "live";
    SmartPtr<TestNode> doomed(new TestNode);
    SmartPtr<TestBase> base(new TestBase);
    m_state->getGlobal("live") = live->getLuaObject();
    m_state->getGlobal("dead") = doomed->getLuaObject();
    m_state->getGlobal("base") = base->getLuaObject();
    run("deadCpp = dead.__cpp liveCpp = live.__cpp");
    // A bound function's own userdata (scripts cannot reach it; native code could).
    lua_getglobal(L(), "nodeName");
    lua_getupvalue(L(), -1, 1);
    lua_setglobal(L(), "wrapperData");
    lua_pop(L(), 1);
    // A pointer that happens to be a live object's table address (a stale pointer whose
    // memory a table took over) is no table: it must not find that object.
    live->getLuaObject().pushOnto(L());
    lua_pushlightuserdata(L(), const_cast<void*>(lua_topointer(L(), -1)));
    lua_setglobal(L(), "tableAddress");
    lua_pop(L(), 1);
    doomed.reset();
    ASSERT_EQ(TestNode::destroyed, 1);

    struct Case
    {
        const char* value;
        bool reported; // the value carried an object reference that was refused
    };
    const Case cases[] = {
        {"newproxy()", true},
        {"newproxy(true)", true},
        {"io.stdout", true},
        {"wrapperData", true},
        {"coroutine.create(function() end)", false},
        {"{ __cpp = newproxy() }", true},
        {"{ __cpp = io.stdout }", true},
        {"{ __cpp = deadCpp }", true},
        {"deadCpp", true},
        {"tableAddress", true},
        {"dead", true},
        {"base", true}, // a live object, of another class
        // A live object's pointer apart from its table: the same value a destroyed object's
        // would be once the allocator gave its address to a new object.
        {"liveCpp", true},
        {"{ __cpp = liveCpp }", true},
        {"setmetatable({}, { __index = { __cpp = liveCpp } })", false}, // read through __index: not reported
        {"{ __cpp = 5 }", false},
        {"{}", false},
    };
    for (const Case& c : cases) {
        m_log.clear();
        m_state->forgetRefusedCalls(); // each case's reports in full, though one line makes them all
        run((std::string("v = ") + c.value).c_str());
        quietly("r1 = TestNode.getX(v) r2 = TestNode.add(v, 1, 2) r3 = nodeName(0, v) TestNode.setX(v, 9)");
        EXPECT_TRUE(eval("r1 == nil and r2 == nil").toBool()) << c.value;
        EXPECT_EQ(eval("r3").toString(), "none") << c.value;
        EXPECT_EQ(m_log.find("'self' was not provided") != std::string::npos, c.reported) << c.value << m_log;
        EXPECT_EQ(m_log.find("Parameter 2 is wrong") != std::string::npos, c.reported) << c.value << m_log;
        EXPECT_EQ(m_log.find("The value is ") != std::string::npos, c.reported) << c.value << m_log;
        EXPECT_EQ(live->x, 0) << c.value;
    }
    EXPECT_EQ(eval("nodeName(0, live)").toString(), "live");
    run("v = nil r1 = nil r2 = nil r3 = nil live = nil dead = nil base = nil deadCpp = nil "
        "liveCpp = nil wrapperData = nil tableAddress = nil");
}

TEST_F(LuaBoundaryTest, ADestroyedObjectsTableAndPointerTellWhy)
{
    SmartPtr<TestNode> node(new TestNode);
    m_state->getGlobal("node") = node->getLuaObject();
    run("saved = node.__cpp");
    node.reset();
    const struct
    {
        const char* call;
        const char* why;
    } cases[] = {
        {"TestNode.getX(node)", "the object was destroyed"},
        {"TestNode.getX(saved)", "a pointer to no live object"},
        {"nodeName(0, node)", "the object was destroyed"},
    };
    for (const auto& c : cases) {
        m_log.clear();
        testing::internal::CaptureStdout();
        const LuaVar result = eval(c.call);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(result.isNil() || result == "none") << c.call;
        EXPECT_NE(m_log.find(c.why), std::string::npos) << c.call << m_log;
    }
    // Its table is a plain table now: the class's methods are gone with the metatable.
    EXPECT_TRUE(eval("node.getX == nil and node.__deleted").toBool());
    run("node = nil saved = nil");
}

namespace {
// A node made in one fixed slot, so that the next one stands at the address of the last one
// freed, whatever the allocator does (the sanitizer's holds freed blocks back for a while).
struct SlotNode : TestNode
{
    static void* operator new(std::size_t) { return slot; }
    static void operator delete(void*) {}
    alignas(std::max_align_t) static inline unsigned char slot[sizeof(TestNode)];
};
static_assert(sizeof(SlotNode) == sizeof(TestNode));
} // namespace

TEST_F(LuaBoundaryTest, APointerKeptFromADeadObjectNeverReachesTheNextObjectAtItsAddress)
{
    SmartPtr<TestNode> dead(new SlotNode);
    const void* address = dead.get();
    m_state->getGlobal("dead") = dead->getLuaObject();
    run("saved = dead.__cpp dead = nil");
    dead.reset();
    SmartPtr<TestNode> heir(new SlotNode);
    ASSERT_EQ(static_cast<const void*>(heir.get()), address);
    heir->name = "heir";
    m_state->getGlobal("heir") = heir->getLuaObject();
    ASSERT_TRUE(eval("saved == heir.__cpp").toBool()); // the very same light userdata

    const char* const values[] = {"saved", "{ __cpp = saved }"};
    for (const char* value : values) {
        m_log.clear();
        run((std::string("v = ") + value).c_str());
        EXPECT_EQ(eval("v").toCppObject(), nullptr) << value;
        const std::string out =
            quietly("TestNode.setX(v, 9) r1 = TestNode.getX(v) r2 = nodeName(0, v)");
        EXPECT_EQ(heir->x, 0) << value;
        EXPECT_TRUE(eval("r1 == nil and r2 == 'none'").toBool()) << value;
        EXPECT_NE(m_log.find("apart from its object's own table"), std::string::npos) << value << m_log;
    }
    // The heir's own table names it as before.
    EXPECT_EQ(eval("nodeName(0, heir)").toString(), "heir");
    run("heir:setX(3)");
    EXPECT_EQ(heir->x, 3);
    EXPECT_EQ(eval("heir").toCppObject(), static_cast<Interface*>(heir.get()));
    run("v = nil r1 = nil r2 = nil saved = nil heir = nil");
}

namespace {
// How often text occurs in log.
int occurrences(const std::string& log, const std::string& text)
{
    int count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++count;
    return count;
}
} // namespace

TEST_F(LuaBoundaryTest, RefusalsOfOneKindAreWrittenInFullThreeTimesThenCounted)
{
    LuaVar cls = getLuaClass("TestNode", m_state.get());
    bindReadOnly(cls, "fixed");
    SmartPtr<TestNode> node(new TestNode);
    m_state->getGlobal("node") = node->getLuaObject();
    // A kind is one text from one script line.
    struct Case
    {
        const char* script;
        int full;                // reports written with their stack report and traceback
        int wrongLines;          // log entries naming the wrong parameter
        int readOnlyLines;       // log entries naming the read-only write
        std::vector<int> counts; // the repeat counts logged
    };
    const Case cases[] = {
        {"for i = 1, 20000 do nodeName(0, io.stdout) end", 3, 8, 0, {10, 100, 1000, 10000, 20000}},
        {"nodeName(0, io.stdout)\nnodeName(0, io.stdout)\nnodeName(0, io.stdout)", 3, 3, 0, {}},
        {"for i = 1, 12 do nodeName(0, io.stdout) node.fixed = i end", 6, 4, 4, {10, 10}},
    };
    for (const Case& c : cases) {
        m_state->forgetRefusedCalls();
        m_log.clear();
        const std::string out = quietly(c.script);
        EXPECT_EQ(occurrences(m_log, "stack traceback:"), c.full) << c.script << m_log;
        EXPECT_EQ(occurrences(out, "stack traceback:"), c.full) << c.script;
        EXPECT_EQ(occurrences(m_log, "Parameter 2 is wrong. The value is a userdata the engine did not make."),
                  c.wrongLines)
            << c.script;
        EXPECT_EQ(occurrences(m_log, "Invalid call. You shouldn't be calling this function."), c.readOnlyLines)
            << c.script;
        EXPECT_EQ(occurrences(m_log, "... repeated "), static_cast<int>(c.counts.size())) << c.script;
        for (int count : c.counts)
            EXPECT_NE(m_log.find("... repeated " + std::to_string(count) + " times at "), std::string::npos)
                << c.script << " " << count;
    }
    // Another kind is written in full however often the others came.
    m_log.clear();
    quietly("nodeName(0, newproxy())");
    EXPECT_EQ(occurrences(m_log, "stack traceback:"), 1);
    run("node = nil");
}

TEST_F(LuaBoundaryTest, MetamethodErrorsWhileFetchingArgumentsAreErrorsOfTheCall)
{
    SmartPtr<TestNode> node(new TestNode);
    m_state->getGlobal("node") = node->getLuaObject();
    int calls = 0;
    LuaWrapperBase* named = pushWrapper(
        m_state.get(), std::function<void(TestNode*, PointF)>([&calls](TestNode*, PointF) { ++calls; }));
    lua_setglobal(L(), "probe");
    named->addParam("");
    named->addParam("at");
    run("function raising(event) return setmetatable({}, { [event] = function() error('boom', 0) end }) end");

    const char* calls_[] = {
        "probe(node, raising('__index'))",        // a named argument
        "probe({ at = raising('__index') })",     // the point inside a named table
        "probe(raising('__index'), { at = {} })", // the object's "__cpp"
        "TestNode.setX(raising('__index'), 1)",   // a method's object
        "probe(raising('__index'))",              // named arguments in place of all
    };
    for (const char* call : calls_) {
        const std::string code = std::string("ok, message = pcall(function() ") + call + " end)";
        run(code.c_str());
        EXPECT_TRUE(eval("ok == false and message == 'boom'").toBool())
            << call << ": " << eval("tostring(message)").toString().bytes();
    }
    EXPECT_EQ(calls, 0);

    // Nothing is left behind, however often it happens.
    const int references = m_state->liveReferences();
    const int slots = registryReferences(L());
    for (const char* call : calls_) {
        const std::string code = std::string("for i = 1, 1000 do pcall(function() ") + call + " end) end";
        run(code.c_str());
    }
    EXPECT_EQ(m_state->liveReferences(), references);
    EXPECT_EQ(registryReferences(L()), slots);
    EXPECT_EQ(calls, 0);
    run("node = nil probe = nil raising = nil ok = nil message = nil");
}

TEST_F(LuaBoundaryTest, ErrorsInTheBoundFunctionsOwnReadsAreWrittenOutAndReadNil)
{
    // What the native body of a bound function does with a value it was given: the error is
    // the script's, written out with its traceback; the read gives nil and the call goes on.
    pushFunction(m_state.get(), std::function<utf8string(LuaVar, LuaVar)>([](LuaVar value, LuaVar other) {
                     const double x = LuaTableRef(value, "x").toNumber();
                     value["y"] = 2;
                     const bool same = value == other;
                     const int length = value.length();
                     int pairs = 0;
                     for (auto it = value.begin(); it != value.end(); ++it)
                         ++pairs;
                     return utf8string(std::to_string(static_cast<int>(x)) + " " + (same ? "same" : "apart") +
                                       " " + std::to_string(length) + " " + std::to_string(pairs));
                 }));
    lua_setglobal(L(), "probe");
    run("function raising(event) return setmetatable({ 1, 2 }, { [event] = function() error('boom', 0) end "
        "}) end");
    const struct
    {
        const char* call;
        const char* result;
        bool written;
    } cases[] = {
        {"return probe(raising('__index'), 1)", "0 apart 2 3", true},
        {"return probe(raising('__newindex'), 1)", "0 apart 2 2", true},
        {"local t = raising('__eq') return probe(t, setmetatable({}, getmetatable(t)))", "0 apart 2 3", true},
        {"return probe(raising('__len'), 1)", "0 apart 2 3", false}, // Lua 5.1 takes no __len for tables
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        const LuaVar result = eval((std::string("(function() ") + c.call + " end)()").c_str());
        const std::string written = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result.toString(), c.result) << c.call;
        EXPECT_EQ(written.find("boom") != std::string::npos, c.written) << c.call << written;
    }
    const int references = m_state->liveReferences();
    testing::internal::CaptureStdout();
    run("for i = 1, 1000 do probe(raising('__index'), 1) probe(raising('__newindex'), 1) end");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m_state->liveReferences(), references);
    run("probe = nil raising = nil");
}

TEST_F(LuaBoundaryTest, ACallMadeWhileAnotherFetchesItsArgumentsKeepsItsOwnErrors)
{
    // outer's point is read through a metamethod that calls inner, a call of plain numbers;
    // inner's own read fails. That error is inner's to write out: outer, still fetching its
    // arguments, must not take it for an error of its own fetch.
    int outerCalls = 0;
    pushFunction(m_state.get(), std::function<void(PointF)>([&outerCalls](PointF) { ++outerCalls; }));
    lua_setglobal(L(), "outer");
    pushFunction(m_state.get(), std::function<int(int)>([this](int n) {
                     LuaVar raising = m_state->getGlobal("raising").toLuaVar();
                     return n + static_cast<int>(LuaTableRef(raising, "x").toNumber());
                 }));
    lua_setglobal(L(), "inner");
    run("raising = setmetatable({}, { __index = function() error('boom', 0) end })"
        " point = setmetatable({}, { __index = function(t, k) return inner(1) end })");

    testing::internal::CaptureStdout();
    run("ok, message = pcall(outer, point)");
    const std::string written = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(eval("ok").toBool()) << eval("tostring(message)").toString().bytes();
    EXPECT_EQ(outerCalls, 1);
    EXPECT_NE(written.find("boom"), std::string::npos);
    run("outer = nil inner = nil raising = nil point = nil ok = nil message = nil");
}

TEST_F(LuaBoundaryTest, BoundFunctionsWorkInsideCoroutines)
{
    // Arguments and results live on the coroutine's own stack, not the main thread's.
    SmartPtr<TestNode> node(new TestNode);
    node->name = "in a coroutine";
    m_state->getGlobal("node") = node->getLuaObject();
    LuaWrapperBase* named =
        pushWrapper(m_state.get(),
                    std::function<TestNode*(TestNode*, LuaVar)>([](TestNode* self, LuaVar) { return self; }));
    lua_setglobal(L(), "probe");
    named->addParam("");
    named->addParam("value");
    const int top = lua_gettop(L());
    run("co = coroutine.create(function()\n"
        "  local got = {}\n"
        "  for i = 1, 200 do\n"
        "    got[#got + 1] = probe(node, { value = i }) == node and nodeName(0, node) or 'wrong'\n"
        "    got[#got + 1] = probe({ node, i }) == node and node:add(i, 1) == i + 1 and 'ok' or 'wrong'\n"
        "    coroutine.yield()\n"
        "  end\n"
        "  return table.concat(got, ',', 1, 2)\n"
        "end)\n"
        "for i = 1, 200 do assert(coroutine.resume(co)) end\n"
        "ok, text = coroutine.resume(co)");
    EXPECT_EQ(lua_gettop(L()), top);
    EXPECT_TRUE(eval("ok").toBool());
    EXPECT_EQ(eval("text").toString(), "in a coroutine,ok");
    run("co = nil ok = nil text = nil node = nil probe = nil");
}

TEST_F(LuaBoundaryTest, OnlyAWrapperTheEngineMadeRuns)
{
    // Scripts cannot touch a native closure's upvalue, but native code can: with another value
    // in its place, or its "__gc" run by hand (even while it runs, or twice), a call yields
    // nothing instead of treating something else as a wrapper.
    int calls = 0;
    pushFunction(m_state.get(), std::function<void()>([&calls] { ++calls; }));
    lua_setglobal(L(), "count");
    pushFunction(m_state.get(), std::function<void(LuaVar)>([&calls](LuaVar f) {
                     ++calls;
                     f.call();
                     lua_gc(f.luaStateOf(), LUA_GCCOLLECT, 0);
                 }));
    lua_setglobal(L(), "callThrough");
    // collectWrapper(f) runs the "__gc" of f's wrapper.
    lua_pushcfunction(L(), [](lua_State* L) {
        lua_getupvalue(L, 1, 1);
        lua_getmetatable(L, -1);
        lua_getfield(L, -1, "__gc");
        lua_pushvalue(L, -3);
        lua_call(L, 1, 0);
        return 0;
    });
    lua_setglobal(L(), "collectWrapper");
    run("count() assert(select('#', count()) == 0)");
    EXPECT_EQ(calls, 2);
    run("callThrough(function() collectWrapper(callThrough) end) "
        "callThrough(function() end) "
        "collectWrapper(count) collectWrapper(count) count()");
    EXPECT_EQ(calls, 3);

    SmartPtr<TestNode> node(new TestNode);
    m_state->getGlobal("live") = node->getLuaObject();
    for (const char* value : {"newproxy()", "newproxy(true)", "io.stdout", "live", "{}", "nil"}) {
        lua_getglobal(L(), "nodeName");
        luaL_loadstring(L(), (std::string("return ") + value).c_str());
        lua_call(L(), 0, 1);
        lua_setupvalue(L(), -2, 1);
        lua_pop(L(), 1);
        run("assert(select('#', nodeName(0, live)) == 0)");
    }
    run("count = nil callThrough = nil collectWrapper = nil live = nil nodeName = nil");
}

TEST_F(LuaBoundaryTest, AWrapperMovedUnderAnotherClosureRunsAsItself)
{
    // Each wrapper class has a C function of its own; native code moving one bound function's
    // wrapper under another's closure gets that wrapper run with its own conversions, called
    // directly or as a property's getter.
    pushFunction(m_state.get(), +[](int a, int b) { return a + b; });
    lua_setglobal(L(), "sum");
    pushFunction(m_state.get(), +[](utf8string text) { return text + utf8string("!"); });
    lua_setglobal(L(), "shout");
    lua_getglobal(L(), "sum");
    lua_getglobal(L(), "shout");
    lua_getupvalue(L(), -1, 1);
    lua_setupvalue(L(), -3, 1);
    lua_pop(L(), 2);
    EXPECT_EQ(eval("sum('hey', 2)").toString(), "hey!");
    run("C = createClass('Moved') C.__getters.loud = sum o = setmetatable({}, C)");
    EXPECT_EQ(eval("o.loud").toString(), "!"); // a table is no text
    EXPECT_EQ(eval("shout('ho')").toString(), "ho!");
    run("sum = nil shout = nil C = nil o = nil");
}
