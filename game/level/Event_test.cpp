// Tests of the scripted event: the hooks' defaults, the script's product names, the per-frame
// "onTick" and the mouse-move hook, and the hooks the game calls without asking.
#include "level/Event.h"

#include "testing/ClassBridgeTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Cuv {
namespace {

// Runs one event against a real Lua state. Each test gets a fresh event whose table is the Lua
// global e, so a script can put hooks on it, the C++ entry under test can be called, and the
// outcome read back through Lua. Standard output stays captured for the whole test, because script
// errors are counted by the tracebacks printed there; reading the count also starts a new one.
class EventTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        // The class has to be registered before the event is made, since the constructor sets its
        // Lua class by the name "Event".
        Event::registerLuaClass(m_state.get());
        event = std::make_shared<Event>();
        m_state->getGlobal("e") = event->getLuaObject();
        ::testing::internal::CaptureStdout();
    }
    void TearDown() override
    {
        ::testing::internal::GetCapturedStdout();
        // The global and the event are let go while the Lua state is still up; the base teardown
        // comes last.
        run("e = nil");
        event.reset();
        ClassBridgeFixture::TearDown();
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (const Ovra::utf8string& name : event->getProductNames())
            out.push_back(name.bytes());
        return out;
    }

    // Script errors reported (each prints its traceback) since the last call.
    int errors()
    {
        // Reading the capture also ends it, so it is restarted at once; otherwise later errors
        // would go uncounted and TearDown would have no capture to end.
        const std::string out = ::testing::internal::GetCapturedStdout();
        ::testing::internal::CaptureStdout();
        int count = 0;
        for (size_t at = out.find("stack traceback"); at != std::string::npos;
             at = out.find("stack traceback", at + 1))
            ++count;
        return count;
    }

    std::shared_ptr<Event> event;
};

TEST_F(EventTest, AnEventThatDefinesNothingKeepsTheDefaults)
{
    // select('#') counts results, so 0 means the default returned nothing at all; an explicit nil
    // would count as 1.
    run("answers = {}"
        "for _, name in ipairs{ 'onShiftStart', 'onShiftClose', 'onShiftFinish', 'onShiftPendingFinish',"
        "                       'onStep', 'getProductNames', 'onShiftFinishStart' } do"
        "  answers[name] = select('#', e[name](e))"
        "end");
    for (const char* name : {"onShiftStart", "onShiftClose", "onShiftFinish", "onShiftPendingFinish",
                             "onStep", "getProductNames", "onShiftFinishStart"})
        EXPECT_TRUE(eval(("answers." + std::string(name) + " == 0").c_str()).toBool()) << name;
    // rawget bypasses the metatable, which shows that the default is found through the class and
    // was not copied into e.
    EXPECT_TRUE(eval("e:onClick(e) == false and rawget(e, 'onClick') == nil").toBool());
    EXPECT_TRUE(names().empty());
    event->update(16);
    EXPECT_FALSE(event->handleMouseMoved(10.0f, 20.0f, true));
    EXPECT_EQ(errors(), 0);
}

TEST_F(EventTest, ScriptsOwnHooksReplaceTheDefaults)
{
    run("function e:onClick(o) return o == self end "
        "function e:onStep() self.stepped = true end");
    EXPECT_TRUE(eval("e:onClick(e) == true").toBool());
    run("e:onStep()");
    EXPECT_TRUE(eval("e.stepped").toBool());
    // A Lua class on top of Event inherits the defaults it does not replace.
    run("local Quiz = createClass('Quiz', 'Event') function Quiz:onStep() return 'quiz' end");
    EXPECT_TRUE(
        eval("getClass('Quiz').onStep(e) == 'quiz' and getClass('Quiz').onClick(e) == false").toBool());
}

