// The node's script interface over whole frames: description keys, properties and methods,
// the argument errors reported through the bridge, and the calls refused to keep the tree
// intact.
#include "scene/GameNode.h"

#include "scene/SceneHost.h"
#include "testing/FrameRunner.h"

#include <gtest/gtest.h>

#include <string>

namespace Ovra {
namespace {

// Drives a node's Lua interface end to end: scripts run against a node n below gameTree, frames
// pass, and results are read back as Lua expressions or from the reports collected in logged. Much
// of it is tables of cases looped over a fresh n, so a row sees a known tree and an empty log. The
// Lua state itself is shared by the rows of one test, so globals and classes made by one row are
// still there for later ones. Tests that swap hooks of sceneHost() set them back or clear them
// before they end, and TearDown drops the script globals before the state goes.
class NodeScript : public Testing::FrameFixture
{
protected:
    // The base SetUp comes first because run and m_state are used right after it. The Lua helper
    // node fills in class 'GameNode' when a description names none, so node({ name = 'n' }) makes
    // a plain node under gameTree.
    void SetUp() override
    {
        FrameFixture::SetUp();
        // n: a node below the root; lone: one without a parent.
        run("function node(desc) desc.class = desc.class or 'GameNode'; return gameTree:newChild(desc) end");
        // Nothing in the tree links this node, so the fixture holds it itself. Scripts reach it
        // through the global lone and use it wherever a case needs a node without a parent.
        m_lone = SmartPtr<GameNode>(new GameNode("lone"));
        m_state->getGlobal("lone") = m_lone->getLuaObject();
    }
    // The order matters: the globals are set to nil while the Lua state can still run code, then
    // the fixture's own reference to lone goes, and the base is torn down last. A test that leaves
    // other globals behind, such as written or w, clears them itself.
    void TearDown() override
    {
        run("n = nil; lone = nil; node = nil; m = nil; p = nil; c = nil");
        m_lone.reset();
        FrameFixture::TearDown();
    }

    // Each test case begins with a fresh n and no modifiers left from the one before.
    void freshNode()
    {
        // removeFromParent takes effect at the end of a frame, so the old n leaves the tree in the
        // frame run below, together with modifiers that belonged to it. The location of gameTree
        // is set back because one case moves the tree to x = 10, which would shift the screen
        // positions of later cases. The log is emptied last, so reports from this preparation are
        // not counted against the case.
        run("if n then n:removeFromParent() end; gameTree.location = { 0, 0 }; n = node({ name = 'n' })");
        m_runner->frame();
        logged.clear();
    }

