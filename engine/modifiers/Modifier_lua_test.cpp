// Tests of the Lua class "Modifier": the onTick protocol with classes written in Lua, the
// linking methods and fromLua, the properties and the description keys.
#include "modifiers/Modifier.h"

#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierRoot.h"
#include "testing/ModifierTesting.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace Ovra {
namespace {

using Testing::makeProbe;
using Log = std::vector<std::string>;

// Runs Lua scripts against live modifiers and checks that both languages see the same state. A
// script builds modifiers under the global tree and leaves them in globals such as m, n, g and
// result; the test reads these back with eval, modifierAt or global and compares them with the C++
// objects. Frames pass when a test calls step, or updateChildren where it must look before the
// purge. The Tick classes come from a script loaded for each test, and the table recorded, emptied
// each time, takes the step times that some of them note.
class ModifierLua : public Testing::ModifierFixture
{
protected:
    void SetUp() override
    {
        // The base goes first because run and L() work on the Lua state that the base fixture
        // holds.
        ModifierFixture::SetUp();
        run("recorded = {}");
        const std::string path = std::string(OVRA_TESTDATA_DIR) + "/tick_classes.lua";
        // luaL_dofile leaves its results or its error message on the Lua stack, so the guard is
        // taken before the call.
        LuaStackGuard guard(L());
        // A load error fails the test but does not end it: the body still runs and may fail again
        // on missing classes, so the first message is the one to read.
        if (luaL_dofile(L(), path.c_str()) != 0)
            ADD_FAILURE() << lua_tostring(L(), -1);
    }
    void TearDown() override
    {
        // Drops the script's references while the state can still run code, so this must stay
        // ahead of the base TearDown.
        run("m = nil; n = nil; g = nil; recorded = nil; result = nil");
        ModifierFixture::TearDown();
    }

