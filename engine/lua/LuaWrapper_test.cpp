// Bound functions: the argument rules, conversions, results and the wrappers' lifetime.
#include "lua/LuaWrapper.h"

#include "core/SmartPtr.h"

#include "testing/ClassBridgeTesting.h"

#include <memory>
#include <string>

using namespace Ovra;
using namespace Ovra::Testing;

namespace {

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
