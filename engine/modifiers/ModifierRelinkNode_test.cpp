// Tests of the relink modifier: the four placements keeping the screen position, the instant
// update, the cases where the client or the relative node is gone or the tree refuses the link,
// and the text form.
#include "modifiers/ModifierRelinkNode.h"

#include "testing/ModifierTesting.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace Ovra {
namespace {

using Log = std::vector<std::string>;

// The names of a node's children in order.
Log childNames(const GameNode* node)
{
    // Follows the sibling chain from the first child, so the names come in the order the link
    // modes are meant to change.
    Log names;
    for (const GameNode* c = node->getFirstChild(); c; c = c->getSibling())
        names.push_back(c->getName().bytes());
    return names;
}

class ModifierRelinkNodeTest : public Testing::ModifierFixture
{
protected:
    // The root holds "from" and "to"; the client is below "from", "first" and "second" are below
    // "to". On the screen the client is at (100 + 50, 100 + 20) = (150, 120). Below "to" at (40,
    // 30) it therefore needs an x of 150 - 40 = 110.
    void SetUp() override
    {
        ModifierFixture::SetUp();
        for (SmartPtr<GameNode>* node : {&root, &from, &to, &client, &first, &second})
            *node = new GameNode();
        root->setName("root");
        from->setName("from");
        to->setName("to");
        client->setName("client");
        first->setName("first");
        second->setName("second");
        root->adoptChild(from.get());
        root->adoptChild(to.get());
        from->adoptChild(client.get());
        to->adoptChild(first.get());
        to->adoptChild(second.get());
        from->setLocation(100, 100);
        client->setLocation(50, 20);
        to->setLocation(40, 30);
        second->setLocation(10, 10);
    }
    // The nodes go before the Lua state is checked.
    void TearDown() override
    {
        // The fixture's own references are dropped here, as its members would otherwise outlive
        // the check in the base TearDown.
        for (SmartPtr<GameNode>* node : {&client, &first, &second, &from, &to, &root})
            node->reset();
        ModifierFixture::TearDown();
    }

