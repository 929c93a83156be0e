// The class bridge and the object factory: classes, objects by name, Lua subclasses, the
// object's table before and after its death.
#include "lua/ObjectFactory.h"

#include "core/DebugLog.h"
#include "lua/LuaHost.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/ScopedHeadlessPlatform.h"

using namespace Ovra;
using namespace Ovra::Testing;

namespace {

// Creates objects from Lua description tables and checks both sides of each: the native fields and
// the table scripts see. The fixture registers one native class, TestNode, and create() runs a
// description through the factory, while expose() gives the new object's table to scripts as the
// global node. Tests then alternate script runs with native checks. Globals keep their tables
// alive, so tests set their extra ones back to nil and TearDown clears node and desc before the
// factory goes.
class ObjectFactoryTest : public ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        // The base comes first: the factory's constructor binds getCppClassNames through m_state.
        ClassBridgeFixture::SetUp();
        m_factory = std::make_unique<ObjectFactory>(m_state.get());
        m_factory->registerFactory("TestNode", std::make_shared<NodeFactory<TestNode>>());
    }
    void TearDown() override
    {
        run("node = nil desc = nil");
        // Reset while m_state still exists, because the factory's destructor uses it to remove
        // getCppClassNames from the engine table.
        m_factory.reset();
        ClassBridgeFixture::TearDown();
    }

    // Keeps the description in the global desc, so a test can compare tables by identity; the
    // result is null when creation fails or the object is no TestNode.
    SmartPtr<TestNode> create(const char* description)
    {
        run((std::string("desc = ") + description).c_str());
        return m_factory->createAs<TestNode>(eval("desc"));
    }
    void expose(const SmartPtr<TestNode>& node) { m_state->getGlobal("node") = node->getLuaObject(); }

    std::unique_ptr<ObjectFactory> m_factory;
};

} // namespace

TEST_F(ObjectFactoryTest, RegisteringAClassRegistersItsMissingAncestorsFirst)
{
    // Only TestNode was given to the factory; the other two exist because registering its class
    // brought them in.
    for (const char* name : {"LuaObject", "TestBase", "TestNode"})
        EXPECT_TRUE(hasLuaClass(name, m_state.get())) << name;
    EXPECT_TRUE(eval("getmetatable(getClass('TestNode')).__index == getClass('TestBase')").toBool());
    EXPECT_TRUE(eval("getmetatable(getClass('TestBase')).__index == getClass('LuaObject')").toBool());
    EXPECT_TRUE(eval("type(getClass('LuaObject').setup) == 'function'").toBool());
    EXPECT_TRUE(eval("qvf.getCppClassNames().TestNode").toBool());
}

TEST_F(ObjectFactoryTest, CreatesByClassNameAndCallsInitOnceAfterSetup)
{
    run("calls = 0");
    SmartPtr<TestNode> node =
        create("{class = 'TestNode', x = 5, name = 'pan', init = function(self, d) calls = calls + 1 "
               "seenX = self.x seenDesc = d end}");
    ASSERT_TRUE(node);
    EXPECT_EQ(node->x, 5);
    EXPECT_EQ(node->name, "pan");
    EXPECT_EQ(eval("calls").toNumber(), 1);
    EXPECT_EQ(eval("seenX").toNumber(), 5);
    // The same table, not a copy, reaches init.
    EXPECT_TRUE(eval("seenDesc == desc").toBool());
    // The pointers used inside the factory and the cast have let go, leaving node as the one
    // holder.
    EXPECT_EQ(node->getRefCount(), 1);

    // The table's class is the object's, and __cpp leads back to the object.
    expose(node);
    EXPECT_TRUE(eval("getmetatable(node) == getClass('TestNode')").toBool());
    // Compared as Interface pointers, since a base subobject may sit at another address than the
    // TestNode itself.
    EXPECT_EQ(m_state->getGlobal("node").toLuaVar().toCppObject(), static_cast<Interface*>(node.get()));
    EXPECT_EQ(eval("node:baseValue()").toNumber(), 7); // found through the class chain
    run("calls, seenX, seenDesc = nil");
}

TEST_F(ObjectFactoryTest, PropertiesGoThroughGettersAndSettersOtherKeysIntoTheTable)
{
    SmartPtr<TestNode> node = create("{class = 'TestNode'}");
    expose(node);
    run("node.x = 12 node.extra = 'kept'");
    EXPECT_EQ(node->x, 12);
    EXPECT_EQ(eval("node.x").toNumber(), 12);
    // rawget bypasses the metatable, so nil shows that x went to the native field and left no
    // shadow in the table.
    EXPECT_EQ(eval("rawget(node, 'x')").isNil(), true);
    EXPECT_EQ(eval("rawget(node, 'extra')").toString(), "kept");
}