    // The reference that keeps the parentless node alive for the length of a test; TearDown
    // releases it after the global lone is cleared.
    SmartPtr<GameNode> m_lone;
};

// Each row: a script on a fresh node n, frames to run, then an expression that must hold.
TEST_F(NodeScript, DescriptionsPropertiesAndMethodsBehaveAsScriptsExpect)
{
    // One row of the table. Only logs has a default, so a row that leaves it out also claims that
    // its script reports nothing.
    struct Case
    {
        // Printed when the row fails, the only way to tell which row it was, as they all run
        // through the same assertions.
        const char* what;
        // Run as statements, so what has to outlive it is kept in globals such as c, p, m or
        // ticks.
        const char* script;
        // Zero checks the immediate effect of the script. Rows about removal, modifiers or onTick
        // need at least one frame, because those act only when a frame runs.
        int frames;
        // Evaluated after the frames, as one Lua expression whose truth decides the row.
        const char* holds;
        // What the one log entry of the case says; none is logged when null.
        const char* logs = nullptr;
    };
    // Rows run in this order and some lean on it: the first onTick row creates the class Ticky,
    // which the later ones use. Frames last 16 ms, so onTick summing ms over 2 frames gives 32.
    // becomeChildOf moves a node at x = 5 below a sibling at x = 100 and keeps its screen
    // position, so its own x becomes 5 - 100 = -95, while addChild keeps x = 5 and the node lands
    // on screen at 105. From a, b, c, moving c behind a gives c, a, b, and then a in front of b
    // gives c, b, a.
    const Case cases[] = {
        {"visible given as 1 leaves the node visible", "n:setup({ visible = 1 })", 0, "n.visible == true"},
        {"visible false hides", "n:setup({ visible = false })", 0, "n.visible == false"},
        {"a tag is truncated", "n:setup({ tag = 2.9 })", 0, "n.tag == 2"},
        {"a name must be a string", "n:setup({ name = {} })", 0, "n.name == 'n'"},
        {"children: tables only, in index order",
         "n:setup({ children = { 'skip', { class = 'GameNode', name = 'a' }, { class = 'GameNode', name = "
         "'b' } } })",
         0,
         "n:firstChild().name == 'a' and n:firstChild().sibling.name == 'b' and "
         "n:firstChild().sibling.sibling == nil"},
        {"children are complete before they are linked",
         "n:setup({ children = { { class = 'GameNode', name = 'a', children = { { class = 'GameNode', name = "
         "'g' } } } } })",
         0, "n:child('g') ~= nil and n:child({ 'g', false }) == nil"},
        {"an unknown child class is skipped",
         "n:setup({ children = { { class = 'Nothing' }, { class = 'GameNode', name = 'b' } } })", 0,
         "n:firstChild().name == 'b' and n:firstChild().sibling == nil", "Type not found: Nothing"},
        {"outer keys win over the nested setup", "n:setup({ setup = { x = 1, y = 4 }, x = 2 })", 0,
         "n.x == 2 and n.y == 4"},
        {"location {5} is (5, 0)", "n.x = 3; n.y = 3; n.location = { 5 }", 0, "n.x == 5 and n.y == 0"},
        {"location {y = 7} is (0, 7)", "n.x = 3; n.location = { y = 7 }", 0, "n.x == 0 and n.y == 7"},
        {"location as two arguments", "n:setLocation(4, 6)", 0, "n.x == 4 and n.y == 6"},
        {"the location table is a copy", "n.x = 1; local l = n.location; l.x = 99", 0,
         "n.x == 1 and n.location.x == 1 and n.location ~= n.location"},
        {"screen location counts the ancestors", "gameTree.x = 10; n.location = { 5, 5 }", 0,
         "n.screenLocation.x == 15 and n.screenY == 5 and n.parentX == 10 and n:toNodeGlobal(1, 2).x == 16"},
        {"conversions take x and y by name", "n.location = { 5, 5 }", 0,
         "n:toNodeLocal({ x = 6, y = 7 }).y == 2 and n:toGlobal(0, 0).x == 5 and n:isInside(5, 5) == false"},
        {"child with a name searches deep, {name, false} the children only",
         "n:newChild({ class = 'GameNode', name = 'p' }):newChild({ class = 'GameNode', name = 'a' })", 0,
         "n:child('a').name == 'a' and n:child({ 'a', false }) == nil and n:getChild({ 'a' }) == "
         "n:child('a')"},
        {"cancelAnimations with nil",
         "m = qvf.animTree:atEnd({ class = 'Modifier', client = n }); n:cancelAnimations()", 1,
         "qvf.animTree:getChild(0) == nil"},
        {"cancelAnimations 'all'",
         "qvf.animTree:atEnd({ class = 'Modifier', client = n }); n:cancelAnimations('all')", 1,
         "qvf.animTree:getChild(0) == nil"},
        {"cancelAnimations 'tree'",
         "qvf.animTree:atEnd({ class = 'Modifier', client = n }); n:cancelAnimations('tree')", 1,
         "qvf.animTree:getChild(0) == nil"},
        {"cancelAnimations 'node'",
         "qvf.animTree:atEnd({ class = 'Modifier', client = n }); n:cancelAnimations('node')", 1,
         "qvf.animTree:getChild(0) == nil"},
        {"cancelAnimations with another word cancels nothing",
         "qvf.animTree:atEnd({ class = 'Modifier', client = n }); n:cancelAnimations('everything')", 1,
         "qvf.animTree:getChild(0).client == n", "Unrecognized keyword."},
        {"removeAllModifiers",
         "qvf.animTree:atEnd({ class = 'Modifier', client = n }); n:removeAllModifiers()", 1,
         "qvf.animTree:getChild(0) == nil"},
        {"obsolete set and cleared in one frame keeps the node", "n.obsolete = true; n.obsolete = false", 1,
         "n.parent == gameTree"},
        {"removeFromParent then bringToFront keeps the node", "n:removeFromParent(); n:bringToFront()", 1,
         "n.parent == gameTree"},
        {"removeFromParent removes it at the frame's end",
         "c = n:newChild({ class = 'GameNode' }); c:removeFromParent()", 1, "n:firstChild() == nil"},
        {"onTick assigned nil runs the native step even when the class has one",
         "createClass('Ticky', 'GameNode').onTick = function(self) ticks = ticks + 1 end; ticks = 0;"
         "c = n:newChild({ class = 'Ticky' }); c.onTick = nil",
         2, "ticks == 0"},
        {"a class onTick runs each frame", "ticks = 0; c = n:newChild({ class = 'Ticky' })", 2, "ticks == 2"},
        {"nil after the node's own onTick still stops the class's",
         "ticks = 0; c = n:newChild({ class = 'Ticky' }); c.onTick = function() end; c.onTick = nil", 3,
         "ticks == 0 and rawget(c, 'onTick') == nil"},
        {"each assignment replaces the one before",
         "ticks = 0; c = n:newChild({ class = 'Ticky' }); c.onTick = function() ticks = ticks + 10 end;"
         "c.onTick = function() ticks = ticks + 100 end",
         2, "ticks == 200"},
        {"onTick reads back what was assigned, else the class's",
         "c = n:newChild({ class = 'Ticky' }); f = function() end", 0,
         "c.onTick == getClass('Ticky').onTick and (function() c.onTick = f; return c.onTick == f end)() and "
         "(function() c.onTick = nil; return c.onTick == getClass('Ticky').onTick end)()"},
        {"reset forgets the node's own onTick",
         "ticks = 0; c = n:newChild({ class = 'Ticky' }); c.onTick = function() end; c:reset()", 2,
         "ticks == 2"},
        {"onTick from a description",
         "ticks = 0; n:setup({ onTick = function(self, ms) ticks = ticks + ms end })", 2, "ticks == 32"},
        {"sendToBack of the first and bringToFront of the last keep the order",
         "for _, name in ipairs({ 'a', 'b', 'c' }) do n:newChild({ class = 'GameNode', name = name }) end;"
         "n:child('a'):sendToBack(); n:child('c'):bringToFront()",
         0,
         "n:firstChild().name == 'a' and n:firstChild().sibling.name == 'b' and "
         "n:firstChild().sibling.sibling.name == 'c'"},
        {"sendToBack and bringToFront reorder",
         "for _, name in ipairs({ 'a', 'b', 'c' }) do n:newChild({ class = 'GameNode', name = name }) end;"
         "n:child('c'):sendToBack(); n:child('a'):bringToFront()",
         0, "n:firstChild().name == 'c' and n:firstChild().sibling.sibling.name == 'a'"},
        {"addChild moves a node keeping its local position",
         "p = n:newChild({ class = 'GameNode', x = 100 }); c = n:newChild({ class = 'GameNode', x = 5 }); "
         "p:addChild(c)",
         0, "c.parent == p and c.x == 5 and c.screenX == 105"},
        {"becomeChildOf keeps the screen position",
         "p = n:newChild({ class = 'GameNode', x = 100 }); c = n:newChild({ class = 'GameNode', x = 5 }); "
         "c:becomeChildOf(p)",
         0, "c.parent == p and c.x == -95 and c.screenX == 5 and p:firstChild() == c"},
        {"addChild with a description", "c = n:addChild({ class = 'GameNode', name = 'd' })", 0,
         "c.name == 'd' and c.parent == n and n:addChild(5) == nil"},
        {"moveBehind and moveInFrontOf",
         "for _, name in ipairs({ 'a', 'b', 'c' }) do n:newChild({ class = 'GameNode', name = name }) end;"
         "n:child('c'):moveBehind(n:child('a')); n:child('a'):moveInFrontOf(n:child('b'))",
         0,
         "n:firstChild().name == 'c' and n:firstChild().sibling.name == 'b' and "
         "n:firstChild().sibling.sibling.name == 'a'"},
        {"next walks the tree in pre-order", "c = n:newChild({ class = 'GameNode', name = 'c' })", 0,
         "n.next == c and n:getNext(n) == c and c:getNext(c) == nil"},
        {"a plain node has no tooltip", "", 0, "n.tooltip == nil"},
        {"beginAnimation answers nil without a scene", "m = n:beginAnimation()", 0, "m == nil"},
        {"suspended and name", "n.suspended = true; n.name = 'renamed'", 0,
         "n.suspended == true and n:isSuspended() and n:getName() == 'renamed'"},
    };
    // Script, frames, expression, then log: the log is checked last so that it also covers reports
    // made during the frames and by the expression itself.
    for (const Case& c : cases) {
        freshNode();
        run(c.script);
        m_runner->frames(c.frames);
        EXPECT_TRUE(eval(c.holds).toBool()) << c.what;
        // The count is asserted, not just expected, because logged[0] is read next and would be
        // out of range on an empty log. A wrong count therefore ends the whole test, and the rows
        // after it do not run.
        if (c.logs) {
            ASSERT_EQ(logged.size(), 1u) << c.what;
            EXPECT_NE(logged[0].find(c.logs), std::string::npos) << c.what << ": " << logged[0];
        } else {
            // logged.front() is evaluated only when the expectation fails, that is, when there is
            // an entry to show; on an empty log the streamed part is skipped.
            EXPECT_TRUE(logged.empty()) << c.what << ": " << logged.front();
        }
    }
}

// Checks writeSetup in both directions: the table holds just what differs from a new node, and
// passing it back to newChild makes an equal node. The same n is used throughout, so values set
// early on are still expected at the end.
TEST_F(NodeScript, WriteSetupWritesWhatDiffersFromANewNodeAndReadsBack)
{
    freshNode();
    // freshNode named the node 'n', which would count as a difference. With the name emptied and y
    // set to 3, the class and y are the only entries left to write.
    run("n.name = ''; n.y = 3");
    auto* n = dynamic_cast<GameNode*>(eval("n").toCppObject());
    ASSERT_TRUE(n);
    LuaVar written;
    n->writeSetup(written);
    m_state->getGlobal("written") = written;
    // The nested next calls step through the table's keys: the first call gives one key, the
    // second the other, and the third must give nil. With class and y both present, this proves
    // that there is no further entry, whatever order the keys come in.
    EXPECT_TRUE(eval("written.class == 'GameNode' and written.y == 3 and next(written, next(written, "
                     "next(written))) == nil")
                    .toBool())
        << "only its class and y";

    // A node of a Lua class writes that class, and reading it back makes one of it again.
    run("createClass('Waiter', 'GameNode').greet = function() return 'hello' end; w = node({ class = 'Waiter' })");
    // The cast fails, and the assertion stops the test, if the class does not produce a GameNode;
    // w is dereferenced right after.
    auto* w = dynamic_cast<GameNode*>(eval("w").toCppObject());
    ASSERT_TRUE(w);
    LuaVar waiter;
    w->writeSetup(waiter);
    m_state->getGlobal("written") = waiter;
    EXPECT_TRUE(eval("written.class == 'Waiter'").toBool());
    // The method greet exists only on Waiter, so getting 'hello' from the node that was read back
    // shows that it has the Lua class and not just the C++ type.
    run("local again = node(written); greeting = again:greet(); again:removeFromParent()");
    EXPECT_EQ(eval("greeting").toString(), "hello");
    run("w:removeFromParent(); w = nil; greeting = nil");

    // A class that names itself is written as the description's class.
    run("local class = getClass('GameNode'); rawset(class, 'class', class); class.className = 'GameNode'");
    // Each of these differs from a new node's value, so all must appear in the table. y is not set
    // again: it is still 3 from the start of the test.
    run("n.name = 'kept'; n.x = -2; n.suspended = true; n.visible = false; n.tag = 7");
    LuaVar full(m_state.get());
    n->writeSetup(full);
    // The class table is shared by every GameNode in this state, so both additions are taken out
    // again before a node is made from the description below. rawset writes the table directly,
    // without the class's own handling of assignments.
    run("local class = getClass('GameNode'); rawset(class, 'class', nil); class.className = nil");
    m_state->getGlobal("written") = full;
    EXPECT_TRUE(
        eval("written.class == 'GameNode' and written.name == 'kept' and written.x == -2 and written.y == 3 "
             "and written.suspended == true and written.visible == false and written.tag == 7")
            .toBool());
    // The description carries its own class, so the helper's default does not come into play here.
    run("c = node(written)");
    EXPECT_TRUE(
        eval("c.name == 'kept' and c.x == -2 and c.y == 3 and c.suspended and not c.visible and c.tag == 7")
            .toBool());
    run("written = nil; c:removeFromParent()");
}

// Runs calls with bad arguments inside pcall and checks three things for each: no Lua error is
// raised, exactly one report is logged, and the tree is as it was.
TEST_F(NodeScript, ArgumentErrorsAreReportedAndChangeNothing)
{
    struct Case
    {
        // Put into a function body as it stands. Calls need return so that their result can be
        // compared with nil; assignments are statements and yield nil without it.
        const char* call;
        // A part of the expected entry, searched for anywhere in it, so the text around it is not
        // fixed by these cases.
        const char* report;
    };
    // Parameters are numbered with self as 1, so the first argument after the colon is 2:
    // becomeChildOf(nil) blames 2, the step of addSequentialAnimation(1, 'step') is 3, and
    // lone:bringToFront() blames 1 because the node itself is at fault. The rows for child and
    // getChild expect no text after the number, since those calls report none.
    const Case cases[] = {
        {"return n:becomeChildOf(nil)", "Parameter 2 is wrong. Missing 'parent'."},
        {"return lone:bringToFront()", "Parameter 1 is wrong. This node doesn't have a parent."},
        {"return lone:sendToBack()", "Parameter 1 is wrong. This node doesn't have a parent."},
        {"return n:moveBehind(nil)", "Parameter 2 is wrong. Missing 'sibling'."},
        {"return n:moveInFrontOf(5)", "Parameter 2 is wrong. Missing 'sibling'."},
        {"return n:newChild('GameNode')", "Parameter 2 is wrong. Missing new child description."},
        {"return n:cancelAnimations('bogus')", "Parameter 2 is wrong. Unrecognized keyword."},
        {"return n:child(5)", "Parameter 2 is wrong. \n"},
        {"return n:getChild({ 5 })", "Parameter 2 is wrong. \n"},
        {"return n:addSequentialAnimation(1, 'step')", "Parameter 3 is wrong. Missing description table."},
        {"return getClass('GameNode').addSequentialAnimation(nil, 1, {})",
         "'self' was not provided. Did you call remember to use ':' (Lua) or call 'Invoke' (C++)? Wrong "
         "parameter(s). Failed to provide self pointer or a 'target' field."},
        {"n.parent = lone", "Invalid call. You shouldn't be calling this function."},
        {"n.sibling = lone", "Invalid call. You shouldn't be calling this function."},
        {"n.child = lone", "Invalid call. You shouldn't be calling this function."},
        {"n.tooltip = 'tip'", "Invalid call. You shouldn't be calling this function."},
        {"return n:setParent(lone)", "Invalid call. You shouldn't be calling this function."},
        {"return n:setChild(lone)", "Invalid call. You shouldn't be calling this function."},
    };
    for (const Case& c : cases) {
        freshNode();
        // The child gives a wrongly accepted call something to disturb; the check at the end of
        // the loop wants it to be still the first child of n.
        run("n:newChild({ class = 'GameNode', name = 'kid' })");
        logged.clear();
        m_state->forgetRefusedCalls(); // every case is written in full, though all run on one line
        // Not raised: the protected call succeeds and yields nil.
        const std::string code = std::string("(function() local ok, result = pcall(function() ") + c.call +
                                 " end) return ok and result == nil end)()";
        EXPECT_TRUE(eval(code.c_str()).toBool()) << c.call;
        // Asserted because logged[0] is read on the next line. A count of two would mean that one
        // mistake is reported twice.
        ASSERT_EQ(logged.size(), 1u) << c.call;
        EXPECT_NE(logged[0].find(c.report), std::string::npos) << c.call << " reported " << logged[0];
        EXPECT_TRUE(
            eval("n.parent == gameTree and n:firstChild().name == 'kid' and lone.parent == nil").toBool())
            << c.call;
    }
}

TEST_F(NodeScript, EveryMethodAndAccessorWithoutANodeAsSelfReportsAndDoesNothing)
{
    // With a sequence to begin, beginAnimation reaches its check of self too.
    sceneHost().beginAnimation = [](GameNode*, const utf8string&) { return LuaVar(); };
    // Names that check self differently are left out. addSequentialAnimation would stop at its
    // table check, as the third argument passed here is 2, and report parameter 3 instead.
    // setParent, setSibling, setChild and setTooltip refuse every call with another text. The
    // getter of onTick has no method name to call.
    const char* const names[] = {"getX",
                                 "setX",
                                 "getY",
                                 "setY",
                                 "getName",
                                 "setName",
                                 "getLocation",
                                 "setLocation",
                                 "getScreenLocation",
                                 "getParentX",
                                 "getParentY",
                                 "getScreenX",
                                 "getScreenY",
                                 "isSuspended",
                                 "setSuspended",
                                 "isVisible",
                                 "setVisible",
                                 "getTag",
                                 "setTag",
                                 "setObsolete",
                                 "setOnTick",
                                 "getParent",
                                 "getSibling",
                                 "getNext",
                                 "getTooltip",
                                 "reset",
                                 "setup",
                                 "tick",
                                 "removeFromParent",
                                 "newChild",
                                 "addChild",
                                 "becomeChildOf",
                                 "bringToFront",
                                 "sendToBack",
                                 "moveBehind",
                                 "moveInFrontOf",
                                 "cancelAnimations",
                                 "removeAllModifiers",
                                 "toNodeLocal",
                                 "toLocal",
                                 "toNodeGlobal",
                                 "toGlobal",
                                 "isInside",
                                 "child",
                                 "getChild",
                                 "firstChild",
                                 "beginAnimation",
                                 "beginSimultaneousAnimation",
                                 "endSimultaneousAnimation"};
    // Three ways to lack a node: nothing at all, a table with no object behind it, and an object
    // that is not a GameNode.
    for (const char* selfValue : {"nil", "{}", "qvf.animTree"}) {
        for (const char* name : names) {
            logged.clear();
            m_state->forgetRefusedCalls(); // every case is written in full, though all run on one line
            // The member is taken from the class with a dot and handed to pcall, so the value
            // meant as self is passed explicitly, followed by 1 and 2 as arguments. A member that
            // ignored the missing node would have something to act on.
            const std::string code =
                std::string("(function() local ok, result = pcall(getClass('GameNode').") + name + ", " +
                selfValue + ", 1, 2) return ok and result == nil end)()";
            EXPECT_TRUE(eval(code.c_str()).toBool()) << name << " on " << selfValue;
            ASSERT_EQ(logged.size(), 1u) << name << " on " << selfValue;
            // rfind with position 0 can match only at the very start, so this tests for a prefix.
            EXPECT_EQ(logged[0].rfind("'self' was not provided.", 0), 0u) << name << ": " << logged[0];
        }
    }
    sceneHost().beginAnimation = nullptr;
    // Setters were called with 1 as their value; the root still having x = 0 and no name shows
    // that none fell back on the game tree.
    EXPECT_TRUE(eval("gameTree.x == 0 and gameTree.name == ''").toBool());
}

// Without an animation tree these methods must stay silent even for bad arguments, so the calls
// below are ones that would be reported otherwise: an unknown keyword, a nil self and a step that
// is not a table.
TEST_F(NodeScript, AnimationMethodsDoNothingAtAllWithoutAnAnimationTree)
{
    freshNode();
    // Clearing this hook is what makes the host count as having no animation tree. The old value
    // is kept and put back before TearDown runs.
    const auto removeModifiersOf = sceneHost().removeModifiersOf;
    sceneHost().removeModifiersOf = nullptr;
    run("n:cancelAnimations('bogus'); getClass('GameNode').cancelAnimations(nil)");
    run("n:beginSimultaneousAnimation(); n:endSimultaneousAnimation(); n:addSequentialAnimation(1, 'step')");
    EXPECT_TRUE(eval("n:beginAnimation('walk') == nil").toBool());
    sceneHost().removeModifiersOf = removeModifiersOf;
    EXPECT_TRUE(logged.empty()) << logged.front();
}

// Records the name passed to the host for each form of argument that beginAnimation takes.
TEST_F(NodeScript, BeginAnimationNamesTheSequence)
{
    std::vector<std::string> names;
    // The lambda holds a reference to the local names, so the hook must be cleared before the test
    // returns. Its empty LuaVar becomes the script's result.
    sceneHost().beginAnimation = [&names](GameNode*, const utf8string& name) {
        names.push_back(name.bytes());
        return LuaVar();
    };
    // A node without a name gives the bare default, a named one gets " on hero" added.
    run("local plain = node({}); plain:beginAnimation(); n = node({ name = 'hero' }); n:beginAnimation()");
    // A string is used as it is, and a table gives its first entry if that is a string, ignoring
    // the 2 behind 'jump'. In { 3 } the first entry is a number, so the default name is used
    // again.
    run("n:beginAnimation('walk'); n:beginAnimation({ 'jump', 2 }); n:beginAnimation({ 3 })");
    sceneHost().beginAnimation = nullptr;
    EXPECT_EQ(names, (std::vector<std::string>{"Lua animation", "Lua animation on hero", "walk", "jump",
                                               "Lua animation on hero"}));
}

// Tries moves that would close a cycle or need a parent that is not there, and checks after each
// that no link has changed.
TEST_F(NodeScript, CallsThatWouldBreakTheTreeAreRefused)
{
    freshNode();
    // Builds the chain gameTree, n, p, c, each the only child made here of the one before, so
    // ancestors and descendants are at hand for the calls.
    run("p = n:newChild({ class = 'GameNode', name = 'p' }); c = p:newChild({ class = 'GameNode', name = 'c' "
        "})");
    logged.clear();
    // The moves next to a sibling are judged by that sibling's parent: p:moveBehind(c) would put p
    // below itself, since c's parent is p, and n:moveInFrontOf(c) would put n below its child p.
    // lone and gameTree have no parent, so there is no list of children to move into.
    const char* const calls[] = {
        "n:addChild(n)",      "p:addChild(n)",         "c:addChild(gameTree)",   "p:becomeChildOf(c)",
        "p:becomeChildOf(p)", "n:moveBehind(n)",       "n:moveInFrontOf(n)",     "p:moveBehind(c)",
        "n:moveInFrontOf(c)", "n:moveInFrontOf(lone)", "n:moveBehind(gameTree)",
    };
    for (const char* call : calls) {
        logged.clear();
        const std::string code = std::string(call) + " == nil";
        EXPECT_TRUE(eval(code.c_str()).toBool()) << call;
        EXPECT_EQ(logged.size(), 1u) << call;
        // Looks at parents, siblings and first child, since a move that was refused halfway could
        // leave one of them wrong while the others still look right.
        EXPECT_TRUE(
            eval(
                "n.parent == gameTree and p.parent == n and c.parent == p and n:firstChild() == p "
                "and p.sibling == nil and c.sibling == nil and gameTree.parent == nil and lone.parent == nil")
                .toBool())
            << call;
    }
    EXPECT_TRUE(m_platform->getShownAssertions().empty()) << "checked at the edge, not by the tree's guard";
}

} // namespace
} // namespace Ovra