    SmartPtr<GameNode> root;
    SmartPtr<GameNode> from;
    SmartPtr<GameNode> to;
    SmartPtr<GameNode> client;
    SmartPtr<GameNode> first;
    SmartPtr<GameNode> second;
};

// "from" at (130, 80) and the client at (20, 40) add up to (150, 120) on the screen; less the
// target's (100, 100) that leaves (50, 20).
TEST_F(ModifierRelinkNodeTest, RelinkKeepsTheScreenPositionByTranslation)
{
    // Under a new parent at screen (100, 100), from screen (150, 120).
    SmartPtr<GameNode> target(new GameNode("target"));
    root->adoptChild(target.get());
    target->setLocation(100, 100);
    from->setLocation(130, 80);
    client->setLocation(20, 40);
    auto relink = makeModifierRelinkNode(client, target.get());
    // The probe follows the relink and logs the time it is given, which shows how much of the step
    // the relink used up.
    m_tree->atEnd(relink)->atEnd(Testing::makeProbe("next", -1, &m_log));
    step(16);
    EXPECT_EQ(client->getParent(), target.get());
    EXPECT_FLOAT_EQ(client->getX(), 50.0f);
    EXPECT_FLOAT_EQ(client->getY(), 20.0f);
    EXPECT_EQ(m_log, (Log{"next:16"})) << "the whole step passed on";
}

// Each case checks the order of the children below "to" and the corrected x. "second" has an
// offset of 10, so taking it as the parent instead of its parent "to" would give 100 rather than
// 110.
TEST_F(ModifierRelinkNodeTest, ModesPlaceTheClientUnderOrBesideTheRelativeNode)
{
    struct Case
    {
        ModifierRelinkNode::LinkMode mode;
        GameNode* relative;
        Log children;
        float x;
    };
    const Case cases[] = {
        {ModifierRelinkNode::Under, to.get(), {"first", "second", "client"}, 110},
        {ModifierRelinkNode::UnderFront, to.get(), {"client", "first", "second"}, 110},
        {ModifierRelinkNode::After, first.get(), {"first", "client", "second"}, 110},
        {ModifierRelinkNode::Before, second.get(), {"first", "client", "second"}, 110},
        // Beside a child of the root: the root is the new parent.
        {ModifierRelinkNode::After, to.get(), {"first", "second"}, 150},
    };
    for (const Case& c : cases) {
        // Every case starts from the same place: the client back below "from" with its first
        // location, since the case before has changed both.
        GameNode::linkAsLastChild(client.get(), from.get());
        client->setLocation(50, 20);
        auto relink = std::make_shared<ModifierRelinkNode>(c.relative);
        relink->setLinkMode(c.mode);
        relink->setClient(client);
        // Called directly, without a tree or an update, since finish() does the whole relink.
        relink->finish();
        EXPECT_EQ(childNames(to.get()), c.children) << c.mode;
        EXPECT_FLOAT_EQ(client->getX(), c.x) << c.mode;
    }
    // Left by the last case: the client stands directly after "to" among the root's children,
    // where x is the full 150.
    EXPECT_EQ(childNames(root.get()), (Log{"from", "to", "client"}));
}

// The client keeps its own x of 50 and so jumps on the screen, from 150 to 40 + 50 = 90.
TEST_F(ModifierRelinkNodeTest, WithoutScreenPositionTheLocationStays)
{
    auto relink = makeModifierRelinkNode(client, to.get());
    relink->setKeepScreenPosition(false);
    m_tree->atEnd(relink);
    step(16);
    EXPECT_EQ(client->getParent(), to.get());
    EXPECT_FLOAT_EQ(client->getX(), 50.0f);
}

// The first finish() relinks. The client is then put back below "from" by hand, so that a second
// relink, by the step or by the repeated finish(), would show as a changed parent.
TEST_F(ModifierRelinkNodeTest, RelinksOnceAlsoWhenFinishedBeforeItsFirstUpdate)
{
    auto relink = makeModifierRelinkNode(client, to.get());
    m_tree->atEnd(relink);
    relink->finish();
    EXPECT_EQ(client->getParent(), to.get());
    GameNode::linkAsLastChild(client.get(), from.get());
    step(16);
    relink->finish();
    EXPECT_EQ(client->getParent(), from.get()) << "only once";
}

// The first two cases lack a node and end before the tree is asked, hence no report. The other
// four reach the tree, which refuses each with one report.
TEST_F(ModifierRelinkNodeTest, MissingNodesOrARefusedLinkOnlyFinish)
{
    SmartPtr<GameNode> grandChild(new GameNode("grandChild"));
    client->adoptChild(grandChild.get());
    struct Case
    {
        const char* what;
        SmartPtr<GameNode> client;
        SmartPtr<GameNode> relative;
        ModifierRelinkNode::LinkMode mode;
        int reports;
    };
    const Case cases[] = {
        {"no client", SmartPtr<GameNode>(), to, ModifierRelinkNode::Under, 0},
        {"no relative node", client, SmartPtr<GameNode>(), ModifierRelinkNode::Under, 0},
        {"under its own descendant", client, grandChild, ModifierRelinkNode::Under, 1},
        {"under itself", client, client, ModifierRelinkNode::UnderFront, 1},
        {"beside itself", client, client, ModifierRelinkNode::After, 1},
        {"beside a node without parent", client, root, ModifierRelinkNode::Before, 1},
    };
    for (const Case& c : cases) {
        // The list of shown assertions grows through the loop, so each case counts only what it
        // adds.
        const std::size_t before = m_platform->getShownAssertions().size();
        auto relink = std::make_shared<ModifierRelinkNode>(c.relative.get());
        relink->setLinkMode(c.mode);
        relink->setClient(c.client);
        relink->finish();
        EXPECT_TRUE(relink->isFinished()) << c.what;
        // Looks at the fixture's client and not the case's, which is empty in the first case.
        EXPECT_EQ(client->getParent(), from.get()) << c.what;
        // Without the check before the move, "under itself" would subtract the client's screen
        // location from itself and set x to 0.
        EXPECT_FLOAT_EQ(client->getX(), 50.0f) << c.what << ": not moved either";
        EXPECT_EQ(m_platform->getShownAssertions().size() - before, static_cast<std::size_t>(c.reports))
            << c.what << ": what the tree refuses it reports";
    }
    EXPECT_EQ(grandChild->getParent(), client.get());
}

// The modifier holds its relative node weakly, so resetting this one reference ends the node.
// finish() then finds nothing to lock and returns without touching the client.
TEST_F(ModifierRelinkNodeTest, RelativeNodeThatDiedOnlyFinishes)
{
    SmartPtr<GameNode> gone(new GameNode("gone"));
    auto relink = makeModifierRelinkNode(client, gone.get());
    gone.reset();
    m_tree->atEnd(relink);
    step(16);
    EXPECT_TRUE(relink->isFinished());
    EXPECT_EQ(client->getParent(), from.get());
}

// Only the end of the text is compared, because the base class writes the part before it.
TEST_F(ModifierRelinkNodeTest, TextNamesTheModeAndTheRelativeNode)
{
    auto relink = makeModifierRelinkNode(client, to.get());
    relink->setLinkMode(ModifierRelinkNode::UnderFront);
    const std::string text = relink->toString().bytes();
    const std::string tail =
        "under (front) <" + to->toShortString().bytes() + "> Maintain position [Deprecated]; ";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
    relink->setKeepScreenPosition(false);
    SmartPtr<GameNode> gone(new GameNode());
    auto orphan = std::make_shared<ModifierRelinkNode>(gone.get());
    orphan->setKeepScreenPosition(false);
    gone.reset();
    // With the relative node gone and the screen position not kept, nothing is added to the base
    // text. The qualified call gets that text past the override.
    EXPECT_EQ(orphan->toString(), orphan->Modifier::toString());
}

} // namespace
} // namespace Ovra
