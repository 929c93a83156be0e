// Tests of the instant modifiers and the easing styles.
#include "modifiers/InstantModifiers.h"

#include "modifiers/EasingStyle.h"
#include "testing/ModifierTesting.h"

#include <gtest/gtest.h>

namespace Ovra {
namespace {

using Testing::makeProbe;
using Log = std::vector<std::string>;

using InstantModifierTest = Testing::ModifierFixture;

TEST_F(InstantModifierTest, FunctionRunsOnceAndPassesTheWholeStepOn)
{
    int calls = 0;
    auto function = makeModifierFunction([&calls] { ++calls; });
    m_tree->atEnd(function)->atEnd(makeProbe("next", -1, &m_log));
    step(16);
    step(16);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(m_log, (Log{"next:16", "next:16"}));
    EXPECT_FALSE(function->getClient());
}

TEST_F(InstantModifierTest, FunctionFinishedBeforeItsFirstUpdateStillRunsOnce)
{
    int calls = 0;
    SmartPtr<GameNode> node(new GameNode("n"));
    auto function = ModifierFunction::create([&calls] { ++calls; }, node);
    EXPECT_EQ(function->getClient(), node);
    m_tree->atEnd(function);
    function->finish();
    function->finish();
    step(16);
    EXPECT_EQ(calls, 1);
}

TEST_F(InstantModifierTest, FunctionFinishedThroughItsStatusNeverRuns)
{
    int calls = 0;
    auto function = makeModifierFunction([&calls] { ++calls; });
    m_tree->atEnd(function);
    function->setStatus(Modifier::Finished);
    step(16);
    EXPECT_EQ(calls, 0);
}

TEST_F(InstantModifierTest, FunctionWithoutACallableIsRefusedWhenMade)
{
    EXPECT_FALSE(makeModifierFunction(nullptr));
    EXPECT_FALSE(ModifierFunction::create(ModifierFunction::Function(), SmartPtr<GameNode>()));
    EXPECT_EQ(m_platform->getShownAssertions().size(), 2);
    // One made directly is harmless when it finishes.
    auto direct = std::make_shared<ModifierFunction>(nullptr);
    m_tree->atEnd(direct);
    step(16);
    EXPECT_TRUE(direct->isFinished());
}

TEST_F(InstantModifierTest, FunctionMayDropTheLastReferenceToItself)
{
    auto holder = std::make_shared<ModifierPtr>();
    *holder = makeModifierFunction([holder] { holder->reset(); });
    std::weak_ptr<Modifier> function = *holder;
    (*holder)->finish();
    EXPECT_TRUE(function.expired());
}

TEST_F(InstantModifierTest, ObsoleteMarksItsClientOnce)
{
    SmartPtr<GameNode> node(new GameNode("n"));
    auto obsolete = makeModifierObsolete(node);
    m_tree->atEnd(obsolete)->atEnd(makeProbe("next", -1, &m_log));
    step(16);
    EXPECT_TRUE(node->isObsolete());
    EXPECT_EQ(m_log, (Log{"next:16"}));
    node->setObsolete(false);
    obsolete->finish();
    EXPECT_FALSE(node->isObsolete()) << "it acts only once";

    auto early = makeModifierObsolete(node);
    early->finish();
    EXPECT_TRUE(node->isObsolete());
    auto orphan = makeModifierObsolete(SmartPtr<GameNode>());
    orphan->finish();
    EXPECT_TRUE(orphan->isFinished());
}

TEST(EasingStyle, CurvesAndStylesGiveTheEasedProgress)
{
    EXPECT_FLOAT_EQ(easeBack(0), 0);
    EXPECT_FLOAT_EQ(easeBack(1), 1);
    EXPECT_NEAR(easeBack(0.18f), -0.089f, 0.001f);
    struct Case
    {
        int style;
        float f;
        float eased;
    };
    const Case cases[] = {
        {1, 0.25f, 0.15625f}, {2, 0.25f, 0.0625f}, {3, 0.25f, 0.4375f}, {4, 0.25f, 0.00390625f},
        {0, 0.25f, 0.25f},    {9, 0.25f, 0.25f},   {1, 0.5f, 0.5f},     {6, 1.0f, 1.0f},
        {7, 0.0f, 0.0f},      {8, 1.0f, 1.0f},     {5, 0.0f, 0.0f},
    };
    for (const Case& row : cases)
        EXPECT_NEAR(makeEasingStyle(row.style).apply(row.f), row.eased, 1e-6f)
            << row.style << " at " << row.f;
}

TEST_F(InstantModifierTest, StylesByNameCompareExactly)
{
    struct Case
    {
        const char* style;
        float eased;
    };
    const Case cases[] = {
        {"'easeInOut'", 0.15625f},
        {"'easeinout'", 0.15625f},
        {"'easeIn'", 0.0625f},
        {"'easein'", 0.0625f},
        {"'easeOut'", 0.4375f},
        {"'easeout'", 0.4375f},
        {"'EaseIn'", 0.25f},
        {"'EASEOUT'", 0.25f},
        {"1", 0.25f},
        {"nil", 0.25f},
    };
    for (const Case& row : cases) {
        const LuaVar desc = eval((std::string("{ style = ") + row.style + " }").c_str());
        EXPECT_NEAR(readEasingStyle(desc).apply(0.25f), row.eased, 1e-6f) << row.style;
    }
}

} // namespace
} // namespace Ovra