TEST_F(ObjectFactoryTest, ReadOnlyPropertyWriteReportsAndChangesNothing)
{
    std::vector<utf8string> log;
    setDebugLogSink([&](const utf8string& entry) { log.push_back(entry); });
    SmartPtr<TestNode> node = create("{class = 'TestNode'}");
    expose(node);
    run("node.id = 5");
    // The sink captures the local log by reference, so it is removed before any assertion can
    // leave the test.
    setDebugLogSink(nullptr);
    EXPECT_EQ(node->id, 42);
    EXPECT_EQ(eval("node.id").toNumber(), 42);
    EXPECT_TRUE(eval("rawget(node, 'id') == nil").toBool());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].contains("Invalid call. You shouldn't be calling this function."));
}

TEST_F(ObjectFactoryTest, NestedSetupAppliesFirstAndOnlyCallableInitIsKept)
{
    // The nested setup writes x=1 before the outer x=2, so the outer value wins; init = 5 cannot
    // be called and is not stored.
    SmartPtr<TestNode> node = create("{class = 'TestNode', setup = {x = 1}, x = 2, init = 5}");
    EXPECT_EQ(node->order, (std::vector<std::string>{"x=1", "x=2"}));
    EXPECT_TRUE(LuaVar(node->getLuaObject()).rawGet("init").isNil());
}

TEST_F(ObjectFactoryTest, LuaSubclassIsCreatedThroughItsNativeAncestor)
{
    run("local C = createClass('Cook', 'TestNode') function C:greet() return 'hi ' .. self.name end "
        "createClass('HeadCook', 'Cook')");
    // HeadCook has no factory, so the lookup climbs HeadCook, Cook, TestNode, and TestNode's
    // factory builds the object. Its metatable is then switched to HeadCook, from where greet is
    // found one step up in Cook.
    SmartPtr<TestNode> node = create("{class = 'HeadCook', name = 'Ana'}");
    ASSERT_TRUE(node);
    expose(node);
    EXPECT_TRUE(eval("getmetatable(node) == getClass('HeadCook')").toBool());
    EXPECT_EQ(eval("node:greet()").toString(), "hi Ana");
    // Native setters must still work after the metatable switch.
    run("node.x = 3");
    EXPECT_EQ(node->x, 3);
    EXPECT_EQ(eval("getTopMostCppClassName('HeadCook')").toString(), "TestNode");
}

TEST_F(ObjectFactoryTest, ClassNamesAreKeptUntilARegistrationChangesThem)
{
    // Asked twice without a registration between: the factory keeps one table for its lookups.
    EXPECT_TRUE(m_factory->getCppClassNames() == m_factory->getCppClassNames());

    // A Lua class whose native ancestor is no factory yet: asked first, then the ancestor is
    // registered and the next lookup must see it.
    run("createClass('Pantry', 'TestBase') before = qvf.getCppClassNames()");
    // This call also fills the factory's cached table without TestBase, so the later lookup
    // succeeds only if registerFactory drops that cache.
    EXPECT_FALSE(LuaVar(m_factory->getCppClassNames()["TestBase"]).toBool());
    EXPECT_TRUE(eval("getTopMostCppClassName('Pantry') == nil").toBool());
    m_factory->registerFactory("TestBase", std::make_shared<NodeFactory<TestBase>>());
    // The script's earlier table is a snapshot and does not gain the new name.
    EXPECT_TRUE(eval("before ~= qvf.getCppClassNames() and before.TestBase == nil").toBool());
    EXPECT_EQ(eval("getTopMostCppClassName('Pantry')").toString(), "TestBase");
    EXPECT_EQ(eval("getTopMostCppClassName('TestNode')").toString(), "TestNode");
    // Goes to the factory directly: the create helper casts to TestNode and would give null for an
    // object built as a TestBase.
    SmartPtr<iRefCountImpl> pantry = m_factory->create(eval("{class = 'Pantry'}"));
    EXPECT_TRUE(pantry.dynamicCast<TestBase>());
    EXPECT_FALSE(pantry.dynamicCast<TestNode>());
    run("before = nil");
}

