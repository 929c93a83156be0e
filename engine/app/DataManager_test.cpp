// Tests of the data manager: the text lookup with its platform variants and objects made
// from the scripts' description tables.
#include "app/DataManager.h"

#include "lua/ObjectFactory.h"
#include "testing/ClassBridgeTesting.h"

#include <gtest/gtest.h>

namespace Ovra {
namespace {

using Testing::TestNode;

// A counted class no description below names.
struct OtherNode : iRefCountImpl, LuaObject
{};

// Puts a factory that knows TestNode and a data manager on top of the bridge fixture's Lua state,
// new for each test.
class DataManagerTest : public Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        m_factory = std::make_unique<ObjectFactory>(m_state.get());
        m_factory->registerFactory("TestNode", std::make_shared<NodeFactory<TestNode>>());
        m_manager = std::make_unique<DataManager>(m_factory.get(), m_state.get());
    }
    void TearDown() override
    {
        // Reverse order of SetUp(): the manager points to the factory, and both were given the
        // state of the base fixture.
        m_manager.reset();
        m_factory.reset();
        ClassBridgeFixture::TearDown();
    }

    std::unique_ptr<ObjectFactory> m_factory;
    std::unique_ptr<DataManager> m_manager;
};

TEST_F(DataManagerTest, APlainTextComesBeforeItsPlatformVariant)
{
    EXPECT_FALSE(m_manager->hasText("A")); // no texts table at all
    run("texts = { A = 'x', B_WIN = 'y', C = 5, D = 'plain', D_WIN = 'variant', E = 5, E_WIN = 'five',"
        "          F = false, G_MAC = 'other' }");
    struct Case
    {
        const char* key;
        const char* text;
        bool found;
    };
    // C and F hold values that are not strings and have no variant, and G has only one for another
    // tag. B_WIN asked for by its full name is an ordinary key. The empty key finds neither itself
    // nor "_WIN".
    const Case cases[] = {{"A", "x", true},     {"B", "y", true},     {"C", "", false},
                          {"D", "plain", true}, {"E", "five", true},  {"F", "", false},
                          {"G", "", false},     {"B_WIN", "y", true}, {"", "", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(m_manager->getText(c.key), c.text) << c.key;
        EXPECT_EQ(m_manager->hasText(c.key), c.found) << c.key;
    }
    // The global is read at each call.
    run("texts = { A = 'new' }");
    EXPECT_EQ(m_manager->getText("A"), "new");
}

TEST_F(DataManagerTest, BlueprintsMakeTheDescribedObjectAndOtherClassesAreReleased)
{
    run("blueprints = { label = { class = 'TestNode', name = 'made' }, broken = 5 }"
        "dialogs = { notADialog = { class = 'TestNode' } }");
    SmartPtr<TestNode> made = m_manager->createFromBlueprint("label").dynamicCast<TestNode>();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getName(), "made");
    // Three ways to have no description: an entry that is a number, an absent entry and a global
    // table this test does not define.
    EXPECT_FALSE(m_manager->createFromBlueprint("broken"));
    EXPECT_FALSE(m_manager->createFromBlueprint("missing"));
    EXPECT_FALSE(m_manager->createFrom<TestNode>("scenes", "any"));

    // The counter is shared by all objects of the class, so only the difference counts; made is
    // still alive and does not disturb it.
    const int destroyedBefore = TestNode::destroyed;
    // A TestNode is created first, then the cast to OtherNode fails and the only reference to it
    // goes.
    EXPECT_FALSE(m_manager->createFrom<OtherNode>("dialogs", "notADialog"));
    EXPECT_EQ(TestNode::destroyed, destroyedBefore + 1);
}

} // namespace
} // namespace Ovra
