// Tests of the listener's flags from descriptions, their written form and their Lua names.
#include "input/iInputListener.h"

#include "core/DebugLog.h"
#include "lua/LuaClass.h"
#include "testing/ClassBridgeTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ovra {
namespace {

// A scriptable listener that counts its resets.
struct ScriptListener : LuaObject, iInputListener
{
    // The name must match the one given to createLuaClass below.
    ScriptListener() { setLuaClass("ScriptListener"); }
    void resetInputState() override { ++resets; }

    static void registerLuaClass(LuaState* state)
    {
        // The base class has to be registered first, since createLuaClass names it as the parent.
        if (!hasLuaClass("LuaObject", state))
            LuaObject::registerLuaClass(state);
        LuaVar cls = createLuaClass("ScriptListener", state, "LuaObject");
        iInputListener::bindLuaMembers(cls);
    }

    int resets = 0;
};

// Gives each test a new listener that Lua code reaches as the global l, and collects the debug log
// in logged.
class InputListenerTest : public Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        ScriptListener::registerLuaClass(m_state.get());
        listener = std::make_unique<ScriptListener>();
        m_state->getGlobal("l") = listener->getLuaObject();
        setDebugLogSink([this](const utf8string& entry) { logged.push_back(entry.bytes()); });
    }
    void TearDown() override
    {
        // The sink captures this, so it is replaced before the fixture goes away. The listener is
        // released while the base fixture is still set up.
        setDebugLogSink({});
        listener.reset();
        ClassBridgeFixture::TearDown();
    }

    // The written description as "key=value" pairs in a fixed order.
    std::string written()
    {
        LuaVar desc = LuaVar::newTable(m_state.get());
        listener->writeInputSetup(desc);
        m_state->getGlobal("w") = desc;
        std::string text;
        // A fixed key list makes the text comparable, as a Lua table has no order of its own. Keys
        // the writer left out read as nil and are skipped.
        for (const char* key : {"inputActive", "selfInputActive", "childrenInputActive", "modal"}) {
            const LuaVar value = desc[key];
            if (!value.isNil())
                text += std::string(key) + "=" + (value.toBool() ? "true" : "false") + " ";
        }
        return text;
    }

    std::unique_ptr<ScriptListener> listener;
    std::vector<std::string> logged;
};

TEST_F(InputListenerTest, WriterGivesOnlyWhatDiffersFromANewListener)
{
    struct Case
    {
        bool self, children, modal;
        const char* expected;
    };
    const Case cases[] = {
        {true, true, false, ""},
        {false, false, false, "inputActive=false "},
        {true, false, false, "childrenInputActive=false "},
        {false, true, false, "selfInputActive=false "},
        {false, false, true, "inputActive=false modal=true "},
        {true, true, true, "modal=true "},
    };
    for (const Case& c : cases) {
        // The fields are set directly, past the setters, and all three in every case, so no case
        // depends on the one before it.
        listener->selfInputActive = c.self;
        listener->childrenInputActive = c.children;
        listener->modal = c.modal;
        EXPECT_EQ(written(), c.expected) << c.self << c.children << c.modal;
    }
}

TEST_F(InputListenerTest, DescriptionKeysTakeBooleansOnly)
{
    // From a new listener, inputActive = false switches both flags off with one reset, then
    // childrenInputActive = true brings the children back. This holds because the reader takes
    // inputActive first, whatever the order in the table.
    listener->readInputSetup(eval("{inputActive = false, childrenInputActive = true}"));
    EXPECT_FALSE(listener->selfInputActive);
    EXPECT_TRUE(listener->childrenInputActive);
    EXPECT_EQ(listener->resets, 1);

    // Switching on again resets nothing; values of another type change nothing.
    listener->readInputSetup(eval("{selfInputActive = true, modal = 1, childrenInputActive = 0}"));
    EXPECT_TRUE(listener->selfInputActive);
    EXPECT_FALSE(listener->modal);
    EXPECT_TRUE(listener->childrenInputActive);
    EXPECT_EQ(listener->resets, 1);

    // Own input stays on here, so nothing calls resetInputState and the count remains 1.
    listener->readInputSetup(eval("{modal = true, childrenInputActive = false}"));
    EXPECT_TRUE(listener->modal);
    EXPECT_FALSE(listener->childrenInputActive);
    EXPECT_EQ(listener->resets, 1) << "shutting the children out resets nothing at once";

    // The step before left modal on and the children off, so both have to change back.
    listener->resetFlags();
    EXPECT_TRUE(listener->selfInputActive && listener->childrenInputActive && !listener->modal);
}

TEST_F(InputListenerTest, LuaSettersActOnAChangeOnly)
{
    // The second assignment finds the flag already off and returns early, hence one reset rather
    // than two.
    run("l.selfInputActive = false; l.selfInputActive = false");
    EXPECT_EQ(listener->resets, 1);
    EXPECT_FALSE(eval("l.selfInputActive").toBool());

    // inputActive: the own flag only on a change, the children's always.
    listener->childrenInputActive = false;
    run("l.inputActive = false");
    EXPECT_EQ(listener->resets, 1);
    // A setter takes any value by its truth, so 1 switches on, while readInputSetup would ignore a
    // number.
    run("l.inputActive = 1");
    EXPECT_TRUE(listener->selfInputActive);
    EXPECT_TRUE(eval("l.childrenInputActive").toBool());
    // nil counts as false in the setter. Only the children's flag changes, which never resets the
    // listener itself.
    run("l.childrenInputActive = nil");
    EXPECT_FALSE(listener->childrenInputActive);
    EXPECT_EQ(listener->resets, 1);

    // The method resets whatever the flags are, so the count rises although the listener's own
    // input is on.
    run("l:resetInputState()");
    EXPECT_EQ(listener->resets, 2);
}

TEST_F(InputListenerTest, InputActiveAndModalHaveNoGetter)
{
    listener->modal = true;
    // Without a getter the name reads the object's own table: nothing.
    EXPECT_TRUE(eval("l.inputActive == nil and l.modal == nil").toBool());
    run("l.modal = false");
    EXPECT_TRUE(listener->modal) << "no setter either: the name lands in the table";
}

TEST_F(InputListenerTest, CallWithoutAListenerIsReported)
{
    // Called through a local without the colon, the method gets no self, so it reports the error
    // and returns before touching a listener.
    run("local reset = l.resetInputState; reset()");
    EXPECT_EQ(listener->resets, 0);
    // Fatal on failure, because back() on an empty vector is undefined.
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.back().find("'self' was not provided."), std::string::npos);
}

} // namespace
} // namespace Ovra