TEST_F(ObjectFactoryTest, ScriptsGetTheirOwnTableOfClassNames)
{
    run("createClass('MyNode', 'TestNode')");
    // Each call answers a new table; editing one changes neither the next answer nor how Lua
    // classes find their native ancestor.
    EXPECT_TRUE(eval("qvf.getCppClassNames() ~= qvf.getCppClassNames()").toBool());
    // Edits both a table dropped at once and one still held in names.
    run("qvf.getCppClassNames().TestNode = nil; names = qvf.getCppClassNames(); names.TestNode = nil");
    EXPECT_TRUE(eval("qvf.getCppClassNames().TestNode == true").toBool());
    EXPECT_EQ(eval("getTopMostCppClassName('MyNode')").toString(), "TestNode");
    // Creation looks up MyNode's ancestor in the factory's cached names, so it would fail if the
    // script's edits had reached them.
    SmartPtr<iRefCountImpl> made = m_factory->create(eval("{class = 'MyNode'}"));
    EXPECT_TRUE(made.dynamicCast<TestNode>());
    // The factory's own table is not the one scripts were given.
    EXPECT_TRUE(LuaVar(m_factory->getCppClassNames()["TestNode"]).toBool());
    run("names = nil");
}

TEST_F(ObjectFactoryTest, UnknownClassesShowTypeNotFoundAndGiveNull)
{
    ScopedHeadlessPlatform platform;
    // No factory and no native ancestor: createFrom reports the name in one message box and
    // returns null before init.
    EXPECT_FALSE(create("{class = 'Nothing', x = 1}"));
    ASSERT_EQ(platform->getShownBoxes().size(), 1u);
    EXPECT_TRUE(platform->getShownBoxes()[0].text.bytes().starts_with("Type not found: Nothing in Lua "));

    // A number is not accepted as a class name, so create returns before any lookup, just as for
    // the empty table.
    EXPECT_FALSE(create("{class = 7}"));
    EXPECT_FALSE(create("{}"));
    EXPECT_EQ(platform->getShownBoxes().size(), 1u); // no class name: no message
}

TEST_F(ObjectFactoryTest, DestroyedObjectsTableIsMarkedDead)
{
    SmartPtr<TestNode> node = create("{class = 'TestNode', name = 'gone'}");
    expose(node);
    EXPECT_TRUE(eval("tostring(node)").toString().bytes().starts_with("Testing::TestNode 0x"));
    // The global node holds the Lua table, not a count on the object, so this destroys the object
    // while its table stays readable.
    node.reset();
    EXPECT_EQ(TestNode::destroyed, 1);
    EXPECT_EQ(eval("node.__cpp").toString(), "<deleted>");
    EXPECT_TRUE(eval("node.__deleted").toBool());
    EXPECT_TRUE(eval("getmetatable(node) == nil").toBool());
    EXPECT_EQ(objectToString(eval("node")), "<deleted>");
    // Its methods are gone: calling one fails inside the protected call, which yields nil.
    EXPECT_TRUE(eval("pcall(function() return node:getX() end) == false").toBool());
}

TEST_F(ObjectFactoryTest, RerunningTheClassLibraryKeepsBoundClasses)
{
    // Runs the library again with TestNode already bound; the bound method add and the property x
    // must still work on an object made afterwards.
    loadClassLibrary(*m_state);
    SmartPtr<TestNode> node = create("{class = 'TestNode', x = 4}");
    expose(node);
    EXPECT_EQ(eval("node:add(1, 1)").toNumber(), 2);
    EXPECT_EQ(eval("node.x").toNumber(), 4);
}

TEST_F(ObjectFactoryTest, ObjectsWithoutAnInterpreterHaveNoTable)
{
    LuaState* saved = luaHost().luaState;
    // Only the host's pointer is cleared; the fixture's own state lives on.
    luaHost().luaState = nullptr;
    {
        // The inner block ends the node's life before the pointer is restored, so its destructor
        // also runs without an interpreter.
        TestNode node;
        EXPECT_TRUE(node.getLuaObject().isNil());
        node.setup(LuaVar());
    }
    luaHost().luaState = saved;
}

TEST_F(ObjectFactoryTest, CopyIntoCopiesDeepAndSurvivesCycles)
{
    run("src = {a = {b = {c = 1}}, n = 2} src.self = src dst = {} table.copy_into(dst, src, -1, false, "
        "false)");
    // The cycle src.self must come out as dst itself, neither src nor another copy, while a is a
    // new table with equal contents.
    EXPECT_TRUE(eval("dst.a ~= src.a and dst.a.b.c == 1 and dst.n == 2 and dst.self == dst").toBool());
    run("src, dst = nil");
}