    // The modifier behind the global m, shared.
    ModifierPtr global(const char* name)
    {
        // The Lua table does not keep its modifier alive, so tests that look at a modifier after a
        // step has purged it need the owning pointer made here.
        Modifier* m = modifierAt(name);
        return m ? m->sharedFromThisAs<Modifier>() : ModifierPtr();
    }
};

// Each row: a class whose onTick answers one kind of result, stepped once by 16 ms, with a
// native probe as its continuation.
TEST_F(ModifierLua, OnTickResultDecidesWhetherTheModifierEndsAndWhatItPassesOn)
{
    struct Case
    {
        const char* className;
        bool finished;
        Log continuation;
    };
    // The log tells what was passed on: "next:16" is the whole step, "next:7" only 7 ms of it, and
    // an empty log means the modifier is still running and its continuation waits.
    const Case cases[] = {
        {"TickNil", false, {}},
        {"TickTrue", false, {}},
        {"TickTable", false, {}},
        {"TickError", false, {}},
        {"TickFive", false, {}},
        {"TickFalse", true, {"next:16"}},
        {"TickFinishForty", true, {"next:16"}},
        {"TickFinishText", true, {"next:7"}},
        {"TickSetStatus", true, {"next:16"}},
    };
    for (const Case& row : cases) {
        m_log.clear();
        run((std::string("m = tree:atEnd({ class = '") + row.className + "' })").c_str());
        ModifierPtr m = global("m");
        ASSERT_TRUE(m) << row.className;
        m->atEnd(makeProbe("next", -1, &m_log));
        // Drives the walk without step, so no purge unlinks the finished modifier before the
        // checks. The frame has to be a new one, as a modifier linked in the current frame is not
        // run in it.
        m_tree->updateChildren(16, m_tree->nextFrame());
        EXPECT_EQ(m->isFinished(), row.finished) << row.className;
        EXPECT_EQ(m_log, row.continuation) << row.className;
        EXPECT_EQ(eval("m.ticks").toNumber(), 1) << row.className;
        // setDone marks just m here, and a purge would then move the probe into its place. Marking
        // the descendants too leaves the tree empty for the next row.
        m->setDone(true);
        m->setDescendantsDone();
        m_tree->purge();
    }
}

TEST_F(ModifierLua, OnTickRunsEveryFrameUntilItEnds)
{
    run("m = tree:atEnd({ class = 'TickNil' })");
    steps(3, 16);
    EXPECT_EQ(eval("m.ticks").toNumber(), 3);
    EXPECT_TRUE(global("m")->getHasOnTick());
}

TEST_F(ModifierLua, ModifierWithoutOnTickStopsLookingAndNeverEnds)
{
    run("m = tree:atEnd({ class = 'Modifier' })");
    ModifierPtr m = global("m");
    step(16);
    // One step without finding an onTick is enough to drop the flag, and a modifier in that state
    // stays linked without finishing.
    EXPECT_FALSE(m->getHasOnTick());
    step(16);
    EXPECT_FALSE(m->isFinished());
    // A later onTick starts the probing again.
    run("m.onTick = function(self, dt) result = dt; return false end");
    // Assigning m.onTick runs the setter bound for that key, which is how the modifier learns that
    // there is a function to call again.
    EXPECT_TRUE(m->getHasOnTick());
    step(16);
    EXPECT_EQ(eval("result").toNumber(), 16);
    // The step has already purged m from the tree; the shared pointer taken above keeps this read
    // valid.
    EXPECT_TRUE(m->isFinished());
}

TEST_F(ModifierLua, ModifierLinkedInsideOnTickFirstRunsInTheNextFrame)
{
    run("m = tree:atEnd({ class = 'TickLinker' })");
    step(16);
    // The linked modifier carries the stamp of the frame that is still running, so the walk passes
    // it over until the second step, when it gets the full 16 ms.
    EXPECT_EQ(eval("#recorded").toNumber(), 0);
    step(16);
    EXPECT_EQ(eval("#recorded").toNumber(), 1);
    EXPECT_EQ(eval("recorded[1]").toNumber(), 16);
}

TEST_F(ModifierLua, RemoveOnARunningStepStartsItsContinuationsWithTheWholeStep)
{
    run("m = tree:atEnd({ class = 'TickNil' }); n = m:atEnd({ class = 'TickRecorder' })");
    step(16);
    // Between frames remove only marks m. The next step skips its onTick, so ticks stays at 1, and
    // hands all 16 ms to n before the purge takes m out.
    run("m:remove()");
    step(16);
    EXPECT_EQ(eval("m.ticks").toNumber(), 1);
    EXPECT_EQ(eval("recorded[1]").toNumber(), 16);
    EXPECT_EQ(m_tree->getChild(0), modifierAt("n")) << "after the purge n sits where m was";
}

TEST_F(ModifierLua, RemoveOnARootCancelsEverythingBelowIt)
{
    auto root = std::make_shared<ModifierRoot>("scene");
    m_tree->atEnd(root);
    m_state->getGlobal("m") = root->getLuaObject();
    run("n = m:atEnd({ class = 'TickNil' }); g = n:atEnd({ class = 'TickNil' }); m:remove()");
    // The flags are read without a step in between: on a root the call reaches n and g at once,
    // where on an ordinary modifier it leaves the continuations to run.
    EXPECT_TRUE(modifierAt("n")->getDoneFlag());
    EXPECT_TRUE(modifierAt("g")->getDoneFlag());
    EXPECT_TRUE(root->getDoneFlag());
}

TEST_F(ModifierLua, RootReadsDoneToScriptsButNotToThePurge)
{
    // Scripts get luaIsDone under the name isDone, and it answers differently from the C++ isDone
    // on a root. Binding the C++ method instead would change what scripts see.
    EXPECT_TRUE(eval("tree.isDone").toBool());
    EXPECT_TRUE(eval("tree:getIsDone()").toBool());
    EXPECT_FALSE(m_tree->isDone());
}

TEST_F(ModifierLua, SetStatusFinishesWithoutTheSubclassFinish)
{
    auto probe = makeProbe("p", 100, &m_log);
    m_tree->atEnd(probe)->atEnd(makeProbe("next", -1, &m_log));
    m_state->getGlobal("m") = probe->getLuaObject();
    step(16);
    // The probe has used 16 of its 100 ms, so it is the status bit and not the clock that ends it;
    // the next frame goes whole to its continuation.
    run("m:setStatus(2)");
    EXPECT_TRUE(eval("m.isDone").toBool());
    step(16);
    EXPECT_EQ(probe->finishes, 0);
    EXPECT_EQ(m_log, (Log{"p:16", "next:16"}));
    // 3 covers the bits 1 and 2 together, and the status is 0 afterwards.
    run("m:clearStatus(3)");
    EXPECT_EQ(probe->getStatus(), 0u);
}

TEST_F(ModifierLua, FromLuaTurnsEveryValueIntoAModifier)
{
    auto existing = makeProbe("existing", -1, &m_log);
    m_state->getGlobal("n") = existing->getLuaObject();
    struct Case
    {
        const char* value;
        // Held by reference because std::type_info cannot be copied; the objects typeid yields
        // last until the program ends.
        const std::type_info& type;
        bool reportsUnknownClass;
    };
    const Case cases[] = {
        {"nil", typeid(ModifierDelay), false},
        {"12", typeid(ModifierDelay), false},
        {"'a string'", typeid(ModifierDelay), false},
        {"{ class = 'NoSuchModifier' }", typeid(ModifierDelay), true},
        {"{ 1, 2 }", typeid(ModifierDelay), false},
        {"{ class = 'ModifierGroup', name = 'made' }", typeid(ModifierGroup), false},
        {"{ class = 'TickNil' }", typeid(Modifier), false},
        {"function(self, dt) end", typeid(Modifier), false},
        {"setmetatable({}, { __call = function() end })", typeid(Modifier), false},
        {"n", typeid(Testing::TimedProbe), false},
    };
    for (const Case& row : cases) {
        // Shown boxes add up over the rows, so each row compares with the count from just before
        // its own call.
        const int boxes = m_platform->getShownBoxes().size();
        ModifierPtr m = Modifier::fromLua(eval(row.value));
        ASSERT_TRUE(m) << row.value;
        const Modifier& made = *m;
        // typeid compares the exact class. A dynamic_cast to Modifier would accept a delay or a
        // group as well and prove nothing for the rows that expect a plain Modifier.
        EXPECT_EQ(typeid(made), row.type) << row.value;
        EXPECT_EQ(m_platform->getShownBoxes().size(), boxes + (row.reportsUnknownClass ? 1 : 0)) << row.value;
        if (auto delay = std::dynamic_pointer_cast<ModifierDelay>(m)) {
            // A number is not taken as a duration: 12 gives a delay with 0 left, just like nil or
            // a string.
            EXPECT_EQ(delay->getTimeLeft(), 0) << row.value;
        }
    }
    // An existing modifier comes back as itself, not as a copy or a wrapper around it.
    EXPECT_EQ(Modifier::fromLua(eval("n")), existing);
    EXPECT_EQ(Modifier::fromLua(eval("{ class = 'ModifierGroup', name = 'made' }"))->getName(), "made");
    // rawGet looks past the class, so this shows that the function was stored in the modifier's
    // own table.
    EXPECT_TRUE(
        Modifier::fromLua(eval("function(self, dt) end"))->getLuaObject().rawGet("onTick").isFunction());
}

TEST_F(ModifierLua, LinkingAValueThatIsNoModifierLinksAZeroDelay)
{
    run("m = tree:add(nil); n = tree:atEnd(5); g = tree:also('text')");
    EXPECT_EQ(m_tree->getChildren().size(), 2);
    EXPECT_NE(dynamic_cast<ModifierDelay*>(modifierAt("m")), nullptr);
    EXPECT_NE(dynamic_cast<ModifierDelay*>(modifierAt("n")), nullptr);
    // The tree has no parent: also links nowhere, and nothing holds the new delay.
    EXPECT_EQ(eval("g.__cpp").toString(), "<deleted>");
    // Both delays take no time, so the smallest left-over is the whole step.
    EXPECT_EQ(step(16), 16);
}

TEST_F(ModifierLua, LinkingMethodsAnswerWhatTheyLinked)
{
    run("m = tree:atEnd({ class = 'TickNil', name = 'first' })\n"
        "n = m:also({ class = 'TickNil', name = 'beside' })\n"
        "g = m:addGroup('block')\n"
        "result = { m:atEndGroup(42).name, n:alsoGroup('twin').name, g:add({ class = 'TickNil' }) ~= nil }");
    // Group names are stricter than the name property: groupName takes strings only, so 42 gives
    // an empty name, while setName(7) gives "7".
    EXPECT_EQ(eval("result[1]").toString(), "");
    EXPECT_EQ(eval("result[2]").toString(), "twin");
    EXPECT_TRUE(eval("result[3]").toBool());
    // also and alsoGroup place beside, so the tree holds m, n and "twin" in that order, while the
    // two groups made from m are its continuations.
    EXPECT_EQ(m_tree->getChildren().size(), 3);
    EXPECT_EQ(m_tree->getChild(1), modifierAt("n"));
    EXPECT_EQ(m_tree->getChild(2)->getName(), "twin");
    auto group = dynamic_cast<ModifierGroup*>(modifierAt("g"));
    ASSERT_NE(group, nullptr);
    // Adding to a group fills its contents, a list apart from its continuations.
    EXPECT_EQ(group->getContents().size(), 1);
    EXPECT_TRUE(eval("g.hasContents").toBool());
    EXPECT_EQ(modifierAt("m")->getChildren().size(), 2);
}

TEST_F(ModifierLua, LinkingAModifierBelowItselfAnswersNilAndChangesNothing)
{
    run("m = tree:atEnd({ class = 'TickNil' }); n = m:atEnd({ class = 'TickNil' })\n"
        "result = { m:atEnd(m), n:atEnd(m), n:also(m), m:add(m) }");
    // Four refused links give four nils, which leave the table empty; the four assertions counted
    // below confirm that each call was refused.
    EXPECT_EQ(eval("#result").toNumber(), 0);
    EXPECT_EQ(m_tree->getChild(0), modifierAt("m"));
    EXPECT_EQ(modifierAt("m")->getChild(0), modifierAt("n"));
    EXPECT_TRUE(modifierAt("n")->getChildren().empty());
    EXPECT_EQ(m_platform->getShownAssertions().size(), 4);
}

TEST_F(ModifierLua, GetChildAnswersTheContinuationAtAZeroBasedIndex)
{
    // Each answer is turned into a boolean before it is stored, since a bare nil would leave a
    // hole in the table.
    run("m = tree:atEnd({ class = 'TickNil' }); n = m:atEnd({ class = 'TickNil' })\n"
        "result = { m:getChild(0) == n, m:getChild(1) == nil, m:getChild(-1) == nil, m.hasChildren,"
        "           n.hasChildren == false }");
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(eval(("result[" + std::to_string(i) + "]").c_str()).toBool()) << i;
}

TEST_F(ModifierLua, PropertiesReadAndWriteTheModifier)
{
    SmartPtr<GameNode> node(new GameNode("n"));
    m_state->getGlobal("n") = node->getLuaObject();
    run("m = tree:atEnd({ class = 'Modifier' })\n"
        "m.name = 'fade'; m.client = n\n"
        "result = { m.name, m:getName(), m.client == n, m:getClient() == n }");
    ModifierPtr m = global("m");
    EXPECT_EQ(m->getName(), "fade");
    EXPECT_EQ(m->getClient(), node);
    for (int i = 3; i <= 4; ++i)
        EXPECT_TRUE(eval(("result[" + std::to_string(i) + "]").c_str()).toBool()) << i;
    EXPECT_EQ(eval("result[1]").toString(), "fade");

    // A value that is no engine object changes nothing; nil clears.
    run("m.client = 5");
    // luaSetClient returns early for a value with no C++ object behind it, so the old client
    // stays; only nil takes the clearing path.
    EXPECT_EQ(m->getClient(), node);
    run("m:setClient(nil)");
    EXPECT_FALSE(m->getClient());
    EXPECT_TRUE(eval("m.client == nil").toBool());

    // The read-only properties report a write and keep their value.
    run("m.isDone = true; m.hasChildren = true");
    EXPECT_FALSE(m->isFinished());
    EXPECT_FALSE(eval("m.hasChildren").toBool());
    EXPECT_EQ(eval("tostring(m)").toString(), m->toString());
}

TEST_F(ModifierLua, NameSetterTakesItsArgumentByTheBridgesRules)
{
    run("m = tree:atEnd({ class = 'Modifier' })");
    ModifierPtr m = global("m");
    struct Case
    {
        const char* script;
        const char* name;
    };
    // Each row starts from the name "old".
    const Case cases[] = {
        {"m.name = 'fade'", "fade"},
        {"m:setName(7)", "7"},
        {"m.name = { 'inner' }", ""},
        {"m:setName({ name = 'x' })", ""},
        {"m:setName('a', 'b')", ""},
        {"m:setName('a', 'b', 'c')", ""},
        {"m.name = nil", ""},
    };
    for (const Case& c : cases) {
        // Starting from "old" tells a name that was set to empty from a write that was ignored.
        m->setName("old");
        run(c.script);
        EXPECT_EQ(m->getName(), c.name) << c.script;
    }
}

TEST_F(ModifierLua, DescriptionSetsClientNameAndOnTick)
{
    SmartPtr<GameNode> node(new GameNode("n"));
    m_state->getGlobal("n") = node->getLuaObject();
    run("m = tree:atEnd({ class = 'Modifier', client = n, name = 'walk',"
        "                 onTick = function(self, dt) result = dt end })");
    ModifierPtr m = global("m");
    EXPECT_EQ(m->getClient(), node);
    EXPECT_EQ(m->getName(), "walk");
    step(16);
    EXPECT_EQ(eval("result").toNumber(), 16);

    // Keys of other types are ignored; a client that is no node clears it.
    run("m:setup({ name = {}, client = tree })");
    // setup skips a name that is a table, unlike the name setter, which would have emptied it.
    EXPECT_EQ(m->getName(), "walk");
    // tree is an engine object but no GameNode, so it clears the client, where a plain 5 given to
    // the property leaves it alone.
    EXPECT_FALSE(m->getClient());
}

TEST_F(ModifierLua, MethodCalledWithoutAModifierChangesNothing)
{
    // The dot calls pass a plain table or a number as self. Neither is a modifier, so the calls
    // answer nil and m is not marked done.
    run("m = tree:atEnd({ class = 'TickNil' })\n"
        "result = { m.atEnd({}, m), m.getChild(5, 0) }\n"
        "m.remove({})");
    EXPECT_EQ(eval("#result").toNumber(), 0);
    EXPECT_FALSE(modifierAt("m")->getDoneFlag());
}

TEST_F(ModifierLua, InstantModifiersHaveTheModifierClass)
{
    auto function = makeModifierFunction([] {});
    m_state->getGlobal("m") = function->getLuaObject();
    // The function modifier has no Lua class of its own and shares the metatable of Modifier,
    // while ModifierRoot has a class that derives from it.
    EXPECT_TRUE(eval("isKindOf(m, 'Modifier') and getmetatable(m) == getClass('Modifier')").toBool());
    EXPECT_TRUE(
        eval("getClass('ModifierRoot') ~= nil and isKindOf(getClass('ModifierRoot'), 'Modifier')").toBool());
}

} // namespace
} // namespace Ovra