TEST_F(EventTest, ProductNamesComeFromTheScriptsFirstResult)
{
    struct Case
    {
        const char* body;
        std::vector<std::string> names;
    };
    // A bare 7 is neither table nor string and gives no names, while 7 inside a table becomes "7".
    // The true entry turns into an empty name but keeps its place, so that list still has three.
    const Case cases[] = {
        {"return { 'cake', 'pie' }", {"cake", "pie"}},
        {"return 'cake'", {"cake"}},
        {"return 7", {}},
        {"return { 7 }", {"7"}},
        {"return { 'cake', true, 2.5 }", {"cake", "", "2.5"}},
        {"return true", {}},
        {"return nil", {}},
        // Only the first result counts, never all of them as a list.
        {"return 'cake', 'pie'", {"cake"}},
        {"error('no names')", {}},
    };
    for (const Case& c : cases) {
        run(("function e:getProductNames() " + std::string(c.body) + " end").c_str());
        EXPECT_EQ(names(), c.names) << c.body;
    }
}

TEST_F(EventTest, OnTickRunsEachFrameWithDtAndABadOneIsReportedEachFrame)
{
    run("ticks = {} function e:onTick(dt) ticks[#ticks + 1] = dt end");
    event->update(16);
    event->update(33);
    EXPECT_TRUE(eval("#ticks == 2 and ticks[1] == 16 and ticks[2] == 33").toBool());
    EXPECT_EQ(errors(), 0);

    // Truthy but no function: a script error every frame, and the next frame still comes.
    run("e.onTick = true");
    for (int frame = 0; frame < 3; ++frame)
        event->update(16);
    EXPECT_EQ(errors(), 3);
    // A false field fails the truth check in update, so no call is tried and no error is printed.
    run("e.onTick = false");
    event->update(16);
    EXPECT_EQ(errors(), 0);
}

TEST_F(EventTest, MouseMovesAnswerTheTruthOfTheScriptsFirstResult)
{
    struct Case
    {
        const char* body;
        bool used;
    };
    // Lua counts only nil and false as false, hence 0 is a yes; an empty body returns nothing and
    // counts as a no.
    const Case cases[] = {
        {"return true", true},
        {"return nil", false},
        {"return false", false},
        {"", false},
        {"return 0", true},
        {"return false, true", false},
        {"return 'yes', false", true},
        {"error('bad move')", false},
    };
    for (const Case& c : cases) {
        // The arguments are recorded before the case's body runs, so they can be checked even when
        // that body raises an error. 12.5 and 40 are exact as floats, so comparing with == holds.
        run(("function e:onMouseMoved(x, y, down) moved = { self == e, x, y, down } " + std::string(c.body) +
             " end")
                .c_str());
        EXPECT_EQ(event->handleMouseMoved(12.5f, 40.0f, true), c.used) << c.body;
        EXPECT_TRUE(eval("moved[1] and moved[2] == 12.5 and moved[3] == 40 and moved[4] == true").toBool())
            << c.body;
    }
    EXPECT_EQ(errors(), 1) << "only the raised error";
}

TEST_F(EventTest, HooksCalledWithoutAskingReportAMissingOneAndCountAsFalse)
{
    // Calling hookAnswer directly skips the check for a truthy field that handleMouseMoved makes
    // first, so each of these two absent hooks prints an error.
    EXPECT_FALSE(event->hookAnswer("onMouseDown", 1.0f, 2.0f));
    EXPECT_FALSE(event->hookAnswer("onGuiIconClick"));
    EXPECT_EQ(errors(), 2);
    run("function e:onMouseUp(x, y) return x == 3 and y == 4 end");
    EXPECT_TRUE(event->hookAnswer("onMouseUp", 3.0f, 4.0f));
    EXPECT_FALSE(event->hookAnswer("onMouseUp", 3.0f, 5.0f));
    EXPECT_EQ(errors(), 0);
}

TEST_F(EventTest, TheTableSaysSoOnceTheEventIsGone)
{
    // The global e keeps the table alive after its event is destroyed. The second reset in
    // TearDown then finds an empty pointer and does nothing.
    event.reset();
    EXPECT_TRUE(eval("e.__deleted == true and e.__cpp == '<deleted>'").toBool());
}

} // namespace
} // namespace Cuv
