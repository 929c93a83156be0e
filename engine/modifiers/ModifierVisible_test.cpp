// Tests of the visible modifier: hide, show and flip, its makers, a missing client and its text.
#include "modifiers/ModifierVisible.h"

#include "testing/ModifierTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ovra {
namespace {

using ModifierVisibleTest = Testing::ModifierFixture;

// Runs the instant through the tree and also by direct calls to finish(), checking the node's flag
// and the time passed on. A table covers each mode from its possible starting states, plus an
// unknown mode that must leave the node as it was.
TEST_F(ModifierVisibleTest, HidesShowsOrFlipsAndPassesTheWholeStepOn)
{
    struct Case
    {
        int mode;
        bool visibleBefore;
        bool visibleAfter;
        const char* text;
    };
    const Case cases[] = {
        {ModifierVisible::Hide, true, false, "hide; "},
        {ModifierVisible::Hide, false, false, "hide; "},
        {ModifierVisible::Show, false, true, "show; "},
        {ModifierVisible::Show, true, true, "show; "},
        {ModifierVisible::Flip, false, true, "flip; "},
        {ModifierVisible::Flip, true, false, "flip; "},
        {7, true, true, "7; "},
    };
    for (const Case& c : cases) {
        // The log belongs to the fixture, so entries of the previous row would break the
        // comparison below.
        m_log.clear();
        SmartPtr<GameNode> node(new GameNode());
        node->setVisible(c.visibleBefore);
        auto m = ModifierVisible::create(node, c.mode);
        const std::string text = m->toString().bytes();
        // Compares only the tail, since the base class puts its own text in front.
        EXPECT_EQ(text.substr(text.size() - std::string(c.text).size()), c.text) << text;
        // The probe logs the time it is handed. As the instant uses none, the follower must get
        // all 16 ms in the same step, logged as "next:16".
        m->atEnd(Testing::makeProbe("next", 16, &m_log));
        m_tree->atEnd(m);
        step(16);
        EXPECT_TRUE(m->isFinished()) << c.mode;
        EXPECT_EQ(node->isVisible(), c.visibleAfter) << c.mode << " " << c.visibleBefore;
        EXPECT_EQ(m_log, std::vector<std::string>{"next:16"}) << c.mode;
    }
}

// A second finish would undo a flip: the modifier acts once.
TEST_F(ModifierVisibleTest, FlipActsOnceAndWithoutClientOnlyFinishes)
{
    SmartPtr<GameNode> node(new GameNode());
    auto flip = ModifierVisible::create(node, ModifierVisible::Flip);
    flip->finish();
    flip->finish();
    // The node starts visible, so one flip hides it; a second one taking effect would show it
    // again.
    EXPECT_FALSE(node->isVisible());

    auto alone = std::make_shared<ModifierVisible>(ModifierVisible::Flip);
    m_tree->atEnd(alone);
    // Without a client the step is still answered in full: all 16 ms are left over.
    EXPECT_EQ(step(16), 16);
    EXPECT_TRUE(alone->isFinished());
}

// The mode shows which way the flag was mapped; finishing the hiding one directly, without a tree,
// proves that the client was attached.
TEST_F(ModifierVisibleTest, MakerShowsOrHides)
{
    SmartPtr<GameNode> node(new GameNode());
    EXPECT_EQ(makeModifierVisible(node, true)->getMode(), ModifierVisible::Show);
    auto hide = makeModifierVisible(node, false);
    EXPECT_EQ(hide->getMode(), ModifierVisible::Hide);
    EXPECT_EQ(hide->getClient(), node);
    hide->finish();
    EXPECT_FALSE(node->isVisible());
}

} // namespace
} // namespace Ovra
